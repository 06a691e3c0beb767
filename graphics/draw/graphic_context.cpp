// Graphic's pool of contexts: Init, Install, Remove, selection by id or
// handle, the steps every method begins with, the conversions between the
// callers' coordinate types and pixels, and the method table.

#include "graphics/draw/graphic_context.h"

#include <array>

#include "graphics/draw/graphic_pixels.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/display/sheet.h"
#include "graphics/packed_record.h"
#include "graphics/windows/window.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kInitName{kSource, "Graphic - Init"};
constexpr OperationName kInstallName{kSource, "Graphic - Install"};
constexpr OperationName kRemoveName{kSource, "Graphic - Remove"};

constexpr std::uint8_t kOnContext = 0;
constexpr std::uint8_t kOnWindow = 1;

// clipMode and coordinateType count only for a context opened on a window; one opened on another
// context takes both from it, even when a set is named.
struct AttributeSet {
    DrawingAttributes attributes;
    std::uint8_t clipMode;
    std::uint8_t coordinateType;
};

constexpr FillPattern kSolid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<AttributeSet, 4> kAttributeSets{{
    {{WriteMode::copy, 1, 0, 1, 0xFFFFFFFF, kSolid, 0}, 0, 0},
    {{WriteMode::copy, 1, 0, 2, 0xFFFFFFFF, kSolid, 0}, 0, 0},
    {{WriteMode::copy, 1, 0, 2, 0xFFFFFFFF, kSolid, 0}, 0, 0},
    {{WriteMode::copy, 1, 0, 1, 0xFFFFFFFF, kSolid, 0}, 0, 0},
}};
constexpr std::int16_t kDefaultAttributeSet = 0;

// Contexts are linked by index, with kNone ending a chain. A slot is either in the free list,
// which runs from freeHead through nextFree, with state 0, or in use with state -1 and tied into a
// tree by parent, firstChild and nextSibling.
struct GraphicModule {
    std::int16_t installed;  // -1 after Init
    std::int16_t freeHead;
    std::int16_t current;  // index of the current context, -6 none
    std::array<GraphicContext, kGraphicContexts> contexts;
};

// Starts as zeros, so installed is not -1, and Install and graphic_enter refuse until Init has
// run.
GraphicModule module{};

bool isIndex(std::int16_t index) { return index >= 0 && index < kGraphicContexts; }
// Does not test the index; callers check it with isIndex or take it from a valid link.
GraphicContext& contextAt(std::int16_t index) { return module.contexts[static_cast<std::size_t>(index)]; }
GraphicContext* currentContext() { return isIndex(module.current) ? &contextAt(module.current) : nullptr; }

// Drops the whole pool at once, whatever is installed. The free chain runs through the slots in
// order, 0 to 1 to 2, and the last one ends it with kNone. Other fields keep their old values, so
// Install has to reset what it needs, such as firstChild.
Result init(Instance instance, Argument argument) {
    if (argument != kNoArgument) return Code::argumentGiven;
    if (instance != kWholeModule) return Code::badContext;
    for (std::int16_t index = 0; index < kGraphicContexts; ++index) {
        GraphicContext& context = contextAt(index);
        context.state = 0;
        context.id = kNone;
        context.nextFree = index + 1 < kGraphicContexts ? static_cast<std::int16_t>(index + 1) : kNone;
    }
    module.freeHead = 0;
    module.current = kNone;
    module.installed = -1;
    return kDone;
}

// The index of the context an id names.
Result indexOf(Instance id, std::int16_t& index) {
    // The reserved numbers go first, since a negative one would otherwise be read as a handle: -6
    // would give index 32762 and the answer badIndex instead of badContext.
    if (id == kCurrentInstance || id == kWholeModule || id == kNewHandle || id == kNone) return Code::badContext;
    if (id < 0) {
        // A handle is the index with its top bit set, and the exclusive or takes it off again:
        // 0x8003, as a signed number -32765, gives index 3. Whether that slot is in use is not
        // tested here.
        index = static_cast<std::int16_t>(static_cast<std::uint16_t>(id) ^ 0x8000);
        return isIndex(index) ? kDone : Result{Code::badIndex};
    }
    // The out parameter is itself the loop counter, so on return it holds the slot that was found.
    for (index = 0; index < kGraphicContexts; ++index) {
        if (contextAt(index).id == id) return kDone;
    }
    return Code::badContext;
}

