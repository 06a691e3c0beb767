// The state actions of the softkeys' machine: they redraw a key's label for
// its new display code, ask the state parameter, keep the group in step,
// write or step the value parameter, start, stop, suspend, resume, hide,
// reveal or break the application of the current operation, restore the
// label after an operation that did not go through, and finish the
// operation by answering its caller. The answers of the applications come
// back through softkey_processAnswer.

#include <algorithm>

#include "graphics/windows/window.h"
#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/operation_argument.h"
#include "screens/navigation/softkey_state.h"
#include "screens/screen_object.h"

namespace screens::softkey_internal {
namespace {

using namespace kernel;
namespace Code = SoftkeyCode;
namespace Flag = SoftkeyFlag;
namespace Input = SoftkeyInput;
namespace Display = SoftkeyDisplay;

constexpr const char* kSource = "SOFTKEY";
constexpr OperationName kChangeImageName{kSource, "Softkey - ChangeImage"};
constexpr OperationName kQueryParamName{kSource, "Softkey - QueryParam"};
constexpr OperationName kFinishQueryName{kSource, "Softkey - FinishQueryParam"};
constexpr OperationName kUpdateGroupName{kSource, "Softkey - UpdateGroup"};
constexpr OperationName kIncrementName{kSource, "Softkey - IncrementValueParam"};
constexpr OperationName kDecrementName{kSource, "Softkey - DecrementValueParam"};
constexpr OperationName kStartName{kSource, "Softkey - StartApplication"};
constexpr OperationName kHideName{kSource, "Softkey - HideApplication"};
constexpr OperationName kRevealName{kSource, "Softkey - RevealApplication"};
constexpr OperationName kSuspendName{kSource, "Softkey - SuspendApplication"};
constexpr OperationName kResumeName{kSource, "Softkey - ResumeApplication"};
constexpr OperationName kStopName{kSource, "Softkey - StopApplication"};
constexpr OperationName kBreakName{kSource, "Softkey - BreakApplication"};
constexpr OperationName kTestName{kSource, "Softkey - Call TEST or CLOSE DESTRUCTOR"};
constexpr OperationName kAbortName{kSource, "Softkey - Abort"};
constexpr OperationName kFinishName{kSource, "Softkey - FinishOperation"};
constexpr OperationName kShowErrorName{kSource, "Softkey - ShowError"};
constexpr OperationName kProcessAnswerName{kSource, "Softkey - ProcessAnswer"};

constexpr std::uint8_t kInt16Type = 3;
constexpr std::uint8_t kShowTextSlot = 21;
// A label constructed with this kind gets its text from a separate write straight after, as
// changeImage and abortOperation do for keys with a text base.
constexpr std::int16_t kKeepParameterKind = 10;
constexpr std::int16_t kPlainConstructKind = 2;
constexpr std::uint8_t kActionOrder = 10;
constexpr CallIdentifier kShowUserError{37, 5};
constexpr std::int16_t kInputNotAllowed = 115;
constexpr std::int16_t kAcceptanceError = 150;
constexpr std::int8_t kNoDisplay = -1;
constexpr std::int16_t kBodyWindow = 0;
// A label that is not installed answers a Select with this code; the busy
// display of a key without per-state texts does without it.
constexpr Result kLabelNotInstalled = 2315;

// What the time-out of an operation hands BreakOperation: an argument of
// its own, which nobody answers.
const AutomatonCallArgs kTimeoutBreak{kNone, kNone, {}, {kNobodyAnswered, kSoftkeyModule, kNone, 0}, kDrawAndShow};

// Bundles what an action needs of one key. Since `s` is a reference, an action that takes a `const
// Key&` still changes the key's stored state.
struct Key {
    Instance instance;
    const SoftkeyDefinition& d;
    SoftkeyState& s;
};
// Looks the key up without a check of its own, so the entry points that take an instance from
// outside call isKey first.
Key keyAt(Instance key) { return {key, definitionOf(key), stateOf(key)}; }

// Moves the machine without a context. Actions report their outcome this way; enter, which carries
// the context, serves the answer handlers and those actions that have already recognized an
// earlier input.
Result recognize(const Key& k, std::uint8_t input) { return machine_recognize(machineTable(), k.s.machine, input); }
Result enter(const Key& k, std::uint8_t input) {
    return machine_enter(machineTable(), k.s.machine, input, contextOf(k.instance), kNoArgument);
}
// A failure of the machine outranks the action's own result. Otherwise the result passes through
// unchanged, so that a kAnswerFollows still reaches whoever started the operation.
Result recognizeAndReturn(const Key& k, std::uint8_t input, Result result = kDone) {
    const Result r = recognize(k, input);
    return isFailure(r) ? r : result;
}

// ---- The label ----

bool hasLabel(const Key& k) { return k.d.labelInstance != kNone; }
bool perStateTexts(const Key& k) { return any(k.d.flags, Flag::perStateTexts); }
bool hasTextBase(const Key& k) { return k.d.textBase != kNone; }
// With a text base, construct and select change the label's state only, and the text write that
// follows brings the key's real drawing mode. Without one no text write follows, so the mode goes
// out here.
std::uint8_t textMode(const Key& k) { return hasTextBase(k) ? kStateOnly : k.s.mode; }
// The same choice for the busy display, but made by the per-state texts: without them the text
// does not change with the state, so no text write would draw the label.
std::uint8_t flagMode(const Key& k) { return perStateTexts(k) ? kStateOnly : k.s.mode; }

// Display codes and text offsets are numbered differently: active is display 5 but text 1, so a
// base of 200 gives 201. Hidden and unknown codes have no text and yield -1.
std::int16_t textOffset(std::int8_t display) {
    switch (display) {
    case Display::idle: return 0;
    case Display::active: return 1;
    case Display::busy: return 2;
    case Display::suspendedActive: return 3;
    case Display::suspendedIdle: return 4;
    default: return -1;
    }
}

// The display of a resting state whose label is shown (odd states).
std::int8_t restingDisplay(std::uint16_t state) {
    constexpr std::array<std::int8_t, 4> kShown{Display::idle, Display::active, Display::suspendedActive,
                                                Display::suspendedIdle};
    // Halving drops the odd bit: state 1 gives idle, 3 active, 5 suspended active and 7 suspended
    // idle. The modulo keeps the index inside the table for larger states.
    return kShown[(state / 2) % kShown.size()];
}

Result callLabel(const Key& k, std::uint8_t method, Argument argument) {
    return callRegistered({k.d.labelModule, method}, k.d.labelInstance, argument);
}

// The label stands in the window of the menu that shows the key when it
// fits there; the labels of the bottom row that a smaller window (a pop-up
// over part of the screen) cannot hold stand in window 0, the display's
// body.
std::int16_t labelWindow(const Key& k) {
    // The caller's window is held for the whole module, not for each key, so the result holds for
    // the menu call now in progress. A negative number means no window, and the body is used.
    const std::int16_t caller = module().callerWindow;
    if (caller < 0) return kBodyWindow;
    ScreenInfo label{};
    graphics::WindowInfo window{};
    // If either the label or the window cannot tell its size, nothing can be compared, and the
    // label stays with the menu's window.
    if (isFailure(callLabel(k, ScreenSlot::getScreenInfo, argumentOf(&label))) ||
        isFailure(graphics::window_getWinInfo(caller, argumentOf(&window)))) {
        return caller;
    }
    // The window's edges are inclusive, hence the 1: left 0 and right 319 make a width of 320. A
    // label at x 250 with width 70 ends exactly there and still fits.
    const int width = window.right - window.left + 1;
    const int height = window.bottom - window.top + 1;
    const bool fits = label.x >= 0 && label.y >= 0 && label.x + label.width <= width && label.y + label.height <= height;
    return fits ? caller : kBodyWindow;
}

// Turns any failure of the label into labelConstruct, so callers cannot tell a missing label from
// another fault here, as they can with selectLabel.
Result constructLabel(const Key& k, std::int8_t display, std::int16_t kind) {
    const std::int16_t window = labelWindow(k);
    // The menu brings its own window to the display once it is built; a
    // label over the body brings the body there itself, or the label of the
    // screen below stands over its key until the body changes.
    const bool overTheBody = window != module().callerWindow && textMode(k) == kDrawIntoWindow;
    // The state number is 6 plus the display code: idle constructs the label in state 6, active in
    // state 11.
    ConstructArgument a{overTheBody ? kDrawAndShow : textMode(k), window, {kNobodyAnswered, 0xFF, kNone, 0}, kind,
                        static_cast<std::uint8_t>(6 + display), kNone, -1};
    return isFailure(callLabel(k, ScreenSlot::construct, argumentOf(&a))) ? Result{Code::labelConstruct} : kDone;
}

// Hands back the label's own result untranslated, because the busy display has to tell
// kLabelNotInstalled apart from real failures.
Result selectLabel(const Key& k, std::uint8_t mode, std::int8_t display) {
    SelectArgument a{mode, static_cast<std::uint8_t>(6 + display)};
    return callLabel(k, ScreenSlot::select, argumentOf(&a));
}

// Whether the key's label stands in the display's body although its menu
// has a window of its own: a label that window could not hold, drawn over
// the labels of the screen below, which no window of its own takes away.
bool standsOverTheBody(const Key& k, ScreenInfo& place) {
    // Without a window of its own the menu shares the body, and its labels there cover nothing
    // foreign. `place` is filled only past this test, so callers may use it only after a true
    // result.
    const std::int16_t caller = module().callerWindow;
    if (caller < 0 || caller == kBodyWindow) return false;
    return !isFailure(callLabel(k, ScreenSlot::getScreenInfo, argumentOf(&place))) && place.screenState != 0 &&
           place.window == kBodyWindow;
}

// Rectangles that merely touch do not overlap: a label from x 0 with width 10 and one starting at
// x 10 fail the second comparison, 10 < 10.
bool overlaps(const ScreenInfo& a, const ScreenInfo& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The labels shown in the body under `place` are drawn again.
Result uncoverLabels(Instance gone, const ScreenInfo& place) {
    constexpr std::uint8_t kShownOnline = 3;
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) {
        const Key below = keyAt(key);
        if (key == gone || below.s.installed != kInstalled || !hasLabel(below)) continue;
        ScreenInfo label{};
        // A label that cannot report its place is skipped, while a failed redraw further down ends
        // the loop and leaves the remaining labels as they are.
        if (isFailure(callLabel(below, ScreenSlot::getScreenInfo, argumentOf(&label)))) continue;
        if (label.screenState != kShownOnline || label.window != kBodyWindow || !overlaps(label, place)) continue;
        std::uint8_t mode = kDrawAndShow;
        if (isFailure(callLabel(below, ScreenSlot::show, argumentOf(&mode)))) return Code::labelSelect;
    }
    return kDone;
}

// A label over the body is erased as it goes, and what it covered comes
// back; any other goes with its menu's window.
Result destructLabel(const Key& k) {
    // The place has to be read before the destruct, as uncoverLabels needs the rectangle the label
    // filled while it was still shown.
    ScreenInfo place{};
    const bool overBody = standsOverTheBody(k, place);
    // Over the body the label must be erased at once, whatever mode the key was called with;
    // elsewhere the key's own mode is enough.
    std::uint8_t mode = overBody ? kDrawAndShow : k.s.mode;
    if (isFailure(callLabel(k, ScreenSlot::destruct, argumentOf(&mode)))) return Code::labelDestruct;
    return overBody ? uncoverLabels(k.instance, place) : kDone;
}

Result writeLabelText(const Key& k, std::int16_t text) {
    return isFailure(showLabelText(k.instance, text)) ? Result{Code::labelText} : kDone;
}

// The label's text for a display code: per-state texts add the display's
// offset to the text base.
Result labelTextFor(const Key& k, std::int8_t display, std::int16_t& text) {
    // Keys without per-state texts keep the base for every display. The result may be unusable
    // when the key has no text base at all, so callers ask hasTextBase before they write it.
    text = k.d.textBase;
    if (!perStateTexts(k)) return kDone;
    if (display == Display::hidden) {
        text = kNone;
        return kDone;
    }
    // A display code without an offset would otherwise select the text just before the base, which
    // belongs to something else.
    if (textOffset(display) < 0) return Code::unexpected;
    text = static_cast<std::int16_t>(k.d.textBase + textOffset(display));
    return kDone;
}

// The label leaves the busy display for the display of the operation.
Result endBusyDisplay(const Key& k) {
    // The machine has not yet taken the answer when this runs, so displayCode still tells which
    // display the operation leads to. A hidden key has nothing to select, and only its flag is
    // cleared.
    const std::int8_t display = displayCode(k.instance);
    if (hasLabel(k) && display != Display::hidden && display != kNoDisplay) {
        const Result r = selectLabel(k, flagMode(k), display);
        if (isFailure(r) && r != kLabelNotInstalled) return Code::labelSelect;
        if (perStateTexts(k) && hasTextBase(k)) {
            if (const Result t = writeLabelText(k, static_cast<std::int16_t>(k.d.textBase + textOffset(display))); t != kDone) {
                return t;
            }
        }
    }
    // Reached only when the label has followed; after a failed select or text write the key still
    // counts as busy.
    k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::busy);
    return kDone;
}

// ---- Parameters ----

Result readValue(std::int16_t parameter, std::uint16_t element, std::int16_t& value) {
    // `value` is written only on success, so a caller's preset survives a failed read. The store's
    // own code is replaced by getValue.
    const ParameterValue read = readScreenParameter(parameter, element);
    if (isFailure(read.result)) return Code::getValue;
    value = read.value;
    return kDone;
}

// Places the value; with `send` the receiver is told. The write asks for no
// answer: an answer would reach the key at rest and start it again.
Result writeValue(std::int16_t parameter, std::uint16_t element, std::int16_t value, bool send, bool update) {
    // The store receives the address of the local `value`, so the record is good only for the
    // duration of this call.
    paramdb::ParameterPlaceAccess place{kInt16Type, kNone, 0, element, &value, 0, 0};
    const Result placed = update ? paramdb::parameter_place_update(parameter, argumentOf(&place))
                                 : paramdb::parameter_place(parameter, argumentOf(&place));
    if (isFailure(placed)) return placed;
    if (!send) return kDone;
    // Sends one element, beginning at `element`. If the transfer fails, the value has already been
    // placed, and the failure is returned without taking it back.
    paramdb::ParameterTransferOrder transfer{{kNobodyAnswered, kSoftkeyModule, kNone, 0}, element, 1, 0};
    const Result sent = paramdb::parameter_transfer(parameter, argumentOf(&transfer));
    return isFailure(sent) ? sent : kDone;
}

// ---- Applications ----

const SoftkeyOperation* operationAt(const Key& k, int index) {
    if (k.d.operations == nullptr || index < 0 || index >= k.d.operationCount) return nullptr;
    return &k.d.operations[index];
}
// An entry that leaves its instance at kNone shares the key's default; wordOf treats the operation
// word in the same way.
Instance instanceOf(const Key& k, const SoftkeyOperation& op) {
    return op.instance == kNone ? k.d.defaultInstance : op.instance;
}
std::int16_t wordOf(const Key& k, const SoftkeyOperation& op) {
    return op.operationWord == kNone ? k.d.defaultOperationWord : op.operationWord;
}

// The answer address a call to the key's application carries: the key's
// answer handler, or nobody where `wanted` is false.
StoredAnswerAddress answerAddressOf(const Key& k, std::uint16_t tag, bool wanted = true) {
    const std::uint32_t routine =
        wanted ? storedRoutine({kSoftkeyModule, kSoftkeyAnswerSlot}) : kStoredNobodyAnswered;
    return storedAnswerAddress(routine, kSoftkeyModule, k.instance, tag);
}

// A one-shot operation is over once its start returns, and the
// applications that such keys start (editors, boxes that their own keys
// close) answer nobody: only an operation that keeps its key active asks to
// be told when its application ends.
bool staysActive(const Key& k, const SoftkeyOperation& op) {
    return !any(k.d.flags, Flag::oneShot) && op.flags != kOneShotOperation;
}

// Packs the record a start receives. For a one-shot the answer address names nobody, although the
// tag is still filled in.
OperationArgumentBytes argumentFor(const Key& k, const SoftkeyOperation& op, std::int16_t callerValue,
                                   std::uint8_t index, std::uint16_t tag) {
    const StoredAnswerAddress answer = answerAddressOf(k, tag, staysActive(k, op));
    return writeOperationArgument({wordOf(k, op), k.s.owner, callerValue, index, answer, k.s.mode});
}

// For methods that take a record of their own, such as prepare and control; the argument is passed
// on as it is.
Result callApplication(const Key& k, const SoftkeyOperation& op, std::uint8_t method, Argument argument) {
    return callRegistered({op.module, method}, instanceOf(k, op), argument);
}
// An operation gets the whole record of a key's call, as from the key
// automata: the editor and the groupings read its fields, not the bytes.
Result callApplication(const Key& k, const SoftkeyOperation& op, std::uint8_t method,
                       const OperationArgumentBytes& bytes) {
    // The unpacked record lives on the stack, so an application must copy whatever it wants to
    // keep after the call returns.
    AutomatonCallArgs call = AutomatonCallArgs::fromPacked(bytes);
    return callApplication(k, op, method, argumentOf(&call));
}

// Queues the answer on the agency's list instead of calling the handler directly. When this runs,
// the machine has yet to take input 2, and an answer handled now would meet it in the wrong state.
// The record is shared by the whole module.
Result deferAnswer(const Key& k) {
    AgencyWorkItem work{softkey_processAnswer, k.instance, argumentOf(&module().deferredAnswer), {}};
    return agency_addList(kCurrentInstance, argumentOf(&work));
}

Result showBusy(const Key& k) {
    // Set before the label is touched, so the answer stays owed even if the busy display fails.
    k.s.keyFlags |= KeyFlag::answerOwed;
    if (hasLabel(k)) {
        const Result r = selectLabel(k, flagMode(k), Display::busy);
        if (isFailure(r) && (perStateTexts(k) || r != kLabelNotInstalled)) return Code::labelSelect;
        if (perStateTexts(k) && hasTextBase(k)) {
            // 2 is the busy text's offset from textOffset: a base of 200 shows text 202.
            if (const Result t = writeLabelText(k, static_cast<std::int16_t>(k.d.textBase + 2)); t != kDone) return t;
        }
    }
    // Tells doneAnswer that a busy display has to be ended once the answer arrives.
    k.s.keyFlags |= KeyFlag::busy;
    return kDone;
}

// The operation index after an application was stopped or broken.
void stepIndexBack(const Key& k) {
    // With three operations, index 1 goes back to 0, but index 2, the last, becomes kNoOperation.
    // A key with a single operation therefore ends up with none.
    k.s.operationIndex = k.s.operationIndex == k.d.operationCount - 1 ? kNoOperation
                                                                      : static_cast<std::int8_t>(k.s.operationIndex - 1);
}

// Releases the key input the key holds back and answers its caller when
// an answer is owed: the end of every operation.
Result releaseAndAnswer(const Key& k) {
    // Each flag is cleared before its call, so neither the release nor the answer is given twice,
    // even when the call fails or leads back to this key. The input is released first, and a
    // failure there leaves the answer owed.
    if (any(k.s.keyFlags, KeyFlag::inputHeld)) {
        k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::inputHeld);
        if (isFailure(dispatcher_enable(kSpecialInstance, kNoArgument))) return Code::enable;
    }
    if (any(k.s.keyFlags, KeyFlag::answerOwed)) {
        k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::answerOwed);
        return sendAnswer(k.instance);
    }
    return kDone;
}

