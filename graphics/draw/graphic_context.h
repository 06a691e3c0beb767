#pragma once
// Graphic (module 14): the 504 drawing contexts of the front panel. A
// context binds the bitmap of one window to an origin, a current position,
// colours, a write mode, a line width and style, a fill pattern and a
// clipping rectangle. Contexts opened on a context are its children: they
// share its bitmap, start at its origin and are held to its clip while the
// parent clips. Ids 0 to 32767 are the callers' own; instance -3 opens a
// context under an index handle (index XOR 0x8000). With clipping in force
// drawing is cut to the clip; without it a drawing must lie wholly inside.
//
// Built: Init, Install, Remove, the Error slots, GetInfo (6), Moveto (8),
// SetFgColour (10), SetBgColour (11), SetLineWidth (13), Clear (16), Line
// (18), LineList (19), Rectangle (23), PutImage (24), SetClippingRect (25)
// and slots 35 and 36; text segments for Typograph. Coordinates are pixels:
// the other coordinate types, and the methods that set them, are not built,
// nor are write-mode and style setters, moves of the origin, pixels,
// polylines, circles, copies and dashed lines.

#include <cstdint>

#include "graphics/raster/bitmap.h"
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
    badLineWidth = 2416,
    pixelShape = 2417,
    badSize = 2419,
    notInParentChain = 2454,
    badIndex = 2460,
    outsideClip = 2462,
    freeContext = 2463,
    noFreeContext = 2491,
    noOperation = 2499,
};
}

// What a context draws with: those of the attribute set it was opened with,
// or, opened on another context without a set, the other context's.
struct DrawingAttributes {
    std::uint8_t writeMode;
    std::uint8_t fgColour;
    std::uint8_t bgColour;
    std::int16_t lineWidth;
    std::uint32_t lineStyle;
    FillPattern fillPattern;
    std::uint8_t fillStyle;
};

struct GraphicContext {
    std::int16_t state;  // -1 in use
    std::int16_t id;     // -6 while free
    bool clipActive;
    bool clipMode;
    std::int16_t parent;  // index, -6 for a root
    std::int16_t firstChild;
    std::int16_t nextSibling;
    std::int16_t nextFree;
    std::int16_t window;
    std::uint16_t unitsPerPixelX;
    std::uint16_t unitsPerPixelY;
    BitmapRecord* bitmap;
    std::int16_t originX;
    std::int16_t originY;
    std::int16_t posX;
    std::int16_t posY;
    DrawingAttributes attributes;
    ScreenRect clip;
    ScreenRect bounds;

    std::uint8_t mode() const { return static_cast<std::uint8_t>(attributes.writeMode & 0x0F); }
};

Result graphic_init(Instance instance, Argument argument);
// Argument: 7 bytes {u8 kind: 1 on a window, 0 on a context; i16 window or
// parent context (-1 the current one); i16 attribute set 0 to 3 or -6;
// i16 the new handle, written for instance -3}.
Result graphic_install(Instance instance, Argument argument);
Result graphic_remove(Instance instance, Argument argument);
Result graphic_error(Instance instance, Argument argument);
// Argument: a GraphicInfo (graphics/draw/graphic_info.h) to fill.
Result graphic_getInfo(Instance instance, Argument argument);
Result graphic_moveto(Instance instance, Argument argument);          // {i16 x; i16 y}
Result graphic_setFgColour(Instance instance, Argument argument);     // {u8 colour}
Result graphic_setBgColour(Instance instance, Argument argument);     // {u8 colour}
Result graphic_setLineWidth(Instance instance, Argument argument);    // {i16 width}
Result graphic_setClippingRect(Instance instance, Argument argument); // {u8 mode; i16 x, y, width, height}
Result graphic_clear(Instance instance, Argument argument);
Result graphic_line(Instance instance, Argument argument);            // {i16 x1, y1, x2, y2}
Result graphic_lineList(Instance instance, Argument argument);        // {i16 count; u32 stored line list}
Result graphic_rectangle(Instance instance, Argument argument);       // {u8 kind; i16 x, y, width, height}
Result graphic_putImage(Instance instance, Argument argument);        // {i16 x; i16 y; i16 image}

extern const kernel::ModuleDescriptor graphicDescriptor;

// The steps every drawing method begins with: the module initialised, the
// argument present (or absent for methods that take none) and the instance
// selected. On success `context` is the current context.
Result graphic_enter(Instance instance, Argument argument, bool takesRecord, GraphicContext*& context);

}  // namespace graphics
