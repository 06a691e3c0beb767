#include "graphics/windows/window.h"

#include <algorithm>
#include <array>

#include "data/screens/window_definitions.h"
#include "graphics/raster/bitmap.h"
#include "graphics/display/display_driver.h"
#include "graphics/packed_record.h"
#include "graphics/display/sheet.h"
#include "kernel/startup/system_module.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = WindowCode;

constexpr const char* kSource = "WINDOW";
constexpr OperationName kInitName{kSource, "Window - Init"};
constexpr OperationName kInstallName{kSource, "Window - Install"};
constexpr OperationName kRemoveName{kSource, "Window - Remove"};
constexpr OperationName kErrorName{kSource, "Window - Error"};
constexpr OperationName kMoveName{kSource, "Window - Move"};
constexpr OperationName kResizeName{kSource, "Window - Resize"};
constexpr OperationName kActiveName{kSource, "Window - Active"};
constexpr OperationName kPassiveName{kSource, "Window - Passive"};
constexpr OperationName kHiddenName{kSource, "Window - Hidden"};
constexpr OperationName kUpdateName{kSource, "Window - Update"};
constexpr OperationName kGetMapNoName{kSource, "Window - GetMapNo"};
constexpr OperationName kRegisterAgencyName{kSource, "Window - RegisterAgency"};

constexpr std::uint8_t kMoveMethod = 7;
constexpr std::uint8_t kResizeMethod = 8;

namespace Letter {
enum : char { notInstalled = 'I', hidden = 'H', active = 'F', passive = 'G' };
}

struct WindowState {
    std::int16_t installed;  // -1 installed
    char letter;
    std::int16_t relativeX;  // to the parent's left and top; for a root its own
    std::int16_t relativeY;
    std::int16_t width;
    std::int16_t height;
    std::int16_t left;
    std::int16_t top;
    std::int16_t panX;
    std::int16_t panY;
    std::int16_t bitmap;
    std::int16_t above;
    std::int16_t below;
    std::int16_t child;
    std::int16_t parent;

    bool isShown() const { return letter == Letter::active || letter == Letter::passive; }
    ScreenRect rect() const { return {left, top, width, height}; }
};

struct PartitionState {
    std::int16_t top;
    std::int16_t bottom;
};

struct WindowModule {
    std::int16_t state;    // -1 ready
    std::int16_t current;  // -2 none
    std::array<WindowState, kWindows> windows;
    std::array<PartitionState, kPartitions> partitions;
};

WindowModule module{};

bool isReady() { return module.state == -1; }
bool isWindowNumber(std::int16_t number) { return number >= 0 && number < kWindows; }
WindowState& stateOf(std::int16_t window) { return module.windows[static_cast<std::size_t>(window)]; }
const WindowDefinition& definitionOf(std::int16_t window) {
    return romdata::WindowDefinitions[static_cast<std::size_t>(window)];
}
PartitionState& partitionOf(std::int16_t window) {
    return module.partitions[static_cast<std::size_t>(definitionOf(window).partition)];
}
bool isInstalled(std::int16_t window) { return stateOf(window).installed == -1; }

// The entry checks of a method that takes a window: the instance resolved
// to a window number, which becomes the current window.
Result selectWindow(Instance& instance, Result wholeModuleCode) {
    if (!isReady()) return Code::notReady;
    if (instance == kWholeModule) return wholeModuleCode;
    if (instance == kCurrentInstance) {
        if (module.current < 0) return Code::noCurrentWindow;
        if (!isWindowNumber(module.current)) return Code::noDefinition;
        instance = module.current;
        return kDone;
    }
    if (instance < 0) return Code::badInstance;
    module.current = instance;
    return isWindowNumber(instance) ? kDone : Result{Code::badWindowNumber};
}

Result selectInstalledWindow(Instance& instance, Result wholeModuleCode) {
    if (const Result refused = selectWindow(instance, wholeModuleCode); refused != kDone) return refused;
    return isInstalled(instance) ? kDone : Result{Code::notInstalled};
}

// A fault that does not stop the operation goes to System - Error.
void secondaryReport(std::uint8_t method, Instance window, Result code) {
    std::array<std::uint8_t, 6> record{kWindowModule, method};
    byteorder::store_be16(&record[2], static_cast<std::uint16_t>(window));
    byteorder::store_be16(&record[4], static_cast<std::uint16_t>(code));
    system_error(kWholeModule, argumentOf(record.data()));
}

