#pragma once
// The raster operations of bitmap format 0, the planar format: one table of
// 20 entry points that Bitmap's Init loads and every install copies into
// the BitmapRecord. A drawing fills the argument record of its entry, whose
// first field is the bitmap, and calls the entry through the record's own
// table, rasterCall() below.
//
// The operations are the inner loops of all drawing. They trust their
// caller: they do not clip, check coordinates, sizes or counts, or report
// anything (the test build asserts what the callers guarantee). Drawing
// goes plane by plane, plane 0 first; a one-colour operation takes bit p
// of the colour as the source of plane p. After drawing, the caller records
// the changed rectangle with entry 1.

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/raster/bitmap_record.h"
#include "graphics/raster/write_mode.h"
#include "graphics/screen_rect.h"

namespace graphics {

namespace RasterEntry {
enum : std::size_t {
    byteOffset = 0,
    addModifiedRectangle = 1,
    getPixel = 3,
    putPixel = 4,
    putPixelList = 5,
    horizontalLine = 6,
    verticalLine = 7,
    line = 8,
    polyLine = 9,
    circle = 10,
    fillRectangle = 11,
    patternFillRectangle = 12,
    fillPolygon = 13,
    copyRectangle = 14,
    putMonoImage = 16,
    putImagePlane = 17,
};
}

// The argument records, fields in the order of their layouts; kEntry is
// the table entry that takes the record.
struct ByteOffsetRecord {
    static constexpr std::size_t kEntry = RasterEntry::byteOffset;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::int32_t byteOffset;  // out
};

struct ModifiedRectangleRecord {
    static constexpr std::size_t kEntry = RasterEntry::addModifiedRectangle;
    BitmapRecord* bitmap;
    ScreenRect rectangle;
};

struct GetPixelRecord {
    static constexpr std::size_t kEntry = RasterEntry::getPixel;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t colour;  // out
};

struct PutPixelRecord {
    static constexpr std::size_t kEntry = RasterEntry::putPixel;
    BitmapRecord* bitmap;
    std::uint8_t mode;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t colour;
};

struct PixelListEntry {
    std::int16_t x;
    std::int16_t y;
    std::uint8_t colour;
};

// The count's entries follow the record in its layout; here the record
// holds their address.
struct PutPixelListRecord {
    static constexpr std::size_t kEntry = RasterEntry::putPixelList;
    BitmapRecord* bitmap;
    std::uint8_t mode;
    std::int16_t count;
    const PixelListEntry* entries;
};

// Entries 6 and 7: a run of lengthMinusOne + 1 pixels from (x, y), to the
// right or downwards.
template <std::size_t Entry>
struct RunRecord {
    static constexpr std::size_t kEntry = Entry;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t mode;
    std::uint8_t colour;
    std::int16_t lengthMinusOne;
};
using HorizontalLineRecord = RunRecord<RasterEntry::horizontalLine>;
using VerticalLineRecord = RunRecord<RasterEntry::verticalLine>;

// A thin line from (x, y) to (x + dx, y + direction x dy), from its left
// end: dx and dy not negative, direction +1 downwards and -1 upwards.
struct LineRecord {
    static constexpr std::size_t kEntry = RasterEntry::line;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t mode;
    std::uint8_t colour;
    std::int16_t dx;
    std::int16_t dy;
    std::int8_t direction;
};

struct RasterPoint {
    std::int16_t x;
    std::int16_t y;
};

// The count's points follow the record in its layout; here the record
// holds their address.
struct PolyLineRecord {
    static constexpr std::size_t kEntry = RasterEntry::polyLine;
    BitmapRecord* bitmap;
    std::uint8_t mode;
    std::uint8_t colour;
    std::int16_t count;
    const RasterPoint* points;
};

struct FillRectangleRecord {
    static constexpr std::size_t kEntry = RasterEntry::fillRectangle;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::uint8_t mode;
    std::uint8_t colour;
};

using FillPattern = std::array<std::uint8_t, 8>;

// An 8 by 8 pattern, one byte per row, the most significant bit leftmost,
// anchored to the bitmap: pixel (x, y) takes bit 7 - (x mod 8) of byte
// y mod 8; foreground where it is 1, background where it is 0.
struct PatternFillRecord {
    static constexpr std::size_t kEntry = RasterEntry::patternFillRectangle;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::uint8_t mode;
    std::uint8_t foreground;
    std::uint8_t background;
    const std::uint8_t* pattern;
};

// The arc of a circle from start to end, counter-clockwise on the screen,
// or the whole circle; the radius across is the one drawn.
struct CircleRecord {
    static constexpr std::size_t kEntry = RasterEntry::circle;
    BitmapRecord* bitmap;
    std::uint8_t mode;
    std::uint8_t colour;
    std::int16_t centreX;
    std::int16_t centreY;
    std::int16_t radiusX;
    std::int16_t radiusY;
    std::int16_t startX;
    std::int16_t startY;
    std::int16_t endX;
    std::int16_t endY;
    std::uint8_t fullCircle;
};

// An edge of a polygon chain: kind 0, a straight edge to (x, y), is the
// only kind; the four further values belong to other kinds.
struct PolygonEdge {
    std::uint32_t kind;
    std::int16_t x;
    std::int16_t y;
    std::array<std::int16_t, 4> values;
};

// A polygon filled row by row between two chains of edges that run
// downwards from their starts on one row to the polygon's bottom row:
// on each row from the leftmost pixel of the left chain to the rightmost of
// the right chain, an edge covering the pixels of a polyline segment. The
// edges follow the record in its layout (the left ones first); here the
// record holds their address.
struct PolygonFillRecord {
    static constexpr std::size_t kEntry = RasterEntry::fillPolygon;
    BitmapRecord* bitmap;
    std::uint8_t mode;
    std::uint8_t colour;
    std::uint16_t leftEdges;
    std::uint16_t rightEdges;
    RasterPoint leftStart;
    RasterPoint rightStart;
    const PolygonEdge* edges;
};

// A rectangle of the bitmap combined into another place of the same
// bitmap, in every plane, as if the whole source were read first: the
// rectangles may overlap.
struct CopyRectangleRecord {
    static constexpr std::size_t kEntry = RasterEntry::copyRectangle;
    BitmapRecord* bitmap;
    std::int16_t x;  // destination
    std::int16_t y;
    std::uint8_t mode;
    std::int16_t sourceX;
    std::int16_t sourceY;
    std::int16_t width;
    std::uint16_t height;
};

// A one-bit source (rows of `stride` bytes, the most significant bit
// leftmost) drawn into every plane: foreground where it is 1, background
// where it is 0.
struct MonoImageRecord {
    static constexpr std::size_t kEntry = RasterEntry::putMonoImage;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t mode;
    std::uint8_t foreground;
    std::uint8_t background;
    const std::uint8_t* source;
    std::int16_t sourceX;
    std::int16_t sourceY;
    std::int16_t width;
    std::int16_t height;
    std::int16_t stride;
};

// A one-bit source combined into one plane. Besides the eight write modes
// the four codes that ignore the source are drawn: 0 clears, 5 inverts, 10
// leaves and 15 sets the rectangle; for them the source may be nullptr.
struct ImagePlaneRecord {
    static constexpr std::size_t kEntry = RasterEntry::putImagePlane;
    BitmapRecord* bitmap;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t plane;
    std::uint8_t mode;
    const std::uint8_t* source;
    std::int16_t sourceX;
    std::int16_t sourceY;
    std::int16_t width;
    std::uint16_t height;
    std::uint16_t stride;
};

// Calls the record's entry in its bitmap's own table.
template <typename Record>
void rasterCall(Record& record) {
    record.bitmap->operations[Record::kEntry](&record);
}

// The table of format 0: the base table source of Bitmap's Init.
const RasterOperationTable& raster_getOperationTable();

void raster_byteOffset(ByteOffsetRecord& record);
void raster_addModifiedRectangle(ModifiedRectangleRecord& record);
void raster_getPixel(GetPixelRecord& record);
void raster_putPixel(PutPixelRecord& record);
void raster_putPixelList(PutPixelListRecord& record);
void raster_horizontalLine(HorizontalLineRecord& record);
void raster_verticalLine(VerticalLineRecord& record);
void raster_line(LineRecord& record);
void raster_polyLine(PolyLineRecord& record);
void raster_circle(CircleRecord& record);
void raster_fillRectangle(FillRectangleRecord& record);
void raster_patternFillRectangle(PatternFillRecord& record);
void raster_fillPolygon(PolygonFillRecord& record);
void raster_copyRectangle(CopyRectangleRecord& record);
void raster_putMonoImage(MonoImageRecord& record);
void raster_putImagePlane(ImagePlaneRecord& record);

}  // namespace graphics
