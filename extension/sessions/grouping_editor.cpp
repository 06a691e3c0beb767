// The grouping editor: a settings page's grouping starts an editor session
// on the field it selects, in the editor that the field's value kind and
// entry bits choose. While it edits, the knob belongs to that editor: the
// knob session is parked and comes back when the grouping ends (an
// antenna-table knob comes back as frequency tuning). The keys of the
// editor's key page come here to be put into the editor's own terms.

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/entry_rules.h"
#include "extension/sessions/grouping_editor_choice.h"
#include "extension/sessions/knob_session.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/session_calls.h"
#include "extension/sessions/sessions.h"
#include "input/editing/editor_machine.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kStartGrpEditorName{kExtensionSource, "Extension - startGrpEditor"};
constexpr OperationName kStopGrpEditorName{kExtensionSource, "Extension - stopGrpEditor"};
constexpr OperationName kModifyGrpEditorName{kExtensionSource, "Extension - modifyGrpEditor"};
constexpr OperationName kRestartGroupingName{kExtensionSource, "Extension - restartGrouping"};
constexpr OperationName kResetGrpInfoName{kExtensionSource, "Extension - resetGrpInfo"};

// Screen parameters: 1 while a grouping runs with the knob parked; the
// edit buffer of an antenna name; the selection kept by the digital scan's
// groupings (element 2: 2 when the key that stopped one is replayed).
constexpr std::int16_t kKnobParked = 240;
constexpr std::int16_t kAntennaNameBuffer = 252;
constexpr std::int16_t kScanSelection = 199;
constexpr std::uint16_t kScanSelectionElement = 2;
constexpr std::int16_t kReplaysKey = 2;

// What the grouping takes as "no application runs": it stays in its session.
constexpr Result kNothingStarted = 8;
// The answer kind that tells a grouping its element's application ended.
constexpr std::uint8_t kApplicationEnded = 13;

constexpr std::int16_t kAntennaGrouping = 7;
constexpr std::uint8_t kKnobKeyGroup = 20;
constexpr std::uint8_t kRedrawMode = 3;

constexpr std::int16_t kHertzView = 10;
constexpr std::int16_t kKilohertzView = 11;
constexpr std::uint8_t kFixedPoint = 2;

// Keys of the antenna name's key page and what they are to its editor or
// its grouping.
constexpr std::int16_t kDeleteSoftkey = 411;
constexpr std::int16_t kLeftSoftkey = 413;
constexpr std::int16_t kRightSoftkey = 414;
constexpr std::int16_t kDeleteKey = 258;
constexpr std::int16_t kCursorLeftKey = 287;
constexpr std::int16_t kCursorRightKey = 288;
constexpr std::int16_t kNextElementKey = 286;

namespace UnitKeys {
constexpr std::int16_t none = 0;
constexpr std::int16_t frequency = 1;
constexpr std::int16_t time = 2;
}  // namespace UnitKeys

// The fields whose edit the knob turns with the tuning knob's progression.
bool isTuned(std::int16_t parameter) {
    switch (parameter) {
    case PAR_DSCAN_START:
    case PAR_DSCAN_STOP:
    case PAR_DSCAN_CENTER:
    case PAR_DSCAN_SPAN:
    case PAR_FSCAN_START:
    case PAR_FSCAN_STOP:
    case PAR_FSCAN_STEP:
    case PAR_FREQUENCY: return true;
    default: return false;
    }
}

bool isFrequencyUnit(std::int16_t unit) { return unit >= 4 && unit <= 16; }
bool isTimeUnit(std::int16_t unit) { return unit >= 47 && unit <= 59; }

std::int16_t unitKeysFor(std::int16_t unit) {
    if (isFrequencyUnit(unit)) return UnitKeys::frequency;
    return isTimeUnit(unit) ? UnitKeys::time : UnitKeys::none;
}

// The record the grouping and the key automata hand their methods.
const AutomatonCallArgs& callOf(Argument argument) { return recordAt<const AutomatonCallArgs>(argument); }

input::EditorSessionRequest editorRequest(const AutomatonCallArgs& call, std::int16_t first,
                                          const AnswerAddress& answer) {
    const input::KeyEvent key{call.key.keyCode, call.key.keyGroup, call.key.index, call.key.status};
    return {call.packed, first, call.none, key, answer};
}

