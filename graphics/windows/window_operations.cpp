// Window: the operations on installed windows: Move, Resize, Pan, Pop,
// Push, Active, Passive, Hidden, Control, Toggle, Update, RegisterAgency.

#include <algorithm>

#include "graphics/display/display_driver.h"
#include "graphics/packed_record.h"
#include "graphics/raster/bitmap.h"
#include "graphics/windows/window_control.h"
#include "graphics/windows/window_state.h"

namespace graphics {
namespace {

using namespace kernel;
using namespace window_internal;
namespace Code = WindowCode;

constexpr const char* kSource = "WINDOW";
constexpr OperationName kControlName{kSource, "Window - Control"};
constexpr OperationName kMoveName{kSource, "Window - Move"};
constexpr OperationName kResizeName{kSource, "Window - Resize"};
constexpr OperationName kPanName{kSource, "Window - Pan"};
constexpr OperationName kPopName{kSource, "Window - Pop"};
constexpr OperationName kPushName{kSource, "Window - Push"};
constexpr OperationName kActiveName{kSource, "Window - Active"};
constexpr OperationName kPassiveName{kSource, "Window - Passive"};
constexpr OperationName kHiddenName{kSource, "Window - Hidden"};
constexpr OperationName kToggleName{kSource, "Window - Toggle"};
constexpr OperationName kUpdateName{kSource, "Window - Update"};
constexpr OperationName kRegisterAgencyName{kSource, "Window - RegisterAgency"};

// A {i16 count} record for a nested call.
struct CountRecord {
    // Packed big-endian, as a record from a stored sequence would be, so the called method reads
    // both alike.
    std::array<std::uint8_t, 2> bytes;

