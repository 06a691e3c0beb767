#pragma once
// The receiver application as the receiver side sees it: the listener in
// slot 0 of the listener table, which the receiver object asks whether a
// request may be applied and tells when the parameter store has started,
// and which the start-up and the power-fail interrupt reach by message.
// The application itself is built above the receiver side and registered
// in slot 0 by the start process (CDevice::SetMainListener).

#include <cstdint>

#include "platform/ose/ose.h"
#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CParamRequest;

inline constexpr ose::SIGSELECT SIG_APP_TIMER = 0xD0000;
inline constexpr ose::SIGSELECT SIG_APP_START = 0xD0001;
inline constexpr ose::SIGSELECT SIG_POWER_FAIL = 0xD0002;
inline constexpr ose::SIGSELECT SIG_STOP_NOTICE = 0xD00FE;

class ApplicationListener : public EmptyListener {
public:
    // The application's part of the parameter store's start-up-complete
    // event; its answer is not used.
    virtual std::int32_t OnStartupComplete() { return 0; }
    // Whether the values of a request record may be applied in the
    // receiver's present state (scans, fitted modules, operating mode);
    // error-table index 0 accepts. The base accepts everything.
    virtual StatusRecord CheckRequest(const CParamRequest&) { return {}; }
    // The narrower check of a memory channel's bandwidth, demodulation and
    // AFC taken together; the base accepts everything.
    virtual StatusRecord CheckBandwidthRequest(const CParamRequest&) { return {}; }
    // Called by the power-fail interrupt process: notes the time and posts
    // SIG_POWER_FAIL to the application's own process.
    virtual void PostPowerFail() {}
    // Called from another process as an orderly stop begins: posts
    // SIG_STOP_NOTICE to the application's own process, which serves it
    // also while it waits for a measurement.
    virtual void PostStopNotice() {}
};

// The application in slot 0 of the listener table; none before the start
// process has registered it.
ApplicationListener* MainApplication();

}  // namespace receiver
