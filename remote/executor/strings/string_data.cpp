// String data: labels, IP addresses, the service access code, measurement
// function names, the scan stop condition and file names; and the
// queries that take a string. Every text from the network is bounded and
// checked before it is used.

#include <cstring>

#include "platform/net/dotted_quad.h"
#include "receiver/device/device.h"
#include "receiver/device_only/label_text.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/executor/strings/service_access_code.h"
#include "remote/language/function_names.h"
#include "remote/language/scpi_text.h"
#include "remote/language/scpi_vocabulary.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using receiver::StatusRecord;

constexpr std::size_t kKeyboardLockLabelSize = 35;
constexpr std::size_t kDisplayLabelSize = 25;
constexpr std::size_t kLongestLabelField = kKeyboardLockLabelSize;
constexpr std::size_t kIpAddressElements = 4;

}  // namespace

void CCommandExecutor::ExecuteString(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                                     std::uint8_t isQuery, char separator, StatusRecord& result) {
    CheckSuffix(suffixes, id, result);
    if (result.errorIndex != 0) return;
    if (isQuery != 0) {
        executeStringQuery(id, text, result);
    } else {
        executeStringSetting(id, position, text, separator, result);
    }
}

void CCommandExecutor::executeStringSetting(std::int16_t id, std::uint16_t position, char* text, char separator,
                                            StatusRecord& result) {
    switch (id) {
    case 23: return setLabel(text, kKeyboardLockLabelSize, &receiver::CParamRequest::SetKeyboardLockLabel, result);
    case 122: return setLabel(text, kDisplayLabelSize, &receiver::CParamRequest::SetDisplayDisableLabel, result);
    case 25: return enterServiceCode(text);
    case 27: return setIpAddress(text, &receiver::CParamRequest::SetLanAddress, result);
    case 28: return setIpAddress(text, &receiver::CParamRequest::SetLanGateway, result);
    case 31: return setIpAddress(text, &receiver::CParamRequest::SetLanSubnetMask, result);
    case 32: return setIpAddress(text, &receiver::CParamRequest::SetPppAddress, result);
    case 109:
    case 110:
        return;
    case 114:
        // The file name stays in the response buffer for the block that
        // follows; a longer text cannot name a file and is cut.
        std::strncpy(response_.data(), text, response_.size() - 1);
        response_.back() = '\0';
        return;
    case 115: return deleteFile(text, result);
    case 150:
    case 152:
        return setFunctions(id, position, text, separator, result);
    case 166:
    case 167:
    case 172:
    case 173:
        return setScanControl(id, text, result);
    case 193:
    case 195:
        return ExecuteMemory(id, nullptr, position, text, 0, separator, result);
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
        return setUdpTraceString(id, position, text, separator, result);
    default:
        result = ScpiFailure(ScpiError::stringDataNotAllowed);
        return;
    }
}

void CCommandExecutor::executeStringQuery(std::int16_t id, const char* text, StatusRecord& result) {
    result = Commit();
    if (result.errorIndex != 0) return;
    switch (id) {
    case 114: return answerFile(text, result);
    case 158: return answerMeasuredValue(text, result);
    case 193: return answerPath(text, result);
    default:
        result = ScpiFailure(ScpiError::stringDataNotAllowed);
        return;
    }
}

// Labels keep the characters the front panel can show, in capitals; one
// that does not fit its field is refused as a whole.
void CCommandExecutor::setLabel(const char* text, std::size_t fieldSize,
                                std::int32_t (receiver::CParamRequest::*setter)(const char*), StatusRecord& result) {
    char label[kLongestLabelField + 1] = {};
    std::strncpy(label, text, fieldSize);
    if (receiver::SanitizeLabel(label, fieldSize, false) != 0) {
        result = ScpiFailure(ScpiError::invalidStringData);
        return;
    }
    (request().*setter)(label);
}

