// The choice lists: small menus over the screen (bandwidth, demodulation,
// attenuator, AFC, detector) that their own key opens and steps to the
// next choice the receiver takes (extension/sessions/choice_steps.cpp); the
// knob steps a list through its editor. The key that opened a list is its
// first step; the end of every step gives the operator another 2 s, and a
// list left alone that long is stopped by a timer message through queue 0.
// While a step waits for the receiver (behind a CW measurement) no time-out
// runs: a list built only once the measurement has ended, as its editor
// waits for the receiver too, stands its 2 s from then. A knob step that
// the list's editor holds meanwhile holds the time-out as it falls due,
// and the list stands 2 s from the step's end.
// Any other key closes the list and is kept, to be replayed once the menu
// module has taken the list down. A list's key page that outlived its list
// leaves the stack at the next key, which goes on to the automaton below it
// instead of coming back.

#include <algorithm>
#include <array>

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/protection/password_editor.h"
#include "extension/sessions/choice_steps.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/session_calls.h"
#include "extension/sessions/sessions.h"
#include "input/editing/editor_machine.h"
#include "input/keys/character.h"
#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "kernel/machines/automaton.h"
#include "screens/navigation/menu.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kInitPopupMenuName{kExtensionSource, "Extension - Init Popup Menu"};
constexpr OperationName kControlKeyName{kExtensionSource, "Extension - Control Key To Popup Editor"};
constexpr OperationName kModifyAndResetTimeName{kExtensionSource, "Extension - modifyAndResetTime"};
constexpr OperationName kStopMenuForwardKeyName{kExtensionSource, "Extension - stopMenuForwardKey"};

constexpr Instance kTimeoutQueue = 0;
constexpr std::uint16_t kTimeoutTicks = 200;  // 2 s of 10 ms ticks
constexpr std::uint8_t kTimeoutKind = 0x81;
constexpr std::int16_t kTimeoutValue = -2;
constexpr CallIdentifier kStopMenuAnswer{kExtensionModule, 32};
constexpr CallIdentifier kCharacterGetGroupId{input::kCharacterModule, 14};
// Pages that are left one menu up instead of being stopped; a list's timer
// runs on over them.
constexpr std::array<std::int16_t, 2> kClimbedMenus{15, 19};
// The instance that names the box setting or deleting the password.
constexpr std::int16_t kPasswordBox = kSpecialInstance;

// The time-out: a call of menu_stopSession on the list, posted by the timer.
MemoryBlock timeoutMessage = staticBlock(kTimeoutKind, kTimeoutValue);

Result timedOut(Instance queue, Argument);

Result armTimeout(std::uint16_t ticks) {
    AgencyTimerRequest timer{ticks, TimerKind::singleCall, timedOut, kTimeoutQueue, kNoArgument};
    const Result r = agency_setTime(kTimerList, argumentOf(&timer));
    if (isFailure(r)) return r;
    extensionState().popupTimerArmed = true;
    return kDone;
}

// The knob steps a list through its editor, which waits in the midst of
// the step for the receiver's answers to its check and its placing. A
// notice of the editor waits for the user instead, and holds nothing.
bool knobStepUnderWay() {
    const std::int16_t editor = extensionState().popupEditor;
    return editor != kNone && sessionCalls().editorState(editor) >= input::kEditorEventStates &&
           !sessionCalls().editorAsksUser(editor);
}

// The timer's own call, so that the list knows whether its timer still
// runs: a post that fails is tried again at the next tick. A knob step
// under way is looked at every tick until it has ended, and the list's
// 2 s start again from there.
Result timedOut(Instance queue, Argument) {
    ExtensionState& state = extensionState();
    if (knobStepUnderWay()) {
        state.popupKnobStepHeld = true;
        return armTimeout(1);
    }
    if (state.popupKnobStepHeld) {
        state.popupKnobStepHeld = false;
        return armTimeout(kTimeoutTicks);
    }
    Argument message = dataAddressOf(timeoutMessage);
    const Result r = queue_post(queue, argumentOf(&message));
    if (!isFailure(r)) state.popupTimerArmed = false;
    return r;
}

AgencyTimerKey timeoutTimer() { return {timedOut, kTimeoutQueue, kNoArgument}; }

Result stopTimeout() {
    extensionState().popupKnobStepHeld = false;
    bool& armed = extensionState().popupTimerArmed;
    if (!armed) return kDone;
    armed = false;
    AgencyTimerKey key = timeoutTimer();
    const Result r = agency_removeTime(kTimerList, argumentOf(&key));
    return isFailure(r) ? r : kDone;
}

// The time-out of the list its message names, from now.
Result startTimeout() {
    if (const Result r = stopTimeout(); isFailure(r)) return r;
    return armTimeout(kTimeoutTicks);
}

// A step and the time-out after it: a step that waits for the receiver's
// answer starts the time-out as it ends (choiceStepEnded), any other at
// once.
Result stepThenTime(std::int16_t editor) {
    const Result stepped = stepChoiceList(editor);
    if (choiceStepUnderWay()) return isFailure(stepped) ? stepped : kDone;
    const Result timed = startTimeout();
    return isFailure(stepped) ? stepped : timed;
}

Result initPopupMenu(std::int16_t menu, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    SessionBlock block = readSessionBlock(argument);
    extensionState().popupMenuKey = block.firstWord();
    block.setFirstWord(screens::MenuOrderKind::push);
    const Result ordered = callRegistered(kMenuControlOrder, menu, block.argument());
    return isFailure(ordered) ? ordered : kDone;
}

