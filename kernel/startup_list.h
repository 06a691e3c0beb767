#pragma once
// The start-up list and the shutdown list that System runs with (-2, -1).
// The start-up list initialises every framework module before it installs
// any; the shutdown list removes them again. Each step keeps its number in
// the complete lists; steps of modules that are not part of the build yet
// are not in them. Steps of the modules above the kernel reach their slots
// through the module registry, where those layers enter themselves before
// the list runs.

#include <array>

#include "kernel/system_module.h"

namespace kernel {

inline constexpr std::size_t kCompleteStartupSteps = 62;
inline constexpr std::size_t kStartupSteps = 30;
inline constexpr std::size_t kShutdownSteps = 8;

extern const std::array<ListStep, kStartupSteps> StartupList;
extern const std::array<ListStep, kShutdownSteps> ShutdownList;

}  // namespace kernel
