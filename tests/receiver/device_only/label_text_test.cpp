// Labels cleaned for their field: case, the characters kept, the length
// and the blank padding.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "receiver/device_only/label_text.h"

namespace receiver {
namespace {

// The 20 characters keep their count: `#` is replaced by one blank rather than dropped, so two
// blanks stand before the 2.
TEST(LabelText, ALabelIsUpperCasedKeepsItsMarksAndIsPaddedOnRequest) {
    std::array<char, 35> label{};
    const std::string text = "Rx #2: ok, go!+-.;?_";
    std::copy(text.begin(), text.end(), label.begin());
    EXPECT_EQ(SanitizeLabel(label.data(), label.size(), false), 0);
    EXPECT_EQ(std::string(label.data()), "RX  2: OK, GO!+-.;?_");

    // Padding fills the field to 13 characters, ANT and ten blanks, and leaves the last of the 14
    // bytes for the terminator.
    std::array<char, 14> path{'a', 'n', 't', '\0'};
    EXPECT_EQ(SanitizeLabel(path.data(), path.size(), true), 0);
    EXPECT_EQ(std::string(path.data()), "ANT          ");
}

TEST(LabelText, ALabelLongerThanItsFieldIsRefusedUnchanged) {
    // One byte more than the field of 35, so that a text of 35 characters still ends in a zero
    // when it is compared.
    std::array<char, 36> label{};
    std::string text(34, 'a');
    std::copy(text.begin(), text.end(), label.begin());
    EXPECT_EQ(SanitizeLabel(label.data(), 35, false), 0);
    text = std::string(35, 'a');
    std::copy(text.begin(), text.end(), label.begin());
    EXPECT_EQ(SanitizeLabel(label.data(), 35, false), 1);
    // The lower-case text shows that the length is checked before a character is changed.
    EXPECT_EQ(std::string(label.data()), text);
}

TEST(LabelText, ALabelIsMeasuredAgainstItsFieldNotItsBuffer) {
    std::string fits(34, 'a');
    EXPECT_EQ(SanitizeLabel(fits.data(), 35, false), 0);
    EXPECT_EQ(fits, std::string(34, 'A'));
    std::string tooLong(35, 'A');
    EXPECT_EQ(SanitizeLabel(tooLong.data(), 35, false), 1);
    // The buffer has 16 bytes but the field passed is 14, and padding must stop at the field's
    // end.
    char text[16] = "ant #1-b_x?";
    EXPECT_EQ(SanitizeLabel(text, 14, false), 0);
    EXPECT_STREQ(text, "ANT  1-B_X?");
    char padded[16] = "ant1";
    EXPECT_EQ(SanitizeLabel(padded, 14, true), 0);
    EXPECT_STREQ(padded, "ANT1         ");
}

}  // namespace
}  // namespace receiver
