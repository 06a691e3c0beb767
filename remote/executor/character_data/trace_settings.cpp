// The TRACe commands with character data: the trace a command names, the
// feed control and fill limit of a session's trace, and the UDP trace
// subscriptions, whose request the string, numeric and character data
// of one TRACe:UDP command fill in turn and which is queued after its
// last parameter.

#include <cstdint>

#include "receiver/request/param_request.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::StatusRecord;

StatusRecord invalidCharacterData() { return ScpiFailure(ScpiError::invalidCharacterData); }

bool isSuppressTable(std::uint32_t trace) { return trace == kSuppressStartTrace || trace == kSuppressStopTrace; }

// The parameters of TRACe:UDP: the address, the port, then tags or flags.
constexpr std::uint16_t kUdpPortPosition = 2;

// TRACe:UDP:TAG, TAG:OFF, FLAG, FLAG:OFF, then the same under DEFault.
constexpr std::int16_t kFirstUdpChange = kTraceUdpTagOn;
constexpr std::int16_t kFirstUdpDefaultChange = 98;

// 0 TAG, 1 TAG:OFF, 2 FLAG, 3 FLAG:OFF, for either destination kind.
int udpChangeKind(std::int16_t id) { return (id - kFirstUdpChange) % 4; }

bool isUdpTagChange(std::int16_t id) {
    return id >= kFirstUdpChange && id <= kTraceUdpDefaultFlagOff && udpChangeKind(id) < 2;
}

}  // namespace

bool CCommandExecutor::executeTrace(std::int16_t id, std::uint16_t position, std::uint8_t group, std::uint32_t value,
                                    char separator, StatusRecord& result) {
    if (id != kTraceData && id != kTraceValue && id != kTraceFeedControl && id != kTraceLimit) {
        return false;
    }
    const bool suppressCommand = id == kTraceData || id == kTraceValue;
    const bool last = separator != ',';
    if (position == 1) {
        if (suppressCommand != isSuppressTable(value)) {
            result = invalidCharacterData();
        } else if (last) {
            result = ScpiFailure(ScpiError::missingParameter);
        } else {
            selector_ = static_cast<std::int32_t>(value);
        }
        return true;
    }
    if (suppressCommand) {
        // Their values are numbers.
        result = last ? ScpiFailure(ScpiError::missingParameter) : invalidCharacterData();
        return true;
    }
    if (position != 2 || !last) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return true;
    }
    if (id == kTraceLimit) {
        if (group == kMinimum || group == kMaximum) {
            session_->SetTraceLimit(static_cast<std::uint16_t>(selector_), group == kMinimum ? 0 : kTraceLimitHighest);
        } else {
            result = invalidCharacterData();
        }
        return true;
    }
    const auto feed = static_cast<std::int16_t>(value);
    switch (selector_) {
    case kTraceMtrace: request().SetFeedControl(feed); break;
    case kTraceItrace: request().SetFeedLimit(feed); break;
    default: request().SetQueryFeed(feed); break;
    }
    return true;
}

// DELete ALL removes every destination; the tag keywords of the TAG
// commands add up until the last parameter queues the request.
bool CCommandExecutor::executeUdpTrace(std::int16_t id, std::uint16_t position, std::uint32_t value, char separator,
                                       StatusRecord& result) {
    if (id == kTraceUdpDelete) {
        if (position != 1) {
            result = invalidCharacterData();
            return true;
        }
        udpRequest_.tags = 0;
        udpRequest_.flags = 0;
        udpRequest_.deleteDestination = 1;
        udpRequest_.all = 1;
        queueUdpTraceRequest();
        return true;
    }
    if (!isUdpTagChange(id)) {
        return false;
    }
    if (position <= kUdpPortPosition) {
        result = invalidCharacterData();
        return true;
    }
    udpRequest_.tags = static_cast<std::uint16_t>(udpRequest_.tags | value);
    if (separator != ',') {
        queueUdpTraceRequest();
    }
    return true;
}

// The port follows the address; DELete takes nothing after it, the tag
// and flag commands need their names after it. The command says what the
// request changes.
void CCommandExecutor::setUdpTracePort(std::int16_t id, std::uint16_t position, std::int32_t port, char separator,
                                       StatusRecord& result) {
    const bool last = separator != ',';
    const bool deletion = id == kTraceUdpDelete;
    if (position != kUdpPortPosition || last != deletion) {
        result = ScpiFailure(ScpiError::invalidSeparator);
        return;
    }
    udpRequest_.port = static_cast<std::uint16_t>(port);
    udpRequest_.deleteDestination = deletion ? 1 : 0;
    udpRequest_.all = 0;
    if (deletion) {
        queueUdpTraceRequest();
        return;
    }
    const int kind = udpChangeKind(id);
    udpRequest_.defaultDestination = id >= kFirstUdpDefaultChange ? 1 : 0;
    udpRequest_.tagRequest = kind < 2 ? 1 : 0;
    udpRequest_.on = kind % 2 == 0 ? 1 : 0;
}

void CCommandExecutor::StartUdpTraceRequest(std::uint32_t address) {
    udpRequest_ = UdpTraceRequest{};
    udpRequest_.address = address;
}

void CCommandExecutor::queueUdpTraceRequest() {
    const UdpTraceRecord record = EncodeUdpTraceRequest(udpRequest_);
    request().SetUdpTrace(record.data());
}

}  // namespace remote
