// Graphic's lines and shapes through the module's methods, and the line
// engine beneath them: pixels, thin, wide and dashed lines with the clip
// rule, corners and clipping, polylines, rectangle outlines and fills,
// circles, and no drawing outside the bitmap at the 16-bit extremes.

#include <random>
#include <string>
#include <vector>

#include "graphics/draw/line_engine.h"
#include "graphics/draw/line_lists.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::graphic_shapes {

using kernel::kDone;
using kernel::kHandedBack;
using kernel::Result;

// The tests draw through context 2 and read the pixels straight from window 0's bitmap, so the
// window never has to be shown. Clipping is not in force at the start; a test that needs it calls
// setClip first.
class GraphicShapesTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);  // index 0, line width 1
        context().bitmap->recordingOff = 0;  // as for a shown window
    }

    static GraphicContext& context() { return *graphic_contextAt(0); }

    // Plane 0 of window 0's bitmap from x to x + count - 1 on row y.
    static std::string row(int y, int x = 0, int count = 12) {
        // Pixels are read with a raster call on the bitmap itself, so the range asked for must lie
        // inside its 240 by 64 pixels.
        std::string pixels;
        for (int i = x; i < x + count; ++i) {
            GetPixelRecord record{context().bitmap, static_cast<std::int16_t>(i), static_cast<std::int16_t>(y), 0};
            rasterCall(record);
            pixels += (record.colour & 1) != 0 ? '#' : '.';
        }
        return pixels;
    }

    // Counting the whole bitmap catches stray pixels that a look at single rows would miss.
    static int setPixels() {
        int count = 0;
        for (int y = 0; y < 64; ++y) {
            for (const char pixel : row(y, 0, 240)) count += pixel == '#' ? 1 : 0;
        }
        return count;
    }

    static Result line(int x1, int y1, int x2, int y2) {
        return graphic_line(2, Record{}.i16(x1).i16(y1).i16(x2).i16(y2).argument());
    }
    static Result rectangle(int kind, int x, int y, int width, int height) {
        return graphic_rectangle(2, Record{}.u8(kind).i16(x).i16(y).i16(width).i16(height).argument());
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed but runs on with the
    // old width. The same holds for setStyle and setClip.
    static void setWidth(int width) { ASSERT_EQ(graphic_setLineWidth(2, Record{}.i16(width).argument()), kDone); }
    static void setStyle(std::uint32_t style) { ASSERT_EQ(graphic_setLineStyle(2, Record{}.u32(style).argument()), kDone); }
    static void setClip(int mode, int x, int y, int width, int height) {
        ASSERT_EQ(graphic_setClippingRect(2, Record{}.u8(mode).i16(x).i16(y).i16(width).i16(height).argument()), kDone);
    }

    // The changed rectangles the bitmap recorded since the last look.
    static std::vector<ScreenRect> takeRecorded() {
        BitmapRecord& bitmap = *context().bitmap;
        // lastModified is the index of the last valid entry, with -1 for none, so the end of the
        // range is one past it: a value of 3 yields four rectangles. Setting it back to -1 empties
        // the record, and some tests call this just to discard what came before.
        std::vector<ScreenRect> rects(bitmap.modified.begin(), bitmap.modified.begin() + bitmap.lastModified + 1);
        bitmap.lastModified = -1;
        return rects;
    }
};

bool sameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The width of 3 plays no part when both ends meet. The pattern is read from its top bit:
// 0x80000000 sets the pixel, while 0x7FFFFFFF draws nothing and still answers kDone.
TEST_F(GraphicShapesTest, ALineOfNoLengthIsOnePixelWhenItsPatternStartsWithABit) {
    setWidth(3);
    setStyle(0x80000000);
    ASSERT_EQ(line(5, 5, 5, 5), kDone);
    EXPECT_EQ(row(4), "............");
    EXPECT_EQ(row(5), ".....#......");
    setStyle(0x7FFFFFFF);
    ASSERT_EQ(line(7, 5, 7, 5), kDone);
    EXPECT_EQ(row(5), ".....#......");
}

