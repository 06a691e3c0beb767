#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace {

using kernel::kDone;

class TextOutputTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
        ASSERT_EQ(showWindow(0), kDone);
    }

    static kernel::Result textOutLite(int text, int view, int x, int baseline) {
        return typograph_textOutLite(kWholeModule, Record{}.i16(2).i16(text).i16(view).i16(x).i16(baseline).argument());
    }
};

// 'A' is .###. over #...#, 'B' ####. over #...#; every cell is 6 pixels
// wide and the capitals stand 7 rows above the baseline.
TEST_F(TextOutputTest, ATextIsDrawnLeftJustifiedOnItsBaseline) {
    ASSERT_EQ(textOutLite(0, 0, 10, 20), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(12, 10, 12), "............");
    EXPECT_EQ(frameRow(13, 10, 12), ".###..####..");
    EXPECT_EQ(frameRow(14, 10, 12), "#...#.#...#.");
    EXPECT_EQ(frameRow(19, 10, 12), "#...#.####..");
    EXPECT_EQ(frameRow(20, 10, 12), "............");
}

TEST_F(TextOutputTest, NewLineCodesStartALineBelowAndTheDefaultViewCentres) {
    ASSERT_EQ(textOutLite(1, -6, 120, 20), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(13, 114, 12), ".###..####..");
    EXPECT_EQ(frameRow(21, 114, 12), ".###..###...");
}

TEST_F(TextOutputTest, NumberCodesPrintNothingAndADoubledPercentIsOnePercent) {
    ASSERT_EQ(textOutLite(2, 2, 100, 20), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(13, 82, 18), "..#....###..##....");
    EXPECT_EQ(frameRow(13, 100, 4), "....");
}

TEST_F(TextOutputTest, TextOutsideTheClipFailsWhileClippingIsOff) {
    EXPECT_EQ(textOutLite(0, 0, 230, 20), GraphicCode::outsideClip);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Graphic - TextOut", "Typograph-textOut",
                                                        "Typograph - textOutLite"}));
}

TEST_F(TextOutputTest, TheTextIsReadThroughText) {
    EXPECT_EQ(textOutLite(40, 0, 0, 20), 2202);
}

}  // namespace
}  // namespace graphics::testing