bool idInUse(Instance id) {
    for (const GraphicContext& context : module.contexts) {
        if (context.state == -1 && context.id == id) return true;
    }
    return false;
}

bool isAttributeSet(std::int16_t set) { return set >= 0 && set < static_cast<std::int16_t>(kAttributeSets.size()); }

// A context opened on another takes over its window, bitmap, flags, clip
// and origin, and without an attribute set its attributes as well.
Result openOnContext(GraphicContext& context, Instance parentId) {
    const GraphicContext* current = currentContext();
    if (parentId != kCurrentInstance && (current == nullptr || parentId != current->id)) {
        if (const Result refused = graphic_selectContext(parentId); refused != kDone) return refused;
    }
    const GraphicContext* parent = currentContext();
    if (parent == nullptr) return Code::badContext;
    context.window = parent->window;
    context.unitsPerPixelX = parent->unitsPerPixelX;
    context.unitsPerPixelY = parent->unitsPerPixelY;
    context.bitmap = parent->bitmap;
    context.clipActive = parent->clipActive;
    context.clipMode = parent->clipMode;
    context.coordinateType = parent->coordinateType;
    context.clip = parent->clip;
    context.bounds = parent->bounds;
    // The position starts at the parent's origin, not at the parent's position.
    context.originX = context.posX = parent->originX;
    context.originY = context.posY = parent->originY;
    // module.current is the parent's index at this point. The new context only points at the old
    // head of the chain; the parent's firstChild is set by Install, once nothing can fail any
    // more.
    context.parent = module.current;
    context.nextSibling = parent->firstChild;
    context.attributes = parent->attributes;
    return kDone;
}

// A context opened on a window is a root over the window's whole bitmap.
Result openOnWindow(GraphicContext& context, Instance window, const AttributeSet& set) {
    WindowMapInfo map{};
    if (const Result failed = window_getMapNo(window, map); isFailure(failed)) return failed;
    BitmapHandleRecord handle{};
    if (const Result failed = bitmap_getHandle(map.bitmap, argumentOf(&handle)); isFailure(failed)) return failed;
    SheetSize sheet{};
    if (const Result failed = sheet_getSize(sheet); failed != kDone) return failed;
    // The pointer is kept, not a copy, so the record must stay in place as long as the context
    // uses it.
    context.bitmap = handle.record;
    context.window = window;
    context.unitsPerPixelX = sheet.pixelWidth;
    context.unitsPerPixelY = sheet.pixelHeight;
    context.parent = kNone;
    context.nextSibling = kNone;
    context.originX = context.originY = context.posX = context.posY = 0;
    context.clip = context.bounds = context.wholeBitmap();
    context.clipMode = context.clipActive = (set.clipMode & 1) != 0;
    // Comes after the bitmap and the pixel sizes are set, because the test reads them.
    if (!graphic_canUseCoordinateType(context, set.coordinateType)) return Code::badCoordinateType;
    context.coordinateType = set.coordinateType;
    return kDone;
}

// Tests first and copies last, so a refused set leaves the attributes as they were. The set's clip
// mode and coordinate type are not taken here.
Result takeAttributeSet(GraphicContext& context, const AttributeSet& set) {
    if (!isImplementedWriteMode(set.attributes.writeMode & 0x0F)) return Code::badWriteMode;
    if (set.attributes.lineWidth < 0) return Code::badLineWidth;
    context.attributes = set.attributes;
    return kDone;
}

// Fills in a context from the Install record; the pool is left alone.
Result open(GraphicContext& context, Argument argument) {
    // The record is packed: the kind at 0, the id of the context or window at 1, the attribute set
    // at 3; Install writes a new handle back at 5.
    const PackedRecord record(argument);
    const std::uint8_t kind = record.u8(0);
    const std::int16_t target = record.i16(1);
    const std::int16_t set = record.i16(3);
    if (set != kNone && !isAttributeSet(set)) return Code::badContext;
    if (kind == kOnWindow) {
        const AttributeSet& attributes = kAttributeSets[static_cast<std::size_t>(set == kNone ? kDefaultAttributeSet : set)];
        if (const Result failed = openOnWindow(context, target, attributes); failed != kDone) return failed;
        return takeAttributeSet(context, attributes);
    }
    if (kind != kOnContext) return Code::badContext;
    if (const Result failed = openOnContext(context, target); failed != kDone) return failed;
    return set == kNone ? kDone : takeAttributeSet(context, kAttributeSets[static_cast<std::size_t>(set)]);
}

