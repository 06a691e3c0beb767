// Commands without parameter and without query mark: most queue a
// setting in the request; the status commands go to the status part at
// once; INITiate and ABORt commit what came before them first, so that a
// scan starts with the settings of its own message or not at all.

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/language/scpi_vocabulary.h"
#include "remote/listener/default_listener.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

constexpr std::uint16_t kOperationComplete = 0x01;
constexpr std::uint16_t kResetTraceLimitPercent = 50;

// The marker searches of the IF panorama and the digital scan, by id.
constexpr std::int16_t kIfpanMarkerSearches[] = {2, 0, 1};  // MAXimum[:PEAK], LEFT, RIGHt
constexpr std::int16_t kDscanMarkerSearches[] = {0, 1};     // MAXimum[:PEAK], NEXT

}  // namespace

bool CCommandExecutor::executeEvent(std::int16_t id, receiver::StatusRecord& result) {
    receiver::CParamRequest& queued = request();
    switch (id) {
    case 1:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_CLEAR));
        return true;
    case 6: {
        const StatusUpdate complete{kStandardEventRegister, kOperationComplete, kOperationComplete, 1};
        sendStatusMessage(receiver::NewMessage<StatusUpdateMessage>(complete));
        return true;
    }
    case 9:
        queued.SetReset(1);
        formats_ = FormatSettings{};
        status_->SetRegisterFormat(formats_.statusRegister);
        for (std::uint16_t trace = 0; trace < kTraceCount; ++trace) {
            session_->SetTraceLimit(trace, kResetTraceLimitPercent);
        }
        return true;
    case 13:
        return true;
    case 45:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_PRESET));
        return true;
    case 78:
    case 79:
    case 82:
        result = Commit();
        if (result.errorIndex == 0) {
            if (id == 82) {
                request().SetAbort();
            } else {
                request().SetInitiate(id == 78 ? 0 : 1);
            }
        }
        return true;
    case 116:
    case 117:
        eraseWritableVolume(result);
        return true;
    case 123:
    case 124: queued.SetMenuLock(id == 123 ? 1 : 0, 0); return true;
    case 127: queued.SetDisplayInverse(0); return true;
    case 164:
    case 165: queued.SetSuppressCommand(id == 164 ? 0 : 1); return true;
    case 190: queued.SetAntennaNumber(0); return true;
    case 196: queued.SetDeleteAllPaths(); return true;
    case 219: listener_->SetParserRoot(kMainRootTable); return true;
    case 221: queued.SetIfpanAverageType(static_cast<std::int16_t>(device_->GetIfpanAverageType())); return true;
    case 224:
    case 225:
    case 226: queued.SetIfpanMarkerSearch(kIfpanMarkerSearches[id - 224]); return true;
    case 227: queued.SetDscanAverageType(static_cast<std::int16_t>(device_->GetDscanAverageType())); return true;
    case 229:
    case 230: queued.SetDscanMarkerSearch(kDscanMarkerSearches[id - 229]); return true;
    default:
        return false;
    }
}

}  // namespace remote
