#pragma once
// The version-and-date text of the software components and the routines
// that take it apart in place, for the application's version texts and the
// remote control's version and date queries. The text is 17 characters
// and a terminating zero:
//     index 0      'V', or 'B' for a beta version
//     index 1..5   version "dd.dd"
//     index 7..16  date "yyyy-mm-dd"
// with blanks at index 6 and in place of a version or date that is 0.

#include <cstddef>
#include <cstdint>

namespace receiver {

inline constexpr std::size_t kVersionTextBytes = 18;

// Writes at most kVersionTextBytes bytes into `buffer`; numbers wider
// than their places are cut off at the text's end.
void FormatDateTime(char* buffer, bool beta, std::int32_t versionHigh, std::int32_t versionLow, std::int32_t year,
                    std::int32_t month, std::int32_t day);

// The routines below cut the text in place, destroying its separators, so
// the caller works on a copy. Each answers where its part begins.
char* TerminateText6(char* text);   // the version part, "Vdd.dd"
char* TerminateText7(char* text);   // the year
char* TerminateText12(char* text);  // the month
char* TerminateText15(char* text);  // the day
constexpr std::size_t GetTextLength6() { return 6; }

// True when every character of the version part (index 0 to 5), or of the
// date part (index 7 to 16), is a blank, up to the text's end if earlier.
bool IsBlankText6(const char* text);
bool IsBlankText11(const char* text);

}  // namespace receiver
