/*
 * Checks one graphic context on window 0, from its settings to the pixels that reach the frame.
 * Each test starts with context 2 open, changes it or draws through packed argument records, and
 * reads the outcome from the context's info or from the frame. Drawing lands in the window's
 * bitmap, so a test calls showWindow before it reads a frame row. Children are held to their
 * parent's clip but outlive the parent.
 */
#include "graphics/draw/graphic_info.h"
#include "graphics/draw/line_lists.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace {

using kernel::kDone;

class GraphicContextTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0, 1), kDone);
    }

    static GraphicInfo infoOf(kernel::Instance context) {
        GraphicInfo info{};
        EXPECT_EQ(graphic_getInfo(context, kernel::argumentOf(&info)), kernel::kHandedBack);
        return info;
    }

    // The caller owns the record because Install with id -3 writes the new handle back into it, at
    // byte 5, after one byte and two words. With an id such as 7 the answer is plain kDone.
    static kernel::Result openChild(kernel::Instance id, kernel::Instance parent, Record& record) {
        record = Record{}.u8(0).i16(parent).i16(-6).i16(0);
        return graphic_install(id, record.argument());
    }
};

TEST_F(GraphicContextTest, GetInfoReportsTheContextAsItsOwnerSetIt) {
    ASSERT_EQ(graphic_moveto(2, Record{}.i16(5).i16(7).argument()), kDone);
    ASSERT_EQ(graphic_setFgColour(2, Record{}.u8(0).argument()), kDone);
    const GraphicInfo info = infoOf(2);
    EXPECT_EQ(info.positionX, 5);
    EXPECT_EQ(info.positionY, 7);
    EXPECT_EQ(info.writeMode, 12);
    EXPECT_EQ(info.foregroundColour, 0);
    EXPECT_EQ(info.lineWidth, 2);
    EXPECT_EQ(info.boundsWidth, 240);
    EXPECT_EQ(info.boundsHeight, 64);
    EXPECT_EQ(info.window, 0);
    EXPECT_EQ(info.parent, kernel::kNone);
}

TEST_F(GraphicContextTest, AChildUnderAClippingParentIsHeldToTheParentsClip) {
    ASSERT_EQ(graphic_setClippingRect(2, Record{}.u8(1).i16(10).i16(10).i16(20).i16(20).argument()), kDone);
    Record child;
    ASSERT_EQ(openChild(-3, 2, child), kernel::kHandedBack);
    const kernel::Instance handle = child.i16At(5);
    EXPECT_EQ(handle, -32768 + 1);
    // Mode 0 asks for the whole bitmap, yet the line below still shows only in columns 10 to 29,
    // the parent's clip.
    ASSERT_EQ(graphic_setClippingRect(handle, Record{}.u8(0).i16(0).i16(0).i16(240).i16(64).argument()), kDone);
    ASSERT_EQ(graphic_line(handle, Record{}.i16(0).i16(15).i16(100).i16(15).argument()), kDone);
    ASSERT_EQ(showWindow(0), kDone);
    EXPECT_EQ(frameRow(15, 8, 24), "..####################..");
    EXPECT_EQ(infoOf(handle).parent, 2);
}

TEST_F(GraphicContextTest, RemovingAParentLeavesItsChildrenUsable) {
    Record child;
    ASSERT_EQ(openChild(7, 2, child), kDone);
    ASSERT_EQ(graphic_remove(2, kNoArgument), kDone);
    EXPECT_EQ(infoOf(7).parent, kernel::kNone);
    EXPECT_EQ(graphic_clear(2, kNoArgument), GraphicCode::badContext);
    EXPECT_EQ(openContext(2, 0), kDone);
}

TEST_F(GraphicContextTest, ALineListDrawsTheStoredSegments) {
    static constexpr std::array<LineSegment, 2> kFrame{{{0, 0, 3, 0}, {0, 2, 3, 2}}};
    static const std::array<LineList, 1> kLists{LineList{kFrame}};
    graphic_useLineLists(kLists);
    // At the context's opening width of 2, the segment on row 2 would also cover row 1, which must
    // stay blank.
    ASSERT_EQ(graphic_setLineWidth(2, Record{}.i16(1).argument()), kDone);
    ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    ASSERT_EQ(graphic_lineList(2, Record{}.i16(2).u32(0).argument()), kDone);
    // The stored list has two segments, so a count of 3 is refused.
    EXPECT_EQ(graphic_lineList(2, Record{}.i16(3).u32(0).argument()), GraphicCode::noArgument);
    ASSERT_EQ(showWindow(0), kDone);
    EXPECT_EQ(frameRow(0, 0, 5), "####.");
    EXPECT_EQ(frameRow(1, 0, 5), ".....");
    EXPECT_EQ(frameRow(2, 0, 5), "####.");
    graphic_useLineLists({});
}

}  // namespace
}  // namespace graphics::testing