// Straight lines wider than 1 are bands, an even width reaching further
// up or left; dashes start at the band's edge, after cutting to the clip.
TEST_F(GraphicShapesTest, StraightLinesBecomeBandsThatStartTheirDashesAtTheirEdge) {
    setWidth(3);
    // Width 3 around column 10 covers columns 9 to 11, and the band ends exactly on rows 2 and 8
    // without growing in length. Width 2 at column 20 covers columns 19 and 20.
    ASSERT_EQ(line(10, 2, 10, 8), kDone);
    EXPECT_EQ(row(1, 8, 5), ".....");
    EXPECT_EQ(row(2, 8, 5), ".###.");
    EXPECT_EQ(row(8, 8, 5), ".###.");
    EXPECT_EQ(row(9, 8, 5), ".....");
    setWidth(2);
    ASSERT_EQ(line(20, 2, 20, 8), kDone);
    EXPECT_EQ(row(5, 18, 5), ".##..");

    setWidth(1);
    setStyle(0xF0F0F0F0);
    ASSERT_EQ(line(0, 20, 39, 20), kDone);
    EXPECT_EQ(row(20, 0, 41), "####....####....####....####....####.....");
    // The pattern repeats every 32 pixels: 4 off and 28 on, and then pixel 32 begins again with 4
    // off.
    setStyle(0x0FFFFFFF);
    ASSERT_EQ(line(0, 21, 39, 21), kDone);
    EXPECT_EQ(row(21, 0, 41), "....############################....####.");
    // With the clip starting at column 2, the first dash covers columns 2 to 5. Counted from the
    // line's own start, it would have ended at column 3.
    setClip(1, 2, 0, 238, 64);
    setStyle(0xF0F0F0F0);
    ASSERT_EQ(line(0, 22, 39, 22), kDone);
    EXPECT_EQ(row(22, 0, 41), "..####....####....####....####....####...");
}

TEST_F(GraphicShapesTest, ThinLinesAreCutToTheClipOnlyWhileClippingIsInForce) {
    // Without clipping in force, a line that leaves the bitmap is refused as a whole, and not even
    // its inside part is drawn.
    EXPECT_EQ(line(3, -5, 3, 100), GraphicCode::outsideClip);
    EXPECT_EQ(setPixels(), 0);
    setClip(1, 0, 0, 240, 64);
    // The same line is now cut to rows 0 to 63, which makes 64 pixels.
    ASSERT_EQ(line(3, -5, 3, 100), kDone);
    EXPECT_EQ(setPixels(), 64);

    setStyle(0xFF00FF00);
    EXPECT_EQ(line(20, 10, 30, 20), GraphicCode::slantedDashes);
    // This line is slanted and dashed as well, but it is cut away before the slant matters, so it
    // answers kDone instead of slantedDashes.
    EXPECT_EQ(line(-20, -10, -10, -5), kDone);
    EXPECT_EQ(setPixels(), 64);
}

TEST_F(GraphicShapesTest, ClipLineMovesAnEndOntoTheClipFromTheFirstEnd) {
    setClip(1, 0, 0, 240, 64);
    Point a{-10, 10};
    Point b{10, 30};
    // The answer tells whether anything is left to draw: kHandedBack when a visible part remains,
    // kDone when none does. This line climbs one row per column, so it meets column 0 at row 20,
    // and the end already inside stays as it is.
    EXPECT_EQ(graphic_clipLine(context(), a, b), kHandedBack);
    EXPECT_EQ(a, (Point{0, 20}));
    EXPECT_EQ(b, (Point{10, 30}));
    Point c{-5, -5};
    Point d{-1, 70};
    EXPECT_EQ(graphic_clipLine(context(), c, d), kDone);
}

// The corners of the examples; and a line 65,535 pixels long, whose
// products overflow 32 bits.
TEST_F(GraphicShapesTest, WideCornersLieHalfTheWidthEitherSideOfTheLine) {
    using Corners = std::array<Point, 4>;
    // The third argument is the y difference and the fourth the x difference. The corners run
    // along one side from start to end, then back along the other, so they form an outline ready
    // to fill.
    EXPECT_EQ(graphic_wideLineCorners({0, 0}, {10, 10}, 10, 10, 3), (Corners{{{0, -1}, {10, 9}, {9, 10}, {-1, 0}}}));
    EXPECT_EQ(graphic_wideLineCorners({0, 10}, {10, 0}, -10, 10, 3), (Corners{{{-1, 9}, {9, -1}, {10, 0}, {0, 10}}}));
    EXPECT_EQ(graphic_wideLineCorners({-32768, 0}, {32767, 10}, 10, 65535, 3),
              (Corners{{{-32768, -1}, {32767, 9}, {32767, 11}, {-32768, 1}}}));
    // Corners beyond the 16-bit range are held at its ends.
    EXPECT_EQ(graphic_wideLineCorners({-32768, 0}, {0, 32767}, 32767, 32768, 9)[3].x, -32768);
}

