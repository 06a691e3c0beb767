// Window: the records, Init, Install, Remove, the information methods, the
// Error entries and the steps that bring changes to the sheet.

#include "graphics/windows/window.h"

#include <algorithm>

#include "data/screens/objects/window_definitions.h"
#include "graphics/display/display_driver.h"
#include "graphics/packed_record.h"
#include "graphics/raster/bitmap.h"
#include "graphics/windows/window_state.h"
#include "kernel/startup/system_module.h"

namespace graphics {
namespace window_internal {

using namespace kernel;
namespace Code = WindowCode;

// Keeps the windows of each partition as a stack of linked records and tells the sheet what has to
// change when that stack does. All methods share one module record: the window states, each
// partition's top and bottom, the selected window, and marks that hold back a sheet update until a
// flush step sends it. Init has to run first, because enterWindow and a whole-module Remove refuse
// until it has. Install makes its checks before it takes a bitmap and links the window in; Remove
// unlinks and takes down window by window, then sends the new top window, the composition and the
// redraw in that order. The public entries wrap these inner functions and pass their results
// through report.
WindowModule module{};

namespace {

// Null selects the built-in table. Only the pointer is kept, so a table set here must live as long
// as it is in use.
const std::array<WindowDefinition, kWindows>* definitions = nullptr;

}  // namespace

bool isReady() { return module.state == -1; }
bool isWindowNumber(std::int16_t number) { return number >= 0 && number < kWindows; }

// The number is not checked here, and a negative one would turn into a huge index. Callers test
// isWindowNumber first; stateOf relies on the same rule.
const WindowDefinition& definitionOf(std::int16_t window) {
    const auto& table = definitions != nullptr ? *definitions : romdata::WindowDefinitions;
    return table[static_cast<std::size_t>(window)];
}

WindowState& stateOf(std::int16_t window) { return module.windows[static_cast<std::size_t>(window)]; }
std::int16_t partitionNumberOf(std::int16_t window) { return definitionOf(window).partition; }
// Needs a window whose definition names a partition within range. checkPlacement refuses to
// install any other, so the link code can use this without a test.
PartitionState& partitionOf(std::int16_t window) {
    return module.partitions[static_cast<std::size_t>(partitionNumberOf(window))];
}
bool isInstalled(std::int16_t window) { return stateOf(window).installed == -1; }

// Unlike partitionOf this accepts a definition with a partition out of range and answers kNone for
// it.
std::int16_t sheetOf(std::int16_t window) {
    const std::int16_t partition = partitionNumberOf(window);
    if (partition < 0 || partition >= kPartitions) return kNone;
    return romdata::PartitionDefinitions[static_cast<std::size_t>(partition)].sheet;
}

// Grows the rectangle to enclose both; right and bottom are inclusive. An empty area is replaced,
// not merged, so that its own edges cannot leak into the result. Example: 10,10,50,40 joined with
// 30,5,80,20 gives 10,5,80,40.
void Area::join(int l, int t, int r, int b) {
    if (isEmpty()) {
        *this = Area{l, t, r, b};
        return;
    }
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
}

void Area::join(const WindowState& window) { join(window.left, window.top, window.right, window.bottom); }

// Resolves the instance in place: on kDone the caller's variable holds a real window number, even
// if kCurrentInstance was passed. What is answered for the whole module is up to the caller.
Result enterWindow(Instance& instance, Result wholeModuleCode, bool needInstalled) {
    if (!isReady()) return Code::notReady;
    if (instance == kWholeModule) return wholeModuleCode;
    if (instance == kCurrentInstance) {
        // Init and a whole-module Remove leave kWholeModule here, so no window is selected until a
        // call names one.
        if (module.current < 0) return Code::noCurrentWindow;
        instance = module.current;
        if (!isWindowNumber(instance)) return Code::noDefinition;
    } else if (instance < 0) {
        return Code::badInstance;
    } else {
        // The number is selected before it is checked. A number beyond the table is refused but
        // stays current, which is why the branch for kCurrentInstance checks the range again and
        // answers noDefinition.
        module.current = instance;
        if (!isWindowNumber(instance)) return Code::badWindowNumber;
    }
    if (needInstalled && (!isInstalled(instance) || stateOf(instance).letter == Letter::notInstalled)) {
        return Code::notInstalled;
    }
    return kDone;
}

// Reports a problem found along the way without changing the caller's own result; the answer of
// system_error is dropped. The record is module, method, then window and code, high byte first:
// for window 5 in Remove the first four bytes are kWindowModule, 2, 0, 5.
void secondaryReport(std::uint8_t method, std::int16_t window, Result code) {
    std::array<std::uint8_t, 6> record{kWindowModule, method};
    byteorder::store_be16(&record[2], static_cast<std::uint16_t>(window));
    byteorder::store_be16(&record[4], static_cast<std::uint16_t>(code));
    system_error(kWholeModule, argumentOf(record.data()));
}

// No argument counts as -1, the lowest count that Remove accepts.
std::int16_t countOf(Argument argument) { return argument == kNoArgument ? -1 : PackedRecord(argument).i16(0); }

Result callSheet(std::uint8_t method, std::int16_t sheet, Argument argument) {
    return callRegistered({kSheetModule, method}, sheet, argument);
}

// A filled record is answered with kHandedBack; turning that into kDone lets callers treat
// everything except kDone as a failure.
Result sheetSize(std::int16_t sheet, SheetSizeInfo& size) {
    const Result answer = callSheet(SheetMethod::getSize, sheet, argumentOf(&size));
    return answer == kHandedBack ? kDone : answer;
}

namespace {

// The top window of the highest partition that holds one.
std::int16_t sheetTopWindow() {
    for (std::int16_t p = kPartitions - 1; p >= 0; --p) {
        const std::int16_t top = module.partitions[static_cast<std::size_t>(p)].top;
        if (top != kEmptyPartition) return top;
    }
    return kNoTopWindow;
}

// Packs the fields one after another, high byte first. The record has room for four of them, so a
// longer list would write past its end; unused bytes stay zero.
Result sheetCall(std::uint8_t method, std::int16_t sheet, std::initializer_list<std::int16_t> fields) {
    std::array<std::uint8_t, 8> record{};
    std::size_t offset = 0;
    for (const std::int16_t field : fields) {
        byteorder::store_be16(&record[offset], static_cast<std::uint16_t>(field));
        offset += 2;
    }
    return callSheet(method, sheet, argumentOf(record.data()));
}

}  // namespace

// The partition's mark only says that its own top changed; what the sheet is told is the top over
// all partitions. If a window goes onto a lower partition while a higher one holds window 7, the
// top is still 7, equals lastTop, and no call is made.
Result flushTopWindow(std::int16_t partition) {
    PartitionState& state = module.partitions[static_cast<std::size_t>(partition)];
    if (state.topChanged == 0) return kDone;
    state.topChanged = 0;
    const std::int16_t top = sheetTopWindow();
    if (top == module.marks.lastTop) return kDone;
    // Stored before the call, as the mark is cleared before it, so a call that fails is not
    // repeated by the next flush.
    module.marks.lastTop = top;
    const std::int16_t sheet = romdata::PartitionDefinitions[static_cast<std::size_t>(partition)].sheet;
    // An empty stack is kNoTopWindow in the marks but goes to the sheet as kNone.
    return sheetCall(SheetMethod::setTopWindow, sheet, {top == kNoTopWindow ? kNone : top});
}

Result flushPartition(std::int16_t sheet) {
    if (module.marks.composition == 0) return kDone;
    module.marks.composition = 0;
    return callSheet(SheetMethod::partitionNew, sheet, kNoArgument);
}

// Does nothing unless marks.area was set beforehand; a set mark with an empty area is an error.
// The rectangle is cut to the sheet with inclusive edges: on a sheet of 320 by 240, the area
// -10,20,400,100 is sent as 0,20,319,100.
Result flushRedraw(std::int16_t sheet, const Area& area) {
    if (module.marks.area == 0) return kDone;
    module.marks.area = 0;
    if (area.isEmpty()) return Code::emptyArea;
    SheetSizeInfo size{};
    if (callSheet(SheetMethod::getSize, sheet, argumentOf(&size)) != kHandedBack) return Code::noSheetSize;
    // An area wholly outside the sheet needs no redraw. Without this test the cutting below would
    // produce a rectangle with its edges crossed.
    if (area.left >= size.width || area.top >= size.height || area.right < 0 || area.bottom < 0) return kDone;
    return sheetCall(SheetMethod::area, sheet,
                     {static_cast<std::int16_t>(std::max(area.left, 0)), static_cast<std::int16_t>(std::max(area.top, 0)),
                      static_cast<std::int16_t>(std::min(area.right, size.width - 1)),
                      static_cast<std::int16_t>(std::min(area.bottom, size.height - 1))});
}

Result redrawWholeSheet(std::int16_t sheet) {
    // The whole redraw covers any area still pending, so its mark is dropped.
    module.marks.area = 0;
    return callSheet(SheetMethod::whole, sheet, kNoArgument);
}

}  // namespace window_internal

using namespace window_internal;

namespace {

using namespace kernel;
namespace Code = WindowCode;

constexpr const char* kSource = "WINDOW";
constexpr OperationName kInitName{kSource, "Window - Init"};
constexpr OperationName kInstallName{kSource, "Window - Install"};
constexpr OperationName kRemoveName{kSource, "Window - Remove"};
constexpr OperationName kErrorName{kSource, "Window - Error"};
constexpr OperationName kGetStatusName{kSource, "Window - GetStatus"};
constexpr OperationName kGetWinInfoName{kSource, "Window - GetWinInfo"};
constexpr OperationName kGetMapNoName{kSource, "Window - GetMapNo"};
constexpr OperationName kGetWinDataName{kSource, "Window - GetWinData"};

// Goes into the secondary reports and must stay equal to the slot number of window_remove in
// windowSlots.
constexpr std::uint8_t kRemoveMethod = 2;

Result init(Instance instance) {
    if (instance != kWholeModule) return Code::notWholeModule;
    module.current = kWholeModule;
    module.togglePhase = 0;
    module.windows.fill(WindowState{0, Letter::notInstalled, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNoBitmap,
                                    kNoWindowAbove, kNoWindowBelow, kNoChild, kNoParent, 0});
    // With lastTop at kNoTopWindow the first window installed differs from it, so the sheet is
    // told about it.
    module.marks = SheetMarks{0, 0, kNoTopWindow};
    module.partitions.fill(PartitionState{0, kEmptyPartition, kEmptyPartition});
    // Set last, so that isReady holds only once all tables are filled.
    module.state = -1;
    return kDone;
}

// x and y count from the parent's top left corner when there is a parent, otherwise from the
// sheet's.
struct Placement {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::int16_t parent;
};

// The geometry of an install: the stored one, the stored rectangle with the
// record's parent, or the record's own.
Placement placementOf(std::int16_t window, Argument argument) {
    const WindowDefinition& definition = definitionOf(window);
    const ScreenRect& stored = definition.defaultRect;
    if (argument == kNoArgument) return {stored.x, stored.y, stored.width, stored.height, definition.defaultParent};
    PackedRecord record(argument);
    // Offset 10 is an output field. It is written as soon as a record is given, even if Install
    // refuses the placement afterwards.
    record.setI16(10, definition.reserved);
    const Placement given{record.i16(0), record.i16(2), record.i16(4), record.i16(6), record.i16(8)};
    // A zero width or height selects the whole stored rectangle, position included, and keeps only
    // the parent from the record. A record of 5, 5, 0, 40 with parent 3 therefore ignores the 5, 5
    // and the 40.
    if (given.width == 0 || given.height == 0) return {stored.x, stored.y, stored.width, stored.height, given.parent};
    return given;
}

// The kind byte also carries flags such as kBlinkFlag, so it is masked before it is compared.
bool isInstallableKind(std::uint8_t kind) {
    const std::uint8_t k = kind & kWindowKindBits;
    return k == kBitmapWindowKind || k == kSetWindowKind || k == kClearWindowKind || k == kBackgroundWindowKind;
}

// Refuses a placement before anything is changed. The first failing test decides the code, so
// callers see a bad parent number before a bad size, and a bad size before a faulty definition.
Result checkPlacement(std::int16_t window, const Placement& placement) {
    const std::int16_t parent = placement.parent;
    const bool hasParent = parent != kNoParent;
    if (hasParent && (parent < 0 || parent == window)) return Code::badParent;
    // Zeros from the caller's record were already replaced by placementOf, so a zero here comes
    // from the stored definition.
    if (placement.width == 0) return Code::zeroWidth;
    if (placement.height == 0) return Code::zeroHeight;
    // The unsigned comparison catches negative sizes as well: a width of -1 becomes 65535 and
    // counts as too wide.
    if (static_cast<std::uint16_t>(placement.width) > kPanelWidth) return Code::tooWide;
    if (static_cast<std::uint16_t>(placement.height) > kPanelHeight) return Code::tooHigh;
    // The range test has to come first, because isInstalled uses the number as an index.
    if (hasParent && (!isWindowNumber(parent) || !isInstalled(parent))) return Code::parentNotInstalled;
    const WindowDefinition& definition = definitionOf(window);
    if (definition.number != window) return Code::badDefinition;
    if (!isInstallableKind(definition.kind)) return Code::badKind;
    if (definition.partition < 0 || definition.partition >= kPartitions) return Code::badPartition;
    if (hasParent && definitionOf(parent).number != parent) return Code::badDefinition;
    // An attached window sits in the same stack as its parent, and a stack belongs to one
    // partition.
    if (hasParent && definitionOf(parent).partition != definition.partition) return Code::otherPartition;
    return kDone;
}

// The links Install will follow must be window numbers; checked before the
// window takes a bitmap, so that a refused Install holds none.
Result checkLinks(std::int16_t window, std::int16_t parent) {
    // Tests just the link that linkIntoStack will use as an index: the parent's above link for an
    // attached window, the partition's top for a free one.
    if (parent != kNoParent) {
        const std::int16_t above = stateOf(parent).above;
        if (above != kNoWindowAbove && !isWindowNumber(above)) return Code::brokenAboveParent;
        return kDone;
    }
    const std::int16_t top = partitionOf(window).top;
    if (top != kEmptyPartition && !isWindowNumber(top)) return Code::brokenPartitionTop;
    return kDone;
}

// True when no pixel falls on the sheet. With left -20 a width of 20 gives 0 and is off, while 21
// leaves column 0 visible; left 320 on a sheet 320 wide is off too. The casts keep the sums in 16
// bits, so one beyond 32767 turns negative and also counts as off.
bool liesOffSheet(int left, int top, int width, int height, const SheetSizeInfo& sheet) {
    return static_cast<std::int16_t>(left + width) < 1 || static_cast<std::int16_t>(top + height) < 1 ||
           static_cast<std::int16_t>(sheet.width - left) < 1 || static_cast<std::int16_t>(sheet.height - top) < 1;
}

// A bitmap of the window's size, cleared in its background colour; given
// back when the clear fails.
Result takeBitmap(std::int16_t window, const Placement& placement, std::int16_t& bitmap) {
    const WindowDefinition& definition = definitionOf(window);
    BitmapInstallRecord size{placement.width, static_cast<std::uint16_t>(placement.height), 0,
                             definition.colourDepth, kNoBitmap};
    if (const Result failed = bitmap_install(kNewBitmap, argumentOf(&size)); failed != kHandedBack) {
        // An answer that is neither kHandedBack nor a failure means that no bitmap came back, and
        // it must not pass as success.
        return isFailure(failed) ? failed : Result{BitmapCode::noRoom};
    }
    BitmapClearRecord background{definition.backgroundColour};
    if (const Result failed = bitmap_clear(size.number, argumentOf(&background)); isFailure(failed)) {
        bitmap_remove(size.number, kNoArgument);
        return failed;
    }
    // Handed over only after the clear succeeded, so on failure the caller's number stays as it
    // was.
    bitmap = size.number;
    return kDone;
}

// A free window goes on top of its partition; an attached one goes directly above its parent,
// below whatever was there. The caller must have filled in the record's parent and relative
// position already, since both are read here.
void linkIntoStack(std::int16_t window) {
    WindowState& state = stateOf(window);
    PartitionState& partition = partitionOf(window);
    if (state.parent == kNoParent) {
        state.above = kNoWindowAbove;
        state.child = kNoChild;
        // The first window of a partition is its top and its bottom at once.
        if (partition.top == kEmptyPartition) {
            state.below = kNoWindowBelow;
            partition.bottom = window;
        } else {
            state.below = partition.top;
            stateOf(partition.top).above = window;
        }
        partition.top = window;
        partition.topChanged = 1;
        return;
    }
    WindowState& parent = stateOf(state.parent);
    // The parent's links are copied before they are overwritten at the end. The new window takes
    // over what was above the parent and what was attached to it.
    state.above = parent.above;
    state.child = parent.child;
    state.below = state.parent;
    // If the parent was the top, nothing lies above it, and its above link must not be used as an
    // index.
    if (partition.top == state.parent) {
        partition.top = window;
        partition.topChanged = 1;
    } else {
        WindowState& above = stateOf(parent.above);
        above.below = window;
        // A window attached above the parent is now attached to the new one, and its offset is
        // recalculated so that it stays put on the sheet. If it was at x 30 from the parent and
        // the new window is at 10, it becomes 20 from the new window.
        if (above.parent != kNoParent) {
            above.relativeX = static_cast<std::int16_t>(above.relativeX - state.relativeX);
            above.relativeY = static_cast<std::int16_t>(above.relativeY - state.relativeY);
            above.parent = window;
        }
    }
    parent.above = window;
    parent.child = window;
}

// Everything that can be refused is tested before the bitmap is taken, and the bitmap is taken
// before the stack is touched, so a refused Install leaves record and links unchanged.
Result install(Instance instance, Argument argument) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, false); refused != kDone) {
        return refused;
    }
    if (isInstalled(instance)) return Code::alreadyInstalled;
    const Placement placement = placementOf(instance, argument);
    if (const Result refused = checkPlacement(instance, placement); refused != kDone) return refused;
    const bool hasParent = placement.parent != kNoParent;
    // The parent's sheet position turns a relative place into an absolute one: parent left 100, x
    // 20 and width 50 give left 120 and right 169.
    const auto left = static_cast<std::int16_t>(placement.x + (hasParent ? stateOf(placement.parent).left : 0));
    const auto top = static_cast<std::int16_t>(placement.y + (hasParent ? stateOf(placement.parent).top : 0));
    SheetSizeInfo sheet{};
    if (const Result failed = sheetSize(sheetOf(instance), sheet); failed != kDone) return failed;
    if (liesOffSheet(left, top, placement.width, placement.height, sheet)) return Code::offSheet;
    if (const Result broken = checkLinks(instance, placement.parent); broken != kDone) return broken;
    std::int16_t bitmap = kNoBitmap;
    // Only this kind owns a bitmap; the others keep kNoBitmap.
    if ((definitionOf(instance).kind & kWindowKindBits) == kBitmapWindowKind) {
        if (const Result failed = takeBitmap(instance, placement, bitmap); failed != kDone) return failed;
    }
    WindowState& state = stateOf(instance);
    // The record starts with installed at 0 and no links. linkIntoStack reads the parent and
    // offsets from it, so it has to be complete before that call.
    state = WindowState{0,
                        Letter::hidden,
                        placement.x,
                        placement.y,
                        placement.width,
                        placement.height,
                        left,
                        top,
                        static_cast<std::int16_t>(left + placement.width - 1),
                        static_cast<std::int16_t>(top + placement.height - 1),
                        0,
                        0,
                        bitmap,
                        kNoWindowAbove,
                        kNoWindowBelow,
                        kNoChild,
                        placement.parent,
                        0};
    linkIntoStack(instance);
    state.installed = -1;
    // The window is still hidden, so only a change of the top window is sent. If that fails, its
    // code is answered but the window stays installed.
    return flushTopWindow(partitionNumberOf(instance));
}

