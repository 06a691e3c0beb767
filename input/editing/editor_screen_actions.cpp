// The session side of the editor machine: entering, redrawing and leaving
// the edit screen, handing a session over and back, and answering the
// session's requester and starter.

#include "input/editing/editor_state.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_sequence.h"
#include "screens/fields/field.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;
namespace Slot = screens::ScreenSlot;
using screens::kFieldModule;

// Methods 17 and 11 of the automaton module are used as a pair: enterAutomaton calls 17 and keeps
// the position it gets back, and leaveAutomaton hands that position to 11.
constexpr std::uint8_t kAutomatRts = 11;
constexpr std::uint8_t kAutomatGoSubSpecial = 17;
constexpr std::uint8_t kFieldSwitchUnit = 22;
constexpr std::uint8_t kFieldSleep = 23;
// Each key code belongs with the group on the line below it; distributeKey puts the two into one
// KeyEvent.
constexpr std::uint16_t kClearKeyCode = 276;
constexpr std::uint8_t kClearKeyGroup = 15;
constexpr std::uint16_t kUpdateKeyCode = 320;
constexpr std::uint8_t kUpdateKeyGroup = 12;

// A negative field number means the session has no field; the helpers below then skip their field
// calls.
bool hasField(const EditorContext& context) { return context.state->field >= 0; }

// Selects the session's field on entering, and again on leaving when the editor does not own the
// field. Having nothing to select counts as success, so callers test only for failure.
Result selectField(const EditorContext& context) {
    if (hasFlag(context, EditorFlag::noSelection) || !hasField(context)) return kDone;
    screens::SelectArgument select{context.state->presentationMode, 0};
    return fieldCall(context, Slot::select, argumentOf(&select));
}

// Starts a stored call sequence that answers the editor at `step`: 1 done,
// 2 it answers later, 0 it failed.
std::uint8_t startSequence(const EditorContext& context, std::int16_t sequence, std::uint16_t step) {
    // An editor without a sequence counts as already answered, so the caller feeds 1 and the
    // machine goes on at once.
    if (sequence == kNone) return 1;
    // The step travels as the tag of the answer address, so that a later answer can be matched to
    // the sequence that was started.
    AnswerAddress answer{editor_normalAnswer, kEditorModule, context.editor, step};
    const Result r = callModule(kCodeModule, kCodeStart.method, sequence, argumentOf(&answer));
    if (isFailure(r)) return 0;
    if (r == kAnswerFollows) {
        // editor_finishRequest answers the requester only when this flag is set, so a sequence
        // that finishes later has to leave it behind.
        context.state->flags |= SessionFlag::answerOwed;
        return 2;
    }
    return 1;
}

// Builds the field for an editor that owns one. With noShownValue the construct call is the whole
// job; otherwise the field is then sent kFieldSleep and, if the session has a unit, switched to
// it. The order matters because the later calls address the field that the first one constructs.
Result constructOwnField(const EditorContext& context) {
    EditorState& state = *context.state;
    const bool hidden = hasFlag(context, EditorFlag::noShownValue);
    screens::ConstructArgument construct{
        static_cast<std::uint8_t>(hidden ? 2 : std::min<std::uint8_t>(state.presentationMode, 2)),
        kNone,
        {kNobodyAnswered, 0, 0, 0},
        static_cast<std::int16_t>(hidden ? 3 : 2),
        0,
        state.parameter,
        state.element};
    // The argument is passed as a pointer to a local; presentation modes above 2 were cut to 2 in
    // it, so mode 5 constructs as 2 while state.presentationMode stays 5.
    if (const Result r = fieldCall(context, Slot::construct, argumentOf(&construct)); isFailure(r)) return r;
    if (hidden) return kDone;
    if (const Result r = fieldCall(context, kFieldSleep, kNoArgument); isFailure(r)) return r;
    // Without a session unit there is nothing to switch to, and the field keeps the unit it was
    // constructed with.
    if (state.numericView == kNone) return kDone;
    screens::SwitchUnitArgument unit{state.presentationMode, state.numericView};
    return fieldCall(context, kFieldSwitchUnit, argumentOf(&unit));
}

