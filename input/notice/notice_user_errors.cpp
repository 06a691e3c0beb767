// User errors and the functional error. There is no notice window yet: a
// user error is shown as one line on standard error with its screen text,
// and the notice has ended once the line is written.

#include <array>
#include <cstdio>

#include "data/sequences/notice_tables.h"
#include "input/notice/notice.h"
#include "input/notice/notice_state.h"
#include "input/text/screen_text_copy.h"
#include "kernel/machines/action_list.h"
#include "kernel/core/module_registry.h"
#include "kernel/sequences/screen_parameter_reader.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr const char* kSource = "NOTICE";
constexpr OperationName kShowUserErrorName{kSource, "Notice - ShowUserError"};
constexpr OperationName kRegisterActionName{kSource, "Notice - RegisterAction"};
constexpr OperationName kShowFunctionalErrorName{kSource, "Notice - ShowFunctionalError"};

constexpr std::uint8_t kParameterModule = 1;
constexpr CallIdentifier kParameterGetValue{kParameterModule, 26};
constexpr CallIdentifier kParameterAddAction{kParameterModule, 39};
constexpr std::uint8_t kValueTypeInt16 = 3;

// Numbers a user error may carry at all, and the functional errors.
constexpr std::int16_t kHighestErrorNumber = 999;
constexpr std::int16_t kFunctionalErrorBase = 233;

// Room for the text of one notice line.
constexpr std::size_t kNoticeTextCapacity = 240;

std::int16_t noticeOf(std::int16_t userError) {
    const std::uint16_t userErrorClass =
        romdata::kUserErrorClassTable[static_cast<std::size_t>(userError - kFirstUserError)];
    return romdata::kUserErrorClassRecords[userErrorClass].notice;
}

// The notice that shows a user error, or the refusal.
Result checkUserError(std::int16_t userError) {
    if (userError < kFirstUserError || userError > kHighestErrorNumber) return Code::userErrorRange;
    if (userError > kLastUserError) return Code::userErrorAboveLast;
    const std::int16_t notice = noticeOf(userError);
    if (notice == kSystemErrorNotice) return Code::userErrorOnSystemNotice;
    if (!isNotice(notice)) return Code::noticeRange;
    if (noticeState().notices[static_cast<std::size_t>(notice)].installed != kInstalled) {
        return Code::noticeNotInstalled;
    }
    return kDone;
}

// The line carries the text as far as Text can give it; a text that cannot
// be read leaves the number alone.
void displayUserError(std::int16_t userError) {
    std::array<char, kNoticeTextCapacity> text{};
    const ScreenTextCopy copy = copyScreenText(static_cast<Instance>(userError + kUserErrorTextBase), text);
    std::fprintf(stderr, "user error %d: %.*s\n", userError, static_cast<int>(copy.length), text.data());
    std::fflush(stderr);
}

Result showUserError(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    const std::int16_t userError = recordAt<const UserErrorRequest>(argument).userError;
    if (const Result checked = checkUserError(userError); checked != kDone) return checked;
    displayUserError(userError);
    return kDone;
}

Result readFunctionalState(std::int16_t& state) {
    ParameterReadAccess read{kValueTypeInt16, kNone, 0, static_cast<std::uint16_t>(sizeof state), 0, 0, 0, &state};
    const Result result = callRegistered(kParameterGetValue, kFunctionalErrorParameter, argumentOf(&read));
    return isFailure(result) ? result : kDone;
}

// State s above 0 shows user error 233 + s. The notice of an earlier state
// has ended with its line, so a state of 0 or below finds nothing to close.
Result showFunctionalError(Instance instance) {
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    std::int16_t state = 0;
    if (const Result read = readFunctionalState(state); read != kDone) return read;
    if (state <= 0) return kDone;
    UserErrorRequest request{static_cast<std::int16_t>(kFunctionalErrorBase + state),
                             AnswerAddress{kNobodyAnswered, kNoticeModule, kWholeModule, 0}, 0, {}, {}};
    return notice_showUserError(kSpecialInstance, argumentOf(&request));
}

Result registerAction(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    ActionRequest action{notice_showFunctionalError, kSpecialInstance, 0};
    const Result added = callRegistered(kParameterAddAction, kFunctionalErrorParameter, argumentOf(&action));
    if (isFailure(added)) return added;
    ActionChange change{kFunctionalErrorParameter, 0, 1};
    notice_showFunctionalError(kSpecialInstance, argumentOf(&change));
    return added;
}

}  // namespace

Result notice_showUserError(Instance instance, Argument argument) {
    return report(showUserError(instance, argument), kShowUserErrorName, instance, argument);
}

Result notice_registerAction(Instance instance, Argument argument) {
    return report(registerAction(instance, argument), kRegisterActionName, instance, argument);
}

Result notice_showFunctionalError(Instance instance, Argument argument) {
    return report(showFunctionalError(instance), kShowFunctionalErrorName, instance, argument);
}

}  // namespace input
