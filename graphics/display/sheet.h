#pragma once
// Sheet (module 16): the one sheet (instance 0) on which the windows are
// stacked and through which they reach the display driver. The sheet shows
// its background colour index wherever no shown window covers it, and each
// shown window's bitmap, panned, in its rectangle, the higher window over
// the lower. Every change is brought to the display as a full
// recomposition of the frame, sent to the driver as one output request.
// The sheet's colour table follows the built-in windows: one block of two
// colour slots, Colour 0 and 1, shared by the background and every window.
//
// Built: Init, Install, Remove, the Error slots, UpdateColours (15) and
// UpdateBgColour (16); GetSize for the windows. Not built: Clear,
// SetTopWindow, SetDisplayLayer, PartitionNew, Whole, Area, WinArea,
// RegisterBitmap, visible-region merging, colour-slot blocks beyond the one
// shared block, overlay and colour-sharing window kinds.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kSheetModule = 16;

namespace SheetCode {
enum : Result {
    notWholeModule = 2600,
    badSheet = 2602,
    alreadyInstalled = 2603,
    wholeModuleRefused = 2604,
    notInstalled = 2606,
    notRemovable = 2609,
    noOperation = 2613,
    notInitialised = 2619,
    badDriverInstance = 2650,
    badFirstLayer = 2651,
    badBackgroundIndex = 2652,
};
}

struct SheetSize {
    std::int16_t width;
    std::int16_t height;
    std::uint8_t layerCount;
    std::uint16_t pixelWidth;   // in sheet units
    std::uint16_t pixelHeight;
    std::uint8_t mode;
};

Result sheet_init(Instance instance, Argument argument);
// Argument: 5 bytes {i16 driver instance; u16 first layer; u8 background
// colour index}, or -1 for the stored settings.
Result sheet_install(Instance instance, Argument argument);
Result sheet_remove(Instance instance, Argument argument);
Result sheet_error(Instance instance, Argument argument);
Result sheet_updateColours(Instance instance, Argument argument);
Result sheet_updateBgColour(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor sheetDescriptor;

Result sheet_getSize(SheetSize& size);
// Recomposes the display from the windows, while the sheet is installed.
void sheet_redraw();

}  // namespace graphics
