#pragma once
// Sheet (module 16): the one sheet (instance 0) on which the windows are
// stacked and through which they reach the display driver.
//
// The sheet composes the shown windows: walking them from the top window
// down, it works out which window shows in which rectangle of the screen
// (the visible regions, adjacent pieces of one window merged), gives each
// window a source for every display plane (its plane map) and a block of
// palette entries (its colour slots, a buddy system over the sixteen
// entries: windows with the same colour number share a block). The
// composition is kept until the stacking, the top window or the display
// layer changes; the next output rebuilds it.
//
// Output: a full redraw sends whole regions to the driver; a window's
// update sends only its bitmap's changed rectangles, cut to the regions
// where that window shows, and caches the pieces of the last single
// rectangle so that drawing the same place again needs no cutting.
//
// Argument records that stored sequences pass are packed big-endian; the
// size record handed out is native.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kSheetModule = 16;

namespace SheetMethod {
enum : std::uint8_t {
    remove = 2,
    clear = 6,
    setTopWindow = 7,
    setDisplayLayer = 8,
    partitionNew = 9,
    whole = 10,
    area = 11,
    winArea = 12,
    getSize = 13,
    updateColours = 15,
    updateBgColour = 16,
};
}

namespace SheetCode {
enum : Result {
    notWholeModule = 2600,
    badSheet = 2602,
    alreadyInstalled = 2603,
    wholeModuleRefused = 2604,
    notInstalled = 2606,
    notRemovable = 2609,
    tooManyWindows = 2610,
    tooManyRegions = 2611,
    splitTooDeep = 2612,
    noOperation = 2613,
    noEntry = 2615,
    badTopWindow = 2618,
    notInitialised = 2619,
    slotIndexMismatch = 2630,
    badSlotColour = 2631,
    useCountMismatch = 2632,
    levelMismatch = 2633,
    buddyLevelMismatch = 2634,
    buddyInUse = 2635,
    noRoomAfterCompaction = 2637,
    movedPlaneNotFilled = 2638,
    noSlotRoom = 2639,
    badColourFlags = 2640,
    noColourOwner = 2641,
    badColourNumber = 2642,
    sharedWithExtraPlanes = 2643,
    sharedWithoutBits = 2644,
    ownerBlockNotFound = 2645,
    backgroundNotAtSlot0 = 2646,
    badDriverInstance = 2650,
    badFirstLayer = 2651,
    badBackgroundIndex = 2652,
    noLayers = 2653,
    badBackgroundBits = 2655,
    badDisplayBackground = 2656,
    badPixelSize = 2657,
    badMode = 2658,
};
}

struct SheetSizeInfo {
    std::int16_t width;
    std::int16_t height;
    std::uint8_t layerCount;
    std::uint16_t pixelWidth;  // in sheet units
    std::uint16_t pixelHeight;
    std::uint8_t mode;
};
using SheetSize = SheetSizeInfo;

Result sheet_init(Instance instance, Argument argument);
// Argument: 5 bytes {i16 driver instance; u16 first layer; u8 background
// colour index}, or -1 for the stored settings.
Result sheet_install(Instance instance, Argument argument);
Result sheet_remove(Instance instance, Argument argument);
Result sheet_error(Instance instance, Argument argument);
// Instance 0, -1, or -2 for every sheet.
Result sheet_clear(Instance instance, Argument argument);
// Argument: {i16 window, -6 none}.
Result sheet_setTopWindow(Instance instance, Argument argument);
// Argument: {i16 driver instance, -6 keep; u16 first layer}.
Result sheet_setDisplayLayer(Instance instance, Argument argument);
Result sheet_partitionNew(Instance instance, Argument argument);
// Instance 0, -1, or -2 for every sheet.
Result sheet_whole(Instance instance, Argument argument);
// Argument: {u16 left; u16 top; u16 right; u16 bottom}, inclusive.
Result sheet_area(Instance instance, Argument argument);
// Argument: {i16 window}.
Result sheet_winArea(Instance instance, Argument argument);
// Argument: a SheetSizeInfo (out). Answers 1.
Result sheet_getSize(Instance instance, Argument argument);
Result sheet_registerBitmap(Instance instance, Argument argument);
Result sheet_updateColours(Instance instance, Argument argument);
Result sheet_updateBgColour(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor sheetDescriptor;

// sheet_getSize of sheet 0 for callers in the program; answers 0.
Result sheet_getSize(SheetSize& size);

}  // namespace graphics
