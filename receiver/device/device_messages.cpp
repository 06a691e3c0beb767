// The receiver object's messages, served in its own process one at a
// time: its timers' expiries, and the work other processes want done by
// the receiver object (parameter reads, request records, remote sessions,
// copies of the suppressed ranges and of the trace destinations, the
// values waiting for their refresh shown at once). Other
// processes wait in Call until their message has been served, except for
// the removal of a session, which is posted.

#include "receiver/device/device.h"
#include "receiver/device/file_store_link.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr StatusRecord kFileSystemBusy{39, 77, 0};

bool carriesFileCommand(const CParamRequest& request) {
    const std::int16_t* command = request.GetFileCommand();
    return command != nullptr && *command != 0;
}

}  // namespace

std::int32_t CDevice::HandleSignal(CGenericMessage* message) {
    ensureRefreshTimer();
    switch (messageNumberOf(message->signalNumber)) {
        case SIG_DEVICE_TIMER:
            // An expiry of a timer that has since been stopped is dropped,
            // so a stopped refresh stays stopped.
            if (static_cast<TimerExpiry*>(message)->handle == deviceTimer_) {
                RefreshTick(0);
                RestartTimer(*PublishedTimerDriver(), deviceTimer_, 0);
            }
            break;
        case SIG_APPLY_REQUEST:
            ApplyRequest(static_cast<CParamRequest*>(message), 1);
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
        case SIG_DEVICE_TICK:
            startupScreenOver_ = true;
            if (GetMenuAutoReturn() != 0) modeControl_.ReturnToMainMenu();
            break;
        case SIG_SUPPRESS_TABLE:
            CSuppressTable::Assign(*static_cast<CSuppressTable*>(message), suppressTable_);
            break;
        case SIG_SHOW_PENDING:
            if (modeControl_.IsRemoteScreen() == 0) ShowPendingParameters();
            break;
        case SIG_TRACE_DESTINATIONS: {
            auto* copy = static_cast<CUdpTraceTable*>(message);
            if (traceSender_ != nullptr) {
                CUdpTraceTable::CopyDestinations(*copy, traceSender_->Destinations());
            } else {
                copy->At(CUdpTraceTable::kNotAvailableByte) = 1;
            }
            break;
        }
        default:
            return 0;
    }
    return CGeneric::HandleSignal(message);
}

void CDevice::ApplyRequest(CParamRequest* request, std::uint8_t inOwnerProcess) {
    if (inOwnerProcess == 0) {
        request->signalNumber = SIG_APPLY_REQUEST;
        Call(request);
        return;
    }
    StatusRecord status{};
    if (CReceiverListener* main = GetListenerTable().slots[0]; main != nullptr) {
        status = static_cast<ApplicationListener*>(main)->CheckRequest(*request);
    }
    if (carriesFileCommand(*request) && IsFileCommandBusy()) status = kFileSystemBusy;
    if (status.errorIndex == 0) {
        request->Apply(this);
    } else {
        request->SetError(status);
    }
}

CSuppressTable* CDevice::CopySuppressTable() {
    auto* copy = NewMessage<CSuppressTable>();
    Call(copy);
    return copy;
}

void CDevice::ShowPendingNow() {
    auto* request = NewMessage<CShowPendingRequest>();
    Call(request);
    DeleteMessage(request);
}

CUdpTraceTable* CDevice::RequestTraceDestinations() {
    auto* copy = NewMessage<CUdpTraceTable>();
    Call(copy);
    return copy;
}

}  // namespace receiver
