#pragma once
// The calls the editing sessions make into the editors, the groupings, the
// screen parameters' references and the front-panel controller's knob,
// through a table so that a test can
// put recording stand-ins in their place.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace extension::sessions {

struct SessionCalls {
    kernel::Method prepareEditor;        // Editor - PrepareSession
    kernel::Method startEditor;          // Editor - StartSession
    kernel::Method stopEditor;           // Editor - StopSession
    kernel::Method breakEditor;          // Editor - BreakSession
    kernel::Method editorInputKey;       // Editor - InputKey
    kernel::Method editorModifyInput;    // Editor - ModifyInput
    kernel::Method getReferences;        // Parameter - GetReferences
    kernel::Method copyParameter;        // Parameter - Copy
    kernel::Method startGrouping;        // GROUPING - StartSession
    kernel::Method groupingModifyInput;  // GROUPING - ModifyInput
    std::uint16_t (*editorState)(kernel::Instance editor);  // the editor's machine state
    bool (*editorAsksUser)(kernel::Instance editor);        // a notice of the editor waits for its answer
    kernel::Result (*sendKnobMode)(std::int16_t mode);      // to the front-panel controller
};

SessionCalls standardSessionCalls();
void useSessionCalls(const SessionCalls& calls);
const SessionCalls& sessionCalls();

}  // namespace extension::sessions
