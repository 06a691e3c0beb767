#pragma once
// The user error that an answer of the parameters names, by the answer's
// class, the kind of request it answers and its reason.

#include <array>
#include <cstddef>
#include <cstdint>

namespace romdata {

inline constexpr std::size_t kAnswerClasses = 6;   // classes 1 to 6
inline constexpr std::size_t kRequestGroups = 3;   // limit, check, transfer answers
inline constexpr std::size_t kAnswerReasons = 32;
using UserErrorCell = std::array<std::int16_t, kAnswerReasons>;
using UserErrorByAnswerTable = std::array<std::array<UserErrorCell, kRequestGroups>, kAnswerClasses>;

extern const UserErrorByAnswerTable kUserErrorByAnswer;

}  // namespace romdata
