#pragma once
// The Window module's records in RAM and the helpers its two source files
// share: selection, the entry checks, chain walks, secondary reports and
// the three steps that bring stacking and geometry changes to the sheet.

#include <array>
#include <cstdint>

#include "graphics/display/sheet.h"
#include "graphics/windows/window.h"

namespace graphics::window_internal {

namespace Letter {
enum : std::uint8_t { notInstalled = 'I', hidden = 'H', active = 'F', passive = 'G' };
}

struct WindowState {
    std::int16_t installed;  // -1 installed, 0 not
    std::uint8_t letter;
    std::int16_t relativeX;  // to the parent's left and top; a root's own
    std::int16_t relativeY;
    std::int16_t width;
    std::int16_t height;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::int16_t panX;
    std::int16_t panY;
    std::int16_t bitmap;  // kNoBitmap
    std::int16_t above;   // kNoWindowAbove
    std::int16_t below;   // kNoWindowBelow
    std::int16_t child;   // kNoChild
    std::int16_t parent;  // kNoParent
    std::uint8_t frozen;

    bool isShown() const { return letter == Letter::active || letter == Letter::passive; }
    bool hasBitmap() const { return bitmap != kNoBitmap; }
};

struct PartitionState {
    std::uint8_t topChanged;
    std::int16_t top;     // kEmptyPartition
    std::int16_t bottom;  // kEmptyPartition
};

struct SheetMarks {
    std::uint8_t composition;
    std::uint8_t area;
    std::int16_t lastTop;  // kNoTopWindow: none told yet
};

// Inclusive corners; empty while right < left.
struct Area {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool isEmpty() const { return right < left || bottom < top; }
    void join(const WindowState& window);
    void join(int l, int t, int r, int b);
};

struct WindowModule {
    std::int16_t state;    // -1 ready
    std::int16_t current;  // -2 none
    std::uint8_t togglePhase;
    std::array<WindowState, kWindows> windows;
    std::array<PartitionState, kPartitions> partitions;
    SheetMarks marks;  // of sheet 0, the one sheet
};

extern WindowModule module;

bool isReady();
bool isWindowNumber(std::int16_t number);
const WindowDefinition& definitionOf(std::int16_t window);
WindowState& stateOf(std::int16_t window);
std::int16_t partitionNumberOf(std::int16_t window);
PartitionState& partitionOf(std::int16_t window);
std::int16_t sheetOf(std::int16_t window);
bool isInstalled(std::int16_t window);

// The entry checks of a method that takes a window, in order: module
// ready, the -2 form (`wholeModuleCode`), -1 without a current window,
// other negative numbers, the selection (the number becomes current), and
// with `needInstalled` the window installed. On success `instance` is the
// window's number.
Result enterWindow(Instance& instance, Result wholeModuleCode, bool needInstalled);

// A fault that does not stop the operation goes to System - Error.
void secondaryReport(std::uint8_t method, std::int16_t window, Result code);

// A count from a {i16 count} record; none means -1.
std::int16_t countOf(Argument argument);

// Visits `first` and then the windows of its chain above it, `count` of
// them (-1: all). Stops at the first visit that fails. Answers the failure,
// 2508 when the chain ended before `count` windows, or 0.
template <typename Visit>
Result walkChain(std::int16_t first, std::int16_t count, Visit visit) {
    std::int16_t window = first;
    for (std::int16_t taken = 0;; ++taken) {
        const std::int16_t child = stateOf(window).child;
        if (const Result failed = visit(window); failed != kernel::kDone) return failed;
        if (taken == count) return kernel::kDone;
        if (!isWindowNumber(child)) return count < 0 ? kernel::kDone : Result{WindowCode::badCount};
        window = child;
    }
}

// Calls a Sheet method through the module registry.
Result callSheet(std::uint8_t method, std::int16_t sheet, Argument argument);
Result sheetSize(std::int16_t sheet, SheetSizeInfo& size);

// The steps that bring changes to the sheet; each acts only when its mark
// is set and clears it.
Result flushTopWindow(std::int16_t partition);
Result flushPartition(std::int16_t sheet);
Result flushRedraw(std::int16_t sheet, const Area& area);
Result redrawWholeSheet(std::int16_t sheet);

}  // namespace graphics::window_internal
