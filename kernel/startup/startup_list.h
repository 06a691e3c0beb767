#pragma once
// The start-up list and the shutdown list that System runs with (-2, -1).
// The start-up list initialises every framework module before it installs
// any; the shutdown list removes them again. Steps of the modules above the
// kernel reach their slots through the module registry, where those layers
// enter themselves before the list runs (the display driver through the
// table the graphics layer hands to System); a module that is missing
// answers its steps with 1313.

#include <array>

#include "kernel/core/module_registry.h"
#include "kernel/startup/system_module.h"

namespace kernel {

inline constexpr std::size_t kStartupSteps = 62;
inline constexpr std::size_t kShutdownSteps = 10;

extern const std::array<ListStep, kStartupSteps> StartupList;
extern const std::array<ListStep, kShutdownSteps> ShutdownList;

// The receiver's event-loop module, whose Init and Install are steps 32 and
// 36. It is not in the module registry: the firmware hands its descriptor
// over before the list runs.
void system_useEventLoopModule(const ModuleDescriptor* module);

}  // namespace kernel
