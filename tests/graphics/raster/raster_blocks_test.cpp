// The block entries of the planar format (polygon fill, copy, one-bit
// sources into every plane and into one) against the per-pixel reference
// model, on random bitmaps, sizes, offsets and all sixteen codes, fast paths
// included; and the examples that pin their pixels down.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/raster/raster.h"
#include "tests/graphics/raster/reference_raster.h"

namespace graphics::testing::raster_blocks {

using reference::PixelModel;
using reference::TestBitmap;

// Five pixels fall in the last byte of a row, and in so small a bitmap random rectangles often
// reach the edges.
constexpr int kBlockWidth = 53;  // not a whole number of bytes
constexpr int kBlockHeight = 23;

std::int16_t to16(int value) { return static_cast<std::int16_t>(value); }

// Both ends can come out, and low must not be above high; callers choose a size first and then a
// position from the room that is left.
int uniform(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// The destination pixels a block operation combines: (x + i, y + j) with
// the colour colourAt(i, j).
template <typename ColourAt>
void expectBlock(PixelModel& model, std::uint8_t mode, int x, int y, int width, int height, ColourAt colourAt) {
    model.fill(mode, x, y, width, height, [&](int px, int py) { return colourAt(px - x, py - y); });
}

// The type of the record selects the operation in rasterCall. Nothing here cuts the rectangles, so
// callers keep source and destination inside the bitmap.
void copyBlock(BitmapRecord* bitmap, int x, int y, std::uint8_t mode, int sourceX, int sourceY, int width, int height) {
    CopyRectangleRecord record{bitmap, to16(x), to16(y), mode, to16(sourceX), to16(sourceY), to16(width),
                               static_cast<std::uint16_t>(height)};
    rasterCall(record);
}

// Copies in every code, overlapping or not, between any bit offsets: as if
// the whole source had been read first.
TEST(RasterBlocks, CopiesMatchThePixelModelWhereverTheRectanglesLie) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 600; ++trial) {
        TestBitmap bitmap(kBlockWidth, kBlockHeight, uniform(random, 1, 3));
        bitmap.randomise(random);
        // Sizes stop 4 short of the bitmap, so even the largest block, 49 by 19, has five
        // positions to choose from in each direction.
        const int width = uniform(random, 1, kBlockWidth - 4);
        const int height = uniform(random, 1, kBlockHeight - 4);
        const int sourceX = uniform(random, 0, kBlockWidth - width);
        const int sourceY = uniform(random, 0, kBlockHeight - height);
        // Half the copies land a few pixels from their source.
        const bool near = trial % 2 == 0;
        // The clamp keeps a shifted block inside: from source column 2 a shift of -3 gives 0, not
        // -1.
        const int x = near ? std::clamp(sourceX + uniform(random, -3, 3), 0, kBlockWidth - width)
                           : uniform(random, 0, kBlockWidth - width);
        const int y = near ? std::clamp(sourceY + uniform(random, -3, 3), 0, kBlockHeight - height)
                           : uniform(random, 0, kBlockHeight - height);
        const auto mode = static_cast<std::uint8_t>(trial % 16);
        // Source pixels come from this copy and not from the model being changed, since with
        // overlapping rectangles the model would already hold results there.
        const PixelModel before(*bitmap.record());
        PixelModel expected(*bitmap.record());
        expectBlock(expected, mode, x, y, width, height,
                    [&](int i, int j) { return before.colour(sourceX + i, sourceY + j); });
        copyBlock(bitmap.record(), x, y, mode, sourceX, sourceY, width, height);
        ASSERT_EQ(bitmap.data(), expected.bytes()) << "trial " << trial << ": (" << sourceX << ", " << sourceY
                                                   << ") to (" << x << ", " << y << "), " << width << " x " << height
                                                   << ", code " << int{mode};
    }
}

