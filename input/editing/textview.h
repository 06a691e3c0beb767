#pragma once
// Textview (module 9): the text views with which text output lays out
// characters. Built so far: Init and Install, which keep the installed mark
// of the 24 predefined views. The views' records, GetView, ParseView and
// Remove come with text output; until then those slots answer 1935 as the
// module's error entry does.

#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kTextviewModule = 9;
inline constexpr std::size_t kTextViews = 24;

namespace TextviewCode {
enum : kernel::Result {
    notInitialised = 1900,
    instanceNotWhole = 1901,
    viewRange = 1902,
    alreadyInstalled = 1924,
    argumentNotNone = 1928,
    noOperation = 1935,
};
}

kernel::Result textview_init(kernel::Instance instance, kernel::Argument argument);
// Instance: a view 0 to 23, -1 the current view, -2 every view not yet
// installed.
kernel::Result textview_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result textview_error(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor textviewDescriptor;

}  // namespace input
