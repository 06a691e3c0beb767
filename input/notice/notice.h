#pragma once
// Notice (module 37): the notices of the front panel.
//
// Built so far:
// - Init and Install, with the checks of the stored notice definitions and
//   user-error classes (input/notice/notice_table_checks.h);
// - the registration of the notice windows (RegisterWindow), which runs the
//   stored call sequences 65, 64 and 63 and keeps the size of graphic
//   context 63;
// - user errors (ShowUserError) and the functional error, the action on
//   screen parameter 3 that RegisterAction enters: there is no notice window
//   yet, so a user error is written as one line on standard error with its
//   screen text (text n + 652, read through Text). Such a notice takes no
//   keys, no timer and no beep and has ended once its line is written, so
//   it answers 0 and calls no answer routine; its arguments are not shown;
// - system errors (ShowSystemError): the Translator shows every failure of
//   a queued call here. The records wait in a ring of 8 slots (at most 7
//   wait behind the one on show); a system error that finds the ring full
//   ends the dispatcher loop. Each is a line on standard error, and the
//   full ring's screen text 750 is "SORRY, TOO MANY SYSTEM ERRORS !". The
//   one on show holds the keys (key automaton 73) until ENTER or ESC
//   answers it through Input; then the next waiting one goes on show, or
//   the keys go back;
// The other slots answer 4711 until the notice machine, its stacks and its
// resources are built.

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
inline constexpr std::uint8_t kNoticeRegisterAction = 8;

// The screen parameter whose value is the functional-error state.
inline constexpr std::int16_t kFunctionalErrorParameter = 3;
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
    noticeRange = 4718,
    badDuration = 4722,
    classRange = 4724,
    classNoticeRange = 4725,
    classSequence = 4726,
    windowNotRegistered = 4727,
    userErrorOnSystemNotice = 4728,
    classNamesSystemNotice = 4729,
};
}

Result notice_init(Instance instance, Argument argument);
Result notice_install(Instance instance, Argument argument);
Result notice_error(Instance instance, Argument argument);
// Instance -2. First call: the caller's AnswerAddress in its stored form
// (9 bytes, as the start-up sequence carries it); later calls: the
// AnswerRecord of a finished sequence.
Result notice_registerWindow(Instance instance, Argument argument);
// Instance -4; argument: a kernel::SystemErrorRecord.
Result notice_showSystemError(Instance instance, Argument argument);
// Instance -4; argument: a UserErrorRequest.
Result notice_showUserError(Instance instance, Argument argument);
// A key the notices' key automaton hands on: instance -4, argument the
// automaton's call arguments, whose value is the answer key (500 any key,
// 503 ENTER, 504 ESC).
Result notice_input(Instance instance, Argument argument);
// Instance -2, no argument.
Result notice_registerAction(Instance instance, Argument argument);
// The action on screen parameter 3: instance -4, argument the change.
Result notice_showFunctionalError(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor noticeDescriptor;

}  // namespace input
