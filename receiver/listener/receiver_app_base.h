#pragma once
// The receiver application as the receiver object sees it: the listener in
// slot 0 of the listener table, which acts on a few interface operations
// and takes part in the receiver's start-up.

#include <cstdint>

#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CParamRequest;

class CReceiverAppBase : public EmptyListener {
public:
    // The application's part of the parameter store's start-up-complete
    // event; its answer is not used.
    virtual std::int32_t OnStartupComplete() { return 0; }
    // Whether the values of a request record may be applied in the
    // receiver's present state (scans, fitted modules, operating mode);
    // error-table index 0 accepts. The base accepts everything.
    virtual StatusRecord CheckRequest(const CParamRequest&) { return {}; }
};

}  // namespace receiver
