// The executor's frame: its links, the commit, the header-suffix check,
// the status-register masks, and the parameter kinds whose commands are
// not built yet.

#include "remote/executor/command_executor.h"

#include "receiver/device_only/trace_command_record.h"
#include "receiver/request/param_request.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

constexpr std::int16_t kLastCommonCommand = 13;
constexpr std::int16_t kAuxiliaryBit = 207;  // OUTPut:BITAux<n>
constexpr std::int16_t kSoftwareDate = 211;
constexpr std::int16_t kSoftwareVersion = 212;
constexpr std::int16_t kTestPoint = 215;

}  // namespace

CCommandExecutor::CCommandExecutor() { receiver::InitCommandStatus(memorySortCommand_.data()); }

void CCommandExecutor::SetLinks(CRemoteSession* session, CScpiStatus* status, CDefaultListener* listener,
                                receiver::CDevice* device) {
    session_ = session;
    status_ = status;
    listener_ = listener;
    device_ = device;
}

receiver::StatusRecord CCommandExecutor::Commit() { return unreported(listener_->CommitRequest()); }

// A refusal that the message already reported is not reported again.
receiver::StatusRecord CCommandExecutor::unreported(const receiver::StatusRecord& status) {
    const bool reported = refusalReported_ && status == refusal_;
    refusalReported_ = false;
    return reported ? receiver::StatusRecord{} : status;
}

// An error the request recorded earlier in the message stays its error:
// it has not been reported yet, and the commit reports it.
void CCommandExecutor::refuseMessage(const receiver::StatusRecord& refusal) {
    if (request().Error().errorIndex == 0) {
        request().SetError(refusal);
        refusal_ = refusal;
        refusalReported_ = true;
    }
    request().Reset();
}

void CCommandExecutor::BeginMessage() {}

receiver::CParamRequest& CCommandExecutor::request() const { return *listener_->Request(); }

// The suffix of BITAux or of the INFO and test-point commands is taken and
// replaced by 1; any other suffix than 1 is out of range.
std::uint16_t CCommandExecutor::CheckSuffix(std::uint16_t* suffixes, std::int16_t id,
                                            receiver::StatusRecord& result) {
    result = {};
    if (id >= 0 && id <= kLastCommonCommand) {
        return 1;
    }
    std::uint16_t answer = 1;
    const auto take = [&](std::size_t level) {
        answer = suffixes[level];
        suffixes[level] = 1;
    };
    if (id == kAuxiliaryBit) {
        take(1);
    } else if (id == kSoftwareDate || id == kSoftwareVersion || id == kTestPoint) {
        take(3);
    }
    std::size_t level = 0;
    while (level < kSuffixEntries && suffixes[level] == 1) {
        ++level;
    }
    if (level < kSuffixEntries && suffixes[level] != 0) {
        result = ScpiFailure(ScpiError::suffixOutOfRange);
    }
    return answer;
}

void CCommandExecutor::sendStatusMessage(receiver::CGenericMessage* message) {
    status_->Call(message);
    receiver::DeleteMessage(message);
}

// The status messages, which every query and setting of the status system
// sends, are called so that the answer is in the response when the call
// returns.
void CCommandExecutor::sendStatusSetting(std::int32_t registerNumber, std::uint8_t mask, std::uint16_t value) {
    sendStatusMessage(receiver::NewMessage<StatusSettingMessage>(static_cast<std::uint8_t>(registerNumber), mask, value));
}

}  // namespace remote
