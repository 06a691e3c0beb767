#pragma once
// Softkey (module 21): binds one of the keys beside the display to a list
// of operations: writing a value into a parameter, starting, stopping,
// suspending or breaking an application object (a menu order, an editor, an
// Extension method), and keeping the other keys of its exclusive group in
// step. Its label (a field) shows the key's state through its display code:
// idle, active, busy (waiting for the application's answer), suspended.
//
// Each key runs its own copy of one state machine
// (data/screens/navigation/softkey_machine.h). The menus construct, show, hide and
// destruct the keys through Control; the key automaton starts a key's
// operation with StartOperation; applications answer through
// softkey_processAnswer. While a key waits for an application it holds the
// key input back.
//
// The argument of the operation methods (slots 6 to 8 and 10 to 13) is the
// key automaton's record (kernel::AutomatonCallArgs): its value, the owner,
// the key (whose code is the caller value), the answer address and the
// drawing mode. The applications a key starts get the 21-byte
// OperationArgument of operation_argument.h; its stored answer address
// names the key (module 21, the key, tag 22 for a start) and, where the key
// waits to be told, the key's answer handler by its slot behind the highest
// method (kSoftkeyAnswerSlot).

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "screens/navigation/softkey_definitions.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kSoftkeyModule = 21;

namespace SoftkeyCode {
enum : Result {
    notInitialised = 3100,
    initInstance = 3101,
    argumentGiven = 3103,
    argumentMissing = 3104,
    instanceInside = 3105,
    methodInstance = 3107,
    instance = 3108,
    errorSlot = 3120,
    notInstalled = 3121,
    machineTable = 3125,
    internalResult = 3128,
    alreadyInstalled = 3131,
    removeNotInstalled = 3133,
    secondWait = 3136,
    otherParameter = 3137,
    controlCode = 3140,
    userError = 3150,
    noOperations = 3160,
    operationWithoutModule = 3161,
    stepWithoutParameter = 3164,
    groupLimit = 3165,
    noKind = 3166,
    noGroupMode = 3167,
    labelText = 3169,
    labelConstruct = 3170,
    labelDestruct = 3171,
    labelSelect = 3172,
    timeout = 3173,
    stepWithoutValue = 3176,
    unexpected = 3180,
    applicationResult = 3181,
    applicationWithoutInstance = 3182,
    answerKind = 3183,
    memberUpdate = 3184,
    disable = 3185,
    enable = 3186,
    getValue = 3187,
    removeActive = 3190,
};
}

// The key's machine inputs that the methods enter.
namespace SoftkeyInput {
enum : std::uint8_t {
    start = 0,
    stop = 1,
    restart = 2,
    destruct = 3,
    hide = 4,
    show = 5,
    suspend = 6,
    resume = 7,
    breakOff = 8,
    construct = 9,
    online = 10,
    offline = 11,
    stateIdle = 12,
    stateActive = 13,
    stateSuspendedActive = 14,
    stateSuspendedIdle = 15,
    applicationEnded = 16,
    memberStarted = 17,
    test = 18,
    closeDestructor = 19,
};
}

// Display codes of a key's label; the label is selected with 6 + code.
namespace SoftkeyDisplay {
enum : std::int8_t { idle = 0, busy = 1, suspendedIdle = 2, suspendedActive = 3, active = 5, hidden = 6 };
}

// The slot of softkey_processAnswer, behind the highest method (14): a
// stored answer address names it, a call by identifier cannot.
inline constexpr std::uint8_t kSoftkeyAnswerSlot = 15;

// The tags of the answers a key asks for: its start and its resume.
inline constexpr std::uint16_t kStartAnswerTag = 22;
inline constexpr std::uint16_t kResumeAnswerTag = 28;

Result softkey_init(Instance instance, Argument argument);
Result softkey_install(Instance instance, Argument argument);
Result softkey_remove(Instance instance, Argument argument);
Result softkey_error(Instance instance, Argument argument);
Result softkey_startOperation(Instance instance, Argument argument);
Result softkey_breakOperation(Instance instance, Argument argument);
Result softkey_stopOperation(Instance instance, Argument argument);
// Argument: the parameter action's change (kernel::ActionChange).
Result softkey_changedByParam(Instance instance, Argument argument);
Result softkey_hideKey(Instance instance, Argument argument);
Result softkey_revealKey(Instance instance, Argument argument);
Result softkey_suspendKey(Instance instance, Argument argument);
Result softkey_resumeKey(Instance instance, Argument argument);
// Argument: a menu's ControlArgument.
Result softkey_control(Instance instance, Argument argument);
// The key's answer handler. Argument: a kernel::AnswerRecord.
Result softkey_processAnswer(Instance instance, Argument argument);
// The state query's parameter action. Argument: a kernel::ActionChange.
Result softkey_finishQueryParam(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor softkeyDescriptor;

// The definitions the module works from at its next Init: the stored ones
// unless another table is named (a table built for a test).
void softkey_useDefinitions(const SoftkeyDefinitionTable& definitions);

// For read-out.
bool softkey_isInstalled(Instance key);
std::int16_t softkey_groupLink(Instance key);
std::uint16_t softkey_machineState(Instance key);
std::int8_t softkey_operationIndex(Instance key);
std::uint8_t softkey_keyFlags(Instance key);

}  // namespace screens
