/*
 * Manages a fixed table of text instances, each with its own graphic context, and turns marked-up
 * text into segments that are drawn or measured. Initialisation must come first; install then
 * takes a record off a free list and remove puts it back. Drawing and measuring pass one gate that
 * selects the instance, then fill a work area shared by all instances, from which the segments are
 * drawn or the extent is compared with a limit. A state of -1 marks both an initialised module and
 * an installed record. The public methods wrap internal ones and pass their results through report
 * with the method's name.
 */
#include "graphics/text/typograph.h"

#include <array>
#include <utility>

#include "graphics/draw/graphic_context.h"
#include "graphics/packed_record.h"
#include "graphics/text/text_layout.h"
#include "graphics/text/typograph_state.h"
#include "input/views/textview.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {

using namespace typograph_detail;

namespace {

using namespace kernel;
namespace Code = TypographCode;

constexpr const char* kSource = "TYPOGRAP";
constexpr OperationName kInitName{kSource, "Typograph-Init"};
constexpr OperationName kInstallName{kSource, "Typograph - Install"};
constexpr OperationName kRemoveName{kSource, "Typograph-Remove"};
constexpr OperationName kLoadDefaultsName{kSource, "Typograph - LoadDefaults"};
constexpr OperationName kQueryTextExtentName{kSource, "Typograph - queryTextExtent"};
constexpr OperationName kTextOutName{kSource, "Typograph-textOut"};
constexpr OperationName kTextOutLiteName{kSource, "Typograph - textOutLite"};
constexpr OperationName kErrorName{kSource, "Typograph - Error"};

constexpr CallIdentifier kTextviewGetView{input::kTextviewModule, 6};
constexpr std::int16_t kDefaultViewNumber = 1;
// With all planes set, exclusive or inverts every bit: a pixel value of 0x35 becomes 0xCA, and a
// second pass gives 0x35 again.
constexpr std::uint8_t kExclusiveOr = 6;
constexpr std::uint8_t kAllPlanes = 0xFF;
constexpr std::int16_t kNoAttributeSet = -6;

TypographModule module{};
// The one work area. Its owner is the instance whose text was laid out last, so a layout lasts
// only until another text is laid out.
TextLayout layout{};

bool isInstanceNumber(Instance instance) { return instance >= 0 && instance < kTextInstances; }

// Chains all records into the free list in ascending order, the last one linking to kNone, so the
// first install gets instance 0. The module state is set last, because the other methods refuse to
// work until it is -1.
Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    for (Instance i = 0; i < kTextInstances; ++i) {
        const auto next = static_cast<std::int16_t>(i + 1 < kTextInstances ? i + 1 : kNone);
        recordOf(i) = TextContext{0, kNone, next, kNoCursor};
    }
    module.freeHead = 0;
    module.current = kWholeModule;
    module.defaults.loaded = false;
    layout.owner = kNone;
    module.state = -1;
    return kDone;
}

// Opens the instance's own context on the parent, drawing in exclusive or
// with every plane, so that what is drawn twice disappears.
Result openContext(std::int16_t parent, std::int16_t& handle) {
    // Request layout: byte 0 stays 0, bytes 1 and 2 take the parent, 3 and 4 the attribute set,
    // and 5 and 6 receive the new handle. The words lie at odd offsets and are big-endian, hence
    // the byte order helpers.
    std::array<std::uint8_t, 7> request{0};
    byteorder::store_be16(&request[1], static_cast<std::uint16_t>(parent));
    byteorder::store_be16(&request[3], static_cast<std::uint16_t>(kNoAttributeSet));
    const Result opened = graphic_install(kNewHandle, argumentOf(request.data()));
    if (isFailure(opened)) return opened;
    handle = static_cast<std::int16_t>(byteorder::load_be16(&request[5]));
    using Setter = std::pair<kernel::Method, std::uint8_t>;
    for (const auto& [set, value] : {Setter{graphic_setWriteMode, kExclusiveOr},
                                     Setter{graphic_setFgColour, kAllPlanes}, Setter{graphic_setFillStyle, 0}}) {
        // The loop binds its values as const, while the setters take the address of a byte, so
        // each value is copied first.
        std::uint8_t attribute = value;
        if (const Result refused = set(handle, argumentOf(&attribute)); isFailure(refused)) {
            // The instance stays free, so its context must not stay open.
            graphic_remove(handle, kNoArgument);
            return refused;
        }
    }
    return kDone;
}

