#pragma once
// The geometry behind Graphic's lines and shapes: a line between two
// bitmap pixels becomes nothing, a pixel, a thin run or line, a band of
// rectangle fills (wide or dashed horizontal and vertical lines), or wide
// quadrilaterals that the polygon fill draws. Segments and polygons are cut
// to the context's clip; bands take the 32-bit dash pattern of the context,
// most significant bit first, one bit per pixel along their length.
//
// Every routine works on the given (current) context, reports nothing and
// answers kDone, or 2462 when clipping is off and the drawing leaves the
// clip, or 2470 for a thin dashed slanted line. Each drawing records the
// rectangle it changed.
//
// Points are bitmap pixels with the origin added; they are held in 32 bits
// and the products of the interpolations and of the wide corners in 64, so
// that end points 65,535 apart neither wrap nor overflow. The corners of a
// wide segment are clamped to the 16-bit range that the raster operations
// take.

#include <array>
#include <cstdint>

#include "graphics/draw/graphic_context.h"

namespace graphics {

// A clipped convex polygon: a quadrilateral cut by four clip lines has at
// most 8 vertices. The buffers leave room for twice that, so that no
// rounded crossing point can ever overrun them.
inline constexpr std::size_t kPolygonPoints = 16;
using PolygonPoints = std::array<Point, kPolygonPoints>;

// A rectangle of pixels in 32 bits, as a band or rectangle is before it is
// cut to the clip.
struct PixelArea {
    int x;
    int y;
    int width;
    int height;
};

// Sets one pixel as PutPixel does: outside the clip 2462 when clipping is
// off, nothing when it is in force.
Result graphic_drawPixel(GraphicContext& context, Point point);

// Draws the line from a to b with the context's line width, dash pattern,
// write mode and foreground colour.
Result graphic_drawLine(GraphicContext& context, Point a, Point b);

// kHandedBack with a and b holding the visible part; kDone when nothing is
// visible (clipping in force); 2462 when clipping is off and an end lies
// outside the clip.
Result graphic_clipLine(const GraphicContext& context, Point& a, Point& b);

// kHandedBack with the polygon cut to the clip (`count` updated); kDone
// when nothing remains; 2462 when clipping is off and a vertex lies outside.
Result graphic_clipPolygon(const GraphicContext& context, PolygonPoints& points, int& count);

// The four corners, clockwise on the screen, of the wide segment from s to
// e of a line whose whole extents are (dx, dy).
std::array<Point, 4> graphic_wideLineCorners(Point s, Point e, int dy, int dx, int width);

// Fills a convex polygon whose vertices lie in the bitmap and records its
// bounding rectangle.
void graphic_fillPolygon(GraphicContext& context, const Point* points, int count);

// Fill a band (inside the bitmap) with the dash pattern laid along x or
// along y, starting afresh at its left or top edge.
void graphic_dashedHorizontalLine(GraphicContext& context, const ScreenRect& band);
void graphic_dashedVerticalLine(GraphicContext& context, const ScreenRect& band);

// The clip rule for an area: kHandedBack with `cut` the part inside the clip
// (clipping in force; kDone when nothing is left), or the whole area when
// it lies inside the clip; 2462 when clipping is off and it does not.
Result graphic_clipArea(const GraphicContext& context, const PixelArea& area, ScreenRect& cut);

}  // namespace graphics
