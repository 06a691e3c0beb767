/*
 * Posts the application's start message, checking that a process can serve it before making the
 * message, so that a refusal leaves no buffer to free.
 */
#include "receiver/startup/application_start.h"

#include "receiver/listener/application_listener.h"
#include "receiver/runtime/generic_message.h"

namespace receiver {

bool SendAppStart() {
    ApplicationListener* application = MainApplication();
    if (application == nullptr || application->OwnerProcess() == ose::no_process) return false;
    auto* start = TryNewMessage<CGenericMessage>(SIG_APP_START);
    if (start == nullptr) return false;
    application->Post(start);
    return true;
}

}  // namespace receiver
