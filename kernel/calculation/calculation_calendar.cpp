// Date routines of the calculation toolbox: day numbers of the proleptic
// Gregorian calendar, 1 = 1 January of year 1.

#include <array>
#include <cstdint>

#include "kernel/calculation/calculation.h"

namespace kernel {

namespace {

constexpr std::int32_t kDaysPer400Years = 146097;
// The first three centuries of a 400-year cycle; the fourth has one day more.
constexpr std::int32_t kDaysPer100Years = 36524;
constexpr std::int32_t kDaysPer4Years = 1461;
constexpr std::int32_t kDaysPerYear = 365;

constexpr std::array<std::int16_t, 12> kMonthLengths{31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int16_t monthLength(std::int32_t month, std::int32_t year) {
    return month == 2 && isLeapYear(year) ? 29 : kMonthLengths[month - 1];
}

// day counts from 1 = 1 January.
CalendarDate dateInYear(std::int32_t year, std::int32_t day) {
    std::int32_t month = 1;
    while (day > monthLength(month, year)) {
        day -= monthLength(month, year);
        ++month;
    }
    return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
            static_cast<std::int16_t>(year)};
}

std::int32_t dayOfYear(const CalendarDate& date) {
    std::int32_t days = date.day;
    for (std::int32_t month = 1; month < date.month; ++month) {
        days += monthLength(month, date.year);
    }
    return days;
}

void correctDate(CalendarDate* date, std::uint8_t* status) {
    if (date->year < 1 || date->year > 9999) {
        *date = {1, 1, 1};
        *status = 0;
    }
    if (date->month < 1 || date->month > 12) {
        date->month = 1;
        date->day = 1;
        *status = 0;
    }
    if (date->day < 1 || date->day > monthLength(date->month, date->year)) {
        date->day = 1;
        *status = 0;
    }
}

}  // namespace

void calculation_dayNumberToDate(const std::uint32_t* dayNumber, CalendarDate* out,
                                 std::uint8_t* status) {
    if (*dayNumber < 1 || *dayNumber > kLastDayNumber) {
        *out = {1, 1, 1};
        *status = 0;
        return;
    }
    // Whole cycles of 400, 100, 4 and 1 years; what remains is the day within
    // the year after them, 0 standing for the last day of the last whole year.
    auto rest = static_cast<std::int32_t>(*dayNumber);
    const std::int32_t cycles = rest / kDaysPer400Years;
    rest %= kDaysPer400Years;
    const std::int32_t centuries = rest / kDaysPer100Years;
    rest %= kDaysPer100Years;
    const std::int32_t leapGroups = rest / kDaysPer4Years;
    rest %= kDaysPer4Years;
    const std::int32_t years = rest / kDaysPerYear;
    rest %= kDaysPerYear;
    const std::int32_t wholeYears = 400 * cycles + 100 * centuries + 4 * leapGroups + years;
    if (rest != 0) {
        *out = dateInYear(wholeYears + 1, rest);
    } else {
        // A quotient of 4 (1460 days into a 4-year group, 146096 into a
        // 400-year cycle) falls one day short of the end of a leap year.
        const bool leapYearCut = years == 4 || centuries == 4;
        *out = {static_cast<std::int16_t>(leapYearCut ? 30 : 31), 12,
                static_cast<std::int16_t>(wholeYears)};
    }
    *status = 1;
}

void calculation_dateToDayNumber(CalendarDate* date, std::int32_t* dayNumber,
                                 std::uint8_t* status) {
    *status = 1;
    correctDate(date, status);
    const std::int32_t yearsBefore = date->year - 1;
    *dayNumber = kDaysPerYear * yearsBefore + yearsBefore / 4 - yearsBefore / 100 +
                 yearsBefore / 400 + dayOfYear(*date);
}

}  // namespace kernel