TEST_F(GraphicShapesTest, AVeryLongWideLineDrawsItsBandAcrossTheClip) {
    setClip(1, 0, 0, 240, 64);
    setWidth(3);
    // Columns 0 to 239 lie halfway along the line, where its row is about 15, so a width of 3
    // fills rows 14 to 16.
    ASSERT_EQ(line(-32768, 10, 32767, 20), kDone);
    EXPECT_EQ(row(13, 0, 240), std::string(240, '.'));
    EXPECT_EQ(row(14, 0, 240), std::string(240, '#'));
    EXPECT_EQ(row(16, 0, 240), std::string(240, '#'));
    EXPECT_EQ(row(17, 0, 240), std::string(240, '.'));
}

TEST_F(GraphicShapesTest, APolygonCutByTheClipGetsItsCrossingsOnTheClipsEdgeRows) {
    setClip(1, 0, 0, 240, 64);
    // The points are replaced in place and count is both input and output. The cut lands on row
    // 63, the last row inside the clip, not on 64.
    PolygonPoints below{Point{10, 50}, Point{20, 50}, Point{20, 80}, Point{10, 80}};
    int count = 4;
    ASSERT_EQ(graphic_clipPolygon(context(), below, count), kHandedBack);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(below[0], (Point{10, 50}));
    EXPECT_EQ(below[1], (Point{20, 50}));
    EXPECT_EQ(below[2], (Point{20, 63}));
    EXPECT_EQ(below[3], (Point{10, 63}));
    PolygonPoints right{Point{230, 10}, Point{250, 20}, Point{230, 30}};
    count = 3;
    ASSERT_EQ(graphic_clipPolygon(context(), right, count), kHandedBack);
    // Cutting off one corner turns three vertices into four, so the array needs room beyond the
    // points passed in. At column 239 the first edge gives 10 + 4.5, rounded to 15. The second
    // gives 20 + 5.5, rounded to 26; counted back from its other end, 30 - 4.5 would have given
    // 25.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(right[1], (Point{239, 15}));
    EXPECT_EQ(right[2], (Point{239, 26}));  // interpolated from the edge's first vertex
}

TEST_F(GraphicShapesTest, APolygonOnOneRowIsOneSpanAndATriangleFillsBetweenItsEdges) {
    const Point flat[] = {{3, 7}, {9, 7}, {5, 7}};
    graphic_fillPolygon(context(), flat, 3);
    // The span runs from the smallest to the largest x, both included, whatever order the vertices
    // come in.
    EXPECT_EQ(row(7), "...#######..");
    const Point triangle[] = {{30, 0}, {40, 10}, {20, 10}};
    graphic_fillPolygon(context(), triangle, 3);
    EXPECT_EQ(row(0, 18, 25), "............#............");
    // Halfway down, the edges stand at columns 25 and 35, and both belong to the fill: 11 pixels.
    EXPECT_EQ(row(5, 18, 25), ".......###########.......");
    EXPECT_EQ(row(10, 18, 25), "..#####################..");
    const std::vector<ScreenRect> recorded = takeRecorded();
    ASSERT_FALSE(recorded.empty());
    // Both ends count in the recorded box as well: columns 20 to 40 make a width of 21, and rows 0
    // to 10 a height of 11.
    EXPECT_TRUE(sameRect(recorded.back(), {20, 0, 21, 11}));
}