// The four numbers go in as elements 0 (the first) to 3, the last first.
void CCommandExecutor::setIpAddress(const char* text,
                                    std::int32_t (receiver::CParamRequest::*setter)(std::int16_t, std::int16_t),
                                    StatusRecord& result) {
    constexpr std::uint32_t kNoAddress = 0xFFFFFFFF;
    std::uint32_t address = 0;
    if (!net::ParseDottedQuad(text, address) || address == kNoAddress) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return;
    }
    for (std::size_t element = kIpAddressElements; element-- > 0;) {
        const auto byte = static_cast<std::int16_t>(address >> (8 * (kIpAddressElements - 1 - element)) & 0xFF);
        (request().*setter)(byte, static_cast<std::int16_t>(element));
    }
}

// The code is checked here, but counted where the attempts are kept: in
// the receiver object's process, when the request is applied. Each code
// is committed on its own, so that a second code of the same message, or
// a code another session gives at the same time, sees the attempt this
// one used. A wrong code is not reported; it only costs an attempt.
void CCommandExecutor::enterServiceCode(const char* code) {
    if (!IsServiceAccessCodeConfigured() || device_->GetServiceAttempts() <= 0) return;
    const StatusRecord earlier = Commit();
    if (earlier.errorIndex != 0) return;
    const bool right = MatchesServiceAccessCode(code);
    request().SetSecurityField(right ? receiver::kRightServiceCode : receiver::kWrongServiceCode);
    Commit();
    if (right && request().TestResult() == 1) listener_->SetParserRoot(kServiceRootTable);
}

void CCommandExecutor::setFunctions(std::int16_t id, std::uint16_t position, const char* name, char separator,
                                    StatusRecord& result) {
    constexpr std::int16_t kFunctionOn = 150;
    if (position == 1) selector_ = static_cast<std::int32_t>(listener_->FunctionMask());
    if (id == kFunctionOn && listener_->Concurrent() == 0 && position == 2) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return;
    }
    const std::uint32_t bit = TextToFunction(name);
    if (bit == 0) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return;
    }
    const bool last = separator != ',';
    auto mask = static_cast<std::uint32_t>(selector_);
    if (id == kFunctionOn && listener_->Concurrent() != 1) {
        request().SetFunctions(bit);
        return;
    }
    mask = id == kFunctionOn ? (mask | bit) : (mask & ~bit);
    selector_ = static_cast<std::int32_t>(mask);
    if (!last) return;
    request().SetFunctions(mask);
    result = listener_->CommitRequest();
}

void CCommandExecutor::setScanControl(std::int16_t id, const char* text, StatusRecord& result) {
    if (EqualNoCase(text, "stop:signal") != 0 && EqualNoCase(text, "stop:sign") != 0) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return;
    }
    const std::int16_t on = id == 166 || id == 172 ? 1 : 0;
    if (id == 166 || id == 167) {
        request().SetFscanControl(on);
    } else {
        request().SetMscanControl(on);
    }
}

void CCommandExecutor::answerMeasuredValue(const char* name, StatusRecord& result) {
    const std::uint32_t bit = TextToFunction(name);
    if (bit == 0) {
        result = ScpiFailure(ScpiError::parameterNotAllowed);
        return;
    }
    const std::size_t length = FormatMeasuredValues(bit);
    if (length == 0) {
        result = ScpiFailure(ScpiError::settingsConflict);
        return;
    }
    session_->Respond(response_.data(), length);
}

// TRACe:UDP: the destination's address comes first and starts a new
// request; the FLAG commands take flag names after the port (the
// measurement functions a datagram carries and the five option flags),
// and the last of them queues the request.
void CCommandExecutor::setUdpTraceString(std::int16_t id, std::uint16_t position, const char* text, char separator,
                                         StatusRecord& result) {
    const bool takesFlags = id == 96 || id == 97 || id == 100 || id == 101;
    if (position == 1) {
        std::uint32_t address = 0;
        if (!net::ParseDottedQuad(text, address)) {
            result = ScpiFailure(ScpiError::invalidStringData);
            return;
        }
        StartUdpTraceRequest(address);
        return;
    }
    const std::uint32_t flag = takesFlags ? TextToFunctionOrFlag(text) : 0;
    if (position <= 2 || flag == 0) {
        result = ScpiFailure(ScpiError::invalidStringData);
        return;
    }
    udpRequest_.flags |= flag;
    if (separator != ',') {
        queueUdpTraceRequest();
    }
}

}  // namespace remote
