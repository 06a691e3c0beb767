// Graphic's methods that set and report a context's attributes: colours,
// write mode, line width and dash pattern, fill style, coordinate type,
// current position, clipping rectangle and origin (the last two carried
// down the context's tree), SetContext and GetInfo.

#include <array>
#include <utility>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kGetInfoName{kSource, "Graphic - GetInfo"};
constexpr OperationName kMovetoName{kSource, "Graphic - Moveto"};
constexpr OperationName kMoverelName{kSource, "Graphic - Moverel"};
constexpr OperationName kSetFgColourName{kSource, "Graphic - SetFgColour"};
constexpr OperationName kSetBgColourName{kSource, "Graphic - SetBgColour"};
constexpr OperationName kSetWriteModeName{kSource, "Graphic - SetWriteMode"};
constexpr OperationName kSetLineWidthName{kSource, "Graphic - SetLineWidth"};
constexpr OperationName kSetLineStyleName{kSource, "Graphic - SetLineStyle"};
constexpr OperationName kSetFillStyleName{kSource, "Graphic - SetFillStyle"};
constexpr OperationName kSetClippingRectName{kSource, "Graphic - SetClippingRect"};
constexpr OperationName kMoveOriginName{kSource, "Graphic - MoveOrigin"};
constexpr OperationName kSetCoordinateTypeName{kSource, "Graphic - SetCoordinateType"};
constexpr OperationName kSetContextName{kSource, "Graphic - SetContext"};
constexpr OperationName kGetxName{kSource, "Graphic - Getx"};
constexpr OperationName kGetyName{kSource, "Graphic - Gety"};

// The fill patterns by fill style; other styles take the first.
constexpr std::array<FillPattern, 7> kFillPatterns{{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xDB, 0x6B, 0xB6, 0xDB, 0x6B, 0xB6, 0xDB, 0x6B},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
}};

// Offsets in the GraphicSettings record of SetContext.
namespace Settings {
// The record is packed without gaps, so wider fields may stand at odd offsets: clip begins at 20
// with a mode byte, its x, y, width and height follow at 21, 23, 25 and 27, and coordinateType
// comes next at 29.
enum : std::size_t {
    mask = 0,
    origin = 2,
    position = 6,
    writeMode = 10,
    foreground = 11,
    background = 12,
    lineWidth = 13,
    lineStyle = 15,
    fillStyle = 19,
    clip = 20,
    coordinateType = 29,
};
}

namespace Change {
// Bits of the mask that opens the record. A field whose bit is clear is not read, so its bytes may
// hold anything; 0x00C, for instance, asks for the write mode and the foreground alone.
enum : std::uint16_t {
    origin = 0x001,
    position = 0x002,
    writeMode = 0x004,
    foreground = 0x008,
    background = 0x010,
    lineWidth = 0x020,
    lineStyle = 0x040,
    fillStyle = 0x080,
    clip = 0x100,
    coordinateType = 0x200,
};
}

bool isInverse(std::uint8_t writeMode) { return (writeMode & kInverseWriteMode) != 0; }

// Adds in int and keeps the low 16 bits, so a coordinate beyond the range wraps instead of
// stopping at the limit: 32767 + 1 gives -32768.
std::int16_t sum(int a, int b) { return static_cast<std::int16_t>(a + b); }

// With the inverse bit set, a new foreground gives true != true, which is false, so the colour
// goes to bgColour; a new background gives false != true and goes to fgColour. setWriteMode and
// infoOf rely on the same swapped storage.
void setColour(GraphicContext& context, std::uint8_t colour, bool foreground) {
    // While inverse the caller's foreground is drawn as the background.
    const bool drawnAsForeground = foreground != isInverse(context.attributes.writeMode);
    (drawnAsForeground ? context.attributes.fgColour : context.attributes.bgColour) = colour;
}

// The low four bits are tested against the implemented modes, and a refused mode changes nothing.
// The colours are swapped just when the inverse bit changes, so setting the same mode twice does
// not swap them back.
Result setWriteMode(GraphicContext& context, std::uint8_t mode) {
    if (!isImplementedWriteMode(mode & 0x0F)) return Code::badWriteMode;
    DrawingAttributes& attributes = context.attributes;
    if (isInverse(mode) != isInverse(attributes.writeMode)) std::swap(attributes.fgColour, attributes.bgColour);
    attributes.writeMode = mode;
    return kDone;
}

// The style is stored as given, even one without a pattern: style 9 draws with the first pattern,
// yet GetInfo still reports 9.
void setFillStyle(GraphicContext& context, std::uint8_t style) {
    context.attributes.fillStyle = style;
    context.attributes.fillPattern = kFillPatterns[style < kFillPatterns.size() ? style : 0];
}

