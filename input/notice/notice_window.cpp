// Registration of the notice windows: the stored call sequences 65, 64 and
// 63 install windows 27, 28 and 29 with their graphic contexts 63 to 65,
// one after the other, each answering back here when it answers later; then
// the size of context 63 is kept for the system-error drawings.

#include "graphics/draw/graphic_info.h"
#include "input/notice/notice.h"
#include "input/notice/notice_state.h"
#include "kernel/core/module_registry.h"
#include "kernel/sequences/stored_answer_address.h"
#include "kernel/sequences/stored_sequence.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr OperationName kRegisterWindowName{"NOTICE", "Notice - RegisterWindow"};

// The answer kind with which the registration answers its caller.
constexpr std::uint8_t kRegistrationAnswerKind = 0;

Result startSequence(Instance sequence) {
    AnswerAddress self{notice_registerWindow, kNoticeModule, kWholeModule, 0};
    return callRegistered(kCodeStart, sequence, argumentOf(&self));
}

// A failed registration leaves the module ready and unregistered, so that
// system errors are still shown and the registration can be tried again.
Result abandonRegistration(Result failure) {
    NoticeState& notice = noticeState();
    notice.window.stage = WindowStage::notRegistered;
    notice.state = kReady;
    return failure;
}

Result finishRegistration() {
    graphics::GraphicInfo info{};
    const Result read = callRegistered({graphics::kGraphicModule, graphics::kGraphicGetInfo}, kSystemErrorContext,
                                       argumentOf(&info));
    if (isFailure(read)) return abandonRegistration(read);
    NoticeState& notice = noticeState();
    notice.window.width = info.boundsWidth;
    notice.window.height = info.boundsHeight;
    notice.window.stage = WindowStage::registered;
    notice.state = kReady;
    if (!notice.window.answeredLater) return kDone;
    const AnswerRecord answer{kDone, notice.window.caller.tag, kRegistrationAnswerKind, kNoAnswerData};
    return answerTo(notice.window.caller, answer);
}

// Starts the sequences still to run; a sequence that answers later brings
// the registration back here when it has ended.
Result continueRegistration() {
    WindowRegistration& window = noticeState().window;
    while (window.nextSequence < kNoticeWindowSequences.size()) {
        const Result started = startSequence(kNoticeWindowSequences[window.nextSequence++]);
        if (isFailure(started)) return abandonRegistration(started);
        if (started == kAnswerFollows) {
            window.answeredLater = true;
            return kAnswerFollows;
        }
    }
    return finishRegistration();
}

Result beginRegistration(Argument argument) {
    if (!isReady()) return Code::notReady;
    NoticeState& notice = noticeState();
    notice.state = kRegisteringWindow;
    notice.window = {WindowStage::running, 0, false,
                     decodeAnswerAddress(reinterpret_cast<const std::uint8_t*>(argument)), 0, 0};
    return continueRegistration();
}

Result registerWindow(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument == kNoArgument) return Code::noArgument;
    switch (noticeState().window.stage) {
    case WindowStage::notRegistered:
        return beginRegistration(argument);
    case WindowStage::running:
        return continueRegistration();
    case WindowStage::registered:
        break;
    }
    return Code::windowRegistered;
}

}  // namespace

Result notice_registerWindow(Instance instance, Argument argument) {
    return report(registerWindow(instance, argument), kRegisterWindowName, instance, argument);
}

}  // namespace input