// ---- The actions ----

Result changeImage(const Key& k) {
    // Compares the display the operation leads to with the one the label shows now, worked out
    // from the state the operation began in: even states are hidden, odd ones shown. The label is
    // touched only if the two differ, and is then constructed, destructed or selected.
    const std::int8_t display = displayCode(k.instance);
    std::int16_t text = kNone;
    if (const Result r = labelTextFor(k, display, text); r != kDone) return r;
    const std::uint16_t from = returnState(k.instance);
    if (from > kLastRestingState) return Code::unexpected;
    const std::int8_t unchanged = from % 2 == 0 ? std::int8_t{Display::hidden} : restingDisplay(from);
    if (hasLabel(k) && display != unchanged) {
        if (display < 0) return Code::unexpected;
        // Coming from a hidden state there is no label to select, so it has to be constructed.
        // From idle (state 1) to active the label is selected with 11 instead.
        if (from % 2 == 0) {
            if (const Result r = constructLabel(k, display, kKeepParameterKind); r != kDone) return r;
        } else if (display == Display::hidden) {
            if (const Result r = destructLabel(k); r != kDone) return r;
        } else if (isFailure(selectLabel(k, textMode(k), display))) {
            return Code::labelSelect;
        }
        // The text comes after the construct or select, because those were told to change the
        // state only and this write does the drawing.
        if (hasTextBase(k) && display != Display::hidden) {
            if (const Result r = writeLabelText(k, text); r != kDone) return r;
        }
    }
    // Kept even when the label did not change: the increment and decrement actions write this text
    // again once the parameter has its new value.
    k.s.shownText = text;
    return recognizeAndReturn(k, 0);
}

