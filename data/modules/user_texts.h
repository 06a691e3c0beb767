#pragma once
// The user texts that a status record names by its second byte: 78
// zero-terminated texts of at most 45 characters (46-byte entries).

#include <array>
#include <cstddef>

namespace romdata {

inline constexpr std::size_t kUserTextCount = 78;
inline constexpr std::size_t kUserTextBytes = 46;

extern const std::array<const char*, kUserTextCount> kUserTextTable;

}  // namespace romdata
