#pragma once
// GROUPING (module 19): gathers fields into one block with a presentation,
// a selection and sessions of its elements' applications.
//
// What is built so far is what the start-up of the front panel needs: Init,
// which hands each grouping its run of element-link records, and Install,
// which validates every stored definition and sets up the grouping's state.
// The methods, orders and jobs of a grouping, its job state machine and its
// drawing are not built yet: their slots answer 2900 like the module's
// error slots.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "screens/fields/grouping_definitions.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kGroupingModule = 19;

namespace GroupingCode {
enum : Result {
    errorSlot = 2900,
    instance = 2901,
    argumentGiven = 2902,
    notInitialised = 2905,
    alreadyInstalled = 2906,
    elementCounts = 2953,
    styleMissing = 2954,
    visibleMacro = 2955,
    keyPage = 2956,
    stateParameter = 2957,
    highestCursor = 2958,
    link = 2959,
    application = 2960,
    applicationCall = 2961,
    firstElement = 2962,
    objectInstance = 2964,
    lowestCursor = 2965,
    cursorParameter = 2966,
    elementCursorFlags = 2967,
    definitionFlags = 2968,
};
}

Result grouping_init(Instance instance, Argument argument);
Result grouping_install(Instance instance, Argument argument);
// Argument: a ControlArgument. Answers done without building the grouping yet.
Result grouping_control(Instance instance, Argument argument);
Result grouping_error(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor groupingDescriptor;

// For read-out.
bool grouping_isInstalled(Instance grouping);

}  // namespace screens
