// The line engine on random lines against the per-pixel model and the
// geometry of a line: dashed bands pixel by pixel in every write mode, wide
// lines covering their centre line and nothing farther than half their
// width, dashes lying on their solid line.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "graphics/draw/line_engine.h"
#include "tests/graphics/raster/reference_raster.h"

namespace graphics::testing::line_engine {

using reference::PixelModel;
using reference::TestBitmap;

constexpr int kEngineWidth = 240;
constexpr int kEngineHeight = 64;

GraphicContext engineContext(BitmapRecord* bitmap, std::uint8_t mode, int lineWidth, std::uint32_t style) {
    GraphicContext context{};
    context.bitmap = bitmap;
    context.clipActive = true;
    context.clip = context.bounds = context.wholeBitmap();
    context.attributes.writeMode = mode;
    context.attributes.fgColour = 1;
    context.attributes.lineWidth = static_cast<std::int16_t>(lineWidth);
    context.attributes.lineStyle = style;
    return context;
}

int pick(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Horizontal and vertical lines of any width and pattern, cut by a clip:
// pixel i of the band from its (cut) edge is combined when bit 31 - i mod
// 32 of the pattern is set.
TEST(LineEngine, DashedBandsMatchThePixelModelInEveryMode) {
    std::mt19937 random(31);
    for (int trial = 0; trial < 300; ++trial) {
        TestBitmap bitmap(kEngineWidth, kEngineHeight, 2);
        bitmap.randomise(random);
        const auto mode = static_cast<std::uint8_t>(pick(random, 0, 15));
        const int width = pick(random, 1, 9);
        const std::uint32_t style = trial % 4 == 0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(random());
        GraphicContext context = engineContext(bitmap.record(), mode, width, style);
        context.attributes.fgColour = static_cast<std::uint8_t>(pick(random, 0, 3));
        context.clip = {static_cast<std::int16_t>(pick(random, 0, 20)), static_cast<std::int16_t>(pick(random, 0, 10)),
                        static_cast<std::int16_t>(pick(random, 150, 200)), static_cast<std::int16_t>(pick(random, 40, 50))};
        const bool vertical = trial % 2 == 0;
        const int at = pick(random, -5, vertical ? kEngineWidth + 4 : kEngineHeight + 4);
        const int from = pick(random, -300, 300);
        const int to = pick(random, -300, 300);
        const Point a = vertical ? Point{at, from} : Point{from, at};
        const Point b = vertical ? Point{at, to} : Point{to, at};
        if (a == b) continue;

        PixelModel expected(*bitmap.record());
        const ScreenRect& clip = context.clip;
        const int low = std::max(std::min(from, to), vertical ? int{clip.y} : int{clip.x});
        const int high = std::min(std::max(from, to), vertical ? clip.bottom() - 1 : clip.right() - 1);
        for (int across = at - width / 2; across < at - width / 2 + width; ++across) {
            if (across < (vertical ? clip.x : clip.y) || across >= (vertical ? clip.right() : clip.bottom())) continue;
            for (int along = low; along <= high; ++along) {
                if (((style >> (31 - (along - low) % 32)) & 1) == 0) continue;
                expected.draw(mode, vertical ? across : along, vertical ? along : across, context.attributes.fgColour);
            }
        }
        ASSERT_EQ(graphic_drawLine(context, a, b), kernel::kDone);
        ASSERT_EQ(bitmap.data(), expected.bytes()) << "trial " << trial;
    }
}

// The pixels a line sets on an empty bitmap in COPY.
PixelModel drawnAlone(int lineWidth, std::uint32_t style, Point a, Point b, kernel::Result& result) {
    TestBitmap bitmap(kEngineWidth, kEngineHeight, 1);
    GraphicContext context = engineContext(bitmap.record(), WriteMode::copy, lineWidth, style);
    result = graphic_drawLine(context, a, b);
    return PixelModel(*bitmap.record());
}

double distanceToSegment(double x, double y, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// The pixel or one of its eight neighbours is set: a band of width 2 lies
// on one side of the ideal line, which the thin line's pixels straddle.
bool touches(const PixelModel& drawn, int x, int y) {
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kEngineHeight - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kEngineWidth - 1); ++nx) {
            if (drawn.bit(0, nx, ny)) return true;
        }
    }
    return false;
}

// The ends of a wide line are cut across it from corners rounded apart,
// which may leave the thin line's last pixel outside.
bool nearAnEnd(int x, int y, Point a, Point b) {
    return std::hypot(x - a.x, y - a.y) < 1.5 || std::hypot(x - b.x, y - b.y) < 1.5;
}

// A wide line covers its thin centre line (to a pixel, but at its ends)
// and nothing farther from it than half its width (with a pixel and a
// half for the rounding of its corners); its dashes lie on it.
TEST(LineEngine, WideLinesCoverTheirCentreLineAndStayWithinHalfTheirWidth) {
    std::mt19937 random(32);
    for (int trial = 0; trial < 300; ++trial) {
        const Point a{pick(random, -40, kEngineWidth + 40), pick(random, -20, kEngineHeight + 20)};
        const Point b{pick(random, -40, kEngineWidth + 40), pick(random, -20, kEngineHeight + 20)};
        if (a.x == b.x || a.y == b.y) continue;
        const int width = pick(random, 2, 9);
        kernel::Result result = kernel::kDone;
        const PixelModel wide = drawnAlone(width, 0xFFFFFFFF, a, b, result);
        ASSERT_EQ(result, kernel::kDone);
        const PixelModel thin = drawnAlone(1, 0xFFFFFFFF, a, b, result);
        const PixelModel dashed = drawnAlone(width, 0xFF00F0F0, a, b, result);
        ASSERT_EQ(result, kernel::kDone);
        for (int y = 0; y < kEngineHeight; ++y) {
            for (int x = 0; x < kEngineWidth; ++x) {
                if (thin.bit(0, x, y)) {
                    ASSERT_TRUE(touches(wide, x, y) || nearAnEnd(x, y, a, b)) << "trial " << trial << " at " << x << ", " << y;
                }
                if (wide.bit(0, x, y)) {
                    ASSERT_LE(distanceToSegment(x, y, a, b), width / 2 + 1.5)
                        << "trial " << trial << " at " << x << ", " << y;
                }
                if (dashed.bit(0, x, y)) {
                    ASSERT_LE(distanceToSegment(x, y, a, b), width / 2 + 2.0)
                        << "trial " << trial << " at " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace graphics::testing::line_engine
