// The session methods, the answer handlers, Control and the parameter
// actions: each turns its request into a session event of the editor
// machine.

#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "input/keys/character.h"
#include "input/notice/notice.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "screens/fields/field.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;

// Compared together with the group below in inputKey: a key with code 319 and group 11 is answered
// as done and does not reach the machine. A key that matches in just one of the two goes on as
// usual.
constexpr std::uint16_t kSkippedKeyCode = 319;
constexpr std::uint8_t kSkippedKeyGroup = 11;
constexpr std::uint8_t kCharacterGetGroupId = 14;
constexpr std::uint8_t kUserErrorNotAvailable = 111;
constexpr std::uint8_t kUserErrorNotChangeable = 125;
constexpr std::uint8_t kUserErrorNotAllowed = 101;  // "STARTED FUNCTION NOT ALLOWED!"
// The two top bits are compared as a pair, so 0x40 and 0x60 read as not available while 0xC0 does
// not. The bit 0x20 is tested on its own.
constexpr std::uint8_t kNotAvailableMask = 0xC0;
constexpr std::uint8_t kNotAvailable = 0x40;
constexpr std::uint8_t kNotChangeable = 0x20;
constexpr std::uint16_t kAnswerResultMarked = 9;

// Readiness is exactly -1, so a module word of zero counts as not ready.
bool isReady() { return editorModule().ready == -1; }

// The checks common to the methods: ready, an argument, the editor number
// (-1 the current editor) and its install mark.
Result checkEditor(Instance& editor, Argument argument, bool storeAsCurrent) {
    // The order matters: the current editor is read from a module known to be ready, and the
    // number is range-checked before contextOf takes it. The editor is passed by reference, so the
    // caller goes on with the resolved number instead of -1.
    if (!isReady()) return Code::notReady;
    if (argument == kNoArgument) return Code::noArgument;
    if (editor == kCurrentInstance) editor = editorModule().currentEditor;
    if (!isEditorNumber(editor)) return Code::editorRange;
    // Stored ahead of the install check, so an editor that is then answered as not installed has
    // still become the current one.
    if (storeAsCurrent) editorModule().currentEditor = editor;
    if (contextOf(editor).state->installMark != kInstalled) return Code::notInstalled;
    return kDone;
}

// An editor without a record reads as having no edit flags. Its value therefore counts as
// unmodified, and a stop on it turns into a break in mappedEvent.
std::uint32_t editFlags(const EditorContext& context) {
    const EditRecord* record = recordOf(context);
    return record == nullptr ? 0 : record->editFlags;
}

bool valueModified(const EditorContext& context) { return (editFlags(context) & EditFlag::changed) != 0; }

// Both mark bits must be set; a status with just 0x80 or just 0x40 does not count as marked.
bool valueMarked(const EditorContext& context) {
    const EditRecord* record = recordOf(context);
    return record != nullptr && (record->value.status & kRequestMarks) == kRequestMarks;
}

// The session is with another editor when the target names somebody other than the owner.
// startSession sets the target to kNone and a redirected request sets the held editor's target
// back to its owner; both make this false.
bool handedOver(const EditorState& state) { return state.target != kNone && state.target != state.owner; }

// These events run on the machine of the target editor, not on the one that was called.
bool isRedirected(std::uint8_t event) {
    return event == SessionEvent::breakRedirected || event == SessionEvent::stopRedirected ||
           event == SessionEvent::stopBeforeInputRedirected;
}

// The ranges rest on the numeric order of SessionEvent: 4 to 8, 10 to 15 and 18 to 20. Answers (1
// to 3), takeBack, the take-over events, construct and update stay outside, so they neither
// replace the stored session event nor hold the keys in editor_enterSessionMachine.
bool isRequestEvent(std::uint8_t event) {
    return (event >= SessionEvent::key && event <= SessionEvent::breakRedirected) ||
           (event >= SessionEvent::stopRedirected && event <= SessionEvent::switchAfterInput) ||
           (event >= SessionEvent::suspend && event <= SessionEvent::resume);
}

// Whether the machine takes `input` now: 0, or the machine's refusal (3363
// for a refused input, 10800 beyond the row, 10803 while it runs).
Result acceptance(const EditorState& state, std::uint8_t input) {
    // Looks the input up in the row of the current state without running anything, so callers can
    // test a request before they write to the state. The row's length is checked before nextStates
    // is indexed.
    const StateTable& table = editorMachineTable();
    const StateRow row = machine_rowAddress(table, state.machine.current);
    if (row.action != kWaitingState) return MachineCode::enterWhileRunning;
    if (input >= row.inputs) return MachineCode::inputOutOfRange;
    return row.nextStates[input] == NextState::refused ? Result{Code::inputRefused} : kDone;
}

