#pragma once
// The stored form of an AnswerAddress: the 9 bytes that stored call
// sequences and screen-object records carry (big-endian, packed):
// u32 answer routine, u8 module of the answerer, i16 instance, u16 tag.
//
// A stored table cannot hold a code address, so the routine is stored as
// the call identifier of the module method that answers, in the low half
// (00 00 module method), or as -2 when nobody is answered. Decoding resolves
// the identifier through the module registry; it may name a slot behind the
// module's highest method, which no call by identifier reaches.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace kernel {

inline constexpr std::size_t kStoredAnswerAddressBytes = 9;
inline constexpr std::uint32_t kStoredNobodyAnswered = 0xFFFFFFFE;

using StoredAnswerAddress = std::array<std::uint8_t, kStoredAnswerAddressBytes>;

constexpr StoredAnswerAddress storedAnswerAddress(std::uint32_t routine, std::uint8_t module, Instance instance,
                                                  std::uint16_t tag) {
    const auto bits = static_cast<std::uint16_t>(instance);
    return {static_cast<std::uint8_t>(routine >> 24), static_cast<std::uint8_t>(routine >> 16),
            static_cast<std::uint8_t>(routine >> 8),  static_cast<std::uint8_t>(routine),
            module,
            static_cast<std::uint8_t>(bits >> 8),     static_cast<std::uint8_t>(bits),
            static_cast<std::uint8_t>(tag >> 8),      static_cast<std::uint8_t>(tag)};
}

// The stored routine that names the method {module, method}.
constexpr std::uint32_t storedRoutine(CallIdentifier method) {
    return (std::uint32_t{method.module} << 8) | method.method;
}

// An answer address that names a module method as its routine.
constexpr StoredAnswerAddress storedAnswerAddress(CallIdentifier routine, Instance instance, std::uint16_t tag) {
    return storedAnswerAddress(storedRoutine(routine), routine.module, instance, tag);
}

// The AnswerAddress that 9 stored bytes describe. A routine that names no
// method slot decodes to one that reports 1313 when it is called.
AnswerAddress decodeAnswerAddress(const std::uint8_t* bytes);

}  // namespace kernel
