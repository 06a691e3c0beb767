#pragma once
// Formatting shared by the answers of the executor and the output part:
// IEEE 488.2 definite-length block headers, measured values in tenths and
// hundredths, the SCPI infinity and not-a-number texts, rounding to whole
// units, and the check of labels that users give.

#include <cstddef>
#include <cstdint>

namespace remote {

inline constexpr const char kPlusInfinityText[] = "9.9E37";
inline constexpr const char kMinusInfinityText[] = "-9.9E37";  // also: a measured value that is not valid
inline constexpr const char kNotANumberText[] = "9.91E37";     // a trace with nothing to report

inline constexpr std::uint32_t kLargestBlockLength = 999999999;
inline constexpr std::size_t kBlockHeaderSize = 12;  // "#9", nine digits and a NUL

// Writes '#', the digit count of `length` and `length` in decimal (4 gives
// #14, 256 gives #3256) and answers the header's length; writes nothing
// and answers 0 for a length above 999999999.
std::size_t WriteBlockHeader(char* buffer, std::uint32_t length);
// The same; answers the buffer, holding the empty text for such a length.
char* WriteBlockHeaderCopy(char* buffer, std::uint32_t length);

// A value in tenths as a decimal text with one fraction digit and its
// sign: 123 gives 12.3, -45 gives -4.5, -5 gives -0.5.
void TenthsToText(std::int32_t tenths, char* text);
// A measured value counted in units (divisor 1), tenths (10) or
// hundredths (100) as its decimal text.
void ScaledValueToText(std::int32_t value, std::int32_t divisor, char* text);
// A value in hundredths with two fraction digits: 314 gives 3.14, 5 gives
// 0.05, -5 gives -0.05.
void HundredthsToText(std::int32_t hundredths, char* text);

// Tenths to whole units, rounding a last digit of 5 or more away from
// zero for positive values only: 15 gives 2, 14 gives 1, -15 gives -1.
std::int16_t RoundDivide10(std::int32_t value);

}  // namespace remote