// Origin, position, clip and line width are held in pixels, so a new type needs no conversion of
// them; it changes how later arguments are read and how answers are given. A refused type leaves
// the old one in force.
Result setCoordinateType(GraphicContext& context, std::int8_t type) {
    if (type < 0 || !graphic_canUseCoordinateType(context, static_cast<std::uint8_t>(type))) {
        return Code::badCoordinateType;
    }
    context.coordinateType = static_cast<std::uint8_t>(type);
    return kDone;
}

void moveto(GraphicContext& context, std::int16_t x, std::int16_t y) {
    const Point at = graphic_toBitmap(context, x, y);
    context.posX = static_cast<std::int16_t>(at.x);
    context.posY = static_cast<std::int16_t>(at.y);
}

// Hands a parent's new clip down its tree: a child with a clip of its own
// keeps its bounds cut to the parent's clip, the others take the parent's.
Result propagateClipping(std::int16_t first, const ScreenRect& clip, bool clipActive) {
    for (std::int16_t index = first; index != kNone;) {
        GraphicContext* context = graphic_contextAt(index);
        // A link that is neither kNone nor a valid index ends the walk; contexts visited before it
        // keep their new clip.
        if (context == nullptr) return Code::badIndex;
        context->clipActive = context->clipMode || clipActive;
        // The cut starts again from bounds, not from the old clip, so a child can widen when its
        // parent does. Bounds at x 20, width 100 under a parent clip of x 0, width 50 leave width
        // 30; once the parent's clip is 200 wide, the child has its 100 back.
        ScreenRect cut = context->bounds;
        if (context->clipMode) graphic_intersectRectangle(cut, clip);
        context->clip = context->clipMode ? cut : clip;
        if (context->firstChild != kNone) {
            if (const Result failed = propagateClipping(context->firstChild, context->clip, context->clipActive);
                failed != kDone) {
                return failed;
            }
        }
        index = context->nextSibling;
    }
    return kDone;
}

bool sameRectangle(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

Result setClippingRect(GraphicContext& context, std::uint8_t mode, std::int16_t x, std::int16_t y,
                       std::int16_t width, std::int16_t height) {
    // Tested before anything is changed and for mode 0 too, so a call that turns clipping off must
    // also carry a positive width and height.
    if (width <= 0 || height <= 0) return Code::badSize;
    const ScreenRect oldClip = context.clip;
    const bool oldActive = context.clipActive;
    const GraphicContext* parent = graphic_contextAt(context.parent);
    context.clipMode = (mode & 1) != 0;
    context.clipActive = context.clipMode || (parent != nullptr && parent->clipActive);
    if (mode == 0) {
        context.clip = context.bounds = context.wholeBitmap();
    } else {
        const Point at = graphic_toBitmap(context, x, y);
        context.bounds = {static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y),
                          graphic_toPixelX(context, width), graphic_toPixelY(context, height)};
        // bounds keeps the rectangle as asked for, since propagateClipping and GetInfo need it
        // uncut; clip is what remains of it inside the bitmap and the parent's clip.
        context.clip = context.bounds;
        graphic_intersectRectangle(context.clip, context.wholeBitmap());
    }
    // Under a clipped parent, a child that gives up its own rectangle falls back to the parent's
    // clip, not to the whole bitmap.
    if (parent != nullptr && parent->clipActive) graphic_intersectRectangle(context.clip, parent->clip);
    // The children depend on clip and clipActive alone, so with both unchanged the walk down the
    // tree is saved.
    const bool changed = context.clipActive != oldActive || !sameRectangle(context.clip, oldClip);
    if (context.firstChild == kNone || !changed) return kDone;
    return propagateClipping(context.firstChild, context.clip, context.clipActive);
}

// The position moves along, so its distance from the origin, which is what callers see, stays the
// same: origin 10 and position 15 shifted by 20 become 30 and 35, still 5 apart.
void shiftOrigin(GraphicContext& context, int dx, int dy) {
    context.originX = sum(context.originX, dx);
    context.originY = sum(context.originY, dy);
    context.posX = sum(context.posX, dx);
    context.posY = sum(context.posY, dy);
    if (!context.clipActive) return;
    for (ScreenRect* rect : {&context.clip, &context.bounds}) {
        rect->x = sum(rect->x, dx);
        rect->y = sum(rect->y, dy);
    }
    // The shift can push the clip over the bitmap's edge, so it is cut again; bounds keeps its
    // full size.
    graphic_intersectRectangle(context.clip, context.wholeBitmap());
}