// The key that opened the list is its first step, as the menu has built
// the list. The step keeps the menu waiting for nothing: it goes on in the
// answers of the receiver's checks. One list is up at a time and its
// time-out has one message: a list opened while the timer of the one
// before still runs (it runs on over a page left one menu up) takes that
// timer over, or each would post the message.
Result controlKeyToPopupEditor(std::int16_t editor, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    ExtensionState& state = extensionState();
    const screens::ControlArgument& control = recordAt<const screens::ControlArgument>(argument);
    if (control.code != 0 || state.popupMenuKey == 0) return kDone;
    state.popupMenuKey = 0;
    state.popupEditor = editor;
    if (const Result r = stopTimeout(); isFailure(r)) return r;
    writeCall(timeoutMessage, kTimeoutKind, kMenuStopSession, control.owner);
    return stepThenTime(editor);
}

Result modifyAndResetTime(std::int16_t editor) {
    // A list whose time has run out is going down with its editor: the
    // step comes too late to take.
    if (!extensionState().popupTimerArmed) return kDone;
    if (const Result r = stopTimeout(); isFailure(r)) return r;
    return stepThenTime(editor);
}

// Takes every entry of `automaton` off the automaton stacks; `left` tells
// whether there was one.
Result leaveStacks(std::int16_t automaton, bool& left) {
    constexpr std::int32_t kPresent = 0x01;
    left = false;
    for (std::size_t stack = 0; stack < kAutomatonStacks; ++stack) {
        for (std::size_t entry = automat_stackDepth(stack); entry-- > 0;) {
            const std::int32_t held = automat_stackEntry(stack, entry);
            if (static_cast<std::int16_t>(held & 0xFFFF) != automaton || ((held >> 16) & kPresent) == 0) continue;
            AutomatonStackChange change{0, 0, static_cast<std::int16_t>(stack), static_cast<std::int16_t>(entry)};
            if (const Result r = automat_rts(kSpecialInstance, argumentOf(&change)); isFailure(r)) return r;
            left = true;
        }
    }
    return kDone;
}

// A list taken down without its key page (by its time-out, a screen change
// or a box over it) would have every key close it again and be replayed to
// the same page without end: the page leaves the stack and the kept key is
// replayed once, to what is on top now, with no order to the menu.
Result dropStalePage(std::int16_t menu, bool& dropped) {
    dropped = false;
    if (extensionServices().menuBuilt(menu)) return kDone;
    if (const Result r = leaveStacks(extensionServices().menuKeyPage(menu), dropped); isFailure(r) || !dropped) {
        return r;
    }
    return extension_stopMenuAnswer(kNone, kNoArgument);
}

// The key to replay, by its code: a softkey that climbs out of a page hands
// on the key code alone, with its operation index where a key event has
// its group, and replayed as it stands it would be the digit 0.
Result keptKey(const SessionBlock& block, input::KeyEvent& key) {
    key = block.keyEvent();
    if (key.keyCode == 0 || key.keyGroup == input::KeyGroup::roll) return kDone;
    input::KeyGroupQuery query{key.keyCode, 0, 0};
    if (const Result r = callRegistered(kCharacterGetGroupId, kWholeModule, argumentOf(&query)); isFailure(r)) {
        key = {};
        return r;
    }
    key.keyGroup = query.group;
    key.index = query.index;
    return kDone;
}

// A box over a page whose softkey labels stay in sight (instance -4: the
// box that sets or deletes the password, which one automaton serves with
// the lock box) closes and hands the key on to the page; the lock box
// keeps the keys.
Result stopMenuForwardKey(std::int16_t menu, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (menu == kPasswordBox) menu = passwordBoxUp();
    if (menu == kNone) return kDone;
    SessionBlock block = readSessionBlock(argument);
    if (const Result r = keptKey(block, extensionState().savedKeyEvent); isFailure(r)) return r;
    const bool climbed = std::find(kClimbedMenus.begin(), kClimbedMenus.end(), menu) != kClimbedMenus.end();
    if (!climbed) {
        bool dropped = false;
        if (const Result r = dropStalePage(menu, dropped); isFailure(r) || dropped) return r;
        if (const Result r = stopTimeout(); isFailure(r)) return r;
    }
    // The menu's answer comes here, not to the caller: a caller that named
    // no answer routine of its own (a softkey) must not be told to wait for
    // it, or it would hold the keys for good.
    const bool callerWaits = block.answer().answerRoutine != kNobodyAnswered;
    block.setAnswerRoutine(kStopMenuAnswer);
    extensionState().savedKeyClimbs = climbed;
    const Result r = climbed ? callRegistered(kMenuUp, screens::MenuOrderKind::up, block.argument())
                             : callRegistered(kMenuStopSession, menu, block.argument());
    if (isFailure(r)) extensionState().savedKeyClimbs = false;
    return r == kAnswerFollows && !callerWaits ? kDone : r;
}

}  // namespace

Result choiceStepEnded() { return startTimeout(); }

Result extension_initPopupMenu(Instance instance, Argument argument) {
    return report(initPopupMenu(instance, argument), kInitPopupMenuName, instance, argument);
}

Result extension_controlKeyToPopupEditor(Instance instance, Argument argument) {
    return report(controlKeyToPopupEditor(instance, argument), kControlKeyName, instance, argument);
}

Result extension_modifyAndResetTime(Instance instance, Argument argument) {
    return report(modifyAndResetTime(instance), kModifyAndResetTimeName, instance, argument);
}

Result extension_stopMenuForwardKey(Instance instance, Argument argument) {
    return report(stopMenuForwardKey(instance, argument), kStopMenuForwardKeyName, instance, argument);
}

}  // namespace extension
