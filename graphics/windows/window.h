#pragma once
// Window (module 15): the 30 windows of the front panel. A window is a
// rectangle on the one sheet; a bitmap window (kind 16) draws into an
// off-screen bitmap of its own, got at install and given back at remove,
// and the solid kinds (19 all planes set, 20 all clear, 31 planes from the
// background colour) have none. Windows are stacked: each belongs to one
// of 13 partitions, every window of a higher partition lies above every
// window of a lower one, and inside a partition the windows form an ordered
// stack with the newest on top. A window may be attached to a parent; it
// then lies directly above it and moves, shows, hides and disappears with
// it. A new window is hidden ('H'); active ('F') and passive ('G') windows
// are shown, and only their bitmaps record what drawing changes.
//
// Window neither draws nor composes. It keeps geometry, stacking and
// visibility, hands the sheet and the screen objects their records, and
// tells the sheet once per operation what changed: the top window, the
// composition, or a rectangle to redraw. A frozen window (set by Control
// below drawing level 3) still takes part in the composition, but its
// owner brings its area to the display.
//
// Argument records that stored sequences pass are packed big-endian; the
// records handed out (WindowInfo, WindowData, WindowMapInfo, WindowStatus)
// are native.

#include <array>
#include <cstdint>

#include "graphics/screen_rect.h"
#include "graphics/windows/window_definitions.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kWindowModule = 15;

// Method numbers, as the sheet and the stored sequences call them.
namespace WindowMethod {
enum : std::uint8_t {
    install = 1,
    remove = 2,
    control = 6,
    move = 7,
    resize = 8,
    pan = 9,
    pop = 10,
    push = 11,
    active = 13,
    passive = 14,
    hidden = 15,
    toggle = 16,
    update = 17,
    getStatus = 18,
    getWinInfo = 19,
    getMapNo = 20,
    getWinData = 21,
};
}

namespace WindowCode {
enum : Result {
    notReady = 2500,
    badDefinition = 2501,
    notWholeModule = 2502,
    wholeModuleRefused = 2503,
    noCurrentWindow = 2504,
    badInstance = 2505,
    notInstalled = 2506,
    attached = 2507,
    badCount = 2508,
    recordWithWholeModule = 2509,
    wholeRedrawFailed = 2520,
    compositionFailed = 2521,
    topWindowFailed = 2522,
    blinkRedrawFailed = 2523,
    noSheetSize = 2524,
    badParent = 2541,
    parentNotInstalled = 2542,
    zeroWidth = 2543,
    zeroHeight = 2544,
    badKind = 2545,
    badPartition = 2546,
    otherPartition = 2548,
    offSheet = 2549,
    brokenAboveParent = 2550,
    brokenPartitionTop = 2551,
    alreadyInstalled = 2552,
    tooWide = 2553,
    tooHigh = 2554,
    bitmapRemoveFailed = 2555,
    parentNotBelow = 2556,
    brokenAbove = 2557,
    brokenBelow = 2558,
    brokenChild = 2559,
    badWindowNumber = 2570,
    noDefinition = 2571,
    noState = 2572,
    emptyArea = 2576,
    badDrawingLevel = 2578,
    badControlCode = 2579,
    noBitmapToPan = 2580,
    errorWithBadWindow = 2592,
    noOperation = 2599,
};
}

// What a screen object learns of a window.
struct WindowInfo {
    std::int16_t below;  // kNoWindowBelow at the bottom of the sheet
    std::int16_t above;  // kNoWindowAbove at the top
    std::uint8_t kind;
    std::uint8_t backgroundColour;
    std::int16_t sheet;  // -6 none
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::int16_t colour;
    std::uint8_t colourDepth;
    std::uint8_t extraPlanes;
    std::int16_t colourOwner;
    std::uint8_t planeOffset;
    std::uint8_t sheetMode;
    std::uint16_t pixelWidth;  // in sheet units
    std::uint16_t pixelHeight;
};

// What the sheet reads of a window.
struct WindowData {
    std::int16_t below;
    std::int16_t above;
    std::uint8_t kind;
    std::uint8_t backgroundColour;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::int16_t colour;
    std::uint8_t colourDepth;
    std::uint8_t extraPlanes;
    std::int16_t colourOwner;
    std::uint8_t planeOffset;
    std::uint8_t letter;
    std::int16_t panX;
    std::int16_t panY;
    std::int16_t bitmap;  // kNoBitmap for none
    std::int16_t reserved;
};

// What a graphic context needs of a window.
struct WindowMapInfo {
    std::int16_t bitmap;  // kNoBitmap for none
    std::int16_t reserved;
    std::int16_t panX;
    std::int16_t panY;
};

struct WindowStatus {
    std::uint8_t letter;  // 'I', 'H', 'F' or 'G'
    std::uint8_t phase;   // 'P', or 'Q' for a blinking window out of phase
};

Result window_init(Instance instance, Argument argument);
// Argument: 12 bytes {i16 x; i16 y; i16 width; i16 height; i16 parent,
// -2512 none; i16 filled in}, or -1 for the stored geometry. A width or
// height of 0 takes the stored rectangle with the record's parent.
Result window_install(Instance instance, Argument argument);
// Argument: {i16 count} or -1 for the whole chain; instance -2: every
// window, without a record.
Result window_remove(Instance instance, Argument argument);
Result window_error(Instance instance, Argument argument);
// Argument: the control record of a screen object (window_control.h).
Result window_control(Instance instance, Argument argument);
// Argument: 7 bytes {i16 x; i16 y; i16 count; u8 relative}.
Result window_move(Instance instance, Argument argument);
// Argument: 5 bytes {i16 width; i16 height; u8 relative}.
Result window_resize(Instance instance, Argument argument);
// Argument: 5 bytes {i16 x; i16 y; u8 relative}.
Result window_pan(Instance instance, Argument argument);
Result window_pop(Instance instance, Argument argument);
Result window_push(Instance instance, Argument argument);
// Argument: {i16 count} or -1 for the whole chain.
Result window_active(Instance instance, Argument argument);
Result window_passive(Instance instance, Argument argument);
Result window_hidden(Instance instance, Argument argument);
Result window_toggle(Instance instance, Argument argument);
// Argument: 3 bytes {i16 count; u8 show hidden} or -1 (count 0); instance
// -2: the whole sheet, without a record.
Result window_update(Instance instance, Argument argument);
// The out-records below; each answers 1.
Result window_getStatus(Instance instance, Argument argument);   // WindowStatus
Result window_getWinInfo(Instance instance, Argument argument);  // WindowInfo
Result window_getMapNo(Instance instance, Argument argument);    // WindowMapInfo
Result window_getWinData(Instance instance, Argument argument);  // WindowData
Result window_registerAgency(Instance instance, Argument argument);

// window_getMapNo for callers in the program.
Result window_getMapNo(Instance instance, WindowMapInfo& info);

extern const kernel::ModuleDescriptor windowDescriptor;

// The definitions Install reads: the stored ones, unless a test hands in
// others (nullptr takes the stored ones back).
void window_useDefinitions(const std::array<WindowDefinition, kWindows>* definitions);

}  // namespace graphics
