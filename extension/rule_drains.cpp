// The Extension's rule drains on the receiver parameters. The receiver's
// event-loop module asks for them just before it points the drains of every
// parameter at the receiver side, which replaces each of them; so the rules
// are never asked, and until they are built nothing is registered.

#include "extension/extension.h"

namespace extension {

Result extension_registerRuleDrains(Instance, Argument) { return kernel::kDone; }

}  // namespace extension
