#pragma once
// The 16- and 32-bit fixed-point operations of the speech encoder, with the
// saturation and rounding the coding standard defines for them: results are
// bit-exact only when every step saturates and rounds as it does there.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace application::gsm {

using Word = std::int16_t;
using Long = std::int32_t;

inline constexpr Word kMinWord = std::numeric_limits<Word>::min();
inline constexpr Word kMaxWord = std::numeric_limits<Word>::max();
inline constexpr Long kMinLong = std::numeric_limits<Long>::min();
inline constexpr Long kMaxLong = std::numeric_limits<Long>::max();

constexpr Word saturate(std::int64_t value) {
    return static_cast<Word>(std::clamp<std::int64_t>(value, kMinWord, kMaxWord));
}

constexpr Long saturateLong(std::int64_t value) {
    return static_cast<Long>(std::clamp<std::int64_t>(value, kMinLong, kMaxLong));
}

constexpr Word add(Word a, Word b) { return saturate(std::int64_t{a} + b); }
constexpr Word sub(Word a, Word b) { return saturate(std::int64_t{a} - b); }
constexpr Long addLong(Long a, Long b) { return saturateLong(std::int64_t{a} + b); }

// Q15 product, truncated.
constexpr Word mult(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) return kMaxWord;
    return static_cast<Word>((Long{a} * b) >> 15);
}

// Q15 product, rounded.
constexpr Word multRound(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) return kMaxWord;
    return static_cast<Word>((Long{a} * b + 16384) >> 15);
}

// The doubled 32-bit product.
constexpr Long multLong(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) return kMaxLong;
    return Long{a} * b * 2;
}

constexpr Word absolute(Word a) {
    if (a == kMinWord) return kMaxWord;
    return a < 0 ? static_cast<Word>(-a) : a;
}

// Left shifts that bring a nonzero value into 0x40000000..0x7FFFFFFF (or
// its negative counterpart); 0 for 0.
constexpr Word normalizingShift(Long a) {
    if (a == 0) return 0;
    const auto bits = static_cast<std::uint32_t>(a < 0 ? ~a : a);
    return static_cast<Word>(std::countl_zero(bits) - 1);
}

// A 32-bit value shifted left by `shift` (0 to 31) with the bits that
// leave at the top dropped.
constexpr Long shiftLeft(Long value, int shift) {
    return static_cast<Long>(static_cast<std::uint32_t>(value) << shift);
}

// num / denom in Q15 for 0 <= num <= denom, denom > 0.
constexpr Word divide(Word num, Word denom) {
    if (num == 0) return 0;
    Long remainder = num;
    Word quotient = 0;
    for (int k = 0; k < 15; ++k) {
        quotient = static_cast<Word>(quotient * 2);
        remainder *= 2;
        if (remainder >= denom) {
            remainder -= denom;
            ++quotient;
        }
    }
    return quotient;
}

}  // namespace application::gsm