// Counterpart of constructOwnField for a field that someone else built: the unit is read from the
// field instead of being imposed on it.
Result takeScreenInfo(const EditorContext& context) {
    if (hasFlag(context, EditorFlag::noShownValue) || !hasField(context)) return kDone;
    screens::ScreenInfo info{};
    if (const Result r = fieldCall(context, Slot::getScreenInfo, argumentOf(&info)); isFailure(r)) return r;
    // A negative unit means the screen reported none; the session then keeps the numericView it
    // already had.
    if (info.unit >= 0) context.state->numericView = info.unit;
    return kDone;
}

// Enters the key automaton and stores where to return to. The stored position is what tells
// leaveAutomaton that there is something to undo, so it is written only after the call succeeded.
Result enterAutomaton(const EditorContext& context) {
    const EditorDefinition& definition = *context.definition;
    if (definition.keyAutomaton == kNone) return kDone;
    AutomatonGoSubRecord record{definition.automatonArgument, {}};
    const Result r = callModule(kAutomatModule, kAutomatGoSubSpecial, definition.keyAutomaton, argumentOf(&record));
    if (isFailure(r)) return r;
    context.state->automatonReturn = automatonPosition(static_cast<std::uint16_t>(record.change.stack),
                                                       static_cast<std::uint16_t>(record.change.entry));
    return kDone;
}

// Undoes enterAutomaton. It does nothing when no automaton is defined or no return position is
// held, so a second call after a successful one is harmless.
Result leaveAutomaton(const EditorContext& context) {
    EditorState& state = *context.state;
    if (context.definition->keyAutomaton == kNone || state.automatonReturn == kNoAutomatonReturn) return kDone;
    const auto place = static_cast<std::uint32_t>(state.automatonReturn);
    // The position is split into its high and low 16 bits: 0x00020005 gives 2 and 5. This must
    // stay in step with the way automatonPosition packs stack and entry.
    AutomatonStackChange change{0, 0, static_cast<std::int16_t>(place >> 16), static_cast<std::int16_t>(place & 0xFFFF)};
    const Result r = callModule(kAutomatModule, kAutomatRts, kSpecialInstance, argumentOf(&change));
    // The position is dropped only on success; after a failure it is still there for another
    // attempt.
    if (!isFailure(r)) state.automatonReturn = kNoAutomatonReturn;
    return r;
}

// Runs the subclass on a key of the Editor's own for this one call.
Result distributeKey(const EditorContext& context, std::uint16_t code, std::uint8_t group) {
    const KeyEvent kept = context.state->key;
    context.state->key = KeyEvent{static_cast<std::int16_t>(code), group, 0, 0};
    const Result r = editor_distributeToSubclass(context);
    // The real key goes back before the result is looked at, on failure too, because
    // editor_finishRequest may pass state.key to the starter as the key that ended the session.
    context.state->key = kept;
    return r;
}

// Sends one answer without returning its failure. The failure is reported and kept in
// state.failure, so editor_finishRequest can still go on to answer the starter when the
// requester's answer failed.
void answerRoutine(const EditorContext& context, const AnswerAddress& address, const AnswerRecord& record) {
    if (const Result r = answerTo(address, record); isFailure(r)) {
        reportAs(r, "Editor - FinishRequest", context.editor, kNoArgument);
        // Only the first failure is kept; a later one must not hide the cause.
        if (context.state->failure == kDone) context.state->failure = r;
    }
}

// Routine and tag are left out on purpose of the comparison: the same instance of the same module
// counts as one partner even if it gave two different answer addresses.
bool sameAnswerer(const AnswerAddress& a, const AnswerAddress& b) {
    return a.module == b.module && a.instance == b.instance;
}

}  // namespace

