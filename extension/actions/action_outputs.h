#pragma once
// The modules beyond the parameters that the parameter actions drive:
// colours, sheet, fields, windows, the framework timers, the notices and
// the text stripper. They are called through this table so that a test can
// put recording stand-ins in their place.

#include "kernel/core/framework_call.h"

namespace extension {

struct ActionOutputs {
    kernel::Method changeColourSet;     // Colour - ChangeSet
    kernel::Method setColour;           // Colour - SetColour
    kernel::Method updateColours;       // Sheet - UpdateColours
    kernel::Method updateBgColour;      // Sheet - UpdateBgColour
    kernel::Method showField;           // Field - Show
    kernel::Method hideField;           // Field - Hide
    kernel::Method constructField;      // Field - Construct
    kernel::Method destructField;       // Field - Destruct
    kernel::Method moveWindow;          // Window - Move
    kernel::Method activateWindow;      // Window - Active
    kernel::Method hideWindow;          // Window - Hidden
    kernel::Method setTime;             // Agency - SetTime
    kernel::Method resetTime;           // Agency - ResetTime
    kernel::Method removeTime;          // Agency - RemoveTime
    kernel::Method setNoticeTimes;      // Notice - SetTimerValue
    kernel::Method setNoticeBehaviour;  // Notice - SetBehaviour
    kernel::Method stripText;           // Text - StripString
};

ActionOutputs extension_standardActionOutputs();
void extension_useActionOutputs(const ActionOutputs& outputs);
const ActionOutputs& actionOutputs();

}  // namespace extension
