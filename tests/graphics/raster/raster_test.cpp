// The raster operations of the planar format against the per-pixel
// reference model: every entry in every write-mode code, the byte masks of
// runs, the pixels of lines and polylines, the anchored fill pattern and
// the modified-rectangle list with its room-making merge.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/raster/raster.h"
#include "tests/graphics/raster/reference_raster.h"

namespace graphics::testing::raster_entries {

using reference::PixelModel;
using reference::TestBitmap;

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

// A row of 41 pixels takes 6 bytes, and the sixth holds pixel 40 alone, which leaves 7 unused
// bits. The byte offsets expected further down depend on this stride.
constexpr int kWidth = 41;  // not a whole number of bytes: the row's unused bits must stay
constexpr int kHeight = 20;
constexpr std::uint8_t kPattern[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
// Rows of two bytes each. The one-bit image reads bits 3 to 11 of a row, so it crosses from the
// first byte into the second.
constexpr std::uint8_t kGlyph[] = {0b10110011, 0b01000000, 0b01101100, 0b11000000, 0b11111111, 0b00000000};

// The set pixels of plane 0.
Pixels setPixels(BitmapRecord& bitmap) {
    Pixels pixels;
    // The model copies the bytes, so this is a snapshot. The loops stop at the bitmap's width and
    // height, and the unused row bits are not reported.
    const PixelModel model(bitmap);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (model.bit(0, x, y)) pixels.insert({x, y});
        }
    }
    return pixels;
}

// What a drawing sets: drawn in COPY with colour 1 on an empty bitmap.
template <typename Draw>
Pixels footprintOf(Draw draw) {
    // One plane, all zero, drawn with colour 1: a pixel that is set afterwards must have been
    // drawn. A pixel drawn twice looks the same as one drawn once.
    TestBitmap empty(kWidth, kHeight, 1);
    draw(empty.record(), WriteMode::copy, 1);
    return setPixels(*empty.record());
}

// One raster operation paired with its reference. Both functions take the same mode and colour, so
// a single table serves all write modes. They capture by value because the drawings outlive the
// function that builds them; the name is a bare pointer and must outlive the drawing, as a string
// literal does.
struct Drawing {
    const char* name;
    std::function<void(BitmapRecord*, std::uint8_t mode, std::uint8_t colour)> draw;
    // The reference: the pixels the drawing combines, each with its colour.
    std::function<void(PixelModel&, std::uint8_t mode, std::uint8_t colour)> expect;
};

void drawRun(BitmapRecord* bitmap, std::uint8_t mode, std::uint8_t colour, int x, int y, int length) {
    // The record holds the distance to the last pixel, not the count: a run of 3 pixels from x = 5
    // passes 2, and a run of one pixel passes 0.
    HorizontalLineRecord record{bitmap, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), mode, colour,
                                static_cast<std::int16_t>(length - 1)};
    rasterCall(record);
}

Drawing runDrawing(const char* name, int x, int y, int length) {
    return {name, [=](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) { drawRun(b, mode, colour, x, y, length); },
            [=](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
                model.fill(mode, x, y, length, 1, [=](int, int) { return colour; });
            }};
}

// The line starts at (x, y). dx and dy are magnitudes, and direction is 1 when y grows along the
// line and -1 when it shrinks: (2, 15) with 9, 9, -1 heads for (11, 6).
void drawLine(BitmapRecord* bitmap, std::uint8_t mode, std::uint8_t colour, int x, int y, int dx, int dy,
              int direction) {
    LineRecord record{bitmap,
                      static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y),
                      mode,
                      colour,
                      static_cast<std::int16_t>(dx),
                      static_cast<std::int16_t>(dy),
                      static_cast<std::int8_t>(direction)};
    rasterCall(record);
}

void drawPolyLine(BitmapRecord* bitmap, std::uint8_t mode, std::uint8_t colour, const std::vector<RasterPoint>& points) {
    // The record points into the caller's vector, which has to stay alive and unchanged until the
    // call returns.
    PolyLineRecord record{bitmap, mode, colour, static_cast<std::int16_t>(points.size()), points.data()};
    rasterCall(record);
}

