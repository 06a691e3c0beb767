#pragma once
// Editor (module 23): the 35 editors that run value-entry sessions.
//
// A session edits one element of one screen parameter in a field: it is
// started (by a caller, a menu through Control, or a hand-over from another
// editor), takes keys and hands them to the editor's subclass (number or
// text entry, input/editing/editor_subclass.h), and at its end limits and
// checks the entered value, places it into its screen parameter, runs the
// parameter's actions and transfers it to the receiver, then answers whoever
// asked. One machine (data/screens/objects/editor_machine.h) carries every
// session; the stored definitions are data/screens/objects/editor_definitions.h.
//
// A method that returns 6 answers later through the AnswerAddress of its
// request; meanwhile key input is held back (the dispatcher does not serve
// the key queue) until the session's request is finished.

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/editing/editor_definitions.h"
#include "input/keys/key_event.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "kernel/machines/automaton.h"

namespace input {

inline constexpr std::uint8_t kEditorModule = 23;

namespace EditorCode {
enum : kernel::Result {
    notReady = 3300,
    alreadyInstalled = 3301,
    instanceNotWhole = 3302,
    badNumber = 3304,
    removedForGood = 3305,
    editorRange = 3306,
    noArgument = 3307,
    notInstalled = 3308,
    indexRange = 3311,
    removeRange = 3313,
    areaFull = 3316,
    notPrepared = 3317,
    busy = 3322,
    badField = 3323,
    badValueKind = 3324,
    unknownWaitingState = 3326,
    badCursorMode = 3327,
    endAfterSwitch = 3331,
    badTable = 3340,
    noReset = 3342,
    cannotFeed = 3344,
    noState = 3345,
    targetBusy = 3346,
    controlReserved = 3348,
    badConstructKind = 3349,
    badControl = 3350,
    targetRange = 3351,
    targetNotInstalled = 3352,
    textTooLong = 3356,
    notForSubclass = 3359,
    noOperation = 3360,
    inputRefused = 3363,
    badMarkup = 3375,
    noNumberPart = 3377,
};
}

// Results below 100 with a meaning of their own.
inline constexpr kernel::Result kRefusedWithUserError = 8;

// The argument of the session methods. The key automata call the key, stop
// and break methods with their own call record, so the request keeps that
// record's layout: its packed form first (unread here), then the words.
struct EditorSessionRequest {
    std::array<std::uint8_t, kernel::kPackedCallArgsBytes> packed;
    // The screen parameter (start; -6 keep the prepared one), the editor that
    // takes the session over (switches), or a key code (ModifyInput).
    std::int16_t first;
    std::int16_t menu;  // start: the menu told at the end; -6 none
    KeyEvent key;
    kernel::AnswerAddress answer;  // routine kNobodyAnswered: none
};
static_assert(offsetof(EditorSessionRequest, first) == offsetof(kernel::AutomatonCallArgs, value));
static_assert(offsetof(EditorSessionRequest, key) == offsetof(kernel::AutomatonCallArgs, key));
static_assert(offsetof(EditorSessionRequest, answer) == offsetof(kernel::AutomatonCallArgs, answer));
static_assert(sizeof(KeyEvent) == sizeof(kernel::AutomatonKey));

// The argument of editor_prepareSession: eight words, of which the element
// (word 2, -1 keep), the numeric view (5), the field (6, -6 keep) and the
// alternate field (8, -6 keep) are read.
using EditorPrepareRecord = std::array<std::int16_t, 8>;

// A parameter action's record: the changed range of a parameter.
struct EditorParameterChange {
    std::int16_t parameter;
    std::int16_t first;
    std::int16_t count;
};

// Answer kinds of a session's answers.
namespace EditorAnswerKind {
enum : std::uint8_t { done = 10, brokenOff = 11, terminated = 12, ended = 13, endedByKey = 16 };
}

kernel::Result editor_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_error(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_control(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_prepareSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_startSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_stopSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_stopSessionPreInput(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_breakSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_suspendSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_resumeSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_switchSession(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_switchSessionSave(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_switchSessionPreInput(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_switchSessionPostInput(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_inputKey(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_modifyInput(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_editParamAction(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_incrParamAction(kernel::Instance instance, kernel::Argument argument);

// Answer routines (named in the Editor's own AnswerAddresses).
kernel::Result editor_normalAnswer(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_paramAnswer(kernel::Instance instance, kernel::Argument argument);
kernel::Result editor_userErrorAnswer(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor editorDescriptor;

// For read-out: the machine state of an editor, and whether it holds key input.
std::uint16_t editor_machineState(kernel::Instance editor);
std::int16_t editor_currentEditor();

// Whether the editors' records (and their text buffer) have room now for a
// session of the editor; a start without room is refused with the notice
// "STARTED FUNCTION NOT ALLOWED!".
bool editor_hasRoomFor(kernel::Instance editor);
// Whether the editor's session waits for the user's answer to a notice it
// raised (a value refused or to be corrected, a key it cannot take).
bool editor_asksUser(kernel::Instance editor);

}  // namespace input