bool isLinkValue(std::int16_t link, std::int16_t none) { return link == none || isWindowNumber(link); }

// The links of a window about to be removed; a broken one stops Remove.
Result checkRemovedLinks(std::int16_t window) {
    // Must run before unlink, which uses the above and below links as indexes. Only the first
    // broken link is reported, in the order above, below, child, and its code is also the answer.
    const WindowState& state = stateOf(window);
    Result broken = kDone;
    if (!isLinkValue(state.above, kNoWindowAbove)) broken = Code::brokenAbove;
    else if (!isLinkValue(state.below, kNoWindowBelow)) broken = Code::brokenBelow;
    else if (!isLinkValue(state.child, kNoChild)) broken = Code::brokenChild;
    if (broken != kDone) secondaryReport(kRemoveMethod, window, broken);
    return broken;
}

// Takes a window out of its partition's stack; an attached window above it
// moves down onto its parent, keeping its place on the sheet.
void unlink(std::int16_t window) {
    // Changes only the neighbours and the partition; the window's own record keeps its links and
    // rectangle, which Remove still reads afterwards.
    const WindowState& state = stateOf(window);
    PartitionState& partition = partitionOf(window);
    const bool hasAbove = state.above != kNoWindowAbove;
    const bool hasBelow = state.below != kNoWindowBelow;
    // A parent that is not directly below is reported but does not stop the removal.
    if (state.parent != kNoParent && state.parent != state.below) {
        secondaryReport(kRemoveMethod, window, Code::parentNotBelow);
    }
    if (!hasAbove && !hasBelow) {
        partition.top = partition.bottom = kEmptyPartition;
        partition.topChanged = 1;
    } else if (!hasBelow) {
        // The window was the bottom, so the one above becomes the new bottom and can no longer be
        // attached to anything.
        WindowState& above = stateOf(state.above);
        partition.bottom = state.above;
        above.below = kNoWindowBelow;
        above.parent = kNoParent;
    } else if (!hasAbove) {
        WindowState& below = stateOf(state.below);
        partition.top = state.below;
        below.above = kNoWindowAbove;
        below.child = kNoChild;
        partition.topChanged = 1;
    } else {
        WindowState& above = stateOf(state.above);
        WindowState& below = stateOf(state.below);
        below.above = state.above;
        above.below = state.below;
        // True when the window is attached below and carries an attached window itself. Only then
        // are its two neighbours joined as parent and child; otherwise they stay stacked without
        // being attached.
        const bool inChain = state.parent != kNoParent && state.child != kNoChild;
        below.child = inChain ? state.child : kNoChild;
        above.parent = inChain ? state.parent : kNoParent;
        if (inChain) {
            // The reverse of the subtraction in linkIntoStack: an offset of 20 from the removed
            // window, which was itself at 10, becomes 30 from the new parent.
            above.relativeX = static_cast<std::int16_t>(above.relativeX + state.relativeX);
            above.relativeY = static_cast<std::int16_t>(above.relativeY + state.relativeY);
        }
    }
}

