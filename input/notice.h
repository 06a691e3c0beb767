#pragma once
// Notice (module 37): the notices of the front panel. What is built so far
// is the system-error notice: the Translator shows every failure of a
// queued call through notice_showSystemError. The records wait in a ring of
// 8 slots (at most 7 wait behind the one on show); a system error that
// finds the ring full ends the dispatcher loop. There is no display yet:
// the notice is written as a line on standard error, and the full ring's
// screen text 750 as "SORRY, TOO MANY SYSTEM ERRORS !".

#include <cstdint>

#include "kernel/framework_call.h"
#include "kernel/module_registry.h"

namespace input {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kNoticeModule = 37;
inline constexpr std::size_t kNotices = 6;
inline constexpr std::size_t kSystemErrorSlots = 8;

namespace NoticeCode {
enum : Result {
    notReady = 4700,
    instanceNotWhole = 4701,
    instanceNotSpecial = 4703,
    argumentNotNone = 4704,
    noArgument = 4705,
    alreadyInstalled = 4706,
    badNotice = 4710,
    noOperation = 4711,
    ringFull = 4712,
};
}

Result notice_init(Instance instance, Argument argument);
Result notice_install(Instance instance, Argument argument);
Result notice_error(Instance instance, Argument argument);
// Instance -4; argument: a kernel::SystemErrorRecord.
Result notice_showSystemError(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor noticeDescriptor;

}  // namespace input
