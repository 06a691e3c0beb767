#pragma once
// Editor (module 23): the 35 editors that run value-entry sessions. Built
// so far: Init, which readies the module and clears every editor's state,
// and Install, which checks an editor's stored definition
// (data/screens/objects/editor_definitions.h) and sets up its state for sessions. The
// sessions themselves (the editor machine, the record pools, the subclasses
// and every other slot) come with the editor sessions; until then those
// slots answer 3360 as the module's error entries do.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kEditorModule = 23;

namespace EditorCode {
enum : kernel::Result {
    notReady = 3300,
    alreadyInstalled = 3301,
    instanceNotWhole = 3302,
    badNumber = 3304,
    removedForGood = 3305,
    indexRange = 3311,
    badValueKind = 3324,
    badCursorMode = 3327,
    noOperation = 3360,
};
}

kernel::Result editor_init(kernel::Instance instance, kernel::Argument argument);
// Instance: an editor 0 to 34, or -2 for every editor not yet installed.
kernel::Result editor_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_error(kernel::Instance instance, kernel::Argument argument);
// Argument: a menu's ControlArgument. Answers done without a session yet.
kernel::Result editor_control(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor editorDescriptor;

}  // namespace input
