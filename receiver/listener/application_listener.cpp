#include "receiver/listener/application_listener.h"

#include "receiver/listener/listener_table.h"

namespace receiver {

// Only CDevice::SetMainListener fills slot 0, and it takes an application.
ApplicationListener* MainApplication() { return static_cast<ApplicationListener*>(GetListenerTable().slots[0]); }

}  // namespace receiver
