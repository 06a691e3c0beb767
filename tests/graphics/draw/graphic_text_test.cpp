// TextOut, PutCharacter, PutImage, GetPixel and CopyRectangle. Font 8 draws every letter
// as its replacement glyph, a filled block of 8 by 9 pixels followed by one
// blank column, which makes where a glyph landed easy to see.

#include <string>
#include <vector>

#include "graphics/draw/graphic_pixels.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/text/image.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace graphic_text_test {

using kernel::kDone;
using kernel::kHandedBack;

// Each test works on context 2, opened on window 0: draw sends text through graphic_textOut and
// row reads it back through graphic_getPixel, so the pixels checked are the context's own, not the
// LCD's.
class GraphicTextTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    }

    // With write mode 12 and no inversion the whole glyph cell is written, its blank column
    // included, so pixels that were set under that column go out.
    static input::TextViewRecord block(std::uint8_t flags = TextStyle::proportional, std::uint8_t writeMode = 12,
                                       std::uint8_t eMode = 0) {
        return input::TextViewRecord{8, 0, 0, 0, 1, 0, 3, 5, '#', eMode, writeMode, flags, 1, 0};
    }

    // The segment and the whole text share one rectangle; the final 1, 1 are the segment count and
    // the alignment groups. The record points at a local segment, so it is valid only during this
    // call.
    static kernel::Result draw(const input::TextViewRecord& view, const char* characters,
                               ScreenRect rect = {100, 10, 30, 9}) {
        TextSegment segment{rect, view, characters};
        TextOutRecord record{rect, &segment, 1, 1};
        return graphic_textOut(2, kernel::argumentOf(&record));
    }

    // Pixel colours of a row of context 2 from x, as '#' and '.'.
    static std::string row(int y, int x, int count) {
        std::string pixels;
        for (int i = x; i < x + count; ++i) {
            // The coordinates fill bytes 0 to 3, so the colour comes back in byte 4, in place of
            // the 0 put there.
            Record read = Record{}.i16(i).i16(y).u8(0);
            EXPECT_EQ(graphic_getPixel(2, read.argument()), kHandedBack);
            pixels += (read.u8At(4) & 1) != 0 ? '#' : '.';
        }
        return pixels;
    }

    static void fillOnes(const ScreenRect& r) {
        ASSERT_EQ(graphic_rectangle(2, Record{}.u8(0).i16(r.x).i16(r.y).i16(r.width).i16(r.height).argument()),
                  kDone);
    }
};

TEST_F(GraphicTextTest, RightToLeftStartsAtTheRightEdge) {
    // The rectangle covers columns 100 to 129. The 9-column cell ends at its right edge, so it
    // starts at 130 - 9 = 121: 21 dots, the block, and the blank column at 129.
    ASSERT_EQ(draw(block(TextStyle::proportional | TextStyle::rightToLeft), "A"), kDone);
    EXPECT_EQ(row(12, 100, 30), std::string(21, '.') + std::string(8, '#') + ".");
    // Without this the first A would still stand in columns 121 to 128, which the two letters from
    // the left, ending at column 117, do not touch.
    ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    ASSERT_EQ(draw(block(), "AA"), kDone);
    EXPECT_EQ(row(12, 100, 30), "########.########." + std::string(12, '.'));
}

TEST_F(GraphicTextTest, EitherInverseBitExchangesTheColoursButBothCancel) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t writeMode;
        const char* expected;
    };
    // One bit alone turns the block off and the blank column on, so the whole cell is exchanged
    // and not just the ink; neither or both give the normal glyph.
    for (const Case c : {Case{0, 12, "########."}, Case{TextStyle::inverse, 12, "........#"},
                         Case{0, 12 | 0x10, "........#"}, Case{TextStyle::inverse, 12 | 0x10, "########."}}) {
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
        ASSERT_EQ(draw(block(TextStyle::proportional | c.flags, c.writeMode), "A"), kDone);
        EXPECT_EQ(row(12, 100, 9), c.expected) << int{c.flags} << " " << int{c.writeMode};
    }
}

TEST_F(GraphicTextTest, EraseMode1ClearsTheWholeRectangleAndMode0LeavesTheRest) {
    fillOnes({100, 10, 30, 9});
    ASSERT_EQ(draw(block(TextStyle::proportional, 12, 0), "A"), kDone);
    EXPECT_EQ(row(12, 100, 30), "########." + std::string(21, '#'));
    // Drawn over the result of mode 0, where columns 109 to 129 are still set; those 21 are the
    // ones mode 1 has to clear.
    ASSERT_EQ(draw(block(TextStyle::proportional, 12, 1), "A"), kDone);
    EXPECT_EQ(row(12, 100, 30), "########." + std::string(21, '.'));
}

