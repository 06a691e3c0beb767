#include "application/app/receiver_app.h"

namespace application {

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
