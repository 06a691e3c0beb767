#pragma once
// The Extension's requests to the front-panel controller, sent through the
// front-panel driver's input control. The answer of each comes back as a
// call of extension_receiveFplAnswer with the request's answer instance.

#include <cstdint>

#include "kernel/drivers/frontpanel_driver.h"

namespace extension {

// The answer instances of the start-up requests: the controller's start-up
// letter and its version.
inline constexpr kernel::Instance kStartupLetterAnswer = 1;
inline constexpr kernel::Instance kVersionAnswer = 106;

// Answers the driver's result: 6 when the request is queued.
kernel::Result sendControllerRequest(std::uint16_t command, kernel::Instance answerInstance);

// Serves the controller's answer to a start-up request.
kernel::Result completeStartupRequest(kernel::Instance answerInstance, const kernel::FrontpanelAnswerCall& answer);

}  // namespace extension