// Free, Prepared and Constructed hold no session: an order, a key or an
// answer that finds the editor there came after its session had ended (a
// list's step behind its time-out, a menu taken down after its edit ended,
// a question answered after a break), and there is nothing left for it.
bool runsSession(const EditorState& state) {
    // The default answers true, so a state added to the machine counts as a running session unless
    // it is listed here.
    switch (state.machine.current) {
    case EditorMachineState::free:
    case EditorMachineState::prepared:
    case EditorMachineState::constructed: return false;
    default: return true;
    }
}

// The machine's refusal, or 0 where the request came after its session
// ended and is dropped.
Result refusalOrLate(const EditorState& state, Result refusal) {
    // Just the plain refusal is softened to kDone. A request that meets a running machine or an
    // input beyond the row keeps its error, whatever the state.
    return refusal == Code::inputRefused && !runsSession(state) ? kDone : refusal;
}

// Clears the whole flag word, including answerOwed, userErrorShown and endingRequest. A caller
// that wants one of these flags set must set it after this call.
void resetAnswer(EditorState& state) {
    state.flags = 0;
    state.answerKind = EditorAnswer::normal;
    state.answerResult = 0;
}

// The run of the machine that an outside request starts: the first failure
// an action met is the request's answer.
Result runMachine(const EditorContext& context, std::uint8_t input, Argument argument) {
    // Cleared before the run so that a failure left by an earlier run is not taken for this one's,
    // and cleared again afterwards.
    context.state->failure = kDone;
    const MachineContext machine{context.editor, 0, 0};
    Result result = machine_enter(editorMachineTable(), context.state->machine, input, machine, argument);
    // A failure that the run itself returns outranks the one an action noted; the noted one
    // replaces just a result that is no failure.
    if (context.state->failure != kDone && !isFailure(result)) result = context.state->failure;
    context.state->failure = kDone;
    // The machine's own code is translated into the editor's, which is the one refusalOrLate
    // compares with. A handed-back run counts as done for the outside caller.
    if (result == MachineCode::inputRefused) return Code::inputRefused;
    return result == kHandedBack ? kDone : result;
}

// The session event a request becomes on this editor.
std::uint8_t mappedEvent(const EditorContext& context, std::uint8_t event) {
    using E = std::uint8_t;
    // Decides on the called editor's state, before a redirect picks the other one. A stop (6) with
    // a modified value stays 6, or becomes 10 when the session is handed over; with an unmodified
    // value it becomes 5, or 8 when handed over.
    const EditorState& state = *context.state;
    switch (event) {
    case SessionEvent::breakOff:
        return handedOver(state) ? E{SessionEvent::breakRedirected} : event;
    case SessionEvent::stop:
        if (!valueModified(context)) return handedOver(state) ? E{SessionEvent::breakRedirected} : E{SessionEvent::breakOff};
        return handedOver(state) ? E{SessionEvent::stopRedirected} : event;
    case SessionEvent::stopBeforeInput:
        return handedOver(state) ? E{SessionEvent::stopBeforeInputRedirected} : event;
    case SessionEvent::suspend:
        // Both conditions are needed: a modified value and a definition that asks for saving on
        // suspend. Control repeats this test, because its events do not pass through here.
        return valueModified(context) && (context.definition->flags & EditorFlag::saveOnSuspend) != 0
                   ? E{SessionEvent::suspendSaving}
                   : event;
    default:
        return event;
    }
}

// A saving event is fed as update (22) when the record carries either update flag. The state's
// sessionEvent still receives the mapped event, so after a stop with such a flag the machine sees
// 22 while the state says 6.
std::uint8_t machineInput(const EditorContext& context, std::uint8_t event) {
    const bool saving = event == SessionEvent::stop || event == SessionEvent::stopRedirected ||
                        event == SessionEvent::switchSave;
    const bool update = (editFlags(context) & (EditFlag::stopUpdates | EditFlag::updateWithKey)) != 0;
    return saving && update ? std::uint8_t{SessionEvent::update} : event;
}

}  // namespace

