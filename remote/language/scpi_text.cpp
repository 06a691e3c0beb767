// Keyword matching and the number texts of the remote-control language.

#include "remote/language/scpi_text.h"

#include <cstring>

namespace remote {

namespace {

// Matches upper-case tokens against mixed-case keywords, compares texts without regard to case,
// and converts between decimal texts and integers. The functions keep no state; results go to the
// return value or to the caller's buffer or reference. Both text-to-integer conversions run
// through toInteger(), which turns to specialValue() once a character is refused.
// ShiftDecimalPoint() produces the kind of integer text they read: "9.9" shifted by 37 places
// becomes the 38-digit text that specialValue() reports as infinity.
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The SCPI special values in the form decimal scaling leaves them: an
// optional sign, "99", one digit and 35 zeros.
std::int16_t specialValue(const char* text) {
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+' || *text == ' ') {
        ++text;
    }
    if (std::strlen(text) != 38 || text[0] != '9' || text[1] != '9') {
        return kConversionFailed;
    }
    for (const char* zero = text + 3; *zero != '\0'; ++zero) {
        if (*zero != '0') {
            return kConversionFailed;
        }
    }
    // The sign counts only for infinity; 991 followed by zeros gives not-a-number with either
    // sign.
    if (text[2] == '0') {
        return negative ? kConversionMinusInfinity : kConversionInfinity;
    }
    return text[2] == '1' ? kConversionNotANumber : kConversionFailed;
}

// Accumulates the digits of `text` while `accept` (value so far, value
// with the next digit) allows a further digit.
template <typename Accept>
std::int16_t toInteger(const char* text, std::int64_t& out, Accept accept) {
    const char* digits = text;
    const bool negative = *digits == '-';
    if (*digits == '-' || *digits == '+' || *digits == ' ') {
        ++digits;
    }
    std::int64_t value = 0;
    for (; *digits != '\0'; ++digits) {
        // The product cannot overflow, because both limits in use keep value below 2^48.
        const std::int64_t next = value * 10 + (*digits - '0');
        if (!isDigit(*digits) || !accept(value, next)) {
            // The special values are far beyond either limit, so they are recognised here, from
            // the start of the text with its sign; out stays untouched.
            return specialValue(text);
        }
        value = next;
    }
    out = negative ? -value : value;
    return 0;
}

}  // namespace

std::int32_t MatchKeyword(const char* token, const char* keyword, std::size_t length) {
    std::int32_t failure = 1;
    // The bracket is not part of the spelling; it only changes the answer for a mismatch to 2.
    if (*keyword == '[') {
        ++keyword;
        failure = 2;
    }
    if (length == 0) {
        return failure;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (keyword[i] == '\0' || upper(keyword[i]) != token[i]) {
            return failure;
        }
    }
    const char after = keyword[length];
    if (after == '\0' || after == ']') {
        return 0;
    }
    // The short form must end exactly where the capitals do: for "VOLTage", "VOLT" matches, but
    // "VOLTA" stops between two small letters and fails.
    return isLower(after) && !isLower(keyword[length - 1]) ? 0 : failure;
}

std::int32_t ShortFormLength(const char* keyword) {
    std::int32_t length = 0;
    while (keyword[length] >= 'A' && keyword[length] <= 'Z') {
        ++length;
    }
    return length;
}

std::int32_t EqualNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (upper(*a) != upper(*b)) {
            return 1;
        }
    }
    return *a == *b ? 0 : 1;
}

std::int32_t CompareNoCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return 1;
        }
        // Both characters are equal here, so one NUL means both texts end; reading on would pass
        // their ends.
        if (a[i] == '\0') {
            return 0;
        }
    }
    return 0;
}

void BoolToText(std::uint32_t flag, char* text) {
    text[0] = flag != 0 ? '1' : '0';
    text[1] = '\0';
}

void UnsignedToText(std::uint32_t value, char* text) {
    char digits[10];
    std::size_t count = 0;
    // Digits come out lowest first and are reversed below; the loop runs at least once so that 0
    // gives "0".
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
}

std::int32_t ShiftDecimalPoint(char* out, std::size_t capacity, const char* text, std::int32_t n) {
    if (n >= 38) {
        return 1;
    }
    const bool negative = *text == '-';
    const char* integer = negative ? text + 1 : text;
    const char* point = std::strchr(integer, '.');
    const std::size_t integerDigits = point != nullptr ? static_cast<std::size_t>(point - integer) : std::strlen(integer);
    const char* fraction = point != nullptr ? point + 1 : "";
    std::size_t kept = integerDigits;
    std::size_t appended = 0;
    if (n < 0) {
        // Widened before the negation, since the lowest 32-bit value has no positive counterpart.
        const auto dropped = static_cast<std::size_t>(-static_cast<std::int64_t>(n));
        kept = dropped >= integerDigits ? 0 : integerDigits - dropped;
    } else {
        appended = static_cast<std::size_t>(n);
    }
    // Nothing is left of the number, as for "-5" with n = -1; the sign is dropped too, so no lone
    // "-" results.
    if (kept == 0 && appended == 0) {
        if (capacity < 2) {
            return 1;
        }
        std::strcpy(out, "0");
        return 0;
    }
    // Sign, kept digits, appended digits and the NUL: "-12.345" with n = 2 gives "-1234" and needs
    // 6 bytes.
    if (capacity < (negative ? 1u : 0u) + kept + appended + 1) {
        return 1;
    }
    char* write = out;
    if (negative) {
        *write++ = '-';
    }
    std::memcpy(write, integer, kept);
    write += kept;
    for (std::size_t i = 0; i < appended; ++i) {
        *write++ = *fraction != '\0' ? *fraction++ : '0';
    }
    *write = '\0';
    return 0;
}

std::int16_t TextToInt64(const char* text, std::int64_t& out) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 48;
    return toInteger(text, out, [](std::int64_t, std::int64_t next) { return next < kLimit; });
}

std::int16_t TextToInt32(const char* text, std::int32_t& out) {
    std::int64_t value = 0;
    // The test looks at the value before the new digit: 214748362 may still take a 9, which gives
    // the maximum 2147483629.
    const std::int16_t result = toInteger(text, value, [](std::int64_t sofar, std::int64_t) { return sofar < 214748363; });
    if (result == 0) {
        out = static_cast<std::int32_t>(value);
    }
    return result;
}

}  // namespace remote
