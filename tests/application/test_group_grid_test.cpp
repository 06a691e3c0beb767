// The diagnostics grid: a row for each module's test points, labels of at
// most seven characters.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "application/startup/test_group_grid.h"

namespace application {
namespace {

TEST(TestGroupGrid, ALabelKeepsANameThatFitsAndShortensOneThatDoesNot) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"+5V", "+5V"},
        {"EXT REF", "EXT REF"},             // seven characters, blank and all
        {"TESTGEN A", "TSTGN A"},           // vowels that begin no word go, last first
        {"LO1 LEVEL", "LO1 LVL"},
        {"IF LEVEL", "IF LEVL"},
        {"TESTGEN LVL", "TSTGNLV"},         // then the blanks, then the end
        {"TUNE VOLT   ", "TUN VLT"},        // trailing blanks do not count
        {std::string("TEMP\0XYZ", 8), "TEMP"},  // the name ends at its zero
        {"", ""},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(TestGroupLabel(name), label) << name;
}

TEST(TestGroupGrid, EachModuleStartsARowAndALongGroupGoesOnInTheNext) {
    TestGroupGridBuilder grid;
    grid.Add("+15V", true);
    grid.Add("-15V", false);
    for (int point = 0; point < 8; ++point) grid.Add("P" + std::to_string(point), point == 0);
    grid.Add("EXT REF", true);
    const TestGroupGrid& cells = grid.Grid();
    EXPECT_EQ(cells[0], "+15V");
    EXPECT_EQ(cells[1], "-15V");
    EXPECT_EQ(cells[2], "");
    EXPECT_EQ(cells[6], "P0");
    EXPECT_EQ(cells[11], "P5");
    EXPECT_EQ(cells[12], "P6");
    EXPECT_EQ(cells[13], "P7");
    EXPECT_EQ(cells[14], "");
    EXPECT_EQ(cells[18], "EXT REF");
}

TEST(TestGroupGrid, TestPointsPastTheLastCellAreLeftOut) {
    TestGroupGridBuilder grid;
    for (int group = 0; group < 7; ++group) grid.Add("G" + std::to_string(group), true);
    EXPECT_EQ(grid.Grid()[30], "G5");
    EXPECT_EQ(grid.Grid()[31], "");
}

}  // namespace
}  // namespace application