// The central path for requests and answers: map the event, choose the acting editor, ask the
// machine whether it accepts, then write the request into the states and run. The checks are
// repeated here because editor_normalAnswer calls in directly; the editor number must already be
// resolved, as -1 is not replaced by the current editor.
Result editor_enterSessionMachine(std::int16_t editor, Argument request, std::uint8_t event) {
    if (!isReady()) return Code::notReady;
    if (!isEditorNumber(editor)) return Code::editorRange;
    if (request == kNoArgument) return Code::noArgument;
    if (contextOf(editor).state->installMark != kInstalled) return Code::notInstalled;
    const EditorContext called = contextOf(editor);
    const std::uint8_t mapped = mappedEvent(called, event);
    // From here two editors may be involved: called received the request and acting runs it. They
    // are the same unless the event is redirected.
    EditorContext acting = called;
    if (isRedirected(mapped)) {
        const std::int16_t target = called.state->target;
        // handedOver rules out just kNone and the owner, so the target's range is still checked
        // before its context is taken.
        if (!isEditorNumber(target)) return Code::indexRange;
        acting = contextOf(target);
        if (acting.state->installMark != kInstalled) return Code::notInstalled;
    }
    // Taken from the acting editor's record, since on a redirected stop it is that editor's update
    // flags that count.
    const std::uint8_t input = machineInput(acting, mapped);
    // Covers accepted, start and refused. A start that comes through here is the answer of a
    // notice (see noticeEvent); a session's real start goes through startSession.
    const bool isAnswer = event <= SessionEvent::refused;
    // Fed to an editor without a session, an answer would prepare or start one.
    if (isAnswer && !runsSession(*acting.state)) return kDone;
    // A request the machine refuses changes nothing of the session.
    if (const Result accepted = acceptance(*acting.state, input); accepted != kDone) {
        return refusalOrLate(*acting.state, accepted);
    }
    // A stop that finds the value unmodified ends the session as a break,
    // also while the value's transfer is still to be answered: the answer
    // is then counted as a break counts it, and dropped when it comes.
    if (event == SessionEvent::stop && (input == SessionEvent::breakOff || input == SessionEvent::breakRedirected)) {
        editor_countLateAnswer(acting);
    }

    // An answer continues the running session and keeps the flags gathered so far, apart from
    // endingRequest, which is cleared for it as well. A request begins with a clean answer.
    if (!isAnswer) resetAnswer(*called.state);
    called.state->flags &= static_cast<std::uint16_t>(~SessionFlag::endingRequest);
    // The argument of an answer is not a session request; paramAnswer passes an AnswerRecord. The
    // pointer stays null then, and the uses below are limited to events above refused.
    const auto* session = isAnswer ? nullptr : &recordAt<const EditorSessionRequest>(request);
    // Stored before the run, so that the machine's actions find the key in the state. The last
    // test looks at the mapped event: a stopBeforeInput that is redirected leaves the called
    // editor's key as it was.
    if (event == SessionEvent::key || event == SessionEvent::switchBeforeInput ||
        event == SessionEvent::switchAfterInput || mapped == SessionEvent::stopBeforeInput) {
        called.state->key = session->key;
    }
    // Tests the event as requested, not as mapped, so a stop that became a break for lack of
    // changes is still noted as a request to end.
    if (event == SessionEvent::breakOff || event == SessionEvent::stop || event == SessionEvent::stopBeforeInput) {
        called.state->flags |= SessionFlag::endingRequest;
    }
    // Events 12 to 15 carry the number of the editor to switch to in the request's first word;
    // from then on handedOver compares this target with the owner.
    if (event >= SessionEvent::switchOver && event <= SessionEvent::switchAfterInput) {
        called.state->target = session->first;
    }
    // The answer address goes into both editors, current and saved, and the acting editor becomes
    // the current one. Setting the held editor's target to its owner makes handedOver false for
    // it, so its next stop or break is not redirected again.
    if (isRedirected(mapped)) {
        if (mapped == SessionEvent::breakRedirected) resetAnswer(*called.state);
        called.state->requester = session->answer;
        called.state->savedRequester = session->answer;
        editorModule().currentEditor = acting.editor;
        EditorState& held = *acting.state;
        held.target = held.owner;
        resetAnswer(held);
        held.requester = session->answer;
        held.savedRequester = session->answer;
    } else if (session != nullptr && isRequestEvent(mapped)) {
        acting.state->requester = session->answer;
    }
    // Must be set before the run, while answers leave the event of the request they belong to in
    // place.
    if (isRequestEvent(mapped)) acting.state->sessionEvent = mapped;
    if (event != SessionEvent::accepted && valueMarked(acting)) acting.state->answerResult = kAnswerResultMarked;

    const Result result = runMachine(acting, input, request);
    // The run is waiting for an answer, so the debt is noted. Keys are held for a request event
    // alone: an answer that leads to a further wait does not add a hold here.
    if (result == kAnswerFollows) {
        acting.state->flags |= SessionFlag::answerOwed;
        if (isRequestEvent(mapped)) holdInput(acting);
    }
    return result;
}

