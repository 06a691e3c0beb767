#pragma once
// Colour (module 60): the two colours of the user interface (0 and 1),
// each in four colour sets, with one current set for both. The sheet reads
// the current value of a colour when it loads the display's colours;
// switching the set (set 2 is the inverted one) and then updating the
// sheet's colours changes every colour on the display at once.
// Nothing reaches the display from here: callers follow a change with the
// sheet's colour updates.

#include <array>
#include <cstdint>

#include "graphics/display/display_driver.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

inline constexpr std::uint8_t kColourModule = 60;
inline constexpr std::uint8_t kColourSets = 4;

namespace ColourCode {
enum : Result {
    notInitialised = 7000,
    wholeModuleRefused = 7001,
    notWholeModule = 7002,
    noCurrentColour = 7003,
    badColour = 7004,
    notInstalled = 7005,
    noArgument = 7006,
    argumentGiven = 7007,
    badSet = 7008,  // a set number above 3
    noOperation = 7099,
};
}

Result colour_init(Instance instance, Argument argument);
Result colour_install(Instance instance, Argument argument);
Result colour_remove(Instance instance, Argument argument);
Result colour_error(Instance instance, Argument argument);
// Instance: colour 0 or 1, -1 the current one; argument: a ColourValue (out).
Result colour_getColour(Instance instance, Argument argument);
// Instance: colour 0 or 1, -1 the current one; argument: a ColourValue that
// becomes the colour's value in the current set. Needs no install.
Result colour_setColour(Instance instance, Argument argument);
// Instance -2; argument: address of a byte holding the set, 0 to 3.
Result colour_changeSet(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor colourDescriptor;

}  // namespace graphics