TEST(RasterBlocks, ACopyOntoItselfShiftsWithoutSmearingAndExclusiveOrInPlaceClears) {
    struct Case {
        int dx;
        int dy;
        std::uint8_t mode;
        int sourceX;
    };
    // The first four shift by one pixel, forwards or backwards, so nearly all of the block
    // overlaps. The last goes from column 3 to 14, which changes the bit offset from 3 to 6 and
    // still overlaps in columns 14 to 22.
    for (const Case c : {Case{1, 0, WriteMode::copy, 8}, Case{0, 1, WriteMode::copy, 8},
                         Case{1, 1, WriteMode::copy, 8}, Case{-1, -1, WriteMode::copy, 8},
                         Case{11, 0, WriteMode::copy, 3}}) {
        TestBitmap bitmap(kBlockWidth, kBlockHeight, 2);
        std::mt19937 random(5);
        bitmap.randomise(random);
        const PixelModel before(*bitmap.record());
        copyBlock(bitmap.record(), c.sourceX + c.dx, 5 + c.dy, c.mode, c.sourceX, 5, 20, 10);
        const PixelModel after(*bitmap.record());
        for (int j = 0; j < 10; ++j) {
            for (int i = 0; i < 20; ++i) {
                // A copy running the wrong way would read pixels it had just written and repeat a
                // column or row across the block; comparing with the earlier state catches that.
                ASSERT_EQ(after.colour(c.sourceX + c.dx + i, 5 + c.dy + j), before.colour(c.sourceX + i, 5 + j))
                    << "shift (" << c.dx << ", " << c.dy << ") at " << i << ", " << j;
            }
        }
    }
    TestBitmap bitmap(kBlockWidth, kBlockHeight, 1);
    std::mt19937 random(6);
    bitmap.randomise(random);
    // Source and destination are the same rectangle, columns 3 to 32 and rows 2 to 10, and a bit
    // combined with itself by exclusive or is 0.
    copyBlock(bitmap.record(), 3, 2, WriteMode::exclusiveOr, 3, 2, 30, 9);
    const PixelModel cleared(*bitmap.record());
    for (int y = 2; y < 11; ++y) {
        for (int x = 3; x < 33; ++x) ASSERT_FALSE(cleared.bit(0, x, y)) << x << ", " << y;
    }
}

// A one-bit picture with stride bytes to a row. x counts pixels over the whole row, so with stride
// 3 it goes from 0 to 23.
struct MonoSource {
    std::vector<std::uint8_t> bytes;
    int stride;
    bool bit(int x, int y) const { return reference::bitAt(&bytes[static_cast<std::size_t>(y * stride)], x); }
};

MonoSource randomSource(std::mt19937& random, int stride, int rows) {
    MonoSource source{std::vector<std::uint8_t>(static_cast<std::size_t>(stride * rows)), stride};
    for (std::uint8_t& byte : source.bytes) byte = static_cast<std::uint8_t>(random());
    return source;
}

// Glyph-like sources (byte-aligned, 8 or at most 24 wide), which take the
// fast paths, and any other offset and width.
TEST(RasterBlocks, OneBitSourcesMatchThePixelModelInEveryPlane) {
    std::mt19937 random(12);
    for (int trial = 0; trial < 800; ++trial) {
        TestBitmap bitmap(kBlockWidth, kBlockHeight, uniform(random, 1, 3));
        bitmap.randomise(random);
        const MonoSource source = randomSource(random, uniform(random, 1, 6), 30);
        const bool glyph = trial % 3 != 2;
        // Glyph-like sources start on a byte; with stride 3 that is column 0, 8 or 16. The others
        // start at any bit.
        const int sourceX = glyph ? 8 * uniform(random, 0, source.stride - 1) : uniform(random, 0, 8 * source.stride - 1);
        // The width stays within what is left of the source row: from column 16 of a 3-byte row
        // only 8 pixels remain, though a glyph could have 24.
        const int widest = std::min(8 * source.stride - sourceX, glyph ? 24 : kBlockWidth);
        // Every fifth trial asks for exactly 8 pixels, or fewer where the source row ends sooner,
        // so this width is met often.
        const int width = trial % 5 == 0 ? std::min(8, widest) : uniform(random, 1, widest);
        const int height = uniform(random, 1, kBlockHeight);
        const int sourceY = uniform(random, 0, 30 - height);
        const int x = uniform(random, 0, kBlockWidth - width);
        const int y = uniform(random, 0, kBlockHeight - height);
        const auto mode = static_cast<std::uint8_t>(trial % 16);
        const auto fg = static_cast<std::uint8_t>(uniform(random, 0, 7));
        const auto bg = static_cast<std::uint8_t>(uniform(random, 0, 7));
        PixelModel expected(*bitmap.record());
        // The source bit chooses a whole colour first, and the code then combines that colour with
        // the destination.
        expectBlock(expected, mode, x, y, width, height,
                    [&](int i, int j) { return source.bit(sourceX + i, sourceY + j) ? fg : bg; });
        MonoImageRecord record{bitmap.record(), to16(x),       to16(y),       mode,          fg,
                               bg,              source.bytes.data(), to16(sourceX), to16(sourceY), to16(width),
                               to16(height),    to16(source.stride)};
        rasterCall(record);
        ASSERT_EQ(bitmap.data(), expected.bytes()) << "trial " << trial << ": source (" << sourceX << ", " << sourceY
                                                   << "), " << width << " x " << height << " at (" << x << ", " << y
                                                   << "), code " << int{mode} << ", colours " << int{fg} << "/"
                                                   << int{bg};
    }
}

