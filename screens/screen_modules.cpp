/*
 * Hands the kernel's module registry one pair per screen-object module, its number constant and
 * the address of its descriptor, in a single unconditional pass.
 */
#include "screens/screen_modules.h"

#include "screens/fields/field.h"
#include "screens/groupings/grouping.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/softkey.h"

namespace screens {

void registerScreenModules() {
    kernel::registerModule(kFieldModule, &fieldDescriptor);
    kernel::registerModule(kGroupingModule, &groupingDescriptor);
    kernel::registerModule(kSoftkeyModule, &softkeyDescriptor);
    kernel::registerModule(kMenuModule, &menuDescriptor);
}

}  // namespace screens
