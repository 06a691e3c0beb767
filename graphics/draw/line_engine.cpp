/*
 * Draws pixels, lines and filled polygons into a context's bitmap by cutting the geometry to the
 * clip, building a raster record and recording the changed rectangle. graphic_drawLine picks the
 * path: horizontal and vertical lines become runs or bands, thin slanted ones a line record, wide
 * slanted ones polygons with four corners. The clip functions answer kHandedBack when something is
 * left to draw, kDone when nothing is visible, and outsideClip when the shape leaves the clip
 * while clipping is off. Drawing therefore goes on only after kHandedBack, and the other answers
 * are passed up. The polygon fill and the dash functions do no clipping of their own.
 */
#include "graphics/draw/line_engine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr std::uint32_t kSolid = 0xFFFFFFFF;
// Patterns are read from the highest bit down, so this bit belongs to the first pixel of a line.
constexpr std::uint32_t kFirstBit = 0x80000000;

// numerator / denominator rounded to the nearest integer, halves away from
// zero (denominator not 0).
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    // Moves the sign to the numerator, so that the rounding below has to deal with a positive
    // denominator only.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Doubling both sides adds the half without fractions: 7 / 2 becomes (14 + 2) / 4 = 4.
    // Negative values are rounded as positive ones and negated, so -7 / 2 gives -4, because plain
    // integer division would cut towards zero.
    return numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                          : -((-2 * numerator + denominator) / (2 * denominator));
}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would turn it negative and
// throw the point to the other side.
std::int16_t clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Casts without a range check; the values must already fit 16 bits.
ScreenRect screenRectOf(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)};
}

std::uint8_t colourOf(const GraphicContext& context) { return context.attributes.fgColour; }

// Neither clips nor records the change: the band must be cut beforehand, and the change is
// recorded for the whole line rather than for each dash.
void fillBand(GraphicContext& context, int x, int y, int width, int height) {
    FillRectangleRecord record{context.bitmap,
                               static_cast<std::int16_t>(x),
                               static_cast<std::int16_t>(y),
                               static_cast<std::int16_t>(width),
                               static_cast<std::int16_t>(height),
                               context.mode(),
                               colourOf(context)};
    rasterCall(record);
}

// Lays the dash pattern along a band from `start` over `length` pixels:
// fill(position, run) for every run of 1 bits, the last cut at the end.
template <typename Fill>
void layDashes(std::uint32_t pattern, int start, int length, Fill fill) {
    // A solid pattern becomes one run instead of one for every 32 pixels.
    if (pattern == kSolid) {
        fill(start, length);
        return;
    }
    // Without this return the loop would call fill with runs of length 0.
    if (pattern == 0) return;
    int position = start;
    // Skips leading zeros so that the loop can rely on starting at a 1 bit.
    if ((pattern & kFirstBit) == 0) {
        const int zeros = std::countl_zero(pattern);
        position += zeros;
        pattern = std::rotl(pattern, zeros);
    }
    // The pattern is rotated, not shifted, so it repeats every 32 pixels and a dash that runs over
    // its end stays in one piece. For 0xFF00FF00 from 10 over 20 pixels, the runs are 8 pixels at
    // 10 and, at 26, the 4 that are left before 30.
    while (start + length - position > 0) {
        const int ones = std::countl_one(pattern);
        fill(position, std::min(ones, start + length - position));
        pattern = std::rotl(pattern, ones);
        const int zeros = std::countl_zero(pattern);
        pattern = std::rotl(pattern, zeros);
        position += ones + zeros;
    }
}

// Whether a point lies on the inner side of clip line `side` (0 left, 1
// right, 2 top, 3 bottom; each line inclusive) at value v.
bool insideOf(Point point, int side, int v) {
    switch (side) {
        case 0: return point.x >= v;
        case 1: return point.x <= v;
        case 2: return point.y >= v;
        default: return point.y <= v;
    }
}

// Ordered by the side numbers of insideOf. The lines are the first and last pixels still inside: x
// 10 and width 20 give 10 and 29.
std::array<int, 4> clipLines(const ScreenRect& clip) {
    return {clip.x, clip.x + clip.width - 1, clip.y, clip.y + clip.height - 1};
}