// Builds the context in a copy and writes to the pool after the last step that can fail, so a
// refused Install leaves the pool, the free list and the current context as they were. On success
// the new context is the current one.
Result install(Instance instance, Argument argument) {
    if (module.installed != -1) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    if (instance < 0 && instance != kNewHandle) return Code::badContext;
    if (!isIndex(module.freeHead)) return Code::noFreeContext;
    if (instance >= 0 && idInUse(instance)) return Code::idInUse;
    const std::int16_t index = module.freeHead;
    GraphicContext opened = contextAt(index);
    opened.firstChild = kNone;
    const std::int16_t savedCurrent = module.current;
    if (const Result failed = open(opened, argument); failed != kDone) {
        // open may have selected the parent or, after a refused selection, left no context
        // current.
        module.current = savedCurrent;
        return failed;
    }
    // The new context's nextSibling already points at the old first child, so this one store puts
    // it at the head of the chain.
    if (opened.parent != kNone) contextAt(opened.parent).firstChild = index;
    module.freeHead = opened.nextFree;
    const bool newHandle = instance == kNewHandle;
    opened.id = newHandle ? static_cast<std::int16_t>(index ^ 0x8000) : instance;
    if (newHandle) PackedRecord(argument).setI16(5, opened.id);
    opened.state = -1;
    contextAt(index) = opened;
    module.current = index;
    return newHandle ? kHandedBack : kDone;
}

// Takes a context out of its parent's chain of children; answers false
// when the chain does not hold it.
bool unlinkFromParent(std::int16_t index) {
    // The chain links in one direction only, so the sibling before the context has to be found. In
    // the chain 4, 7, 2 the removal of 7 makes 4 point at 2. The caller has made sure that there
    // is a parent.
    GraphicContext& context = contextAt(index);
    GraphicContext& parent = contextAt(context.parent);
    if (parent.firstChild == index) {
        parent.firstChild = context.nextSibling;
        return true;
    }
    for (std::int16_t sibling = parent.firstChild; isIndex(sibling); sibling = contextAt(sibling).nextSibling) {
        if (contextAt(sibling).nextSibling == index) {
            contextAt(sibling).nextSibling = context.nextSibling;
            return true;
        }
    }
    return false;
}

// The children of a removed context move up to its parent, in their order,
// at the head of the parent's chain; the children of a removed root become
// roots.
void handDownChildren(const GraphicContext& context) {
    // With 9 and 8 as children of the removed context and 4 and 2 left under its parent, the
    // parent's chain becomes 9, 8, 4, 2.
    std::int16_t last = kNone;
    for (std::int16_t child = context.firstChild; isIndex(child); child = contextAt(child).nextSibling) {
        contextAt(child).parent = context.parent;
        last = child;
    }
    if (context.parent == kNone || !isIndex(last)) return;
    GraphicContext& parent = contextAt(context.parent);
    contextAt(last).nextSibling = parent.firstChild;
    parent.firstChild = context.firstChild;
}

Result remove(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, false, context); refused != kDone) return refused;
    // graphic_enter has made the named context the current one, so this is its index.
    const std::int16_t index = module.current;
    if (context->parent != kNone && !unlinkFromParent(index)) return Code::notInParentChain;
    handDownChildren(*context);
    // The slot goes to the head of the free list, so the next successful Install takes it, and a
    // new handle for it has the same number as one made from it before.
    context->nextFree = module.freeHead;
    module.freeHead = index;
    context->id = kNone;
    context->state = 0;
    // A call for the current instance is now refused until a context is selected or installed.
    module.current = kNone;
    return kDone;
}

Result answerDone(Instance, Argument) { return kDone; }

