// The front-panel driver's calls to the Extension: the controller's events
// (queue 4) and the answers of requests sent with the Extension as answer
// target (queue 5). Acting on them needs the receiver's parameters, which
// are not built yet; until then a known event or answer is taken and
// dropped (the Translator frees its message), an unknown one is refused.

#include <algorithm>
#include <array>

#include "extension/extension.h"
#include "kernel/frontpanel_driver.h"

namespace extension {
namespace {

using namespace kernel;

constexpr const char* kSource = "EXTENSIO";
constexpr OperationName kReceiveFplEventName{kSource, "Extension - receiveFplEvent"};
constexpr OperationName kReceiveFplAnswerName{kSource, "Extension - receiveFplAnswer"};

// The controller's events: the volume was turned on the panel, an event
// that asks for nothing, and the link to the controller was lost.
constexpr std::uint16_t kVolumeChangedEvent = 247;
constexpr std::uint16_t kNoActionEvent = 248;

// The answer instances of the Extension's requests to the controller: the
// start-up letter, the volume, the version, and the settings of speaker,
// balance, key click, illumination, its off time and the beeper.
constexpr std::array<Instance, 9> kAnsweredRequests{1, 26, 106, 102, 105, 131, 134, 135, 141};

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
    const bool known = std::find(kAnsweredRequests.begin(), kAnsweredRequests.end(), instance) !=
                       kAnsweredRequests.end();
    return known ? kDone : Result{ExtensionCode::unknownTarget};
}

}  // namespace

Result extension_receiveFplEvent(Instance instance, Argument argument) {
    return report(takeEvent(argument), kReceiveFplEventName, instance, argument);
}

Result extension_receiveFplAnswer(Instance instance, Argument argument) {
    return report(takeAnswer(instance, argument), kReceiveFplAnswerName, instance, argument);
}

}  // namespace extension
