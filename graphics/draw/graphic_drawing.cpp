// The drawing methods of Graphic (module 14): Clear, Line, LineList,
// Rectangle and PutImage on the current context, with the clip rule: with
// clipping in force whatever falls outside the clip is cut away; without
// it a drawing must lie wholly inside the clip, else 2462 and nothing is
// drawn. Line styles are solid (the style setter is not built), so lines
// draw no dashes; a wide line that is neither horizontal nor vertical is
// filled as the quadrilateral of its corners, row by row.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "graphics/draw/graphic_context.h"
#include "graphics/text/image.h"
#include "graphics/draw/line_lists.h"
#include "graphics/packed_record.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kClearName{kSource, "Graphic - Clear"};
constexpr OperationName kLineName{kSource, "Graphic - Line"};
constexpr OperationName kLineListName{kSource, "Graphic - LineList"};
constexpr OperationName kRectangleName{kSource, "Graphic - Rectangle"};
constexpr OperationName kPutImageName{kSource, "Graphic - PutImage"};

constexpr std::uint8_t kOutline = 1;

std::span<const LineList> lineLists;

struct Point {
    int x;
    int y;
};

ScreenRect rectOf(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)};
}

// The part of `area` that may be drawn: cut to the clip while clipping is
// in force; otherwise the whole area, which must lie inside the clip.
Result clipArea(const GraphicContext& context, ScreenRect& area) {
    if (context.clipActive) {
        area = intersection(area, context.clip);
        return kDone;
    }
    return liesInside(area, context.clip) ? kDone : Result{Code::outsideClip};
}

void fillIn(GraphicContext& context, const ScreenRect& area, std::uint8_t mode, std::uint8_t colour) {
    FillRectangleRecord record{context.bitmap, area.x, area.y, area.width, area.height, mode, colour};
    rasterCall(record);
}

void fill(GraphicContext& context, const ScreenRect& area) {
    fillIn(context, area, context.mode(), context.attributes.fgColour);
}

Result drawPixel(GraphicContext& context, Point point) {
    if (!context.clip.contains(point.x, point.y)) return context.clipActive ? kDone : Result{Code::outsideClip};
    PutPixelRecord record{context.bitmap, context.mode(), static_cast<std::int16_t>(point.x),
                          static_cast<std::int16_t>(point.y), context.attributes.fgColour};
    rasterCall(record);
    return kDone;
}

// Horizontal and vertical lines are bands of the line width; an even width
// reaches one pixel further to the left or upwards.
Result drawStraightLine(GraphicContext& context, Point a, Point b) {
    const int width = context.attributes.lineWidth;
    ScreenRect band = a.x == b.x ? rectOf(a.x - width / 2, std::min(a.y, b.y), width, std::abs(b.y - a.y) + 1)
                                 : rectOf(std::min(a.x, b.x), a.y - width / 2, std::abs(b.x - a.x) + 1, width);
    if (const Result refused = clipArea(context, band); refused != kDone) return refused;
    if (!band.isEmpty()) fill(context, band);
    return kDone;
}

int roundedQuotient(int numerator, int denominator) {
    const int half = std::abs(denominator) / 2;
    const int sign = (numerator < 0) != (denominator < 0) ? -1 : 1;
    return sign * ((std::abs(numerator) + half) / std::abs(denominator));
}

bool outsideOnSide(Point point, int side, int limit) {
    switch (side) {
        case 0: return point.x < limit;
        case 1: return point.x > limit;
        case 2: return point.y < limit;
        default: return point.y > limit;
    }
}

// Moves an end beyond a clip line onto it; the other coordinate is
// interpolated from `a`, rounded half away from zero.
void moveOntoLine(Point& end, Point a, Point b, int side, int limit) {
    if (side < 2) {
        end = {limit, a.y + roundedQuotient((b.y - a.y) * (limit - a.x), b.x - a.x)};
    } else {
        end = {a.x + roundedQuotient((b.x - a.x) * (limit - a.y), b.y - a.y), limit};
    }
}