    explicit CountRecord(std::int16_t count) : bytes{} {
        byteorder::store_be16(bytes.data(), static_cast<std::uint16_t>(count));
    }
    // The argument refers to the bytes inside this object, so the object has to outlive the call
    // it is passed to; callers keep it in a named local.
    Argument argument() { return argumentOf(bytes.data()); }
};

// Shifts all four edges by the same amount, so width and height still match them. The offset to
// the parent is left alone; move corrects it where it changes.
void moveBy(WindowState& state, int dx, int dy) {
    state.left = static_cast<std::int16_t>(state.left + dx);
    state.top = static_cast<std::int16_t>(state.top + dy);
    state.right = static_cast<std::int16_t>(state.right + dx);
    state.bottom = static_cast<std::int16_t>(state.bottom + dy);
}

// Sets the composition mark and recomposes; then, with `redraw`, the area.
Result recompose(std::int16_t window, bool redraw, const Area& area) {
    // The composition goes first, so that the redraw works on the new stacking and geometry. If it
    // fails, the area is neither marked nor redrawn.
    const std::int16_t sheet = sheetOf(window);
    module.marks.composition = 1;
    if (const Result failed = flushPartition(sheet); failed != kDone) return failed;
    if (!redraw) return kDone;
    module.marks.area = 1;
    return flushRedraw(sheet, area);
}

// A window counts as on the sheet while one row and one column of it remain there. With width 10,
// a left of -9 leaves one column (-9 + 10 = 1) and passes, while -10 gives 0 and is off. On the
// other side, left may be at most the sheet's width less 1.
bool liesOffSheet(int left, int top, int width, int height, const SheetSizeInfo& sheet) {
    return static_cast<std::int16_t>(left + width) < 1 || static_cast<std::int16_t>(top + height) < 1 ||
           static_cast<std::int16_t>(sheet.width - left) < 1 || static_cast<std::int16_t>(sheet.height - top) < 1;
}

Result move(Instance instance, Argument argument) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    const PackedRecord record(argument);
    // The number of attached windows that move along; -1 takes the whole chain.
    const std::int16_t count = record.i16(4);
    if (count < -1) return Code::badCount;
    WindowState& state = stateOf(instance);
    const bool relative = record.u8(6) != 0;
    const bool attached = state.parent != kNoParent;
    // Relative positions start from the window's present corner, absolute ones from the parent's
    // corner or, without a parent, from the sheet's origin. With left 120 and relativeX 20 the
    // base is 100, so an absolute x of 30 puts the window at 130.
    const int baseX = relative ? state.left : (attached ? state.left - state.relativeX : 0);
    const int baseY = relative ? state.top : (attached ? state.top - state.relativeY : 0);
    auto left = static_cast<std::int16_t>(baseX + record.i16(0));
    auto top = static_cast<std::int16_t>(baseY + record.i16(2));
    SheetSizeInfo sheet{};
    if (const Result failed = sheetSize(sheetOf(instance), sheet); failed != kDone) return failed;
    if (liesOffSheet(left, top, state.width, state.height, sheet)) {
        // The move still goes ahead with a corrected position; only an absolute request has the
        // correction reported.
        if (!relative) secondaryReport(WindowMethod::move, instance, Code::offSheet);
        // Each edge is pulled back just far enough to keep one column or row on the sheet. A
        // window of width 50 asked to go to -80 ends at -49, its right edge at 0.
        if (left + state.width < 1) left = static_cast<std::int16_t>(1 - state.width);
        if (top + state.height < 1) top = static_cast<std::int16_t>(1 - state.height);
        if (left >= sheet.width) left = static_cast<std::int16_t>(sheet.width - 1);
        if (top >= sheet.height) top = static_cast<std::int16_t>(sheet.height - 1);
    }
    // Compared after the correction, so a window already held at the edge causes no redraw when it
    // is pushed further out.
    if (left == state.left && top == state.top) return kDone;
    const int dx = left - state.left;
    const int dy = top - state.top;
    Area area;
    // Joined once before and once after the shift: the old place must be repainted with what lies
    // beneath, the new one with the window.
    area.join(state);
    moveBy(state, dx, dy);
    area.join(state);
    // An attached window's offset is measured from its parent, which has not moved, so it changes
    // by the same step. For a root the offset is simply its position on the sheet.
    if (attached) {
        state.relativeX = static_cast<std::int16_t>(state.relativeX + dx);
        state.relativeY = static_cast<std::int16_t>(state.relativeY + dy);
    } else {
        state.relativeX = left;
        state.relativeY = top;
    }
    bool shown = state.letter != Letter::hidden;
    bool redraw = state.frozen == 0;
    std::int16_t moved = 0;
    // Follows the child links upward from the window; `moved` counts the attached windows already
    // shifted.
    for (std::int16_t window = state.child; isWindowNumber(window); window = stateOf(window).child, ++moved) {
        WindowState& child = stateOf(window);
        // The first window beyond the count stays where it is while its parent has moved, so its
        // offset takes up the difference: after a step of dx = 10 an offset of 25 becomes 15.
        // Windows above it keep their offsets, since their parents stay too. A count of -1 never
        // matches, and the whole chain moves.
        if (moved == count) {
            child.relativeX = static_cast<std::int16_t>(child.relativeX - dx);
            child.relativeY = static_cast<std::int16_t>(child.relativeY - dy);
            break;
        }
        // Saved before the shift, because a shown child needs both its old and its new place
        // redrawn.
        const Area old{child.left, child.top, child.right, child.bottom};
        moveBy(child, dx, dy);
        // Hidden windows are shifted all the same, so that they appear in the right place later,
        // but add nothing to the area.
        if (child.letter == Letter::hidden) continue;
        if (child.frozen == 0) redraw = true;
        if (shown) {
            area.join(child);
        } else {
            // So far the area held only the rectangles of a hidden root. The first shown child
            // replaces them instead of joining them, which keeps the redraw to what is visible.
            shown = true;
            area = Area{child.left, child.top, child.right, child.bottom};
        }
        area.join(old.left, old.top, old.right, old.bottom);
    }
    if (count >= 0 && moved < count) return Code::badCount;
    return shown ? recompose(instance, redraw, area) : kDone;
}

// The largest width and height a window may take.
struct Limits {
    int width;
    int height;
};

// A window with a bitmap can be no larger than that bitmap, since it has nothing to show beyond
// it; the other kinds are bounded by the panel.
Result sizeLimits(const WindowState& state, Limits& limits) {
    limits = {kPanelWidth, kPanelHeight};
    if (!state.hasBitmap()) return kDone;
    BitmapLogicalInfo bitmap{};
    if (const Result failed = bitmap_getLogicalInfo(state.bitmap, argumentOf(&bitmap)); isFailure(failed)) {
        return failed;
    }
    limits = {bitmap.width, bitmap.height};
    return kDone;
}

// One dimension of an absolute resize: 0 the largest, out-of-range values
// taken to the nearest allowed one with a secondary report.
int absoluteSize(int value, int maximum, Result tooSmall, Result tooLarge, std::int16_t window) {
    if (value == 0) return maximum;
    if (value < 0) {
        secondaryReport(WindowMethod::resize, window, tooSmall);
        return 1;
    }
    if (value > maximum) {
        secondaryReport(WindowMethod::resize, window, tooLarge);
        return maximum;
    }
    return value;
}

Result resize(Instance instance, Argument argument) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    const PackedRecord record(argument);
    WindowState& state = stateOf(instance);
    Limits limits{};
    if (const Result failed = sizeLimits(state, limits); failed != kDone) return failed;
    const bool relative = record.u8(4) != 0;
    // A relative change is held silently between 1 and the limit: 100 with a change of -150
    // becomes 1. Zero differs between the modes: relative it means no change, absolute the largest
    // size.
    int width = relative ? std::clamp(state.width + record.i16(0), 1, limits.width)
                         : absoluteSize(record.i16(0), limits.width, Code::zeroWidth, Code::tooWide, instance);
    int height = relative ? std::clamp(state.height + record.i16(2), 1, limits.height)
                          : absoluteSize(record.i16(2), limits.height, Code::zeroHeight, Code::tooHigh, instance);
    // The left and top edges stay fixed, so a window that begins off the sheet could shrink out of
    // sight. With left at -30 a width of 20 would end at -11; it is raised to 31, which leaves
    // column 0 showing.
    if (state.left + width < 1 || state.top + height < 1) {
        if (!relative) secondaryReport(WindowMethod::resize, instance, Code::offSheet);
        if (state.left + width < 1) width = 1 - state.left;
        if (state.top + height < 1) height = 1 - state.top;
    }
    if (width == state.width && height == state.height) return kDone;
    if (state.hasBitmap()) {
        // Growing could make the view run past the end of the bitmap, so the pan is drawn back.
        // With a bitmap 200 wide, panX 80 and a new width of 150, 230 exceeds 200 and panX becomes
        // 50. A shrinking window needs no such step, because its smaller view still fits.
        if (width > state.width && width + state.panX > limits.width) {
            state.panX = static_cast<std::int16_t>(limits.width - width);
        }
        if (height > state.height && height + state.panY > limits.height) {
            state.panY = static_cast<std::int16_t>(limits.height - height);
        }
    }
    // Covers the old and the new rectangle, which share their top left corner. It must be taken
    // before the assignments below overwrite the old right and bottom edges.
    const Area area{state.left, state.top, std::max<int>(state.right, state.left + width - 1),
                    std::max<int>(state.bottom, state.top + height - 1)};
    state.width = static_cast<std::int16_t>(width);
    state.height = static_cast<std::int16_t>(height);
    state.right = static_cast<std::int16_t>(state.left + width - 1);
    state.bottom = static_cast<std::int16_t>(state.top + height - 1);
    // A hidden window only records its new size, which is used when it is next shown.
    if (state.letter == Letter::hidden) return kDone;
    return recompose(instance, state.frozen == 0, area);
}