// Gives back the window's bitmap and marks it not installed.
void takeDown(std::int16_t window) {
    // Leaves the stack links alone, so the caller has to unlink the window or empty its partition.
    WindowState& state = stateOf(window);
    if (state.hasBitmap()) {
        // A bitmap that cannot be given back is only reported. The number is dropped all the same,
        // and the window still ends up not installed.
        if (isFailure(bitmap_remove(state.bitmap, kNoArgument))) {
            secondaryReport(kRemoveMethod, window, Code::bitmapRemoveFailed);
        }
        state.bitmap = kNoBitmap;
    }
    state.installed = 0;
    state.letter = Letter::notInstalled;
}

// Does not unlink window by window: all are taken down first, then each partition is reset to
// empty. Failures from the sheet are reported as secondary and the answer stays kDone.
Result removeAll(Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::badCount;
    module.current = kWholeModule;
    bool redraw = false;
    for (std::int16_t window = 0; window < kWindows; ++window) {
        if (!isInstalled(window)) continue;
        // Only windows with frozen at 0 ask for a redraw; if all were frozen, the sheet is left as
        // it is.
        redraw = redraw || stateOf(window).frozen == 0;
        takeDown(window);
    }
    for (std::int16_t p = kPartitions - 1; p >= 0; --p) {
        PartitionState& partition = module.partitions[static_cast<std::size_t>(p)];
        // The leading 1 is topChanged; without it flushTopWindow would return at once and the
        // sheet would keep its old top window.
        partition = PartitionState{1, kEmptyPartition, kEmptyPartition};
        const Result failed = flushTopWindow(p);
        // A sheet that is not installed has nothing to update, so this answer is not worth a
        // report.
        if (failed != kDone && failed != SheetCode::notInstalled) {
            secondaryReport(kRemoveMethod, kWholeModule, Code::topWindowFailed);
        }
    }
    module.marks.composition = 1;
    // The 0 is a sheet number here, whereas flushTopWindow above takes a partition.
    if (const Result failed = flushPartition(0); failed != kDone && failed != SheetCode::notInstalled) {
        secondaryReport(kRemoveMethod, kWholeModule, Code::compositionFailed);
    }
    if (redraw) {
        if (const Result failed = redrawWholeSheet(0); failed != kDone && failed != SheetCode::notInstalled) {
            secondaryReport(kRemoveMethod, kWholeModule, Code::wholeRedrawFailed);
        }
    }
    return kDone;
}