// Cuts a segment to the clip; answers 1 with the visible part, 0 when
// nothing is visible, 2462 when clipping is off and an end lies outside.
Result clipLine(const GraphicContext& context, Point& a, Point& b) {
    const ScreenRect& clip = context.clip;
    if (clip.contains(a.x, a.y) && clip.contains(b.x, b.y)) return kHandedBack;
    if (!context.clipActive) return Code::outsideClip;
    const std::array<int, 4> limits{clip.x, clip.right() - 1, clip.y, clip.bottom() - 1};
    for (int side = 0; side < 4; ++side) {
        const int limit = limits[static_cast<std::size_t>(side)];
        const bool aOutside = outsideOnSide(a, side, limit);
        const bool bOutside = outsideOnSide(b, side, limit);
        if (aOutside && bOutside) return kDone;
        const Point base = a;
        if (aOutside) moveOntoLine(a, base, b, side, limit);
        if (bOutside) moveOntoLine(b, base, b, side, limit);
    }
    return kHandedBack;
}

Result drawThinLine(GraphicContext& context, Point a, Point b) {
    const Result visible = clipLine(context, a, b);
    if (visible != kHandedBack) return visible;
    const Point left = a.x <= b.x ? a : b;
    const Point right = a.x <= b.x ? b : a;
    LineRecord record{context.bitmap,
                      static_cast<std::int16_t>(left.x),
                      static_cast<std::int16_t>(left.y),
                      context.mode(),
                      context.attributes.fgColour,
                      static_cast<std::int16_t>(right.x - left.x),
                      static_cast<std::int16_t>(std::abs(right.y - left.y)),
                      static_cast<std::int8_t>(right.y > left.y ? 1 : -1)};
    rasterCall(record);
    return kDone;
}

// The corners of a wide segment, clockwise on the screen: (w - 1) times the
// unit normal, with 1 / sqrt(M^2 + m^2) taken as 2M / (2M^2 + m^2).
std::array<Point, 4> wideLineCorners(Point a, Point b, int width) {
    const Point p = a.x <= b.x ? a : b;
    const Point q = a.x <= b.x ? b : a;
    const long dx = std::abs(q.x - p.x);
    const long dy = std::abs(q.y - p.y);
    const long major = std::max(dx, dy);
    const long minor = std::min(dx, dy);
    const long k = 2 * major * (width - 1);
    const long d = 2 * major * major + minor * minor;
    const int ox = static_cast<int>((k * dy + d / 2) / d);
    const int oy = static_cast<int>((k * dx + d / 2) / d);
    if (q.y > p.y) {
        const Point c0{p.x + ox / 2, p.y - (oy + 1) / 2};
        const Point c1{q.x + ox / 2, q.y - (oy + 1) / 2};
        return {c0, c1, Point{c1.x - ox, c1.y + oy}, Point{c0.x - ox, c0.y + oy}};
    }
    const Point c0{p.x - (ox + 1) / 2, p.y - (oy + 1) / 2};
    const Point c1{q.x - (ox + 1) / 2, q.y - (oy + 1) / 2};
    return {c0, c1, Point{c1.x + ox, c1.y + oy}, Point{c0.x + ox, c0.y + oy}};
}

