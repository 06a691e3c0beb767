// Graphic's lines and shapes: Clear, PutPixel, Line, LineList, Lineto,
// Linerel, PolyLine, Rectangle and Circle on the current context. Each
// converts its values from the context's coordinate type, applies the clip
// rule, draws through the raster operations or the line engine and records
// the rectangles it changed.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/line_engine.h"
#include "graphics/draw/line_lists.h"
#include "graphics/packed_record.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kClearName{kSource, "Graphic - Clear"};
constexpr OperationName kPutPixelName{kSource, "Graphic - PutPixel"};
constexpr OperationName kLineName{kSource, "Graphic - Line"};
constexpr OperationName kLineListName{kSource, "Graphic - LineList"};
constexpr OperationName kLinetoName{kSource, "Graphic - Lineto"};
constexpr OperationName kLinerelName{kSource, "Graphic - Linerel"};
constexpr OperationName kCircleName{kSource, "Graphic - Circle"};
constexpr OperationName kRectangleName{kSource, "Graphic - Rectangle"};
constexpr OperationName kPolyLineName{kSource, "Graphic - PolyLine"};

constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kDrawnCircle = 1;
// PolyLine converts its points into a buffer of this many.
constexpr std::size_t kPolyLinePoints = 101;

// Views only: the tables handed to graphic_useLineLists and graphic_usePointLists must outlive
// their use here. A list's number is its index, and until a table is set every number is refused
// with 2409.
std::span<const LineList> lineLists;
std::span<const PointList> pointLists;

Point pointAt(const GraphicContext& context, const PackedRecord& record, std::size_t offset) {
    return graphic_toBitmap(context, record.i16(offset), record.i16(offset + 2));
}

// Keeps the low 16 bits without a range check, so 40000 turns into -25536. Clip tests therefore
// have to run on the 32-bit values, before narrowing.
std::int16_t to16(int value) { return static_cast<std::int16_t>(value); }

// The current position moves only once the line has succeeded; after a refusal it stays where it
// was, and the next Lineto starts from the same point. Both points are bitmap pixels with the
// origin already included.
Result lineto(GraphicContext& context, Point end) {
    if (const Result failed = graphic_drawLine(context, {context.posX, context.posY}, end); failed != kDone) {
        return failed;
    }
    context.posX = to16(end.x);
    context.posY = to16(end.y);
    return kDone;
}

Result lineList(GraphicContext& context, const PackedRecord& record) {
    const std::int16_t count = record.i16(0);
    const std::uint32_t list = record.u32(2);
    // Comes before the length test, where the cast would make a negative count huge and the answer
    // 2409 instead of 2419.
    if (count < 0) return Code::badSize;
    if (list >= lineLists.size() || static_cast<std::size_t>(count) > lineLists[list].size()) return Code::noArgument;
    // Each segment meets the clip rule by itself. The first failure ends the list, but the
    // segments before it stay drawn and recorded: a refusal at the third leaves two on the bitmap.
    for (const LineSegment& segment : lineLists[list].first(static_cast<std::size_t>(count))) {
        const Result failed = graphic_drawLine(context, graphic_toBitmap(context, segment.x1, segment.y1),
                                               graphic_toBitmap(context, segment.x2, segment.y2));
        if (failed != kDone) return failed;
    }
    return kDone;
}

// ---- PolyLine ----

RasterPoint rasterPoint(Point point) { return {to16(point.x), to16(point.y)}; }

// The bounding box of what a polyline drew.
class DrawnBox {
public:
    void add(Point point) {
        left_ = std::min(left_, point.x);
        top_ = std::min(top_, point.y);
        right_ = std::max(right_, point.x);
        bottom_ = std::max(bottom_, point.y);
    }
    // Both edge pixels belong to the box, hence the + 1: left 3 and right 7 give a width of 5. At
    // least one point must have been added, as the starting values make no rectangle.
    ScreenRect rect() const { return {to16(left_), to16(top_), to16(right_ - left_ + 1), to16(bottom_ - top_ + 1)}; }

private:
    // The limits start crossed over, so that the first point added sets all four.
    int left_ = std::numeric_limits<int>::max();
    int top_ = std::numeric_limits<int>::max();
    int right_ = std::numeric_limits<int>::min();
    int bottom_ = std::numeric_limits<int>::min();
};

void drawPolyLineRun(GraphicContext& context, const RasterPoint* points, std::size_t count) {
    PolyLineRecord record{context.bitmap, context.mode(), context.attributes.fgColour, static_cast<std::int16_t>(count),
                          points};
    rasterCall(record);
}