// The whole module is handled first, because enterWindow would refuse it. For a single window the
// count limits the walk along its chain, and a count below -1 is refused before anything changes.
Result remove(Instance instance, Argument argument) {
    if (instance == kWholeModule) return removeAll(argument);
    const std::int16_t count = countOf(argument);
    if (count < -1) return Code::badCount;
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) {
        return refused;
    }
    Area area;
    bool redraw = false;
    // For each window the links are checked before unlink follows them, and the rectangle of one
    // that is not frozen is added to the redraw area. A broken link ends the removal with its
    // code.
    const Result walked = walkChain(instance, count, [&](std::int16_t window) {
        if (const Result broken = checkRemovedLinks(window); broken != kDone) return broken;
        unlink(window);
        const WindowState& state = stateOf(window);
        if (state.frozen == 0) {
            redraw = true;
            area.join(state);
        }
        takeDown(window);
        return kDone;
    });
    if (walked != kDone) return walked;
    // One flush serves the whole chain, since attached windows share their parent's partition. The
    // sheet learns of the new top and composition before it is asked to redraw.
    if (const Result failed = flushTopWindow(partitionNumberOf(instance)); failed != kDone) return failed;
    const std::int16_t sheet = sheetOf(instance);
    module.marks.composition = 1;
    if (const Result failed = flushPartition(sheet); failed != kDone) return failed;
    if (!redraw) return kDone;
    // flushRedraw ignores the area unless this mark is set.
    module.marks.area = 1;
    return flushRedraw(sheet, area);
}

