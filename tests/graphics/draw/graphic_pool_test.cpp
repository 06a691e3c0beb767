// Graphic's contexts: the pool and its handles, refusals that change
// nothing, trees of contexts with clips and origins carried down, write
// modes with the inverse bit, coordinate types and their rounding, and
// SetContext.

#include <array>

#include "graphics/draw/graphic_info.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::graphic_pool {

using kernel::kDone;
using kernel::kHandedBack;
using kernel::Result;

// A handle is the pool index with its top bit flipped, so the most negative 16-bit value stands
// for index 0 and handles count upwards from it.
constexpr kernel::Instance kFirstHandle = -32768;

// Flipping the top bit turns a handle into its index: -32265 is 0x81F7, which becomes 0x01F7, or
// 503. The same flip on a positive id such as 2 gives -32766, so this is for handles only.
std::int16_t indexOfHandle(kernel::Instance handle) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(handle) ^ 0x8000);
}

// Context 2 always takes index 0 here, so the first handle a test opens is index 1, the next index
// 2, and so on. Several tests compare against these exact numbers.
class GraphicPoolTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);  // index 0
    }

    static GraphicInfo infoOf(kernel::Instance context) {
        GraphicInfo info{};
        // A helper that returns a value cannot use ASSERT, so a refused call marks the test as
        // failed and hands back the zeroed info.
        EXPECT_EQ(graphic_getInfo(context, kernel::argumentOf(&info)), kHandedBack);
        return info;
    }

    // A child of `parent` under a new handle (or -1 when it failed).
    static kernel::Instance openChild(kernel::Instance parent) {
        Record record = Record{}.u8(0).i16(parent).i16(-6).i16(0);
        return graphic_install(-3, record.argument()) == kHandedBack ? record.i16At(5) : kernel::Instance{-1};
    }

    // Kind 1 opens a context that names no parent, while openChild uses kind 0 with the parent in
    // the first word. A failure comes back as -1, which matches none of the handles the tests
    // expect.
    static kernel::Instance openHandle() {
        Record record = Record{}.u8(1).i16(0).i16(0).i16(0);
        return graphic_install(-3, record.argument()) == kHandedBack ? record.i16At(5) : kernel::Instance{-1};
    }

    // There is no check on the way, so the handle must name an index inside the pool. The -1 of a
    // failed open would turn into index 32767.
    static GraphicContext& contextOf(kernel::Instance handle) { return *graphic_contextAt(indexOfHandle(handle)); }

    // Mode 1 sets the rectangle and puts clipping in force, mode 2 stores the rectangle without
    // putting it in force, and mode 0 goes back to the whole bitmap.
    static Result setClip(kernel::Instance context, int mode, int x, int y, int width, int height) {
        return graphic_setClippingRect(context, Record{}.u8(mode).i16(x).i16(y).i16(width).i16(height).argument());
    }
};

// -32768 names index 0 and -32265 index 503; a 505th context and handles
// beyond the pool are refused; a removed index is the next one taken.
TEST_F(GraphicPoolTest, HandlesNameTheirIndexAndThePoolHoldsExactly504) {
    // The context was opened as number 2, but its handle reaches it as well.
    EXPECT_EQ(infoOf(kFirstHandle).window, 0);
    kernel::Instance last = -1;
    // Index 0 is taken, so 503 more opens fill the pool, and the last handle is -32768 + 503.
    for (int i = 1; i < kGraphicContexts; ++i) last = openHandle();
    EXPECT_EQ(last, -32265);
    EXPECT_EQ(graphic_clear(last, kNoArgument), kDone);

    Record refused = Record{}.u8(1).i16(0).i16(0).i16(0);
    EXPECT_EQ(graphic_install(-3, refused.argument()), GraphicCode::noFreeContext);
    // A refused Install leaves the handle field of the record as the caller filled it.
    EXPECT_EQ(refused.i16At(5), 0);
    // This handle stands for index 504, the first one past the pool. It gets badIndex, whereas a
    // free index inside the pool gets freeContext.
    EXPECT_EQ(graphic_clear(-32264, kNoArgument), GraphicCode::badIndex);

    ASSERT_EQ(graphic_remove(-32768 + 100, kNoArgument), kDone);
    EXPECT_EQ(openHandle(), -32768 + 100);
    // Reopening index 100 filled the pool again, so an open by number is refused just as one by
    // handle is.
    EXPECT_EQ(openContext(40, 0), GraphicCode::noFreeContext);
}