// Outlines of width 3 and 6 as bands: corners in the top and bottom bands,
// each band starting its own dashes (every other pixel here).
TEST_F(GraphicShapesTest, OutlinesAreBandsOfTheLineWidth) {
    setWidth(3);
    setStyle(0xAAAAAAAA);
    takeRecorded();
    ASSERT_EQ(rectangle(1, 0, 0, 10, 10), kDone);
    const std::vector<ScreenRect> three = takeRecorded();
    ASSERT_EQ(three.size(), 4u);
    // The top and bottom bands take three rows each across the full width, which leaves rows 3 to
    // 6 to the side bands, so no pixel is drawn twice.
    EXPECT_TRUE(sameRect(three[0], {0, 0, 10, 3}));
    EXPECT_TRUE(sameRect(three[1], {0, 7, 10, 3}));
    EXPECT_TRUE(sameRect(three[2], {0, 3, 3, 4}));
    EXPECT_TRUE(sameRect(three[3], {7, 3, 3, 4}));
    EXPECT_EQ(row(0), "#.#.#.#.#...");
    // The side bands run their dashes downwards, starting at row 3, so that row is set across the
    // band's width and row 4 is blank.
    EXPECT_EQ(row(3), "###....###..");
    EXPECT_EQ(row(4), "............");

    // Two bands of 6 do not fit into 10 rows. The top band takes its 6, the bottom band gets the
    // remaining 4, and no rows are left for the sides.
    setWidth(6);
    ASSERT_EQ(rectangle(1, 20, 0, 10, 10), kDone);
    const std::vector<ScreenRect> six = takeRecorded();
    ASSERT_EQ(six.size(), 2u);
    EXPECT_TRUE(sameRect(six[0], {20, 0, 10, 6}));
    EXPECT_TRUE(sameRect(six[1], {20, 6, 10, 4}));
}

TEST_F(GraphicShapesTest, ThinOutlinesAndFillsCoverTheirExamplePixels) {
    ASSERT_EQ(rectangle(1, 0, 0, 10, 1), kDone);
    ASSERT_EQ(rectangle(1, 12, 0, 1, 10), kDone);
    ASSERT_EQ(rectangle(1, 20, 0, 10, 2), kDone);
    EXPECT_EQ(row(0, 0, 32), "##########..#.......##########..");
    EXPECT_EQ(row(1, 0, 32), "............#.......##########..");
    EXPECT_EQ(row(9, 0, 32), "............#...................");
    // A width of 0 is accepted and draws nothing, while a negative one is refused.
    EXPECT_EQ(rectangle(1, 40, 0, 0, 5), kDone);
    EXPECT_EQ(rectangle(1, 40, 0, -1, 5), GraphicCode::badSize);

    // Fill style 6 is the empty pattern: the background in COPY.
    ASSERT_EQ(rectangle(0, 0, 20, 8, 2), kDone);
    EXPECT_EQ(row(20, 0, 9), "########.");
    ASSERT_EQ(graphic_setFillStyle(2, Record{}.u8(6).argument()), kDone);
    ASSERT_EQ(rectangle(0, 0, 20, 4, 2), kDone);
    EXPECT_EQ(row(20, 0, 9), "....####.");
}

