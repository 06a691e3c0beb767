// The Extension's link with the front-panel controller: its requests, which
// go through the front-panel driver, and the driver's calls to the
// Extension: the controller's events (queue 4) and the answers of requests
// (queue 5). The controller reports a turn of its volume, which is read
// back, and a restart (or a lost link), after which it is reset and takes
// every setting again.

#include <algorithm>

#include "extension/controller_requests.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "modules/board/cpld.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kReceiveFplEventName{kExtensionSource, "Extension - receiveFplEvent"};
constexpr OperationName kReceiveFplAnswerName{kExtensionSource, "Extension - receiveFplAnswer"};

constexpr std::uint8_t kReceiveFplAnswerMethod = 46;
// The driver serves one controller, instance 0.
constexpr Instance kController = 0;

// The controller's events: the volume was turned on the panel, an event
// that asks for nothing, and the controller started afresh (the driver
// reports a lost link the same way).
constexpr std::uint16_t kVolumeChangedEvent = 247;
constexpr std::uint16_t kNoActionEvent = 248;
constexpr std::uint16_t kRestartEvent = kLinkLost;

// The volume query: its command, and the request word that tells its answer
// from the answer of a volume setting (both come with instance 26).
constexpr std::uint16_t kVolumeQueryCommand = 38;
constexpr std::uint16_t kVolumeQueryWord = 0x8000;
constexpr std::int16_t kQueryIdle = 0;
constexpr std::int16_t kQuerySent = 1;
constexpr std::int16_t kQueryAskedAgain = 2;

// The controller's reset line is held for this long.
constexpr ose::OSTIME kResetMilliseconds = 100;

bool isMissing(Argument argument) { return argument == kNoArgument || argument == 0; }

std::int16_t& volumeQueryState() { return extensionState().panelState[0]; }

Result askVolume() {
    if (volumeQueryState() != kQueryIdle) {
        volumeQueryState() = kQueryAskedAgain;
        return kDone;
    }
    const Result sent = sendControllerRequest(kVolumeQueryCommand, PAR_AUDIO_VOLUME, kVolumeQueryWord);
    if (sent == kAnswerFollows) {
        volumeQueryState() = kQuerySent;
        return kDone;
    }
    return isFailure(sent) ? sent : Result{ExtensionCode::badAnswer};
}

// The controller's reset line is pulsed, the driver takes the link up again
// at once, and every setting goes out anew.
Result restartController() {
    modules::CpldClearControlBit2000();
    ose::delay(kResetMilliseconds);
    modules::CpldSetControlBit2000();
    sendControllerCommand(FrontpanelRequestCode::retryNow);
    return resendAllSettings();
}

Result takeEvent(Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    switch (recordAt<const FrontpanelEventCall>(argument).value) {
        case kVolumeChangedEvent:
            return askVolume();
        case kNoActionEvent:
            return kDone;
        case kRestartEvent:
            return restartController();
        default:
            return ExtensionCode::unknownEvent;
    }
}

// The volume the controller read is placed and handed to the receiver.
Result takeVolume(const FrontpanelAnswerCall& answer) {
    if (answer.header.answerBytes == kNoAnswerData) return ExtensionCode::badAnswer;
    const std::int16_t volume = answer.bytes[0];
    paramdb::ParameterPlaceAccess access{kInt16Value, kNone, 0, 0, &volume, 0, 0};
    if (const Result r = paramdb::parameter_place(PAR_AUDIO_VOLUME, argumentOf(&access)); isFailure(r)) return r;
    const Result transferred = transferElement(PAR_AUDIO_VOLUME, 0, kExtensionMessageTemplate, 0);
    return isFailure(transferred) ? transferred : kDone;
}

Result volumeAnswerResult(const FrontpanelAnswerCall& answer) {
    switch (answer.header.status) {
        case kAnsweredWithoutData:
            return kNoDataResult;
        case kDataAnswered:
            return takeVolume(answer);
        default:
            return ExtensionCode::badAnswer;
    }
}

// Every answer ends the query, whether it carried the volume or not: a
// query left outstanding would keep every later turn of the volume from
// being read. A turn reported meanwhile is read now.
Result completeVolumeQuery(const FrontpanelAnswerCall& answer) {
    const bool askedAgain = volumeQueryState() == kQueryAskedAgain;
    volumeQueryState() = kQueryIdle;
    const Result result = volumeAnswerResult(answer);
    if (!askedAgain) return result;
    const Result asked = askVolume();
    return isFailure(result) ? result : asked;
}

bool isVolumeQueryAnswer(Instance instance, const FrontpanelAnswerCall& answer) {
    return instance == PAR_AUDIO_VOLUME && answer.header.answerWord == kVolumeQueryWord;
}

Result takeAnswer(Instance instance, Argument argument) {
    if (isMissing(argument)) return ExtensionCode::missingArgument;
    const auto& answer = recordAt<const FrontpanelAnswerCall>(argument);
    if (instance == kStartupLetterAnswer || instance == kVersionAnswer) {
        return completeStartupRequest(instance, answer);
    }
    if (isVolumeQueryAnswer(instance, answer)) return completeVolumeQuery(answer);
    if (isSettingAnswer(instance)) return completeSettingRequest(instance, answer.header);
    return ExtensionCode::unknownTarget;
}

Result toDriver(FrontpanelRequest& request, std::span<const std::uint8_t> data) {
    std::copy_n(data.begin(), std::min(data.size(), request.payload.size()), request.payload.begin());
    return callDriver(frontpanelDriverTable, DriverOperation::inctl, kController, argumentOf(&request));
}

}  // namespace

Result sendControllerRequest(std::uint16_t command, Instance answerInstance, std::uint16_t requestWord,
                             std::span<const std::uint8_t> data) {
    FrontpanelRequest request{command, {kExtensionModule, answerInstance, kReceiveFplAnswerMethod, requestWord}, {}};
    return toDriver(request, data);
}

Result sendControllerCommand(std::uint16_t command, std::span<const std::uint8_t> data) {
    FrontpanelRequest request{command, kNoFrontpanelAnswer, {}};
    return toDriver(request, data);
}

Result extension_receiveFplEvent(Instance instance, Argument argument) {
    return report(takeEvent(argument), kReceiveFplEventName, instance, argument);
}

Result extension_receiveFplAnswer(Instance instance, Argument argument) {
    return report(takeAnswer(instance, argument), kReceiveFplAnswerName, instance, argument);
}

}  // namespace extension
