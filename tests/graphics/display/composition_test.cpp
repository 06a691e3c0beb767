/*
 * Checks how the sheet, the windows and the drawing calls combine into the picture on the display.
 * Drawing goes through a graphic context into a window's bitmap; it reaches the display when the
 * window is shown or updated, and frameRow() reads it there. The fixture installs the sheet and
 * window 0 and opens context 2 on that window, but leaves showing it to the tests. In the rows
 * compared, '#' is a set pixel and '.' a clear one, so the sheet's background appears as '#' and a
 * cleared window as '.'.
 */
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace {

using kernel::kDone;

class CompositionTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        // Window 0 is cleared but not shown here. Until a test shows it, the display holds the
        // sheet alone.
        ASSERT_EQ(sheet_whole(0, kNoArgument), kDone);
        ASSERT_EQ(openContext(2, 0), kDone);
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    }
};

TEST_F(CompositionTest, TheSheetShowsItsBackgroundUntilAWindowIsShown) {
    EXPECT_EQ(frameRow(0, 0, 8), "########");
    EXPECT_EQ(frameRow(63, 232, 8), "########");
    ASSERT_EQ(showWindow(0), kDone);
    EXPECT_EQ(frameRow(0, 0, 8), "........");
}

TEST_F(CompositionTest, DrawingReachesTheDisplayWithAnUpdate) {
    ASSERT_EQ(showWindow(0), kDone);
    // The rectangle starts at (10, 5) and is 20 by 10, so it covers columns 10 to 29 and rows 5 to
    // 14, and row 15 stays empty.
    ASSERT_EQ(graphic_rectangle(2, Record{}.u8(1).i16(10).i16(5).i16(20).i16(10).argument()), kDone);
    ASSERT_EQ(graphic_line(2, Record{}.i16(40).i16(20).i16(48).i16(22).argument()), kDone);
    // Window 0 is already on the display, yet nothing appears before the update.
    EXPECT_EQ(frameRow(5, 10, 4), "....");
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(5, 9, 22), ".####################.");
    EXPECT_EQ(frameRow(6, 9, 22), ".#..................#.");
    EXPECT_EQ(frameRow(14, 9, 22), ".####################.");
    EXPECT_EQ(frameRow(15, 9, 22), "......................");
    // The line from (40, 20) to (48, 22) has nine columns spread over three rows as 3, 4 and 2
    // pixels, both end points included.
    EXPECT_EQ(frameRow(20, 40, 9), "###......");
    EXPECT_EQ(frameRow(21, 40, 9), "...####..");
    EXPECT_EQ(frameRow(22, 40, 9), ".......##");
}

TEST_F(CompositionTest, AFilledRectangleAndAWideLineFillTheirArea) {
    ASSERT_EQ(showWindow(0), kDone);
    ASSERT_EQ(graphic_rectangle(2, Record{}.u8(2).i16(0).i16(0).i16(3).i16(2).argument()), kDone);
    // A width of 3 puts one pixel on either side of x 10, so columns 9 to 11 are set. The length
    // does not grow: the line ends at its last row, 33.
    ASSERT_EQ(graphic_setLineWidth(2, Record{}.i16(3).argument()), kDone);
    ASSERT_EQ(graphic_line(2, Record{}.i16(10).i16(30).i16(10).i16(33).argument()), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(0, 0, 4), "###.");
    EXPECT_EQ(frameRow(1, 0, 4), "###.");
    EXPECT_EQ(frameRow(2, 0, 4), "....");
    EXPECT_EQ(frameRow(30, 8, 5), ".###.");
    EXPECT_EQ(frameRow(33, 8, 5), ".###.");
    EXPECT_EQ(frameRow(34, 8, 5), ".....");
}

TEST_F(CompositionTest, ClippingInForceCutsAndClearFillsOnlyTheClip) {
    ASSERT_EQ(showWindow(0), kDone);
    // The clip covers columns 100 to 119 and rows 0 to 19. The line would run from 90 to 130, and
    // the empty columns 98, 99, 120 and 121 in row 10 show that it was cut.
    ASSERT_EQ(graphic_setClippingRect(2, Record{}.u8(1).i16(100).i16(0).i16(20).i16(20).argument()), kDone);
    ASSERT_EQ(graphic_line(2, Record{}.i16(90).i16(10).i16(130).i16(10).argument()), kDone);
    ASSERT_EQ(graphic_setBgColour(2, Record{}.u8(1).argument()), kDone);
    ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(10, 98, 24), "..####################..");
    EXPECT_EQ(frameRow(19, 98, 24), "..####################..");
    EXPECT_EQ(frameRow(20, 98, 24), "........................");
}