Result pan(Instance instance, Argument argument) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    WindowState& state = stateOf(instance);
    if (!state.hasBitmap()) return Code::noBitmapToPan;
    Limits limits{};
    if (const Result failed = sizeLimits(state, limits); failed != kDone) return failed;
    const PackedRecord record(argument);
    const bool relative = record.u8(4) != 0;
    // Keeps the view inside the bitmap without a report. With a bitmap 200 wide and a window 150
    // wide the room is 50, so a request for 70 gives 50 and one for -5 gives 0.
    const auto clampPan = [](int value, int room) { return value < 0 ? 0 : std::min(value, room); };
    const auto x = static_cast<std::int16_t>(
        clampPan((relative ? state.panX : 0) + record.i16(0), limits.width - state.width));
    const auto y = static_cast<std::int16_t>(
        clampPan((relative ? state.panY : 0) + record.i16(2), limits.height - state.height));
    if (x == state.panX && y == state.panY) return kDone;
    state.panX = x;
    state.panY = y;
    if (state.letter == Letter::hidden) return kDone;
    // The window's rectangle does not change, so its own area is all that needs redrawing.
    Area area;
    area.join(state);
    return recompose(instance, state.frozen == 0, area);
}

// A chain from its root: its top window, and whether any of it shows and
// needs redrawing.
struct Chain {
    // The last window reached by the child links. The chain lies without gaps in the stack, so its
    // root and this window are enough to relink it as a block.
    std::int16_t top;
    bool shown;
    bool redraw;
};

