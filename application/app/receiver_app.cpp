#include "application/app/receiver_app.h"

#include <optional>

namespace application {

// No self-test runs yet: the request is answered as refused.
void CReceiverApp::SetSelftest(std::int16_t, std::int16_t, CReceiverListener*, std::int16_t* result) {
    if (result != nullptr) *result = 1;
}

void CReceiverApp::SetTestStart(std::int16_t, CReceiverListener*, std::int16_t* result) {
    if (result != nullptr) *result = 1;
}

namespace {

std::optional<CReceiverApp> application;

}  // namespace

CReceiverApp& TheReceiverApplication() {
    if (!application) application.emplace();
    return *application;
}

CReceiverApp& RenewReceiverApplication() {
    application.emplace();
    return *application;
}

}  // namespace application
