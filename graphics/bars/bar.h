#pragma once
// Bar (module 17): the level and time bars of the front panel. A bar shows
// one or more elements of a value screen parameter, scaled between the low
// and high limits of a scale screen parameter, in a rectangle of a window:
// as a filled bar growing from a reference value, a line, a box or a marker
// image; a bar of many elements draws an array as a row of columns. A live
// bar follows its parameters through parameter actions and repaints only
// what moved; a time bar advances an elapsed time by a timer.
//
// The 24 bars are defined in ROM (data/screens/objects/bar_definitions.cpp); the
// menus reach them through Control. Argument records are the structs below;
// a drawing level is passed as the address of one byte (0 and 1 change
// state only, 2 also paints into the window's bitmap, 3 also updates the
// window on the display).

#include <array>
#include <cstdint>

#include "graphics/bars/bar_definitions.h"
#include "graphics/screen_rect.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kBarModule = 17;

namespace BarCode {
enum : Result {
    notWholeModule = 2700,
    argumentGiven = 2701,
    notReady = 2703,
    badBar = 2704,
    badInstallState = 2705,
    badOperation = 2706,
    noOperation = 2707,
    noArgument = 2708,
    tooSmall = 2710,
    badFlags = 2711,
    noImage = 2712,
    badValueType = 2714,
    refusedFlag = 2715,
    notTimeBar = 2717,
    outOfRange = 2718,
    badWindow = 2720,
    badLevel = 2721,
    noScaleSource = 2722,
    badScaleParameter = 2723,
    badValueParameter = 2724,
    badUnit = 2725,
    bothScales = 2726,
    foreignParameter = 2727,
    badFirstElement = 2728,
    noElements = 2729,
    badRequester = 2730,
    horizontalScaleOnVertical = 2731,
    verticalScaleOnHorizontal = 2732,
    noSelector = 2733,
    noTimerRecord = 2734,
    timerRecordMissing = 2735,
    badTimeSelector = 2736,
    timeBarPitch = 2737,
    noCount = 2738,
};
}

// A value of one of the bar value types: the first bytes hold a narrower
// type.
using BarNumber = std::array<std::uint8_t, 8>;

// A scale given by the caller; the value type 0xFF marks it absent.
struct BarScaleRecord {
    std::uint8_t valueType;
    std::int16_t unit;
    BarNumber low;
    BarNumber high;
};
inline constexpr std::uint8_t kAbsentRecord = 0xFF;

struct BarZoomRecord {
    std::uint8_t valueType;  // kAbsentRecord: absent
    BarNumber zoom;
};

struct BarInstallRequest {
    std::int16_t valueSource;  // -6: the bar reads its scale parameter
    std::int16_t window;       // -6: the definition's default window
    std::uint8_t level;
    BarScaleRecord horizontal;
    BarScaleRecord vertical;
    std::int16_t filled[2];
    kernel::AnswerAddress answer;
};

// Remove's record, as Control passes it: the level first.
struct BarRemoveRequest {
    std::uint8_t level;
    kernel::AnswerAddress answer;
};

namespace BarOperation {
enum : std::uint8_t { install = 0, remove = 1, draw = 2, hide = 3, online = 4, offline = 5 };
}

// The menus' ControlArgument begins with these fields.
struct BarControlRequest {
    std::uint8_t operation;  // BarOperation
    std::int16_t requester;
    std::int16_t window;
    kernel::AnswerAddress answer;
    std::uint8_t level;
};

namespace BarScaleSelector {
enum : std::uint8_t { horizontal = 0x01, vertical = 0x02 };
}

struct BarScaleRequest {
    std::uint8_t level;
    std::uint8_t selector;  // BarScaleSelector
    BarScaleRecord horizontal;
    BarScaleRecord vertical;
    BarZoomRecord horizontalZoom;
    BarZoomRecord verticalZoom;
};

namespace BarTimeSelector {
enum : std::uint8_t { setElapsed = 0x01, setTotal = 0x02, run = 0x04, hold = 0x08, setStep = 0x10 };
}

struct BarTimeValueRequest {
    std::uint8_t selector;  // BarTimeSelector
    std::int32_t value;     // the elapsed time or the step
    std::int32_t total;
};

// The answers of ReportDrawRequest.
inline constexpr std::uint8_t kBarNeedsDrawing = 18;
inline constexpr std::uint8_t kBarUpToDate = 10;

Result bar_init(Instance instance, Argument argument);
Result bar_install(Instance instance, Argument argument);
Result bar_remove(Instance instance, Argument argument);
Result bar_error(Instance instance, Argument argument);
Result bar_online(Instance instance, Argument argument);
Result bar_offline(Instance instance, Argument argument);
Result bar_scale(Instance instance, Argument argument);
Result bar_draw(Instance instance, Argument argument);
Result bar_drawOptimized(Instance instance, Argument argument);
Result bar_hide(Instance instance, Argument argument);
Result bar_reportDrawRequest(Instance instance, Argument argument);  // answers 1
Result bar_disableDrawing(Instance instance, Argument argument);
Result bar_enableDrawing(Instance instance, Argument argument);
Result bar_control(Instance instance, Argument argument);
// Posted by the module timer; reports nothing.
Result bar_tick(Instance instance, Argument argument);
Result bar_setValueStartIndex(Instance instance, Argument argument);  // {i16 start index}
Result bar_setTimeBarValue(Instance instance, Argument argument);
// The parameter action of every bar: instance the bar, argument the
// parameter's change record; reports nothing.
Result bar_parameterAction(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor barDescriptor;

// Where a bar draws while it is installed: its window, its area there and
// the handles of its drawing and erasing contexts (-6 while not open). For
// the tools that check the screens' layout.
struct BarPlacement {
    bool installed;
    std::int16_t window;
    ScreenRect area;
    std::int16_t drawingContext;
    std::int16_t erasingContext;
};
BarPlacement bar_placement(Instance bar);

// Replaces the stored definitions (nullptr: the stored ones again); for
// tests of definitions that no stored bar has (time bars, periods).
void bar_useDefinitions(const BarDefinitionTable* definitions);

}  // namespace graphics
