#pragma once
// The operating-system signal that carries a request of the front-panel
// interface to the receiver's event-loop process, and what that process does
// with it: hand the request to the parameter store, in its own process, and
// free the signal. The request block then belongs to the store.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "platform/ose/ose.h"

namespace paramdb {

inline constexpr ose::SIGSELECT SIG_UI_EVENT = 1;

struct UiEventSignal {
    ose::SIGSELECT sigNo;  // SIG_UI_EVENT
    kernel::Instance instance;  // -4
    std::intptr_t value;        // the data address of the request block
};

// Sends a request block to the event-loop process.
void sendUiEvent(ose::PROCESS eventLoop, std::intptr_t request);

// Serves one SIG_UI_EVENT: userbase_receiveProtocol with the signal's
// instance and value, then frees the signal. Answers the store's answer.
kernel::Result userbase_serveUiEvent(ose::Signal** signal);

}  // namespace paramdb