// Descendants get the same dx and dy because their origins are stored as absolute bitmap pixels,
// not relative to the parent. An empty chain (kNone) does nothing, which ends the recursion.
Result propagateOrigin(std::int16_t first, int dx, int dy) {
    for (std::int16_t index = first; index != kNone;) {
        GraphicContext* context = graphic_contextAt(index);
        if (context == nullptr) return Code::badIndex;
        shiftOrigin(*context, dx, dy);
        if (const Result failed = propagateOrigin(context->firstChild, dx, dy); failed != kDone) return failed;
        index = context->nextSibling;
    }
    return kDone;
}

// A child's origin is given relative to its parent's.
Result moveOrigin(GraphicContext& context, std::int16_t x, std::int16_t y) {
    const GraphicContext* parent = graphic_contextAt(context.parent);
    // x and y are read in the context's own coordinate type. With pixels, x 10 under a parent at
    // 100 gives 110; if the context stood at 30, it and its descendants move by 80. A root counts
    // from the bitmap's corner.
    const int newX = graphic_toPixelX(context, x) + (parent != nullptr ? parent->originX : 0);
    const int newY = graphic_toPixelY(context, y) + (parent != nullptr ? parent->originY : 0);
    // The target is cut to 16 bits before the difference is taken, so that origin plus dx lands
    // exactly on the value that can be stored.
    const int dx = static_cast<std::int16_t>(newX) - context.originX;
    const int dy = static_cast<std::int16_t>(newY) - context.originY;
    if (dx == 0 && dy == 0) return kDone;
    shiftOrigin(context, dx, dy);
    return propagateOrigin(context.firstChild, dx, dy);
}

// The order of the steps matters. The coordinate type comes first because the values after it are
// read in that type; the origin comes before the position and the clip, which are counted from it;
// the write mode comes before the colours, since its inverse bit decides where setColour stores
// them. Nothing is rolled back: when a step fails, the steps before it stay done and those after
// it are not reached.
Result setContext(GraphicContext& context, const PackedRecord& record) {
    const std::uint16_t mask = static_cast<std::uint16_t>(record.i16(Settings::mask));
    const auto asked = [mask](std::uint16_t change) { return (mask & change) != 0; };
    if (asked(Change::coordinateType)) {
        const auto type = static_cast<std::int8_t>(record.u8(Settings::coordinateType));
        if (const Result failed = setCoordinateType(context, type); failed != kDone) return failed;
    }
    if (asked(Change::origin)) {
        const Result failed = moveOrigin(context, record.i16(Settings::origin), record.i16(Settings::origin + 2));
        if (failed != kDone) return failed;
    }
    if (asked(Change::position)) moveto(context, record.i16(Settings::position), record.i16(Settings::position + 2));
    if (asked(Change::writeMode)) {
        if (const Result failed = setWriteMode(context, record.u8(Settings::writeMode)); failed != kDone) return failed;
    }
    if (asked(Change::foreground)) setColour(context, record.u8(Settings::foreground), true);
    if (asked(Change::background)) setColour(context, record.u8(Settings::background), false);
    if (asked(Change::lineWidth)) {
        const std::int16_t width = record.i16(Settings::lineWidth);
        if (width < 0) return Code::badLineWidth;
        context.attributes.lineWidth = graphic_toPixelX(context, width);
    }
    if (asked(Change::lineStyle)) context.attributes.lineStyle = record.u32(Settings::lineStyle);
    if (asked(Change::fillStyle)) setFillStyle(context, record.u8(Settings::fillStyle));
    if (asked(Change::clip)) {
        return setClippingRect(context, record.u8(Settings::clip), record.i16(Settings::clip + 1),
                               record.i16(Settings::clip + 3), record.i16(Settings::clip + 5),
                               record.i16(Settings::clip + 7));
    }
    return kDone;
}

// Undoes what the setters did: pixels become units of the context's coordinate type, the position
// and bounds are taken relative to the origin, and swapped colours are swapped back. The origin
// itself is given from the bitmap's corner, not relative to the parent as MoveOrigin takes it. The
// values are filled in by position, so their order must follow GraphicInfo's fields.
GraphicInfo infoOf(const GraphicContext& context) {
    const DrawingAttributes& attributes = context.attributes;
    const bool inverse = isInverse(attributes.writeMode);
    const GraphicContext* parent = graphic_contextAt(context.parent);
    const auto unitX = [&](int pixels) { return graphic_toUnitX(context, static_cast<std::int16_t>(pixels)); };
    const auto unitY = [&](int pixels) { return graphic_toUnitY(context, static_cast<std::int16_t>(pixels)); };
    return GraphicInfo{
        unitX(context.originX),
        unitY(context.originY),
        unitX(context.posX - context.originX),
        unitY(context.posY - context.originY),
        attributes.writeMode,
        inverse ? attributes.bgColour : attributes.fgColour,
        inverse ? attributes.fgColour : attributes.bgColour,
        unitX(attributes.lineWidth),
        attributes.lineStyle,
        attributes.fillStyle,
        static_cast<std::uint8_t>(context.clipMode ? 1 : 0),
        unitX(context.bounds.x - context.originX),
        unitY(context.bounds.y - context.originY),
        unitX(context.bounds.width),
        unitY(context.bounds.height),
        context.coordinateType,
        context.window,
        parent != nullptr ? parent->id : kNone,
    };
}

}  // namespace

