#pragma once
// GROUPING (module 19): gathers fields into one block with a presentation,
// a selection and sessions of its elements' applications.
//
// Every method is an order. An idle grouping runs it at once as a job of
// its state machine (data/screens/objects/grouping_machine.h); a busy one
// keeps it in the module's order list (two records shared by all
// groupings) and runs it later from framework queue 0 through
// ExecuteRequest. A job that waits for an element's application, the
// visible macro or the state parameter's answer holds the key input back
// until it ends; the answer arrives through grouping_answer.
//
// The session methods and Input take a GroupingSessionArgument, the record
// the key automaton hands to the methods it calls; ModifyInput finds the
// key group of the code in its value word and passes the key on to Input.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "kernel/machines/automaton.h"
#include "screens/groupings/grouping_definitions.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kGroupingModule = 19;

// {application word (ModifyInput: the key code); owner menu; key record;
// answer address; drawing mode}.
using GroupingSessionArgument = kernel::AutomatonCallArgs;
// {key code or roll count; key group; index; result}; empty when the result
// is kNoGroupingKey.
using GroupingKeyRecord = kernel::AutomatonKey;
inline constexpr Result kNoGroupingKey = 2999;

namespace GroupingCode {
enum : Result {
    errorSlot = 2900,
    instance = 2901,
    argumentGiven = 2902,
    machineTable = 2903,
    notInitialised = 2905,
    alreadyInstalled = 2906,
    machineReset = 2907,
    notInstalled = 2908,
    machineRead = 2909,
    constructed = 2910,
    argumentMissing = 2911,
    controlCode = 2912,
    controlCodeUnused = 2913,
    ownerMenu = 2914,
    window = 2915,
    drawingMode = 2916,
    constructKind = 2917,
    selectCode = 2918,
    selectedElement = 2919,
    cursorPosition = 2920,
    answerKey = 2921,
    answerKind = 2922,
    changeUnit = 2923,
    changeCombination = 2924,
    changeWithoutCursor = 2925,
    changeContext = 2926,
    changeSize = 2927,
    changeParameter = 2928,
    changeNothing = 2929,
    applicationWord = 2930,
    foreignParameter = 2931,
    parameterElement = 2932,
    parameterCount = 2933,
    orderInstance = 2940,
    noOrderRecord = 2941,
    macroResult = 2943,
    changeInState = 2944,
    refusedInState = 2946,
    noWindow = 2947,
    transfer = 2948,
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
    endedWithoutStop = 2969,
};
}

// The method slots beyond the common screen-object ones.
namespace GroupingSlot {
enum : std::uint8_t {
    startSession = 20,
    stopSession = 22,
    breakSession = 23,
    suspendSession = 24,
    resumeSession = 25,
    startApp = 26,
    stopApp = 27,
    breakApp = 28,
    input = 29,
    modifyInput = 30,
    actionChangeByParam = 31,
    executeRequest = 32,
    answer = 33,
};
}

// The tags of the grouping's answer addresses: which call is answered.
namespace GroupingAnswerKey {
enum : std::uint16_t { visibleMacro = 0, terminate = 1, start = 2, stop = 3, breakOff = 4, suspend = 5, resume = 6 };
}

Result grouping_init(Instance instance, Argument argument);
Result grouping_install(Instance instance, Argument argument);
Result grouping_remove(Instance instance, Argument argument);
Result grouping_error(Instance instance, Argument argument);
Result grouping_control(Instance instance, Argument argument);     // ControlArgument
Result grouping_change(Instance instance, Argument argument);      // ChangeArgument
Result grouping_select(Instance instance, Argument argument);      // SelectArgument
Result grouping_show(Instance instance, Argument argument);        // {u8 mode}
Result grouping_hide(Instance instance, Argument argument);        // {u8 mode}
Result grouping_construct(Instance instance, Argument argument);   // ConstructArgument
Result grouping_destruct(Instance instance, Argument argument);    // {u8 mode}
Result grouping_online(Instance instance, Argument argument);      // {u8 mode}
Result grouping_offline(Instance instance, Argument argument);     // none
Result grouping_getScreenInfo(Instance instance, Argument argument);  // ScreenInfo, filled
Result grouping_startSession(Instance instance, Argument argument);   // GroupingSessionArgument, as the rest
Result grouping_stopSession(Instance instance, Argument argument);
Result grouping_breakSession(Instance instance, Argument argument);
Result grouping_suspendSession(Instance instance, Argument argument);
Result grouping_resumeSession(Instance instance, Argument argument);
Result grouping_startApp(Instance instance, Argument argument);
Result grouping_stopApp(Instance instance, Argument argument);
Result grouping_breakApp(Instance instance, Argument argument);
Result grouping_input(Instance instance, Argument argument);
Result grouping_modifyInput(Instance instance, Argument argument);
Result grouping_actionChangeByParam(Instance instance, Argument argument);  // kernel::ActionChange
Result grouping_executeRequest(Instance instance, Argument argument);
Result grouping_answer(Instance instance, Argument argument);  // kernel::AnswerRecord

extern const kernel::ModuleDescriptor groupingDescriptor;

// The definitions the module works from at its next Init: the stored ones
// unless another table is named (a table built for a test).
void grouping_useDefinitions(const GroupingDefinitionTable& definitions);

// For read-out.
struct GroupingReadOut {
    std::int16_t state;
    std::uint16_t selectedElement;
    std::uint16_t machineState;
    std::uint16_t controlFlags;
    std::uint8_t presentation;
    std::uint16_t cursor;
    std::uint16_t elementCount;
    std::int16_t graphicContext;
};
bool grouping_isInstalled(Instance grouping);
GroupingReadOut grouping_readOut(Instance grouping);
// A link of the run-time element `entry`; kNoMove beyond the run-time
// elements.
std::uint16_t grouping_linkAt(Instance grouping, std::uint16_t entry, std::size_t link);
// Orders waiting in the module's two records.
std::size_t grouping_waitingOrders();

}  // namespace screens