// Each refusal answers its code and leaves the pool and the current
// context as they were: the next Install takes the same index.
TEST_F(GraphicPoolTest, RefusedInstallsAndSelectionsChangeNothing) {
    struct Case {
        const char* name;
        Result (*call)();
        Result code;
    };
    const Case cases[] = {
        {"kind 2", [] { return graphic_install(-3, Record{}.u8(2).i16(0).i16(0).i16(0).argument()); },
         GraphicCode::badContext},
        {"negative id other than -3", [] { return graphic_install(-4, Record{}.u8(1).i16(0).i16(0).i16(0).argument()); },
         GraphicCode::badContext},
        {"duplicate id", [] { return graphic_install(2, Record{}.u8(1).i16(0).i16(0).i16(0).argument()); },
         GraphicCode::idInUse},
        {"attribute set 4", [] { return graphic_install(-3, Record{}.u8(1).i16(0).i16(4).i16(0).argument()); },
         GraphicCode::badContext},
        {"parent never opened", [] { return graphic_install(-3, Record{}.u8(0).i16(77).i16(-6).i16(0).argument()); },
         GraphicCode::badContext},
        {"handle of a free context", [] { return graphic_clear(-32768 + 300, kNoArgument); }, GraphicCode::freeContext},
    };
    // Getting index 1 after each refusal shows that the refused call kept no slot. Removing it
    // again gives the next case the same starting point.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.code) << c.name;
        EXPECT_EQ(openHandle(), -32768 + 1) << c.name;
        ASSERT_EQ(graphic_remove(-32768 + 1, kNoArgument), kDone);
    }
}

// After Remove (or a failed selection) no context is current: instance -1
// and a child on the current context are refused instead of reaching a
// context that is not there.
TEST_F(GraphicPoolTest, TheCurrentContextIsRefusedWhenThereIsNone) {
    ASSERT_EQ(graphic_remove(2, kNoArgument), kDone);
    EXPECT_EQ(graphic_clear(-1, kNoArgument), GraphicCode::badContext);
    EXPECT_EQ(graphic_install(-3, Record{}.u8(0).i16(-1).i16(-6).i16(0).argument()), GraphicCode::badContext);
    // Opening a context also makes it the current one, which is why instance -1 works again on the
    // next line.
    EXPECT_EQ(openContext(2, 0), kDone);
    EXPECT_EQ(graphic_clear(-1, kNoArgument), kDone);
}

// New children go to the head of a chain, so root (index 1) starts with middle (3) then older (2),
// and middle with second (5) then first (4). Removing middle puts its whole chain in front of its
// former siblings: 5, 4, 2.
TEST_F(GraphicPoolTest, RemovingAMiddleContextMovesItsChildrenInOrderToTheHeadOfItsParentsChain) {
    const kernel::Instance root = openHandle();
    const kernel::Instance older = openChild(root);
    const kernel::Instance middle = openChild(root);
    const kernel::Instance first = openChild(middle);
    const kernel::Instance second = openChild(middle);  // the head of middle's chain
    ASSERT_EQ(graphic_remove(middle, kNoArgument), kDone);
    const GraphicContext& parent = contextOf(root);
    EXPECT_EQ(parent.firstChild, indexOfHandle(second));
    EXPECT_EQ(contextOf(second).nextSibling, indexOfHandle(first));
    EXPECT_EQ(contextOf(first).nextSibling, indexOfHandle(older));
    EXPECT_EQ(infoOf(first).parent, root);
    EXPECT_EQ(infoOf(second).parent, root);
}

