#include "graphics/draw/graphic_context.h"

#include <array>

#include "graphics/draw/graphic_info.h"
#include "graphics/draw/graphic_pixels.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/packed_record.h"
#include "graphics/display/sheet.h"
#include "graphics/windows/window.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = GraphicCode;

constexpr const char* kSource = "GRAPHIC";
constexpr OperationName kInitName{kSource, "Graphic - Init"};
constexpr OperationName kInstallName{kSource, "Graphic - Install"};
constexpr OperationName kRemoveName{kSource, "Graphic - Remove"};
constexpr OperationName kGetInfoName{kSource, "Graphic - GetInfo"};
constexpr OperationName kMovetoName{kSource, "Graphic - Moveto"};
constexpr OperationName kSetFgColourName{kSource, "Graphic - SetFgColour"};
constexpr OperationName kSetBgColourName{kSource, "Graphic - SetBgColour"};
constexpr OperationName kSetLineWidthName{kSource, "Graphic - SetLineWidth"};
constexpr OperationName kSetClippingRectName{kSource, "Graphic - SetClippingRect"};

constexpr std::uint8_t kOnContext = 0;
constexpr std::uint8_t kOnWindow = 1;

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

struct GraphicModule {
    std::int16_t installed;  // -1 after Init
    std::int16_t freeHead;
    std::int16_t current;  // index of the current context, -6 none
    std::array<GraphicContext, kGraphicContexts> contexts;
};

GraphicModule module{};

bool isIndex(std::int16_t index) { return index >= 0 && index < kGraphicContexts; }
GraphicContext& contextAt(std::int16_t index) { return module.contexts[static_cast<std::size_t>(index)]; }
GraphicContext* currentContext() { return isIndex(module.current) ? &contextAt(module.current) : nullptr; }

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
    if (id == kCurrentInstance || id == kWholeModule || id == kNewHandle || id == kNone) return Code::badContext;
    if (id < 0) {
        index = static_cast<std::int16_t>(static_cast<std::uint16_t>(id) ^ 0x8000);
        return isIndex(index) ? kDone : Result{Code::badIndex};
    }
    for (index = 0; index < kGraphicContexts; ++index) {
        if (contextAt(index).state == -1 && contextAt(index).id == id) return kDone;
    }
    return Code::badContext;
}

// Makes the context that `id` names current; reports nothing.
Result selectContext(Instance id) {
    module.current = kNone;
    std::int16_t index = kNone;
    if (const Result refused = indexOf(id, index); refused != kDone) return refused;
    if (contextAt(index).state != -1) return Code::freeContext;
    module.current = index;
    return kDone;
}

bool idInUse(Instance id) {
    for (const GraphicContext& context : module.contexts) {
        if (context.state == -1 && context.id == id) return true;
    }
    return false;
}

ScreenRect wholeBitmap(const GraphicContext& context) {
    return {0, 0, context.bitmap->width, static_cast<std::int16_t>(context.bitmap->height)};
}

Result openOnContext(GraphicContext& context, std::int16_t index, Instance parentId) {
    const GraphicContext* current = currentContext();
    if (parentId != kCurrentInstance && (current == nullptr || parentId != current->id)) {
        if (const Result refused = selectContext(parentId); refused != kDone) return refused;
    }
    if (currentContext() == nullptr) return Code::badContext;
    GraphicContext& parent = *currentContext();
    context.window = parent.window;
    context.unitsPerPixelX = parent.unitsPerPixelX;
    context.unitsPerPixelY = parent.unitsPerPixelY;
    context.bitmap = parent.bitmap;
    context.clipActive = parent.clipActive;
    context.clipMode = parent.clipMode;
    context.clip = parent.clip;
    context.bounds = parent.bounds;
    context.originX = context.posX = parent.originX;
    context.originY = context.posY = parent.originY;
    context.parent = module.current;
    context.nextSibling = parent.firstChild;
    context.attributes = parent.attributes;
    parent.firstChild = index;
    return kDone;
}

Result openOnWindow(GraphicContext& context, Instance window, const AttributeSet& set) {
    WindowMapInfo map{};
    if (const Result failed = window_getMapNo(window, map); isFailure(failed)) return failed;
    SheetSize sheet{};
    if (const Result failed = sheet_getSize(sheet); failed != kDone) return failed;
    BitmapHandleRecord handle{};
    if (const Result failed = bitmap_getHandle(map.bitmap, argumentOf(&handle)); isFailure(failed)) return failed;
    context.bitmap = handle.record;
    context.window = window;
    context.unitsPerPixelX = sheet.pixelWidth;
    context.unitsPerPixelY = sheet.pixelHeight;
    context.parent = kNone;
    context.nextSibling = kNone;
    context.originX = context.originY = context.posX = context.posY = 0;
    context.clip = context.bounds = wholeBitmap(context);
    context.clipMode = context.clipActive = (set.clipMode & 1) != 0;
    return kDone;
}