// The element the field edits: the suppressed range that the index names,
// the antenna whose name is copied into the edit buffer, or the one that
// the flag word's high byte names.
Result elementFor(std::int16_t parameter, std::int16_t& element) {
    if (parameter == PAR_SUPPRESS_START || parameter == PAR_SUPPRESS_STOP) {
        return readElement(PAR_SUPPRESS_INDEX, 0, element);
    }
    if (parameter != PAR_ANTENNA_NAMES) return kDone;
    if (const Result r = readElement(PAR_ANTENNA_NUMBER, 0, element); isFailure(r)) return r;
    paramdb::ParameterCopyOrder copy =
        paramdb::copyOrder(static_cast<std::uint16_t>(element), kAntennaNameBuffer, 0);
    const Result copied = sessionCalls().copyParameter(parameter, argumentOf(&copy));
    return isFailure(copied) ? copied : kDone;
}

Result prepareGroupEditor(std::int16_t parameter, std::int16_t element, const ParameterReferences& references) {
    const bool inKilohertz = references.valueType == kFixedPoint && references.defaultUnit == kHertzView;
    const std::int16_t unit = inKilohertz ? kKilohertzView : references.defaultUnit;
    input::EditorPrepareRecord record{parameter, element, kNone, -1, unit, kNone, kNone, kNone};
    const Result r = sessionCalls().prepareEditor(extensionState().groupEditor, argumentOf(&record));
    return isFailure(r) ? r : kDone;
}

Result startGrpEditor(Instance instance, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const AutomatonCallArgs& call = callOf(argument);
    const auto parameter = static_cast<std::int16_t>(instance);
    ParameterReferences references{};
    if (const Result r = sessionCalls().getReferences(parameter, argumentOf(&references)); isFailure(r)) return r;
    ExtensionState& state = extensionState();
    const auto flags = static_cast<std::uint16_t>(call.value);
    // A value kind that no editor takes, a value the receiver only reports,
    // and a number that names no step (a mode that the page's softkeys
    // switch: the number editors step by the step parameter) stay selected
    // without an edit, refused before anything changes.
    const std::optional<std::int16_t> editor = groupEditorFor(references.valueType, flags, state);
    if (!editor || !panelMayChange(parameter)) return kNothingStarted;
    if (*editor != kTextEditor && references.stepParameter == kNone) return kNothingStarted;

    state.groupEditParameter = parameter;
    state.groupEditFlags = call.value;
    state.groupEditElement = static_cast<std::int16_t>(call.value >> 8);
    if (const Result r = elementFor(parameter, state.groupEditElement); isFailure(r)) return r;
    if (const Result r = placeElement(kUnitKeysOffered, 0, unitKeysFor(references.defaultUnit)); isFailure(r)) return r;
    std::int16_t tuningMode = 0;
    if (const Result r = readElement(PAR_TUNING_MODE, 0, tuningMode); isFailure(r)) return r;
    if (const Result r = placeElement(kKnobParked, 0, 1); isFailure(r)) return r;
    if (tuningMode == TuningMode::locked) return kDone;

    if (const Result r = stopKnob(); isFailure(r)) return r;
    state.groupEditor = *editor;
    if (const Result r = prepareGroupEditor(parameter, state.groupEditElement, references); isFailure(r)) return r;
    if (const Result r = sessionCalls().sendKnobMode(isTuned(parameter) ? 1 : 0); isFailure(r)) return r;
    state.groupEditStarter = call.answer;
    input::EditorSessionRequest request = editorRequest(call, parameter, call.answer);
    return sessionCalls().startEditor(state.groupEditor, argumentOf(&request));
}

Result stopGrpEditor(Argument argument);

// An editor that refuses the field has been reported; the grouping keeps
// its selection without an edit instead of failing its job, which would
// leave the page stuck.
// Nothing of the refused edit stays behind: a number typed next must not
// go to the refused field's parameter.
Result startOrRefuse(Instance instance, Argument argument) {
    const Result started = startGrpEditor(instance, argument);
    if (!isFailure(started)) return started;
    report(started, kStartGrpEditorName, instance, argument);
    if (const Result r = stopGrpEditor(argument); isFailure(r)) return r;
    return kNothingStarted;
}

// An edit that ENTER or ESC has ended leaves its editor free: nothing is
// left to end when the grouping stops its element.
bool editsStill(std::int16_t editor) {
    const std::uint16_t machine = sessionCalls().editorState(editor);
    return machine != input::EditorMachineState::free && machine != input::EditorMachineState::prepared;
}

