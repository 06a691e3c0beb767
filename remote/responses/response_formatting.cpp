/*
 * Writes numbers and block headers as text into buffers that the caller provides and must size.
 * Tenths and hundredths share one fixed-point routine, which ScaledValueToText selects by divisor.
 */
#include "remote/responses/response_formatting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "remote/language/scpi_text.h"

namespace remote {

namespace {

// The sign is written apart from the digits, so that a value whose whole
// part is 0 keeps it.
void fixedPointToText(std::int32_t value, std::int32_t scale, int fractionDigits, char* text) {
    // Widened first, because the magnitude of the lowest 32-bit value does not fit 32 bits.
    const std::int64_t magnitude = std::llabs(std::int64_t{value});
    std::sprintf(text, "%s%lld.%0*lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / scale),
                 fractionDigits, static_cast<long long>(magnitude % scale));
}

}  // namespace

std::size_t WriteBlockHeader(char* buffer, std::uint32_t length) {
    if (length > kLargestBlockLength) {
        return 0;
    }
    char digits[11];
    UnsignedToText(length, digits);
    const std::size_t count = std::strlen(digits);
    buffer[0] = '#';
    // The count must be a single digit, which the length limit of nine digits guarantees.
    buffer[1] = static_cast<char>('0' + count);
    // Copies the NUL too, but the answer leaves it out: 256 writes six bytes and answers 5.
    std::memcpy(buffer + 2, digits, count + 1);
    return 2 + count;
}

char* WriteBlockHeaderCopy(char* buffer, std::uint32_t length) {
    if (WriteBlockHeader(buffer, length) == 0) {
        buffer[0] = '\0';
    }
    return buffer;
}

void TenthsToText(std::int32_t tenths, char* text) { fixedPointToText(tenths, 10, 1, text); }

void HundredthsToText(std::int32_t hundredths, char* text) { fixedPointToText(hundredths, 100, 2, text); }

void ScaledValueToText(std::int32_t value, std::int32_t divisor, char* text) {
    switch (divisor) {
    case 10:
        TenthsToText(value, text);
        return;
    case 100:
        HundredthsToText(value, text);
        return;
    default:
        std::sprintf(text, "%ld", static_cast<long>(value));
        return;
    }
}

std::int16_t RoundDivide10(std::int32_t value) {
    // The remainder takes the sign of the value, so a negative one never reaches 5: -15 leaves -5
    // and gives -1.
    const std::int32_t lastDigit = (value % 100) % 10;
    return static_cast<std::int16_t>(value / 10 + (lastDigit >= 5 ? 1 : 0));
}

}  // namespace remote
