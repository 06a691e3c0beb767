#pragma once
// The settings that the front-panel controller keeps: the audio volume, the
// loudspeaker, the balance, the key click, the display illumination and its
// switch-off time, the message beeper, and the knob progression, which the
// front-panel driver keeps for the controller's knob.

#include "extension/extension.h"

namespace extension {

// The action of the settings' parameters. Instance: the parameter; the
// argument is not read. Sends the parameter's value to the controller, one
// request per setting at a time: a change while the request is outstanding
// goes out when it is answered, so that only the newest value follows.
Result extension_actionSetFpl(Instance instance, Argument argument);

// What the knob tunes has changed: mode 1 gives the knob the progression of
// PAR_KNOB_PROGRESSION, any other mode none. The driver's result,
// unreported.
Result extension_sendKnobMode(std::int16_t mode);

}  // namespace extension
