// The version-and-date text and the routines that cut it into its parts.

#include "receiver/device_only/version_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace receiver {
namespace {

struct VersionCase {
    bool beta;
    std::int32_t high, low, year, month, day;
    std::string text;
};

// A part is blanked only when all its numbers are zero: 2 and 0 still give 02.00. Blanks keep the
// date at offset 7. An overlong version shifts the date instead, and the text is cut at 17
// characters, which loses the day.
TEST(VersionTextTest, FormatsVersionAndDateWithBlanksForZeros) {
    for (const VersionCase& c : std::vector<VersionCase>{{false, 1, 23, 1999, 5, 17, "V01.23 1999-05-17"},
                                           {true, 2, 0, 2001, 12, 1, "B02.00 2001-12-01"},
                                           {false, 0, 0, 1999, 5, 17, "       1999-05-17"},
                                           {false, 1, 23, 0, 0, 0, "V01.23           "},
                                           {false, 123, 4567, 1999, 5, 17, "V123.4567 1999-05"}}) {
        char buffer[kVersionTextBytes + 4];
        // The filler shows both a missing terminator and a write past the end.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        FormatDateTime(buffer, c.beta, c.high, c.low, c.year, c.month, c.day);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(buffer[kVersionTextBytes], 'x') << "written beyond the text";
    }
}

TEST(VersionTextTest, CutsTheTextIntoItsParts) {
    char text[kVersionTextBytes];
    FormatDateTime(text, false, 1, 23, 1999, 5, 17);
    char copy[kVersionTextBytes];
    std::copy(std::begin(text), std::end(text), copy);
    // The parts are taken from last to first on one copy: day at offset 15, month at 12, year at
    // 7, then the six version characters.
    EXPECT_STREQ(TerminateText15(copy), "17");
    EXPECT_STREQ(TerminateText12(copy), "05");
    EXPECT_STREQ(TerminateText7(copy), "1999");
    EXPECT_STREQ(TerminateText6(copy), "V01.23");
    EXPECT_EQ(GetTextLength6(), 6u);
}

// The first check looks at the six version characters only, the second at what follows them. A
// text that ends early counts as blank.
TEST(VersionTextTest, TellsBlankParts) {
    EXPECT_TRUE(IsBlankText6(""));
    EXPECT_FALSE(IsBlankText6(" 1"));
    EXPECT_TRUE(IsBlankText6("      1999-05-17"));
    EXPECT_TRUE(IsBlankText11("V01.23           "));
    EXPECT_TRUE(IsBlankText11("V01.23  "));
    EXPECT_FALSE(IsBlankText11("V01.23 1999-05-17"));
}

}  // namespace
}  // namespace receiver