// The divisor of a conversion along x or y: the pixel size in sheet units
// for type 1, the bitmap's width or height for the thousandths.
int scaleOf(const GraphicContext& context, bool vertical) {
    // widthThousandths and heightThousandths (the default branch) use one length for x and y, so a
    // square stays square on a bitmap that is not; plain thousandths scale each axis by itself.
    // Pixels do not get here, as toPixel and toUnit return earlier.
    switch (context.coordinateType) {
        case CoordinateType::sheetUnits: return vertical ? context.unitsPerPixelY : context.unitsPerPixelX;
        case CoordinateType::thousandths: return vertical ? context.bitmap->height : context.bitmap->width;
        case CoordinateType::widthThousandths: return context.bitmap->width;
        default: return context.bitmap->height;
    }
}

// numerator / denominator rounded half away from zero (denominator > 0).
std::int64_t roundedRatio(std::int64_t numerator, std::int64_t denominator) {
    // Moves the value half a denominator away from zero before the division cuts towards zero: 5/2
    // gives 12/4 = 3 and -5/2 gives -12/4 = -3. A numerator of 0 takes the second branch and still
    // gives 0.
    return numerator > 0 ? (2 * numerator + denominator) / (2 * denominator)
                         : (2 * numerator - denominator) / (2 * denominator);
}

// Sheet units are divided by the pixel's size: 7 units at 3 per pixel make 2 pixels. Thousandths
// are a share of the bitmap: 500 on a width of 320 make 160.
std::int16_t toPixel(const GraphicContext& context, std::int16_t value, bool vertical) {
    if (context.coordinateType == CoordinateType::pixels) return value;
    const std::int64_t scale = scaleOf(context, vertical);
    const std::int64_t pixels = context.coordinateType == CoordinateType::sheetUnits
                                    ? roundedRatio(value, scale)
                                    : roundedRatio(std::int64_t{value} * scale, 1000);
    return static_cast<std::int16_t>(pixels);
}

// The reverse of toPixel, apart from rounding. Of a result beyond 16 bits the low 16 remain: 12000
// pixels at 3 units each are 36000 and come out as -29536.
std::int16_t toUnit(const GraphicContext& context, std::int16_t pixels, bool vertical) {
    if (context.coordinateType == CoordinateType::pixels) return pixels;
    const std::int64_t scale = scaleOf(context, vertical);
    const std::int64_t value = context.coordinateType == CoordinateType::sheetUnits
                                   ? std::int64_t{pixels} * scale
                                   : roundedRatio(std::int64_t{pixels} * 1000, scale);
    return static_cast<std::int16_t>(value);
}

constexpr auto graphicSlots = methodSlots<37>(graphic_error, {
    {0, graphic_init},
    {1, graphic_install},
    {2, graphic_remove},
    {6, graphic_getInfo},
    {7, graphic_getPixel},
    {8, graphic_moveto},
    {9, graphic_moverel},
    {10, graphic_setFgColour},
    {11, graphic_setBgColour},
    {12, graphic_setWriteMode},
    {13, graphic_setLineWidth},
    {14, graphic_setLineStyle},
    {15, graphic_setFillStyle},
    {16, graphic_clear},
    {17, graphic_putPixel},
    {18, graphic_line},
    {19, graphic_lineList},
    {20, graphic_lineto},
    {21, graphic_linerel},
    {22, graphic_circle},
    {23, graphic_rectangle},
    {24, graphic_putImage},
    {25, graphic_setClippingRect},
    {26, graphic_copyRectangle},
    {27, graphic_moveOrigin},
    {28, graphic_setCoordinateType},
    {29, graphic_setContext},
    {30, graphic_getx},
    {31, graphic_gety},
    {32, graphic_polyLine},
    {33, graphic_textOut},
    {34, graphic_putCharacter},
    {35, answerDone},
    {36, answerDone},
});

}  // namespace

const ModuleDescriptor graphicDescriptor = describeModule(kModuleKind, kAllMethodsLocked, graphicSlots);

// Clears the current context first, so a refused selection leaves none current; Install saves and
// restores it for this reason.
Result graphic_selectContext(Instance id) {
    module.current = kNone;
    std::int16_t index = kNone;
    if (const Result refused = indexOf(id, index); refused != kDone) return refused;
    // indexOf accepts a handle by its range alone, so one that names a free slot is caught here.
    if (contextAt(index).state != -1) return Code::freeContext;
    module.current = index;
    return kDone;
}