TEST_F(CompositionTest, AWindowOfAHigherPartitionCoversTheLowerOne) {
    ASSERT_EQ(showWindow(0), kDone);
    ASSERT_EQ(window_install(28, windowArgs(0, 5, 200, 49).argument()), kDone);
    ASSERT_EQ(openContext(4, 28), kDone);
    ASSERT_EQ(graphic_setBgColour(4, Record{}.u8(1).argument()), kDone);
    // Window 28 is filled while hidden, so the display does not change until it is shown. It then
    // covers columns 0 to 199 and rows 5 to 53.
    ASSERT_EQ(graphic_clear(4, kNoArgument), kDone);
    EXPECT_EQ(frameRow(5, 198, 4), "....");
    ASSERT_EQ(showWindow(28), kDone);
    EXPECT_EQ(frameRow(4, 198, 4), "....");
    EXPECT_EQ(frameRow(5, 198, 4), "##..");
    EXPECT_EQ(frameRow(53, 198, 4), "##..");
    EXPECT_EQ(frameRow(54, 198, 4), "....");
    // Removing the upper window uncovers window 0 again without a redraw by the test.
    ASSERT_EQ(window_remove(28, kNoArgument), kDone);
    EXPECT_EQ(frameRow(5, 198, 4), "....");
}

TEST_F(CompositionTest, MovingAShownWindowRedrawsItAndKeepsAPixelOnTheSheet) {
    ASSERT_EQ(window_install(29, windowArgs(0, 54, 240, 10).argument()), kDone);
    ASSERT_EQ(showWindow(29), kDone);
    // At row 40 the window covers rows 40 to 49, so its old place at row 54 goes back to the
    // sheet's background.
    ASSERT_EQ(window_move(29, Record{}.i16(0).i16(40).i16(-1).u8(0).argument()), kDone);
    EXPECT_EQ(frameRow(40, 0, 2), "..");
    EXPECT_EQ(frameRow(54, 0, 2), "##");
    // Row 200 is off the 64-row sheet. The window is put at row 63, where one of its rows stays
    // visible, and the correction is stored as 1065; the valid move before it stored nothing.
    ASSERT_EQ(window_move(29, Record{}.i16(0).i16(200).i16(-1).u8(0).argument()), kDone);
    EXPECT_EQ(frameRow(63, 0, 2), "..");
    EXPECT_EQ(frameRow(62, 0, 2), "##");
    EXPECT_EQ(storedCodes(), (std::vector<kernel::Result>{1065}));
}

TEST_F(CompositionTest, ResizeStaysWithinTheBitmap) {
    ASSERT_EQ(window_install(28, windowArgs(0, 5, 200, 49).argument()), kDone);
    ASSERT_EQ(showWindow(28), kDone);
    // The height shrinks to 10, so rows 5 to 14 remain. The width stays at the bitmap's 200
    // instead of becoming 240: column 200 still shows the sheet, and 1065 records the limit.
    ASSERT_EQ(window_resize(28, Record{}.i16(240).i16(10).u8(0).argument()), kDone);
    EXPECT_EQ(frameRow(5, 198, 4), "..##");
    EXPECT_EQ(frameRow(15, 198, 4), "####");
    EXPECT_EQ(storedCodes(), (std::vector<kernel::Result>{1065}));
}

TEST_F(CompositionTest, TheBitmapPoolRunsOutOfFullScreenSlots) {
    ASSERT_EQ(window_install(1, kNoArgument), kDone);
    // Windows 0 and 1 already hold bitmaps, and the pool has none left for window 26. The code is
    // stored twice, first by Bitmap and then by Window as it passes the failure on.
    EXPECT_EQ(window_install(26, kNoArgument), BitmapCode::noRoom);
    EXPECT_EQ(storedCodes(), (std::vector<kernel::Result>{4150, 4150}));
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Bitmap - Install", "Window - Install"}));
}

TEST_F(CompositionTest, TheStopSequenceRemovesTheWindowsAndTheSheet) {
    ASSERT_EQ(window_install(28, kNoArgument), kDone);
    ASSERT_EQ(window_remove(0, kNoArgument), kDone);
    ASSERT_EQ(sheet_remove(0, kNoArgument), kDone);
    // Window 28 is never removed by name, yet it is gone after the two removals above.
    EXPECT_EQ(window_active(28, kNoArgument), WindowCode::notInstalled);
    // A second removal is refused, but the sheet can be installed again afterwards.
    EXPECT_EQ(sheet_remove(0, kNoArgument), SheetCode::notRemovable);
    EXPECT_EQ(sheet_install(0, kNoArgument), kDone);
}

}  // namespace
}  // namespace graphics::testing
