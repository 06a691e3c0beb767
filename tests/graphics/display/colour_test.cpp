// The two user-interface colours in their four sets.

#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::colour_sets {

using kernel::argumentOf;
using kernel::kDone;
using kernel::kHandedBack;

constexpr ColourValue kWhite{255, 255, 255, 0};
constexpr ColourValue kBlack{0, 0, 0, 0};

class ColourTest : public GraphicsTest {
protected:
    static ColourValue colourOf(kernel::Instance colour) {
        // The record starts with values that are neither white nor black, so a call that succeeds
        // without writing it is noticed.
        ColourValue value{1, 2, 3, 4};
        EXPECT_EQ(colour_getColour(colour, argumentOf(&value)), kHandedBack);
        return value;
    }
    // ASSERT_EQ returns from the enclosing function, which must therefore be void. A failure here
    // ends the helper but not the test that called it.
    static void changeSet(std::uint8_t set) { ASSERT_EQ(colour_changeSet(kWholeModule, argumentOf(&set)), kDone); }
};

TEST_F(ColourTest, SetTwoSwapsTheColoursAndSettingChangesOnlyTheCurrentSet) {
    changeSet(0);
    EXPECT_EQ(colourOf(0), kWhite);
    EXPECT_EQ(colourOf(1), kBlack);
    changeSet(2);
    EXPECT_EQ(colourOf(0), kBlack);
    EXPECT_EQ(colourOf(1), kWhite);
    ColourValue grey{100, 110, 120, 2};
    ASSERT_EQ(colour_setColour(1, argumentOf(&grey)), kDone);
    // Instance -1 means the colour last used, here 1.
    EXPECT_EQ(colourOf(-1), grey);
    changeSet(0);
    // Set 0 still answers black for colour 1, so grey was stored in set 2 alone, where the next
    // switch finds it again.
    EXPECT_EQ(colourOf(1), kBlack);
    changeSet(2);
    EXPECT_EQ(colourOf(1), grey);
    ASSERT_EQ(colour_install(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(colourOf(1), kWhite);
}

TEST_F(ColourTest, RefusalsAnswerTheirCodesAndChangeNothing) {
    changeSet(1);
    ColourValue value{};
    EXPECT_EQ(colour_getColour(2, argumentOf(&value)), ColourCode::badColour);
    EXPECT_EQ(colour_getColour(kWholeModule, argumentOf(&value)), ColourCode::wholeModuleRefused);
    EXPECT_EQ(colour_getColour(0, kNoArgument), ColourCode::noArgument);
    EXPECT_EQ(colour_setColour(-5, argumentOf(&value)), ColourCode::badColour);
    EXPECT_EQ(colour_install(0, kNoArgument), ColourCode::notWholeModule);
    EXPECT_EQ(colour_remove(kWholeModule, argumentOf(&value)), ColourCode::argumentGiven);
    EXPECT_EQ(colour_error(0, kNoArgument), ColourCode::noOperation);
    // The seven refused calls above each store one code, in call order. 7004 appears twice because
    // both colour 2 and colour -5 are out of range.
    EXPECT_EQ(storedCodes(), (std::vector<kernel::Result>{7004, 7001, 7006, 7004, 7002, 7007, 7099}));
    EXPECT_EQ(colourOf(0), kWhite);
}

// A removed colour cannot be read but can still be set; a reinstall brings
// the built-in values back and keeps the current set.
TEST_F(ColourTest, AfterARemoveGettingFailsWhileSettingWorks) {
    changeSet(3);
    ASSERT_EQ(colour_remove(kWholeModule, kNoArgument), kDone);
    ColourValue value{};
    EXPECT_EQ(colour_getColour(0, argumentOf(&value)), ColourCode::notInstalled);
    EXPECT_EQ(colour_getColour(-1, argumentOf(&value)), ColourCode::notInstalled);
    ColourValue red{255, 0, 0, 0};
    // Red goes into a removed module, and the reinstall below overwrites it: colour 0 reads white
    // again.
    EXPECT_EQ(colour_setColour(0, argumentOf(&red)), kDone);
    ASSERT_EQ(colour_install(kWholeModule, kNoArgument), kDone);
    // The reinstall forgets which colour was current, so -1 has nothing to refer to until a colour
    // is named.
    EXPECT_EQ(colour_getColour(-1, argumentOf(&value)), ColourCode::noCurrentColour);
    EXPECT_EQ(colourOf(0), kWhite);
    changeSet(2);
    EXPECT_EQ(colourOf(0), kBlack);
}

}  // namespace graphics::testing::colour_sets