TEST_F(GraphicPoolTest, RemovingARootLeavesItsChildrenAsRootsWithTheirClipAndOrigin) {
    const kernel::Instance root = openHandle();
    ASSERT_EQ(graphic_moveOrigin(root, Record{}.i16(20).i16(3).argument()), kDone);
    ASSERT_EQ(setClip(root, 1, 0, 0, 50, 30), kDone);
    // The child is opened after the root's origin and clip are set and is given neither itself, so
    // the values checked below can only have come from the root.
    const kernel::Instance child = openChild(root);
    ASSERT_EQ(graphic_remove(root, kNoArgument), kDone);
    const GraphicInfo info = infoOf(child);
    EXPECT_EQ(info.parent, kernel::kNone);
    EXPECT_EQ(info.originX, 20);
    EXPECT_EQ(info.originY, 3);
    EXPECT_EQ(contextOf(child).clip.width, 50);
    EXPECT_TRUE(contextOf(child).clipActive);
}

// A child's own clip is cut to its parent's only while the parent clips;
// a new clip of the parent is carried down.
TEST_F(GraphicPoolTest, ClipsAreCutUnderAnActiveParentOnly) {
    const kernel::Instance parent = openHandle();
    const kernel::Instance child = openChild(parent);
    ASSERT_EQ(setClip(parent, 2, 10, 10, 20, 20), kDone);  // a rectangle, not in force
    ASSERT_EQ(setClip(child, 1, 0, 0, 300, 40), kDone);
    // The 300 columns asked for are cut to the bitmap's 240, not to the parent's 20, because the
    // parent's rectangle is not in force.
    EXPECT_EQ(contextOf(child).clip.width, 240);
    EXPECT_EQ(contextOf(child).clip.x, 0);

    // No call is made on the child here; putting the parent's clip in force replaces the child's
    // wider one at once.
    ASSERT_EQ(setClip(parent, 1, 10, 10, 20, 20), kDone);
    const ScreenRect carried = contextOf(child).clip;
    EXPECT_EQ(carried.x, 10);
    EXPECT_EQ(carried.width, 20);
    EXPECT_EQ(carried.height, 20);
    ASSERT_EQ(setClip(child, 1, 0, 0, 300, 40), kDone);
    EXPECT_EQ(contextOf(child).clip.width, 20);
    EXPECT_EQ(contextOf(child).clip.y, 10);

    // Clip mode 0 resets to the whole bitmap, whatever position is given.
    ASSERT_EQ(setClip(parent, 0, 99, 99, 5, 5), kDone);
    EXPECT_EQ(contextOf(parent).clip.width, 240);
    EXPECT_EQ(contextOf(parent).bounds.x, 0);
    // Mode 0 ignores the rectangle's position but still checks its size, so a width of 0 is
    // refused.
    EXPECT_EQ(setClip(parent, 0, 0, 0, 0, 5), GraphicCode::badSize);
}

TEST_F(GraphicPoolTest, OriginsAreGivenRelativeToTheParentAndCarriedDownTheTree) {
    const kernel::Instance parent = openHandle();
    const kernel::Instance child = openChild(parent);
    const kernel::Instance grandchild = openChild(child);
    ASSERT_EQ(graphic_moveOrigin(parent, Record{}.i16(20).i16(0).argument()), kDone);
    EXPECT_EQ(infoOf(grandchild).originX, 20);
    // The move counts from the parent's origin: 20 + 10 gives 30. The grandchild has no offset of
    // its own and follows to 30, while the parent stays at 20.
    ASSERT_EQ(graphic_moveOrigin(child, Record{}.i16(10).i16(5).argument()), kDone);
    EXPECT_EQ(infoOf(child).originX, 30);
    EXPECT_EQ(infoOf(child).originY, 5);
    EXPECT_EQ(infoOf(grandchild).originX, 30);
    EXPECT_EQ(infoOf(parent).originX, 20);

    ASSERT_EQ(graphic_moveto(child, Record{}.i16(4).i16(2).argument()), kDone);
    Record x = Record{}.i16(0);
    Record y = Record{}.i16(0);
    EXPECT_EQ(graphic_getx(child, x.argument()), kHandedBack);
    EXPECT_EQ(graphic_gety(child, y.argument()), kHandedBack);
    EXPECT_EQ(x.i16At(0), 4);
    EXPECT_EQ(y.i16At(0), 2);
    // The stored position is in bitmap pixels, 30 + 4. Getx takes the origin off again, which is
    // why it answered 4.
    EXPECT_EQ(contextOf(child).posX, 34);
}

