// The Extension's link with the front-panel controller: its requests, which
// go through the front-panel driver, and the driver's calls to the
// Extension: the controller's events (queue 4) and the answers of requests
// (queue 5). The answers of the start-up requests complete the start-up
// calls that sent them. Acting on the other events and answers needs the
// receiver's parameters, which are not built yet; until then a known event
// or answer is taken and dropped (the Translator frees its message), an
// unknown one is refused.

#include <algorithm>
#include <array>

#include "extension/controller_requests.h"
#include "extension/extension.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kReceiveFplEventName{kExtensionSource, "Extension - receiveFplEvent"};
constexpr OperationName kReceiveFplAnswerName{kExtensionSource, "Extension - receiveFplAnswer"};

constexpr std::uint8_t kReceiveFplAnswerMethod = 46;
// The driver serves one controller, instance 0.
constexpr Instance kController = 0;

// The controller's events: the volume was turned on the panel, an event
// that asks for nothing, and the link to the controller was lost.
constexpr std::uint16_t kVolumeChangedEvent = 247;
constexpr std::uint16_t kNoActionEvent = 248;

// The answer instances of the Extension's requests whose answers are
// dropped for now: the volume, and the settings of speaker, balance, key
// click, illumination, its off time and the beeper.
constexpr std::array<Instance, 7> kDroppedAnswers{26, 102, 105, 131, 134, 135, 141};

bool isMissing(Argument argument) { return argument == kNoArgument || argument == 0; }

Result takeEvent(Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    switch (recordAt<const FrontpanelEventCall>(argument).value) {
        case kVolumeChangedEvent:
        case kNoActionEvent:
        case kLinkLost:
            return kDone;
        default:
            return ExtensionCode::unknownEvent;
    }
}

Result takeAnswer(Instance instance, Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    if (instance == kStartupLetterAnswer || instance == kVersionAnswer) {
        return completeStartupRequest(instance, recordAt<const FrontpanelAnswerCall>(argument));
    }
    const bool dropped = std::find(kDroppedAnswers.begin(), kDroppedAnswers.end(), instance) != kDroppedAnswers.end();
    return dropped ? kDone : Result{ExtensionCode::unknownTarget};
}

}  // namespace

Result sendControllerRequest(std::uint16_t command, Instance answerInstance) {
    FrontpanelRequest request{command, {kExtensionModule, answerInstance, kReceiveFplAnswerMethod, 0}, {}};
    return callDriver(frontpanelDriverTable, DriverOperation::inctl, kController, argumentOf(&request));
}

Result extension_receiveFplEvent(Instance instance, Argument argument) {
    return report(takeEvent(argument), kReceiveFplEventName, instance, argument);
}

Result extension_receiveFplAnswer(Instance instance, Argument argument) {
    return report(takeAnswer(instance, argument), kReceiveFplAnswerName, instance, argument);
}

}  // namespace extension