Result init(Instance instance) {
    if (instance != kWholeModule) return Code::notWholeModule;
    module.current = kWholeModule;
    module.windows.fill(WindowState{0, Letter::notInstalled, 0, 0, 0, 0, 0, 0, 0, 0, kNoBitmap, kNoWindowAbove,
                                    kNoWindowBelow, kNoChild, kNoParent});
    module.partitions.fill(PartitionState{kEmptyPartition, kEmptyPartition});
    module.state = -1;
    return kDone;
}

struct Placement {
    ScreenRect rect;
    std::int16_t parent;
};

// The geometry of an install: the stored one, the stored rectangle with the
// caller's parent, or the caller's own.
Placement placementOf(std::int16_t window, Argument argument) {
    const WindowDefinition& definition = definitionOf(window);
    if (argument == kNoArgument) return {definition.defaultRect, definition.defaultParent};
    PackedRecord record(argument);
    record.setI16(10, definition.reserved);
    const ScreenRect rect{record.i16(0), record.i16(2), record.i16(4), record.i16(6)};
    const bool useStored = rect.width == 0 || rect.height == 0;
    return {useStored ? definition.defaultRect : rect, record.i16(8)};
}

Result checkPlacement(std::int16_t window, const Placement& placement) {
    const std::int16_t parent = placement.parent;
    const bool hasParent = parent != kNoParent;
    if (hasParent && (parent < 0 || parent == window)) return Code::badParent;
    if (placement.rect.width == 0) return Code::zeroWidth;
    if (placement.rect.height == 0) return Code::zeroHeight;
    if (static_cast<std::uint16_t>(placement.rect.width) > kPanelWidth) return Code::tooWide;
    if (static_cast<std::uint16_t>(placement.rect.height) > kPanelHeight) return Code::tooHigh;
    if (hasParent && (!isWindowNumber(parent) || !isInstalled(parent))) return Code::parentNotInstalled;
    const WindowDefinition& definition = definitionOf(window);
    if (definition.number != window) return Code::badDefinition;
    if ((definition.kind & 0x1F) != kBitmapWindowKind) return Code::badKind;
    if (definition.partition < 0 || definition.partition >= kPartitions) return Code::badPartition;
    if (hasParent && definitionOf(parent).partition != definition.partition) return Code::otherPartition;
    return kDone;
}

bool liesOffSheet(int left, int top, int width, int height, const SheetSize& sheet) {
    return left + width < 1 || top + height < 1 || sheet.width - left < 1 || sheet.height - top < 1;
}

// A new window goes on top of its partition, or directly above its parent.
void linkIntoStack(std::int16_t window) {
    WindowState& state = stateOf(window);
    PartitionState& partition = partitionOf(window);
    if (state.parent == kNoParent) {
        state.above = kNoWindowAbove;
        state.child = kNoChild;
        state.below = partition.top == kEmptyPartition ? kNoWindowBelow : partition.top;
        if (partition.top == kEmptyPartition) {
            partition.bottom = window;
        } else {
            stateOf(partition.top).above = window;
        }
        partition.top = window;
        return;
    }
    WindowState& parent = stateOf(state.parent);
    state.above = parent.above;
    state.child = parent.child;
    state.below = state.parent;
    if (partition.top == state.parent) {
        partition.top = window;
    } else {
        WindowState& above = stateOf(parent.above);
        above.below = window;
        if (above.parent != kNoParent) {
            above.relativeX = static_cast<std::int16_t>(above.relativeX - state.relativeX);
            above.relativeY = static_cast<std::int16_t>(above.relativeY - state.relativeY);
            above.parent = window;
        }
    }
    parent.above = window;
    parent.child = window;
}

Result install(Instance instance, Argument argument) {
    if (const Result refused = selectWindow(instance, Code::wholeModuleRefused); refused != kDone) return refused;
    if (isInstalled(instance)) return Code::alreadyInstalled;
    const Placement placement = placementOf(instance, argument);
    if (const Result refused = checkPlacement(instance, placement); refused != kDone) return refused;
    const bool hasParent = placement.parent != kNoParent;
    const int left = placement.rect.x + (hasParent ? stateOf(placement.parent).left : 0);
    const int top = placement.rect.y + (hasParent ? stateOf(placement.parent).top : 0);
    SheetSize sheet{};
    if (const Result failed = sheet_getSize(sheet); failed != kDone) return failed;
    if (liesOffSheet(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), placement.rect.width,
                     placement.rect.height, sheet)) {
        return Code::offSheet;
    }
    std::int16_t bitmap = kNoBitmap;
    const WindowDefinition& definition = definitionOf(instance);
    BitmapInstallRecord size{placement.rect.width, static_cast<std::uint16_t>(placement.rect.height), 0,
                             definition.colourDepth, kNoBitmap};
    if (const Result failed = bitmap_install(kNewBitmap, argumentOf(&size)); isFailure(failed)) return failed;
    bitmap = size.number;
    BitmapClearRecord background{definition.backgroundColour};
    if (const Result failed = bitmap_clear(bitmap, argumentOf(&background)); isFailure(failed)) return failed;
    WindowState& state = stateOf(instance);
    state = WindowState{-1,
                        Letter::hidden,
                        placement.rect.x,
                        placement.rect.y,
                        placement.rect.width,
                        placement.rect.height,
                        static_cast<std::int16_t>(left),
                        static_cast<std::int16_t>(top),
                        0,
                        0,
                        bitmap,
                        kNoWindowAbove,
                        kNoWindowBelow,
                        kNoChild,
                        placement.parent};
    linkIntoStack(instance);
    return kDone;
}