// A drawing whose pixels the examples below pin down: every mode must
// combine exactly those pixels, each once.
Drawing pathDrawing(const char* name, std::function<void(BitmapRecord*, std::uint8_t, std::uint8_t)> draw) {
    // The footprint is taken once, in COPY on one plane, and then serves as the reference for the
    // other modes and plane counts. As a set it holds each pixel once, so a drawing that combined
    // a pixel twice in a mode that inverts would differ from the model.
    const Pixels pixels = footprintOf(draw);
    return {name, draw, [pixels](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
                for (const auto& [x, y] : pixels) model.draw(mode, x, y, colour);
            }};
}

std::vector<Drawing> allDrawings() {
    // The entries include the first and the last pixel of the bitmap and carry their own colours,
    // which is why both functions of this drawing ignore the colour they are given.
    const std::vector<PixelListEntry> list{{0, 0, 1}, {40, 19, 2}, {17, 9, 3}};
    // The path stays open and does not cross itself, so its segments share pixels only at the
    // joints, and the reference expects each joint to be combined once.
    const std::vector<RasterPoint> path{{3, 2}, {20, 5}, {25, 17}, {5, 15}, {4, 6}};
    return {
        {"pixel",
         [](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) {
             PutPixelRecord record{b, mode, 13, 5, colour};
             rasterCall(record);
         },
         [](PixelModel& model, std::uint8_t mode, std::uint8_t colour) { model.draw(mode, 13, 5, colour); }},
        {"pixel list",
         [list](BitmapRecord* b, std::uint8_t mode, std::uint8_t) {
             // list is the copy held by the lambda, so the pointer stays valid after allDrawings
             // has returned.
             PutPixelListRecord record{b, mode, 3, list.data()};
             rasterCall(record);
         },
         [list](PixelModel& model, std::uint8_t mode, std::uint8_t) {
             for (const PixelListEntry& entry : list) model.draw(mode, entry.x, entry.y, entry.colour);
         }},
        runDrawing("run within a byte", 5, 1, 3),
        runDrawing("run over a whole byte", 6, 2, 12),
        runDrawing("run of whole bytes", 8, 3, 16),
        runDrawing("run of one pixel", 40, 4, 1),
        runDrawing("run over the whole row", 0, 19, kWidth),
        {"vertical line",
         [](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) {
             // The last field is again a distance: 9 from row 2 reaches row 11, the 10 rows that
             // the reference fills.
             VerticalLineRecord record{b, 9, 2, mode, colour, 9};
             rasterCall(record);
         },
         [](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
             model.fill(mode, 9, 2, 1, 10, [=](int, int) { return colour; });
         }},
        {"filled rectangle",
         [](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) {
             // Unlike the line records, this one takes a full width and height. Columns 3 to 31
             // begin inside a byte and end exactly on a byte boundary.
             FillRectangleRecord record{b, 3, 2, 29, 7, mode, colour};
             rasterCall(record);
         },
         [](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
             model.fill(mode, 3, 2, 29, 7, [=](int, int) { return colour; });
         }},
        {"pattern-filled rectangle",
         [](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) {
             // The second colour flips both low bits, turning 1 into 2 and 2 into 1, so the
             // pattern shows in both planes. Rows 3 to 11 run past row 7, which makes the pattern
             // start again at its first byte.
             PatternFillRecord record{b, 5, 3, 21, 9, mode, colour, static_cast<std::uint8_t>(colour ^ 3), kPattern};
             rasterCall(record);
         },
         [](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
             model.fill(mode, 5, 3, 21, 9, [=](int x, int y) {
                 return reference::bitAt(&kPattern[y % 8], x % 8) ? colour : colour ^ 3;
             });
         }},
        {"one-bit image",
         [](BitmapRecord* b, std::uint8_t mode, std::uint8_t colour) {
             // The second colour flips bit 0 alone: 1 pairs with 0, and 2 with 3. Plane 0
             // therefore shows the image while plane 1 receives one value over the whole
             // rectangle.
             MonoImageRecord record{b, 30, 4, mode, colour, static_cast<std::uint8_t>(colour ^ 1), kGlyph, 3, 0, 9, 3, 2};
             rasterCall(record);
         },
         [](PixelModel& model, std::uint8_t mode, std::uint8_t colour) {
             model.fill(mode, 30, 4, 9, 3, [=](int x, int y) {
                 // Source bit 3 lands on column 30, so source and destination are aligned
                 // differently within their bytes. Column 35 reads bit 3 + 35 - 30 = 8, the first
                 // bit of the row's second byte.
                 return reference::bitAt(&kGlyph[2 * (y - 4)], 3 + x - 30) ? colour : colour ^ 1;
             });
         }},
        pathDrawing("diagonal line", [](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 2, 15, 9, 9, -1); }),
        pathDrawing("steep line", [](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 2, 1, 5, 17, 1); }),
        pathDrawing("line between", [](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 1, 18, 20, 7, -1); }),
        pathDrawing("shallow line", [](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 0, 3, 39, 5, 1); }),
        pathDrawing("polyline", [path](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawPolyLine(b, m, c, path); }),
    };
}

