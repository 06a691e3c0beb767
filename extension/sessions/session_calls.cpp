/*
 * Keeps one table of function pointers through which the sessions reach editors, groupings,
 * parameter references and the knob. It starts with the real functions; useSessionCalls replaces
 * the whole table, and sessionCalls hands out a reference that then shows the new entries.
 */
#include "extension/sessions/session_calls.h"

#include "extension/controller_settings.h"
#include "input/editing/editor.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/groupings/grouping.h"

namespace extension::sessions {
namespace {

SessionCalls activeCalls = standardSessionCalls();

}  // namespace

SessionCalls standardSessionCalls() {
    // The entries are positional and must follow the field order of SessionCalls: two swapped
    // kernel::Method entries would still compile.
    return {input::editor_prepareSession,     input::editor_startSession,  input::editor_stopSession,
            input::editor_breakSession,       input::editor_inputKey,      input::editor_modifyInput,
            paramdb::parameter_getReferences, paramdb::parameter_copy,     screens::grouping_startSession,
            screens::grouping_modifyInput,    input::editor_machineState,  input::editor_asksUser,
            extension_sendKnobMode};
}

void useSessionCalls(const SessionCalls& calls) { activeCalls = calls; }

const SessionCalls& sessionCalls() { return activeCalls; }

}  // namespace extension::sessions
