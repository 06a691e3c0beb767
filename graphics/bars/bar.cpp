// The Bar module's life cycle: Init, Install and Remove of the 24 bars,
// going on and off line, hiding, drawing, the parameter action that keeps a
// live bar current, the timer and the time bars, and Control, through which
// the menus reach all of it.

#include "graphics/bars/bar.h"

#include <algorithm>
#include <cstring>

#include "data/screens/objects/bar_definitions.h"
#include "graphics/bars/bar_state.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/text/image.h"
#include "graphics/windows/window.h"
#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "kernel/machines/action_list.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {

using namespace kernel;
using namespace bar_detail;
namespace Code = BarCode;

namespace bar_detail {

namespace {

// State shared by the functions below: the bars, the number kCurrentInstance stands for, the two
// value lists and the timer records. It starts zeroed, so ready is 0 and the methods answer
// notReady until init sets it to -1.
BarModule module{};
// Null stands for the built-in romdata table. barOf looks here on each call, so a table set
// through bar_useDefinitions takes effect at once.
const BarDefinitionTable* definitions = nullptr;

}  // namespace

BarModule& barModule() { return module; }

// Pairs a bar's definition with its state in the module, so that writes through a const Bar reach
// the stored state. The number is used as an index without a check here; callers must have passed
// it through isBarNumber, since a negative one would become a huge index.
Bar barOf(std::int16_t number) {
    const BarDefinitionTable& table = definitions != nullptr ? *definitions : romdata::BarDefinitions;
    const auto at = static_cast<std::size_t>(number);
    return {number, table[at], module.bars[at]};
}

// Gives the values last taken over, either from the array inside the state or from the block that
// oldBlock names in the memory list. In the second case takeBlocks must have run, because oldBlock
// is -1 before that, and the span is cut to the definition's count.
std::span<BarElement> Bar::oldElements() const {
    if (!usesMemoryLists()) return state.oldInState;
    auto* data = reinterpret_cast<BarElement*>(module.oldList.descriptors[static_cast<std::size_t>(state.oldBlock)].data);
    return {data, definition.count};
}

std::span<BarElement> Bar::newElements() const {
    if (!usesMemoryLists()) return state.newInState;
    auto* data = reinterpret_cast<BarElement*>(module.newList.descriptors[static_cast<std::size_t>(state.newBlock)].data);
    return {data, definition.count};
}

}  // namespace bar_detail

