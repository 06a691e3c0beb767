#pragma once
// Text and number helpers shared by the parser and the command executor:
// keyword matching, case-blind comparison, decimal scaling and conversion
// of the texts that numbers arrive as.

#include <cstddef>
#include <cstdint>

namespace remote {

// 0 when the first `length` characters of `token` (upper case) spell
// `keyword` in its long or short form; otherwise 1, or 2 when `keyword` is
// optional (written in brackets).
std::int32_t MatchKeyword(const char* token, const char* keyword, std::size_t length);

// The number of capitals A to Z at the start of `keyword`.
std::int32_t ShortFormLength(const char* keyword);

// 0 when both texts have the same length and letters regardless of case.
std::int32_t EqualNoCase(const char* a, const char* b);
// 0 when the first `n` characters agree regardless of case, or both texts
// end together before `n` characters.
std::int32_t CompareNoCase(const char* a, const char* b, std::size_t n);

// Writes "1" for a non-zero flag, "0" otherwise.
void BoolToText(std::uint32_t flag, char* text);
// Writes an unsigned value in decimal (at most 10 digits and a NUL).
void UnsignedToText(std::uint32_t value, char* text);

// Writes into `out` the integer part of the decimal number `text` times ten
// to the power `n`, truncated toward zero. Returns 1 and writes nothing when
// n is 38 or more, or when the result would not fit `capacity` bytes.
std::int32_t ShiftDecimalPoint(char* out, std::size_t capacity, const char* text, std::int32_t n);

// Results of the integer conversions besides 0 (success).
inline constexpr std::int16_t kConversionFailed = -1;
inline constexpr std::int16_t kConversionInfinity = -2;          // 9.9E37
inline constexpr std::int16_t kConversionMinusInfinity = -3;     // -9.9E37
inline constexpr std::int16_t kConversionNotANumber = -4;        // 9.91E37

// A decimal integer text whose magnitude stays below 2^48.
std::int16_t TextToInt64(const char* text, std::int64_t& out);
// A decimal integer text of magnitude at most 2147483629.
std::int16_t TextToInt32(const char* text, std::int32_t& out);

}  // namespace remote