// Starts from the window given and does not look for a parent; pop and push refuse an attached
// window before they call it.
Chain chainOf(std::int16_t root) {
    const WindowState& state = stateOf(root);
    Chain chain{root, state.letter != Letter::hidden, state.letter != Letter::hidden && state.frozen == 0};
    for (std::int16_t window = state.child; isWindowNumber(window); window = stateOf(window).child) {
        const WindowState& attached = stateOf(window);
        chain.top = window;
        if (attached.letter == Letter::hidden) continue;
        chain.shown = true;
        // Only a shown window that is not frozen asks for a redraw; a frozen one counts as shown
        // and so still needs the composition.
        if (attached.frozen == 0) chain.redraw = true;
    }
    return chain;
}

Result showRestacking(std::int16_t root, const Chain& chain) {
    // The top window is passed on even when the whole chain is hidden, because the order of the
    // partition has changed regardless of what is visible.
    if (const Result failed = flushTopWindow(partitionNumberOf(root)); failed != kDone) return failed;
    if (!chain.shown) return kDone;
    const std::int16_t sheet = sheetOf(root);
    module.marks.composition = 1;
    if (const Result failed = flushPartition(sheet); failed != kDone) return failed;
    // Restacking can cover or uncover other windows, and no area was gathered, so the whole sheet
    // is redrawn.
    return chain.redraw ? redrawWholeSheet(sheet) : kDone;
}

Result pop(Instance instance) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    WindowState& root = stateOf(instance);
    // Only a root can be restacked; lifting an attached window by itself would part it from the
    // parent it must lie directly above.
    if (root.parent != kNoParent) return Code::attached;
    const Chain chain = chainOf(instance);
    PartitionState& partition = partitionOf(instance);
    if (chain.top == partition.top) return kDone;
    WindowState& top = stateOf(chain.top);
    // The chain does not reach the top of the partition here, so there is a window above it and
    // `upper` is a real window number.
    const std::int16_t upper = top.above;
    WindowState& above = stateOf(upper);
    // Takes the chain out by joining its neighbours, then sets it on the old top. From bottom to
    // top, A B C D with C attached to B becomes A D B C when B is popped.
    if (partition.bottom == instance) {
        partition.bottom = upper;
        above.below = kNoWindowBelow;
    } else {
        WindowState& lower = stateOf(root.below);
        lower.above = upper;
        above.below = root.below;
        lower.child = kNoChild;
    }
    above.parent = kNoParent;
    // Must be read before partition.top is overwritten below. It may be the same window as
    // `above`; the two steps set different links, so that case works as well.
    WindowState& oldTop = stateOf(partition.top);
    oldTop.above = instance;
    oldTop.child = kNoChild;
    root.below = partition.top;
    root.parent = kNoParent;
    partition.top = chain.top;
    top.above = kNoWindowAbove;
    top.child = kNoChild;
    partition.topChanged = 1;
    return showRestacking(instance, chain);
}