// Tests that Init has run, then that an argument is present or absent as the method needs, then
// finds the context. A context named here stays current after the call, so later calls can reach
// it through kCurrentInstance.
Result graphic_enter(Instance instance, Argument argument, bool takesRecord, GraphicContext*& context) {
    if (module.installed != -1) return Code::notInitialised;
    if (takesRecord && argument == kNoArgument) return Code::noArgument;
    if (!takesRecord && argument != kNoArgument) return Code::argumentGiven;
    const GraphicContext* current = currentContext();
    if (instance != kCurrentInstance && (current == nullptr || instance != current->id)) {
        if (const Result refused = graphic_selectContext(instance); refused != kDone) return refused;
    }
    // Instance -1 with no context current (after Init, a Remove or a failed
    // selection) is refused.
    context = currentContext();
    return context == nullptr ? Result{Code::badContext} : kDone;
}

GraphicContext* graphic_contextAt(std::int16_t index) { return isIndex(index) ? &contextAt(index) : nullptr; }

// Refuses a type whose conversion would divide by 0, and numbers that are no type. Both sizes must
// be above 0, even for the types that use just one of them.
bool graphic_canUseCoordinateType(const GraphicContext& context, std::uint8_t type) {
    switch (type) {
        case CoordinateType::pixels: return true;
        case CoordinateType::sheetUnits: return context.unitsPerPixelX > 0 && context.unitsPerPixelY > 0;
        case CoordinateType::thousandths:
        case CoordinateType::widthThousandths:
        case CoordinateType::heightThousandths: return context.bitmap->width > 0 && context.bitmap->height > 0;
        default: return false;
    }
}

std::int16_t graphic_toPixelX(const GraphicContext& context, std::int16_t value) { return toPixel(context, value, false); }
std::int16_t graphic_toPixelY(const GraphicContext& context, std::int16_t value) { return toPixel(context, value, true); }
std::int16_t graphic_toUnitX(const GraphicContext& context, std::int16_t pixels) { return toUnit(context, pixels, false); }
std::int16_t graphic_toUnitY(const GraphicContext& context, std::int16_t pixels) { return toUnit(context, pixels, true); }

// A point, unlike a length, is counted from the origin, which is added after the conversion. The
// sums stay int and are not cut to 16 bits here.
Point graphic_toBitmap(const GraphicContext& context, std::int16_t x, std::int16_t y) {
    return {graphic_toPixelX(context, x) + context.originX, graphic_toPixelY(context, y) + context.originY};
}

// Cuts a to the part it shares with b, one axis at a time; b is a copy and serves as scratch. With
// a from 10 over 50 and b from 30 over 100, d is 20, so a starts at 30 and 30 are left. Rectangles
// that merely touch share nothing.
bool graphic_intersectRectangle(ScreenRect& a, ScreenRect b) {
    const auto cut = [](std::int16_t& aStart, std::int16_t& aSize, std::int16_t bStart, std::int16_t& bSize) {
        const int d = bStart - aStart;
        int aLength = aSize;
        int bLength = bSize;
        if (d > 0) {
            aStart = bStart;
            aLength -= d;
            if (aLength <= 0) return false;
        } else if (d < 0) {
            bLength += d;
            if (bLength <= 0) return false;
        }
        aSize = static_cast<std::int16_t>(std::min(aLength, bLength));
        bSize = static_cast<std::int16_t>(bLength);
        return true;
    };
    if (!cut(a.x, a.width, b.x, b.width) || !cut(a.y, a.height, b.y, b.height)) {
        // Width 0 marks the empty result. The other fields may be old or half cut, as when x was
        // cut and y then failed, and must not be used.
        a.width = 0;
        return false;
    }
    return true;
}

// Inside is answered with kHandedBack, so a caller that compares with kDone would take it for a
// refusal.
Result graphic_testRectangleInside(const ScreenRect& a, const ScreenRect& b) {
    return liesInside(a, b) ? kHandedBack : Result{Code::outsideClip};
}

void graphic_recordChange(const GraphicContext& context, const ScreenRect& changed, DrawnKind kind) {
    ModifiedRectangleRecord record{context.bitmap, changed};
    rasterCall(record);
    graphic_reportDrawing(context, kind, changed);
}

// init returns at the first refusal, and report gets whichever result came out, with the method's
// name and arguments; Install and Remove are split in the same way.
Result graphic_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result graphic_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result graphic_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

// The Error slots answer without a report.
Result graphic_error(Instance, Argument) { return Code::noOperation; }

}  // namespace graphics