// The window below: the below link, or the top window of the next lower
// partition that holds one.
std::int16_t windowBelow(std::int16_t window) {
    const std::int16_t below = stateOf(window).below;
    if (below != kNoWindowBelow) return below;
    // The links end at the partition's edge, so the search goes on through the lower partitions,
    // skipping empty ones, until a negative number ends the chain.
    for (std::int16_t p = romdata::PartitionDefinitions[static_cast<std::size_t>(partitionNumberOf(window))].lower;
         p >= 0; p = romdata::PartitionDefinitions[static_cast<std::size_t>(p)].lower) {
        const std::int16_t top = module.partitions[static_cast<std::size_t>(p)].top;
        if (top != kEmptyPartition) return top;
    }
    return kNoWindowBelow;
}

// Mirror of windowBelow: above the top of a stack comes the bottom window of the next higher
// partition that holds one.
std::int16_t windowAbove(std::int16_t window) {
    const std::int16_t above = stateOf(window).above;
    if (above != kNoWindowAbove) return above;
    for (std::int16_t p = romdata::PartitionDefinitions[static_cast<std::size_t>(partitionNumberOf(window))].higher;
         p >= 0; p = romdata::PartitionDefinitions[static_cast<std::size_t>(p)].higher) {
        const std::int16_t bottom = module.partitions[static_cast<std::size_t>(p)].bottom;
        if (bottom != kEmptyPartition) return bottom;
    }
    return kNoWindowAbove;
}