// The request names nobody for the answer, so the key does not wait for the message to be
// dismissed.
Result showUserError(std::int16_t error) {
    UserErrorRequest request{error, {kNobodyAnswered, 0, 0, 0}, 0, {}, {}};
    return isFailure(callRegistered(kShowUserError, kSpecialInstance, argumentOf(&request))) ? Result{Code::userError}
                                                                                            : kDone;
}

Result queryParam(const Key& k) {
    // Keys without a state query take input 1 and go on without waiting.
    if (!any(k.d.flags, Flag::stateQuery)) return recognizeAndReturn(k, 1);
    const std::int16_t parameter = k.d.stateParameter;
    // The action is registered before the write, so that the receiver's change cannot arrive
    // unnoticed. finishQueryParam removes it again with the same function, instance and order.
    ActionRequest request{softkey_finishQueryParam, k.instance, kActionOrder};
    if (const Result r = paramdb::parameter_addAction(parameter, argumentOf(&request)); isFailure(r)) return r;
    k.s.keyFlags |= KeyFlag::answerOwed;
    // Element 0 carries the question, here the number of the machine's current state. Element 1
    // holds the state that finishOperation writes and followStateParameter reads.
    const Result written = writeValue(parameter, 0, static_cast<std::int16_t>(k.s.machine.current), true, false);
    // The machine moves to its waiting state before the outcome of the write is examined, so a
    // refusal can be entered below just as finishQueryParam enters a mismatch.
    if (const Result r = recognize(k, 0); isFailure(r)) return r;
    if (!isFailure(written)) return kAnswerFollows;
    // The store refused the state: the operation does not go through.
    paramdb::parameter_deleteAction(parameter, argumentOf(&request));
    if (const Result r = showUserError(kAcceptanceError); r != kDone) return r;
    return enter(k, 1);
}