bool isAttributeSet(std::int16_t set) { return set >= 0 && set < static_cast<std::int16_t>(kAttributeSets.size()); }

Result open(GraphicContext& context, std::int16_t index, Argument argument) {
    const PackedRecord record(argument);
    const std::uint8_t kind = record.u8(0);
    const std::int16_t target = record.i16(1);
    std::int16_t set = record.i16(3);
    if (set != kNone && !isAttributeSet(set)) return Code::badContext;
    if (kind == kOnWindow) {
        if (set == kNone) set = kDefaultAttributeSet;
        const AttributeSet& attributes = kAttributeSets[static_cast<std::size_t>(set)];
        if (const Result failed = openOnWindow(context, target, attributes); failed != kDone) return failed;
    } else if (kind == kOnContext) {
        if (const Result failed = openOnContext(context, index, target); failed != kDone) return failed;
    } else {
        return Code::badContext;
    }
    if (set != kNone) context.attributes = kAttributeSets[static_cast<std::size_t>(set)].attributes;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (module.installed != -1) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    if (instance < 0 && instance != kNewHandle) return Code::badContext;
    if (!isIndex(module.freeHead)) return Code::noFreeContext;
    if (instance >= 0 && idInUse(instance)) return Code::idInUse;
    const std::int16_t index = module.freeHead;
    GraphicContext& context = contextAt(index);
    const std::int16_t savedCurrent = module.current;
    context.firstChild = kNone;
    if (const Result failed = open(context, index, argument); failed != kDone) {
        module.current = savedCurrent;
        return failed;
    }
    module.freeHead = context.nextFree;
    const bool newHandle = instance == kNewHandle;
    context.id = newHandle ? static_cast<std::int16_t>(index ^ 0x8000) : instance;
    if (newHandle) PackedRecord(argument).setI16(5, context.id);
    context.state = -1;
    module.current = index;
    return newHandle ? kHandedBack : kDone;
}

// Takes a context out of its parent's chain of children; answers false
// when the chain does not hold it.
bool unlinkFromParent(std::int16_t index) {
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
    const std::int16_t index = module.current;
    if (context->parent != kNone && !unlinkFromParent(index)) return Code::notInParentChain;
    handDownChildren(*context);
    context->nextFree = module.freeHead;
    module.freeHead = index;
    context->id = kNone;
    context->state = 0;
    module.current = kNone;
    return kDone;
}

Result getInfo(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const std::int16_t parentId = context->parent == kNone ? kNone : contextAt(context->parent).id;
    recordAt<GraphicInfo>(argument) = GraphicInfo{
        context->originX,
        context->originY,
        static_cast<std::int16_t>(context->posX - context->originX),
        static_cast<std::int16_t>(context->posY - context->originY),
        context->attributes.writeMode,
        context->attributes.fgColour,
        context->attributes.bgColour,
        context->attributes.lineWidth,
        context->attributes.lineStyle,
        context->attributes.fillStyle,
        static_cast<std::uint8_t>(context->clipMode ? 1 : 0),
        static_cast<std::int16_t>(context->bounds.x - context->originX),
        static_cast<std::int16_t>(context->bounds.y - context->originY),
        context->bounds.width,
        context->bounds.height,
        0,
        context->window,
        parentId,
    };
    return kHandedBack;
}

Result moveto(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    context->posX = static_cast<std::int16_t>(record.i16(0) + context->originX);
    context->posY = static_cast<std::int16_t>(record.i16(2) + context->originY);
    return kDone;
}

template <std::uint8_t DrawingAttributes::*Colour>
Result setColour(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    context->attributes.*Colour = PackedRecord(argument).u8(0);
    return kDone;
}

Result setLineWidth(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const std::int16_t width = PackedRecord(argument).i16(0);
    if (width < 0) return Code::badLineWidth;
    context->attributes.lineWidth = width;
    return kDone;
}