// Fills a convex polygon row by row between its leftmost and rightmost edge
// crossings, held to the clip by the clip rule.
Result fillConvex(GraphicContext& context, const std::array<Point, 4>& corners) {
    const auto [top, bottom] =
        std::minmax_element(corners.begin(), corners.end(), [](Point l, Point r) { return l.y < r.y; });
    const auto [leftmost, rightmost] =
        std::minmax_element(corners.begin(), corners.end(), [](Point l, Point r) { return l.x < r.x; });
    ScreenRect bounds = rectOf(leftmost->x, top->y, rightmost->x - leftmost->x + 1, bottom->y - top->y + 1);
    if (const Result refused = clipArea(context, bounds); refused != kDone) return refused;
    for (int y = top->y; y <= bottom->y; ++y) {
        int first = rightmost->x;
        int last = leftmost->x;
        for (std::size_t edge = 0; edge < corners.size(); ++edge) {
            const Point p = corners[edge];
            const Point q = corners[(edge + 1) % corners.size()];
            if (y < std::min(p.y, q.y) || y > std::max(p.y, q.y)) continue;
            const int x = p.y == q.y ? p.x : p.x + roundedQuotient((q.x - p.x) * (y - p.y), q.y - p.y);
            const int other = p.y == q.y ? q.x : x;
            first = std::min({first, x, other});
            last = std::max({last, x, other});
        }
        const ScreenRect row = intersection(rectOf(first, y, last - first + 1, 1), bounds);
        if (!row.isEmpty()) fill(context, row);
    }
    return kDone;
}

Result drawLine(GraphicContext& context, Point a, Point b) {
    const DrawingAttributes& attributes = context.attributes;
    if (attributes.lineWidth == 0 || attributes.lineStyle == 0) return kDone;
    if (a.x == b.x && a.y == b.y) return (attributes.lineStyle & 0x80000000u) != 0 ? drawPixel(context, a) : kDone;
    if (a.x == b.x || a.y == b.y) return drawStraightLine(context, a, b);
    if (attributes.lineWidth == 1) return drawThinLine(context, a, b);
    return fillConvex(context, wideLineCorners(a, b, attributes.lineWidth));
}

Point pointAt(const GraphicContext& context, const PackedRecord& record, std::size_t offset) {
    return {record.i16(offset) + context.originX, record.i16(offset + 2) + context.originY};
}

Result clear(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, false, context); refused != kDone) return refused;
    if (!context->clip.isEmpty()) {
        fillIn(*context, context->clip, WriteMode::copy, context->attributes.bgColour);
    }
    return kDone;
}

Result line(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    return drawLine(*context, pointAt(*context, record, 0), pointAt(*context, record, 4));
}

Result lineList(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const std::int16_t count = record.i16(0);
    const std::uint32_t list = record.u32(2);
    if (list >= lineLists.size() || count < 0 || static_cast<std::size_t>(count) > lineLists[list].size()) {
        return Code::noArgument;
    }
    for (const LineSegment& segment : lineLists[list].first(static_cast<std::size_t>(count))) {
        const Point a{segment.x1 + context->originX, segment.y1 + context->originY};
        const Point b{segment.x2 + context->originX, segment.y2 + context->originY};
        if (const Result failed = drawLine(*context, a, b); failed != kDone) return failed;
    }
    return kDone;
}

// The four bands of an outline in the line width: the corners belong to the
// top and bottom bands.
std::array<ScreenRect, 4> outlineBands(const ScreenRect& area, int lineWidth) {
    const int w = area.width;
    const int h = area.height;
    const int bottomHeight = std::min(h - lineWidth, lineWidth);
    const int rightWidth = std::min(w - lineWidth, lineWidth);
    const int sideHeight = h - 2 * lineWidth;
    const ScreenRect none{0, 0, 0, 0};
    return {rectOf(area.x, area.y, w, std::min(lineWidth, h)),
            h > lineWidth ? rectOf(area.x, area.y + h - bottomHeight, w, bottomHeight) : none,
            sideHeight > 0 ? rectOf(area.x, area.y + lineWidth, std::min(w, lineWidth), sideHeight) : none,
            sideHeight > 0 && w > lineWidth
                ? rectOf(area.x + w - rightWidth, area.y + lineWidth, rightWidth, sideHeight)
                : none};
}

