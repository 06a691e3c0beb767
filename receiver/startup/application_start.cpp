#include "receiver/startup/application_start.h"

#include <cstdio>

namespace receiver {
namespace {

void (*startWork)() = nullptr;
void (*lanPortWork)(std::uint32_t) = nullptr;

}  // namespace

void SetApplicationStartWork(void (*work)()) { startWork = work; }

void SetLanPortWork(void (*work)(std::uint32_t)) { lanPortWork = work; }

// The port is taken as the parameter holds it, 5000 to 9999.
void CReceiverApp::SetLanPort(std::int16_t port, CReceiverListener*) {
    if (lanPortWork != nullptr) lanPortWork(static_cast<std::uint16_t>(port));
}

std::int32_t CReceiverApp::HandleSignal(CGenericMessage* message) {
    if (messageNumberOf(message->signalNumber) == SIG_APP_START) {
        std::printf("firmware: receiver application started\n");
        std::fflush(stdout);
        if (startWork != nullptr) startWork();
    }
    return CGeneric::HandleSignal(message);
}

CReceiverApp& TheReceiverApplication() {
    static CReceiverApp application;
    return application;
}

bool SendAppStart() {
    CReceiverApp& application = TheReceiverApplication();
    if (application.OwnerProcess() == ose::no_process) return false;
    application.Post(NewMessage<CGenericMessage>(SIG_APP_START));
    return true;
}

}  // namespace receiver