// What a code makes of a source bit s and a destination bit d in the
// one-plane entry: the eight modes and the four that ignore the source by
// their truth table; 2, 4, 11 and 13 leave the destination.
bool planeResult(std::uint8_t code, bool s, bool d) {
    if (code == 2 || code == 4 || code == 11 || code == 13) return d;
    // s and d form the number of the bit to take from the code. Code 12 is 1100 in binary, which
    // gives s; code 6 is 0110, which gives s exclusive or d; code 5 is 0101, the opposite of d
    // whatever s is.
    return ((code >> ((s ? 2 : 0) + (d ? 1 : 0))) & 1) != 0;
}

TEST(RasterBlocks, OneBitSourcesIntoOnePlaneMatchTheTruthTablesAndLeaveTheOtherPlanes) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 400; ++trial) {
        TestBitmap bitmap(kBlockWidth, kBlockHeight, 3);
        bitmap.randomise(random);
        const MonoSource source = randomSource(random, uniform(random, 1, 7), 25);
        const int width = uniform(random, 1, std::min(kBlockWidth, 8 * source.stride));
        const int height = uniform(random, 1, kBlockHeight);
        const int sourceX = uniform(random, 0, 8 * source.stride - width);
        const int sourceY = uniform(random, 0, 25 - height);
        const int x = uniform(random, 0, kBlockWidth - width);
        const int y = uniform(random, 0, kBlockHeight - height);
        const auto plane = static_cast<std::uint8_t>(uniform(random, 0, 2));
        const auto code = static_cast<std::uint8_t>(trial % 16);
        // In these codes the two bits for a clear source equal the two for a set one, as in 10,
        // binary 1010, so the source makes no difference.
        const bool sourceFree = code == 0 || code == 5 || code == 10 || code == 15;
        std::vector<std::uint8_t> expected = bitmap.data();
        const BitmapRecord& record = *bitmap.record();
        for (int j = 0; j < height; ++j) {
            // The planes lie one after another, planeSize bytes each, and only rows of the chosen
            // plane are changed in the expected copy.
            std::uint8_t* row = expected.data() + plane * record.planeSize + (y + j) * record.bytesPerRow;
            for (int i = 0; i < width; ++i) {
                const bool s = !sourceFree && source.bit(sourceX + i, sourceY + j);
                reference::setBitAt(row, x + i, planeResult(code, s, reference::bitAt(row, x + i)));
            }
        }
        // Codes that ignore the source get a null pointer here, so the operation must not read
        // through it for them.
        ImagePlaneRecord drawing{bitmap.record(), to16(x),          to16(y),
                                 plane,           code,             sourceFree ? nullptr : source.bytes.data(),
                                 to16(sourceX),   to16(sourceY),    to16(width),
                                 static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(source.stride)};
        rasterCall(drawing);
        ASSERT_EQ(bitmap.data(), expected) << "trial " << trial << ", code " << int{code} << ", plane " << int{plane};
    }
}

// A chain's pixels as the polyline operation draws them, row by row.
std::vector<std::pair<int, int>> chainExtremes(RasterPoint start, const std::vector<PolygonEdge>& edges) {
    // The edges are taken from the polyline operation and not from geometry, so the fill is held
    // to the very pixels its outline would have.
    TestBitmap scratch(kBlockWidth, kBlockHeight, 1);
    std::vector<RasterPoint> path{start};
    for (const PolygonEdge& edge : edges) path.push_back({edge.x, edge.y});
    PolyLineRecord line{scratch.record(), WriteMode::copy, 1, static_cast<std::int16_t>(path.size()), path.data()};
    rasterCall(line);
    const PixelModel drawn(*scratch.record());
    std::vector<std::pair<int, int>> extremes(kBlockHeight, {-1, -1});
    for (int y = 0; y < kBlockHeight; ++y) {
        for (int x = 0; x < kBlockWidth; ++x) {
            if (!drawn.bit(0, x, y)) continue;
            // Going from left to right, the first set pixel stays and each later one replaces the
            // second value, which ends as the rightmost. A row the chain does not reach keeps -1.
            if (extremes[y].first < 0) extremes[y].first = x;
            extremes[y].second = x;
        }
    }
    return extremes;
}

// The lower limit for y is the last y, so a chain never goes up, though it may run level. The
// third edge is sent straight to the bottom, so there are one to three: from 4 to 20, for example,
// with ends at 9, 9 and 20. With top equal to bottom the loop still gives one edge.
std::vector<PolygonEdge> randomChain(std::mt19937& random, int top, int bottom) {
    std::vector<PolygonEdge> edges;
    int y = top;
    do {
        y = edges.size() == 2 ? bottom : uniform(random, y, bottom);
        edges.push_back({0, to16(uniform(random, 0, kBlockWidth - 1)), to16(y), {}});
    } while (y < bottom);
    return edges;
}