// The inverse bit keeps the colours exchanged; refused modes change
// neither the mode nor the colours.
TEST_F(GraphicPoolTest, TheInverseBitExchangesTheColoursAndUnimplementedModesAreRefused) {
    ASSERT_EQ(graphic_setWriteMode(2, Record{}.u8(0x16).argument()), kDone);
    const GraphicContext& context = *graphic_contextAt(0);
    EXPECT_EQ(context.attributes.fgColour, 0);
    EXPECT_EQ(context.attributes.bgColour, 1);
    // While the colours are exchanged, a new foreground lands in bgColour. GetInfo exchanges them
    // back, so the owner still sees 3 as foreground and 0 as background.
    ASSERT_EQ(graphic_setFgColour(2, Record{}.u8(3).argument()), kDone);
    EXPECT_EQ(context.attributes.bgColour, 3);
    EXPECT_EQ(infoOf(2).foregroundColour, 3);
    EXPECT_EQ(infoOf(2).backgroundColour, 0);
    // The mode must be checked before the colours are touched: these modes lack the inverse bit,
    // so exchanging first would leave 0 in bgColour.
    for (const int mode : {0, 2, 4, 5, 10, 11, 13, 15}) {
        EXPECT_EQ(graphic_setWriteMode(2, Record{}.u8(mode).argument()), GraphicCode::badWriteMode) << mode;
        EXPECT_EQ(context.attributes.writeMode, 0x16);
        EXPECT_EQ(context.attributes.bgColour, 3);
    }
}

TEST_F(GraphicPoolTest, CoordinateTypesConvertWithHalvesRoundedAwayFromZero) {
    const GraphicContext& context = *graphic_contextAt(0);
    struct Case {
        int type;
        int value;
        int pixelsX;
        int pixelsY;
    };
    // Type 1 has 50 units to a pixel here, so 25 is exactly half and rounds to 1, and -25 to -1.
    // Type 2 takes thousandths of the width for x and of the height for y: 500 gives 120 and 32.
    // Types 3 and 4 use the width or the height for both axes. The value 32767 needs a product
    // wider than 16 bits: 32767 * 240 / 1000 is 7864.
    const Case toPixels[] = {
        {1, 24, 0, 0},    {1, 25, 1, 1},     {1, -25, -1, -1},  {2, 500, 120, 32},
        {2, 3, 1, 0},     {2, -3, -1, 0},    {3, 500, 120, 120}, {4, 500, 32, 32},
        {0, -7, -7, -7},  {2, 32767, 7864, 2097},
    };
    for (const Case& c : toPixels) {
        ASSERT_EQ(graphic_setCoordinateType(2, Record{}.u8(c.type).argument()), kDone);
        const auto value = static_cast<std::int16_t>(c.value);
        EXPECT_EQ(graphic_toPixelX(context, value), c.pixelsX) << "type " << c.type << ", " << c.value;
        EXPECT_EQ(graphic_toPixelY(context, value), c.pixelsY) << "type " << c.type << ", " << c.value;
    }
    ASSERT_EQ(graphic_setCoordinateType(2, Record{}.u8(1).argument()), kDone);
    EXPECT_EQ(graphic_toUnitX(context, 3), 150);
    ASSERT_EQ(graphic_setCoordinateType(2, Record{}.u8(2).argument()), kDone);
    // One pixel is 1000 / 240 = 4.17 units, which rounds to 4.
    EXPECT_EQ(graphic_toUnitX(context, 1), 4);
    EXPECT_EQ(graphic_toUnitX(context, 120), 500);
    EXPECT_EQ(graphic_toUnitY(context, 32), 500);
    EXPECT_EQ(graphic_setCoordinateType(2, Record{}.u8(5).argument()), GraphicCode::badCoordinateType);
    EXPECT_EQ(graphic_setCoordinateType(2, Record{}.u8(0xFF).argument()), GraphicCode::badCoordinateType);
    EXPECT_EQ(context.coordinateType, 2);
}