// The point where the edge from p to q crosses clip line `side` at v; the
// other coordinate is interpolated from p.
Point crossing(Point p, Point q, int side, int v) {
    // Callers ask only for edges whose ends lie on different sides of the line, so the divisor is
    // not 0. From (0,0) to (10,5), the crossing at x 4 has y 5 * 4 / 10 = 2. The product is formed
    // in 64 bits so that long edges cannot overflow it.
    if (side < 2) {
        return {v, static_cast<int>(p.y + roundedQuotient(std::int64_t{q.y - p.y} * (v - p.x), q.x - p.x))};
    }
    return {static_cast<int>(p.x + roundedQuotient(std::int64_t{q.x - p.x} * (v - p.y), q.y - p.y)), v};
}

// One pass of the polygon clip against a clip line: the vertices inside,
// and a crossing point for every edge that crosses the line.
int clipPass(const Point* in, int count, Point* out, int side, int v) {
    int emitted = 0;
    const auto emit = [&](Point point) {
        // Points beyond the capacity of the array are dropped rather than written past its end.
        if (emitted < static_cast<int>(kPolygonPoints)) out[emitted++] = point;
    };
    for (int i = 0; i <= count; ++i) {
        if (i > 0) {
            const Point p = in[i - 1];
            const Point q = in[i % count];
            if (insideOf(p, side, v) != insideOf(q, side, v)) emit(crossing(p, q, side, v));
        }
        if (i < count && insideOf(in[i], side, v)) emit(in[i]);
    }
    return emitted;
}

// The dash pattern along a wide slanted line: each dash a wide segment of
// the line, its ends rounded onto the line from its start.
Result drawWideDashedLine(GraphicContext& context, Point a, Point b) {
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    // Dashes are measured along the longer axis, not along the line's true length, so each pattern
    // bit stands for one step in x or in y.
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const auto major = [xMajor](Point p) { return xMajor ? p.x : p.y; };
    const auto minor = [xMajor](Point p) { return xMajor ? p.y : p.x; };
    // The pattern starts at the end with the smaller major coordinate, so swapping a and b does
    // not move the dashes.
    const Point s = major(a) <= major(b) ? a : b;
    const Point e = major(a) <= major(b) ? b : a;
    const std::int64_t majorExtent = major(e) - major(s);
    const std::int64_t minorExtent = minor(e) - minor(s);
    const auto pointAt = [&](int position) {
        // From (0,0) to (20,10), position 5 gives 50 / 20 = 2.5, rounded to 3. The extent is not
        // 0, because graphic_drawLine sends only slanted lines here.
        const int across = minor(s) + static_cast<int>(roundedQuotient((position - major(s)) * minorExtent, majorExtent));
        return xMajor ? Point{position, across} : Point{across, position};
    };
    Result result = kDone;
    // The dashes are laid along the uncut line and clipped one by one, so the clip does not shift
    // the pattern.
    layDashes(context.attributes.lineStyle, major(s), major(e) - major(s) + 1, [&](int position, int length) {
        // layDashes cannot be stopped from inside, so after a refusal the remaining dashes are
        // skipped here. A dash that is merely invisible leaves kDone, and the next ones are still
        // drawn.
        if (result != kDone) return;
        // The slope passed is that of the whole line. The ends of a short dash are rounded and may
        // even coincide, so slopes of their own would tilt the dashes differently.
        const std::array<Point, 4> corners = graphic_wideLineCorners(
            pointAt(position), pointAt(position + length - 1), dy, dx, context.attributes.lineWidth);
        PolygonPoints polygon{corners[0], corners[1], corners[2], corners[3]};
        int count = 4;
        const Result visible = graphic_clipPolygon(context, polygon, count);
        if (visible == kHandedBack) {
            graphic_fillPolygon(context, polygon.data(), count);
        } else {
            result = visible;
        }
    });
    return result;
}

Result drawWideLine(GraphicContext& context, Point a, Point b) {
    const std::array<Point, 4> corners =
        graphic_wideLineCorners(a, b, b.y - a.y, b.x - a.x, context.attributes.lineWidth);
    PolygonPoints polygon{corners[0], corners[1], corners[2], corners[3]};
    int count = 4;
    // Cutting can add corners, so count may be above 4 afterwards, and the fill must use the
    // updated value.
    const Result visible = graphic_clipPolygon(context, polygon, count);
    if (visible != kHandedBack) return visible;
    graphic_fillPolygon(context, polygon.data(), count);
    return kDone;
}