// The grouping asks nothing back: the editor is ended without an answer.
// The antenna name's edit that ANT moves on from is stopped, which keeps
// the name; one whose page goes (the receiver changes the screen, or the
// remote screen comes over it) is broken off with what was typed, as ESC
// would, so that the page comes back with the name the receiver holds.
// While a notice of its editor waits for the user's answer (a name it
// questions, a key it cannot take) a stop would be refused and leave the
// edit running after its page, so it is broken off as a number's edit is.
Result stopGrpEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (const Result r = placeElement(kUnitKeysOffered, 0, UnitKeys::none); isFailure(r)) return r;
    ExtensionState& state = extensionState();
    if (state.groupEditor != kNone && editsStill(state.groupEditor)) {
        input::EditorSessionRequest request = editorRequest(callOf(argument), kNone, kExtensionMessageTemplate);
        const bool keepsName = state.groupEditParameter == PAR_ANTENNA_NAMES && state.groupEditMovesOn &&
                               !sessionCalls().editorAsksUser(state.groupEditor);
        const Method end = keepsName ? sessionCalls().stopEditor : sessionCalls().breakEditor;
        if (const Result r = end(state.groupEditor, argumentOf(&request)); isFailure(r)) return r;
    }
    if (state.groupEditor != kNone) alternateNumberEditor(state.groupEditor, state);
    state.groupEditor = kNone;
    state.groupEditParameter = kNone;
    state.groupEditStarter = kExtensionMessageTemplate;
    return kDone;
}

// The grouping that started the field's edit hears that its element's
// application ended: it takes the field up again.
Result tellGroupingTheEditEnded() {
    ExtensionState& state = extensionState();
    const AnswerAddress grouping = state.groupEditStarter;
    state.groupEditStarter = kExtensionMessageTemplate;
    if (grouping.answerRoutine == kNobodyAnswered) return kDone;
    std::int16_t noData = 0;
    AnswerRecord ended{0, grouping.tag, kApplicationEnded, argumentOf(&noData)};
    return grouping.answerRoutine(grouping.instance, argumentOf(&ended));
}

// The answer of an edit that ENTER stopped once its value was sent.
Result fieldEditStopped(Instance, Argument) { return tellGroupingTheEditEnded(); }

// ENTER and ESC end the field's edit on the grouping's own editor: since the
// edit began, a typed number or a threshold on knob 2 may have become the
// editors' current one. ENTER keeps the value, and the grouping then takes
// the field up again, so knob 1 goes on editing it; ESC drops the edit and
// goes on to the page, which it leaves.
Result endFieldEdit(const AutomatonCallArgs& call, bool keep) {
    ExtensionState& state = extensionState();
    if (state.groupEditor == kNone || !editsStill(state.groupEditor)) return kDone;
    if (keep) {
        const AnswerAddress stopped{fieldEditStopped, kExtensionModule, kNone, 0};
        input::EditorSessionRequest request = editorRequest(call, kNone, stopped);
        const Result r = sessionCalls().stopEditor(state.groupEditor, argumentOf(&request));
        if (isFailure(r) || r == kAnswerFollows) return r;
        return tellGroupingTheEditEnded();
    }
    input::EditorSessionRequest request = editorRequest(call, kNone, kExtensionMessageTemplate);
    if (const Result r = sessionCalls().breakEditor(state.groupEditor, argumentOf(&request)); isFailure(r)) return r;
    state.savedKeyEvent = request.key;
    return extension_stopMenuAnswer(kSpecialInstance, kNoArgument);
}

Result toAntennaName(const AutomatonCallArgs& call, std::int16_t key) {
    input::EditorSessionRequest request = editorRequest(call, key, call.answer);
    return sessionCalls().editorModifyInput(kTextEditor, argumentOf(&request));
}