// Prepares the field, selects it, enters the automaton and only then starts the enter sequence, so
// the sequence finds the screen and key handling set up. Each step before the sequence ends the
// action through failWith if it fails.
Result editor_enterScreen(const EditorContext& context) {
    constexpr const char* label = "Editor - EnterScreen";
    if (hasFlag(context, EditorFlag::ownField)) {
        if (const Result r = constructOwnField(context); isFailure(r)) return failWith(context, r, label);
    } else if (const Result r = takeScreenInfo(context); isFailure(r)) {
        return failWith(context, r, label);
    }
    if (const Result r = selectField(context); isFailure(r)) return failWith(context, r, label);
    if (const Result r = enterAutomaton(context); isFailure(r)) return failWith(context, r, label);
    const std::uint8_t outcome = startSequence(context, context.definition->enterSequence, AnswerStep::enterSequence);
    const Result fed = feed(context, outcome, label);
    // The machine has been fed 2 by now; the caller must also learn that the answer comes later,
    // unless feeding itself gave another result, which then takes precedence.
    return fed == kDone && outcome == 2 ? kAnswerFollows : fed;
}

// Starts the leave sequence with the same outcome rules as editor_enterScreen: 0 failed, 1
// finished, 2 answered later under AnswerStep::leaveSequence.
Result editor_leaveScreenMacro(const EditorContext& context) {
    const std::uint8_t outcome = startSequence(context, context.definition->leaveSequence, AnswerStep::leaveSequence);
    const Result fed = feed(context, outcome, "Editor - LeaveScreenMacro");
    return fed == kDone && outcome == 2 ? kAnswerFollows : fed;
}

// Takes back what editor_enterScreen set up: an owned field is destructed, a foreign one is
// selected again, and then the automaton is left.
Result editor_leaveScreen(const EditorContext& context) {
    constexpr const char* label = "Editor - LeaveScreen";
    if (!hasFlag(context, EditorFlag::ownField)) {
        if (const Result r = selectField(context); isFailure(r)) return failWith(context, r, label);
    } else if (hasField(context)) {
        std::uint8_t mode = context.state->presentationMode;
        if (const Result r = fieldCall(context, Slot::destruct, argumentOf(&mode)); isFailure(r)) {
            return failWith(context, r, label);
        }
    }
    if (const Result r = leaveAutomaton(context); isFailure(r)) return failWith(context, r, label);
    return feed(context, 1, label);
}

// Fills the edit record, loads the value, brings the field to the value's unit and then installs
// the subclasses. The installs come last because each is handed the record and may read what the
// earlier steps put there.
Result editor_redrawScreen(const EditorContext& context) {
    constexpr const char* label = "Editor - RedrawScreen";
    EditRecord* record = recordOf(context);
    if (record == nullptr) return failWith(context, Code::indexRange, label);
    record->context = context;
    // The definition gives the size in units of kEditRecordUnit bytes, so the product has to fit
    // into 16 bits.
    record->size = static_cast<std::uint16_t>(context.definition->recordUnits * kEditRecordUnit);
    record->maxEditLength = kEditStringRoom;
    record->field = context.state->field;
    record->definitionFlags = context.definition->flags;
    if (const Result r = editor_loadValue(context); isFailure(r)) return failWith(context, r, label);
    // The switch uses the unit of the value just loaded, not numericView, so it has to follow
    // editor_loadValue; numericView only tells whether the session works with units.
    if (!hasFlag(context, EditorFlag::noShownValue) && context.state->numericView != kNone && hasField(context)) {
        screens::SwitchUnitArgument unit{3, record->value.unit};
        if (const Result r = fieldCall(context, kFieldSwitchUnit, argumentOf(&unit)); isFailure(r)) {
            return failWith(context, r, label);
        }
    }
    // Empty slots are skipped rather than ending the loop, so a subclass behind a gap is still
    // installed.
    for (std::size_t slot = 0; slot < kSubclassSlots; ++slot) {
        const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, slot);
        if (descriptor == nullptr) continue;
        const Result r = descriptor->install(subclassSlot(context, slot), *record);
        // Codes from 100 to 999 are shown to the user and the record is kept; other failures
        // release the record first. The range test has to stay ahead of isFailure, which might
        // also match these codes.
        if (r >= 100 && r <= 999) {
            editor_showError(context, {r, 0});
            return failWith(context, r, label);
        }
        if (isFailure(r)) {
            freeRecord(context);
            return failWith(context, r, label);
        }
    }
    return feed(context, 1, label);
}

