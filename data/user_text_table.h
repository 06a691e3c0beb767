#pragma once
// The user texts that status records name by their second byte: 78 texts
// of at most 45 characters (46-byte entries), text 0 empty. Texts 52, 53
// and 61 end in a blank: a frequency in MHz is appended to them.

#include <array>
#include <cstddef>

namespace romdata {

inline constexpr std::size_t kUserTexts = 78;
inline constexpr std::size_t kUserTextBytes = 46;

extern const std::array<const char*, kUserTexts> kUserTextTable;

}  // namespace romdata