TEST_F(GraphicTextTest, ARotatedSegmentAndTheOtherCellKindAreRefused) {
    input::TextViewRecord rotated = block();
    rotated.angle = 90;
    EXPECT_EQ(draw(rotated, "A"), 2469);
    input::TextViewRecord fixedInProportionalFont = block(0);
    fixedInProportionalFont.font = 1;
    EXPECT_EQ(draw(fixedInProportionalFont, "A"), 2418);
    // 235 + 30 = 265 passes the window's 240 columns. Under the clip rule in force after SetUp the
    // text is refused and not cut.
    EXPECT_EQ(draw(block(), "A", {235, 10, 30, 9}), GraphicCode::outsideClip);
}

TEST_F(GraphicTextTest, PutCharacterTakesBitmapPixelsWithoutTheOrigin) {
    GraphicContext* context = nullptr;
    ASSERT_EQ(graphic_enter(2, kNoArgument, false, context), kDone);
    // If PutCharacter added this origin, the glyph would start at bitmap column 60, and the
    // columns read below, 48 to 59, would be empty.
    context->originX = 10;
    ASSERT_EQ(graphic_putCharacter(2, Record{}.i16(8).i16('A').u8(1).i16(50).i16(5).argument()), kDone);
    EXPECT_EQ(row(8, 38, 12), "..########..");  // GetPixel adds the origin: bitmap columns 48 to 59
}

TEST_F(GraphicTextTest, GetPixelAnswersInsideTheClipOnly) {
    fillOnes({239, 63, 1, 1});
    Record inside = Record{}.i16(239).i16(63).u8(0);
    EXPECT_EQ(graphic_getPixel(2, inside.argument()), kHandedBack);
    EXPECT_EQ(inside.u8At(4), 1);
    EXPECT_EQ(graphic_getPixel(2, Record{}.i16(240).i16(0).u8(0).argument()), 2468);
    EXPECT_EQ(graphic_getPixel(2, Record{}.i16(0).i16(64).u8(0).argument()), 2468);
}