// Writes the edit string to the field unless the value is hidden. Either way the machine is fed 1,
// so an editor without a shown value passes through the same states.
Result editor_showValue(const EditorContext& context) {
    if (!hasFlag(context, EditorFlag::noShownValue)) {
        if (const Result r = editor_writeEditString(context); isFailure(r)) {
            return failWith(context, r, "Editor - ShowValue");
        }
    }
    return feed(context, 1, "Editor - ShowValue");
}

Result editor_showValueWait(const EditorContext& context) {
    // The flag marks the shown text as something the first key replaces instead of extends.
    // Without a record the machine still moves on.
    if (EditRecord* record = recordOf(context); record != nullptr) record->editFlags |= EditFlag::replaceOnFirstKey;
    return feed(context, 1, "Editor - ShowValueWait");
}

// Leaves the clearing to the subclass by sending it the clear key; the session's own key is
// untouched afterwards.
Result editor_clearString(const EditorContext& context) {
    return distributeKey(context, kClearKeyCode, kClearKeyGroup);
}

Result editor_updateSubParam(const EditorContext& context) {
    const EditRecord* record = recordOf(context);
    // Only a record that asked for updateWithKey gets the update key; otherwise the step counts as
    // done.
    if (record == nullptr || (record->editFlags & EditFlag::updateWithKey) == 0) {
        return feed(context, 1, "Editor - UpdateSubParam");
    }
    return distributeKey(context, kUpdateKeyCode, kUpdateKeyGroup);
}

// Marks the session as broken off for the later answer. Clearing the target leaves no editor
// number behind for the hand-over actions to use.
Result editor_setBreakAnswer(const EditorContext& context) {
    EditorState& state = *context.state;
    state.answerKind = EditorAnswer::brokenOff;
    state.flags |= SessionFlag::brokenOff;
    state.target = kNone;
    return feed(context, 1, "Editor - SetBreakAnswer");
}

// Chooses between a plain end and an end by key. The terminationKind bits come from
// editor_checkTermination, which has to run first for a key to be recognised as the cause.
Result editor_setTerminationAnswer(const EditorContext& context) {
    EditorState& state = *context.state;
    state.flags |= SessionFlag::terminated;
    if ((state.flags & SessionFlag::terminationKind) == 0) {
        state.answerKind = EditorAnswer::ended;
        return feed(context, 1, "Editor - SetTerminationAnswer");
    }
    state.answerKind = EditorAnswer::endedByKey;
    const EditRecord* record = recordOf(context);
    // A changed value takes another path: the event becomes stop and the machine is fed 4 instead
    // of 1. With an unchanged value there is only the answer to prepare.
    if (record != nullptr && (record->editFlags & EditFlag::changed) != 0) {
        state.sessionEvent = SessionEvent::stop;
        return feed(context, 4, "Editor - SetTerminationAnswer");
    }
    return feed(context, 1, "Editor - SetTerminationAnswer");
}