Result push(Instance instance) {
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    WindowState& root = stateOf(instance);
    if (root.parent != kNoParent) return Code::attached;
    PartitionState& partition = partitionOf(instance);
    if (partition.bottom == instance) return kDone;
    const Chain chain = chainOf(instance);
    WindowState& top = stateOf(chain.top);
    // The window is not the bottom of its partition, so a window lies below it.
    const std::int16_t lowerNumber = root.below;
    WindowState& lower = stateOf(lowerNumber);
    // The partition gets a new top only if the chain reached it, so only this branch sets
    // topChanged. With D attached to C, pushing C turns A B C D into C D A B, and B becomes the
    // top.
    if (top.above == kNoWindowAbove) {
        partition.top = lowerNumber;
        lower.above = kNoWindowAbove;
        partition.topChanged = 1;
    } else {
        WindowState& upper = stateOf(top.above);
        upper.below = lowerNumber;
        lower.above = top.above;
        upper.parent = kNoParent;
    }
    lower.child = kNoChild;
    // Read before partition.bottom is replaced. When the chain lay just above the bottom window,
    // this is the same window as `lower`, whose upward link set above remains.
    WindowState& oldBottom = stateOf(partition.bottom);
    oldBottom.below = chain.top;
    oldBottom.parent = kNoParent;
    top.above = partition.bottom;
    top.child = kNoChild;
    partition.bottom = instance;
    root.below = kNoWindowBelow;
    root.parent = kNoParent;
    return showRestacking(instance, chain);
}

// Active, Passive and Hidden: the window and `count` windows of its chain
// take the letter; showing or hiding one recomposes and redraws its area.
Result setLetter(Instance instance, Argument argument, std::uint8_t letter) {
    // Read and checked before the window is entered, so a bad count is answered first.
    const std::int16_t count = countOf(argument);
    if (count < -1) return Code::badCount;
    if (const Result refused = enterWindow(instance, Code::badInstance, true); refused != kDone) return refused;
    bool composition = false;
    bool redraw = false;
    Area area;
    const Result walked = walkChain(instance, count, [&](std::int16_t window) {
        WindowState& state = stateOf(window);
        // Windows that already have the letter are passed over and cause neither composition nor
        // redraw.
        if (state.installed != -1 || state.letter == Letter::notInstalled || state.letter == letter) return kDone;
        const WindowDefinition& definition = definitionOf(window);
        // A blinking window is out of phase while the module's phase differs from the one in its
        // definition.
        const bool outOfPhase =
            (definition.kind & kBlinkFlag) != 0 && module.togglePhase != definition.blinkPhase;
        // Going between active and passive normally changes nothing on the display. An
        // out-of-phase window turning passive is the exception: Toggle redraws active windows
        // only, so it would not be repainted there later.
        const bool changes = state.letter == Letter::hidden || letter == Letter::hidden ||
                             (letter == Letter::passive && outOfPhase);
        state.letter = letter;
        if (!changes) return kDone;
        composition = true;
        // A frozen window joins the composition but not the area, as its owner brings it to the
        // display.
        if (state.frozen == 0) {
            redraw = true;
            area.join(state);
        }
        module.marks.area = 1;
        if (!state.hasBitmap()) return kDone;
        const ModifiedRectangleControlRecord recording{letter == Letter::hidden ? ModifiedRectangleControl::recordOff
                                                                                : ModifiedRectangleControl::recordOn};
        const Result answer = bitmap_controlModifiedRectangle(state.bitmap, argumentOf(&recording));
        // An answer that is no failure becomes kDone, because any other result of the walk ends
        // this method before it recomposes.
        return isFailure(answer) ? answer : kDone;
    });
    if (walked != kDone) return walked;
    // One composition and one redraw serve all windows changed by the walk.
    return composition ? recompose(instance, redraw, area) : kDone;
}