Result getWinInfo(Instance instance, WindowInfo& info) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) {
        return refused;
    }
    const WindowDefinition& definition = definitionOf(instance);
    const WindowState& state = stateOf(instance);
    const std::int16_t sheet = sheetOf(instance);
    // The last three fields start at zero and are filled once the sheet has given its size. If
    // that fails, the rest of the record is already written, although the answer is the failure.
    info = WindowInfo{windowBelow(instance),    windowAbove(instance), definition.kind,
                      definition.backgroundColour, sheet,              state.left,
                      state.top,                 state.right,           state.bottom,
                      definition.colour,         definition.colourDepth, definition.extraPlanes,
                      definition.colourOwner,    definition.planeOffset, 0,
                      0,                         0};
    SheetSizeInfo size{};
    if (const Result failed = sheetSize(sheet, size); failed != kDone) return failed;
    info.sheetMode = size.mode == 1 ? 1 : 0;
    info.pixelWidth = size.pixelWidth;
    info.pixelHeight = size.pixelHeight;
    return kHandedBack;
}

// Does not ask the sheet for its size, so unlike getWinInfo it cannot fail on that call. It adds
// the letter, the pan position and the bitmap number.
Result getWinData(Instance instance, WindowData& data) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) {
        return refused;
    }
    const WindowDefinition& definition = definitionOf(instance);
    const WindowState& state = stateOf(instance);
    data = WindowData{windowBelow(instance), windowAbove(instance), definition.kind,   definition.backgroundColour,
                      state.left,            state.top,             state.right,       state.bottom,
                      definition.colour,     definition.colourDepth, definition.extraPlanes, definition.colourOwner,
                      definition.planeOffset, state.letter,         state.panX,        state.panY,
                      state.bitmap,          kNone};
    return kHandedBack;
}

