#pragma once
// The receiver application as far as it is built: an active object of the
// event-loop process. Its start message SIG_APP_START comes once the user
// interface has started; the application then tells the operator, on
// standard output, that it has started, and runs the start work it was
// given (the firmware probes the module buses there). Creating its
// sub-objects and applying the stored settings to the hardware come with
// the application itself.

#include "platform/ose/ose.h"
#include "receiver/listener/receiver_app_base.h"

namespace receiver {

inline constexpr ose::SIGSELECT SIG_APP_START = 0xD0001;

class CReceiverApp : public CReceiverAppBase {
public:
    std::int32_t HandleSignal(CGenericMessage* message) override;
    // A new remote-control port: the SCPI server moves to it.
    void SetLanPort(std::int16_t port, CReceiverListener* sender) override;
};

// The one receiver application.
CReceiverApp& TheReceiverApplication();

// What the application's start does beyond telling the operator, until the
// application itself is built; nullptr for nothing.
void SetApplicationStartWork(void (*work)());
// Where the application sends a new remote-control port, until the
// application itself is built; nullptr for nowhere.
void SetLanPortWork(void (*work)(std::uint32_t port));

// Posts SIG_APP_START to the application. Answers false, posting nothing,
// while the application has no process to serve it.
bool SendAppStart();

// What the application's start does beyond telling the operator, until the
// application itself is built (the module probe); nullptr for nothing.
void SetApplicationStartWork(void (*work)());

}  // namespace receiver
