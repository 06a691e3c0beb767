#pragma once
// The checks the parameter store makes on its descriptor table when it is
// installed, before any parameter is used. A table that fails them stops the
// start-up, so they are also run over the ROM table by its checker test.

#include <cstdint>
#include <span>

#include "paramdb/descriptors/parameter_descriptor.h"

namespace paramdb {

// The data area of a framework memory block, the longest message to the
// front-panel interface.
inline constexpr std::uint16_t kMaximumMessageLength = 272;
// Bytes of a value message to the interface that are not value bytes.
inline constexpr std::uint16_t kMessageOverhead = 17;

inline constexpr std::int16_t kErrorScreenParameterRange = 7606;
inline constexpr std::int16_t kErrorScreenParameterTwice = 7607;
inline constexpr std::int16_t kErrorMessageLengthTooSmall = 7610;
inline constexpr std::int16_t kErrorDescriptorInconsistent = 7611;
inline constexpr std::int16_t kErrorTextElementSize = 7613;
inline constexpr std::int16_t kErrorByteStringElementSize = 7614;

// Checks the message length and then each record in order; answers 0 or the
// code of the first failing test.
std::int16_t checkDescriptorTable(std::span<const UserParameterDescriptor> table,
                                  std::uint16_t maximumMessageLength);

// Checks that every screen parameter named lies in 0..281 and that no two
// parameters name the same one; answers 0, 7606 or 7607.
std::int16_t checkScreenParameters(std::span<const UserParameterDescriptor> table);

}  // namespace paramdb
