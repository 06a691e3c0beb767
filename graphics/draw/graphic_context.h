#pragma once
// Graphic (module 14): the 504 drawing contexts of the front panel. A
// context binds the bitmap of one window to an origin, a current position,
// a coordinate type, colours, a write mode, a line width and dash pattern,
// a fill pattern and a clipping rectangle. Contexts opened on a context are
// its children: they share its bitmap, start at its origin and are held to
// its clip while the parent clips; a new clip or a move of the origin is
// carried down the tree. Ids 0 to 32767 are the callers' own; instance -3
// opens a context under an index handle (index XOR 0x8000).
//
// Everything a context stores is in bitmap pixels; the methods convert the
// caller's coordinates on the way in and out. With clipping in force
// drawing is cut to the clip; without it a drawing must lie wholly inside
// the clip, else it fails with 2462 and draws nothing. Every drawing
// records the rectangle it changed in the bitmap's list, from which a
// window update brings it to the display.
//
// Install refuses kinds other than 0 and 1 (2402), instance -1 with no
// context current is refused (2402), and a coordinate type that would
// divide by a pixel or bitmap size of 0 is refused (2467).
//
// GetPixel and CopyRectangle are in graphic_pixels.h, TextOut and
// PutCharacter in graphic_text.h.

#include <cstdint>

#include "graphics/draw/drawing_observer.h"
#include "graphics/raster/bitmap.h"
#include "graphics/packed_record.h"
#include "graphics/raster/raster.h"
#include "graphics/screen_rect.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kGraphicModuleNumber = 14;
inline constexpr std::int16_t kGraphicContexts = 504;
inline constexpr Instance kNewHandle = -3;

namespace GraphicCode {
enum : Result {
    notInitialised = 2400,
    badContext = 2402,
    noArgument = 2409,
    argumentGiven = 2410,
    idInUse = 2411,
    badQuadrants = 2412,
    badWriteMode = 2413,
    badLineWidth = 2416,
    pixelShape = 2417,
    badSize = 2419,
    notInParentChain = 2454,
    badIndex = 2460,
    outsideClip = 2462,
    freeContext = 2463,
    badCoordinateType = 2467,
    slantedDashes = 2470,
    noFreeContext = 2491,
    noOperation = 2499,
};
}

// The unit of the coordinates, sizes and widths a caller passes.
namespace CoordinateType {
enum : std::uint8_t {
    pixels = 0,
    sheetUnits = 1,     // the window's pixel size in sheet units
    thousandths = 2,    // of the bitmap's width across, of its height down
    widthThousandths = 3,
    heightThousandths = 4,
};
}

// The inverse bit of a context's write-mode byte: the colours are kept
// exchanged while it is set.
inline constexpr std::uint8_t kInverseWriteMode = 0x10;

// What a context draws with: those of the attribute set it was opened with,
// or, opened on another context without a set, the other context's.
struct DrawingAttributes {
    std::uint8_t writeMode;  // low 4 bits the mode, bit 4 inverse, bits 5 to 7 kept
    std::uint8_t fgColour;   // the colours drawn with, exchanged while inverse
    std::uint8_t bgColour;
    std::int16_t lineWidth;  // pixels; 0 draws no lines
    std::uint32_t lineStyle;  // dash pattern, most significant bit first
    FillPattern fillPattern;
    std::uint8_t fillStyle;
};

struct GraphicContext {
    std::int16_t state;  // -1 in use
    std::int16_t id;     // -6 while free
    bool clipActive;     // whatever falls outside the clip is cut away
    bool clipMode;       // the context's own clip (not only its parent's) is in force
    std::uint8_t coordinateType;
    std::int16_t parent;  // index, -6 for a root
    std::int16_t firstChild;
    std::int16_t nextSibling;
    std::int16_t window;
    std::uint16_t unitsPerPixelX;
    std::uint16_t unitsPerPixelY;
    BitmapRecord* bitmap;
    std::int16_t nextFree;  // while free
    std::int16_t originX;
    std::int16_t originY;
    std::int16_t posX;
    std::int16_t posY;
    DrawingAttributes attributes;
    ScreenRect clip;    // bitmap pixels
    ScreenRect bounds;  // the rectangle last set, or the whole bitmap

    std::uint8_t mode() const { return static_cast<std::uint8_t>(attributes.writeMode & 0x0F); }
    bool solidLines() const { return attributes.lineStyle == 0xFFFFFFFF; }
    ScreenRect wholeBitmap() const {
        return {0, 0, bitmap->width, static_cast<std::int16_t>(bitmap->height)};
    }
};

// A position in bitmap pixels. Kept in 32 bits inside the drawing code, so
// that a far-off point stays off the bitmap instead of wrapping onto it.
struct Point {
    int x;
    int y;
    friend constexpr bool operator==(Point, Point) = default;
};