// Hands a parent's new clip down its tree: a child with a clip of its own
// keeps its bounds cut to the parent's clip, the others take the parent's.
void propagateClipping(std::int16_t first, const ScreenRect& clip, bool clipActive) {
    for (std::int16_t index = first; isIndex(index); index = contextAt(index).nextSibling) {
        GraphicContext& context = contextAt(index);
        context.clipActive = context.clipMode || clipActive;
        context.clip = context.clipMode ? intersection(context.bounds, clip) : clip;
        propagateClipping(context.firstChild, context.clip, context.clipActive);
    }
}

Result setClippingRect(Instance instance, Argument argument) {
    GraphicContext* context = nullptr;
    if (const Result refused = graphic_enter(instance, argument, true, context); refused != kDone) return refused;
    const PackedRecord record(argument);
    const std::uint8_t mode = record.u8(0);
    const ScreenRect given{static_cast<std::int16_t>(record.i16(1) + context->originX),
                           static_cast<std::int16_t>(record.i16(3) + context->originY), record.i16(5), record.i16(7)};
    if (given.width <= 0 || given.height <= 0) return Code::badSize;
    const ScreenRect oldClip = context->clip;
    const bool oldActive = context->clipActive;
    const GraphicContext* parent = context->parent == kNone ? nullptr : &contextAt(context->parent);
    context->clipMode = (mode & 1) != 0;
    context->clipActive = context->clipMode || (parent != nullptr && parent->clipActive);
    context->bounds = mode == 0 ? wholeBitmap(*context) : given;
    context->clip = intersection(context->bounds, wholeBitmap(*context));
    if (parent != nullptr && parent->clipActive) context->clip = intersection(context->clip, parent->clip);
    const bool clipChanged = context->clip.x != oldClip.x || context->clip.y != oldClip.y ||
                             context->clip.width != oldClip.width || context->clip.height != oldClip.height;
    if (isIndex(context->firstChild) && (clipChanged || context->clipActive != oldActive)) {
        propagateClipping(context->firstChild, context->clip, context->clipActive);
    }
    return kDone;
}

Result answerDone(Instance, Argument) { return kDone; }

constexpr auto graphicSlots = methodSlots<37>(graphic_error, {
    {0, graphic_init},
    {1, graphic_install},
    {2, graphic_remove},
    {6, graphic_getInfo},
    {7, graphic_getPixel},
    {8, graphic_moveto},
    {10, graphic_setFgColour},
    {11, graphic_setBgColour},
    {13, graphic_setLineWidth},
    {16, graphic_clear},
    {18, graphic_line},
    {19, graphic_lineList},
    {23, graphic_rectangle},
    {24, graphic_putImage},
    {25, graphic_setClippingRect},
    {33, graphic_textOut},
    {34, graphic_putCharacter},
    {35, answerDone},
    {36, answerDone},
});

}  // namespace

const ModuleDescriptor graphicDescriptor = describeModule(kModuleKind, kAllMethodsLocked, graphicSlots);

Result graphic_enter(Instance instance, Argument argument, bool takesRecord, GraphicContext*& context) {
    if (module.installed != -1) return Code::notInitialised;
    if (takesRecord && argument == kNoArgument) return Code::noArgument;
    if (!takesRecord && argument != kNoArgument) return Code::argumentGiven;
    const GraphicContext* current = currentContext();
    if (instance != kCurrentInstance && (current == nullptr || instance != current->id)) {
        if (const Result refused = selectContext(instance); refused != kDone) return refused;
    }
    context = currentContext();
    return context == nullptr ? Result{Code::badContext} : kDone;
}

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

Result graphic_getInfo(Instance instance, Argument argument) {
    return report(getInfo(instance, argument), kGetInfoName, instance, argument);
}

Result graphic_moveto(Instance instance, Argument argument) {
    return report(moveto(instance, argument), kMovetoName, instance, argument);
}

Result graphic_setFgColour(Instance instance, Argument argument) {
    return report(setColour<&DrawingAttributes::fgColour>(instance, argument), kSetFgColourName, instance, argument);
}

Result graphic_setBgColour(Instance instance, Argument argument) {
    return report(setColour<&DrawingAttributes::bgColour>(instance, argument), kSetBgColourName, instance, argument);
}

Result graphic_setLineWidth(Instance instance, Argument argument) {
    return report(setLineWidth(instance, argument), kSetLineWidthName, instance, argument);
}

Result graphic_setClippingRect(Instance instance, Argument argument) {
    return report(setClippingRect(instance, argument), kSetClippingRectName, instance, argument);
}

}  // namespace graphics
