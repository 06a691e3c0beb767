/*
 * Parses markup codes straight from the bytes of a string, working only on the pointers passed in
 * and keeping no state. A malformed include code comes back with valid false and a null next, so
 * callers must test valid first.
 */
#include "input/text/text_markup.h"

#include <cstdint>

namespace input::text {
namespace {

constexpr std::uint32_t kLargestNumber = 65535;
constexpr std::uint32_t kLargestPositive = 32767;
constexpr std::uint32_t kLargestNegated = 32768;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

IncludeCode readIncludeCode(const char* afterT) {
    constexpr IncludeCode kInvalid{false, 0, nullptr};
    const char* at = afterT;
    const bool negative = *at == '-';
    if (negative) ++at;
    if (*at == '+') ++at;
    if (!isDigit(*at)) return kInvalid;
    std::uint32_t value = 0;
    for (; isDigit(*at); ++at) {
        value = value * 10 + static_cast<std::uint32_t>(*at - '0');
        // Stops a long run of digits before the 32-bit value can wrap: 65535 times ten plus 9
        // still fits.
        if (value > kLargestNumber) return kInvalid;
    }
    // The negative range reaches one further: "-32768" is accepted, "32768" is refused.
    if (value > (negative ? kLargestNegated : kLargestPositive)) return kInvalid;
    for (; *at != '}'; ++at) {
        if (*at == 0) return kInvalid;
    }
    const int number = negative ? -static_cast<int>(value) : static_cast<int>(value);
    return {true, static_cast<std::int16_t>(number), at + 1};
}

const char* skipCode(const char* body, char closing) {
    const char* at = body;
    while (*at != 0 && *at != closing) ++at;
    // An unclosed code leaves the caller on the zero, where its own scan ends.
    return *at == 0 ? at : at + 1;
}

bool isOneLetterCode(char letter) {
    switch (letter) {
        case '%':
        case 'n':
        case 'l':
        case 'r':
        case 'e':
        case '-':
            return true;
        default:
            return false;
    }
}

}  // namespace input::text