// A window of a kind without a bitmap answers kNoBitmap here and still counts as success.
Result getMapNo(Instance instance, WindowMapInfo& info) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) {
        return refused;
    }
    const WindowState& state = stateOf(instance);
    info = WindowMapInfo{state.bitmap, kNone, state.panX, state.panY};
    return kHandedBack;
}

Result getStatus(Instance instance, WindowStatus& status) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) {
        return refused;
    }
    const WindowDefinition& definition = definitionOf(instance);
    // Only a window with the blink flag can be out of phase: with blinkPhase 1 it answers Q while
    // togglePhase is 0 and P once that is 1. Windows without the flag answer P.
    const bool outOfPhase = (definition.kind & kBlinkFlag) != 0 && module.togglePhase != definition.blinkPhase;
    status = WindowStatus{stateOf(instance).letter, static_cast<std::uint8_t>(outOfPhase ? 'Q' : 'P')};
    return kHandedBack;
}

// Answers noOperation whatever it is given; its effect is to select the instance. A number outside
// the table is reported as secondary but still becomes current, and kCurrentInstance changes
// nothing.
Result error(Instance instance) {
    if (instance == kWholeModule) {
        module.current = kWholeModule;
    } else if (instance != kCurrentInstance) {
        if (!isWindowNumber(instance)) secondaryReport(0, instance, Code::errorWithBadWindow);
        module.current = instance;
    }
    return Code::noOperation;
}