// Closes the request. The machine is fed first and a result other than kDone stops here, before
// input is released or anyone is answered. Then the requester is answered if an answer is owed,
// and after it the starter if it has to learn of the end.
Result editor_finishRequest(const EditorContext& context) {
    EditorState& state = *context.state;
    const bool endsConstructed = (state.flags & SessionFlag::endingRequest) != 0 && state.constructed != 0;
    if (const Result fed = feed(context, endsConstructed ? 4 : 1, "Editor - FinishRequest"); fed != kDone) return fed;
    releaseInput(context);
    // Everything below decides from this copy, because answerKind is reset on the next line and
    // answerOwed is cleared on the way. Only answerData and the key are passed from the live
    // state.
    const EditorState copy = state;
    state.answerKind = EditorAnswer::normal;
    if ((copy.flags & SessionFlag::answerOwed) != 0) {
        // The requester does not get the two ways of ending told apart: ended and endedByKey both
        // reach it as terminated. The starter below does get the difference.
        const std::uint8_t kind = copy.answerKind == EditorAnswer::ended || copy.answerKind == EditorAnswer::endedByKey
                                      ? std::uint8_t{EditorAnswer::terminated}
                                      : copy.answerKind;
        if (copy.requester.answerRoutine != kNobodyAnswered) {
            // Cleared before the call, so the answer is no longer marked as owed while the
            // requester's routine runs.
            state.flags &= static_cast<std::uint16_t>(~SessionFlag::answerOwed);
            answerRoutine(context, copy.requester,
                          {static_cast<Result>(copy.answerResult), copy.requester.tag, kind,
                           argumentOf(&state.answerData)});
        }
    }
    if (copy.starter.answerRoutine == kNobodyAnswered) return kDone;
    // Covers a session stopped from outside while its answer was still normal. The starter hears
    // of it only if it is another partner than the requester, who was already dealt with above,
    // and the editor does not suppress it with noEndAnswerToStarter.
    const bool endedByOther = copy.answerKind == EditorAnswer::normal &&
                              (copy.sessionEvent == SessionEvent::breakOff || copy.sessionEvent == SessionEvent::stop ||
                               copy.sessionEvent == SessionEvent::stopBeforeInput) &&
                              !sameAnswerer(copy.starter, copy.requester) &&
                              !hasFlag(context, EditorFlag::noEndAnswerToStarter);
    const auto result = static_cast<Result>(copy.answerResult);
    if (endedByOther || copy.answerKind == EditorAnswer::ended) {
        // Must follow the requester's answer, which was given a pointer to this same field.
        state.answerData = 0;
        answerRoutine(context, copy.starter,
                      {result, copy.starter.tag, EditorAnswer::ended, argumentOf(&state.answerData)});
    } else if (copy.answerKind == EditorAnswer::endedByKey) {
        answerRoutine(context, copy.starter, {result, copy.starter.tag, EditorAnswer::endedByKey, argumentOf(&state.key)});
    }
    return kDone;
}

// Copies the session into the target editor without starting it; editor_startNewInstance does
// that. All checks come before the first write, so a refused target is left as it was.
Result editor_initNewInstance(const EditorContext& context) {
    constexpr const char* label = "Editor - InitNewInstance";
    const EditorState& from = *context.state;
    if (!isEditorNumber(from.target)) return failWith(context, Code::targetRange, label);
    const EditorContext target = contextOf(from.target);
    EditorState& to = *target.state;
    if (to.installMark != kInstalled) return failWith(context, Code::targetNotInstalled, label);
    const std::uint16_t state = to.machine.current;
    // Just these two states may receive a session; in any other the copy would overwrite one that
    // is running.
    if (state != EditorMachineState::free && state != EditorMachineState::prepared) {
        return failWith(context, Code::targetBusy, label);
    }
    // A prepared target already has its own field and unit. A free one swaps the pair: with field
    // 3 and alternateField 7 here, the target gets field 7 and alternateField 3, so a later
    // hand-over finds its way back.
    if (state != EditorMachineState::prepared) {
        to.numericView = from.numericView;
        if (from.alternateField != kNone) to.field = from.alternateField;
        to.alternateField = from.field;
    }
    to.starter = from.starter;
    to.requester = from.requester;
    // Both editors now refer to the same edit record; it is handed on, not duplicated.
    to.record = from.record;
    to.parameter = from.parameter;
    to.element = from.element;
    to.key = from.key;
    to.menu = from.menu;
    to.owner = from.owner;
    to.target = kNone;
    to.presentationMode = from.presentationMode;
    if (EditRecord* record = recordOf(context); record != nullptr) {
        // The mode follows the target's definition, not this editor's: overwriteFirst picks
        // modeValues[1], otherwise modeValues[0].
        record->editMode = record->modeValues[(target.definition->flags & EditorFlag::overwriteFirst) != 0 ? 1 : 0];
        record->editFlags &= ~EditFlag::stringChanged;
    }
    return feed(context, 1, label);
}

