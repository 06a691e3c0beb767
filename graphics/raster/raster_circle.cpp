// Entry 10: the arc of a circle, one pixel wide, in the record's mode and
// colour. The arc is one of the quadrant sets Graphic - Circle accepts,
// given by its start and end point (counter-clockwise on the screen) or as
// the whole circle. Every pixel of the arc is drawn exactly once, so that
// an exclusive-or circle drawn twice leaves the bitmap as it was.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/raster/plane_drawing.h"
#include "graphics/raster/raster.h"

namespace graphics {
namespace {

using namespace plane_drawing;

// Quadrant bits as Graphic - Circle numbers them (y grows downwards).
constexpr std::uint8_t kUpperRight = 1;
constexpr std::uint8_t kLowerRight = 2;
constexpr std::uint8_t kLowerLeft = 4;
constexpr std::uint8_t kUpperLeft = 8;

// The quarter turns counter-clockwise from the right-hand axis point, and
// the quadrant that follows each of them.
int quarterOf(int dx, int dy) {
    if (dx > 0) return 0;
    if (dy < 0) return 1;
    if (dx < 0) return 2;
    return 3;
}
constexpr std::uint8_t kQuadrantAfter[4] = {kUpperRight, kUpperLeft, kLowerLeft, kLowerRight};

std::uint8_t quadrantsOf(const CircleRecord& record) {
    if (record.fullCircle != 0) return kUpperRight | kLowerRight | kLowerLeft | kUpperLeft;
    int quarter = quarterOf(record.startX - record.centreX, record.startY - record.centreY);
    const int end = quarterOf(record.endX - record.centreX, record.endY - record.centreY);
    std::uint8_t quadrants = 0;
    do {
        quadrants = static_cast<std::uint8_t>(quadrants | kQuadrantAfter[quarter]);
        quarter = (quarter + 1) % 4;
    } while (quarter != end);
    return quadrants;
}

// The axis points belong to both quadrants beside them.
bool onArc(int dx, int dy, std::uint8_t quadrants) {
    return ((quadrants & kUpperRight) != 0 && dx >= 0 && dy <= 0) ||
           ((quadrants & kLowerRight) != 0 && dx >= 0 && dy >= 0) ||
           ((quadrants & kLowerLeft) != 0 && dx <= 0 && dy >= 0) ||
           ((quadrants & kUpperLeft) != 0 && dx <= 0 && dy <= 0);
}

// The circle's pixels relative to its centre, each once: the midpoint
// steps of one octant mirrored into the other seven.
std::vector<std::pair<int, int>> circlePixels(int r) {
    std::vector<std::pair<int, int>> pixels;
    int x = 0;
    int y = r;
    int error = 1 - r;
    while (x <= y) {
        for (const auto& [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
            pixels.insert(pixels.end(), {{a, b}, {-a, b}, {a, -b}, {-a, -b}});
        }
        ++x;
        if (error < 0) {
            error += 2 * x + 1;
        } else {
            --y;
            error += 2 * (x - y) + 1;
        }
    }
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

}  // namespace

void raster_circle(CircleRecord& record) {
    if (record.radiusX < 0) return;
    const std::uint8_t quadrants = quadrantsOf(record);
    const std::vector<std::pair<int, int>> pixels = circlePixels(record.radiusX);
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (const auto& [dx, dy] : pixels) {
            const int x = record.centreX + dx;
            const int y = record.centreY + dy;
            if (onArc(dx, dy, quadrants) && inside(bitmap, x, y)) pixel<Mode>(bitmap, x, y, record.colour);
        }
    });
}

}  // namespace graphics