// If a member of the group still has to answer, input 2 makes this key wait and the caller is told
// that the answer follows.
Result updateGroupAction(const Key& k) {
    bool memberOwesAnswer = false;
    if (const Result r = updateGroup(k.instance, memberOwesAnswer); r != kDone) return r;
    return recognizeAndReturn(k, memberOwesAnswer ? 2 : 0, memberOwesAnswer ? kAnswerFollows : kDone);
}

// A step key's next value within 0 and its upper bound.
std::int16_t wrapped(const Key& k, int value) {
    // With an upper bound of 3, a 4 becomes 0, or stays at 3 for a key that stops at the last
    // value. Going down, -1 turns into 3 for both kinds.
    if (value > k.d.value) return any(k.d.flags, Flag::stopAtLast) ? k.d.value : 0;
    if (value < 0) return k.d.value;
    return static_cast<std::int16_t>(value);
}

// A value key writes its fixed value; a step key reads the parameter first and moves it upward. A
// key that is neither takes input 1 and leaves the parameter alone.
Result incrementValueParam(const Key& k) {
    const bool step = any(k.d.flags, Flag::stepKey);
    if (!step && !any(k.d.flags, Flag::valueKey)) return recognizeAndReturn(k, 1);
    std::int16_t value = k.d.value;
    if (step) {
        if (const Result r = readValue(k.d.valueParameter, k.d.valueElement, value); r != kDone) return r;
        // Computed as an int and brought into range afterwards. Both flags can apply in one pass:
        // from 1 with a bound of 3 the value goes to 3, from 2 it reaches 4 and is wrapped.
        int next = value;
        if (any(k.d.flags, Flag::write)) ++next;
        if (any(k.d.flags, Flag::stepWithCounter) && k.s.operationCounter >= 0) {
            ++next;
            // Must come before the index is overwritten below: the counter takes the old index,
            // and the index then takes the new value.
            k.s.operationCounter = k.s.operationIndex;
        }
        value = wrapped(k, next);
        k.s.operationIndex = static_cast<std::int8_t>(value);
    }
    if (any(k.d.flags, Flag::write | Flag::stepWithCounter)) {
        // A key that is both step and value key places the value without telling the receiver; the
        // others send it too.
        const bool send = !(step && any(k.d.flags, Flag::valueKey));
        if (const Result r = writeValue(k.d.valueParameter, k.d.valueElement, value, send, true); r != kDone) return r;
    }
    if (hasLabel(k)) {
        if (const Result r = writeLabelText(k, k.s.shownText); r != kDone) return r;
    }
    return recognizeAndReturn(k, 0);
}

Result decrementValueParam(const Key& k) {
    // Stepping back applies to step keys with at most one operation. On a restart or a destruct
    // the value stays where it is, and input 1 reports that nothing was changed.
    const bool skip = !any(k.d.flags, Flag::stepKey) || k.s.lastInput == Input::restart ||
                      k.s.lastInput == Input::destruct || k.d.operationCount > 1;
    if (skip) return recognizeAndReturn(k, 1);
    std::int16_t value = 0;
    if (const Result r = readValue(k.d.valueParameter, k.d.valueElement, value); r != kDone) return r;
    // The counterpart of the increment: each flag takes off one, and the range is applied after
    // each step. From 0 with a bound of 3, the first step gives 3 and a second gives 2.
    if (any(k.d.flags, Flag::write)) value = wrapped(k, value - 1);
    if (any(k.d.flags, Flag::stepWithCounter) && k.s.operationIndex > 0) value = wrapped(k, value - 1);
    const bool send = !any(k.d.flags, Flag::valueKey);
    if (const Result r = writeValue(k.d.valueParameter, k.d.valueElement, value, send, true); r != kDone) return r;
    // A key on its way to hidden has no label that could take the text.
    if (hasLabel(k) && displayCode(k.instance) != Display::hidden) {
        if (const Result r = writeLabelText(k, k.s.shownText); r != kDone) return r;
    }
    return recognizeAndReturn(k, 0);
}

// A time-out of 0 means the operation may run without limit. Otherwise a single call to
// softkey_breakOperation is set up, carrying the module's own break record.
Result startTimeout(const Key& k) {
    if (k.d.operationTimeout == 0) return kDone;
    AgencyTimerRequest timer{k.d.operationTimeout, TimerKind::singleCall, softkey_breakOperation, k.instance,
                             argumentOf(&kTimeoutBreak)};
    return agency_setTime(0, argumentOf(&timer)) != kDone ? Result{Code::timeout} : kDone;
}

