/*
 * Enters the upper layers' modules in the kernel's registry, starting with the parameter store and
 * ending with the Extension itself. The graphics, screen and input layers each bring their own
 * list through one call, while the store's modules are named here one by one.
 */
#include "extension/framework_modules.h"

#include "extension/extension.h"
#include "graphics/graphics_modules.h"
#include "input/input_modules.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/processes/prcsim.h"
#include "paramdb/processes/prcsim_records.h"
#include "paramdb/protection/protection.h"
#include "paramdb/units/unit.h"
#include "paramdb/store/userbase.h"
#include "screens/screen_modules.h"

namespace extension {
namespace {

void registerParameterStore() {
    // Parameter enters itself through its own function; the modules after it are entered here by
    // number, with the address of their descriptor.
    paramdb::parameter_register();
    kernel::registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
    kernel::registerModule(paramdb::kProtectionModule, &paramdb::protectionDescriptor);
    kernel::registerModule(paramdb::kUserbaseModule, &paramdb::userbaseDescriptor);
    kernel::registerModule(paramdb::kPrcsimModule, &paramdb::prcsimDescriptor);
    kernel::registerDriver(kernel::kNonvolatileDriver, &kernel::nonvolatileDriverTable);
}

}  // namespace

void registerFrameworkModules() {
    registerParameterStore();
    graphics::registerGraphicsModules();
    screens::registerScreenModules();
    input::registerInputModules();
    kernel::registerModule(kExtensionModule, &extensionDescriptor);
}

}  // namespace extension