namespace {

constexpr const char* kSource = "BAR";
constexpr OperationName kInitName{kSource, "Bar - Init"};
constexpr OperationName kInstallName{kSource, "Bar - Install"};
constexpr OperationName kRemoveName{kSource, "Bar - Remove"};
constexpr OperationName kErrorName{kSource, "Bar - Error"};
constexpr OperationName kOnlineName{kSource, "Bar - Online"};
constexpr OperationName kOfflineName{kSource, "Bar - Offline"};
constexpr OperationName kScaleName{kSource, "Bar - Scale"};
constexpr OperationName kDrawName{kSource, "Bar - Draw"};
constexpr OperationName kDrawOptimizedName{kSource, "Bar - DrawOptimized"};
constexpr OperationName kHideName{kSource, "Bar - Hide"};
constexpr OperationName kReportDrawRequestName{kSource, "Bar - ReportDrawRequest"};
constexpr OperationName kDisableDrawingName{kSource, "Bar - DisableDrawing"};
constexpr OperationName kEnableDrawingName{kSource, "Bar - EnableDrawing"};
constexpr OperationName kControlName{kSource, "Bar - Control"};
constexpr OperationName kStartIndexName{kSource, "Bar - SetValueStartIndex"};
constexpr OperationName kTimeValueName{kSource, "Bar - SetTimeBarValue"};

constexpr CallIdentifier kParameterAddAction{1, 39};
constexpr CallIdentifier kParameterDeleteAction{1, 40};
// Must equal the number under which bar_tick stands in barSlots, because the timer message names
// the method by this number.
constexpr std::uint8_t kTickMethod = 20;
constexpr std::uint8_t kCopyMode = 12;
constexpr std::uint8_t kExclusiveOrMode = 6;
// Drawing levels run from 0 to 3. Levels 0 and 1 only bring the state up to date, 2 also paints,
// and 3 paints and then calls bar_updateWindow.
constexpr std::uint8_t kHighestLevel = 3;
constexpr std::uint8_t kPaintingLevel = 2;
// Marks a block as not held. releaseBar compares with it to decide whether there is anything to
// free.
constexpr std::int16_t kNoBlock = -1;
constexpr std::int16_t kFirstElementNone = -1;  // 0xFFFF in a change record

// The module timer posts this call to the first context queue, which the
// user-interface process serves; the timer record of the module names no
// valid queue of its own.
constexpr Instance kTickQueueNumber = 0;
MemoryBlock makeTickMessage() {
    MemoryBlock block = staticBlock(kBarModule, kWholeModule);
    writeCall(block, 0, {kBarModule, kTickMethod}, kWholeModule);
    return block;
}
// One message serves both setting and removing the timer. timerCall passes its address in both
// cases, so it has to live as long as the module and stay at one place.
MemoryBlock tickMessage = makeTickMessage();

// Readiness and a bar's installed state both use -1 for yes. Each is written as the last step of
// init or install, so a half-finished one does not count.
bool isReady() { return module.ready == -1; }
bool isBarNumber(Instance instance) { return instance >= 0 && instance < kBars; }
bool isInstalled(const Bar& bar) { return bar.state.state == -1; }
std::uint8_t levelAt(Argument argument) { return recordAt<const std::uint8_t>(argument); }
bool paints(std::uint8_t level) { return level >= kPaintingLevel; }

enum class Takes { nothing, something };

// The common checks: on success `number` is the bar the call works on.
Result enter(Instance instance, Argument argument, Takes takes, std::int16_t& number) {
    // The current bar changes before the checks are made, so a refused call still decides which
    // bar a later kCurrentInstance means.
    if (instance != kCurrentInstance) module.current = instance;
    number = module.current;
    if (!isReady()) return Code::notReady;
    if (!isBarNumber(number)) return Code::badBar;
    if (takes == Takes::something && argument == kNoArgument) return Code::noArgument;
    if (takes == Takes::nothing && argument != kNoArgument) return Code::argumentGiven;
    // This comes last because barOf may only be asked once the number is known to be within range.
    if (!isInstalled(barOf(number))) return Code::badInstallState;
    return kDone;
}

// The common checks of a method whose argument starts with a drawing
// level, which the bar then keeps.
Result enterWithLevel(Instance instance, Argument argument, std::int16_t& number, std::uint8_t& level) {
    if (const Result r = enter(instance, argument, Takes::something, number); r != kDone) return r;
    level = levelAt(argument);
    if (level > kHighestLevel) return Code::badLevel;
    // The level is stored before the method does its own work and stays stored when that work
    // fails or ends early.
    barOf(number).state.level = level;
    return kDone;
}

// Adds or deletes one entry in a parameter's action list. The request carries bar_parameterAction
// and the bar's number, which is how a later change finds its way back to this bar. Answers that
// are not failures are folded into kDone, because the callers compare with kDone alone.
Result changeAction(CallIdentifier call, std::int16_t parameter, const Bar& bar, std::uint8_t priority) {
    ActionRequest request{bar_parameterAction, bar.number, priority};
    const Result r = callRegistered(call, parameter, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

// Deletes the actions of a bar that is live and online.
Result deleteActions(const Bar& bar) {
    // The conditions here mirror those in registerScaleAction and registerActions, so that exactly
    // the kinds of action added there are deleted. Change them together. The first failure ends
    // the work, and the callers then leave the flags as they were.
    const BarDefinition& d = bar.definition;
    if (bar.hasScaleAction()) {
        if (const Result r = changeAction(kParameterDeleteAction, d.scaleParameter, bar, 0); r != kDone) return r;
    }
    if (bar.watchesValueApart()) return changeAction(kParameterDeleteAction, d.valueParameter, bar, 0);
    return kDone;
}

// Registers the scale action (and on it, for Online, reads the scale).
Result registerScaleAction(const Bar& bar, bool readScale) {
    const BarDefinition& d = bar.definition;
    if (!bar.hasScaleAction()) return kDone;
    if (d.scaleParameter < 0) return Code::badScaleParameter;
    if (const Result r = changeAction(kParameterAddAction, d.scaleParameter, bar, d.scalePriority); r != kDone) {
        return r;
    }
    // Online asks for this reading because the scale may have changed while no action was
    // registered. Install and prepareDraw pass false: install fills the values later through
    // initialScale, and prepareDraw has already read them where they were not kept current.
    if (!readScale || !bar.readsParameters()) return kDone;
    if (const Result r = readLimits(bar); r != kDone) return r;
    return readReference(bar);
}

// Registers both actions; a failure leaves none registered and the bar
// not live, so that actions are registered exactly while it is live and
// online.
Result registerActions(const Bar& bar, bool readScale) {
    const BarDefinition& d = bar.definition;
    Result r = registerScaleAction(bar, readScale);
    if (r == kDone && bar.watchesValueApart()) {
        r = d.valueParameter < 0 ? Result{Code::badValueParameter}
                                 : changeAction(kParameterAddAction, d.valueParameter, bar, d.valuePriority);
        // Takes back the scale action when the value action could not be added. The answer of this
        // delete is dropped so that r keeps the reason for the first failure.
        if (r != kDone && bar.hasScaleAction()) changeAction(kParameterDeleteAction, d.scaleParameter, bar, 0);
    }
    // goOffline deletes actions only while live and online are both set. Clearing live here keeps
    // the clean-up of a failed install from deleting actions that were not added.
    if (r != kDone) bar.state.stateFlags &= static_cast<std::uint8_t>(~StateFlag::live);
    return r;
}

Result goOffline(const Bar& bar) {
    // The flags are left alone. Callers clear live, online or both only after the deletes have
    // succeeded, and a second call after that does nothing, which removeOne relies on when it goes
    // on to releaseBar.
    const Result r = bar.is(StateFlag::live) && bar.is(StateFlag::online) ? deleteActions(bar) : kDone;
    return r;
}

// ---- The timer ----

Result timerCall(Method method) {
    // The key repeats the routine, queue and message address of the request, so that the removal
    // names the timer that was set. A single timer with period 1 serves all bars; longer periods
    // are counted per record in tickRecord.
    AgencyTimerKey key{queue_post, kTickQueueNumber, dataAddressOf(tickMessage)};
    AgencyTimerRequest request{1, TimerKind::periodicCall, queue_post, kTickQueueNumber, dataAddressOf(tickMessage)};
    const Result r = method == agency_setTime ? agency_setTime(kTimerList, argumentOf(&request))
                                              : agency_removeTime(kTimerList, argumentOf(&key));
    return isFailure(r) ? r : kDone;
}

Result takeTimerRecord(const Bar& bar) {
    // Moves a record from the free list to the end of the active list. init puts two records into
    // the free list, so a third bar with a period gets noTimerRecord until another one is removed.
    if (module.freeHead == nullptr) return Code::noTimerRecord;
    BarTimerRecord* record = module.freeHead;
    // The successor must be saved before the record is overwritten below, which resets its links.
    module.freeHead = record->next;
    // Noted before the record is linked in, since afterwards the list is no longer empty. Only the
    // first active record starts the module timer.
    const bool first = module.activeHead == nullptr;
    *record = BarTimerRecord{bar.number, 0, static_cast<std::uint16_t>(bar.definition.period), 0, 0, 0, 0, nullptr,
                             module.activeTail};
    (first ? module.activeHead : module.activeTail->next) = record;
    module.activeTail = record;
    // Set before the timer call, so that releaseBar finds the record and gives it back if that
    // call fails.
    bar.state.timer = record;
    if (first) return timerCall(agency_setTime);
    return kDone;
}

Result giveTimerRecord(const Bar& bar) {
    // Unlinks the record from the doubly linked active list, moving the head or tail when it stood
    // at an end, and pushes it onto the free list, which uses next alone. Clearing the bar's
    // pointer keeps it from being given back twice. When the active list becomes empty the module
    // timer is removed.
    if (module.activeHead == nullptr) return Code::timerRecordMissing;
    BarTimerRecord* record = bar.state.timer;
    (record->previous != nullptr ? record->previous->next : module.activeHead) = record->next;
    (record->next != nullptr ? record->next->previous : module.activeTail) = record->previous;
    record->next = module.freeHead;
    record->previous = nullptr;
    module.freeHead = record;
    bar.state.timer = nullptr;
    if (module.activeHead == nullptr) return timerCall(agency_removeTime);
    return kDone;
}

// Sets up the record that takeTimerRecord has just attached; the pointer must not be null. A bar
// that only repeats its refresh needs nothing more than the period, so it leaves early.
Result fillTimerRecord(const Bar& bar) {
    BarTimerRecord& record = *bar.state.timer;
    if (!bar.isTimeBar()) return kDone;
    // For a time bar the definition's count holds the advance per period, not a number of
    // elements. That is why checkDefinition does not ask for a count there.
    record.step = bar.definition.count;
    record.flags = TimerFlag::timeBar;
    if (bar.definition.valueParameter == kNone) {
        // Without a value parameter the total is the upper scale limit, so initialScale must have
        // filled newValues before this runs. The bytes can be copied as they are because
        // checkDefinition admits only int32 values for time bars.
        std::memcpy(&record.total, bar.state.newValues.high.data(), sizeof record.total);
        return kDone;
    }
    BarNumber total{};
    const Result r = readParameter(bar, bar.definition.valueParameter,
                                   static_cast<std::uint16_t>(bar.definition.firstElement), total);
    std::memcpy(&record.total, total.data(), sizeof record.total);
    return isFailure(r) ? r : kDone;
}

// ---- Install ----

Result checkDefinition(const BarDefinition& d) {
    // Refuses a definition before anything has been taken for the bar. A time bar needs a period
    // to advance by, int32 values, since its total is copied as raw bytes, and pitch 0; other bars
    // need at least one element.
    const auto type = static_cast<std::uint8_t>(d.flags & BarFlag::typeMask);
    constexpr std::array<std::uint8_t, 11> kAcceptedTypes{1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13};
    if ((d.flags & BarFlag::refused) != 0) return Code::refusedFlag;
    if ((d.flags & BarFlag::timeBar) != 0) {
        if (d.period == 0) return Code::notTimeBar;
        if (d.valueType != BarValueType::int32) return Code::badValueType;
        if (d.pitch != 0) return Code::timeBarPitch;
    } else if (d.count == 0) {
        return Code::noCount;
    }
    // A definition must carry the reference-line flag, the inclusive flag or both, and its type
    // must be in the list. Types 0, 7 and 11, for example, are not.
    if ((d.flags & (BarFlag::referenceLine | BarFlag::inclusive)) == 0 ||
        std::find(kAcceptedTypes.begin(), kAcceptedTypes.end(), type) == kAcceptedTypes.end()) {
        return Code::badFlags;
    }
    // With the inclusive flag only odd types pass: type 5 is accepted, type 4 is not.
    if ((d.flags & BarFlag::inclusive) != 0 && type % 2 == 0) return Code::badFlags;
    if ((d.flags & BarFlag::imageType) != 0 && d.image == kNone) return Code::noImage;
    return kDone;
}

struct Edges {
    int left;
    int top;
    int right;
    int bottom;
};

// Finds the rectangle that encloses the elements, edges included. Elements are set off from one
// another across the value direction. A vertical bar with x 10, width 5, pitch 8 and 4 elements
// has a spread of 24 and reaches from 10 to 38; with pitch -8 it reaches from -14 to 14.
Edges elementEdges(const Bar& bar) {
    const BarDefinition& d = bar.definition;
    const int spread = (bar.elementCount() - 1) * d.pitch;
    Edges e{d.x, d.y, d.x + d.width - 1, d.y + d.height - 1};
    if (bar.isVertical()) {
        (spread < 0 ? e.left : e.right) += spread;
    } else {
        (spread < 0 ? e.top : e.bottom) += spread;
    }
    return e;
}

// Widens the area so that the marker image fits at every position.
Result fitImage(const Bar& bar, Edges& e) {
    std::array<std::uint8_t, kImageInfoBytes> info{};
    if (const Result r = image_getInfo(bar.definition.image, argumentOf(info.data())); isFailure(r)) return r;
    const int w = byteorder::load_be16(info.data());
    const int h = byteorder::load_be16(info.data() + 2);
    bar.state.imageWidth = static_cast<std::uint16_t>(w);
    bar.state.imageHeight = static_cast<std::uint16_t>(h);
    const int a = bar.definition.imageAlong;
    const int c = bar.definition.imageAcross;
    if (bar.isVertical()) {
        if (a < 0) e.left += a;
        e.right = std::max(e.right, e.left + a + w - 1);
        // Along the value direction the image can stand at either end, so both ends grow. With
        // rows 20 to 59, c = 3 and an image 7 high, the top becomes 17 and the bottom 59 - 3 + 7 -
        // 1 = 62. max() keeps an image smaller than the bar from shrinking the area.
        if (c > 0) e.top -= c;
        e.bottom = std::max(e.bottom, e.bottom - c + h - 1);
    } else {
        if (a > 0) e.left -= a;
        e.right = std::max(e.right, e.right - a + w - 1);
        if (c < 0) e.top += c;
        e.bottom = std::max(e.bottom, e.top + c + h - 1);
    }
    return kDone;
}

// Whether `b`, which may be empty, shares a pixel with `a`.
bool overlap(const Edges& a, const Edges& b) {
    // Edges are inclusive, so 10 to 14 and 14 to 20 do overlap. An empty `b` is normal: the strip
    // between room and bar has no rows where the marker needs none beyond the bar.
    const bool empty = b.left > b.right || b.top > b.bottom;
    return !empty && a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The room a marker takes beyond the bar's own rectangle is given up on an
// edge where a window standing over the bar's window reaches into it (the
// top strip over the small IF panorama): there the marker keeps to the
// graph's rows, cut, its tip still on its value.
Edges clearOfWindowsAbove(const Bar& bar, Edges e) {
    // Follows the chain of windows above the bar's own one and trims the marker's room strip by
    // strip. If the bar's window gives no information the edges come back unchanged.
    WindowInfo info{};
    if (window_getWinInfo(bar.state.window, argumentOf(&info)) != 1) return e;
    // Kept apart because info is overwritten for each window in the chain. Subtracting them turns
    // a window's position into coordinates of the bar's window.
    const int dx = info.left;
    const int dy = info.top;
    const Edges own = elementEdges(bar);
    const Edges room = e;
    while (info.above != kNoWindowAbove && window_getWinInfo(info.above, argumentOf(&info)) == 1) {
        const Edges w{info.left - dx, info.top - dy, info.right - dx, info.bottom - dy};
        // A window that covers part of the bar itself is passed over, since giving up the room
        // around the bar would not clear it.
        if (overlap(w, own)) continue;
        // The strips are cut from the untrimmed room, so the order of the windows makes no
        // difference. With the bar's top at 20 and the room's at 14, a window reaching down to row
        // 15 meets the strip 14 to 19 and moves the top back to 20.
        if (overlap(w, {room.left, room.top, room.right, own.top - 1})) e.top = own.top;
        if (overlap(w, {room.left, own.bottom + 1, room.right, room.bottom})) e.bottom = own.bottom;
        if (overlap(w, {room.left, room.top, own.left - 1, room.bottom})) e.left = own.left;
        if (overlap(w, {own.right + 1, room.top, room.right, room.bottom})) e.right = own.right;
    }
    return e;
}

// Turns inclusive edges into position and size, hence the added one: 10 to 14 is 5 wide.
ScreenRect rectOf(const Edges& e) {
    return {static_cast<std::int16_t>(e.left), static_cast<std::int16_t>(e.top),
            static_cast<std::int16_t>(e.right - e.left + 1), static_cast<std::int16_t>(e.bottom - e.top + 1)};
}

// A bar whose area was cut keeps all its drawing, its marker too, inside it.
Result keepContextInArea(const Bar& bar, std::int16_t handle) {
    const ScreenRect& a = bar.state.area;
    // Equal rectangles mean that no window cut the area, and the context then needs no clipping.
    if (a == bar.state.markerRoom) return kDone;
    std::array<std::uint8_t, 9> clip{1};
    for (const auto& [at, value] : {std::pair{1, a.x}, std::pair{3, a.y}, std::pair{5, a.width}, std::pair{7, a.height}}) {
        byteorder::store_be16(&clip[static_cast<std::size_t>(at)], static_cast<std::uint16_t>(value));
    }
    return graphic_setClippingRect(handle, argumentOf(clip.data()));
}

// Opens one of the bar's two graphic contexts, the one for drawing or the one for erasing, and
// sets it up from the definition.
Result openContext(const Bar& bar, bool erasing, std::int16_t& handle) {
    const BarDefinition& d = bar.definition;
    const bool exclusiveOr = bar.has(BarFlag::exclusiveOr);
    std::array<std::uint8_t, 7> request{1};
    byteorder::store_be16(&request[1], static_cast<std::uint16_t>(bar.state.window));
    byteorder::store_be16(&request[3], static_cast<std::uint16_t>(kNone));
    if (const Result r = graphic_install(kNewHandle, argumentOf(request.data())); isFailure(r)) return r;
    // The install call writes the handle into the request. It is stored in the bar's state before
    // the settings are made, so that releaseBar removes the context if one of them fails.
    handle = static_cast<std::int16_t>(byteorder::load_be16(&request[5]));
    std::uint8_t mode = exclusiveOr ? kExclusiveOrMode : kCopyMode;
    // Under exclusive-or both contexts get the same colour and fill, because drawing the same
    // shape a second time is what restores the pixels. In copy mode the eraser needs the erase
    // colour and fill 0.
    std::uint8_t colour = erasing && !exclusiveOr ? d.eraseColour : d.colour;
    std::uint8_t fill = erasing && !exclusiveOr ? 0 : d.fillStyle;
    std::array<std::uint8_t, 4> style{};
    byteorder::store_be32(style.data(), d.lineStyle);
    std::array<std::uint8_t, 2> width{};
    byteorder::store_be16(width.data(), d.lineWidth);
    using Setter = std::pair<Method, std::uint8_t*>;
    for (const auto& [set, value] :
         {Setter{graphic_setWriteMode, &mode}, Setter{graphic_setFgColour, &colour}, Setter{graphic_setFillStyle, &fill},
          Setter{graphic_setLineStyle, style.data()}, Setter{graphic_setLineWidth, width.data()}}) {
        if (const Result r = set(handle, argumentOf(value)); isFailure(r)) return r;
    }
    return keepContextInArea(bar, handle);
}

Result setPixelGeometry(const Bar& bar) {
    const BarDefinition& d = bar.definition;
    BarState& s = bar.state;
    const bool vertical = bar.isVertical();
    // Sets where the lowest value lies, where the highest lies and how far apart they are. An
    // upward bar with y 20 and height 40 starts at row 59 and ends at row 20; its range is 39, or
    // 40 with the inclusive flag. The range stays positive in all four directions.
    switch (d.flags & BarFlag::directionMask) {
    case BarFlag::upwards: s.pixelStart = static_cast<std::int16_t>(d.y + d.height - 1), s.pixelEnd = d.y; break;
    case BarFlag::downwards: s.pixelStart = d.y, s.pixelEnd = static_cast<std::int16_t>(d.y + d.height - 1); break;
    case BarFlag::rightwards: s.pixelStart = d.x, s.pixelEnd = static_cast<std::int16_t>(d.x + d.width - 1); break;
    case BarFlag::leftwards: s.pixelStart = static_cast<std::int16_t>(d.x + d.width - 1), s.pixelEnd = d.x; break;
    default: return Code::badFlags;
    }
    // At least two pixels are required along the value direction, so that the range is 1 or more.
    if (vertical ? d.width < 1 || d.height < 2 : d.width < 2 || d.height < 1) return Code::tooSmall;
    s.pixelRange = static_cast<std::int16_t>((vertical ? d.height : d.width) - 1 + (bar.has(BarFlag::inclusive) ? 1 : 0));
    return kDone;
}

bool isPresent(const BarScaleRecord& record) { return record.valueType != kAbsentRecord; }

// Takes over the limits only when both the value type and the unit match the definition; otherwise
// newValues stays as it was.
Result takeScaleRecord(const Bar& bar, const BarScaleRecord& record) {
    if (record.valueType != bar.definition.valueType) return Code::badValueType;
    if (record.unit != bar.definition.unit) return Code::badUnit;
    bar.state.newValues.low = record.low;
    bar.state.newValues.high = record.high;
    return kDone;
}

// Chooses the single source of the first scale. A record in the request must fit the bar's
// direction. Without one, the elements 0, 1 and 2 of the scale parameter give the low limit, the
// high limit and the reference.
Result initialScale(const Bar& bar, const BarInstallRequest& request) {
    const BarDefinition& d = bar.definition;
    const bool horizontal = isPresent(request.horizontal);
    const bool vertical = isPresent(request.vertical);
    if (horizontal && vertical) return Code::bothScales;
    if (horizontal && bar.isVertical()) return Code::horizontalScaleOnVertical;
    if (vertical && !bar.isVertical()) return Code::verticalScaleOnHorizontal;
    BarValueSet& v = bar.state.newValues;
    if (horizontal || vertical) {
        if (const Result r = takeScaleRecord(bar, horizontal ? request.horizontal : request.vertical); r != kDone) {
            return r;
        }
        // With a record given, a bar that reads parameters must not name a scale parameter too, as
        // there would be two sources. A bar that does not read them may name one, and only the
        // reference, element 2, comes from it.
        if (bar.readsParameters()) return d.scaleParameter != kNone ? Result{Code::badScaleParameter} : kDone;
        if (d.scaleParameter == kNone) return kDone;
        const Result r = readParameter(bar, d.scaleParameter, 2, v.reference);
        return isFailure(r) ? r : kDone;
    }
    if (!bar.readsParameters()) return Code::noScaleSource;
    if (d.scaleParameter < 0) return Code::badScaleParameter;
    for (const auto& [element, value] : {std::pair{0, &v.low}, std::pair{1, &v.high}, std::pair{2, &v.reference}}) {
        const Result r = readParameter(bar, d.scaleParameter, static_cast<std::uint16_t>(element), *value);
        if (isFailure(r)) return r;
    }
    return kDone;
}

Result takeBlocks(const Bar& bar) {
    if (!bar.usesMemoryLists()) return kDone;
    std::uint16_t index = 0;
    std::uint16_t size = 0;
    if (const Result r = memlist_getMem(module.oldList.list, bar.definition.count, index, size); r != kDone) return r;
    // Stored at once, so that releaseBar frees the first block if the second cannot be had.
    bar.state.oldBlock = static_cast<std::int16_t>(index);
    if (const Result r = memlist_getMem(module.newList.list, bar.definition.count, index, size); r != kDone) return r;
    bar.state.newBlock = static_cast<std::int16_t>(index);
    return kDone;
}

// Gives back what a bar holds: actions, timer record, value blocks and
// contexts, each only when it holds it.
Result releaseBar(const Bar& bar) {
    // Serves both removal and the clean-up of a failed install, so it has to cope with a state
    // that is only partly filled. Actions go first, and a failed delete stops here with the timer
    // record, blocks and contexts still held.
    BarState& s = bar.state;
    if (const Result r = goOffline(bar); r != kDone) return r;
    s.stateFlags &= static_cast<std::uint8_t>(~(StateFlag::live | StateFlag::online));
    if (s.timer != nullptr) {
        if (const Result r = giveTimerRecord(bar); r != kDone) return r;
    }
    if (s.oldBlock != kNoBlock) memlist_freeMem(module.oldList.list, static_cast<std::uint16_t>(s.oldBlock));
    if (s.newBlock != kNoBlock) memlist_freeMem(module.newList.list, static_cast<std::uint16_t>(s.newBlock));
    s.oldBlock = s.newBlock = kNoBlock;
    for (std::int16_t* context : {&s.contextB, &s.contextA}) {
        if (*context != kNone) graphic_remove(*context, kNoArgument);
        *context = kNone;
    }
    return kDone;
}

Result installSteps(const Bar& bar, const BarInstallRequest& request) {
    const BarDefinition& d = bar.definition;
    BarState& s = bar.state;
    // Checks that need no resources come first. From openContext on, whatever is taken is noted in
    // the state straight away, because install relies on releaseBar to give it back after a
    // failure at any later step.
    if (const Result r = checkDefinition(d); r != kDone) return r;
    s.valueSource = request.valueSource;
    s.window = request.window == kNone ? d.defaultWindow : request.window;
    if (s.window < 0) return Code::badWindow;
    if (request.level > kHighestLevel) return Code::badLevel;
    s.level = request.level;
    Edges edges = elementEdges(bar);
    if (bar.has(BarFlag::imageType)) {
        if (const Result r = fitImage(bar, edges); r != kDone) return r;
    }
    s.markerRoom = rectOf(edges);
    s.area = bar.has(BarFlag::imageType) ? rectOf(clearOfWindowsAbove(bar, edges)) : s.markerRoom;
    if (const Result r = openContext(bar, false, s.contextA); r != kDone) return r;
    if (const Result r = openContext(bar, true, s.contextB); r != kDone) return r;
    s.startIndex = d.firstElement;
    s.changed = bar.allElements();
    s.paint = {};
    // A new bar is online from the start but live only if the level paints. Below level 2 its
    // actions are registered later, when prepareDraw makes it live.
    s.stateFlags = StateFlag::online | StateFlag::drawingEnabled;
    if (paints(s.level)) {
        // Painting at install needs values, and the steps that compute and paint them at the end
        // are skipped for a bar that does not read parameters.
        if (!bar.readsParameters()) return Code::badLevel;
        s.stateFlags |= StateFlag::live;
        if (const Result r = registerActions(bar, false); r != kDone) return r;
    }
    s.refreshFlags = RefreshFlag::fullRepaint | RefreshFlag::rescale | RefreshFlag::referenceChanged;
    if (const Result r = setPixelGeometry(bar); r != kDone) return r;
    s.oldValues = {};
    // Cleared after the actions are registered, so anything registerActions read would be lost;
    // that is why it is told not to read the scale. initialScale fills the limits next.
    s.newValues = {};
    if (const Result r = initialScale(bar, request); r != kDone) return r;
    if (d.period != 0) {
        if (!bar.readsParameters()) return Code::noScaleSource;
        // This must follow initialScale, because fillTimerRecord may take a time bar's total from
        // the upper limit.
        if (const Result r = takeTimerRecord(bar); r != kDone) return r;
        if (const Result r = fillTimerRecord(bar); r != kDone) return r;
    }
    if (const Result r = takeBlocks(bar); r != kDone) return r;
    if (!bar.readsParameters()) return kDone;
    bool changed = false;
    if (const Result r = bar_computeValues(bar, changed); isFailure(r)) return r;
    s.oldValues = s.newValues;
    if (paints(s.level)) {
        if (const Result r = bar_paint(bar); isFailure(r)) return r;
    }
    return s.level == kHighestLevel ? bar_updateWindow(bar) : kDone;
}

Result install(Instance instance, Argument argument) {
    // The instance is taken as given; module.current is neither read nor set here. A bar that is
    // already installed must be removed before it can be installed again.
    if (!isBarNumber(instance)) return Code::badBar;
    if (argument == kNoArgument) return Code::noArgument;
    if (!isReady()) return Code::notReady;
    const Bar bar = barOf(instance);
    if (isInstalled(bar)) return Code::badInstallState;
    BarState& s = bar.state;
    // Nothing may be left over from an earlier life of the bar. The kNone and kNoBlock entries
    // tell releaseBar what has not been taken yet.
    s = BarState{0, kNone, kNone, kNone, kNone, 0, 0, 0, {}, {}, {}, {}, kNoBlock, kNoBlock, 0, 0, 0, {}, {}, 0, 0,
                 0, {}, {}, nullptr};
    const Result r = installSteps(bar, recordAt<const BarInstallRequest>(argument));
    if (r != kDone) {
        // A failed install gives back everything it took, in reverse.
        releaseBar(bar);
        return r;
    }
    // Set last, so that until now the tick passes the bar over and calls that need an installed
    // bar are refused.
    s.state = -1;
    return kDone;
}

// ---- Remove, Online, Offline, Hide ----

Result removeOne(const Bar& bar, std::uint8_t level) {
    BarState& s = bar.state;
    // Remembered before the flags are cleared, since only a bar that was live has a picture to
    // erase.
    const bool wasLive = bar.is(StateFlag::live);
    if (const Result r = goOffline(bar); r != kDone) return r;
    s.stateFlags &= static_cast<std::uint8_t>(~(StateFlag::live | StateFlag::online));
    if (wasLive && paints(level)) {
        // The erase has to come before releaseBar, which removes the graphic contexts.
        if (const Result r = bar_erase(bar); isFailure(r)) return r;
        if (level == kHighestLevel) {
            if (const Result r = bar_updateWindow(bar); r != kDone) return r;
        }
    }
    if (const Result r = releaseBar(bar); r != kDone) return r;
    // Reached only when everything was given back. After a failure the bar still counts as
    // installed and can be removed again.
    s.state = 0;
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    // Naming the whole module leaves the current bar as it is.
    if (instance != kWholeModule && instance != kCurrentInstance) module.current = instance;
    const std::int16_t number = instance == kWholeModule ? kWholeModule : module.current;
    if (number != kWholeModule && !isBarNumber(number)) return Code::badBar;
    if (argument == kNoArgument) return Code::noArgument;
    if (!isReady()) return Code::notReady;
    const std::uint8_t level = levelAt(argument);
    if (level > kHighestLevel) return Code::badLevel;
    const std::int16_t first = number == kWholeModule ? 0 : number;
    const std::int16_t last = number == kWholeModule ? kBars - 1 : number;
    for (std::int16_t n = first; n <= last; ++n) {
        const Bar bar = barOf(n);
        bar.state.level = level;
        if (!isInstalled(bar)) {
            // Removing the whole module skips bars that are not installed, while naming such a bar
            // directly is an error. The first failing bar ends the loop, and the bars after it
            // stay installed.
            if (number == kWholeModule) continue;
            return Code::badInstallState;
        }
        if (const Result r = removeOne(bar, level); r != kDone) return r;
    }
    return kDone;
}

Result online(Instance instance, Argument argument) {
    std::int16_t number = 0;
    std::uint8_t level = 0;
    if (const Result r = enterWithLevel(instance, argument, number, level); r != kDone) return r;
    const Bar bar = barOf(number);
    if (bar.is(StateFlag::online)) return kDone;
    bar.state.stateFlags |= StateFlag::online;
    // A bar that is not live only gets the flag; its actions follow when it is drawn. A live one
    // registers them now, rereads its scale and marks all elements changed, since changes made
    // while it was offline were not reported to it.
    if (!bar.is(StateFlag::live)) return kDone;
    if (const Result r = registerActions(bar, true); r != kDone) return r;
    bar.state.changed = bar.allElements();
    return bar.readsParameters() ? bar_refresh(bar) : kDone;
}

Result offline(Instance instance, Argument argument) {
    std::int16_t number = 0;
    if (const Result r = enter(instance, argument, Takes::nothing, number); r != kDone) return r;
    const Bar bar = barOf(number);
    if (!bar.is(StateFlag::online)) return kDone;
    if (const Result r = goOffline(bar); r != kDone) return r;
    // The live flag stays set and nothing is erased, so the picture stands still until bar_online
    // takes up the updates again.
    bar.state.stateFlags &= static_cast<std::uint8_t>(~StateFlag::online);
    return kDone;
}

Result hide(Instance instance, Argument argument) {
    std::int16_t number = 0;
    std::uint8_t level = 0;
    if (const Result r = enterWithLevel(instance, argument, number, level); r != kDone) return r;
    const Bar bar = barOf(number);
    if (!bar.is(StateFlag::live)) return kDone;
    if (const Result r = goOffline(bar); r != kDone) return r;
    // The counterpart of offline: online stays set, so the next draw finds the bar not live and
    // registers its actions again.
    bar.state.stateFlags &= static_cast<std::uint8_t>(~StateFlag::live);
    if (!paints(level)) return kDone;
    const Result r = bar_erase(bar);
    return isFailure(r) ? r : kDone;
}

// ---- Drawing ----

Result scale(Instance instance, Argument argument) {
    std::int16_t number = 0;
    std::uint8_t level = 0;
    if (const Result r = enterWithLevel(instance, argument, number, level); r != kDone) return r;
    const Bar bar = barOf(number);
    BarState& s = bar.state;
    const auto& request = recordAt<const BarScaleRequest>(argument);
    s.refreshFlags = 0;
    constexpr std::uint8_t both = BarScaleSelector::horizontal | BarScaleSelector::vertical;
    if ((request.selector & both) == both) return Code::bothScales;
    // A bar that follows a scale parameter takes no scale from a caller, since the two would
    // compete.
    if (bar.readsParameters() && bar.definition.scaleParameter != kNone) return Code::badScaleParameter;
    const bool horizontal = (request.selector & BarScaleSelector::horizontal) != 0;
    if (horizontal && bar.isVertical()) return Code::horizontalScaleOnVertical;
    // Exactly one axis must be selected, and it must be the one along which the bar runs.
    if (!horizontal && (request.selector & BarScaleSelector::vertical) == 0) return Code::noSelector;
    if (!horizontal && !bar.isVertical()) return Code::verticalScaleOnHorizontal;
    if (const Result r = takeScaleRecord(bar, horizontal ? request.horizontal : request.vertical); r != kDone) {
        return r;
    }
    const BarZoomRecord& zoom = horizontal ? request.horizontalZoom : request.verticalZoom;
    // An absent zoom record switches an earlier zoom off.
    if (zoom.valueType == kAbsentRecord) {
        s.newValues.zoomFlag = 0;
    } else {
        if (zoom.valueType != bar.definition.valueType) return Code::badValueType;
        s.newValues.zoomFlag = 1;
        s.newValues.zoom = zoom.zoom;
    }
    s.refreshFlags |= RefreshFlag::rescale;
    // A bar that does not read parameters just keeps the new scale, as there are no values to
    // compute here. Asking it to paint is answered with badLevel, with the scale already stored.
    if (!bar.readsParameters()) return paints(level) ? Result{Code::badLevel} : kDone;
    s.changed = bar.allElements();
    bool changed = false;
    if (const Result r = bar_computeValues(bar, changed); isFailure(r)) return r;
    if (!changed || !paints(level)) return kDone;
    if (const Result r = bar_paint(bar); isFailure(r)) return r;
    return level == kHighestLevel ? bar_updateWindow(bar) : kDone;
}

// Steps 1 to 4 of Draw and DrawOptimized.
Result prepareDraw(const Bar& bar) {
    BarState& s = bar.state;
    const bool live = bar.is(StateFlag::live);
    // Limits and values are read afresh unless the bar is live with an action that keeps them
    // current. The two are judged apart because a bar may have only one of the actions.
    if ((!live || !bar.hasScaleAction()) && bar.readsParameters()) {
        if (const Result r = readLimits(bar); r != kDone) return r;
        if (const Result r = readReference(bar); r != kDone) return r;
    }
    if ((!live || !bar.hasValueAction()) && bar.readsParameters()) s.changed = bar.allElements();
    if (!live) {
        s.stateFlags |= StateFlag::live;
        // A bar that was not live may have been erased by hide, so the old picture cannot be built
        // upon.
        s.refreshFlags |= RefreshFlag::fullRepaint;
        if (bar.is(StateFlag::online)) {
            if (const Result r = registerActions(bar, false); r != kDone) return r;
        }
    }
    if (!bar.readsParameters()) return kDone;
    bool changed = false;
    const Result r = bar_computeValues(bar, changed);
    return isFailure(r) ? r : kDone;
}

Result draw(Instance instance, Argument argument, bool optimized) {
    std::int16_t number = 0;
    std::uint8_t level = 0;
    if (const Result r = enterWithLevel(instance, argument, number, level); r != kDone) return r;
    const Bar bar = barOf(number);
    if (const Result r = prepareDraw(bar); r != kDone) return r;
    if (!paints(level)) return kDone;
    if (!optimized) {
        // Draw repaints all shown elements. DrawOptimized leaves the flags and the paint range as
        // prepareDraw left them.
        bar.state.refreshFlags |= RefreshFlag::fullRepaint;
        bar.state.paint = bar.allElements();
    }
    if (const Result r = bar_paint(bar); isFailure(r)) return r;
    return level == kHighestLevel ? bar_updateWindow(bar) : kDone;
}

Result reportDrawRequest(Instance instance, Argument argument) {
    std::int16_t number = 0;
    if (const Result r = enter(instance, argument, Takes::something, number); r != kDone) return r;
    bool changed = false;
    if (const Result r = bar_computeValues(barOf(number), changed); isFailure(r)) return r;
    // The argument is used only for the answer: its first byte is overwritten, and kHandedBack
    // tells the caller so. Values are recomputed but nothing is painted.
    recordAt<std::uint8_t>(argument) = changed ? kBarNeedsDrawing : kBarUpToDate;
    return kHandedBack;
}

Result disableDrawing(Instance instance, Argument argument) {
    std::int16_t number = 0;
    if (const Result r = enter(instance, argument, Takes::nothing, number); r != kDone) return r;
    // parameterAction still collects changes while this flag is clear, but no longer refreshes.
    // enableDrawing then computes and, from level 2 on, paints.
    barOf(number).state.stateFlags &= static_cast<std::uint8_t>(~StateFlag::drawingEnabled);
    return kDone;
}

Result enableDrawing(Instance instance, Argument argument) {
    std::int16_t number = 0;
    std::uint8_t level = 0;
    if (const Result r = enterWithLevel(instance, argument, number, level); r != kDone) return r;
    const Bar bar = barOf(number);
    bar.state.stateFlags |= StateFlag::drawingEnabled;
    if (!bar.readsParameters()) return kDone;
    bool changed = false;
    if (const Result r = bar_computeValues(bar, changed); isFailure(r)) return r;
    if (!paints(level)) return kDone;
    if (const Result r = bar_paint(bar); isFailure(r)) return r;
    return level == kHighestLevel ? bar_updateWindow(bar) : kDone;
}

// ---- Control ----

Result control(Instance instance, Argument argument) {
    // These checks resemble enter() but leave out the installed state, because install needs a bar
    // that is not installed. The other operations check it themselves.
    if (instance != kCurrentInstance) module.current = instance;
    const std::int16_t number = module.current;
    if (!isReady()) return Code::notReady;
    if (!isBarNumber(number)) return Code::badBar;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& request = recordAt<const BarControlRequest>(argument);
    if (request.requester < 0) return Code::badRequester;
    if (request.window < 0) return Code::badWindow;
    if (request.level > kHighestLevel) return Code::badLevel;
    std::uint8_t level = request.level;
    Result r = kDone;
    switch (request.operation) {
    case BarOperation::install: {
        // No scale records are passed on, so initialScale has to find the limits in the scale
        // parameter and refuses the bar otherwise.
        BarInstallRequest install{kNone, request.window, level, {kAbsentRecord, 0, {}, {}}, {kAbsentRecord, 0, {}, {}},
                                  {-1, -1}, request.answer};
        r = bar_install(number, argumentOf(&install));
        break;
    }
    case BarOperation::remove: {
        BarRemoveRequest remove{level, request.answer};
        r = bar_remove(number, argumentOf(&remove));
        break;
    }
    case BarOperation::draw: r = bar_draw(number, argumentOf(&level)); break;
    case BarOperation::hide: r = bar_hide(number, argumentOf(&level)); break;
    case BarOperation::online: r = bar_online(number, argumentOf(&level)); break;
    // Offline refuses an argument, so it gets none, unlike the operations that need the level.
    case BarOperation::offline: r = bar_offline(number, kNoArgument); break;
    default: return Code::badOperation;
    }
    // The public entries were called above, so a failure has passed through report under the
    // operation's own name and does so again under that of Control.
    return isFailure(r) ? r : kDone;
}

// ---- Start index, time bars, the tick and the parameter action ----

Result setValueStartIndex(Instance instance, Argument argument) {
    std::int16_t number = 0;
    if (const Result r = enter(instance, argument, Takes::something, number); r != kDone) return r;
    const Bar bar = barOf(number);
    BarState& s = bar.state;
    const std::int16_t index = recordAt<const std::int16_t>(argument);
    // Setting the same index again costs no refresh.
    if (index == s.startIndex) return kDone;
    s.startIndex = index;
    s.level = kHighestLevel;
    s.changed = bar.allElements();
    return bar.is(StateFlag::live) ? bar_refresh(bar) : kDone;
}

Result setTimeBarValue(Instance instance, Argument argument) {
    std::int16_t number = 0;
    if (const Result r = enter(instance, argument, Takes::something, number); r != kDone) return r;
    const Bar bar = barOf(number);
    BarState& s = bar.state;
    if (s.timer == nullptr) return Code::timerRecordMissing;
    if (!bar.isTimeBar()) return Code::notTimeBar;
    const auto& request = recordAt<const BarTimeValueRequest>(argument);
    namespace Sel = BarTimeSelector;
    const std::uint8_t selector = request.selector;
    const auto has = [selector](std::uint8_t bits) { return (selector & bits) == bits; };
    // At least one selector bit is required. Run and hold contradict each other, and elapsed time
    // and step cannot be set together because both travel in request.value.
    if ((selector & (Sel::setElapsed | Sel::setTotal | Sel::run | Sel::hold | Sel::setStep)) == 0 ||
        has(Sel::run | Sel::hold) || has(Sel::setElapsed | Sel::setStep)) {
        return Code::badTimeSelector;
    }
    BarTimerRecord& record = *s.timer;
    if (has(Sel::setTotal)) record.total = request.total;
    if (has(Sel::setElapsed)) record.elapsed = request.value;
    if (has(Sel::hold)) {
        record.flags |= TimerFlag::held;
    } else if (has(Sel::run)) {
        record.flags &= static_cast<std::uint8_t>(~TimerFlag::held);
    }
    if (has(Sel::setStep)) record.step = static_cast<std::uint32_t>(request.value);
    // Keeps elapsed from exceeding the total, whichever of them was set: elapsed 150 becomes 100
    // when the total is 100.
    if (record.total < record.elapsed) record.elapsed = record.total;
    s.changed = {s.startIndex, s.startIndex};
    s.level = kHighestLevel;
    return bar.is(StateFlag::live) ? bar_refresh(bar) : kDone;
}

// Handles one module tick for one record. With period 5 the first four ticks only count, and the
// fifth resets the counter and refreshes the bar if it is live. A held record still counts and
// refreshes, but its time stands still.
Result tickRecord(BarTimerRecord& record) {
    const Bar bar = barOf(record.bar);
    if (!isInstalled(bar)) return kDone;
    if (++record.counter < record.period) return kDone;
    record.counter = 0;
    if ((record.flags & TimerFlag::held) == 0) {
        if ((record.flags & TimerFlag::timeBar) != 0) {
            const auto step = static_cast<std::int64_t>(static_cast<std::int32_t>(record.step));
            // Advances only if the whole step still fits. With total 100 and step 30 the time goes
            // 0, 30, 60, 90 and stays there, since 90 is more than 70. The comparison is done in
            // 64 bits so that the subtraction cannot overflow.
            if (std::int64_t{record.elapsed} <= std::int64_t{record.total} - step) {
                record.elapsed = static_cast<std::int32_t>(record.elapsed + step);
                bar.state.changed = {bar.state.startIndex, bar.state.startIndex};
                bar.state.level = kHighestLevel;
            }
        } else if (!bar.hasValueAction()) {
            // Without a value action nobody reports changes, so all elements are marked. With one,
            // the range collected by parameterAction since the last refresh is used.
            bar.state.changed = bar.allElements();
        }
    }
    return bar.is(StateFlag::live) ? bar_refresh(bar) : kDone;
}

// Merges [first, last], clipped to the shown elements, into the changed
// range; false when they do not meet.
bool collect(const Bar& bar, int first, int last) {
    // With elements 4 to 11 shown, a change of 2 to 6 is clipped to 4 to 6. If 9 to 10 was already
    // waiting the result is 4 to 10: one range is kept, so elements in between are included.
    const ElementRange shown = bar.allElements();
    first = std::max(first, int{shown.first});
    last = std::min(last, int{shown.last});
    if (first > last) return false;
    ElementRange& changed = bar.state.changed;
    if (changed.isNone()) {
        changed = {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
    } else {
        changed.first = std::min(changed.first, static_cast<std::int16_t>(first));
        changed.last = std::max(changed.last, static_cast<std::int16_t>(last));
    }
    return true;
}

Result scaleChanged(const Bar& bar, int first, int last, bool& redraw) {
    BarState& s = bar.state;
    const std::int16_t scale = bar.definition.scaleParameter;
    // Scale elements 0, 1 and 2 are the low limit, the high limit and the reference, and only
    // those touched are read. A change of two elements from 1 on rereads the high limit and the
    // reference.
    if (bar.readsParameters() && first == 0) {
        if (const Result r = readParameter(bar, scale, 0, s.newValues.low); isFailure(r)) return r;
    }
    if (bar.readsParameters() && first <= 1 && last >= 1) {
        if (const Result r = readParameter(bar, scale, 1, s.newValues.high); isFailure(r)) return r;
    }
    if (bar.readsParameters() && first <= 1) {
        s.refreshFlags |= RefreshFlag::rescale;
        // New limits end a zoom that was set through bar_scale.
        s.newValues.zoomFlag = 0;
        redraw = true;
    }
    if (first <= 2 && last >= 2) {
        if (const Result r = readReference(bar); r != kDone) return r;
        redraw = redraw || bar.readsParameters();
    }
    return kDone;
}

Result valueChanged(const Bar& bar, int first, int last, bool& redraw) {
    if (!collect(bar, first, last)) return kDone;
    // A time bar's value parameter holds its total, which belongs in the timer record; elapsed
    // time is not touched.
    if (bar.isTimeBar()) {
        if (bar.state.timer == nullptr) return Code::timerRecordMissing;
        BarNumber total{};
        const Result r = readParameter(bar, bar.definition.valueParameter,
                                       static_cast<std::uint16_t>(std::max(first, int{bar.state.startIndex})), total);
        if (isFailure(r)) return r;
        std::memcpy(&bar.state.timer->total, total.data(), sizeof bar.state.timer->total);
    }
    redraw = redraw || bar.readsParameters();
    return kDone;
}

Result parameterAction(Instance instance, Argument argument) {
    if (!isBarNumber(instance)) return Code::badBar;
    if (argument == kNoArgument) return Code::noArgument;
    if (!isReady()) return Code::notReady;
    const Bar bar = barOf(instance);
    if (!isInstalled(bar)) return Code::badInstallState;
    const auto& change = recordAt<const ActionChange>(argument);
    const BarDefinition& d = bar.definition;
    const bool isScale = change.parameter == d.scaleParameter;
    const bool isValue = change.parameter == d.valueParameter;
    if (!isScale && !isValue) return Code::foreignParameter;
    if (static_cast<std::int16_t>(change.first) == kFirstElementNone) return Code::badFirstElement;
    if (change.count == 0) return Code::noElements;
    const int first = change.first;
    const int last = static_cast<std::uint16_t>(change.first + change.count - 1);
    bool redraw = false;
    // Two separate tests, because one parameter may serve as both scale and value, and then both
    // parts must run.
    if (isScale) {
        if (const Result r = scaleChanged(bar, first, last, redraw); r != kDone) return r;
    }
    if (isValue) {
        if (const Result r = valueChanged(bar, first, last, redraw); r != kDone) return r;
    }
    // A bar with a period is not refreshed here; its next due tick shows what was collected.
    // Changes are taken in even while drawing is disabled.
    if (!bar.is(StateFlag::drawingEnabled) || d.period != 0 || !redraw) return kDone;
    return bar_refresh(bar);
}

// ---- Init ----

Result init(Instance instance, Argument argument) {
    // Cleared before the arguments are checked, so a refused init leaves the module not ready.
    module.ready = 0;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = kWholeModule;
    memlist_init(module.oldList, 0);
    memlist_init(module.newList, 0);
    module.timerRecords[0] = BarTimerRecord{};
    module.timerRecords[1] = BarTimerRecord{};
    // Builds the free list of two records; the null next of the second one ends it.
    module.timerRecords[0].next = &module.timerRecords[1];
    module.freeHead = &module.timerRecords[0];
    module.activeHead = module.activeTail = nullptr;
    // Marking the bars as not installed is enough, since install refills the whole state.
    for (BarState& s : module.bars) s.state = 0;
    module.ready = -1;
    return kDone;
}

// These are the method numbers by which callers and the timer message reach the module, so an
// entry must keep its number. bar_error answers noOperation.
constexpr auto barSlots = methodSlots<23>(
    bar_error, {{0, bar_init}, {1, bar_install}, {2, bar_remove}, {6, bar_online}, {7, bar_offline}, {8, bar_scale},
                {9, bar_draw}, {10, bar_drawOptimized}, {11, bar_hide}, {12, bar_reportDrawRequest},
                {13, bar_disableDrawing}, {14, bar_enableDrawing}, {15, bar_control}, {20, bar_tick},
                {21, bar_setValueStartIndex}, {22, bar_setTimeBarValue}});

}  // namespace

const ModuleDescriptor barDescriptor = describeModule(kModuleKind, kAllMethodsLocked, barSlots);

// Only the pointer is kept, so the table must outlive its use; null returns to the built-in one.
// Switch while no bar is installed, because removing a bar looks up in its definition which
// actions to delete.
void bar_useDefinitions(const BarDefinitionTable* table) { definitions = table; }

BarPlacement bar_placement(Instance instance) {
    // A number outside the range is answered as a bar that is not installed. The module need not
    // be ready for this query.
    if (!isBarNumber(instance)) return {false, kNone, {}, kNone, kNone};
    const BarState& s = barOf(instance).state;
    return {s.state == -1, s.window, s.area, s.contextA, s.contextB};
}

// This entry and those after it hand the inner function's result to report together with the
// operation's name and the call's arguments. The inner functions can therefore return plain codes.
Result bar_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}
Result bar_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}
Result bar_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}
Result bar_online(Instance instance, Argument argument) {
    return report(online(instance, argument), kOnlineName, instance, argument);
}
Result bar_offline(Instance instance, Argument argument) {
    return report(offline(instance, argument), kOfflineName, instance, argument);
}
Result bar_scale(Instance instance, Argument argument) {
    return report(scale(instance, argument), kScaleName, instance, argument);
}
Result bar_draw(Instance instance, Argument argument) {
    return report(draw(instance, argument, false), kDrawName, instance, argument);
}
Result bar_drawOptimized(Instance instance, Argument argument) {
    return report(draw(instance, argument, true), kDrawOptimizedName, instance, argument);
}
Result bar_hide(Instance instance, Argument argument) {
    return report(hide(instance, argument), kHideName, instance, argument);
}
Result bar_reportDrawRequest(Instance instance, Argument argument) {
    return report(reportDrawRequest(instance, argument), kReportDrawRequestName, instance, argument);
}
Result bar_disableDrawing(Instance instance, Argument argument) {
    return report(disableDrawing(instance, argument), kDisableDrawingName, instance, argument);
}
Result bar_enableDrawing(Instance instance, Argument argument) {
    return report(enableDrawing(instance, argument), kEnableDrawingName, instance, argument);
}
Result bar_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}
Result bar_setValueStartIndex(Instance instance, Argument argument) {
    return report(setValueStartIndex(instance, argument), kStartIndexName, instance, argument);
}
Result bar_setTimeBarValue(Instance instance, Argument argument) {
    return report(setTimeBarValue(instance, argument), kTimeValueName, instance, argument);
}
Result bar_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result bar_tick(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    if (!isReady()) return Code::notReady;
    // A failing bar ends the tick for the records behind it. next is read after tickRecord has
    // returned, so a refresh must not give its own timer record back.
    for (BarTimerRecord* record = module.activeHead; record != nullptr; record = record->next) {
        if (const Result r = tickRecord(*record); isFailure(r)) return r;
    }
    return kDone;
}

// The routine that changeAction registers. Its result goes straight back to the caller without
// passing through report.
Result bar_parameterAction(Instance instance, Argument argument) { return parameterAction(instance, argument); }

}  // namespace graphics