namespace {

// Shared body of the stop, suspend, resume and switch methods. The check may have replaced -1 by
// the current editor, so reports carry the resolved number.
Result sessionMethod(Instance editor, Argument argument, std::uint8_t event, bool storeAsCurrent, const char* label) {
    if (const Result r = checkEditor(editor, argument, storeAsCurrent); r != kDone) {
        return reportAs(r, label, editor, argument);
    }
    return reportAs(editor_enterSessionMachine(editor, argument, event), label, editor, argument);
}

// Reads the parameter's attribute byte as the start sees it.
Result readAttribute(const EditorContext& context, std::uint8_t& attribute) {
    alignas(8) std::array<std::uint8_t, 14> buffer{};
    ParameterReadAccess access{context.definition->valueKind, context.state->numericView,
                               static_cast<std::uint16_t>(context.state->element), buffer.size(), 0, 0, 0,
                               buffer.data()};
    constexpr std::uint8_t parameterGetValue = 26;
    const Result r = callModule(1, parameterGetValue, context.state->parameter, argumentOf(&access));
    attribute = access.attribute;
    return isFailure(r) ? r : kDone;
}

// Edits that run at the same time (the knob's, a number entry's, a list's,
// a settings page's field) share the editors' five record units and their
// one text buffer; units of one held apart can also leave a text session's
// two units free but not side by side. Nothing is wrong when they hold what
// this session needs: it cannot start now, and the user is told so as for
// any function that is not allowed at the moment, before anything of the
// session is built.
bool noRoomForSession(const EditorContext& context) {
    const EditorModule& editor = editorModule();
    const auto units = static_cast<std::uint16_t>(context.definition->recordUnits);
    // The units must lie side by side, hence the largest block and not the free total. With two
    // units free but apart, the largest block is 1, and a session that needs 2 is refused. A text
    // value also needs the single text buffer.
    if (memlist_room(editor.records.list).largestBlock < units) return true;
    return context.definition->valueKind == kTextValue && memlist_room(editor.stringBlocks.list).largestBlock == 0;
}

// The notice names nobody to answer, so the refused start waits for nothing. The caller learns
// from the result that the user has been told.
Result refuseForRoom() {
    UserErrorRequest notice{kUserErrorNotAllowed, {kNobodyAnswered, 0, kNone, 0}, 0, {}, {}};
    callModule(kNoticeModule, kNoticeShowUserError, kSpecialInstance, argumentOf(&notice));
    return kRefusedWithUserError;
}

// Works from checks to writes: the machine's acceptance is asked before the state is overwritten,
// so a start refused while another session runs leaves that session's data alone. Attribute and
// room are checked before the machine runs, so their refusals leave its state unchanged.
Result startSession(Instance editor, Argument argument) {
    if (const Result r = checkEditor(editor, argument, true); r != kDone) return r;
    const EditorContext context = contextOf(editor);
    EditorState& state = *context.state;
    // Kept from before the run; it decides whether the values set by prepareSession are used or
    // the definition's are loaded.
    const bool prepared = state.machine.current == EditorMachineState::prepared;
    if (!prepared && (context.definition->flags & EditorFlag::mustPrepare) != 0) return Code::notPrepared;
    if (const Result accepted = acceptance(state, SessionEvent::start); accepted != kDone) return accepted;
    const auto& request = recordAt<const EditorSessionRequest>(argument);
    // A request without a parameter keeps the one already in the state. prepareSession has set
    // that to kNone, so after a prepare the start is expected to name it.
    if (request.first != kNone) state.parameter = request.first;
    state.menu = request.menu;
    state.key = request.key;
    state.starter = request.answer;
    state.requester = request.answer;
    // Owner set to this editor and target to kNone make handedOver false, whatever the previous
    // session left behind.
    state.owner = editor;
    resetAnswer(state);
    state.target = kNone;
    state.presentationMode = 3;
    // A prepared editor keeps its field, view and element. For an unprepared one the element falls
    // back to 0, except when it was constructed: Control writes the element from the menu's record
    // just before it calls the start.
    if (!prepared) {
        state.field = context.definition->field;
        state.numericView = context.definition->numericView;
        if (state.constructed == 0) state.element = 0;
    }
    // The unit shown in the field overrides the view chosen above, also a prepared one. If the
    // call fails or the unit is negative, the earlier view stays.
    if ((context.definition->flags & (EditorFlag::ownField | EditorFlag::noShownValue)) == 0) {
        screens::ScreenInfo info{};
        if (!isFailure(callModule(screens::kFieldModule, screens::ScreenSlot::getScreenInfo, state.field,
                                  argumentOf(&info))) &&
            info.unit >= 0) {
            state.numericView = info.unit;
        }
    }
    std::uint8_t attribute = 0;
    if (const Result r = readAttribute(context, attribute); r != kDone) return r;
    // Not available wins when both apply: 0x60 shows error 111, 0x20 shows 125. An attribute of
    // 0xC0 passes, since its top bits are not exactly 01.
    if ((attribute & kNotAvailableMask) == kNotAvailable || (attribute & kNotChangeable) != 0) {
        const std::int16_t userError =
            (attribute & kNotAvailableMask) == kNotAvailable ? kUserErrorNotAvailable : kUserErrorNotChangeable;
        editor_showError(context, {userError, 0});
        return kRefusedWithUserError;
    }
    if (noRoomForSession(context)) return refuseForRoom();
    // Written after the last refusal, so a start turned down above leaves the old attribute and
    // event in place.
    state.attribute = attribute;
    state.sessionEvent = SessionEvent::start;
    const Result result = runMachine(context, SessionEvent::start, kNoArgument);
    // The start has to note the answer owed and hold the keys itself, because it does not run
    // through editor_enterSessionMachine.
    if (result == kAnswerFollows) {
        state.flags |= SessionFlag::answerOwed;
        holdInput(context);
    }
    return result;
}

// Prepares by feeding accepted, the input that takes an editor without a session to Prepared. The
// values it stores survive the following start, because startSession skips the definition's
// defaults for a prepared editor.
Result prepareSession(Instance editor, Argument argument) {
    if (const Result r = checkEditor(editor, argument, true); r != kDone) return r;
    const auto& words = recordAt<const EditorPrepareRecord>(argument);
    // Tested before the state is touched: a negative field other than kNone is an error, while
    // kNone means that the field stays as it is.
    if (words[5] < 0 && words[5] != kNone) return Code::badField;
    const EditorContext context = contextOf(editor);
    if (const Result accepted = acceptance(*context.state, SessionEvent::accepted); accepted != kDone) {
        return accepted;
    }
    EditorState& state = *context.state;
    state.parameter = kNone;
    // The element, field and alternate field each have a value that keeps the present one; the
    // numeric view is taken from the record unconditionally.
    if (words[1] != -1) state.element = words[1];
    if (words[5] != kNone) state.field = words[5];
    if (words[7] != kNone) state.alternateField = words[7];
    state.numericView = words[4];
    return runMachine(context, SessionEvent::accepted, kNoArgument);
}

// Feeds Control's events straight to the given editor, without the mapping and redirecting of
// editor_enterSessionMachine. A refusal from an editor that holds no session is dropped as done,
// so a menu taken down late gets no error.
Result enterControlEvent(const EditorContext& context, std::uint8_t event) {
    if (const Result accepted = acceptance(*context.state, event); accepted != kDone) {
        return refusalOrLate(*context.state, accepted);
    }
    context.state->sessionEvent = event;
    const Result result = runMachine(context, event, kNoArgument);
    if (result == kAnswerFollows) holdInput(context);
    return result;
}

Result control(Instance editor, Argument argument) {
    if (const Result r = checkEditor(editor, argument, true); r != kDone) return r;
    const EditorContext context = contextOf(editor);
    EditorState& state = *context.state;
    // The menu's record: owner the menu, first and second word the parameter
    // and element of a session that the construct starts.
    const auto& record = recordAt<const screens::ControlArgument>(argument);
    // Codes 8 and 9 are reserved and larger ones are errors; 4 to 6 have no case below and are
    // answered as done.
    if (record.code > 9) return Code::badControl;
    if (record.code >= 8) return Code::controlReserved;
    const bool savesOnHide = valueModified(context) && (context.definition->flags & EditorFlag::saveOnSuspend) != 0;
    switch (record.code) {
    case 0: {
        // Kinds 2 and 3 just construct; 6 and 7 also start a session for the parameter in the
        // menu's record. Other kinds are refused before the constructed mark is set.
        const std::int16_t kind = record.constructKind;
        if (kind != 2 && kind != 3 && kind != 6 && kind != 7) return Code::badConstructKind;
        state.constructed = 1;
        if (kind == 2 || kind == 3) return enterControlEvent(context, SessionEvent::construct);
        EditorSessionRequest request{{}, record.firstWord, record.owner, {}, record.answer};
        // The start request has no place for the element, so it goes through the state. The
        // constructed mark set above keeps startSession from resetting it to 0.
        state.element = record.secondWord;
        return editor_startSession(editor, argumentOf(&request));
    }
    case 1:
        state.constructed = 0;
        // Told by the leave of the value that the session ended, the menu
        // may take itself down at once: the session is ending already, and
        // ends free of its menu.
        if (editor_leavingValue(state)) return kDone;
        // What the session still waits for is settled while the machine is in its old state,
        // because the break moves it on.
        editor_noteOutstandingAnswer(context, state.machine.current);
        return enterControlEvent(context, SessionEvent::breakOff);
    case 2:
        // The mode is stored before the event is fed, so that the actions of the run find the new
        // one.
        state.presentationMode = record.mode;
        return enterControlEvent(context, SessionEvent::resume);
    case 3:
        state.presentationMode = record.mode;
        return enterControlEvent(context, savesOnHide ? SessionEvent::suspendSaving : SessionEvent::suspend);
    case 7: {
        state.constructed = 0;
        // Saves just when the machine is in Editing and the value was changed; in other cases the
        // session is broken off. On that path the answer still expected is counted first, so that
        // paramAnswer can drop it when it arrives.
        const bool save = state.machine.current == EditorMachineState::editing && valueModified(context);
        state.flags |= SessionFlag::endingRequest;
        if (!save) editor_countLateAnswer(context);
        return enterControlEvent(context, save ? SessionEvent::stop : SessionEvent::breakOff);
    }
    default:
        return kDone;
    }
}

// A break first settles what the session still waits for.
Result breakSession(Instance editor, Argument argument) {
    // Passes false, so breaking an editor does not make it the current one at this point; a
    // redirected break later makes the target current.
    if (const Result r = checkEditor(editor, argument, false); r != kDone) return r;
    const EditorContext context = contextOf(editor);
    // Runs before the break because it needs the waiting state the machine is still in. If it
    // fails, the break is not attempted.
    if (const Result r = editor_noteOutstandingAnswer(context, context.state->machine.current); isFailure(r)) return r;
    return editor_enterSessionMachine(editor, argument, SessionEvent::breakOff);
}

Result inputKey(Instance editor, Argument argument) {
    if (const Result r = checkEditor(editor, argument, true); r != kDone) return r;
    const auto& request = recordAt<const EditorSessionRequest>(argument);
    if (static_cast<std::uint16_t>(request.key.keyCode) == kSkippedKeyCode && request.key.keyGroup == kSkippedKeyGroup) {
        return kDone;
    }
    return editor_enterSessionMachine(editor, argument, SessionEvent::key);
}

// Turns a character in the request's first word into a key event and passes it on as if the key
// had been pressed. The key is written into the caller's own record, so the record is changed on
// return.
Result modifyInput(Instance editor, Argument argument) {
    if (const Result r = checkEditor(editor, argument, true); r != kDone) return r;
    auto& request = recordAt<EditorSessionRequest>(argument);
    KeyGroupQuery query{request.first, 0, 0};
    if (const Result r = callModule(kCharacterModule, kCharacterGetGroupId, kWholeModule, argumentOf(&query));
        isFailure(r)) {
        return r;
    }
    request.key.keyCode = request.first;
    request.key.keyGroup = query.group;
    request.key.index = query.index;
    const Result taken = inputKey(editor, argument);
    // A requester that named nobody to answer (the sign and DEL softkeys of
    // the number entry) waits for nothing when the key raised a notice: the
    // editor holds the keys itself until the notice is answered.
    return taken == kAnswerFollows && request.answer.answerRoutine == kNobodyAnswered ? kDone : taken;
}

// The start returned for kinds 2 and 12 does not open a session: editor_enterSessionMachine treats
// it as an answer and drops it when no session runs.
std::uint8_t noticeEvent(std::uint8_t kind) {
    switch (kind) {
    case 2:
    case 12: return SessionEvent::start;
    case 3:
    case 11: return SessionEvent::refused;
    default: return SessionEvent::accepted;
    }
}

// The late answers of a broken session, by the step that asked.
LateAnswer lateAnswerOf(std::uint16_t step) {
    switch (step) {
    case AnswerStep::limit: return LateAnswer::limit;
    case AnswerStep::secondLimit: return LateAnswer::secondLimit;
    case AnswerStep::check:
    case AnswerStep::correctedCheck: return LateAnswer::check;
    case AnswerStep::secondCheck: return LateAnswer::secondCheck;
    case AnswerStep::secondTransfer: return LateAnswer::secondTransfer;
    default: return LateAnswer::transfer;
    }
}

// Keeps tags such as enterSequence, leaveSequence and userError away from the late counters, where
// lateAnswerOf would otherwise book them as transfers.
bool isParameterStep(std::uint16_t step) {
    return step == AnswerStep::limit || step == AnswerStep::secondLimit || step == AnswerStep::check ||
           step == AnswerStep::correctedCheck || step == AnswerStep::secondCheck || step == AnswerStep::transfer ||
           step == AnswerStep::secondTransfer;
}

// Sorts an answer in three steps: late answers of broken sessions are counted off, answers nobody
// waits for are dropped, and the rest goes to the machine as accepted or refused, depending on how
// the value is taken.
Result paramAnswer(Instance editor, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (!isEditorNumber(editor)) return Code::editorRange;
    const EditorContext context = contextOf(editor);
    if (context.state->installMark != kInstalled) return Code::notInstalled;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& answer = recordAt<const AnswerRecord>(argument);
    EditorState& state = *context.state;
    if (isParameterStep(answer.tag)) {
        std::uint8_t& late = state.lateAnswers[static_cast<std::size_t>(lateAnswerOf(answer.tag))];
        // Late answers are used up before the present session's own: with a count of 2, the next
        // two answers of that step are dropped and the third is considered for the session.
        if (late != 0) {
            --late;
            if (answer.tag == AnswerStep::transfer &&
                (context.definition->flags & (EditorFlag::transferAnswersLater | EditorFlag::noticeWhileTransferring)) ==
                    (EditorFlag::transferAnswersLater | EditorFlag::noticeWhileTransferring)) {
                std::int16_t userError = 128;
                callModule(kNoticeModule, kNoticeCloseUserError, kSpecialInstance, argumentOf(&userError));
            }
            // Undoes the hold on the keys that editor_countLateAnswer placed when it counted this
            // answer; skipping it would leave the keys held.
            dispatcher_enable(kSpecialInstance, kNoArgument);
            return kDone;
        }
    }
    // An answer that finds the session no longer waiting for it belongs to a
    // session that has ended or gone on: it is dropped.
    if (!editor_waitsForParameterAnswer(state)) return kDone;
    if (answer.tag == AnswerStep::limit || answer.tag == AnswerStep::secondLimit) {
        // The limit action itself reads the answer it was waiting for.
        state.pendingAnswer = answer.data;
        return editor_enterSessionMachine(editor, argument, SessionEvent::accepted);
    }
    state.pendingAnswer = answer.data;
    const Result taken =
        editor_takeAnswerValue(context, state.machine.current, isFailure(answer.result) ? kEmptyLink : answer.data);
    if (taken == kDone) return editor_enterSessionMachine(editor, argument, SessionEvent::accepted);
    // Something was asked of the user, so the machine is moved by refused and the caller is told
    // that an answer follows, whatever that run returned.
    if (taken == kAnswerFollows) {
        editor_enterSessionMachine(editor, argument, SessionEvent::refused);
        return kAnswerFollows;
    }
    if (taken == kHandedBack) {
        // Refused with nothing asked: the value is not placed, the session
        // is broken off.
        EditorSessionRequest breakOff{{}, kNone, kNone, {}, {kNobodyAnswered, 0, 0, 0}};
        // The break names nobody to answer and uses the normal path, so it is redirected if the
        // session has been handed over.
        return editor_enterSessionMachine(editor, argumentOf(&breakOff), SessionEvent::breakOff);
    }
    return taken;
}

Result userErrorAnswer(Instance editor, Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    if (!isEditorNumber(editor)) return Code::indexRange;
    const EditorContext context = contextOf(editor);
    if (context.state->installMark != kInstalled) return Code::notInstalled;
    // The shown error is cleared before the edit string is written and the machine runs, so both
    // see the notice as gone.
    context.state->shownUserError = 0;
    context.state->flags &= static_cast<std::uint16_t>(~SessionFlag::userErrorShown);
    const auto& answer = recordAt<const AnswerRecord>(argument);
    if (const Result r = editor_writeEditString(context); isFailure(r)) {
        return reportAs(r, "Editor - UserErrorAnswer", editor, argument);
    }
    // The run's result is not returned: the notice gets kDone once the edit string has been
    // written.
    editor_enterSessionMachine(editor, argument, noticeEvent(answer.kind));
    return kDone;
}

Result editParamAction(Instance editor, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument == kNoArgument) return Code::noArgument;
    if (!isEditorNumber(editor)) return Code::editorRange;
    const EditorContext context = contextOf(editor);
    const auto& change = recordAt<const EditorParameterChange>(argument);
    const std::uint32_t flags = context.definition->flags;
    // Without noShownValue the record is not refreshed here; the change can just break the
    // session. A change made by the editor's own transfer is exempt, otherwise its own write would
    // end the session.
    if ((flags & EditorFlag::noShownValue) == 0) {
        if ((flags & EditorFlag::breakOnOutsideChange) != 0 && context.state->ownTransfer == 0) {
            EditorSessionRequest request{};
            request.answer.answerRoutine = kNobodyAnswered;
            return editor_breakSession(editor, argumentOf(&request));
        }
        return kDone;
    }
    EditRecord* record = recordOf(context);
    // The range is half open: with first 3 and count 2, elements 3 and 4 are affected and 5 is
    // not.
    const bool inRange = change.parameter == context.state->parameter && context.state->element >= change.first &&
                         context.state->element < change.first + change.count;
    if (record != nullptr && inRange) {
        return editor_refreshValue(record->value, context.state->parameter,
                                   static_cast<std::uint16_t>(context.state->element));
    }
    return kDone;
}

}  // namespace