Result drawOutline(GraphicContext& context, const ScreenRect& area) {
    if (context.attributes.lineWidth == 0 || context.attributes.lineStyle == 0) return kDone;
    if (!context.clipActive && !liesInside(area, context.clip)) return Code::outsideClip;
    for (ScreenRect band : outlineBands(area, context.attributes.lineWidth)) {
        if (context.clipActive) band = intersection(band, context.clip);
        if (!band.isEmpty()) fill(context, band);
    }
    return kDone;
}

Result drawFilled(GraphicContext& context, ScreenRect area) {
    if (const Result refused = clipArea(context, area); refused != kDone) return refused;
    if (!area.isEmpty()) {
        const DrawingAttributes& attributes = context.attributes;
        PatternFillRecord record{context.bitmap,       area.x,
                                 area.y,               area.width,
                                 area.height,          context.mode(),
                                 attributes.fgColour,  attributes.bgColour,
                                 attributes.fillPattern.data()};
        rasterCall(record);
    }
    return kDone;
}

Result rectangle(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const ScreenRect area =
        rectOf(record.i16(1) + context->originX, record.i16(3) + context->originY, record.i16(5), record.i16(7));
    if (area.width < 0 || area.height < 0) return Code::badSize;
    if (area.isEmpty()) return kDone;
    return record.u8(0) == kOutline ? drawOutline(*context, area) : drawFilled(*context, area);
}

Result putImage(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const std::int16_t number = record.i16(4);
    std::array<std::uint8_t, kImageInfoBytes> info{};
    if (const Result failed = image_getInfo(number, argumentOf(info.data())); isFailure(failed)) return failed;
    const ImageDefinition& image = *installedImage(number);
    if (context->unitsPerPixelX * image.pixelHeight != context->unitsPerPixelY * image.pixelWidth) {
        return Code::pixelShape;
    }
    const Point at = pointAt(*context, record, 0);
    ScreenRect area = rectOf(at.x, at.y, image.width, image.height);
    if (const Result refused = clipArea(*context, area); refused != kDone) return refused;
    if (area.isEmpty()) return kDone;
    ImagePlaneRequest plane{0, nullptr, 0};
    if (const Result failed = image_getImage(number, argumentOf(&plane)); isFailure(failed)) return failed;
    const std::uint8_t fg = context->attributes.fgColour;
    const std::uint8_t bg = context->attributes.bgColour;
    if (plane.content == PlaneContent::data) {
        MonoImageRecord drawing{context->bitmap,
                               area.x,
                               area.y,
                               context->mode(),
                               fg,
                               bg,
                               plane.data,
                               static_cast<std::int16_t>(area.x - at.x),
                               static_cast<std::int16_t>(area.y - at.y),
                               area.width,
                               area.height,
                               static_cast<std::int16_t>((image.width + 7) / 8)};
        rasterCall(drawing);
    } else if (plane.content == PlaneContent::allOnes || plane.content == PlaneContent::allZeros) {
        fillIn(*context, area, context->mode(), plane.content == PlaneContent::allOnes ? fg : bg);
    }
    ModifiedRectangleRecord changed{context->bitmap, area};
    rasterCall(changed);
    return kDone;
}

}  // namespace

void graphic_useLineLists(std::span<const LineList> lists) { lineLists = lists; }

Result graphic_clear(Instance instance, Argument argument) {
    return report(clear(instance, argument), kClearName, instance, argument);
}

Result graphic_line(Instance instance, Argument argument) {
    return report(line(instance, argument), kLineName, instance, argument);
}

Result graphic_lineList(Instance instance, Argument argument) {
    return report(lineList(instance, argument), kLineListName, instance, argument);
}

Result graphic_rectangle(Instance instance, Argument argument) {
    return report(rectangle(instance, argument), kRectangleName, instance, argument);
}

Result graphic_putImage(Instance instance, Argument argument) {
    return report(putImage(instance, argument), kPutImageName, instance, argument);
}

}  // namespace graphics