// Makes the target the current editor, passes on the answer fields and flags, and enters the
// target's machine. A failure there is kept in this editor's state, and this machine is fed 1 all
// the same.
Result editor_startNewInstance(const EditorContext& context) {
    constexpr const char* label = "Editor - StartNewInstance";
    EditorState& from = *context.state;
    if (!isEditorNumber(from.target)) return failWith(context, Code::targetRange, label);
    const EditorContext target = contextOf(from.target);
    EditorState& to = *target.state;
    editorModule().currentEditor = target.editor;
    to.answerData = from.answerData;
    to.answerResult = from.answerResult;
    to.answerKind = from.answerKind;
    to.flags = from.flags;
    std::uint8_t input = SessionEvent::takeOver;
    // The three redirected events mean the session returns to an editor that had it before, so the
    // target is entered with takeBack instead of takeOver.
    if (from.sessionEvent == SessionEvent::breakRedirected || from.sessionEvent == SessionEvent::stopRedirected ||
        from.sessionEvent == SessionEvent::stopBeforeInputRedirected) {
        input = SessionEvent::takeBack;
        to.sessionEvent = SessionEvent::takeBack;
    } else {
        // The input given to the machine stays takeOver in both cases; only sessionEvent records
        // that a key comes along, and editor_getDrawMode reads it there.
        to.sessionEvent = from.sessionEvent == SessionEvent::switchAfterInput ? SessionEvent::takeOverWithKey
                                                                              : SessionEvent::takeOver;
    }
    const MachineContext machine{target.editor, 0, 0};
    const Result r = machine_enter(editorMachineTable(), to.machine, input, machine, kNoArgument);
    // The target will answer later, so this editor notes that an answer is still owed.
    if (r == kAnswerFollows) from.flags |= SessionFlag::answerOwed;
    if (isFailure(r) && from.failure == kDone) from.failure = r;
    return feed(context, 1, label);
}

Result editor_breakNewInstance(const EditorContext& context) {
    // The machine finishes its current step first, since it is entered anew with breakOff further
    // down.
    if (const Result fed = feed(context, 1, "Editor - BreakNewInstance"); fed != kDone) return fed;
    EditorState& state = *context.state;
    // The saved requester has to be back before the machine runs, because the break's answer goes
    // to state.requester.
    state.requester = state.savedRequester;
    state.sessionEvent = SessionEvent::breakOff;
    const MachineContext machine{context.editor, 0, 0};
    const Result r = machine_enter(editorMachineTable(), state.machine, SessionEvent::breakOff, machine, kNoArgument);
    if (isFailure(r) && state.failure == kDone) state.failure = r;
    return r == kAnswerFollows ? r : kDone;
}

// Adds up a number from flags and event. The base is 4 when a key is the first input and 1
// otherwise, the two flags add one each, and takeBack adds 7: a takeBack with drawModePlusOne
// alone gives 1 + 1 + 7 = 9.
std::uint8_t editor_getDrawMode(const EditorContext& context) {
    const std::uint8_t event = context.state->sessionEvent;
    std::uint8_t mode = hasFlag(context, EditorFlag::keyIsFirstInput) || event == SessionEvent::takeOverWithKey ? 4 : 1;
    if (hasFlag(context, EditorFlag::drawModePlusOne)) ++mode;
    if (hasFlag(context, EditorFlag::drawModePlusTwo)) ++mode;
    if (event == SessionEvent::takeBack) mode = static_cast<std::uint8_t>(mode + 7);
    return mode;
}