Result editor_startSession(Instance instance, Argument argument) {
    return reportAs(startSession(instance, argument), "Editor - StartSession", instance, argument);
}

Result editor_prepareSession(Instance instance, Argument argument) {
    return reportAs(prepareSession(instance, argument), "Editor - PrepareSession", instance, argument);
}

Result editor_control(Instance instance, Argument argument) {
    return reportAs(control(instance, argument), "Editor - Control", instance, argument);
}

// Stop and break leave the current editor as it is, unless a redirect makes the target current.
// Suspend, resume and the switches store the called editor as current.
Result editor_stopSession(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::stop, false, "Editor - StopSession");
}

Result editor_stopSessionPreInput(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::stopBeforeInput, false, "Editor - StopSessionPreInput");
}

Result editor_breakSession(Instance instance, Argument argument) {
    return reportAs(breakSession(instance, argument), "Editor - BreakSession", instance, argument);
}

Result editor_suspendSession(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::suspend, true, "Editor - SuspendSession");
}

Result editor_resumeSession(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::resume, true, "Editor - ResumeSession");
}

Result editor_switchSession(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::switchOver, true, "Editor - SwitchSession");
}

Result editor_switchSessionSave(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::switchSave, true, "Editor - SwitchSessionSave");
}

Result editor_switchSessionPreInput(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::switchBeforeInput, true, "Editor - SwitchSessionPreInput");
}

