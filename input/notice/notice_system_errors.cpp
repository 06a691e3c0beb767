// System errors: a ring of eight records, shown one at a time in the box
// of window 28 ("A SYSTEM ERROR OCCURRED!" and the code) until ENTER or ESC
// answers it; a shown user error is put aside meanwhile. A system error
// that finds seven waiting ends the dispatcher loop.

#include <string>

#include "input/notice/notice_actions.h"
#include "input/notice/notice_entries.h"
#include "kernel/core/dispatcher_loop.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr OperationName kShowSystemErrorName{kNoticeSource, "Notice - ShowSystemError"};
constexpr OperationName kSuspendName{kNoticeSource, "Notice - SuspendUserError"};
constexpr OperationName kProcessSystemErrorName{kNoticeSource, "Notice - ProcessSystemError"};
constexpr OperationName kResumeSystemErrorName{kNoticeSource, "Notice - ResumeSystemError"};

constexpr std::int16_t kTooManyText = 750;
constexpr std::int16_t kSystemErrorWindow = 28;

std::uint16_t nextSlot(std::uint16_t slot) { return static_cast<std::uint16_t>((slot + 1) % kSystemErrorSlots); }

bool isRingFull() {
    const SystemErrorRing& ring = noticeState().systemErrors;
    return nextSlot(ring.write) == ring.read;
}

// Text 750 lays itself out around the middle of the box.
void showTooMany() {
    const WindowRegistration& window = noticeState().window;
    clearContext(kSystemErrorContext);
    drawText(kSystemErrorContext, kTooManyText, nullptr, static_cast<std::int16_t>(window.width / 2),
             static_cast<std::int16_t>(window.height / 2));
    showWindow(kSystemErrorWindow);
}

Result offer(Argument argument) {
    SystemErrorRing& ring = noticeState().systemErrors;
    ring.records[ring.write] = recordAt<const SystemErrorRecord>(argument);
    ring.write = nextSlot(ring.write);
    const SwitchOutcome taken = switchResources(kSystemErrorNotice, Resource::input, true);
    if (isFailure(taken.result)) return taken.result;
    return feedMachine(kSystemErrorNotice, NoticeInput::systemError, argument);
}

Result showSystemError(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    if (noticeState().notices[kSystemErrorNotice].installed != kInstalled) return Code::noticeNotInstalled;
    if (isRingFull()) {
        showTooMany();
        dispatcher_exitLoopFailing(Code::ringFull, "too many system errors");
        return Code::ringFull;
    }
    const Result offered = offer(argument);
    if (!isFailure(offered)) return offered;
    initMachines();
    return offer(argument);
}

// The user error on show gives back its timer and window; it keeps the
// keys and is shown again from its start when the system errors are done.
Result suspend(const MachineContext* context) {
    StackHeader* stack = &noticeState().stacks[0].header;
    UserErrorEntry entry{};
    if (readTopEntry(stack, entry) == kHandedBack) {
        const SwitchOutcome given =
            switchResources(entry.notice, entry.resources & (Resource::timer | Resource::window), false);
        entry.resources = static_cast<std::uint16_t>(entry.resources & ~given.switched);
        if (isFailure(given.result)) return given.result;
        if (const Result written = writeTopEntry(stack, entry); written != kDone) return written;
    }
    return stepMachine(context, 0);
}

// "%{T748}" names the box's screen text; the code follows it on the line
// under the text's last, so the text is raised a little to bring that line
// inside the box's inner frame.
constexpr std::int16_t kSystemErrorTextTop = -3;

std::string systemErrorText(const SystemErrorRecord& record) {
    return "%{T" + std::to_string(record.textNumber) + "}" + std::to_string(record.code);
}

Result processSystemError(const MachineContext* context) {
    SystemErrorRing& ring = noticeState().systemErrors;
    if (const Result cleared = clearContext(kSystemErrorContext); cleared != kDone) return cleared;
    const std::string text = systemErrorText(ring.records[ring.read]);
    ring.read = nextSlot(ring.read);
    if (const Result drawn = drawText(kSystemErrorContext, kNone, text.c_str(), 0, kSystemErrorTextTop);
        drawn != kDone) {
        return drawn;
    }
    const SwitchOutcome taken = switchResources(kSystemErrorNotice, Resource::shown, true);
    if (isFailure(taken.result)) return taken.result;
    return stepMachine(context, 0);
}

Result resumeSystemError(const MachineContext* context) {
    const SystemErrorRing& ring = noticeState().systemErrors;
    return stepMachine(context, ring.read != ring.write ? 0 : 1);
}

}  // namespace

namespace detail {

Result notice_suspendUserError(const MachineContext* context, Argument argument) {
    return report(suspend(context), kSuspendName, context->instance, argument);
}

Result notice_processSystemError(const MachineContext* context, Argument argument) {
    return report(processSystemError(context), kProcessSystemErrorName, context->instance, argument);
}

Result notice_resumeSystemError(const MachineContext* context, Argument argument) {
    return report(resumeSystemError(context), kResumeSystemErrorName, context->instance, argument);
}

}  // namespace detail

Result notice_showSystemError(Instance instance, Argument argument) {
    const Result result = showSystemError(instance, argument);
    return report(result, kShowSystemErrorName, instance, argument);
}

}  // namespace input