// Reads the parent context at offset 0 of the caller's record and writes the new instance number
// at offset 2. Success is therefore kHandedBack, not kDone.
Result install(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (instance != kNewInstance) return Code::notNewInstance;
    if (argument == kNoArgument) return Code::noArgument;
    if (module.freeHead == kNone) return Code::allInUse;
    module.current = module.freeHead;
    // The head is used as a table index below, so a damaged value must be caught before recordOf
    // sees it.
    if (!isInstanceNumber(module.current)) {
        module.current = kWholeModule;
        return Code::badFreeHead;
    }
    PackedRecord request(argument);
    std::int16_t handle = kNone;
    if (const Result failed = openContext(request.i16(0), handle); failed != kDone) return failed;
    TextContext& record = recordOf(module.current);
    record.context = handle;
    record.cursor = kNoCursor;
    // The record leaves the free list only now, after its context has opened. A failure above
    // leaves the list as it was, and the next install tries the same record.
    module.freeHead = record.freeLink;
    request.setI16(2, static_cast<std::int16_t>(module.current));
    record.state = -1;
    return kHandedBack;
}

// Closes the context before the record is reset, since the reset wipes the handle. If closing
// fails, the record stays installed and can be removed again.
Result remove(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentGiven;
    const Instance target = instance == kCurrentInstance ? module.current : instance;
    if (instance == kCurrentInstance && target == kWholeModule) return Code::notInstalled;
    if (!isInstanceNumber(target)) return Code::beyondTable;
    TextContext& record = recordOf(target);
    if (record.state != -1) return Code::notInstalled;
    if (const Result failed = graphic_remove(record.context, kNoArgument); isFailure(failed)) return failed;
    record = TextContext{0, kNone, module.freeHead, kNoCursor};
    // The freed record becomes the new head, so it is the next one handed out. With 0 and 1
    // installed and the head at 2, removing 0 links it to 2; the next two installs then get 0 and
    // 2.
    module.freeHead = static_cast<std::int16_t>(target);
    return kDone;
}

Result loadDefaults(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    // The request points at the module's own default view and tabs, so the answer needs no copying
    // afterwards. Any failure of the call is reported as noDefaults, and loaded is set only after
    // success.
    input::TextViewGetRequest request{&module.defaults.view, &module.defaults.tabs, 1};
    if (isFailure(callRegistered(kTextviewGetView, kDefaultViewNumber, argumentOf(&request)))) return Code::noDefaults;
    module.defaults.loaded = true;
    return kDone;
}

// Makes the instance current for the rest of the call and for later calls that pass
// kCurrentInstance, which keeps the selection as it is. A number outside the table drops the
// selection back to the whole module.
Result selectInstance(Instance instance) {
    if (instance == kCurrentInstance) return kDone;
    if (instance == kWholeModule || !isInstanceNumber(instance)) {
        module.current = kWholeModule;
        return instance == kWholeModule ? kDone : Result{Code::beyondTable};
    }
    module.current = instance;
    return recordOf(instance).state == -1 ? kDone : Result{Code::notInstalled};
}

// Lays the text out unless the work area holds this instance's layout and
// the caller may reuse it.
Result layOut(const TextSource& source, std::uint8_t cursorMode) {
    // Only the owner is compared, not the text: a caller that asks for reuse vouches that its
    // text, position and cursor mode still match the last layout.
    if (source.reuseLayout != 0 && layout.owner == module.current) return kDone;
    if (const Result failed = layoutText(source, cursorMode, module.defaults, layout); failed != kDone) return failed;
    layout.owner = module.current;
    return kDone;
}


Result textOut(Instance instance, Argument argument) {
    if (const Result refused = enterTypograph(instance, argument); refused != kDone) return refused;
    TextOutRequest& request = recordAt<TextOutRequest>(argument);
    // The whole module has no context of its own, so the caller must name one in the request; an
    // installed instance draws in the context opened for it.
    const Instance drawing = module.current == kWholeModule ? request.source.context : recordOf(module.current).context;
    if (const Result failed = layOut(request.source, request.cursorMode); failed != kDone) return failed;
    // The record borrows the segments from the shared work area, so it must be used up before the
    // next layout.
    TextOutRecord record{layout.extent, layout.segments.data(), layout.segmentCount, layout.groupCount};
    if (const Result failed = graphic_textOut(drawing, argumentOf(&record)); isFailure(failed)) return failed;
    // The extent is written back only on request, and the result tells the caller which case
    // applied.
    if (request.extentWanted == 0) return kDone;
    request.extent = layout.extent;
    return kHandedBack;
}