Result editor_switchSessionPostInput(Instance instance, Argument argument) {
    return sessionMethod(instance, argument, SessionEvent::switchAfterInput, true, "Editor - SwitchSessionPostInput");
}

Result editor_inputKey(Instance instance, Argument argument) {
    return reportAs(inputKey(instance, argument), "Editor - InputKey", instance, argument);
}

Result editor_modifyInput(Instance instance, Argument argument) {
    return reportAs(modifyInput(instance, argument), "Editor - ModifyInput", instance, argument);
}

Result editor_normalAnswer(Instance instance, Argument argument) {
    return reportAs(editor_enterSessionMachine(instance, argument, SessionEvent::accepted), "Editor - NormalAnswer",
                    instance, argument);
}

Result editor_paramAnswer(Instance instance, Argument argument) {
    return reportAs(paramAnswer(instance, argument), "Editor - ParamAnswer", instance, argument);
}

// Makes the same room test as startSession, so a caller can ask before it starts. The number is
// checked first because contextOf needs a valid one. The answer holds until another edit takes or
// frees units.
bool editor_hasRoomFor(Instance editor) { return isEditorNumber(editor) && !noRoomForSession(contextOf(editor)); }

Result editor_userErrorAnswer(Instance instance, Argument argument) {
    return reportAs(userErrorAnswer(instance, argument), "Editor - UserErrorAnswer", instance, argument);
}

Result editor_editParamAction(Instance instance, Argument argument) {
    return reportAs(editParamAction(instance, argument), "Editor - EditParamAction", instance, argument);
}

// A number entry session steps by its step parameter's value as it stands:
// a step set elsewhere (over SCPI) is taken at once.
Result editor_incrParamAction(Instance instance, Argument argument) {
    // A copy, because checkEditor may replace it by the current editor while the report should
    // name the instance as called. Without a record there is no step to refresh, and the result
    // stays kDone.
    Instance editor = instance;
    Result result = checkEditor(editor, argument, true);
    if (result == kDone) {
        EditRecord* record = recordOf(contextOf(editor));
        const auto& change = recordAt<const EditorParameterChange>(argument);
        if (record != nullptr) result = number_entry_refreshStep(*record, change.parameter);
    }
    return reportAs(result, "Editor - IncrParamAction", instance, argument);
}

}  // namespace input
