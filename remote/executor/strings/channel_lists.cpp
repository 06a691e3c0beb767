// Channel lists: the antenna of ROUTe:CLOSe, ROUTe:SELect and ROUTe:PATH,
// the antenna of a memory channel, and the ROUTe:CLOSe? answer.

#include <cstdio>

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using receiver::StatusRecord;

// string_data.cpp switches on 109 and 193 as plain numbers, so an id changed here has to change
// there too.
constexpr std::int16_t kRouteClose = 189;
constexpr std::int16_t kRouteSelect = 192;
constexpr std::int16_t kRoutePath = 193;
constexpr std::int16_t kMemoryContents = 109;
constexpr std::uint16_t kMemoryAntennaPosition = 6;

}  // namespace

// A setting is checked for its place among the parameters before the text is parsed, so a
// misplaced list is refused without reading a channel. A query parses last, after the commit and
// the id check.
void CCommandExecutor::ExecuteChannelList(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position,
                                          char* text, std::uint8_t isQuery, char separator, StatusRecord& result) {
    CheckSuffix(suffixes, id, result);
    if (result.errorIndex != 0) return;
    if (isQuery == 0) {
        channels_.count = 0;
        // The list has to be the second and last parameter here: position 1 is refused, and so is
        // a ',' after the list.
        if (id == kRoutePath && (position != 2 || separator == ',')) {
            result = ScpiFailure(ScpiError::invalidSeparator);
            return;
        }
        // Here the rule is the reverse: the antenna at position 6 must have another parameter
        // after it.
        if (id == kMemoryContents && position == kMemoryAntennaPosition && separator != ',') {
            result = ScpiFailure(ScpiError::missingParameter);
            return;
        }
        const bool takesList = id == kRouteClose || id == kRouteSelect || id == kRoutePath ||
                               (id == kMemoryContents && position == kMemoryAntennaPosition);
        if (!takesList) {
            result = ScpiFailure(ScpiError::expressionDataNotAllowed);
            return;
        }
        if (parseChannels(text, result)) executeChannelSetting(id, position, separator, result);
        return;
    }
    result = Commit();
    if (result.errorIndex != 0) return;
    if (id != kRouteClose) {
        result = ScpiFailure(ScpiError::expressionDataNotAllowed);
        return;
    }
    if (parseChannels(text, result)) answerClosedAntennas(result);
}

// The parser keeps the channels it read before an error, so callers must go by the answer and not
// by the count.
bool CCommandExecutor::parseChannels(const char* text, StatusRecord& result) {
    channels_.count = 0;
    ParseChannelList(channels_, text, result);
    return result.errorIndex == 0;
}

// Every command takes exactly one channel.
void CCommandExecutor::executeChannelSetting(std::int16_t id, std::uint16_t, char, StatusRecord& result) {
    // "@1:3" parses well but names three channels, so it is refused here.
    if (channels_.count != 1) {
        result = ScpiFailure(ScpiError::settingsConflict);
        return;
    }
    const std::uint8_t channel = channels_.channel[0];
    switch (id) {
    case kRouteClose: {
        const std::int32_t closed = device_->GetAntennaNumber();
        // With 2 closed, closing 2 again passes and closing 3 is a conflict; 0 lets every channel
        // through. ROUTe:SELect makes no such check.
        if (closed != 0 && closed != channel) {
            result = ScpiFailure(ScpiError::settingsConflict);
            return;
        }
        request().SetAntennaNumber(channel);
        return;
    }
    case kRouteSelect:
        request().SetAntennaNumber(channel);
        return;
    case kRoutePath:
        request().SetAntennaNames(pathName_.data(), channel);
        result = Commit();
        // The test result is read only after a commit without error, and a nonzero one is reported
        // as a name already in use.
        if (result.errorIndex == 0 && request().TestResult() != 0) {
            result = ScpiFailure(ScpiError::nameAlreadyExists);
        }
        return;
    // ExecuteChannelList lets only the memory antenna get this far. The channel is stored and its
    // bit set in `present`; nothing is put in the request here.
    default:
        memoryContents_.antenna = channel;
        memoryContents_.present |= MemoryField::antenna;
        return;
    }
}

void CCommandExecutor::answerClosedAntennas(StatusRecord&) {
    const std::int32_t closed = device_->GetAntennaNumber();
    std::size_t length = 0;
    // Each pass writes at most a comma and a digit, so the bound keeps one place for the closing
    // NUL. With 3 closed, "@1,3" is answered "0,1", in the order asked and with repeats kept.
    for (std::size_t i = 0; i < channels_.count && length + 2 < response_.size(); ++i) {
        if (i > 0) response_[length++] = ',';
        response_[length++] = channels_.channel[i] == closed ? '1' : '0';
    }
    response_[length] = '\0';
    session_->Respond(response_.data(), length);
}

}  // namespace remote