// A circle draws its arc, each pixel once (an exclusive-or circle leaves as
// many pixels as a copied one), and records its box.
TEST_F(GraphicShapesTest, CirclesDrawTheirArcAndRecordTheirBox) {
    takeRecorded();
    EXPECT_EQ(graphic_circle(2, Record{}.i16(20).i16(20).i16(10).u8(5).u8(1).argument()), GraphicCode::badQuadrants);
    // With a final byte of 0 the call succeeds, but it neither draws nor records anything.
    EXPECT_EQ(graphic_circle(2, Record{}.i16(20).i16(20).i16(10).u8(15).u8(0).argument()), kDone);
    EXPECT_TRUE(takeRecorded().empty());
    EXPECT_EQ(setPixels(), 0);
    ASSERT_EQ(graphic_circle(2, Record{}.i16(20).i16(20).i16(10).u8(15).u8(1).argument()), kDone);
    const std::vector<ScreenRect> recorded = takeRecorded();
    ASSERT_EQ(recorded.size(), 1u);
    // Radius 10 around 20 reaches from 10 to 30, both included, hence a box of 21.
    EXPECT_TRUE(sameRect(recorded[0], {10, 10, 21, 21}));
    EXPECT_EQ(row(20, 9, 23), ".#...................#.");
    EXPECT_EQ(row(9, 18, 5), ".....");
    EXPECT_EQ(row(10, 18, 5), "#####");
    EXPECT_EQ(row(30, 18, 5), "#####");
    const int copied = setPixels();
    EXPECT_EQ(copied, 56);
    ASSERT_EQ(graphic_setWriteMode(2, Record{}.u8(WriteMode::exclusiveOr).argument()), kDone);
    // Repeating the circle in exclusive-or wipes out the copied one, so both write modes visit the
    // same pixels.
    ASSERT_EQ(graphic_circle(2, Record{}.i16(20).i16(20).i16(10).u8(15).u8(1).argument()), kDone);
    EXPECT_EQ(setPixels(), 0);
    ASSERT_EQ(graphic_circle(2, Record{}.i16(60).i16(20).i16(10).u8(15).u8(1).argument()), kDone);
    // On an empty bitmap, a pixel drawn twice in exclusive-or would vanish and lower the count.
    EXPECT_EQ(setPixels(), copied);

    // The upper right quadrant alone: only pixels right of and above the centre.
    ASSERT_EQ(graphic_circle(2, Record{}.i16(60).i16(20).i16(10).u8(15).u8(1).argument()), kDone);
    ASSERT_EQ(graphic_circle(2, Record{}.i16(100).i16(20).i16(10).u8(1).u8(1).argument()), kDone);
    int quadrant = 0;
    for (int y = 0; y < 64; ++y) {
        const std::string pixels = row(y, 0, 240);
        for (int x = 0; x < 240; ++x) {
            if (pixels[static_cast<std::size_t>(x)] != '#') continue;
            ++quadrant;
            EXPECT_TRUE(x >= 100 && x <= 110 && y >= 10 && y <= 20) << x << "," << y;
        }
    }
    EXPECT_EQ(row(20, 110, 1) + row(10, 100, 1), "##");
    // Each quadrant includes both of its end points, and neighbours share them, so four quadrants
    // count the 4 axis points twice: 15 * 4 - 4 = 56.
    EXPECT_EQ(quadrant * 4 - 4, copied);
    // Around column 5 the radius reaches to column -5, and with clipping not in force that is
    // refused.
    EXPECT_EQ(graphic_circle(2, Record{}.i16(5).i16(20).i16(10).u8(8).u8(1).argument()), GraphicCode::outsideClip);
}

TEST_F(GraphicShapesTest, LinetoAndLinerelMoveThePositionEvenWhenTheClipCutsTheLine) {
    setClip(1, 0, 0, 240, 64);
    ASSERT_EQ(graphic_lineto(2, Record{}.i16(300).i16(10).argument()), kDone);
    // The position is the end that was asked for, not the last pixel drawn, so later relative
    // lines do not depend on the clip.
    EXPECT_EQ(context().posX, 300);
    ASSERT_EQ(graphic_moveto(2, Record{}.i16(0).i16(30).argument()), kDone);
    ASSERT_EQ(graphic_linerel(2, Record{}.i16(5).i16(0).argument()), kDone);
    ASSERT_EQ(graphic_linerel(2, Record{}.i16(5).i16(0).argument()), kDone);
    // The two lines cover columns 0 to 5 and 5 to 10, sharing column 5: 11 pixels.
    EXPECT_EQ(row(30), "###########.");
    EXPECT_EQ(context().posX, 10);

    ASSERT_EQ(graphic_moveOrigin(2, Record{}.i16(30).i16(5).argument()), kDone);
    ASSERT_EQ(line(0, 0, 10, 0), kDone);
    // Line coordinates count from the origin, so this one lands on row 5, columns 30 to 40.
    EXPECT_EQ(row(5, 29, 13), ".###########.");
}

// Lists that would overrun the working buffers are refused before
// anything is read or drawn.
TEST_F(GraphicShapesTest, OversizedPolylinesAndNegativeLineListsAreRefused) {
    // The list really has 102 points, so the refusal below is down to the count alone; 101 is the
    // most that is accepted. The points alternate between rows 0 and 5, two columns apart.
    static const std::vector<RasterPoint> kZigzag = [] {
        std::vector<RasterPoint> points;
        for (int i = 0; i < 102; ++i) points.push_back({static_cast<std::int16_t>(i * 2), static_cast<std::int16_t>(i % 2 * 5)});
        return points;
    }();
    static const std::array<PointList, 1> kPointLists{PointList{kZigzag}};
    static constexpr std::array<LineSegment, 1> kSegment{{{0, 0, 3, 0}}};
    static const std::array<LineList, 1> kLineLists{LineList{kSegment}};
    graphic_usePointLists(kPointLists);
    graphic_useLineLists(kLineLists);
    EXPECT_EQ(graphic_polyLine(2, Record{}.i16(102).u32(0).argument()), GraphicCode::badSize);
    EXPECT_EQ(graphic_lineList(2, Record{}.i16(-1).u32(0).argument()), GraphicCode::badSize);
    EXPECT_EQ(setPixels(), 0);
    ASSERT_EQ(graphic_polyLine(2, Record{}.i16(101).u32(0).argument()), kDone);
    EXPECT_EQ(row(0, 0, 5), "#...#");
    EXPECT_EQ(row(5, 0, 5), "..#..");
    // The registered lists belong to the module rather than to a context, so they are taken out
    // again before the next test.
    graphic_usePointLists({});
    graphic_useLineLists({});
}