// Takes a window out of its partition's stack; an attached window above it
// moves down onto its parent, keeping its place on the sheet.
void unlink(std::int16_t window) {
    const WindowState& state = stateOf(window);
    PartitionState& partition = partitionOf(window);
    const bool hasAbove = state.above != kNoWindowAbove;
    const bool hasBelow = state.below != kNoWindowBelow;
    if (!hasAbove && !hasBelow) {
        partition = PartitionState{kEmptyPartition, kEmptyPartition};
    } else if (!hasBelow) {
        WindowState& above = stateOf(state.above);
        partition.bottom = state.above;
        above.below = kNoWindowBelow;
        above.parent = kNoParent;
    } else if (!hasAbove) {
        WindowState& below = stateOf(state.below);
        partition.top = state.below;
        below.above = kNoWindowAbove;
        below.child = kNoChild;
    } else {
        WindowState& above = stateOf(state.above);
        WindowState& below = stateOf(state.below);
        below.above = state.above;
        above.below = state.below;
        const bool inChain = state.parent != kNoParent && state.child != kNoChild;
        below.child = inChain ? state.child : kNoChild;
        above.parent = inChain ? state.parent : kNoParent;
        if (inChain) {
            above.relativeX = static_cast<std::int16_t>(above.relativeX + state.relativeX);
            above.relativeY = static_cast<std::int16_t>(above.relativeY + state.relativeY);
        }
    }
}

// Visits `first` and then up to `count` windows of its chain above it (-1:
// all of them). Answers false when the chain ended before `count` windows
// were visited after the first.
template <typename Visit>
bool walkChain(std::int16_t first, std::int16_t count, Visit visit) {
    std::int16_t window = first;
    for (std::int16_t taken = 0;; ++taken) {
        const std::int16_t child = stateOf(window).child;
        visit(window);
        if (taken == count) return true;
        if (child == kNoChild) return count < 0;
        window = child;
    }
}

std::int16_t countOf(Argument argument) { return argument == kNoArgument ? -1 : PackedRecord(argument).i16(0); }

// Gives back the window's bitmap and takes it off the sheet; answers
// whether it was shown.
bool takeDown(std::int16_t window) {
    WindowState& state = stateOf(window);
    const bool wasShown = state.isShown();
    bitmap_remove(state.bitmap, kNoArgument);
    state.bitmap = kNoBitmap;
    state.installed = 0;
    state.letter = Letter::notInstalled;
    return wasShown;
}

Result removeAll(Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::badCount;
    module.current = kWholeModule;
    bool shownRemoved = false;
    for (std::int16_t window = 0; window < kWindows; ++window) {
        if (isInstalled(window)) shownRemoved = takeDown(window) || shownRemoved;
    }
    module.partitions.fill(PartitionState{kEmptyPartition, kEmptyPartition});
    if (shownRemoved) sheet_redraw();
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    if (instance == kWholeModule) return removeAll(argument);
    const std::int16_t count = countOf(argument);
    if (count < -1) return Code::badCount;
    if (const Result refused = selectInstalledWindow(instance, Code::wholeModuleRefused); refused != kDone) {
        return refused;
    }
    bool shownRemoved = false;
    const bool complete = walkChain(instance, count, [&](std::int16_t window) {
        unlink(window);
        shownRemoved = takeDown(window) || shownRemoved;
    });
    if (!complete) return Code::badCount;
    if (shownRemoved) sheet_redraw();
    return kDone;
}

