#include "receiver/startup/application_start.h"

#include <cstdio>

namespace receiver {

std::int32_t ReceiverApplication::HandleSignal(CGenericMessage* message) {
    if (messageNumberOf(message->signalNumber) == SIG_APP_START) {
        std::printf("firmware: receiver application started\n");
        std::fflush(stdout);
    }
    return CGeneric::HandleSignal(message);
}

ReceiverApplication& TheReceiverApplication() {
    static ReceiverApplication application;
    return application;
}

bool SendAppStart() {
    ReceiverApplication& application = TheReceiverApplication();
    if (application.OwnerProcess() == ose::no_process) return false;
    application.Post(NewMessage<CGenericMessage>(SIG_APP_START));
    return true;
}

}  // namespace receiver