void stopTimeout(const Key& k) {
    if (k.d.operationTimeout == 0) return;
    // The timer is found by function, instance and argument together, so this must name the very
    // same kTimeoutBreak object as startTimeout did.
    AgencyTimerKey timer{softkey_breakOperation, k.instance, argumentOf(&kTimeoutBreak)};
    if (agency_removeTime(0, argumentOf(&timer)) != kDone) agency_tickList(0, kNoArgument);
}

// The input the application's result of a start leads to; a refusal counts
// as an application that did not start.
std::uint8_t startInput(const Key& k, const SoftkeyOperation& op, Result& result, std::int8_t indexBefore) {
    switch (result) {
    case kGoesOnLater:
        return 2;
    case kAnswerFollows:
        return 2;
    case 8:
        k.s.operationIndex = kNoOperation;
        result = kDone;
        return 1;
    default:
        break;
    }
    if (isFailure(result)) {
        // The start had already moved the index on to the new operation; a refusal puts the old
        // one back, so the next press tries the same operation again.
        k.s.operationIndex = indexBefore;
        return 1;
    }
    if (any(k.d.flags, Flag::oneShot)) {
        k.s.operationIndex = kNoOperation;
        return 1;
    }
    if (op.flags == kOneShotOperation) {
        // Undoes the step of the start: after the one-shot entry 2 the index is 1, so a key that
        // moves through its list picks entry 2 again next time.
        --k.s.operationIndex;
        return 1;
    }
    return 0;
}

// Picks the operation, tells the group, prepares the application and starts it, then enters the
// input its result calls for. The index is moved before the calls, and startInput corrects it
// afterwards where the operation did not stay active.
Result startApplication(const Key& k) {
    if (const Result r = startTimeout(k); r != kDone) return r;
    const bool step = any(k.d.flags, Flag::stepKey);
    std::int16_t value = 0;
    if (step) {
        if (const Result r = readValue(k.d.valueParameter, k.d.valueElement, value); r != kDone) return r;
    }
    // A key without an application has nothing to call: it becomes active at once, or drops its
    // index and takes input 1 if it is one-shot.
    if (!any(k.d.flags, Flag::applicationKey)) {
        if (!any(k.d.flags, Flag::oneShot)) return recognizeAndReturn(k, 0);
        k.s.operationIndex = kNoOperation;
        return recognizeAndReturn(k, 1);
    }
    const std::int8_t indexBefore = k.s.operationIndex;
    // A step key chooses by its parameter, capped at the last entry: value 5 with three operations
    // gives index 2. Other keys take the entry after the current one, and past the end operationAt
    // answers null.
    const int index = step ? std::min<int>(value, k.d.operationCount - 1) : k.s.operationIndex + 1;
    const SoftkeyOperation* op = operationAt(k, index);
    if (op == nullptr) return Code::unexpected;
    k.s.operationIndex = static_cast<std::int8_t>(index);
    // The group hears of the start before the application is prepared, and a failure there
    // prevents the start.
    if (const Result r = informGroupMembers(k.instance, 0); isFailure(r)) return r;
    if (op->methods[OperationMethod::prepare] != kNoSoftkeyMethod) {
        // The argument is the address of the definition's data, not a copy; an operation without
        // its own falls back to the key's default.
        const auto prepare = reinterpret_cast<Argument>(op->prepareArgument != nullptr ? op->prepareArgument
                                                                                       : k.d.defaultPrepareArgument);
        const Result r = callApplication(k, *op, op->methods[OperationMethod::prepare], prepare);
        if (isFailure(r)) return r;
    }
    // The machine takes input 3 before the application is called, so that an answer given inside
    // the call finds it ready. The state reached is remembered, because a different one after the
    // call shows that such an answer came.
    if (const Result r = recognize(k, 3); isFailure(r)) return r;
    const std::uint16_t started = k.s.machine.current;
    Result result = kDone;
    if (op->methods[OperationMethod::start] != kNoSoftkeyMethod) {
        const OperationArgumentBytes argument =
            argumentFor(k, *op, k.s.callerValue, static_cast<std::uint8_t>(index), kStartAnswerTag);
        result = callApplication(k, *op, op->methods[OperationMethod::start], argument);
    }
    // An application that answered inside the call (a menu order that had
    // nothing to build) has moved the key on already: nothing is owed.
    if (k.s.machine.current != started) return isFailure(result) ? result : kDone;
    const Result refusal = isFailure(result) ? result : kDone;
    const std::uint8_t input = startInput(k, *op, result, indexBefore);
    // Both waiting results must be dealt with before input 2 is entered below: one queues the
    // key's own answer, the other shows busy until the application answers.
    if (result == kGoesOnLater) {
        if (const Result r = deferAnswer(k); isFailure(r)) return r;
    } else if (result == kAnswerFollows) {
        if (const Result r = showBusy(k); r != kDone) return r;
    }
    // A refused start enters its input 1 too, so the machine leaves the state it took before the
    // call; only after that does the refusal go back to the caller.
    const Result entered = enter(k, input);
    if (isFailure(entered)) return entered;
    return refusal != kDone ? refusal : result;
}

// 0 goes on; an application that answers later makes the key wait for it
// in the state after the action.
Result recognizeApplicationResult(const Key& k, Result result) {
    // Failures come back before any input is recognized. Otherwise the application's own result is
    // returned, so the caller still learns that an answer will follow.
    const Result parsed = parseInternalReturnCodes(k.instance, result);
    if (isFailure(parsed)) return parsed;
    const bool waits = result == kGoesOnLater || result == kAnswerFollows;
    return recognizeAndReturn(k, waits ? 2 : 0, result);
}

// Hide and reveal pass a Control call to the running application.
Result controlApplication(const Key& k, std::uint8_t code) {
    const SoftkeyOperation* op = operationAt(k, k.s.operationIndex);
    // A negative counter means no application is running, so there is nothing to hide or reveal
    // and the machine simply goes on.
    if (op == nullptr || !any(k.d.flags, Flag::applicationKey) || k.s.operationCounter < 0) {
        return recognizeAndReturn(k, 0);
    }
    const std::uint8_t method = op->methods[OperationMethod::control];
    if (method == kNoSoftkeyMethod) return Code::applicationWithoutInstance;
    // Unlike the packed operation argument, this record names the answer handler directly and uses
    // the operation index as its tag.
    ControlArgument a{code, k.s.owner, module().callerWindow,
                      {softkey_processAnswer, kSoftkeyModule, k.instance, static_cast<std::uint16_t>(k.s.operationIndex)},
                      k.s.mode, 0, 0, kNone, -1};
    const Result result = callApplication(k, *op, method, argumentOf(&a));
    if (isFailure(result)) return result;
    return recognizeApplicationResult(k, result);
}