// Keeps at least one pixel of the window on the sheet.
void clampOntoSheet(int& left, int& top, const WindowState& state, const SheetSize& sheet) {
    if (left + state.width < 1) left = 1 - state.width;
    if (top + state.height < 1) top = 1 - state.height;
    if (left >= sheet.width) left = sheet.width - 1;
    if (top >= sheet.height) top = sheet.height - 1;
}

void shift(WindowState& state, int dx, int dy) {
    state.left = static_cast<std::int16_t>(state.left + dx);
    state.top = static_cast<std::int16_t>(state.top + dy);
}

Result move(Instance instance, Argument argument) {
    if (const Result refused = selectInstalledWindow(instance, Code::wholeModuleRefused); refused != kDone) {
        return refused;
    }
    if (argument == kNoArgument) return Code::badCount;
    const PackedRecord record(argument);
    const std::int16_t count = record.i16(4);
    if (count < -1) return Code::badCount;
    WindowState& state = stateOf(instance);
    const bool relative = record.u8(6) != 0;
    const int baseX = relative ? state.left : (state.parent == kNoParent ? 0 : state.left - state.relativeX);
    const int baseY = relative ? state.top : (state.parent == kNoParent ? 0 : state.top - state.relativeY);
    int left = static_cast<std::int16_t>(baseX + record.i16(0));
    int top = static_cast<std::int16_t>(baseY + record.i16(2));
    SheetSize sheet{};
    if (const Result failed = sheet_getSize(sheet); failed != kDone) return failed;
    if (liesOffSheet(left, top, state.width, state.height, sheet)) {
        if (!relative) secondaryReport(kMoveMethod, instance, Code::offSheet);
        clampOntoSheet(left, top, state, sheet);
    }
    if (left == state.left && top == state.top) return kDone;
    const int dx = left - state.left;
    const int dy = top - state.top;
    shift(state, dx, dy);
    if (state.parent == kNoParent) {
        state.relativeX = state.left;
        state.relativeY = state.top;
    } else {
        state.relativeX = static_cast<std::int16_t>(state.relativeX + dx);
        state.relativeY = static_cast<std::int16_t>(state.relativeY + dy);
    }
    bool shown = state.isShown();
    std::int16_t moved = 0;
    for (std::int16_t window = state.child; window != kNoChild; window = stateOf(window).child, ++moved) {
        WindowState& attached = stateOf(window);
        if (moved == count) {
            attached.relativeX = static_cast<std::int16_t>(attached.relativeX - dx);
            attached.relativeY = static_cast<std::int16_t>(attached.relativeY - dy);
            break;
        }
        shift(attached, dx, dy);
        shown = shown || attached.isShown();
    }
    if (count >= 0 && moved < count) return Code::badCount;
    if (shown) sheet_redraw();
    return kDone;
}

// One dimension of an absolute resize: 0 the bitmap's size, out-of-range
// values taken to the nearest allowed one with a secondary report.
int absoluteSize(int value, int maximum, Result tooSmall, Result tooLarge, Instance window) {
    if (value == 0) return maximum;
    if (value < 0) {
        secondaryReport(kResizeMethod, window, tooSmall);
        return 1;
    }
    if (value > maximum) {
        secondaryReport(kResizeMethod, window, tooLarge);
        return maximum;
    }
    return value;
}

Result resize(Instance instance, Argument argument) {
    if (const Result refused = selectInstalledWindow(instance, Code::wholeModuleRefused); refused != kDone) {
        return refused;
    }
    if (argument == kNoArgument) return Code::badCount;
    const PackedRecord record(argument);
    WindowState& state = stateOf(instance);
    BitmapLogicalInfo bitmap{};
    if (const Result failed = bitmap_getLogicalInfo(state.bitmap, argumentOf(&bitmap)); isFailure(failed)) {
        return failed;
    }
    const int maxWidth = bitmap.width;
    const int maxHeight = bitmap.height;
    const bool relative = record.u8(4) != 0;
    int width = relative ? std::clamp(state.width + record.i16(0), 1, maxWidth)
                         : absoluteSize(record.i16(0), maxWidth, Code::zeroWidth, Code::tooWide, instance);
    int height = relative ? std::clamp(state.height + record.i16(2), 1, maxHeight)
                          : absoluteSize(record.i16(2), maxHeight, Code::zeroHeight, Code::tooHigh, instance);
    if (state.left + width < 1 || state.top + height < 1) {
        if (!relative) secondaryReport(kResizeMethod, instance, Code::offSheet);
        if (state.left + width < 1) width = 1 - state.left;
        if (state.top + height < 1) height = 1 - state.top;
    }
    if (width == state.width && height == state.height) return kDone;
    if (width > state.width && width + state.panX > maxWidth) state.panX = static_cast<std::int16_t>(maxWidth - width);
    if (height > state.height && height + state.panY > maxHeight) {
        state.panY = static_cast<std::int16_t>(maxHeight - height);
    }
    state.width = static_cast<std::int16_t>(width);
    state.height = static_cast<std::int16_t>(height);
    if (state.isShown()) sheet_redraw();
    return kDone;
}

