// The pop-up number entry. A digit opens the entry window over the screen
// and becomes the entry's first key; the key that ends the entry decides
// which parameter receives the number and in which unit it was typed. The
// number then goes to its limits (extension_correctForLimits), which
// place and transfer it. A key that has a function of its own besides
// ending the entry (recall, the thresholds) is kept and replayed once the
// window has closed.

#include <array>
#include "extension/core/popup_value.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/entry_rules.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/sessions.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/screen_parameters/screen_parameter_descriptor.h"
#include "screens/navigation/menu.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kStartPopEditorName{kExtensionSource, "Extension - startPopEditor"};
constexpr OperationName kPopEditorForwardKeyName{kExtensionSource, "Extension - popEditorForwardKey"};
constexpr OperationName kInputPopEditorName{kExtensionSource, "Extension - inputPopEditor"};
constexpr OperationName kStopPopEditorName{kExtensionSource, "Extension - stopPopEditor"};

constexpr std::int16_t kEntryMenu = 7;
constexpr std::int16_t kEntryEditor = 0;
// Screen parameters: the typed number, and whether the window is shown.
constexpr std::int16_t kTypedNumber = 239;
constexpr std::int16_t kEntryShown = 241;
constexpr std::uint8_t kRealValue = 1;
// Attribute bits that the limits decide afresh.
constexpr std::uint8_t kSpecialValueBits = 0x18;
constexpr std::size_t kLargestValue = 16;

// The entry window is there for its edit: while other edits hold the room
// its editor needs, the window is not opened, and the user is told as the
// editor tells of any start it refuses. Opened, the window would stand with
// no edit and nothing to close it.
Result startPopEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (!input::editor_hasRoomFor(kEntryEditor)) return showUserError(kNotAllowedError);
    SessionBlock block = readSessionBlock(argument);
    extensionState().popStartKey = block.keyEvent().keyCode;
    block.setFirstWord(screens::MenuOrderKind::push);
    const Result ordered = screens::menu_controlOrder(kEntryMenu, block.argument());
    if (isFailure(ordered)) return ordered;
    return placeElement(kEntryShown, 0, 1);
}

bool entryUnfinished() {
    const std::uint16_t state = input::editor_machineState(kEntryEditor);
    return state != input::EditorMachineState::free && state != input::EditorMachineState::prepared &&
           state != input::EditorMachineState::constructed;
}

// The window taken off the display while its entry is being typed (the
// remote screen goes over it): the editor breaks the entry off with its
// field, so the entry is over, and the window, should it be shown again
// before it is taken down, holds no entry of a key that did not open it.
Result dropUnfinishedEntry() {
    if (!entryUnfinished()) return kDone;
    extensionState().popStartKey = kNone;
    return placeElement(kEntryShown, 0, 0);
}

// The key goes to the editor without an answer: when the editor takes it
// later (a notice it raised is up), the window's construction must not
// wait for an answer that nobody will give, or the menu order stays
// unfinished and the keys stay held.
Result popEditorForwardKey(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::uint8_t code = recordAt<const screens::ControlArgument>(argument).code;
    if (code == screens::ControlCode::destruct) return dropUnfinishedEntry();
    const std::int16_t key = extensionState().popStartKey;
    if (code != screens::ControlCode::construct || key == kNone) return kDone;
    input::EditorSessionRequest request = unansweredRequest(key, kEntryMenu, {key, 0, 0, 0});
    const Result forwarded = input::editor_modifyInput(kEntryEditor, argumentOf(&request));
    return forwarded == kAnswerFollows ? kDone : forwarded;
}

Result inputPopEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const SessionBlock block = readSessionBlock(argument);
    const input::KeyEvent key = block.keyEvent();
    extensionState().popStartKey = key.keyCode;
    input::EditorSessionRequest request{{}, block.firstWord(), kNone, key, block.answer()};
    return input::editor_inputKey(kEntryEditor, argumentOf(&request));
}

Result cancelEntry() {
    input::EditorSessionRequest request = unansweredRequest(kNone);
    if (const Result r = input::editor_breakSession(kEntryEditor, argumentOf(&request)); isFailure(r)) return r;
    return placeElement(kEntryShown, 0, 0);
}

bool isReplayed(const EntryTarget& target) {
    if (target.replay != Replay::unlessAdjusting) return target.replay == Replay::always;
    std::int16_t switchedOn = 0;
    if (isFailure(readElement(target.switchParameter, 0, switchedOn))) return true;
    return !(extensionState().varPotTarget == target.parameter && switchedOn != 0);
}

