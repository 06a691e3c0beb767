#pragma once
// The screen texts of one language as the Text module (12) holds them: 887
// numbered, constant, zero-terminated strings in the display font's code
// page, with their inline markup. The shipped table is in data/.

#include <array>
#include <cstdint>

namespace input {

inline constexpr std::int16_t kTextCount = 887;

using TextTable = std::array<const char*, kTextCount>;

}  // namespace input