// With clipping in force the runs inside the clip and the pieces that only
// cross it cover the pixels of the whole polyline inside the clip.
TEST_F(GraphicShapesTest, AClippedPolylineDrawsItsVisibleParts) {
    static constexpr std::array<RasterPoint, 5> kPath{{{-10, 5}, {20, 5}, {20, 70}, {30, -5}, {30, 2}}};
    static const std::array<PointList, 1> kLists{PointList{kPath}};
    graphic_usePointLists(kLists);
    setClip(1, 0, 0, 240, 64);
    ASSERT_EQ(graphic_polyLine(2, Record{}.i16(5).u32(0).argument()), kDone);
    EXPECT_EQ(row(5, 0, 22), "#####################.");
    // Column 20 comes from the segment going down to row 70. Column 21 comes from the next one,
    // which has both ends outside the clip and only crosses it.
    EXPECT_EQ(row(63, 19, 3), ".##");
    // The last segment enters from above and ends on row 2, so row 3 in column 30 stays blank.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(row(y, 30, 1), y < 3 ? "#" : ".") << y;
    graphic_usePointLists({});
}

// Lines, rectangles and pixels anywhere in the 16-bit range, with any
// origin, width and pattern: clipping keeps every one inside the bitmap
// (the raster operations assert it), and without clipping a drawing
// outside the clip is refused.
TEST_F(GraphicShapesTest, NoDrawingAtTheSixteenBitExtremesLeavesTheBitmap) {
    // The fixed seed makes a failing trial repeat on the next run.
    std::mt19937 random(21);
    const auto extreme = [&] {
        const int choices[] = {-32768, -32767, -1, 0, 1, 63, 64, 239, 240, 32766, 32767};
        // Half of the values come from the edges of the bitmap and of the 16-bit range, the other
        // half from anywhere in that range.
        return std::uniform_int_distribution<int>(0, 1)(random) == 0
                   ? choices[std::uniform_int_distribution<int>(0, 10)(random)]
                   : std::uniform_int_distribution<int>(-32768, 32767)(random);
    };
    for (int trial = 0; trial < 400; ++trial) {
        // The trial's parity sets both the clipping and the rectangle kind below: even trials fill
        // without clipping, odd ones outline with it.
        setClip(trial % 2, 0, 0, 240, 64);
        ASSERT_EQ(graphic_moveOrigin(2, Record{}.i16(extreme()).i16(extreme()).argument()), kDone);
        setWidth(std::uniform_int_distribution<int>(1, 40)(random));
        // Every third trial uses the solid pattern, so that slanted lines get drawn and not just
        // refused for their dashes.
        setStyle(trial % 3 == 0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(random()));
        const Result drawn = line(extreme(), extreme(), extreme(), extreme());
        EXPECT_TRUE(drawn == kDone || drawn == GraphicCode::outsideClip || drawn == GraphicCode::slantedDashes);
        // The mask keeps the sizes from 0 to 32767, since a negative one would answer badSize,
        // which is not among the accepted results.
        const Result outlined = rectangle(trial % 2, extreme(), extreme(), extreme() & 0x7FFF, extreme() & 0x7FFF);
        EXPECT_TRUE(outlined == kDone || outlined == GraphicCode::outsideClip);
        // The random origin must not carry over into the clip set at the start of the next trial.
        ASSERT_EQ(graphic_moveOrigin(2, Record{}.i16(0).i16(0).argument()), kDone);
    }
}

}  // namespace graphics::testing::graphic_shapes
