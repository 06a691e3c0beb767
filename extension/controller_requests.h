#pragma once
// The Extension's requests to the front-panel controller, sent through the
// front-panel driver's input control. The answer of each comes back as a
// call of extension_receiveFplAnswer with the request's answer instance and
// its request word.

#include <cstdint>
#include <span>

#include "extension/extension.h"
#include "kernel/drivers/frontpanel_driver.h"

namespace extension {

// The start-up requests, the controller's start-up letter and its version:
// their commands and answer instances.
inline constexpr std::uint16_t kStartupLetterCommand = 36;
inline constexpr std::uint16_t kVersionCommand = 0;
inline constexpr kernel::Instance kStartupLetterAnswer = 1;
inline constexpr kernel::Instance kVersionAnswer = 106;

// The results of an answer that carries what the controller replied: done
// without data, or data present.
inline constexpr std::uint16_t kAnsweredWithoutData = 0;
inline constexpr std::uint16_t kDataAnswered = 1;
// The result of a start-up answer that carries no data.
inline constexpr kernel::Result kNoDataResult = 8;

// A request that fails on the link is sent again at most this many times in
// a row: a silent controller fails every one of them.
inline constexpr std::int16_t kMostResends = 3;

// Answers the driver's result: 6 when the request is queued.
kernel::Result sendControllerRequest(std::uint16_t command, kernel::Instance answerInstance,
                                     std::uint16_t requestWord = 0, std::span<const std::uint8_t> data = {});
// A message that asks for no answer; the driver's result.
kernel::Result sendControllerCommand(std::uint16_t command, std::span<const std::uint8_t> data = {});

// After a failed answer: runs `resend` while the requests failed in a row,
// counted in `failures`, stay within kMostResends; past it nothing is sent
// and `giveUp` ends the request as if the controller had answered without
// data. The first give-up answers controllerSilent; until an answer of the
// controller sets `failures` back to 0, later failures give up at once.
template <typename Resend, typename GiveUp>
kernel::Result resendAfterFailure(std::int16_t& failures, Resend resend, GiveUp giveUp) {
    if (failures < kMostResends) {
        ++failures;
        return resend();
    }
    const bool firstGiveUp = failures == kMostResends;
    failures = kMostResends + 1;
    const kernel::Result ended = giveUp();
    if (kernel::isFailure(ended) || !firstGiveUp) return ended;
    return ExtensionCode::controllerSilent;
}

// Serves the controller's answer to a start-up request.
kernel::Result completeStartupRequest(kernel::Instance answerInstance, const kernel::FrontpanelAnswerCall& answer);

// Whether `answerInstance` is the answer of a setting's request.
bool isSettingAnswer(kernel::Instance answerInstance);
// Serves the answer to the request of setting `parameter`.
kernel::Result completeSettingRequest(kernel::Instance parameter, const kernel::FrontpanelAnswerHeader& answer);
// Updates every setting's parameter, so that its action sends it again.
kernel::Result resendAllSettings();

}  // namespace extension