// Returns 2 when the current key may end the session and kDone otherwise. The kind is ORed into
// the session flags, where editor_setTerminationAnswer looks for it.
Result editor_checkTermination(const EditorContext& context) {
    EditorState& state = *context.state;
    // An end caused by a move is turned into key 288, so it passes through the same table and
    // permission bit as a typed key. The flag is cleared so that it counts once.
    if (EditRecord* record = recordOf(context); record != nullptr && (record->editFlags & EditFlag::terminationByMove)) {
        state.key.keyCode = 288;
        state.key.keyGroup = 9;
        record->editFlags &= ~EditFlag::terminationByMove;
    }
    struct TerminationKey {
        std::int16_t code;
        std::uint8_t bit;
        std::uint8_t kind;
    };
    // Each row holds key code, permission bit and kind. Key 285 with bit 0x08 set in
    // terminationKeys ORs in 3 and returns 2; without that bit the key ends nothing.
    constexpr TerminationKey keys[] = {{288, 0x04, 1}, {287, 0x02, 2}, {285, 0x08, 3},
                                       {286, 0x10, 4}, {260, 0x40, 5}, {259, 0x20, 6}};
    for (const TerminationKey& key : keys) {
        if (state.key.keyCode != key.code) continue;
        if ((context.definition->terminationKeys & key.bit) == 0) return kDone;
        state.flags |= key.kind;
        return 2;
    }
    return kDone;
}

// Entry from the machine: the instance number selects the editor and the action its function. The
// last argument is ignored, and none or an unlisted value gives noOperation.
Result editorAction(EditorAction action, const MachineContext* machine, Argument) {
    const EditorContext context = contextOf(machine->instance);
    switch (action) {
    case EditorAction::enterScreen: return editor_enterScreen(context);
    case EditorAction::leaveScreenMacro: return editor_leaveScreenMacro(context);
    case EditorAction::leaveScreen: return editor_leaveScreen(context);
    case EditorAction::redrawScreen: return editor_redrawScreen(context);
    case EditorAction::showValue: return editor_showValue(context);
    case EditorAction::showValueWait: return editor_showValueWait(context);
    case EditorAction::clearString: return editor_clearString(context);
    case EditorAction::updateSubParam: return editor_updateSubParam(context);
    case EditorAction::setBreakAnswer: return editor_setBreakAnswer(context);
    case EditorAction::setTerminationAnswer: return editor_setTerminationAnswer(context);
    case EditorAction::finishRequest: return editor_finishRequest(context);
    case EditorAction::initNewInstance: return editor_initNewInstance(context);
    case EditorAction::startNewInstance: return editor_startNewInstance(context);
    case EditorAction::breakNewInstance: return editor_breakNewInstance(context);
    case EditorAction::enterValue: return editor_enterValue(context);
    // The limit answer is taken from the state, where it was left pending, because the machine
    // passes no argument on to the actions.
    case EditorAction::processLimitAnswer: return editor_processLimitAnswer(context, context.state->pendingAnswer);
    case EditorAction::secondParameter: return editor_secondParameter(context);
    case EditorAction::prepareInitView: return editor_prepareInitView(context);
    case EditorAction::distributeToSubclass: return editor_distributeToSubclass(context);
    case EditorAction::saveValue: return editor_saveValue(context);
    case EditorAction::takeCorrectedValue: return editor_takeCorrectedValue(context);
    case EditorAction::placeParam: return editor_placeParam(context);
    case EditorAction::sendTransferRequest: return editor_sendTransferRequest(context);
    case EditorAction::processTransferAnswer: return editor_processTransferAnswer(context);
    case EditorAction::leaveValue: return editor_leaveValue(context);
    case EditorAction::none: break;
    }
    return Code::noOperation;
}

}  // namespace input