// The answer is written over the caller's record, and kHandedBack instead of kDone says so, as in
// Getx and Gety.
Result graphic_getInfo(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kGetInfoName, [&](GraphicContext& context, const PackedRecord&) {
        recordAt<GraphicInfo>(argument) = infoOf(context);
        return kHandedBack;
    });
}

Result graphic_moveto(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kMovetoName, [](GraphicContext& context, const PackedRecord& record) {
        moveto(context, record.i16(0), record.i16(2));
        return kDone;
    });
}

// The distances are converted as lengths, without adding the origin, which posX and posY already
// contain.
Result graphic_moverel(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kMoverelName, [](GraphicContext& context, const PackedRecord& record) {
        context.posX = sum(context.posX, graphic_toPixelX(context, record.i16(0)));
        context.posY = sum(context.posY, graphic_toPixelY(context, record.i16(2)));
        return kDone;
    });
}

Result graphic_setFgColour(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetFgColourName, [](GraphicContext& context, const PackedRecord& record) {
        setColour(context, record.u8(0), true);
        return kDone;
    });
}

Result graphic_setBgColour(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetBgColourName, [](GraphicContext& context, const PackedRecord& record) {
        setColour(context, record.u8(0), false);
        return kDone;
    });
}

Result graphic_setWriteMode(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetWriteModeName, [](GraphicContext& context, const PackedRecord& record) {
        return setWriteMode(context, record.u8(0));
    });
}

Result graphic_setLineWidth(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetLineWidthName, [](GraphicContext& context, const PackedRecord& record) {
        const std::int16_t width = graphic_toPixelX(context, record.i16(0));
        // Result is spelled out because a lambda without a declared return type needs the same
        // type in all its returns.
        if (width < 0) return Result{Code::badLineWidth};
        context.attributes.lineWidth = width;
        return kDone;
    });
}

Result graphic_setLineStyle(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetLineStyleName, [](GraphicContext& context, const PackedRecord& record) {
        context.attributes.lineStyle = record.u32(0);
        return kDone;
    });
}

Result graphic_setFillStyle(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetFillStyleName, [](GraphicContext& context, const PackedRecord& record) {
        setFillStyle(context, record.u8(0));
        return kDone;
    });
}

Result graphic_setClippingRect(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetClippingRectName,
                     [](GraphicContext& context, const PackedRecord& record) {
                         return setClippingRect(context, record.u8(0), record.i16(1), record.i16(3), record.i16(5),
                                                record.i16(7));
                     });
}

Result graphic_moveOrigin(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kMoveOriginName, [](GraphicContext& context, const PackedRecord& record) {
        return moveOrigin(context, record.i16(0), record.i16(2));
    });
}

Result graphic_setCoordinateType(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetCoordinateTypeName,
                     [](GraphicContext& context, const PackedRecord& record) {
                         // The byte is taken as signed, so values from 128 up become negative and
                         // are refused.
                         return setCoordinateType(context, static_cast<std::int8_t>(record.u8(0)));
                     });
}

Result graphic_setContext(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kSetContextName, setContext);
}

// The answer is counted from the origin and rounded, so it can differ from what Moveto was given:
// with thousandths on a bitmap 320 wide and origin 0, Moveto 333 stores pixel 107 and Getx answers
// 334. The record is taken by value so that it can be written; setI16 still reaches the caller's
// memory.
Result graphic_getx(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kGetxName, [](GraphicContext& context, PackedRecord record) {
        record.setI16(0, graphic_toUnitX(context, static_cast<std::int16_t>(context.posX - context.originX)));
        return kHandedBack;
    });
}

Result graphic_gety(Instance instance, Argument argument) {
    return graphic_method(instance, argument, true, kGetyName, [](GraphicContext& context, PackedRecord record) {
        record.setI16(0, graphic_toUnitY(context, static_cast<std::int16_t>(context.posY - context.originY)));
        return kHandedBack;
    });
}

}  // namespace graphics
