/*
 * Builds a fixed-column version and date text and takes it apart by column. The blank tests must
 * run before any cut, because they stop at the first zero: after TerminateText6 puts one at index
 * 6, IsBlankText11 answers true for any date.
 */
#include "receiver/device_only/version_text.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace receiver {

namespace {

constexpr std::size_t kVersionEnd = 6;
constexpr std::size_t kDateStart = 7;
constexpr std::size_t kDateEnd = 17;

char* cut(char* text, std::size_t start, std::size_t end) {
    text[end] = '\0';
    return text + start;
}

bool isBlankBetween(const char* text, std::size_t start, std::size_t end) {
    // Starts at 0 rather than at start, so a text that ends early is never read past its zero.
    for (std::size_t i = 0; i < end && text[i] != '\0'; ++i) {
        if (i >= start && text[i] != ' ') return false;
    }
    return true;
}

}  // namespace

void FormatDateTime(char* buffer, bool beta, std::int32_t versionHigh, std::int32_t versionLow, std::int32_t year,
                    std::int32_t month, std::int32_t day) {
    std::snprintf(buffer, kVersionTextBytes, "%c%02d.%02d %04d-%02d-%02d", beta ? 'B' : 'V', versionHigh,
                  versionLow, year, month, day);
    const std::size_t length = std::strlen(buffer);
    if (versionHigh == 0 && versionLow == 0) std::memset(buffer, ' ', std::min(length, kVersionEnd));
    // The length test keeps the subtraction below from wrapping.
    if (year == 0 && month == 0 && day == 0 && length > kDateStart) {
        std::memset(buffer + kDateStart, ' ', std::min(length, kDateEnd) - kDateStart);
    }
}

char* TerminateText6(char* text) { return cut(text, 0, kVersionEnd); }

// In "V01.20 2005-03-09" the zero replaces the dash at index 11, leaving "2005".
char* TerminateText7(char* text) { return cut(text, kDateStart, 11); }

char* TerminateText12(char* text) { return cut(text, 12, 14); }

char* TerminateText15(char* text) { return cut(text, 15, kDateEnd); }

bool IsBlankText6(const char* text) { return isBlankBetween(text, 0, kVersionEnd); }

bool IsBlankText11(const char* text) { return isBlankBetween(text, kDateStart, kDateEnd); }

}  // namespace receiver