// Every entry, every one of the sixteen codes (eight of which change
// nothing), on one and two planes: the bitmap's bytes afterwards are the
// reference's, unused row bits included.
TEST(RasterEntries, EveryEntryInEveryWriteModeSetsExactlyTheReferencePixels) {
    // The fixed seed makes a failure repeatable, while the one generator runs on through the loops
    // and gives the combinations different starting bytes.
    std::mt19937 random(7);
    for (const Drawing& drawing : allDrawings()) {
        for (int planes = 1; planes <= 2; ++planes) {
            // On one plane colour 1 combines a source bit of 1 and colour 2 a source bit of 0, so
            // both halves of a mode's truth table are used. On two planes each colour uses both at
            // once.
            for (std::uint8_t colour = 1; colour <= 2; ++colour) {
                for (std::uint8_t mode = 0; mode < 16; ++mode) {
                    TestBitmap bitmap(kWidth, kHeight, planes);
                    bitmap.randomise(random);
                    // The model has to be built after the random fill and before the drawing,
                    // because it copies the bytes it starts from.
                    PixelModel expected(*bitmap.record());
                    drawing.expect(expected, mode, colour);
                    drawing.draw(bitmap.record(), mode, colour);
                    // Whole byte vectors are compared, so a stray change outside the drawing shows
                    // as well. int{mode} prints a number where the bare byte would print as a
                    // character.
                    ASSERT_EQ(bitmap.data(), expected.bytes())
                        << drawing.name << ", mode " << int{mode} << ", colour " << int{colour} << ", planes " << planes;
                }
            }
        }
    }
}

TEST(RasterEntries, CodesAboveFifteenChangeNothing) {
    for (const Drawing& drawing : allDrawings()) {
        TestBitmap bitmap(kWidth, kHeight, 1);
        std::mt19937 random(3);
        bitmap.randomise(random);
        // A copy, since data() returns a reference to the bytes that are about to be drawn on.
        const std::vector<std::uint8_t> before = bitmap.data();
        // The low four bits of 0x1C are 12, a code that does draw. An operation that masked the
        // mode down to four bits would change the bitmap here.
        drawing.draw(bitmap.record(), 0x1C, 1);
        EXPECT_EQ(bitmap.data(), before) << drawing.name;
    }
}

TEST(RasterEntries, RunsTouchTheirBytesUnderTheEdgeMasks) {
    struct Case {
        int x;
        int n;
        RunMasks masks;
    };
    // A run of 12 from x = 6 covers pixels 6 to 17: mask 0x03 in byte 0, byte 1 whole, then 0xC0
    // for pixels 16 and 17. A run that ends within its first byte lies wholly in the left mask,
    // even when it fills that byte, as 8 pixels from 16 do with 0xFF. A longer run starting on a
    // boundary has a left mask of 0 and counts its first byte as whole, as 16 pixels from 8 do.
    const Case cases[] = {
        {5, 3, {0, 0x07, 0, 0x00}},   {6, 12, {0, 0x03, 1, 0xC0}}, {8, 16, {1, 0x00, 2, 0x00}},
        {0, 1, {0, 0x80, 0, 0x00}},   {7, 1, {0, 0x01, 0, 0x00}},  {3, 5, {0, 0x1F, 0, 0x00}},
        {3, 6, {0, 0x1F, 0, 0x80}},   {16, 8, {2, 0xFF, 0, 0x00}}, {12, 28, {1, 0x0F, 3, 0x00}},
    };
    for (const Case& c : cases) {
        const RunMasks masks = runMasks(c.x, c.n);
        EXPECT_EQ(masks.firstByte, c.masks.firstByte) << c.x << " " << c.n;
        EXPECT_EQ(masks.left, c.masks.left) << c.x << " " << c.n;
        EXPECT_EQ(masks.wholeBytes, c.masks.wholeBytes) << c.x << " " << c.n;
        EXPECT_EQ(masks.right, c.masks.right) << c.x << " " << c.n;
    }
}