// Each row from the leftmost pixel of the left chain to the rightmost of
// the right chain, one pixel where they cross.
TEST(RasterBlocks, PolygonFillsSpanTheirChainsRowByRow) {
    std::mt19937 random(14);
    for (int trial = 0; trial < 300; ++trial) {
        TestBitmap bitmap(kBlockWidth, kBlockHeight, 2);
        bitmap.randomise(random);
        const int top = uniform(random, 0, kBlockHeight - 1);
        const int bottom = uniform(random, top, kBlockHeight - 1);
        const RasterPoint leftStart{to16(uniform(random, 0, kBlockWidth - 1)), to16(top)};
        // Only the starts are kept in order; further down the random chains may cross.
        const RasterPoint rightStart{to16(uniform(random, leftStart.x, kBlockWidth - 1)), to16(top)};
        const std::vector<PolygonEdge> left = randomChain(random, top, bottom);
        const std::vector<PolygonEdge> right = randomChain(random, top, bottom);
        const auto leftPixels = chainExtremes(leftStart, left);
        const auto rightPixels = chainExtremes(rightStart, right);
        const auto mode = static_cast<std::uint8_t>(trial % 16);
        const auto colour = static_cast<std::uint8_t>(uniform(random, 0, 3));
        PixelModel expected(*bitmap.record());
        for (int y = top; y <= bottom; ++y) {
            // Both chains run from top to bottom, so no row here still holds -1.
            const int l = leftPixels[y].first;
            // Where the left chain has 30 and the right one 12, r becomes 30 and the width 1.
            const int r = std::max(rightPixels[y].second, l);
            expected.fill(mode, l, y, r - l + 1, 1, [=](int, int) { return colour; });
        }
        // One array carries both chains, left first, and the two counts in the record tell where
        // the right one begins.
        std::vector<PolygonEdge> edges = left;
        edges.insert(edges.end(), right.begin(), right.end());
        PolygonFillRecord record{bitmap.record(), mode, colour, static_cast<std::uint16_t>(left.size()),
                                 static_cast<std::uint16_t>(right.size()), leftStart, rightStart, edges.data()};
        rasterCall(record);
        ASSERT_EQ(bitmap.data(), expected.bytes()) << "trial " << trial;
    }
}

TEST(RasterBlocks, TheTriangleFromOneTopPointFillsBetweenItsEdges) {
    TestBitmap bitmap(kBlockWidth, kBlockHeight, 1);
    const PolygonEdge edges[] = {{0, 0, 10, {}}, {0, 20, 10, {}}};
    PolygonFillRecord record{bitmap.record(), WriteMode::copy, 1, 1, 1, {10, 0}, {10, 0}, edges};
    rasterCall(record);
    const PixelModel drawn(*bitmap.record());
    for (int y = 0; y < kBlockHeight; ++y) {
        for (int x = 0; x < kBlockWidth; ++x) {
            // The edges go from (10, 0) to (0, 10) and to (20, 10), one column a row, so row 4 is
            // filled from 6 to 14. Rows after 10 stay empty.
            ASSERT_EQ(drawn.bit(0, x, y), y <= 10 && x >= 10 - y && x <= 10 + y) << x << ", " << y;
        }
    }
}

TEST(RasterBlocks, CodeFiveIntoOnePlaneInvertsItWithoutASource) {
    TestBitmap bitmap(kBlockWidth, kBlockHeight, 2);
    std::mt19937 random(8);
    bitmap.randomise(random);
    const PixelModel before(*bitmap.record());
    // The rectangle is 30 by 7 at (5, 3) in plane 1, so it covers columns 5 to 34 and rows 3 to 9;
    // the source is null and its stride 0.
    ImagePlaneRecord record{bitmap.record(), 5, 3, 1, 5, nullptr, 0, 0, 30, 7, 0};
    rasterCall(record);
    const PixelModel after(*bitmap.record());
    for (int y = 0; y < kBlockHeight; ++y) {
        for (int x = 0; x < kBlockWidth; ++x) {
            const bool inside = x >= 5 && x < 35 && y >= 3 && y < 10;
            // Comparing with inside by != flips the expected bit within the rectangle and keeps it
            // as it was elsewhere.
            ASSERT_EQ(after.bit(1, x, y), before.bit(1, x, y) != inside) << x << ", " << y;
            ASSERT_EQ(after.bit(0, x, y), before.bit(0, x, y)) << x << ", " << y;
        }
    }
}

}  // namespace graphics::testing::raster_blocks
