#pragma once
// The registry number of the Parameter module, which the store addresses its
// answers to and Unit and Protection call for values.

#include <cstdint>

namespace paramdb {

inline constexpr std::uint8_t kParameterModule = 1;

}  // namespace paramdb