Result suspendOrResume(const Key& k, bool suspend) {
    // The group is told even if the key has no application to suspend. The second argument is 0
    // for a resume, as for a start, and 1 for a suspend, as for a stop or break.
    if (const Result r = informGroupMembers(k.instance, suspend ? 1 : 0); isFailure(r)) return r;
    const SoftkeyOperation* op = operationAt(k, k.s.operationCounter);
    // The counter, not the index, names the running operation. An entry without a suspend or
    // resume method is passed over, and the machine goes on.
    const std::uint8_t method =
        op == nullptr ? kNoSoftkeyMethod : op->methods[suspend ? OperationMethod::suspend : OperationMethod::resume];
    if (!any(k.d.flags, Flag::applicationKey) || method == kNoSoftkeyMethod) return recognizeAndReturn(k, 0);
    const StoredAnswerAddress answer = answerAddressOf(k, static_cast<std::uint16_t>(k.s.operationCounter));
    const OperationArgumentBytes argument =
        writeOperationArgument({wordOf(k, *op), k.s.owner, 1, 0, answer, k.s.mode});
    const Result result = callApplication(k, *op, method, argument);
    if (isFailure(result)) return result;
    return recognizeApplicationResult(k, result);
}

// Stop and break share the call and the handling of its result. They differ in the method called,
// the caller value passed, when the group is told, and in that only a stop lowers the counter
// here.
Result stopOrBreak(const Key& k, bool stop) {
    // A stop with nothing running returns before the group is told, whereas a break tells the
    // group even then.
    if (stop && k.s.operationCounter < 0) return recognizeAndReturn(k, 0);
    // The stop inside a restart does not tell the group; startApplication tells it when the key
    // starts.
    if (!(stop && k.s.lastInput == Input::restart)) {
        if (const Result r = informGroupMembers(k.instance, 1); isFailure(r)) return r;
    }
    if (stop && k.s.operationIndex == kNoOperation) return recognizeAndReturn(k, 0);
    // The counter names the running operation; without one nothing runs.
    if (k.s.operationCounter < 0) return recognizeAndReturn(k, 0);
    const SoftkeyOperation* op = operationAt(k, k.s.operationCounter);
    const std::uint8_t method =
        op == nullptr ? kNoSoftkeyMethod : op->methods[stop ? OperationMethod::stop : OperationMethod::breakOff];
    // An entry without the method counts as ended at once: the index goes back, but no application
    // is called and the counter stays.
    if (method == kNoSoftkeyMethod) {
        stepIndexBack(k);
        return recognizeAndReturn(k, 0);
    }
    const StoredAnswerAddress answer = answerAddressOf(k, static_cast<std::uint16_t>(k.s.operationCounter));
    const OperationArgumentBytes argument =
        writeOperationArgument({wordOf(k, *op), k.s.owner, stop ? k.s.callerValue : std::int16_t{1}, 0, answer, k.s.mode});
    const Result result = callApplication(k, *op, method, argument);
    if (isFailure(result)) return result;
    // Done only once the application has accepted the call; a refusal above leaves the index on
    // the operation that is still running.
    stepIndexBack(k);
    std::uint8_t input = 0;
    switch (result) {
    case kDone:
        if (stop) {
            --k.s.operationCounter;
            // A destruct takes input 4 instead of 0, so the machine can tell this stop from an
            // ordinary one. The counter has already gone down to the next lower operation.
            if (k.s.lastInput == Input::destruct) input = 4;
        }
        break;
    case kGoesOnLater:
        if (const Result r = deferAnswer(k); isFailure(r)) return r;
        input = 2;
        break;
    case kAnswerFollows:
        // The application owes the key an answer, so the key in turn owes one to its caller, which
        // releaseAndAnswer or finishOperation gives later.
        k.s.keyFlags |= KeyFlag::answerOwed;
        input = 2;
        break;
    default:
        // Unlike a start, a stop or break knows no result 8; any success code not listed is
        // treated as an error.
        return Code::applicationResult;
    }
    return recognizeAndReturn(k, input, result);
}

// TEST and CLOSE DESTRUCTOR walk the operation list down to the first; the
// walk ends in the return state, so the end of the walk also releases the
// key input and answers the caller, as a finish does.
Result callTestOrCloseDestructor(const Key& k) {
    // With the counter at 1, two calls that return kDone bring it to 0 and then below, and the
    // next pass ends here.
    if (k.s.operationCounter < 0) {
        if (const Result r = releaseAndAnswer(k); isFailure(r)) return r;
        return recognizeAndReturn(k, 0);
    }
    const SoftkeyOperation* op = operationAt(k, k.s.operationCounter);
    // Every operation on the way down needs a control method; one without it ends the walk with an
    // error.
    if (op == nullptr || op->methods[OperationMethod::control] == kNoSoftkeyMethod) {
        return Code::applicationWithoutInstance;
    }
    const std::uint8_t code = k.s.lastInput == Input::test ? 6 : 7;
    ControlArgument a{code, k.s.owner, module().callerWindow,
                      {softkey_processAnswer, kSoftkeyModule, k.instance, static_cast<std::uint16_t>(k.s.operationCounter)},
                      k.s.mode, 0, 0, kNone, -1};
    const Result result = callApplication(k, *op, op->methods[OperationMethod::control], argumentOf(&a));
    if (isFailure(result)) return result;
    std::uint8_t input = 0;
    switch (result) {
    case kDone:
        --k.s.operationCounter;
        // The counter has moved to the next lower operation, and input 4 reports this step as
        // done. Result 8 leaves the counter alone and takes input 1.
        input = 4;
        break;
    case 8:
        input = 1;
        break;
    case kGoesOnLater:
        if (const Result r = deferAnswer(k); isFailure(r)) return r;
        input = 2;
        break;
    case kAnswerFollows:
        k.s.keyFlags |= KeyFlag::answerOwed;
        input = 2;
        break;
    default:
        return Code::applicationResult;
    }
    return recognizeAndReturn(k, input, result);
}

// Restores the label of the resting state the operation started from.
Result abortOperation(const Key& k) {
    const std::uint16_t from = returnState(k.instance);
    if (from > kLastRestingState) return Code::unexpected;
    if (hasLabel(k)) {
        // An even state was hidden, so a label that the operation constructed is taken away again.
        // An odd one was shown and gets its old display back: state 3 selects active with 11 and
        // writes the text at base plus 1.
        if (from % 2 == 0) {
            if (const Result r = destructLabel(k); r != kDone) return r;
        } else {
            const std::int8_t display = restingDisplay(from);
            // After a show the label has to be constructed anew in its resting display; with other
            // inputs it exists and is only selected.
            if (k.s.lastInput == Input::show) {
                const std::int16_t kind = hasTextBase(k) ? kKeepParameterKind : kPlainConstructKind;
                if (const Result r = constructLabel(k, display, kind); r != kDone) return r;
            } else if (isFailure(selectLabel(k, textMode(k), display))) {
                return Code::labelSelect;
            }
            if (hasTextBase(k)) {
                const std::int16_t text =
                    perStateTexts(k) ? static_cast<std::int16_t>(k.d.textBase + textOffset(display)) : k.d.textBase;
                if (const Result r = writeLabelText(k, text); r != kDone) return r;
            }
        }
    }
    // The caller is told of an abort, except when the start of a key without an application ends
    // here; then the answer kind stays as it was.
    if (k.s.lastInput != Input::start || any(k.d.flags, Flag::applicationKey)) k.s.answerKind = AnswerKind::aborted;
    return recognizeAndReturn(k, 0);
}

