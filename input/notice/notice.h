#pragma once
// Notice (module 37): the notices of the front panel. User errors are
// shown in the notice line (window 27), the functional error in the status
// line (window 29) and system errors in their box (window 28). While a
// notice is shown it holds the keys (key automaton 73 and the auxiliary key
// input), its display timer, its window and its beep; it answers its sender
// when a key or the display time ends it, and then shows again what it had
// put aside. Pending user errors wait on two stacks, system errors in a
// ring of eight; two machines of one state table run them.
//
// Notice - Init checks the stored tables and the machine's table; the
// windows are registered through the stored call sequences 65, 64 and 63;
// each user error's class prepares its window through call sequence 66, 70
// or 71 before its text is drawn.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/machines/automaton.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::UserErrorRequest;

inline constexpr std::uint8_t kNoticeModule = 37;
inline constexpr std::size_t kSystemErrorSlots = 8;

inline constexpr std::uint8_t kNoticeRegisterWindow = 3;
inline constexpr std::uint8_t kNoticeShowUserError = 5;
inline constexpr std::uint8_t kNoticeInput = 6;
inline constexpr std::uint8_t kNoticeShutDownByTimer = 7;
inline constexpr std::uint8_t kNoticeRegisterAction = 8;
inline constexpr std::uint8_t kNoticeCloseUserError = 9;
inline constexpr std::uint8_t kNoticeSetBehaviour = 10;
inline constexpr std::uint8_t kNoticeSetTimerValue = 11;

// The screen parameter whose value is the functional-error state.
inline constexpr std::int16_t kFunctionalErrorParameter = 3;
// The screen parameters of the functional error's answer, the beeper
// setting and the arguments' texts, unit texts and plain values.
inline constexpr std::int16_t kFunctionalAnswerParameter = 5;
inline constexpr std::int16_t kBeeperParameter = 141;
inline constexpr std::int16_t kArgumentTextParameter = 193;
inline constexpr std::int16_t kArgumentUnitParameter = 194;
inline constexpr std::int16_t kArgumentValueParameter = 195;
// The longest string argument of a user error.
inline constexpr std::uint16_t kLongestStringArgument = 150;
// The screen text of user error n is text n + 652.
inline constexpr std::int16_t kUserErrorTextBase = 652;
// The stored call sequences that prepare the notice windows, in the order
// of registration, and the graphic context whose size system errors use.
inline constexpr std::array<Instance, 3> kNoticeWindowSequences{65, 64, 63};
inline constexpr Instance kSystemErrorContext = 63;

namespace NoticeCode {
enum : Result {
    notReady = 4700,
    instanceNotWhole = 4701,
    passedOnAnswerKey = 4702,
    instanceNotSpecial = 4703,
    argumentNotNone = 4704,
    noArgument = 4705,
    alreadyInstalled = 4706,
    windowRegistered = 4708,
    badNotice = 4710,
    noOperation = 4711,
    ringFull = 4712,
    userErrorRange = 4713,
    userErrorAboveLast = 4714,
    systemNoticeUnanswered = 4716,
    noticeNotInstalled = 4717,
    noticeNotInstalledToRemove = 4707,
    noticeRange = 4718,
    badDuration = 4722,
    classRange = 4724,
    classNoticeRange = 4725,
    classSequence = 4726,
    windowNotRegistered = 4727,
    userErrorOnSystemNotice = 4728,
    classNamesSystemNotice = 4729,
    stringTooLong = 4730,
    sequenceNotDone = 4746,
};
}

Result notice_init(Instance instance, Argument argument);
Result notice_install(Instance instance, Argument argument);
Result notice_remove(Instance instance, Argument argument);
Result notice_error(Instance instance, Argument argument);
// Instance -2. First call: the caller's AnswerAddress in its stored form
// (9 bytes, as the start-up sequence carries it); later calls: the
// AnswerRecord of a finished sequence.
Result notice_registerWindow(Instance instance, Argument argument);
// Instance -4; argument: a kernel::SystemErrorRecord.
Result notice_showSystemError(Instance instance, Argument argument);
// Instance -4; argument: a UserErrorRequest, whose argument values are
// NumberValueItems (input/views/numview.h).
Result notice_showUserError(Instance instance, Argument argument);
// A key the notices' key automaton hands on: instance -4, argument the
// automaton's call arguments, whose value is the answer key (500 any key,
// 503 ENTER, 504 ESC).
Result notice_input(Instance instance, Argument argument);
// The timer message of a notice's display time: instance the notice, no
// argument.
Result notice_shutDownErrorByTimerRequest(Instance instance, Argument argument);
// Instance -4; argument: NoticeCloseRequest.
Result notice_closeUserError(Instance instance, Argument argument);
// Instance -2 (every installed notice of the kind but 5) or 0..5; argument:
// NoticeBehaviourChange.
Result notice_setBehaviour(Instance instance, Argument argument);
// Instance -2; argument: NoticeTimerChange.
Result notice_setTimerValue(Instance instance, Argument argument);
// Instance -4, no argument: draws the texts of the shown user errors again.
Result notice_redrawUserError(Instance instance, Argument argument);
// Test aids: show the user error of a counter ({i16 step}) and set the
// functional-error state ({i16 direction}).
Result notice_testUserError(Instance instance, Argument argument);
Result notice_testFunctError(Instance instance, Argument argument);
// Answer routines: the end of a class's call sequence (instance the
// notice), the answer of the functional error, and the test aid's answer.
Result notice_recoverEnd(Instance instance, Argument argument);
Result notice_transferAnswer(Instance instance, Argument argument);
Result notice_testUserErrorAnswer(Instance instance, Argument argument);
// Instance -2, no argument.
Result notice_registerAction(Instance instance, Argument argument);
// The action on screen parameter 3: instance -4, argument the change.
Result notice_showFunctionalError(Instance instance, Argument argument);

struct NoticeCloseRequest {
    std::int16_t userError;
};

struct NoticeBehaviourChange {
    std::uint8_t kind;
    std::uint8_t set;
    std::uint8_t clear;
};

struct NoticeTimerChange {
    std::uint16_t mask;  // bit i: display time i + 1 takes times[i]
    std::array<std::uint16_t, 3> times;
};

// The beeper's output; the beep driver's unless a test hands another.
using NoticeBeepOutput = Result (*)(std::uint16_t tone);
void notice_useBeepOutput(NoticeBeepOutput output);

extern const kernel::ModuleDescriptor noticeDescriptor;

}  // namespace input
