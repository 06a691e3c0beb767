#include "screens/screen_modules.h"

#include "screens/field.h"
#include "screens/grouping.h"
#include "screens/menu.h"
#include "screens/softkey.h"

namespace screens {

void registerScreenModules() {
    kernel::registerModule(kFieldModule, &fieldDescriptor);
    kernel::registerModule(kGroupingModule, &groupingDescriptor);
    kernel::registerModule(kSoftkeyModule, &softkeyDescriptor);
    kernel::registerModule(kMenuModule, &menuDescriptor);
}

}  // namespace screens