// The key follows its state parameter when the receiver shows another
// state than the operation ends with.
Result followStateParameter(const Key& k, std::int8_t display, bool& followed) {
    followed = false;
    if (!any(k.d.flags, Flag::stateQuery)) return kDone;
    std::int16_t value = 0;
    // Element 1 is the state reported by the receiver. If it matches the display the operation
    // ends with, the finish goes on as usual.
    if (const Result r = readValue(k.d.stateParameter, 1, value); r != kDone) return r;
    if (value == stateValueOf(display)) return kDone;
    const std::uint8_t input = inputOfStateValue(value);
    if (input == 0xFF) return Code::unexpected;
    followed = true;
    if (const Result r = recognize(k, input); isFailure(r)) return r;
    // If the new input leads straight to rest, no further action will finish the key, so the input
    // is released and the caller answered here. Otherwise the flags stay set for later.
    return currentState(k.instance) <= kLastRestingState ? releaseAndAnswer(k) : kDone;
}

Result finishOperation(const Key& k) {
    const bool stacking = any(k.d.flags, Flag::stacking);
    // A stop, or the start of another member, ends the key's whole sequence unless it stacks its
    // operations. A destruct ends it for stacking keys as well.
    if (((k.s.lastInput == Input::stop || k.s.lastInput == Input::memberStarted) && !stacking) ||
        k.s.lastInput == Input::destruct) {
        k.s.operationIndex = kNoOperation;
    }
    // Read before the machine moves on, because the state parameter below has to receive the
    // display this operation leads to.
    const std::int8_t display = displayCode(k.instance);
    bool followed = false;
    if (const Result r = followStateParameter(k, display, followed); r != kDone || followed) return r;
    // Only the key input is released here. releaseAndAnswer would answer too early, since the
    // state parameter has yet to be written and the answer may still be replaced.
    if (any(k.s.keyFlags, KeyFlag::inputHeld)) {
        k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::inputHeld);
        if (isFailure(dispatcher_enable(kSpecialInstance, kNoArgument))) return Code::enable;
    }
    const bool hasStateParameter = k.d.stateParameter != kNone;
    // The action on the state parameter is added once and noted in the watching flag, so later
    // finishes do not register it again. A hide does not begin the watch.
    if (k.s.lastInput != Input::hide && hasStateParameter && !any(k.s.keyFlags, KeyFlag::watching)) {
        ActionRequest request{softkey_changedByParam, k.instance, kActionOrder};
        if (const Result r = paramdb::parameter_addAction(k.d.stateParameter, argumentOf(&request)); isFailure(r)) {
            return r;
        }
        k.s.keyFlags |= KeyFlag::watching;
    }
    // After a break, an index above 0 means that earlier operations remain, so the key goes back
    // to active and not to idle.
    if (k.s.lastInput == Input::breakOff && k.s.operationIndex > 0) k.s.lastInput = Input::stateActive;
    // Recognizes the input that began the operation, not a 0 or 1, so the machine can choose the
    // resting state by it. It must run before lastInput is cleared.
    if (const Result r = recognize(k, k.s.lastInput); isFailure(r)) return r;
    if (hasStateParameter && stateValueOf(display) >= 0) {
        std::int16_t value = stateValueOf(display);
        // With several operations the index goes into the low bits: state value 1 with index 2
        // gives 1 * 4 + 2 = 6. A key without an operation counts as index 0.
        if (k.d.operationCount > 1) value = static_cast<std::int16_t>((value << 2) | std::max<int>(k.s.operationIndex, 0));
        if (const Result r = writeValue(k.d.stateParameter, 1, value, true, false); r != kDone) return r;
    }
    k.s.lastInput = kNoInput;
    // An application that ended with a construct answer has its stored answer put in place of the
    // key's own. The owed flag is dropped with it, so the send below does not take place.
    if (any(k.s.keyFlags, KeyFlag::constructAnswer)) {
        k.s.answer = k.s.constructAnswer;
        k.s.answerKind = AnswerKind::withConstructAnswer;
        k.s.keyFlags &= static_cast<std::uint8_t>(~(KeyFlag::constructAnswer | KeyFlag::answerOwed));
    }
    if (any(k.s.keyFlags, KeyFlag::answerOwed)) {
        k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::answerOwed);
        return sendAnswer(k.instance);
    }
    return kDone;
}

// Shows the message first and then gives the key input back, so a failed message leaves the input
// held.
Result showError(const Key& k) {
    if (const Result r = showUserError(kInputNotAllowed); r != kDone) return r;
    if (any(k.s.keyFlags, KeyFlag::inputHeld)) {
        k.s.keyFlags &= static_cast<std::uint8_t>(~KeyFlag::inputHeld);
        if (isFailure(dispatcher_enable(kSpecialInstance, kNoArgument))) return Code::disable;
    }
    return recognizeAndReturn(k, 0);
}

// ---- Answers ----

bool isResting(const Key& k) { return k.s.machine.current <= kLastRestingState; }

Result doneAnswer(const Key& k, const AnswerRecord& answer, std::uint8_t& input) {
    // The application has ended, so the counter goes down for a test or closing walk too. Those
    // return early and keep the key's own answer kind.
    --k.s.operationCounter;
    input = 0;
    if (k.s.lastInput == Input::test || k.s.lastInput == Input::closeDestructor) return kDone;
    k.s.answerKind = answer.kind;
    if (answer.tag == kStartAnswerTag) {
        const SoftkeyOperation* op = operationAt(k, k.s.operationIndex);
        if (any(k.d.flags, Flag::oneShot)) {
            k.s.operationIndex = kNoOperation;
            input = 1;
        } else if (any(k.d.flags, Flag::applicationKey) && op != nullptr && op->flags == kOneShotOperation) {
            --k.s.operationIndex;
            // For a one-shot entry the index steps back. Input 1 is taken only if no operation is
            // left below; from index 2 it goes to 1 and the key stays with input 0.
            if (k.s.operationIndex == kNoOperation) input = 1;
        }
    }
    // The busy display ends before the machine takes the input, while displayCode still refers to
    // this operation.
    return any(k.s.keyFlags, KeyFlag::busy) ? endBusyDisplay(k) : kDone;
}