TEST(RasterEntries, ThinLinesDrawTheirExamplePixels) {
    // Here dx is at least four times dy, the shallow case that the comparison with polylines
    // leaves out, so its pixels are pinned as literals: steps of 3, 4 and 2 pixels over the three
    // rows.
    EXPECT_EQ(footprintOf([](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 0, 0, 8, 2, 1); }),
              (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}}));
    EXPECT_EQ(footprintOf([](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 0, 0, 2, 5, 1); }),
              (Pixels{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}));
    // A line with dy = 0 draws nothing at all, not even its starting point.
    EXPECT_EQ(footprintOf([](BitmapRecord* b, std::uint8_t m, std::uint8_t c) { drawLine(b, m, c, 0, 0, 8, 0, 1); }),
              Pixels{});
}

// Each call draws on a fresh, empty bitmap. In exclusive-or a pixel therefore ends up set exactly
// when it was drawn an odd number of times, which is how the tests below detect pixels drawn
// twice.
Pixels polyLinePixels(std::vector<RasterPoint> points, std::uint8_t mode = WriteMode::copy) {
    TestBitmap bitmap(kWidth, kHeight, 1);
    drawPolyLine(bitmap.record(), mode, 1, points);
    return setPixels(*bitmap.record());
}

// A segment covers the same pixels whichever end comes first, and a thin
// line that is not shallow covers the pixels of the segment between its
// ends.
TEST(RasterEntries, PolyLineSegmentsAreSymmetricAndMatchThinLines) {
    // The row is the exact height rounded to the nearest: at 2/5 per column the heights 0, 0.4,
    // 0.8, 1.2, 1.6 and 2 give rows 0, 0, 1, 1, 2 and 2.
    EXPECT_EQ(polyLinePixels({{0, 0}, {5, 2}}), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(polyLinePixels({{5, 2}, {0, 0}}), polyLinePixels({{0, 0}, {5, 2}}));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> xs(0, kWidth - 1);
    std::uniform_int_distribution<int> ys(0, kHeight - 1);
    for (int i = 0; i < 400; ++i) {
        const RasterPoint a{static_cast<std::int16_t>(xs(random)), static_cast<std::int16_t>(ys(random))};
        const RasterPoint b{static_cast<std::int16_t>(xs(random)), static_cast<std::int16_t>(ys(random))};
        const Pixels forwards = polyLinePixels({a, b});
        ASSERT_EQ(forwards, polyLinePixels({b, a})) << a.x << "," << a.y << " " << b.x << "," << b.y;
        // The thin line is given from its left end with a dx that is not negative, so the ends are
        // put in order first and the sign of the slope moves into the direction argument.
        const RasterPoint left = a.x <= b.x ? a : b;
        const RasterPoint right = a.x <= b.x ? b : a;
        const int dx = right.x - left.x;
        const int dy = std::abs(right.y - left.y);
        // Horizontal lines are skipped because the thin line draws nothing for them, and shallow
        // ones because their pixels may differ: with dy = 2, a dx of 7 is compared and a dx of 8
        // is not.
        if (dy == 0 || dx >= 4 * dy) continue;
        const Pixels line = footprintOf([&](BitmapRecord* bitmap, std::uint8_t m, std::uint8_t c) {
            drawLine(bitmap, m, c, left.x, left.y, dx, dy, right.y > left.y ? 1 : -1);
        });
        ASSERT_EQ(line, forwards) << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
}

// In XOR a segment that turns back skips the pixels it shares with the
// previous one, so they stay set; the first point, reached again, is drawn
// a second time.
TEST(RasterEntries, PolyLinesInExclusiveOrDrawNoPixelTwiceWhereTheyTurnBack) {
    Pixels firstSegment;
    // Starts at 1 because (0, 0) is drawn on the way out and again on the way back, which clears
    // it in exclusive-or.
    for (int x = 1; x <= 10; ++x) firstSegment.insert({x, 0});
    EXPECT_EQ(polyLinePixels({{0, 0}, {10, 0}, {0, 0}}, WriteMode::exclusiveOr), firstSegment);
    Pixels corner = firstSegment;
    corner.insert({0, 0});
    // Starts at 1 because the corner (10, 0) is already in the set. The two segments share that
    // pixel, and it has to be drawn once to stay set.
    for (int y = 1; y <= 10; ++y) corner.insert({10, y});
    EXPECT_EQ(polyLinePixels({{0, 0}, {10, 0}, {10, 10}}, WriteMode::exclusiveOr), corner);
    // A diagonal there and back: the way back skips all but the first point.
    Pixels diagonal = polyLinePixels({{0, 0}, {8, 4}});
    diagonal.erase({0, 0});
    EXPECT_EQ(polyLinePixels({{0, 0}, {8, 4}, {0, 0}}, WriteMode::exclusiveOr), diagonal);
    // COPY draws every pixel of every segment.
    firstSegment.insert({0, 0});
    EXPECT_EQ(polyLinePixels({{0, 0}, {10, 0}, {0, 0}}), firstSegment);
}

// The pattern belongs to the bitmap: pixel (x, y) takes bit 7 - (x mod 8)
// of byte y mod 8 wherever the rectangle lies.
TEST(RasterEntries, ThePatternIsAnchoredToTheBitmap) {
    const auto patternAt = [](int x, int y, int width, int height) {
        TestBitmap bitmap(kWidth, kHeight, 1);
        // Foreground 1 and background 0 in COPY on one plane, so the pixels that are set are the
        // pattern's set bits within the rectangle.
        PatternFillRecord record{bitmap.record(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                 static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), WriteMode::copy, 1, 0,
                                 kPattern};
        rasterCall(record);
        return setPixels(*bitmap.record());
    };
    const Pixels here = patternAt(3, 2, 10, 5);
    for (const auto& [x, y] : here) EXPECT_TRUE(reference::bitAt(&kPattern[y % 8], x % 8));
    Pixels movedBack;
    // The pattern repeats every 8 pixels, so a rectangle moved by 8 columns must show the same
    // pixels, 8 further right. A move by another distance would cut a different part of the
    // pattern.
    for (const auto& [x, y] : patternAt(11, 2, 10, 5)) movedBack.insert({x - 8, y});
    EXPECT_EQ(movedBack, here);
    movedBack.clear();
    for (const auto& [x, y] : patternAt(3, 10, 10, 5)) movedBack.insert({x, y - 8});
    EXPECT_EQ(movedBack, here);
}

TEST(RasterEntries, PixelsAndByteOffsetsAreReadPlaneByPlane) {
    TestBitmap bitmap(kWidth, kHeight, 2);
    // Colour 3 needs a bit in each of the two planes, so reading 3 back shows that both were
    // written and both are read.
    PutPixelRecord put{bitmap.record(), WriteMode::copy, 17, 3, 3};
    rasterCall(put);
    GetPixelRecord get{bitmap.record(), 17, 3, 0};
    rasterCall(get);
    EXPECT_EQ(get.colour, 3);
    // Pixel 16 shares byte 2 of the row with pixel 17, so a read that took the wrong bit of the
    // byte would not give 0 here.
    get.x = 16;
    rasterCall(get);
    EXPECT_EQ(get.colour, 0);
    // The offset is y * 6 + x / 8, counted within one plane: (40, 2) gives 12 + 5 = 17, and (17,
    // 19) gives 114 + 2 = 116.
    for (const auto& [x, y, offset] : {std::tuple{0, 0, 0}, {7, 0, 0}, {8, 0, 1}, {40, 2, 17}, {17, 19, 116}}) {
        // The field starts at -1 so that a call which wrote nothing would fail even where the
        // expected offset is 0.
        ByteOffsetRecord record{bitmap.record(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), -1};
        rasterCall(record);
        EXPECT_EQ(record.byteOffset, offset) << x << "," << y;
    }
}

// Works on the list in the bitmap's own record; no pixels are drawn. The bitmap starts with
// recording off, so a test that wants entries has to clear recordingOff before it adds any.
class ModifiedRectangles : public ::testing::Test {
protected:
    void add(ScreenRect rectangle) {
        ModifiedRectangleRecord record{bitmap.record(), rectangle};
        rasterCall(record);
    }
    std::vector<ScreenRect> listed() {
        const BitmapRecord& record = *bitmap.record();
        // lastModified is the index of the last entry, not a count: -1 yields an empty list, and 7
        // yields eight rectangles.
        return {record.modified.begin(), record.modified.begin() + (record.lastModified + 1)};
    }

    TestBitmap bitmap{240, 64, 1};
};

bool sameRectangles(const std::vector<ScreenRect>& a, const std::vector<ScreenRect>& b) {
    // Given both end iterators, std::equal also returns false for lists of different lengths. The
    // order counts, so the tests check which slot a rectangle ends up in.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ScreenRect& l, const ScreenRect& r) {
        return l.x == r.x && l.y == r.y && l.width == r.width && l.height == r.height;
    });
}

