#pragma once
// Bar (module 17): the level and time bars of the front panel. Built: Init
// (the module becomes ready) and the Error slots; the 24 bars, their
// drawing and their timer come later.

#include <cstdint>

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
    noOperation = 2707,
};
}

Result bar_init(Instance instance, Argument argument);
Result bar_error(Instance instance, Argument argument);
// Argument: a menu's ControlArgument. Answers done without drawing yet.
Result bar_control(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor barDescriptor;

}  // namespace graphics