// Active, Passive and Hidden: the window and `count` windows of its chain
// take the letter; showing or hiding one recomposes the sheet.
Result setLetter(Instance instance, Argument argument, char letter) {
    const std::int16_t count = countOf(argument);
    if (count < -1) return Code::badCount;
    if (const Result refused = selectInstalledWindow(instance, Code::badInstance); refused != kDone) return refused;
    bool changed = false;
    const bool complete = walkChain(instance, count, [&](std::int16_t window) {
        WindowState& state = stateOf(window);
        if (state.installed != -1 || state.letter == letter) return;
        changed = changed || state.letter == Letter::hidden || letter == Letter::hidden;
        state.letter = letter;
    });
    if (!complete) return Code::badCount;
    if (changed) sheet_redraw();
    return kDone;
}

Result updateSheet(Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::recordWithWholeModule;
    module.current = kWholeModule;
    sheet_redraw();
    return kDone;
}

Result update(Instance instance, Argument argument) {
    if (instance == kWholeModule) return updateSheet(argument);
    const bool given = argument != kNoArgument;
    const std::int16_t count = given ? PackedRecord(argument).i16(0) : 0;
    const bool showHidden = given && PackedRecord(argument).u8(2) == 1;
    if (count < -1) return Code::badCount;
    if (const Result refused = selectInstalledWindow(instance, Code::wholeModuleRefused); refused != kDone) {
        return refused;
    }
    bool redraw = false;
    const bool complete = walkChain(instance, count, [&](std::int16_t window) {
        WindowState& state = stateOf(window);
        if (state.letter == Letter::hidden && showHidden) state.letter = Letter::passive;
        redraw = redraw || state.isShown();
    });
    if (!complete) return Code::badCount;
    if (redraw) sheet_redraw();
    return kDone;
}

Result registerAgency(Instance instance) {
    if (!isReady()) return Code::notReady;
    return instance == kWholeModule ? kDone : Result{Code::notWholeModule};
}

Result answerDone(Instance, Argument) { return kDone; }

constexpr auto windowSlots = methodSlots<23>(window_error, {
    {0, window_init},
    {1, window_install},
    {2, window_remove},
    {7, window_move},
    {8, window_resize},
    {12, answerDone},
    {13, window_active},
    {14, window_passive},
    {15, window_hidden},
    {17, window_update},
    {22, window_registerAgency},
});

}  // namespace

const ModuleDescriptor windowDescriptor = describeModule(kModuleKind, kAllMethodsLocked, windowSlots);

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
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result window_move(Instance instance, Argument argument) {
    return report(move(instance, argument), kMoveName, instance, argument);
}

Result window_resize(Instance instance, Argument argument) {
    return report(resize(instance, argument), kResizeName, instance, argument);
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

Result window_update(Instance instance, Argument argument) {
    return report(update(instance, argument), kUpdateName, instance, argument);
}

Result window_registerAgency(Instance instance, Argument argument) {
    return report(registerAgency(instance), kRegisterAgencyName, instance, argument);
}

Result window_getMapNo(Instance instance, WindowMapInfo& info) {
    Instance window = instance;
    if (const Result refused = selectInstalledWindow(window, Code::wholeModuleRefused); refused != kDone) {
        return report(refused, kGetMapNoName, instance, argumentOf(&info));
    }
    const WindowState& state = stateOf(window);
    info = WindowMapInfo{state.bitmap, kNone, state.panX, state.panY};
    return kHandedBack;
}

std::int16_t window_topWindow() {
    for (auto partition = module.partitions.rbegin(); partition != module.partitions.rend(); ++partition) {
        if (partition->top != kEmptyPartition) return partition->top;
    }
    return kNoTopWindow;
}

void forEachWindowBottomUp(const std::function<void(const WindowPlacement&)>& visit) {
    for (const PartitionState& partition : module.partitions) {
        for (std::int16_t window = partition.bottom; isWindowNumber(window); window = stateOf(window).above) {
            const WindowState& state = stateOf(window);
            visit(WindowPlacement{state.rect(), state.panX, state.panY, state.bitmap, state.isShown()});
        }
    }
}

}  // namespace graphics