// A pixel size or bitmap size of 0 would divide by zero: the types that
// divide by it are refused.
TEST_F(GraphicPoolTest, ATypeThatWouldDivideByZeroIsRefused) {
    // The test works on a copy, and later points it at a local bitmap record, so the pool's
    // context and the real bitmap keep their sizes.
    GraphicContext context = *graphic_contextAt(0);
    context.unitsPerPixelX = 0;
    EXPECT_FALSE(graphic_canUseCoordinateType(context, CoordinateType::sheetUnits));
    EXPECT_TRUE(graphic_canUseCoordinateType(context, CoordinateType::thousandths));
    BitmapRecord empty = *context.bitmap;
    empty.width = 0;
    context.bitmap = &empty;
    // The height is still 64, but a width of 0 is enough to refuse this type too.
    EXPECT_FALSE(graphic_canUseCoordinateType(context, CoordinateType::heightThousandths));
    EXPECT_TRUE(graphic_canUseCoordinateType(context, CoordinateType::pixels));
}

// SetContext applies the fields in their order, in the new coordinate
// type, and keeps what it applied before a failure.
TEST_F(GraphicPoolTest, SetContextAppliesItsFieldsInOrderUntilTheFirstFailure) {
    // The mask chooses which fields are applied; the others are ignored. The coordinate type is
    // the record's last field, yet it has to be applied first because the position and sizes are
    // read in it.
    const auto settings = [](int mask, int writeMode) {
        return Record{}
            .i16(mask)
            .i16(0)
            .i16(0)
            .i16(500)  // position x, thousandths of the width
            .i16(0)
            .u8(writeMode)
            .u8(3)  // foreground
            .u8(2)
            .i16(1)
            .u32(0xF0F0F0F0)
            .u8(9)
            .u8(1)
            .i16(0)
            .i16(0)
            .i16(100)
            .i16(100)
            .u8(2);
    };
    // The mask selects the coordinate type, position, write mode and foreground. Write mode 5 is
    // refused, so the first two stay applied (500 thousandths of 240 is column 120) and the
    // foreground keeps its old value of 1.
    Record failing = settings(0x200 | 0x002 | 0x004 | 0x008, 0x05);
    EXPECT_EQ(graphic_setContext(2, failing.argument()), GraphicCode::badWriteMode);
    const GraphicContext& context = *graphic_contextAt(0);
    EXPECT_EQ(context.coordinateType, 2);
    EXPECT_EQ(context.posX, 120);
    EXPECT_EQ(context.attributes.fgColour, 1);

    Record all = settings(0x3FE, WriteMode::exclusiveOr);
    ASSERT_EQ(graphic_setContext(2, all.argument()), kDone);
    EXPECT_EQ(context.attributes.fgColour, 3);
    EXPECT_EQ(context.attributes.lineWidth, 0);  // 1/1000 of 240 pixels
    EXPECT_EQ(context.attributes.lineStyle, 0xF0F0F0F0u);
    EXPECT_EQ(context.attributes.fillStyle, 9);
    EXPECT_EQ(context.attributes.fillPattern[1], 0xFF);
    // The clip's sizes are thousandths too: 100 of 240 is 24, and 100 of 64 is 6.4, rounded to 6.
    EXPECT_EQ(context.clip.width, 24);
    EXPECT_EQ(context.clip.height, 6);
    EXPECT_TRUE(context.clipActive);
}

}  // namespace graphics::testing::graphic_pool