Result control(Instance instance, Argument argument) {
    // The last argument differs from the other operations because construct has to accept a window
    // that is not installed yet; the cases below check that themselves.
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, false); refused != kDone) {
        return refused;
    }
    const PackedRecord record(argument);
    const std::uint8_t level = record.u8(ControlField::drawingLevel);
    if (level > kLastDrawingLevel) return Code::badDrawingLevel;
    CountRecord count(record.i16(ControlField::count));
    WindowState& state = stateOf(instance);
    // Only level 3 lets Window redraw the area itself. The mark is set on this window alone;
    // attached windows reached through the count keep their own.
    const std::uint8_t frozen = level == kDisplayDrawingLevel ? 0 : 1;
    // Read as signed, so a code such as 200 becomes -56 and is refused in the default case.
    switch (static_cast<std::int8_t>(record.u8(ControlField::code))) {
        case ControlCode::construct:
            if (!isInstalled(instance)) {
                if (const Result failed = window_install(instance, kNoArgument); isFailure(failed)) return failed;
            }
            // Levels 0 and 1 stop after the install without showing the window; levels 2 and 3 go
            // on as a show.
            if (level < kPaintDrawingLevel) {
                state.frozen = 1;
                return kDone;
            }
            [[fallthrough]];
        case ControlCode::show:
            if (!isInstalled(instance)) return kDone;
            // Set before Active is called, since that call reads the mark to decide whether to
            // redraw. The same order holds for hide.
            state.frozen = frozen;
            // For a window that is already active only the frozen mark changes, and its attached
            // windows are not visited.
            if (state.letter == Letter::active) return kDone;
            return window_active(instance, count.argument());
        case ControlCode::hide:
            if (!isInstalled(instance)) return kDone;
            state.frozen = frozen;
            if (state.letter == Letter::hidden) return kDone;
            return window_hidden(instance, count.argument());
        case ControlCode::destruct:
            // The mark is cleared whatever the drawing level, before the window is removed.
            state.frozen = 0;
            return window_remove(instance, kNoArgument);
        case ControlCode::online:
        case ControlCode::offline:
            if (isInstalled(instance)) state.frozen = frozen;
            return kDone;
        default: {
            const auto code = static_cast<std::int8_t>(record.u8(ControlField::code));
            return code >= 0 && code <= kLastQuietControlCode ? kDone : Result{Code::badControlCode};
        }
    }
}

Result toggle(Instance instance) {
    if (!isReady()) return Code::notReady;
    if (instance != kWholeModule) return Code::notWholeModule;
    // Flips the phase before any redraw, so that the windows are drawn in the new one.
    module.togglePhase ^= 1;
    module.current = kWholeModule;
    for (std::int16_t window = 0; window < kWindows; ++window) {
        const WindowState& state = stateOf(window);
        // Passive and hidden windows do not blink, and a frozen window is left to its owner.
        if (state.letter != Letter::active || (definitionOf(window).kind & kBlinkFlag) == 0 || state.frozen != 0) {
            continue;
        }
        // Marked again for each window, since each has a redraw of its own. Stacking is unchanged,
        // so no composition is needed.
        module.marks.area = 1;
        Area area;
        area.join(state);
        if (flushRedraw(sheetOf(window), area) != kDone) {
            // A failed redraw is only reported, so the remaining windows still blink and the phase
            // stays flipped.
            secondaryReport(WindowMethod::toggle, window, Code::blinkRedrawFailed);
        }
    }
    return kDone;
}