TEST_F(ModifiedRectangles, NothingIsRecordedWhileRecordingIsOff) {
    add({0, 0, 10, 10});
    EXPECT_EQ(bitmap.record()->lastModified, -1);
    bitmap.record()->recordingOff = 0;
    add({0, 0, 10, 10});
    ASSERT_EQ(bitmap.record()->lastModified, 0);
    // The cost is height * (width + 32) + 128, here 548. The fixed part makes one larger rectangle
    // cheaper than two small ones that lie close together.
    EXPECT_EQ(bitmap.record()->costs[0], 10 * (10 + 32) + 128);
}

// Eight listed rectangles far apart: a ninth first merges the first pair
// whose bounding box costs less than the two, and is then stored as the
// eighth, itself unmerged.
TEST_F(ModifiedRectangles, ANinthMergesTheFirstPairThatSavesCost) {
    bitmap.record()->recordingOff = 0;
    // The pair at (100, 30) and (101, 31) costs 272 each, 544 together, against 5 * 37 + 128 = 313
    // for its 5 by 5 bounding box. The pair at (50, 10) would save as much but comes later, so it
    // stays as it is. The box takes the first slot of its pair, and the last entry, (150, 50),
    // moves into the second.
    const std::vector<ScreenRect> apart{{0, 0, 4, 4},    {200, 0, 4, 4}, {0, 60, 4, 4},  {100, 30, 4, 4},
                                        {101, 31, 4, 4}, {50, 10, 4, 4}, {51, 11, 4, 4}, {150, 50, 4, 4}};
    for (const ScreenRect& rectangle : apart) add(rectangle);
    add({220, 40, 4, 4});
    EXPECT_TRUE(sameRectangles(listed(), {{0, 0, 4, 4},
                                          {200, 0, 4, 4},
                                          {0, 60, 4, 4},
                                          {100, 30, 5, 5},
                                          {150, 50, 4, 4},
                                          {50, 10, 4, 4},
                                          {51, 11, 4, 4},
                                          {220, 40, 4, 4}}));
}

