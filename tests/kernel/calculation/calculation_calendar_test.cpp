/*
 * Checks the conversion between day numbers and Gregorian dates in both directions, where day 1 is
 * 1 January of year 1. A table of known pairs fixes the calendar itself, and a round trip over the
 * whole range then shows that the two functions are inverses, which alone would not prove the
 * dates right. The remaining tests cover bad input: a day number out of range gives the first day,
 * and an invalid date is corrected in place. A status of 1 stands for valid input and 0 for input
 * that was replaced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/calculation/calculation.h"

namespace kernel {
namespace {

// The pairs lie on both sides of leap days and of the ends of years and centuries. Year 100 has no
// leap day, so it ends on day 100 * 365 + 24 = 36524; year 400 has one and ends on 400 * 365 + 97
// = 146097.
struct DatedDay {
    std::uint32_t dayNumber;
    CalendarDate date;
};

// Day numbers of the proleptic Gregorian calendar, 1 = 1 January 1.
const std::vector<DatedDay> kKnownDays = {
    {1, {1, 1, 1}},           {31, {31, 1, 1}},
    {59, {28, 2, 1}},         {60, {1, 3, 1}},
    {365, {31, 12, 1}},       {366, {1, 1, 2}},
    {1460, {30, 12, 4}},      {1461, {31, 12, 4}},
    {1462, {1, 1, 5}},        {36524, {31, 12, 100}},
    {36525, {1, 1, 101}},     {146096, {30, 12, 400}},
    {146097, {31, 12, 400}},  {146098, {1, 1, 401}},
    {577736, {15, 10, 1582}}, {693654, {28, 2, 1900}},
    {693655, {1, 3, 1900}},   {719163, {1, 1, 1970}},
    {730179, {29, 2, 2000}},  {730180, {1, 3, 2000}},
    {739251, {31, 12, 2024}}, {3652059, {31, 12, 9999}},
};

bool sameDate(const CalendarDate& a, const CalendarDate& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

TEST(CalculationCalendar, DayNumberToDateGivesTheGregorianDate) {
    for (const auto& known : kKnownDays) {
        CalendarDate date{};
        std::uint8_t status = 0;
        calculation_dayNumberToDate(&known.dayNumber, &date, &status);
        EXPECT_TRUE(sameDate(date, known.date))
            << known.dayNumber << " gave " << date.day << "." << date.month << "." << date.year;
        EXPECT_EQ(status, 1) << known.dayNumber;
    }
}

TEST(CalculationCalendar, DateToDayNumberCountsFromFirstJanuaryOfYearOne) {
    for (const auto& known : kKnownDays) {
        // A copy is passed because the function may write a corrected date back through the
        // pointer, and the table is constant.
        CalendarDate date = known.date;
        std::int32_t dayNumber = 0;
        std::uint8_t status = 0;
        calculation_dateToDayNumber(&date, &dayNumber, &status);
        EXPECT_EQ(dayNumber, static_cast<std::int32_t>(known.dayNumber));
        EXPECT_EQ(status, 1) << known.dayNumber;
    }
}

TEST(CalculationCalendar, DayNumbersOutsideTheRangeGiveFirstJanuaryOfYearOne) {
    // Zero and the number after the last day are the nearest invalid ones on each side; the third
    // is the largest 32-bit value. The date starts as 9.9.9, so the first day must really have
    // been written.
    for (const std::uint32_t dayNumber : {0u, kLastDayNumber + 1, 0xFFFFFFFFu}) {
        CalendarDate date{9, 9, 9};
        std::uint8_t status = 1;
        calculation_dayNumberToDate(&dayNumber, &date, &status);
        EXPECT_TRUE(sameDate(date, CalendarDate{1, 1, 1})) << dayNumber;
        EXPECT_EQ(status, 0) << dayNumber;
    }
}

TEST(CalculationCalendar, EveryDayNumberRoundTrips) {
    for (std::uint32_t dayNumber = 1; dayNumber <= kLastDayNumber; ++dayNumber) {
        CalendarDate date{};
        std::uint8_t status = 0;
        calculation_dayNumberToDate(&dayNumber, &date, &status);
        std::int32_t back = 0;
        calculation_dateToDayNumber(&date, &back, &status);
        // ASSERT ends the test at the first mismatch; otherwise one mistake could bring up
        // millions of messages.
        ASSERT_EQ(back, static_cast<std::int32_t>(dayNumber));
        ASSERT_EQ(status, 1) << dayNumber;
    }
}

struct CorrectionCase {
    CalendarDate given;
    CalendarDate corrected;
    // Belongs to the corrected date, not to the one given.
    std::int32_t dayNumber;
};

TEST(CalculationCalendar, DateToDayNumberCorrectsInvalidParts) {
    // A bad part resets itself and the smaller parts: a bad day becomes 1, a bad month gives 1
    // January of the same year, and a bad year gives the very first day.
    const std::vector<CorrectionCase> cases = {
        {{29, 2, 1900}, {1, 2, 1900}, 693627},  // 1900 is no leap year
        {{31, 4, 2021}, {1, 4, 2021}, 737881},
        {{0, 5, 2020}, {1, 5, 2020}, 737546},
        {{15, 13, 2020}, {1, 1, 2020}, 737425},
        {{15, 0, 2020}, {1, 1, 2020}, 737425},
        {{15, 6, 0}, {1, 1, 1}, 1},
        {{15, 6, 10000}, {1, 1, 1}, 1},
        {{-3, -3, -3}, {1, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        CalendarDate date = c.given;
        std::int32_t dayNumber = 0;
        std::uint8_t status = 1;
        calculation_dateToDayNumber(&date, &dayNumber, &status);
        EXPECT_TRUE(sameDate(date, c.corrected))
            << c.given.day << "." << c.given.month << "." << c.given.year << " became " << date.day
            << "." << date.month << "." << date.year;
        EXPECT_EQ(dayNumber, c.dayNumber);
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace kernel