// The methods, slot by slot; argument records are packed big-endian, in
// the context's coordinate type. A context is the instance (-1 the current
// one).
Result graphic_init(Instance instance, Argument argument);
// {u8 kind: 1 on a window, 0 on a context; i16 window or parent context
// (-1 the current one); i16 attribute set 0 to 3 or -6; i16 the new handle,
// written for instance -3}.
Result graphic_install(Instance instance, Argument argument);
Result graphic_remove(Instance instance, Argument argument);  // no argument
Result graphic_error(Instance instance, Argument argument);
// Argument: a GraphicInfo (graphics/draw/graphic_info.h) to fill. Answers 1.
Result graphic_getInfo(Instance instance, Argument argument);
Result graphic_moveto(Instance instance, Argument argument);          // {i16 x; i16 y}
Result graphic_moverel(Instance instance, Argument argument);         // {i16 dx; i16 dy}
Result graphic_setFgColour(Instance instance, Argument argument);     // {u8 colour}
Result graphic_setBgColour(Instance instance, Argument argument);     // {u8 colour}
Result graphic_setWriteMode(Instance instance, Argument argument);    // {u8 mode}
Result graphic_setLineWidth(Instance instance, Argument argument);    // {i16 width}
Result graphic_setLineStyle(Instance instance, Argument argument);    // {u32 pattern}
Result graphic_setFillStyle(Instance instance, Argument argument);    // {u8 style}
Result graphic_clear(Instance instance, Argument argument);           // no argument
Result graphic_putPixel(Instance instance, Argument argument);        // {i16 x; i16 y}
Result graphic_line(Instance instance, Argument argument);            // {i16 x1, y1, x2, y2}
// {i16 count; u32 the number of a stored segment list (line_lists.h)}; a
// negative count is refused with 2419, a list shorter than the count with
// 2409.
Result graphic_lineList(Instance instance, Argument argument);
Result graphic_lineto(Instance instance, Argument argument);          // {i16 x; i16 y}
Result graphic_linerel(Instance instance, Argument argument);         // {i16 dx; i16 dy}
// {i16 centre x, centre y; i16 radius; u8 quadrants; u8 kind, 1 draws}.
Result graphic_circle(Instance instance, Argument argument);
// {u8 kind: 1 outline, other fill; i16 x, y, width, height}.
Result graphic_rectangle(Instance instance, Argument argument);
Result graphic_putImage(Instance instance, Argument argument);        // {i16 x; i16 y; i16 image}
// {u8 clip mode; i16 x, y, width, height}.
Result graphic_setClippingRect(Instance instance, Argument argument);
Result graphic_moveOrigin(Instance instance, Argument argument);      // {i16 x; i16 y}
Result graphic_setCoordinateType(Instance instance, Argument argument);  // {i8 type}
// GraphicSettings: {u16 change mask; i16 origin x, y; i16 position x, y;
// u8 write mode; u8 foreground; u8 background; i16 line width; u32 line
// style; u8 fill style; u8 clip mode; i16 clip x, y, width, height; i8
// coordinate type}.
Result graphic_setContext(Instance instance, Argument argument);
Result graphic_getx(Instance instance, Argument argument);  // {i16 out}; answers 1
Result graphic_gety(Instance instance, Argument argument);  // {i16 out}; answers 1
// {u16 count; u32 the number of a stored point list (line_lists.h)}; at
// most 101 points (more are refused with 2419), drawn only with a solid
// line of width 1.
Result graphic_polyLine(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor graphicDescriptor;

// The steps every method but Init begins with: the module initialised, the
// argument present (or absent for methods that take none) and the instance
// selected. On success `context` is the current context.
Result graphic_enter(Instance instance, Argument argument, bool takesRecord, GraphicContext*& context);

// Runs a method's `body(context, record)` on the context the instance
// names, after the steps every method begins with, and reports a failure
// under the method's name.
template <typename Body>
Result graphic_method(Instance instance, Argument argument, bool takesRecord, const kernel::OperationName& name,
                      Body body) {
    GraphicContext* context = nullptr;
    Result result = graphic_enter(instance, argument, takesRecord, context);
    if (result == kernel::kDone) result = body(*context, PackedRecord(argument));
    return kernel::report(result, name, instance, argument);
}

// Makes the context an id names current; reports nothing.
Result graphic_selectContext(Instance id);

// The context at a pool index (a parent or child link), or nullptr for -6.
GraphicContext* graphic_contextAt(std::int16_t index);

// Whether a context can convert coordinates of the type: a type that
// divides by the pixel size or the bitmap's size needs them above 0.
bool graphic_canUseCoordinateType(const GraphicContext& context, std::uint8_t type);

// Conversions between the context's coordinate type and pixels, rounding
// half away from zero; sizes alone, positions before the origin is added.
std::int16_t graphic_toPixelX(const GraphicContext& context, std::int16_t value);
std::int16_t graphic_toPixelY(const GraphicContext& context, std::int16_t value);
std::int16_t graphic_toUnitX(const GraphicContext& context, std::int16_t pixels);
std::int16_t graphic_toUnitY(const GraphicContext& context, std::int16_t pixels);
// A position in the context's units as a bitmap pixel.
Point graphic_toBitmap(const GraphicContext& context, std::int16_t x, std::int16_t y);

// Cuts `a` to `b`; false (and a width of 0) when nothing is left. `b` may
// change: pass a copy.
bool graphic_intersectRectangle(ScreenRect& a, ScreenRect b);
// kHandedBack when `a` lies wholly inside `b`, else 2462.
Result graphic_testRectangleInside(const ScreenRect& a, const ScreenRect& b);

// Records a rectangle the context's drawing changed (raster entry 1) and
// tells the drawing's observer.
void graphic_recordChange(const GraphicContext& context, const ScreenRect& changed,
                          DrawnKind kind = DrawnKind::shape);

}  // namespace graphics
