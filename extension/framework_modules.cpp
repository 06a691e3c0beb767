#include "extension/framework_modules.h"

#include "extension/extension.h"
#include "input/input_modules.h"

namespace extension {

void registerFrameworkModules() {
    input::registerInputModules();
    kernel::registerModule(kExtensionModule, &extensionDescriptor);
}

}  // namespace extension
