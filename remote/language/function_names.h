#pragma once
// The measurement-function names: the bits of the function mask and the
// UDP trace flags, their names in command-tree notation, and the
// conversions between a bit and its text.

#include <cstddef>
#include <cstdint>

namespace remote {

struct FunctionName {
    std::uint32_t mask;
    const char* name;  // components joined by ':', optional ones in brackets
};

inline constexpr std::size_t kFunctionNameCount = 16;
inline constexpr std::size_t kFunctionFieldCount = 13;  // entries 0 to 12 have a record field
inline constexpr std::size_t kMeasurementFunctionCount = 11;
inline constexpr std::uint32_t kMeasurementFunctionMask = 0x7FF;
inline constexpr std::size_t kFunctionTextSize = 10;  // longest written text and a NUL

// Writes the short text of the entry whose mask is exactly `bit`; the empty
// text for any other non-zero value; nothing for 0 or no text.
void FunctionToText(std::uint32_t bit, char* text);
// The mask of the first measurement function (entries 0 to 10) the text
// names, or 0.
std::uint32_t TextToFunction(const char* text);
// The same over all 16 entries, the UDP trace flags included.
std::uint32_t TextToFunctionOrFlag(const char* text);
std::uint32_t MatchFunctionName(const char* text, bool withFlags);
// The number of measurement-function bits (0 to 10) set in `mask`.
std::int32_t CountFunctions(std::uint32_t mask);
std::int32_t FunctionCount();

// Copies the component of `name` that starts at `position` into
// `component` (at most `capacity` - 1 characters; a longer one is cut),
// sets `optional` for a bracketed one, and returns the characters
// consumed, bracket and ':' included.
std::size_t NextNameComponent(const char* name, std::size_t position, char* component, std::size_t capacity,
                              bool& optional);

}  // namespace remote
