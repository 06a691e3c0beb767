// The receiver queries that answer lists: the session's measurement
// functions, the measured values, the list-scan frequencies and the
// antenna path names. The longer lists grow item by item in the response,
// so their length is not bounded by the response buffer.

#include <array>
#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/language/function_names.h"
#include "remote/listener/default_listener.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

constexpr std::size_t kPathNameBytes = 14;

// A path name counts up to its first zero byte, all 14 characters
// without one; one of blanks only is no name.
std::size_t pathNameLength(const char* name) {
    const std::size_t length = strnlen(name, kPathNameBytes);
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] != ' ') {
            return length;
        }
    }
    return 0;
}

}  // namespace

bool CCommandExecutor::answerReceiverList(std::int16_t id, receiver::StatusRecord& result) {
    switch (id) {
    case 149:
        RespondFlag(listener_->Concurrent());
        return true;
    case 150:
    case 152:
        answerFunctionNames(id == 150);
        return true;
    case 151:
    case 153: {
        const std::int32_t on = CountFunctions(listener_->FunctionMask());
        std::sprintf(response_.data(), "%d", static_cast<int>(id == 151 ? on : kMeasurementFunctionCount - on));
        respond(response_.data());
        return true;
    }
    case 158: {
        const std::size_t length = FormatMeasuredValues(kAllMeasurementFunctions);
        if (length == 0) {
            result = ScpiFailure(ScpiError::settingsConflict);
        } else {
            session_->Respond(response_.data(), length);
        }
        return true;
    }
    case 180:
        answerListFrequencies(result);
        return true;
    case 194:
        answerPathCatalogue();
        return true;
    default:
        return false;
    }
}

// The names of the measurement functions switched on (or off), each in
// double quotes; two double quotes for none.
void CCommandExecutor::answerFunctionNames(bool switchedOn) {
    const std::uint32_t mask = listener_->FunctionMask();
    char* const text = response_.data();
    text[0] = '\0';
    for (std::size_t bit = 0; bit < kMeasurementFunctionCount; ++bit) {
        if (((mask >> bit) & 1) != (switchedOn ? 1u : 0u)) {
            continue;
        }
        char name[kFunctionTextSize] = "";
        FunctionToText(1u << bit, name);
        std::strcat(text, text[0] != '\0' ? ", \"" : "\"");
        std::strcat(text, name);
        std::strcat(text, "\"");
    }
    respond(text[0] != '\0' ? text : "\"\"");
}

// The count is asked again after every element; a failed read ends the
// list there, with what was answered so far.
void CCommandExecutor::answerListFrequencies(receiver::StatusRecord& result) {
    char* const text = response_.data();
    respond("");
    for (std::int16_t index = 0; static_cast<std::uint32_t>(index) < device_->GetListCount(); ++index) {
        const std::uint32_t frequency = device_->GetListFrequency(index, &result);
        if (result.errorIndex != 0) {
            return;
        }
        std::sprintf(text, "%s%lu", index > 0 ? ", " : "", static_cast<unsigned long>(frequency));
        respond(text, true);
    }
}

// The defined antenna paths' names in double quotes, as the receiver
// object stores them (padded with blanks); the highest antenna number is
// asked again after every name.
void CCommandExecutor::answerPathCatalogue() {
    char* const text = response_.data();
    bool first = true;
    for (std::int32_t antenna = device_->GetMinAntennaNumber(); antenna <= device_->GetMaxAntennaNumber(); ++antenna) {
        std::array<char, kPathNameBytes + 2> name{};
        device_->GetAntennaNames(name.data(), static_cast<std::int16_t>(antenna), nullptr);
        const std::size_t length = pathNameLength(name.data());
        if (length == 0) {
            continue;
        }
        std::sprintf(text, "%s\"%.*s\"", first ? "" : ", ", static_cast<int>(length), name.data());
        respond(text, !first);
        first = false;
    }
    if (first) {
        respond("\"\"");
    }
}

}  // namespace remote
