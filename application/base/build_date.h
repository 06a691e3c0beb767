#pragma once
// The firmware's build date in the compiler's form "Mmm dd yyyy" (a day
// below 10 with a blank tens digit), and its parts.

#include <cstdint>

namespace application {

inline constexpr const char* kBuildDate = __DATE__;

struct BuildDate {
    std::int32_t year;
    std::int32_t month;  // 1 to 12; 12 for a month name not recognised
    std::int32_t day;
};

// The month is the first of "Jan" to "Dec" that the first three
// characters match without regard to case; a blank digit counts as 0.
BuildDate ParseBuildDate(const char* text);

}  // namespace application
