// Units without parameter: an event acts at once or is queued in the
// request; a query commits the request first, so that it sees the
// settings made before it in the same message, has the panel show the
// session's settings, so that the client it confirms them to finds them
// there, and then answers.

#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"

namespace remote {

namespace {

constexpr std::int16_t kMissingParameter = -1;  // a header whose command needs a parameter (65535)

}  // namespace

void CCommandExecutor::ExecuteQuery(std::int16_t id, std::uint16_t* suffixes, std::uint8_t isQuery,
                                    receiver::StatusRecord& result) {
    const std::uint16_t suffix = CheckSuffix(suffixes, id, result);
    if (result.errorIndex != 0) {
        return;
    }
    if (isQuery != 0) {
        result = Commit();
        if (result.errorIndex != 0) {
            return;
        }
        listener_->ShowSettings();
    }
    if (id == kMissingParameter) {
        result = ScpiFailure(ScpiError::missingParameter);
        return;
    }
    if (isQuery == 0) {
        if (!executeEvent(id, result)) {
            result = ScpiFailure(ScpiError::undefinedHeader);
        }
        return;
    }
    const bool known = answerStatusQuery(id, result) || answerIdentification(id, suffix, result) ||
                       answerSystemQuery(id, result) || answerReceiverQuery(id, suffix, result) ||
                       answerReceiverList(id, result) || answerCatalogue(id, result);
    if (!known) {
        result = ScpiFailure(ScpiError::commandError);
    }
}

}  // namespace remote