// Turns an application's answer into a machine input. It checks the instance and the argument
// before reading anything, corrects the counter, index and flags, and enters the machine last,
// because that may run further actions on the same state.
Result processAnswer(Instance instance, Argument argument) {
    if (!isKey(instance)) return Code::instanceInside;
    if (argument == kNoArgument) return Code::answerKind;
    const Key k = keyAt(instance);
    const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
    std::uint8_t input = 0;
    switch (answer.kind) {
    case 0:
    case AnswerKind::done:
        // A key at rest owes nobody: an answer now is a late one and must
        // not start the key again.
        if (isResting(k)) return kDone;
        if (const Result r = doneAnswer(k, answer, input); r != kDone) return r;
        break;
    case 11:
    case AnswerKind::aborted:
        if (isResting(k)) return kDone;
        // Takes back the index change of the call that was aborted: one down for a start, one up
        // for a resume. Other tags leave it alone.
        if (answer.tag == kStartAnswerTag) --k.s.operationIndex;
        if (answer.tag == kResumeAnswerTag) ++k.s.operationIndex;
        // The operation is over, so its time-out must not break whatever the key does next.
        stopTimeout(k);
        k.s.answerKind = answer.kind;
        input = 1;
        break;
    case AnswerKind::withConstructAnswer:
        // A key at rest that runs no operation (taken down with its page
        // while the application stayed) has nothing left to end.
        if (isResting(k) && k.s.operationIndex == kNoOperation) return kDone;
        // An application may end by itself only while the key stands in state 2 or 3; anywhere
        // else this answer is an error.
        if (k.s.machine.current != 2 && k.s.machine.current != 3) return Code::unexpected;
        // Makes finishOperation treat the end as a stop, which drops the operation index unless
        // the key stacks.
        k.s.lastInput = Input::stop;
        k.s.keyFlags |= KeyFlag::constructAnswer;
        // The key input is held back once per key. The flag keeps a second disable from being
        // issued, which the single enable at the finish would not undo.
        if (!any(k.s.keyFlags, KeyFlag::inputHeld)) {
            if (isFailure(dispatcher_disable(kSpecialInstance, kNoArgument))) return Code::disable;
            k.s.keyFlags |= KeyFlag::inputHeld;
        }
        input = Input::applicationEnded;
        break;
    default:
        return Code::answerKind;
    }
    return enter(k, input);
}

Result finishQueryParam(Instance instance, Argument argument) {
    if (!isKey(instance)) return Code::instanceInside;
    const Key k = keyAt(instance);
    const ActionChange& change = recordAt<const ActionChange>(argument);
    // The question lies in element 0, so changes that begin at a later element are ignored and the
    // action stays registered.
    if (change.first > 0) return kDone;
    std::int16_t value = 0;
    if (const Result r = readValue(k.d.stateParameter, 0, value); r != kDone) return r;
    ActionRequest request{softkey_finishQueryParam, instance, kActionOrder};
    // Removed before the machine goes on, so that a later query's write does not find this action
    // still registered.
    if (const Result r = paramdb::parameter_deleteAction(k.d.stateParameter, argumentOf(&request)); isFailure(r)) {
        return r;
    }
    // Input 0 if the receiver put in the state this operation leads to, otherwise 1, the same
    // input as for a refused write.
    return enter(k, value == stateValueOf(displayCode(instance)) ? 0 : 1);
}

// Makes a plain machine action out of a function on Key. Function and name are template arguments,
// so each pairing becomes a function of its own and its address fits the machine's table without
// extra data.
template <Result (*Action)(const Key&), const OperationName& Name>
Result runAction(const MachineContext* context, Argument) {
    const Instance key = keyOf(context);
    return report(Action(keyAt(key)), Name, key, kNoArgument);
}

// Going offline and being hidden share one action; the input that began the operation decides
// which code the application receives.
Result hideApplication(const Key& k) {
    return controlApplication(k, k.s.lastInput == Input::offline ? ControlCode::offline : ControlCode::hide);
}
Result revealApplication(const Key& k) {
    return controlApplication(k, k.s.lastInput == Input::online ? ControlCode::online : ControlCode::show);
}
Result suspendApplication(const Key& k) { return suspendOrResume(k, true); }
Result resumeApplication(const Key& k) { return suspendOrResume(k, false); }
Result stopApplication(const Key& k) { return stopOrBreak(k, true); }
Result breakApplication(const Key& k) { return stopOrBreak(k, false); }

}  // namespace

// Stands outside the unnamed namespace so that other softkey code can call it. The label gets a
// mode byte and a text number through a local record, and its result comes back untranslated.
Result showLabelText(Instance key, std::int16_t text) {
    const SoftkeyDefinition& d = definitionOf(key);
    struct {
        std::uint8_t mode;
        std::int16_t text;
    } request{stateOf(key).mode, text};
    return callRegistered({d.labelModule, kShowTextSlot}, d.labelInstance, argumentOf(&request));
}

// Connects the action codes of the machine table with the functions above. `none` and any value
// outside the list give kWaitingState, so the machine runs no action there. A new code needs its
// case here.
MachineAction actionOf(SoftkeyAction action) {
    switch (action) {
    case SoftkeyAction::none: return kWaitingState;
    case SoftkeyAction::finishOperation: return runAction<finishOperation, kFinishName>;
    case SoftkeyAction::abort: return runAction<abortOperation, kAbortName>;
    case SoftkeyAction::changeImage: return runAction<changeImage, kChangeImageName>;
    case SoftkeyAction::queryParam: return runAction<queryParam, kQueryParamName>;
    case SoftkeyAction::updateGroup: return runAction<updateGroupAction, kUpdateGroupName>;
    case SoftkeyAction::incrementValueParam: return runAction<incrementValueParam, kIncrementName>;
    case SoftkeyAction::startApplication: return runAction<startApplication, kStartName>;
    case SoftkeyAction::breakApplication: return runAction<breakApplication, kBreakName>;
    case SoftkeyAction::stopApplication: return runAction<stopApplication, kStopName>;
    case SoftkeyAction::decrementValueParam: return runAction<decrementValueParam, kDecrementName>;
    case SoftkeyAction::showError: return runAction<showError, kShowErrorName>;
    case SoftkeyAction::suspendApplication: return runAction<suspendApplication, kSuspendName>;
    case SoftkeyAction::resumeApplication: return runAction<resumeApplication, kResumeName>;
    case SoftkeyAction::hideApplication: return runAction<hideApplication, kHideName>;
    case SoftkeyAction::revealApplication: return runAction<revealApplication, kRevealName>;
    case SoftkeyAction::callTestOrCloseDestructor: return runAction<callTestOrCloseDestructor, kTestName>;
    }
    return kWaitingState;
}

}  // namespace screens::softkey_internal

namespace screens {

// Called with an answer record, not with a machine context, so it reports under its own name
// instead of going through runAction.
Result softkey_processAnswer(Instance instance, Argument argument) {
    return kernel::report(softkey_internal::processAnswer(instance, argument), softkey_internal::kProcessAnswerName,
                          instance, argument);
}

// Registered by address in queryParam and removed by the same address, so both places must name
// this function.
Result softkey_finishQueryParam(Instance instance, Argument argument) {
    return kernel::report(softkey_internal::finishQueryParam(instance, argument), softkey_internal::kFinishQueryName,
                          instance, argument);
}

}  // namespace screens