Result drawThinSlantedLine(GraphicContext& context, Point a, Point b) {
    const Result visible = graphic_clipLine(context, a, b);
    if (visible != kHandedBack) return visible;
    // Comes after the clip, so a dashed line that is entirely cut away answers kDone and only a
    // visible one is refused.
    if (!context.solidLines()) return Code::slantedDashes;
    const Point left = a.x <= b.x ? a : b;
    const Point right = a.x <= b.x ? b : a;
    // The record starts at the left end, with extents that are not negative and the vertical
    // direction as a sign. A line from (10,5) to (4,9) starts at (4,9) with extents 6 and 4 and
    // direction -1.
    LineRecord record{context.bitmap,
                      static_cast<std::int16_t>(left.x),
                      static_cast<std::int16_t>(left.y),
                      context.mode(),
                      colourOf(context),
                      static_cast<std::int16_t>(right.x - left.x),
                      static_cast<std::int16_t>(std::abs(right.y - left.y)),
                      static_cast<std::int8_t>(right.y > left.y ? 1 : -1)};
    rasterCall(record);
    graphic_recordChange(context, screenRectOf(left.x, std::min(left.y, right.y), right.x - left.x + 1,
                                               std::abs(right.y - left.y) + 1));
    return kDone;
}

// Horizontal and vertical lines: a thin solid one is one run, any other a
// band of the line width (an even width reaches one pixel further to the
// left or upwards) filled with the dash pattern.
Result drawStraightLine(GraphicContext& context, Point a, Point b) {
    const bool vertical = a.x == b.x;
    const int width = context.attributes.lineWidth;
    // A width of 4 at y 10 starts at 10 - 4 / 2 = 8 and covers rows 8 to 11; a width of 1 stays on
    // its own row.
    const PixelArea band = vertical ? PixelArea{a.x - width / 2, std::min(a.y, b.y), width, std::abs(b.y - a.y) + 1}
                                    : PixelArea{std::min(a.x, b.x), a.y - width / 2, std::abs(b.x - a.x) + 1, width};
    ScreenRect cut{};
    if (const Result visible = graphic_clipArea(context, band, cut); visible != kHandedBack) return visible;
    if (width == 1 && context.solidLines()) {
        if (vertical) {
            // The run records take the distance to the last pixel, one less than the number of
            // pixels.
            VerticalLineRecord run{context.bitmap, cut.x, cut.y, context.mode(), colourOf(context),
                                   static_cast<std::int16_t>(cut.height - 1)};
            rasterCall(run);
        } else {
            HorizontalLineRecord run{context.bitmap, cut.x, cut.y, context.mode(), colourOf(context),
                                     static_cast<std::int16_t>(cut.width - 1)};
            rasterCall(run);
        }
    } else if (vertical) {
        graphic_dashedVerticalLine(context, cut);
    } else {
        graphic_dashedHorizontalLine(context, cut);
    }
    graphic_recordChange(context, cut);
    return kDone;
}

}  // namespace

Result graphic_clipArea(const GraphicContext& context, const PixelArea& area, ScreenRect& cut) {
    const ScreenRect& clip = context.clip;
    // The sums are formed in int, so an area may reach beyond the 16-bit range before it is cut.
    const int left = std::max(area.x, int{clip.x});
    const int top = std::max(area.y, int{clip.y});
    const int right = std::min(area.x + area.width, clip.right());
    const int bottom = std::min(area.y + area.height, clip.bottom());
    const bool whole = left == area.x && top == area.y && right == area.x + area.width &&
                       bottom == area.y + area.height;
    // The clip is tested before emptiness: with clipping off, even an empty area is refused if it
    // lies outside. cut is written only when the answer is kHandedBack.
    if (!context.clipActive && !whole) return Code::outsideClip;
    if (right <= left || bottom <= top) return kDone;
    cut = screenRectOf(left, top, right - left, bottom - top);
    return kHandedBack;
}

Result graphic_drawPixel(GraphicContext& context, Point point) {
    if (!context.clip.contains(point.x, point.y)) return context.clipActive ? kDone : Result{Code::outsideClip};
    PutPixelRecord record{context.bitmap, context.mode(), static_cast<std::int16_t>(point.x),
                          static_cast<std::int16_t>(point.y), colourOf(context)};
    rasterCall(record);
    graphic_recordChange(context, screenRectOf(point.x, point.y, 1, 1));
    return kDone;
}