// A clipped piece between two points outside the clip, as one thin line.
void drawPiece(GraphicContext& context, Point a, Point b) {
    // Both ends are already cut to the clip, so narrowing loses nothing. The lengths passed are
    // distances, one less than the pixels covered: a run from x 3 to x 7 passes 4, and a piece of
    // a single pixel goes through the horizontal case with 0.
    const std::uint8_t colour = context.attributes.fgColour;
    if (a.y == b.y) {
        HorizontalLineRecord run{context.bitmap, to16(std::min(a.x, b.x)), to16(a.y), context.mode(), colour,
                                 to16(std::abs(b.x - a.x))};
        rasterCall(run);
    } else if (a.x == b.x) {
        VerticalLineRecord run{context.bitmap, to16(a.x), to16(std::min(a.y, b.y)), context.mode(), colour,
                               to16(std::abs(b.y - a.y))};
        rasterCall(run);
    } else {
        // The operation takes its line from left to right, with the vertical direction as a
        // separate sign. From (9,2) to (4,5) it starts at (4,5) and gets 5 across, 3 down and -1,
        // since the right end lies higher.
        const Point left = a.x < b.x ? a : b;
        const Point right = a.x < b.x ? b : a;
        LineRecord line{context.bitmap, to16(left.x), to16(left.y), context.mode(), colour, to16(right.x - left.x),
                        to16(std::abs(right.y - left.y)), static_cast<std::int8_t>(right.y > left.y ? 1 : -1)};
        rasterCall(line);
    }
}

// With clipping in force: runs of points inside the clip (with the points
// where the polyline enters and leaves it) go to the polyline operation
// whole; pieces that only cross the clip are drawn alone.
void drawClippedPolyLine(GraphicContext& context, const Point* points, std::size_t count) {
    // A run cannot outgrow the buffer: besides points inside the clip it holds at most one entry
    // and one exit point, each standing in for an outside neighbour, so it is never longer than
    // the polyline, which polyLine limits to 101 points.
    std::array<RasterPoint, kPolyLinePoints> run{};
    std::size_t runLength = 0;
    DrawnBox box;
    bool piecesAfterRun = false;
    const auto inside = [&](Point p) { return context.clip.contains(p.x, p.y); };
    const auto join = [&](Point p) {
        run[runLength++] = rasterPoint(p);
        box.add(p);
    };
    // The box is never reset, so each record covers everything drawn so far, including pieces
    // drawn alone since the last one. That is why the flag can be cleared here.
    const auto closeRun = [&]() {
        drawPolyLineRun(context, run.data(), runLength);
        graphic_recordChange(context, box.rect());
        runLength = 0;
        piecesAfterRun = false;
    };
    // The loop joins only the end of a segment that starts inside, so a first point inside the
    // clip has to open the run here.
    if (inside(points[0])) join(points[0]);
    for (std::size_t i = 1; i < count; ++i) {
        const bool fromInside = inside(points[i - 1]);
        const bool toInside = inside(points[i]);
        // Copies, because the clipping moves them to the clip's edge while the next segment must
        // still start from the original point.
        Point a = points[i - 1];
        Point b = points[i];
        if (fromInside && toInside) {
            join(b);
        } else if (graphic_clipLine(context, a, b) == kHandedBack) {
            if (!fromInside && !toInside) {
                drawPiece(context, a, b);
                box.add(a);
                box.add(b);
                piecesAfterRun = true;
            } else if (toInside) {
                // Entering the clip opens a new run; the buffer is empty here, since leaving
                // closes the run before. With a clip of 0 to 9 both ways, the points (-5,5),
                // (5,5), (15,5) give (0,5) and (5,5) here, then (9,5) on leaving: one run of three
                // points and a changed rectangle 10 wide and 1 high.
                join(a);
                join(b);
            } else {
                join(b);
                closeRun();
            }
        }
    }
    // A polyline that ends inside the clip still has its run open. If pieces were drawn alone
    // after the last run, or there was no run, their area has not been recorded yet.
    if (runLength > 0) closeRun();
    if (piecesAfterRun) graphic_recordChange(context, box.rect());
}