Result updateAll(Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::recordWithWholeModule;
    module.current = kWholeModule;
    if (const Result failed = callSheet(SheetMethod::whole, kWholeModule, kNoArgument); failed != kDone) return failed;
    // The whole sheet has just been brought up to date, so the recorded changes are settled and
    // are emptied. This comes after the sheet's call: if that fails, the records remain for a
    // later update.
    const ModifiedRectangleControlRecord empty{ModifiedRectangleControl::empty};
    for (std::int16_t window = 0; window < kWindows; ++window) {
        const WindowState& state = stateOf(window);
        if (!isInstalled(window) || !state.isShown() || !state.hasBitmap()) continue;
        if (const Result failed = bitmap_controlModifiedRectangle(state.bitmap, argumentOf(&empty)); isFailure(failed)) {
            return failed;
        }
    }
    return kDone;
}

Result update(Instance instance, Argument argument) {
    if (instance == kWholeModule) return updateAll(argument);
    const bool given = argument != kNoArgument;
    // Without a record only the window itself is updated and hidden windows stay hidden.
    const std::int16_t count = given ? PackedRecord(argument).i16(0) : 0;
    const bool showHidden = given && PackedRecord(argument).u8(2) == 1;
    if (count < -1) return Code::badCount;
    if (const Result refused = enterWindow(instance, Code::wholeModuleRefused, true); refused != kDone) return refused;
    return walkChain(instance, count, [&](std::int16_t window) {
        const WindowState& state = stateOf(window);
        if (state.letter == Letter::hidden) {
            if (!showHidden) return kDone;
            // The count is 0 because this walk visits the attached windows itself. Passive
            // composes and redraws the window, so it needs no further update here.
            CountRecord alone(0);
            const Result answer = window_passive(window, alone.argument());
            return isFailure(answer) ? answer : kDone;
        }
        // Windows without a bitmap have no recorded changes to bring to the display, and frozen
        // ones are left to their owner.
        if (!state.isShown() || !state.hasBitmap() || state.frozen != 0) return kDone;
        std::array<std::uint8_t, 2> record{};
        // The sheet takes the window number as a packed big-endian record.
        byteorder::store_be16(record.data(), static_cast<std::uint16_t>(window));
        const Result answer = callSheet(SheetMethod::winArea, sheetOf(window), argumentOf(record.data()));
        return isFailure(answer) ? answer : kDone;
    });
}

// Accepts the call for the whole module and changes nothing.
Result registerAgency(Instance instance) {
    if (!isReady()) return Code::notReady;
    return instance == kWholeModule ? kDone : Result{Code::notWholeModule};
}

}  // namespace

// Control calls other operations through their public functions, so a failure in Active, for
// example, passes through report under that name first and then under this one.
Result window_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}

Result window_move(Instance instance, Argument argument) {
    return report(move(instance, argument), kMoveName, instance, argument);
}

Result window_resize(Instance instance, Argument argument) {
    return report(resize(instance, argument), kResizeName, instance, argument);
}

Result window_pan(Instance instance, Argument argument) {
    return report(pan(instance, argument), kPanName, instance, argument);
}

// The argument is not read; it only goes to the report.
Result window_pop(Instance instance, Argument argument) {
    return report(pop(instance), kPopName, instance, argument);
}

Result window_push(Instance instance, Argument argument) {
    return report(push(instance), kPushName, instance, argument);
}

Result window_active(Instance instance, Argument argument) {
    return report(setLetter(instance, argument, Letter::active), kActiveName, instance, argument);
}

Result window_passive(Instance instance, Argument argument) {
    return report(setLetter(instance, argument, Letter::passive), kPassiveName, instance, argument);
}

Result window_hidden(Instance instance, Argument argument) {
    return report(setLetter(instance, argument, Letter::hidden), kHiddenName, instance, argument);
}

Result window_toggle(Instance instance, Argument argument) {
    return report(toggle(instance), kToggleName, instance, argument);
}

Result window_update(Instance instance, Argument argument) {
    return report(update(instance, argument), kUpdateName, instance, argument);
}

Result window_registerAgency(Instance instance, Argument argument) {
    return report(registerAgency(instance), kRegisterAgencyName, instance, argument);
}

}  // namespace graphics