Result graphic_drawLine(GraphicContext& context, Point a, Point b) {
    const DrawingAttributes& attributes = context.attributes;
    if (attributes.lineWidth == 0 || attributes.lineStyle == 0) return kDone;
    // Must come before the straight case, which also holds for equal points. A single point is
    // drawn as one pixel whatever the line width, and only if the pattern begins with a 1 bit.
    if (a == b) return (attributes.lineStyle & kFirstBit) != 0 ? graphic_drawPixel(context, a) : kDone;
    // Takes out lines with an extent of 0 on either axis, so the slanted paths below can divide by
    // both extents.
    if (a.x == b.x || a.y == b.y) return drawStraightLine(context, a, b);
    if (attributes.lineWidth == 1) return drawThinSlantedLine(context, a, b);
    return context.solidLines() ? drawWideLine(context, a, b) : drawWideDashedLine(context, a, b);
}

Result graphic_clipLine(const GraphicContext& context, Point& a, Point& b) {
    const ScreenRect& clip = context.clip;
    if (clip.contains(a.x, a.y) && clip.contains(b.x, b.y)) return kHandedBack;
    if (!context.clipActive) return Code::outsideClip;
    const std::array<int, 4> lines = clipLines(clip);
    // Each side works on the ends as the sides before it left them. With clip columns 0 to 99, a
    // line from (-10,0) to (10,20) gets the new start (0,10). As soon as both ends lie beyond one
    // line, nothing is visible, though a and b may have been changed by then.
    for (int side = 0; side < 4; ++side) {
        const int v = lines[static_cast<std::size_t>(side)];
        const bool aBeyond = !insideOf(a, side, v);
        const bool bBeyond = !insideOf(b, side, v);
        if (aBeyond && bBeyond) return kDone;
        const Point base = a;
        if (aBeyond) a = crossing(base, b, side, v);
        if (bBeyond) b = crossing(base, b, side, v);
    }
    return kHandedBack;
}

Result graphic_clipPolygon(const GraphicContext& context, PolygonPoints& points, int& count) {
    const ScreenRect& clip = context.clip;
    const bool allInside = std::all_of(points.begin(), points.begin() + count,
                                       [&](Point p) { return clip.contains(p.x, p.y); });
    if (allInside) return kHandedBack;
    if (!context.clipActive) return Code::outsideClip;
    const std::array<int, 4> lines = clipLines(clip);
    // The output of one pass is the input of the next, and points and count are replaced in place.
    // The loop ends early once no vertex is left.
    for (int side = 0; side < 4 && count > 0; ++side) {
        PolygonPoints cut{};
        count = clipPass(points.data(), count, cut.data(), side, lines[static_cast<std::size_t>(side)]);
        points = cut;
    }
    return count > 0 ? kHandedBack : kDone;
}

std::array<Point, 4> graphic_wideLineCorners(Point s, Point e, int dy, int dx, int width) {
    // The corners are built from the left end to the right one, so the order of s and e does not
    // matter. dx and dy must not both be 0, or d below is 0.
    const Point p = s.x <= e.x ? s : e;
    const Point q = s.x <= e.x ? e : s;
    const std::int64_t ax = std::abs(std::int64_t{dx});
    const std::int64_t ay = std::abs(std::int64_t{dy});
    const std::int64_t most = std::max(ax, ay);
    const std::int64_t least = std::min(ax, ay);
    // The offset across the line is (width - 1) / length times the other extent, with the length
    // taken as most + least² / (2 * most) to avoid a square root. For dx 40, dy 30 and width 6, k
    // is 400 and d 4100, which gives ox 3 and oy 4, the same as with the true length 50.
    const std::int64_t k = 2 * most * (width - 1);
    const std::int64_t d = 2 * most * most + least * least;
    const std::int64_t ox = (k * ay + d / 2) / d;
    const std::int64_t oy = (k * ax + d / 2) / d;
    const bool downwards = (std::int64_t{dx} * dy) > 0;
    // The first corner's shift from the end: half the offset, the odd pixel
    // on the side away from the normal.
    const std::int64_t shiftX = downwards ? ox / 2 : -((ox + 1) / 2);
    const std::int64_t shiftY = -((oy + 1) / 2);
    const std::int64_t sideX = downwards ? -ox : ox;
    const auto corner = [](std::int64_t x, std::int64_t y) { return Point{clamp16(x), clamp16(y)}; };
    const Point c0 = corner(p.x + shiftX, p.y + shiftY);
    const Point c1 = corner(q.x + shiftX, q.y + shiftY);
    // The corners go round the outline, as clipping and filling expect. In the example above, from
    // (0,0) to (40,30), they are (1,-2), (41,28), (38,32) and (-2,2).
    return {c0, c1, corner(c1.x + sideX, c1.y + oy), corner(c0.x + sideX, c0.y + oy)};
}