TEST_F(GraphicTextTest, PutImageDrawsEachKindOfPlaneContent) {
    const std::uint8_t bits[] = {0xA0, 0x40};  // #.#. over .#..
    std::array<ImageDefinition, 3> images{};
    for (std::uint8_t content = 0; content < 3; ++content) {
        images[content] = ImageDefinition{4, 2, 0, 1, 50, 50, 2, {}, bits};
        images[content].planeEntries.fill(kNoPlane);
        images[content].planeEntries[0] = ImagePlane{0, 4, 0, 2, content};
    }
    image_useDefinitions(images);
    ASSERT_EQ(image_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(image_install(kWholeModule, kNoArgument), kDone);
    // Image 1 draws zeros, so its place is set first; on a cleared bitmap it would leave nothing
    // to see.
    fillOnes({20, 0, 4, 2});
    ASSERT_EQ(graphic_putImage(2, Record{}.i16(0).i16(0).i16(0).argument()), kDone);
    ASSERT_EQ(graphic_putImage(2, Record{}.i16(20).i16(0).i16(1).argument()), kDone);
    ASSERT_EQ(graphic_putImage(2, Record{}.i16(10).i16(0).i16(2).argument()), kDone);
    EXPECT_EQ(row(0, 0, 4), "####");
    EXPECT_EQ(row(0, 20, 4), "....");
    EXPECT_EQ(row(0, 10, 4), "#.#.");
    EXPECT_EQ(row(1, 10, 4), ".#..");
    // The definitions refer to pixel bytes local to this test, so others take their place before
    // those bytes go.
    image_useDefinitions(image_builtInDefinitions());
}

// Two planes go plane by plane: the source bits themselves, not the
// context's colours (a one-plane image would be drawn with them, inverted
// here); planes the bitmap lacks are left out.
TEST_F(GraphicTextTest, AnImageOfSeveralPlanesIsCombinedPlaneByPlane) {
    // One byte holds a row: the first two are plane 0, the last two plane 1. Plane 1 is all ones,
    // so it would show as #### if it were drawn into plane 0.
    const std::uint8_t bits[] = {0xA0, 0x40, 0xF0, 0xF0};
    std::array<ImageDefinition, 1> images{ImageDefinition{4, 2, 0, 2, 50, 50, 4, {}, bits}};
    images[0].planeEntries.fill(kNoPlane);
    images[0].planeEntries[0] = ImagePlane{0, 4, 0, 2, PlaneContent::data};
    images[0].planeEntries[1] = ImagePlane{0, 4, 2, 2, PlaneContent::data};
    image_useDefinitions(images);
    ASSERT_EQ(image_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(image_install(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(graphic_setFgColour(2, Record{}.u8(0).argument()), kDone);
    ASSERT_EQ(graphic_setBgColour(2, Record{}.u8(1).argument()), kDone);
    ASSERT_EQ(graphic_putImage(2, Record{}.i16(10).i16(0).i16(0).argument()), kDone);
    EXPECT_EQ(row(0, 10, 4), "#.#.");
    EXPECT_EQ(row(1, 10, 4), ".#..");
    image_useDefinitions(image_builtInDefinitions());
}

TEST_F(GraphicTextTest, CopyRectangleKeepsToTheClipByTheClipRule) {
    const auto copy = [](int sx, int sy, int width, int height, int dx, int dy) {
        return graphic_copyRectangle(2, Record{}.i16(sx).i16(sy).i16(width).i16(height).i16(dx).i16(dy).argument());
    };
    fillOnes({236, 0, 4, 1});
    ASSERT_EQ(copy(236, 0, 4, 1, 0, 0), kDone);  // the source touches the clip's right edge
    EXPECT_EQ(row(0, 0, 5), "####.");
    // 237 + 4 = 241 is one column too far. A source outside the clip and a destination outside it
    // are refused with different codes.
    EXPECT_EQ(copy(237, 0, 4, 1, 0, 2), 2468);
    EXPECT_EQ(copy(0, 0, 4, 1, 237, 2), GraphicCode::outsideClip);
    EXPECT_EQ(row(2, 0, 5) + row(2, 236, 4), ".........");

    GraphicContext* context = nullptr;
    ASSERT_EQ(graphic_enter(2, kNoArgument, false, context), kDone);
    // The area is the same as before, but from here on a destination that sticks out is cut
    // instead of refused.
    ASSERT_EQ(graphic_setClippingRect(2, Record{}.u8(1).i16(0).i16(0).i16(240).i16(64).argument()), kDone);
    context->bitmap->recordingOff = 0;
    // lastModified is the index of the last entry, so -1 empties the list and 0 means one
    // rectangle.
    context->bitmap->lastModified = -1;
    ASSERT_EQ(copy(0, 0, 4, 1, 238, 5), kDone);  // only the inside half
    EXPECT_EQ(row(5, 236, 4), "..##");
    ASSERT_EQ(context->bitmap->lastModified, 0);
    const ScreenRect& recorded = context->bitmap->modified[0];
    EXPECT_EQ(std::vector<int>({recorded.x, recorded.y, recorded.width, recorded.height}),
              std::vector<int>({238, 5, 2, 1}));
}

// Positions and sizes come in the context's coordinate type: in type 2
// (thousandths of the bitmap) 500 is the middle of the bitmap.
TEST_F(GraphicTextTest, PositionsAreConvertedFromTheCoordinateType) {
    // Placed in pixels, before the type changes: 500 thousandths of 240 by 64 is (120, 32).
    fillOnes({120, 32, 1, 1});
    ASSERT_EQ(graphic_setCoordinateType(2, Record{}.u8(2).argument()), kDone);
    Record read = Record{}.i16(500).i16(500).u8(0);
    ASSERT_EQ(graphic_getPixel(2, read.argument()), kHandedBack);
    EXPECT_EQ(read.u8At(4), 1);
    // 125 x 240 / 1000 = 30 wide, and 141 x 64 / 1000 = 9.02, which becomes 9 high.
    const ScreenRect thousandths{500, 0, 125, 141};  // 30 by 9 pixels at x 120
    ASSERT_EQ(draw(block(), "A", thousandths), kDone);
    // row passes pixel positions, so type 0 has to be back before it reads.
    ASSERT_EQ(graphic_setCoordinateType(2, Record{}.u8(0).argument()), kDone);
    EXPECT_EQ(row(3, 118, 12), "..########..");
}

// Up to 8 alignment groups each segment records its rectangle; above 8
// the text's extent is recorded once.
TEST_F(GraphicTextTest, NineAlignmentGroupsRecordTheExtentOnce) {
    GraphicContext* context = nullptr;
    ASSERT_EQ(graphic_enter(2, kNoArgument, false, context), kDone);
    context->bitmap->recordingOff = 0;
    // The extent used below runs to the far corner of the second segment: 120 + 9 - 100 = 29 wide
    // and 20 + 9 - 10 = 19 high.
    const TextSegment segments[] = {{{100, 10, 9, 9}, block(), "A"}, {{120, 20, 9, 9}, block(), "B"}};
    using Rectangles = std::vector<std::vector<int>>;
    // The group count is just a number in the record; the same two segments are drawn both times,
    // so the count alone decides how they are recorded.
    for (const int groups : {8, 9}) {
        context->bitmap->lastModified = -1;
        TextOutRecord record{{100, 10, 29, 19}, segments, 2, static_cast<std::uint16_t>(groups)};
        ASSERT_EQ(graphic_textOut(2, kernel::argumentOf(&record)), kDone);
        Rectangles recorded;
        for (int i = 0; i <= context->bitmap->lastModified; ++i) {
            const ScreenRect& r = context->bitmap->modified[static_cast<std::size_t>(i)];
            recorded.push_back({r.x, r.y, r.width, r.height});
        }
        const Rectangles expected = groups == 8 ? Rectangles{{100, 10, 9, 9}, {120, 20, 9, 9}}
                                                : Rectangles{{100, 10, 29, 19}};
        EXPECT_EQ(recorded, expected) << groups;
    }
}

}  // namespace graphic_text_test
}  // namespace graphics::testing
