#pragma once

#include <cstdint>

namespace application {

// A level in 0.1 dB as whole dB, rounded half away from zero.
constexpr std::int32_t ToWholeDb(std::int32_t tenths) { return (tenths + (tenths < 0 ? -5 : 5)) / 10; }

}  // namespace application