void graphic_fillPolygon(GraphicContext& context, const Point* points, int count) {
    // The fill needs an outline with one chain of edges down each side, listed so that going
    // forward from the top follows the right side. Of several vertices in the top row, the first
    // in the list is found here.
    const auto [lowest, highest] =
        std::minmax_element(points, points + count, [](Point l, Point r) { return l.y < r.y; });
    const int top = lowest->y;
    const int bottom = highest->y;
    // A polygon of a single row has no edges to walk down, so it is drawn as one run between its
    // outermost points.
    if (top == bottom) {
        const auto [leftmost, rightmost] =
            std::minmax_element(points, points + count, [](Point l, Point r) { return l.x < r.x; });
        HorizontalLineRecord run{context.bitmap,  static_cast<std::int16_t>(leftmost->x),
                                 static_cast<std::int16_t>(top), context.mode(), colourOf(context),
                                 static_cast<std::int16_t>(rightmost->x - leftmost->x)};
        rasterCall(run);
        graphic_recordChange(context, screenRectOf(leftmost->x, top, rightmost->x - leftmost->x + 1, 1));
        return;
    }
    const auto previous = [count](int i) { return (i + count - 1) % count; };
    const auto next = [count](int i) { return (i + 1) % count; };
    const int topIndex = static_cast<int>(lowest - points);
    // A top row that runs over the end of the list back to its start.
    int leftStart = topIndex;
    // With the rows 0, 5, 5, 0 the top row consists of the last and the first vertex: leftStart
    // becomes 3 and rightStart stays 0.
    if (topIndex == 0 && points[count - 1].y == top) {
        leftStart = count - 1;
        while (leftStart > 0 && points[leftStart - 1].y == top) --leftStart;
    }
    int rightStart = topIndex;
    while (rightStart + 1 < count && points[rightStart + 1].y == top) ++rightStart;

    std::array<PolygonEdge, kPolygonPoints> edges{};
    int edgeCount = 0;
    // Enters the end point of each edge from the top row down to the first vertex in the bottom
    // row; the start point is carried by the record. The count of entered points bounds the loop.
    // The extreme x serves only the changed rectangle.
    const auto walk = [&](int from, auto step, int& extremeX, bool leftmost) {
        int entered = 0;
        for (int i = step(from); entered < count; i = step(i)) {
            edges[static_cast<std::size_t>(edgeCount++)] =
                PolygonEdge{0, static_cast<std::int16_t>(points[i].x), static_cast<std::int16_t>(points[i].y), {}};
            extremeX = leftmost ? std::min(extremeX, points[i].x) : std::max(extremeX, points[i].x);
            ++entered;
            if (points[i].y == bottom) break;
        }
        return entered;
    };
    int left = points[leftStart].x;
    int right = points[rightStart].x;
    // The left walk must come first, because both fill the same array and the record tells the
    // chains apart only by their counts. For (10,0), (20,10), (5,6) the left chain is (5,6),
    // (20,10) and the right one just (20,10).
    const int leftEdges = walk(leftStart, previous, left, true);
    const int rightEdges = walk(rightStart, next, right, false);
    // The record points into the local edges array, so it is usable only until this function
    // returns.
    PolygonFillRecord record{context.bitmap,
                             context.mode(),
                             colourOf(context),
                             static_cast<std::uint16_t>(leftEdges),
                             static_cast<std::uint16_t>(rightEdges),
                             {static_cast<std::int16_t>(points[leftStart].x), static_cast<std::int16_t>(top)},
                             {static_cast<std::int16_t>(points[rightStart].x), static_cast<std::int16_t>(top)},
                             edges.data()};
    rasterCall(record);
    graphic_recordChange(context, screenRectOf(left, top, right - left + 1, bottom - top + 1));
}

// The pattern runs along x and each dash takes the full height of the band. The caller cuts the
// band and records the change, as drawStraightLine does.
void graphic_dashedHorizontalLine(GraphicContext& context, const ScreenRect& band) {
    layDashes(context.attributes.lineStyle, band.x, band.width,
              [&](int x, int length) { fillBand(context, x, band.y, length, band.height); });
}

// The same with the axes exchanged: the pattern starts at the top of the band and runs down, each
// dash as wide as the band.
void graphic_dashedVerticalLine(GraphicContext& context, const ScreenRect& band) {
    layDashes(context.attributes.lineStyle, band.y, band.height,
              [&](int y, int length) { fillBand(context, band.x, y, band.width, length); });
}

}  // namespace graphics
