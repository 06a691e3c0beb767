#include "application/app/receiver_app.h"

namespace application {

// No self-test runs yet: the request is answered as refused.
void CReceiverApp::SetSelftest(std::int16_t, std::int16_t, CReceiverListener*, std::int16_t* result) {
    if (result != nullptr) *result = 1;
}

void CReceiverApp::SetTestStart(std::int16_t, CReceiverListener*, std::int16_t* result) {
    if (result != nullptr) *result = 1;
}

namespace {

// Never destroyed at the program's end: its server's socket belongs to the
// run, not to the program's static objects.
CReceiverApp* application = nullptr;

}  // namespace

CReceiverApp& TheReceiverApplication() {
    if (application == nullptr) application = new CReceiverApp;
    return *application;
}

CReceiverApp& RenewReceiverApplication() {
    delete application;
    application = new CReceiverApp;
    return *application;
}

}  // namespace application
