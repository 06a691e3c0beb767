#pragma once
// Field (module 13): the smallest screen object, one rectangle that shows a
// screen parameter as a number, as a screen text or as a fixed label.
//
// What is built so far is what the start-up of the front panel needs: Init,
// Install (every stored definition validated and its state set up, with the
// display style chosen by its select parameter), RegisterAgency, which
// starts the fields' blink timer, and the blink toggle, which flips the blink
// phase that drawing follows. The life cycle (Construct, Show, Select ...),
// the drawing of fields and the editor services are not built yet: their
// slots answer 2370 like the module's undefined slots. The numeric view of a
// field is the one its style or definition names; views chained through an
// optic parameter are not followed yet (no stored field has one).

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "screens/fields/field_definitions.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kFieldModule = 13;
inline constexpr std::uint8_t kFieldToggle = 31;
// The blink timer: a toggle call every 40 Agency ticks, through this queue.
inline constexpr std::uint16_t kBlinkPeriod = 40;
inline constexpr Instance kBlinkQueue = 0;

namespace FieldCode {
enum : Result {
    initInstance = 2300,
    argumentMissing = 2301,
    argumentGiven = 2302,
    notInitialised = 2310,
    noCurrentField = 2312,
    instanceRange = 2313,
    alreadyInstalled = 2316,
    valueParameters = 2330,
    selectParameterKind = 2331,
    opticParameterKind = 2332,
    selectSource = 2333,
    opticSource = 2334,
    styleSequence = 2338,
    styleImage = 2339,
    labelText = 2340,
    secondaryParameter = 2342,
    selectParameter = 2343,
    window = 2344,
    primaryParameter = 2346,
    opticParameter = 2347,
    width = 2348,
    height = 2349,
    lineWidth = 2350,
    numericView = 2351,
    scrollParameter = 2352,
    imageMissing = 2354,
    imageAlignment = 2355,
    styleNumber = 2356,
    scrollRecord = 2357,
    scrollLimits = 2358,
    scrollTriggers = 2359,
    scrollSteps = 2360,
    undefinedMethod = 2370,
    undefinedWithBadInstance = 2371,
    noCurrentDefinition = 2375,
    outOfTable = 10907,
};
}

Result field_init(Instance instance, Argument argument);
Result field_install(Instance instance, Argument argument);
Result field_error(Instance instance, Argument argument);
Result field_registerAgency(Instance instance, Argument argument);
Result field_toggle(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor fieldDescriptor;

// The definitions the module works from at its next Init: the stored ones
// unless another table is named (a table built for a test).
void field_useDefinitions(const FieldDefinitionTable& definitions);

// For read-out.
std::uint8_t field_blinkPhase();
bool field_isInstalled(Instance field);
std::uint8_t field_currentStyle(Instance field);
std::int16_t field_numericView(Instance field);
std::int16_t field_cachedValue(Instance field);

}  // namespace screens