// Compares last columns and rows, both included. With x 0 and width 10 a rectangle ends at column
// 9, so a neighbour starting at 10 does not overlap. An empty rectangle at x 5 with width 0 still
// counts as overlapping it, because 0 <= 4 and 5 <= 9, provided the rows meet.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x <= b.x + b.width - 1 && b.x <= a.x + a.width - 1 && a.y <= b.y + b.height - 1 &&
           b.y <= a.y + a.height - 1;
}

// Tests each pair of segments once. Overlaps that involve a zero width set only anyOverlap, so the
// search goes on; the first pair with two real widths settles both answers and ends it.
void testOverlaps(TextExtentQuery& query) {
    query.anyOverlap = 0;
    query.nonEmptyOverlap = 0;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        for (std::size_t j = i + 1; j < layout.segmentCount; ++j) {
            const ScreenRect& a = layout.segments[i].rect;
            const ScreenRect& b = layout.segments[j].rect;
            if (!overlap(a, b)) continue;
            query.anyOverlap = 1;
            if (a.width != 0 && b.width != 0) {
                query.nonEmptyOverlap = 1;
                return;
            }
        }
    }
}

Result queryTextExtent(Instance instance, Argument argument) {
    if (const Result refused = enterTypograph(instance, argument); refused != kDone) return refused;
    TextExtentQuery& query = recordAt<TextExtentQuery>(argument);
    if (const Result failed = layOut(query.source, query.cursorMode); failed != kDone) return failed;
    const ScreenRect& e = layout.extent;
    const ScreenRect& l = query.limit;
    query.extent = e;
    // Touching the limit still fits: an extent at x 10 with width 20 ends at 30 and fits a limit
    // at x 0 with width 30, but not one of width 29.
    query.fitsHorizontally = l.x <= e.x && e.x + e.width <= l.x + l.width ? 1 : 0;
    query.fitsVertically = l.y <= e.y && e.y + e.height <= l.y + l.height ? 1 : 0;
    // Without this flag the two overlap answers in the query are left untouched.
    if ((query.source.flags & TextOutFlag::testOverlaps) != 0) testOverlaps(query);
    return kHandedBack;
}

// Expands a short packed record into a full request and draws through the public method, so a
// failure passes through report under both names. A view of kNone leaves the view flag out. No
// extent is asked for.
Result textOutLite(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    const PackedRecord lite(argument);
    const std::int16_t view = lite.i16(4);
    std::uint8_t flags = TextOutFlag::textNumber | TextOutFlag::position;
    if (view != kNone) flags |= TextOutFlag::view;
    TextOutRequest request{
        TextSource{lite.i16(0), flags, nullptr, lite.i16(2), view, -1, nullptr, lite.i16(6), lite.i16(8), 0}, 0, 0, {}};
    const Result drawn = typograph_textOut(instance, argumentOf(&request));
    return isFailure(drawn) ? drawn : kDone;
}

// Numbers 3 to 5 have no method of their own; typograph_error is given as the handler for such
// gaps.
constexpr auto typographSlots = methodSlots<14>(typograph_error, {
    {0, typograph_init},
    {1, typograph_install},
    {2, typograph_remove},
    {6, typograph_loadDefaults},
    {7, typograph_queryTextExtent},
    {8, typograph_textOut},
    {9, typograph_textOutLite},
    {10, typograph_prepareTextCursor},
    {11, typograph_updateTextCursor},
    {12, typograph_queryTextCursorPosition},
    {13, typograph_getCursorInfo},
});

}  // namespace

TypographModule& typograph_detail::typographModule() { return module; }

// The selection changes only after the state and argument checks have passed, so a call refused by
// them leaves the current instance alone.
Result typograph_detail::enterTypograph(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    return selectInstance(instance);
}

const ModuleDescriptor typographDescriptor = describeModule(kModuleKind, kAllMethodsLocked, typographSlots);

Result typograph_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result typograph_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result typograph_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

Result typograph_loadDefaults(Instance instance, Argument argument) {
    return report(loadDefaults(instance, argument), kLoadDefaultsName, instance, argument);
}

Result typograph_queryTextExtent(Instance instance, Argument argument) {
    return report(queryTextExtent(instance, argument), kQueryTextExtentName, instance, argument);
}

Result typograph_textOut(Instance instance, Argument argument) {
    return report(textOut(instance, argument), kTextOutName, instance, argument);
}

Result typograph_textOutLite(Instance instance, Argument argument) {
    return report(textOutLite(instance, argument), kTextOutLiteName, instance, argument);
}

// Ignores what it is asked to do and answers noOperation for any instance and argument.
Result typograph_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

// Gives access to the shared work area itself, not a copy, so its contents change with the next
// layout.
TextLayout& typograph_layout() { return layout; }

}  // namespace graphics
