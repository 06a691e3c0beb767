// The receiver object's messages, served in its own process one at a
// time. Served so far: the refresh timer's expiry, the parameter reads of
// getters in other processes, and the adding and removing of remote
// sessions; the other numbers of the group are handed back to a waiting
// caller or deleted unserved until their work is built.

#include "receiver/device/device.h"

namespace receiver {

std::int32_t CDevice::HandleSignal(CGenericMessage* message) {
    ensureRefreshTimer();
    switch (messageNumberOf(message->signalNumber)) {
        case SIG_DEVICE_TIMER:
            // An expiry of a timer that has since been stopped is dropped,
            // so a stopped refresh stays stopped.
            if (static_cast<TimerExpiry*>(message)->handle == deviceTimer_) {
                RestartTimer(*PublishedTimerDriver(), deviceTimer_, 0);
            }
            break;
        case SIG_PARAM_REQUEST:
            answerParameterRequest(message);
            break;
        case SIG_REMOVE_SESSION:
            RemoveSession(static_cast<std::int32_t>(static_cast<CRemoveSessionRequest*>(message)->slot));
            break;
        case SIG_ADD_SESSION: {
            auto* request = static_cast<CAddSessionRequest*>(message);
            request->result = AddSession(request->kind, request->arguments);
            break;
        }
        case SIG_APPLY_REQUEST:
        case SIG_DEVICE_TICK:
        case SIG_SUPPRESS_TABLE:
        case SIG_TRACE_DESTINATIONS:
            break;
        default:
            return 0;
    }
    return CGeneric::HandleSignal(message);
}

}  // namespace receiver