// Accepts the call without looking at the instance or the argument, even before Init.
Result answerDone(Instance, Argument) { return kDone; }

// The number in each pair is the method number that callers use, so entries must not be
// renumbered. Methods 3 to 5 have no function of their own, and window_error is given as the
// general entry.
constexpr auto windowSlots = methodSlots<23>(window_error, {
    {0, window_init},
    {1, window_install},
    {2, window_remove},
    {6, window_control},
    {7, window_move},
    {8, window_resize},
    {9, window_pan},
    {10, window_pop},
    {11, window_push},
    {12, answerDone},
    {13, window_active},
    {14, window_passive},
    {15, window_hidden},
    {16, window_toggle},
    {17, window_update},
    {18, window_getStatus},
    {19, window_getWinInfo},
    {20, window_getMapNo},
    {21, window_getWinData},
    {22, window_registerAgency},
});

}  // namespace

const ModuleDescriptor windowDescriptor = describeModule(kModuleKind, kAllMethodsLocked, windowSlots);

// Null returns to the built-in table. Definitions are looked up anew on each use, so a change also
// applies to windows already installed, including the partition they are looked for in.
void window_useDefinitions(const std::array<WindowDefinition, kWindows>* table) { definitions = table; }

Result window_init(Instance instance, Argument argument) {
    return report(init(instance), kInitName, instance, argument);
}

Result window_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result window_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

Result window_error(Instance instance, Argument argument) {
    return report(error(instance), kErrorName, instance, argument);
}

Result window_getStatus(Instance instance, Argument argument) {
    return report(getStatus(instance, recordAt<WindowStatus>(argument)), kGetStatusName, instance, argument);
}

Result window_getWinInfo(Instance instance, Argument argument) {
    return report(getWinInfo(instance, recordAt<WindowInfo>(argument)), kGetWinInfoName, instance, argument);
}

Result window_getMapNo(Instance instance, Argument argument) {
    return report(getMapNo(instance, recordAt<WindowMapInfo>(argument)), kGetMapNoName, instance, argument);
}

// For callers that hold the record itself; it goes through the entry above, so the result is
// reported in the same way.
Result window_getMapNo(Instance instance, WindowMapInfo& info) { return window_getMapNo(instance, argumentOf(&info)); }

Result window_getWinData(Instance instance, Argument argument) {
    return report(getWinData(instance, recordAt<WindowData>(argument)), kGetWinDataName, instance, argument);
}

}  // namespace graphics
