// The Extension's frame: its method table, Init and Install.

#include <array>

#include "extension/extension.h"
#include "kernel/beep_driver.h"
#include "kernel/driver_table.h"

namespace extension {
namespace {

using namespace kernel;

constexpr const char* kSource = "EXTENSIO";
constexpr Instance kBeeper = 0;
constexpr std::size_t kExtensionSlots = 70;

constexpr std::array<Method, kExtensionSlots> makeExtensionSlots() {
    std::array<Method, kExtensionSlots> slots{};
    slots.fill(extension_error);
    slots[0] = extension_init;
    slots[1] = extension_install;
    slots[44] = extension_sendEventSignal;
    slots[45] = extension_receiveFplEvent;
    slots[46] = extension_receiveFplAnswer;
    return slots;
}
constexpr std::array<Method, kExtensionSlots> extensionSlots = makeExtensionSlots();

// The message beeper belongs to the Extension: Init starts it.
Result startBeeper() {
    std::int16_t initWord = 0;
    const Result initialised =
        callDriver(beepDriverTable, DriverOperation::initDriver, kWholeModule, argumentOf(&initWord));
    if (isFailure(initialised)) return initialised;
    const Result installed = callDriver(beepDriverTable, DriverOperation::install, kBeeper, kNoArgument);
    return isFailure(installed) ? installed : kDone;
}

}  // namespace

const ModuleDescriptor extensionDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, extensionSlots);

Result extension_init(Instance instance, Argument argument) {
    return report(startBeeper(), {kSource, "Extension - init"}, instance, argument);
}

// The receiver's event-loop process, the Extension's one link to the
// receiver side, is recorded by the receiver's event-loop module when it
// creates the process; there is nothing else to install yet.
Result extension_install(Instance, Argument) { return kDone; }

Result extension_error(Instance instance, Argument argument) {
    return report(ExtensionCode::noOperation, {kSource, "Extension - Error"}, instance, argument);
}

}  // namespace extension
