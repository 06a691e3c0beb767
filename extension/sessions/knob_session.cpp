// The knob session: the knob tunes the frequency (editor 6), steps the
// memory channel (editor 5) or the antenna table (editor 7), or is locked,
// as PAR_TUNING_MODE says. The lock key remembers the mode it locks so
// that unlocking brings it back; an antenna-table mode comes back as
// frequency tuning. The frequency key on a knob that already tunes the
// frequency puts the frequency onto the step raster.

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/entry_rules.h"
#include "extension/sessions/knob_session.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/session_calls.h"
#include "extension/sessions/sessions.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace sessions {

using kernel::argumentOf;
using kernel::isFailure;
using kernel::kAnswerFollows;
using kernel::kDone;
using kernel::kNone;

// A knob session that waits (for the user's answer to a question about its
// value, or for a parameter's answer) is broken off: the break closes the
// question and counts the answer, where the stop would be refused and leave
// the session running with nobody to end it, and the knob's next start
// refused. A stop that asks again (the value the receiver refused, which
// the user chose to go on editing) is broken off likewise: answered "go on
// editing" once more, the session would run on without the knob.
Result stopKnob() {
    ExtensionState& state = extensionState();
    if (state.knobEditor == kNone) return kDone;
    input::EditorSessionRequest request = unansweredRequest(kNone);
    const bool editing = sessionCalls().editorState(state.knobEditor) == input::EditorMachineState::editing;
    Result r = (editing ? sessionCalls().stopEditor : sessionCalls().breakEditor)(state.knobEditor,
                                                                                  argumentOf(&request));
    if (r == kAnswerFollows && sessionCalls().editorAsksUser(state.knobEditor)) {
        r = sessionCalls().breakEditor(state.knobEditor, argumentOf(&request));
    }
    state.knobEditor = kNone;
    return isFailure(r) ? r : kDone;
}

Result startKnob(const Knob& knob) {
    if (const Result r = sessionCalls().sendKnobMode(knob.knobMode); isFailure(r)) return r;
    input::EditorSessionRequest request = unansweredRequest(knob.parameter);
    const Result r = sessionCalls().startEditor(knob.editor, argumentOf(&request));
    if (isFailure(r)) return r;
    ExtensionState& state = extensionState();
    state.knobParameter = knob.parameter;
    // An editor that refused the start (its notice says why: other edits
    // hold its room) runs no session for the knob, and the knob is not
    // taken: FREQ or MEM, or the end of a page that borrowed the knob,
    // starts it again.
    if (r == input::kRefusedWithUserError) return kDone;
    state.knobEditor = knob.editor;
    return placeElement(kUnitKeysOffered, 0, knob.entryUnits);
}

}  // namespace sessions

namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kStartActionsRollkeyName{kExtensionSource, "Extension - startActions"};
constexpr OperationName kRollkeySelectName{kExtensionSource, "Extension - rollkeySelect"};

constexpr std::int16_t kKilohertz = 11;

// Another knob function is stopped, the wanted one started unless it runs.
Result switchTo(const Knob& knob, const AnswerAddress& answer) {
    ExtensionState& state = extensionState();
    if (state.knobEditor == knob.editor) return kDone;
    if (const Result r = stopKnob(); isFailure(r)) return r;
    if (const Result r = placeAndTransfer(PAR_TUNING_MODE, knob.tuningMode, answer); isFailure(r)) return r;
    return startKnob(knob);
}

Result snapToRaster() {
    double frequency = 0;
    double step = 0;
    if (const Result r = readReal(PAR_FREQUENCY, kKilohertz, frequency); isFailure(r)) return r;
    if (const Result r = readReal(PAR_FREQUENCY_STEP, kKilohertz, step); isFailure(r)) return r;
    const std::optional<double> snapped = snappedToRaster(frequency, step);
    if (!snapped) return kDone;
    if (const Result r = placeReal(PAR_FREQUENCY, kKilohertz, *snapped); isFailure(r)) return r;
    const Result r = transferElement(PAR_FREQUENCY, 0, kExtensionMessageTemplate);
    return isFailure(r) ? r : kDone;
}

Result lockOrUnlock(const AnswerAddress& answer) {
    if (const Result r = stopKnob(); isFailure(r)) return r;
    std::int16_t mode = 0;
    if (const Result r = readElement(PAR_TUNING_MODE, 0, mode); isFailure(r)) return r;
    ExtensionState& state = extensionState();
    if (mode == TuningMode::locked) {
        if (state.savedTuningMode == TuningMode::antennaTable) state.savedTuningMode = TuningMode::frequency;
        const Knob& knob = state.savedTuningMode == TuningMode::memory ? kMemoryStepping : kFrequencyTuning;
        state.knobParameter = knob.parameter;
        if (const Result r = placeAndTransfer(PAR_TUNING_MODE, knob.tuningMode, answer); isFailure(r)) return r;
        return startKnob(knob);
    }
    state.savedTuningMode = mode;
    state.knobParameter = kNone;
    if (const Result r = placeAndTransfer(PAR_TUNING_MODE, TuningMode::locked, answer); isFailure(r)) return r;
    return placeElement(kUnitKeysOffered, 0, 0);
}

Result selectAntennaTable(const AnswerAddress& answer) {
    std::int16_t index = 0;
    if (const Result r = readElement(PAR_ANTENNA_TABLE_INDEX, 0, index); isFailure(r)) return r;
    return index == 0 ? kDone : switchTo(kAntennaStepping, answer);
}

Result rollkeySelect(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const SessionBlock block = readSessionBlock(argument);
    switch (block.firstWord()) {
    case EntryKey::knobLock: return lockOrUnlock(block.answer());
    case EntryKey::frequency:
        return extensionState().knobEditor == kFrequencyTuning.editor ? snapToRaster()
                                                                      : switchTo(kFrequencyTuning, block.answer());
    case EntryKey::memory: return switchTo(kMemoryStepping, block.answer());
    case EntryKey::antenna: return selectAntennaTable(block.answer());
    default: return kDone;
    }
}

// The start-up screen starts the knob each time it goes, and it goes more
// than once when the remote screen comes over it and LOCAL brings it back:
// the knob session of the mode that runs already goes on (started again,
// the busy editor would refuse), one of another mode gives way.
Result startModeKnob(const Knob& knob) {
    if (extensionState().knobEditor == knob.editor) return kDone;
    if (const Result r = stopKnob(); isFailure(r)) return r;
    return startKnob(knob);
}

Result startActionsRollkey() {
    std::int16_t mode = 0;
    if (const Result r = readElement(PAR_TUNING_MODE, 0, mode); isFailure(r)) return r;
    if (mode == TuningMode::frequency) return startModeKnob(kFrequencyTuning);
    if (mode == TuningMode::memory) return startModeKnob(kMemoryStepping);
    return kDone;
}

}  // namespace

Result extension_startActionsRollkey(Instance instance, Argument argument) {
    return report(startActionsRollkey(), kStartActionsRollkeyName, instance, argument);
}

Result extension_rollkeySelect(Instance instance, Argument argument) {
    return report(rollkeySelect(argument), kRollkeySelectName, instance, argument);
}

Result extension_rollkeySelectAnswer(Instance, Argument) { return kDone; }

}  // namespace extension
