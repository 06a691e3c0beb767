#include "receiver/startup/application_start.h"

#include <cstdio>

#include "platform/ose/ose_host.h"

namespace receiver {
namespace {

ApplicationHardware* hardware = nullptr;
void (*startWork)() = nullptr;
void (*lanPortWork)(std::uint32_t) = nullptr;

void tellOperator(const char* line) {
    std::printf("firmware: %s\n", line);
    std::fflush(stdout);
}

}  // namespace

void SetApplicationHardware(ApplicationHardware* work) { hardware = work; }

void SetApplicationStartWork(void (*work)()) { startWork = work; }

void SetLanPortWork(void (*work)(std::uint32_t)) { lanPortWork = work; }

// The port is taken as the parameter holds it, 5000 to 9999.
void CReceiverApp::SetLanPort(std::int16_t port, CReceiverListener*) {
    if (lanPortWork != nullptr) lanPortWork(static_cast<std::uint16_t>(port));
}

std::int32_t CReceiverApp::HandleSignal(CGenericMessage* message) {
    const ose::SIGSELECT number = messageNumberOf(message->signalNumber);
    if (number == SIG_APP_START) {
        tellOperator("receiver application started");
        if (hardware != nullptr) hardware->Start();
        if (startWork != nullptr) startWork();
    } else if (number == SIG_POWER_FAIL) {
        tellOperator("power fail");
    }
    return CGeneric::HandleSignal(message);
}

void CReceiverApp::GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum) {
    list.count = 0;
    for (const ose::SIGSELECT number : {SIG_APP_TIMER, SIG_POWER_FAIL}) {
        if (list.count < maximum && list.count < list.numbers.size()) list.numbers[list.count++] = number;
    }
}

void CReceiverApp::SetFrequency(std::uint32_t frequency, CReceiverListener*) {
    if (hardware != nullptr) hardware->Tune(frequency);
}

void CReceiverApp::SetDemodulation(std::int16_t demodulation, CReceiverListener*) {
    if (hardware != nullptr) hardware->SetDemodulation(demodulation);
}

void CReceiverApp::PostPowerFail() {
    powerFailTime_ = ose::host::now_us();
    Post(NewMessage<CGenericMessage>(SIG_POWER_FAIL));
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
