// The Extension's calls in the start of the user interface (stored call
// sequence 0): the start-up mode and the start actions, which each ask the
// front-panel controller something and answer their caller once it has
// replied, and the start of the receiver application.

#include "extension/actions/parameter_actions.h"
#include "extension/controller_requests.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "receiver/startup/application_start.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kGetStartupModeName{kExtensionSource, "Extension - getStartupMode"};
constexpr OperationName kStartActionsName{kExtensionSource, "Extension - startActions"};
constexpr OperationName kNotifyApplicationName{kExtensionSource, "Extension - notifyApplication"};

bool isMissing(Argument argument) { return argument == kNoArgument || argument == 0; }

// Keeps the caller's answer address and sends the request.
Result askController(std::uint16_t command, Instance answerInstance, Argument callerAnswer) {
    extensionState().startupAnswer = decodeAnswerAddress(reinterpret_cast<const std::uint8_t*>(callerAnswer));
    return sendControllerRequest(command, answerInstance);
}

// Without the password lock the menus return by themselves.
Result askStartupMode(Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    std::int16_t passwordState = 0;
    if (const Result r = readElement(PAR_PASSWORD_STATE, 0, passwordState); isFailure(r)) return r;
    const auto autoReturn = static_cast<std::int16_t>(1 - passwordState);
    if (const Result r = placeElement(PAR_MENU_AUTO_RETURN, 0, autoReturn); isFailure(r)) return r;
    const Result transferred = transferElement(PAR_MENU_AUTO_RETURN, 0, kExtensionMessageTemplate, 0);
    if (isFailure(transferred)) return transferred;
    return askController(kStartupLetterCommand, kStartupLetterAnswer, argument);
}

// The parameter actions come first: a failing registration asks nothing.
Result startActions(Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    if (const Result r = registerStartActions(); isFailure(r)) return r;
    return askController(kVersionCommand, kVersionAnswer, argument);
}

}  // namespace

Result extension_getStartupMode(Instance instance, Argument argument) {
    return report(askStartupMode(argument), kGetStartupModeName, instance, argument);
}

Result extension_startActions(Instance instance, Argument argument) {
    return report(startActions(argument), kStartActionsName, instance, argument);
}

Result extension_notifyApplication(Instance instance, Argument argument) {
    const Result posted = receiver::SendAppStart() ? kDone : Result{ExtensionCode::noEventProcess};
    return report(posted, kNotifyApplicationName, instance, argument);
}

}  // namespace extension