Result modifyGrpEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const AutomatonCallArgs& call = callOf(argument);
    switch (call.value) {
    case kLeftSoftkey: return toAntennaName(call, kCursorLeftKey);
    case kRightSoftkey: return toAntennaName(call, kCursorRightKey);
    case kDeleteSoftkey: return toAntennaName(call, kDeleteKey);
    case EntryKey::enter: return endFieldEdit(call, true);
    case EntryKey::cancel: return endFieldEdit(call, false);
    case EntryKey::antenna: {
        AutomatonCallArgs next{kNextElementKey, call.none, call.key, call.answer, call.mode};
        ExtensionState& state = extensionState();
        state.groupEditMovesOn = true;
        const Result moved = sessionCalls().groupingModifyInput(kAntennaGrouping, argumentOf(&next));
        state.groupEditMovesOn = false;
        return moved;
    }
    default: break;
    }
    const std::int16_t editor = extensionState().groupEditor;
    if (editor == kNone) return kDone;
    input::EditorSessionRequest request = editorRequest(call, call.value, call.answer);
    const Method take = call.key.keyGroup == kKnobKeyGroup ? sessionCalls().editorInputKey
                                                           : sessionCalls().editorModifyInput;
    return take(editor, argumentOf(&request));
}

// A scan grouping restarted while the knob tunes the frequency replays the
// key that stopped it when its selection asks for it.
Result keepKeyForReplay(std::int16_t grouping, const input::KeyEvent& key) {
    ExtensionState& state = extensionState();
    state.savedKeyEvent = {};
    const bool scanGrouping = grouping == 4 || grouping == 5;
    if (!scanGrouping || state.knobEditor != kFrequencyTuning.editor) return kDone;
    std::int16_t selection = 0;
    if (const Result r = readElement(kScanSelection, kScanSelectionElement, selection); isFailure(r)) return r;
    if (selection == kReplaysKey) state.savedKeyEvent = key;
    return kDone;
}

Result restartGrouping(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const SessionBlock block = readSessionBlock(argument);
    ExtensionState& state = extensionState();
    const std::int16_t grouping = state.pendingGrouping;
    if (grouping == kNone) {
        return block.firstWord() == EntryKey::antenna ? extension_rollkeySelect(kNone, argument) : kDone;
    }
    // The grouping is restarted once, whether it starts or not.
    state.pendingGrouping = kNone;
    const input::KeyEvent key = block.keyEvent();
    if (const Result r = keepKeyForReplay(grouping, key); isFailure(r)) return r;
    AutomatonCallArgs start{kNone, kNone, {key.keyCode, key.keyGroup, key.index, key.status}, block.answer(),
                            kRedrawMode};
    if (const Result r = sessionCalls().startGrouping(grouping, argumentOf(&start)); isFailure(r)) return r;
    if (const Result r = placeElement(kKnobParked, 0, 1); isFailure(r)) return r;
    return extension_stopMenuAnswer(kSpecialInstance, kNoArgument);
}

// The knob session that a grouping edit parked comes back.
Result restoreKnob(const Knob& knob, const AnswerAddress& answer) {
    if (const Result r = startKnob(knob); isFailure(r)) return r;
    return placeAndTransfer(PAR_TUNING_MODE, knob.tuningMode, answer);
}

Result resetGrpInfo(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const auto& control = recordAt<const screens::ControlArgument>(argument);
    if (control.code != screens::ControlCode::destruct) return kDone;
    ExtensionState& state = extensionState();
    state.pendingGrouping = kNone;
    if (const Result r = placeElement(kKnobParked, 0, 0); isFailure(r)) return r;
    if (state.knobEditor != kNone) return kDone;
    switch (state.knobParameter) {
    case PAR_FREQUENCY:
    case PAR_ANTENNA_TABLE_INDEX: return restoreKnob(kFrequencyTuning, control.answer);
    case PAR_MEMORY_CHANNEL: return restoreKnob(kMemoryStepping, control.answer);
    default: return kDone;
    }
}

}  // namespace

Result extension_startGrpEditor(Instance instance, Argument argument) {
    return startOrRefuse(instance, argument);
}

Result extension_stopGrpEditor(Instance instance, Argument argument) {
    return report(stopGrpEditor(argument), kStopGrpEditorName, instance, argument);
}

Result extension_modifyGrpEditor(Instance instance, Argument argument) {
    return report(modifyGrpEditor(argument), kModifyGrpEditorName, instance, argument);
}

Result extension_restartGrouping(Instance instance, Argument argument) {
    return report(restartGrouping(argument), kRestartGroupingName, instance, argument);
}

Result extension_resetGrpInfo(Instance instance, Argument argument) {
    return report(resetGrpInfo(argument), kResetGrpInfoName, instance, argument);
}

}  // namespace extension