Result polyLine(GraphicContext& context, const PackedRecord& record) {
    // Read as unsigned, so a count of -1 becomes 65535 and is refused with 2419 as too large.
    const auto count = static_cast<std::uint16_t>(record.i16(0));
    const std::uint32_t list = record.u32(2);
    if (count > kPolyLinePoints) return Code::badSize;
    if (list >= pointLists.size() || count > pointLists[list].size()) return Code::noArgument;
    // Stands after the argument checks, so a bad count or list is refused even when nothing would
    // be drawn. Other widths, dashed lines and fewer than two points succeed without drawing; the
    // code below relies on at least two points.
    if (context.attributes.lineWidth != 1 || !context.solidLines() || count < 2) return kDone;
    std::array<Point, kPolyLinePoints> points{};
    for (std::size_t i = 0; i < count; ++i) {
        const RasterPoint given = pointLists[list][i];
        points[i] = graphic_toBitmap(context, given.x, given.y);
    }
    if (context.clipActive) {
        drawClippedPolyLine(context, points.data(), count);
        return kDone;
    }
    const auto [left, right] = std::minmax_element(points.begin(), points.begin() + count,
                                                   [](Point a, Point b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(points.begin(), points.begin() + count,
                                                   [](Point a, Point b) { return a.y < b.y; });
    // Without clipping the box of all points must lie inside the clip, which settles the refusal
    // before the first pixel is drawn. It is worked out in 32 bits, and the points are narrowed
    // only after it has passed.
    const PixelArea box{left->x, top->y, right->x - left->x + 1, bottom->y - top->y + 1};
    ScreenRect inside{};
    if (const Result refused = graphic_clipArea(context, box, inside); refused != kHandedBack) return refused;
    std::array<RasterPoint, kPolyLinePoints> pixels{};
    std::transform(points.begin(), points.begin() + count, pixels.begin(), rasterPoint);
    drawPolyLineRun(context, pixels.data(), count);
    graphic_recordChange(context, inside);
    return kDone;
}

// ---- Rectangle ----

// The four bands of an outline in the line width: the corners belong to the
// top and bottom bands; each band starts its dashes afresh.
Result drawBandedOutline(GraphicContext& context, const PixelArea& area) {
    // The bands never overlap, so no pixel is combined with the bitmap twice. For line width 3 and
    // an area 10 by 8, the top takes rows 0 to 2, the bottom rows 5 to 7 and the sides rows 3 and
    // 4, in columns 0 to 2 and 7 to 9. With height 4 the bottom band shrinks to one row and there
    // are no sides.
    const int lineWidth = context.attributes.lineWidth;
    const int w = area.width;
    const int h = area.height;
    const int sideHeight = h - 2 * lineWidth;
    const auto band = [&](const PixelArea& part, bool alongX) {
        ScreenRect cut{};
        // drawOutline has already applied the clip rule to the whole area, so a band turned down
        // here merely has no visible part; it is skipped and the others are still drawn.
        if (graphic_clipArea(context, part, cut) != kHandedBack) return;
        if (alongX) {
            graphic_dashedHorizontalLine(context, cut);
        } else {
            graphic_dashedVerticalLine(context, cut);
        }
        graphic_recordChange(context, cut);
    };
    band({area.x, area.y, w, std::min(lineWidth, h)}, true);
    if (h > lineWidth) {
        const int bottomHeight = std::min(h - lineWidth, lineWidth);
        band({area.x, area.y + h - bottomHeight, w, bottomHeight}, true);
    }
    if (sideHeight > 0) {
        band({area.x, area.y + lineWidth, std::min(w, lineWidth), sideHeight}, false);
        if (w > lineWidth) {
            const int rightWidth = std::min(w - lineWidth, lineWidth);
            band({area.x + w - rightWidth, area.y + lineWidth, rightWidth, sideHeight}, false);
        }
    }
    return kDone;
}

// A thin solid outline lying inside the clip: two rows and two columns.
void drawThinOutline(GraphicContext& context, const PixelArea& area) {
    // Nothing is cut here, so the caller must have found the whole area inside the clip, with both
    // sizes above 0. Each row and column is recorded by itself, which keeps the untouched interior
    // out of the changed areas.
    const std::uint8_t colour = context.attributes.fgColour;
    const auto row = [&](int y) {
        HorizontalLineRecord run{context.bitmap, to16(area.x), to16(y), context.mode(), colour, to16(area.width - 1)};
        rasterCall(run);
        graphic_recordChange(context, {to16(area.x), to16(y), to16(area.width), 1});
    };
    const auto column = [&](int x) {
        // The rows own the corners, so a column covers height - 2 pixels and passes one less as
        // its length. For height 5 that is three pixels from y + 1 on, a length of 2 and a changed
        // rectangle 3 high.
        VerticalLineRecord run{context.bitmap, to16(x), to16(area.y + 1), context.mode(), colour,
                               to16(area.height - 3)};
        rasterCall(run);
        graphic_recordChange(context, {to16(x), to16(area.y + 1), 1, to16(area.height - 2)});
    };
    row(area.y);
    // The guards keep small outlines from drawing a line twice: height 1 gives a single row,
    // height 2 two rows without columns, and width 1 a single column between the rows.
    if (area.height >= 2) row(area.y + area.height - 1);
    if (area.height >= 3) {
        column(area.x);
        if (area.width >= 2) column(area.x + area.width - 1);
    }
}

Result drawOutline(GraphicContext& context, const PixelArea& area) {
    // Checked before the clip, so an outline without a visible line succeeds even where it would
    // lie outside.
    if (context.attributes.lineWidth == 0 || context.attributes.lineStyle == 0) return kDone;
    ScreenRect visible{};
    const Result clipped = graphic_clipArea(context, area, visible);
    if (clipped != kHandedBack) return clipped;
    // Only an uncut outline may take the thin path, which draws whole rows and columns. With
    // clipping in force even a solid line of width 1 goes through the bands, which are cut one by
    // one.
    if (!context.clipActive && context.attributes.lineWidth == 1 && context.solidLines()) {
        drawThinOutline(context, area);
        return kDone;
    }
    return drawBandedOutline(context, area);
}

// Fills the visible part with the context's pattern in both its colours; line width and dash
// pattern play no part, so a width of 0 still fills.
Result drawFilled(GraphicContext& context, const PixelArea& area) {
    ScreenRect cut{};
    if (const Result visible = graphic_clipArea(context, area, cut); visible != kHandedBack) return visible;
    const DrawingAttributes& attributes = context.attributes;
    PatternFillRecord record{context.bitmap,      cut.x,           cut.y,
                             cut.width,           cut.height,      context.mode(),
                             attributes.fgColour, attributes.bgColour, attributes.fillPattern.data()};
    rasterCall(record);
    graphic_recordChange(context, cut);
    return kDone;
}

Result rectangle(GraphicContext& context, const PackedRecord& record) {
    // The record is packed: the kind takes byte 0, the position bytes 1 to 4, and the sizes follow
    // at the odd offsets 5 and 7.
    const std::int16_t width = record.i16(5);
    const std::int16_t height = record.i16(7);
    if (width < 0 || height < 0) return Code::badSize;
    const Point at = pointAt(context, record, 1);
    const PixelArea area{at.x, at.y, graphic_toPixelX(context, width), graphic_toPixelY(context, height)};
    // A small size can round to 0 pixels in other units: 1 thousandth of a bitmap 320 wide is 0.32
    // pixels. Such a rectangle succeeds and draws nothing, unlike a negative size.
    if (area.width == 0 || area.height == 0) return kDone;
    return record.u8(0) == kOutline ? drawOutline(context, area) : drawFilled(context, area);
}

// ---- Circle ----

struct Arc {
    // One bit for each quadrant, matched as a whole value against the table.
    std::uint8_t quadrants;
    // The start and end of the arc and the box's corner, in radii from the
    // centre, and the box's size in radii (plus one pixel).
    std::int8_t startX, startY, endX, endY, boxX, boxY, boxWidth, boxHeight;
};

// Single quadrants, adjacent pairs and the full circle; other sets, such as 5 with two opposite
// quadrants, have no entry and are refused with 2412. Arcs run counterclockwise on the screen, y
// growing downwards, so start and end must not be exchanged. For quadrant 1 with centre (50,50)
// and radius 10, the arc goes from (60,50) to (50,40) in a box at (50,40), 11 by 11.
constexpr std::array<Arc, 9> kArcs{{
    {1, 1, 0, 0, -1, 0, -1, 1, 1},
    {2, 0, 1, 1, 0, 0, 0, 1, 1},
    {4, -1, 0, 0, 1, -1, 0, 1, 1},
    {8, 0, -1, -1, 0, -1, -1, 1, 1},
    {3, 0, 1, 0, -1, 0, -1, 1, 2},
    {6, -1, 0, 1, 0, -1, 0, 2, 1},
    {12, 0, -1, 0, 1, -1, -1, 1, 2},
    {9, 1, 0, -1, 0, -1, -1, 2, 1},
    {15, 0, 0, 0, 0, -1, -1, 2, 2},
}};

Result circle(GraphicContext& context, const PackedRecord& record) {
    const DrawingAttributes& attributes = context.attributes;
    // These cases succeed before the quadrants are looked at. Width and pattern matter only by
    // being 0 or not, as the circle operation receives neither.
    if (attributes.lineWidth == 0 || attributes.lineStyle == 0 || record.u8(7) != kDrawnCircle) return kDone;
    const std::uint8_t quadrants = record.u8(6);
    const auto arc = std::find_if(kArcs.begin(), kArcs.end(), [&](const Arc& a) { return a.quadrants == quadrants; });
    if (arc == kArcs.end()) return Code::badQuadrants;
    const Point centre = pointAt(context, record, 0);
    // The horizontal conversion serves both radii, so the figure has equal radii in pixels
    // whatever the vertical unit.
    const int r = graphic_toPixelX(context, record.i16(4));
    const PixelArea box{centre.x + arc->boxX * r, centre.y + arc->boxY * r, arc->boxWidth * r + 1,
                        arc->boxHeight * r + 1};
    ScreenRect visible{};
    // A circle is never drawn in part: even with clipping in force, a box the clip would trim is
    // refused. Comparing the cut box with the full one finds this, as the cut alone would count as
    // success.
    if (graphic_clipArea(context, box, visible) != kHandedBack || visible.x != box.x || visible.y != box.y ||
        visible.width != box.width || visible.height != box.height) {
        return Code::outsideClip;
    }
    // The last field marks the full circle, whose table entry puts start and end both at the
    // centre and so describes no arc.
    CircleRecord drawing{context.bitmap,
                         context.mode(),
                         attributes.fgColour,
                         to16(centre.x),
                         to16(centre.y),
                         to16(r),
                         to16(r),
                         to16(centre.x + arc->startX * r),
                         to16(centre.y + arc->startY * r),
                         to16(centre.x + arc->endX * r),
                         to16(centre.y + arc->endY * r),
                         static_cast<std::uint8_t>(quadrants == 15 ? 1 : 0)};
    rasterCall(drawing);
    graphic_recordChange(context, visible);
    return kDone;
}

}  // namespace

void graphic_useLineLists(std::span<const LineList> lists) { lineLists = lists; }
void graphic_usePointLists(std::span<const PointList> lists) { pointLists = lists; }

Result graphic_clear(Instance instance, Argument argument) {
    // Clears the clip rectangle, not the whole bitmap, even while clipping is off. It copies the
    // background colour whatever the context's write mode; in inverse mode that is the exchanged
    // colour. An empty clip succeeds without drawing.
    return graphic_method(instance, argument, false, kClearName, [](GraphicContext& context, const PackedRecord&) {
        if (context.clip.isEmpty()) return kDone;
        FillRectangleRecord record{context.bitmap,       context.clip.x,      context.clip.y,
                                   context.clip.width,   context.clip.height, WriteMode::copy,
                                   context.attributes.bgColour};
        rasterCall(record);
        graphic_recordChange(context, context.clip, DrawnKind::clear);
        return kDone;
    });
}

Result graphic_putPixel(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kPutPixelName, [](GraphicContext& context, const PackedRecord& record) {
        return graphic_drawPixel(context, pointAt(context, record, 0));
    });
}

Result graphic_line(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kLineName, [](GraphicContext& context, const PackedRecord& record) {
        return graphic_drawLine(context, pointAt(context, record, 0), pointAt(context, record, 4));
    });
}

Result graphic_lineList(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kLineListName, lineList);
}

Result graphic_lineto(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kLinetoName, [](GraphicContext& context, const PackedRecord& record) {
        return lineto(context, pointAt(context, record, 0));
    });
}

Result graphic_linerel(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kLinerelName, [](GraphicContext& context, const PackedRecord& record) {
        // The offsets are converted as sizes, without the origin, because the stored position
        // already contains it. In pixels, with origin 20 and position 100, an offset of 5 ends at
        // 105; converting it as a position would give 125.
        return lineto(context, {context.posX + graphic_toPixelX(context, record.i16(0)),
                                context.posY + graphic_toPixelY(context, record.i16(2))});
    });
}

Result graphic_circle(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kCircleName, circle);
}

Result graphic_rectangle(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kRectangleName, rectangle);
}

Result graphic_polyLine(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kPolyLineName, polyLine);
}

}  // namespace graphics