// The record that the limits and the placing read, for `typed` sent to
// `target` (of `references`) by `endKey`.
Result fillValueRecord(const EntryTarget& target, const ParameterReferences& references, std::int16_t endKey,
                       double typed, bool decimalPointMark) {
    alignas(8) std::array<std::uint8_t, kLargestValue> current{};
    ParameterReadAccess read{references.valueType, references.defaultUnit, target.element, current.size(), 0, 0, 0,
                             current.data()};
    if (const Result r = extensionServices().getValue(target.parameter, argumentOf(&read)); isFailure(r)) return r;
    const std::int16_t entryUnit = entryUnitFor(references.defaultUnit, endKey);
    PopupValueRecord& record = popupValueRecord();
    record = PopupValueRecord{};
    record.targetType = references.valueType;
    record.targetUnit = references.defaultUnit;
    record.entryUnit = entryUnit == kNone ? references.defaultUnit : entryUnit;
    record.attribute = static_cast<std::uint8_t>(read.attribute & ~kSpecialValueBits);
    record.element = target.element;
    record.valueSize = references.elementSize;
    record.entered = typed;
    record.groupingFlags = target.flags;
    record.decimalPointMark = decimalPointMark;
    record.limitRequest.answerAddress = {extension_correctForLimits, kExtensionModule, target.parameter, 0};
    record.limitRequest.valueType = kRealValue;
    record.limitRequest.unit = record.entryUnit;
    record.limitRequest.element = target.element;
    return kDone;
}

Result sendToLimits(std::int16_t parameter) {
    const Result limited = extensionServices().limit(parameter, argumentOf(&popupValueRecord().limitRequest));
    // The keys wait for the limits: a number typed meanwhile would fill the
    // value record that the answer reads.
    if (limited == kAnswerFollows) return holdKeyInput();
    if (isFailure(limited)) return limited;
    return extension_correctForLimits(parameter, kEmptyLink);
}

Result placeTyped(const SessionBlock& block) {
    const std::int16_t endKey = block.firstWord();
    double typed = 0;
    if (const Result r = readReal(kTypedNumber, kNone, typed); isFailure(r)) return r;
    ExtensionState& state = extensionState();
    state.savedKeyEvent = {};
    state.popupMenuKey = 0;
    const EntryTarget target = entryTargetFor(endKey, state);
    if (isReplayed(target)) state.savedKeyEvent = block.keyEvent();
    if (target.parameter == kNone) return kDone;
    if (!panelMayChange(target.parameter)) return showUserError(kNotChangeableError);
    const Applying applying = applyingOf(target.flags, typed, state.popStartKey);
    if (!applying.applied) return kDone;
    ParameterReferences references{};
    const Result asked = paramdb::parameter_getReferences(target.parameter, argumentOf(&references));
    if (isFailure(asked)) return asked;
    // A text field selected while the knob is locked (an antenna's name)
    // has no edit of its own, so the digits opened this entry: a number is
    // no text, and nothing is placed.
    if (paramdb::isString(references.valueType)) return kDone;
    const Result filled = fillValueRecord(target, references, endKey, typed, applying.decimalPointMark);
    if (isFailure(filled)) return filled;
    return sendToLimits(target.parameter);
}

Result stopPopEditor(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const SessionBlock block = readSessionBlock(argument);
    if (block.firstWord() == EntryKey::cancel) return cancelEntry();
    input::EditorSessionRequest request = unansweredRequest(kNone);
    const Result stopped = input::editor_stopSession(kEntryEditor, argumentOf(&request));
    if (stopped == kAnswerFollows || isFailure(stopped)) return stopped;
    if (const Result r = placeElement(kEntryShown, 0, 0); isFailure(r)) return r;
    return placeTyped(block);
}

}  // namespace

Result extension_startPopEditor(Instance instance, Argument argument) {
    return report(startPopEditor(argument), kStartPopEditorName, instance, argument);
}

Result extension_popEditorForwardKey(Instance instance, Argument argument) {
    return report(popEditorForwardKey(argument), kPopEditorForwardKeyName, instance, argument);
}

Result extension_inputPopEditor(Instance instance, Argument argument) {
    return report(inputPopEditor(argument), kInputPopEditorName, instance, argument);
}

Result extension_stopPopEditor(Instance instance, Argument argument) {
    return report(stopPopEditor(argument), kStopPopEditorName, instance, argument);
}

Result extension_stopPopAnswer(Instance, Argument) { return kDone; }

}  // namespace extension
