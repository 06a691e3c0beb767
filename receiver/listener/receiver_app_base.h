#pragma once
// The receiver application as the receiver object sees it: the listener in
// slot 0 of the listener table, which acts on a few interface operations
// and takes part in the receiver's start-up.

#include <cstdint>

#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CReceiverAppBase : public EmptyListener {
public:
    // The application's part of the parameter store's start-up-complete
    // event; its answer is not used.
    virtual std::int32_t OnStartupComplete() { return 0; }
};

}  // namespace receiver
