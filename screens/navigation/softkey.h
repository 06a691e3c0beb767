#pragma once
// Softkey (module 21): binds one of the keys beside the display to a list
// of operations.
//
// What is built so far is what the start-up of the front panel needs: Init
// and Install, which validates every stored definition and links the keys
// of one group number into a ring. The operations of a key, its state
// machine and its answers are not built yet: their slots answer 3120 like
// the module's error slots.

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
    instance = 3108,
    errorSlot = 3120,
    alreadyInstalled = 3131,
    noOperations = 3160,
    operationWithoutModule = 3161,
    stepWithoutParameter = 3164,
    groupLimit = 3165,
    noKind = 3166,
    noGroupMode = 3167,
    stepWithoutValue = 3176,
    applicationWithoutInstance = 3182,
};
}

Result softkey_init(Instance instance, Argument argument);
Result softkey_install(Instance instance, Argument argument);
Result softkey_error(Instance instance, Argument argument);
// Argument: a ControlArgument. Answers done without building the key yet.
Result softkey_control(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor softkeyDescriptor;

// For read-out.
bool softkey_isInstalled(Instance key);
std::int16_t softkey_groupLink(Instance key);

}  // namespace screens
