#pragma once
// Window (module 15): the 30 windows of the front panel. A window is a
// rectangle on the one sheet with an off-screen bitmap of its own, got at
// install and given back at remove. Windows are stacked: each belongs to
// one of 13 partitions, every window of a higher partition lies above every
// window of a lower one, and inside a partition the windows form an
// ordered stack with the newest on top. A window may be attached to a
// parent; it then lies directly above it and moves and disappears with it.
// A new window is hidden ('H'); active ('F') and passive ('G') windows are
// shown. Whenever a shown window changes, the sheet recomposes the display.
//
// Built: Init, Install, Remove, the Error slots, slot 12, Move (7), Resize
// (8), Active (13), Passive (14), Hidden (15), Update (17) and
// RegisterAgency (22); GetMapNo for the graphic contexts. Not built:
// Control, Pan, Pop, Push, Toggle (and blinking), GetStatus, GetWinInfo,
// GetWinData, frozen windows and the solid window kinds.

#include <cstdint>
#include <functional>

#include "graphics/screen_rect.h"
#include "graphics/windows/window_definitions.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kWindowModule = 15;

namespace WindowCode {
enum : Result {
    notReady = 2500,
    badDefinition = 2501,
    notWholeModule = 2502,
    wholeModuleRefused = 2503,
    noCurrentWindow = 2504,
    badInstance = 2505,
    notInstalled = 2506,
    badCount = 2508,
    recordWithWholeModule = 2509,
    badParent = 2541,
    parentNotInstalled = 2542,
    zeroWidth = 2543,
    zeroHeight = 2544,
    badKind = 2545,
    badPartition = 2546,
    otherPartition = 2548,
    offSheet = 2549,
    alreadyInstalled = 2552,
    tooWide = 2553,
    tooHigh = 2554,
    badWindowNumber = 2570,
    noDefinition = 2571,
    noOperation = 2599,
};
}

// What a graphic context needs of a window.
struct WindowMapInfo {
    std::int16_t bitmap;  // kNoBitmap for none
    std::int16_t reserved;
    std::int16_t panX;
    std::int16_t panY;
};

// A window as the sheet composes it.
struct WindowPlacement {
    ScreenRect rect;
    std::int16_t panX;
    std::int16_t panY;
    std::int16_t bitmap;
    bool shown;
};

Result window_init(Instance instance, Argument argument);
// Argument: 12 bytes {i16 x; i16 y; i16 width; i16 height; i16 parent,
// -2512 none; i16 filled in}, or -1 for the stored geometry.
Result window_install(Instance instance, Argument argument);
// Argument: {i16 count} or -1 for the whole chain; instance -2: every window.
Result window_remove(Instance instance, Argument argument);
Result window_error(Instance instance, Argument argument);
// Argument: 7 bytes {i16 x; i16 y; i16 count; u8 relative}.
Result window_move(Instance instance, Argument argument);
// Argument: 5 bytes {i16 width; i16 height; u8 relative}.
Result window_resize(Instance instance, Argument argument);
// Argument: {i16 count} or -1 for the whole chain.
Result window_active(Instance instance, Argument argument);
Result window_passive(Instance instance, Argument argument);
Result window_hidden(Instance instance, Argument argument);
// Argument: 3 bytes {i16 count; u8 show hidden} or -1; instance -2: the whole sheet.
Result window_update(Instance instance, Argument argument);
Result window_registerAgency(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor windowDescriptor;

Result window_getMapNo(Instance instance, WindowMapInfo& info);
// The top window of the sheet, or kNoTopWindow.
std::int16_t window_topWindow();
// Visits the installed windows from the bottom of the stacking to the top.
void forEachWindowBottomUp(const std::function<void(const WindowPlacement&)>& visit);

}  // namespace graphics