// Without a saving pair the pair whose bounding box adds least is merged,
// the first of equals: the top corners' row before the bottom corners'.
TEST_F(ModifiedRectangles, ANinthMergesTheCheapestPairWhenNoneSaves) {
    bitmap.record()->recordingOff = 0;
    // Each rectangle costs 33 + 128 = 161. The two top corners cost 322 together and their 240 by
    // 1 box 272 + 128 = 400, so merging adds 78, the least of all pairs. The bottom corners add
    // the same but come later. The last entry, (110, 8), fills the freed slot 1.
    const std::vector<ScreenRect> apart{{0, 0, 1, 1},    {239, 0, 1, 1}, {0, 63, 1, 1},  {239, 63, 1, 1},
                                        {120, 32, 1, 1}, {60, 16, 1, 1}, {180, 48, 1, 1}, {110, 8, 1, 1}};
    for (const ScreenRect& rectangle : apart) add(rectangle);
    add({220, 40, 4, 4});
    EXPECT_TRUE(sameRectangles(listed(), {{0, 0, 240, 1},
                                          {110, 8, 1, 1},
                                          {0, 63, 1, 1},
                                          {239, 63, 1, 1},
                                          {120, 32, 1, 1},
                                          {60, 16, 1, 1},
                                          {180, 48, 1, 1},
                                          {220, 40, 4, 4}}));
}

}  // namespace graphics::testing::raster_entries
