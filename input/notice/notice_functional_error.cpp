// The functional error, the receiver's pending status message: screen
// parameter 3 says which user error stands in the status line, and the
// operator's answer goes back through screen parameter 5. Also the redraw
// of the shown user errors' texts.

#include "input/notice/notice_actions.h"
#include "input/notice/notice_entries.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/screen_parameters/parameter.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr OperationName kRegisterActionName{kNoticeSource, "Notice - RegisterAction"};
constexpr OperationName kShowFunctionalErrorName{kNoticeSource, "Notice - ShowFunctionalError"};
constexpr OperationName kTransferAnswerName{kNoticeSource, "Notice - TransferAnswer"};
constexpr OperationName kRedrawName{kNoticeSource, "Notice - RedrawUserError"};

// A state and its user error lie 233 apart: state 7 shows 233 + 7 = 240, and state -7 closes 233 +
// 7 = 240.
constexpr std::int16_t kFunctionalErrorBase = 233;
constexpr std::int16_t kFunctionalNotice = 0;
// Both arrays are indexed by stack, as noticeState().stacks is, so their order must follow the
// machine numbers that machineOf gives.
constexpr std::array<std::int16_t, 2> kStackContexts{kUserErrorContext, kStatusContext};
constexpr std::array<std::int16_t, 2> kStackWindows{27, 29};

// Folds every result that is no failure into kDone, so that the caller can take whatever differs
// from kDone as an error and must not look at state then.
Result readFunctionalState(std::int16_t& state) {
    ParameterReadAccess read{kValueTypeInt16, kNone, 0, static_cast<std::uint16_t>(sizeof state), 0, 0, 0, &state};
    const Result result = callRegistered(kParameterGetValue, kFunctionalErrorParameter, argumentOf(&read));
    return isFailure(result) ? result : kDone;
}

// State s above 0 shows user error 233 + s, below 0 closes 233 - s; state 0
// closes whichever functional error stands in the line.
Result showFunctionalError(Instance instance) {
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    std::int16_t state = 0;
    if (const Result read = readFunctionalState(state); read != kDone) return read;
    if (state == 0) {
        UserErrorEntry top{};
        // Without a readable top entry there is nothing to close, and the request counts as done
        // rather than failed.
        if (readTopEntry(stackOf(kFunctionalNotice), top) != kHandedBack) return kDone;
        // Turns the top entry into the closing state that the branch below undoes: number 240
        // gives 233 - 240 = -7, and 233 - (-7) is 240 again.
        state = static_cast<std::int16_t>(kFunctionalErrorBase - top.number);
    }
    if (state < 0) {
        NoticeCloseRequest close{static_cast<std::int16_t>(kFunctionalErrorBase - state)};
        return notice_closeUserError(kSpecialInstance, argumentOf(&close));
    }
    // The request names notice_transferAnswer as its answer routine; this is how the operator's
    // answer to the message later reaches transferAnswer.
    UserErrorRequest request{static_cast<std::int16_t>(kFunctionalErrorBase + state),
                             AnswerAddress{notice_transferAnswer, kNoticeModule, kWholeModule, 0}, 0, {}, {}};
    const Result shown = notice_showUserError(kSpecialInstance, argumentOf(&request));
    return isFailure(shown) ? shown : kDone;
}

// Once the message's notice has gone the message has been dealt with: the
// state goes back to 0, so that the status window names the mode again
// until the receiver shows its next message.
Result endShownMessage() {
    // Another entry still on the stack means that a notice is pending, so the state is left as it
    // is until the last one has gone. Writing 0 with the stack empty is harmless even if it runs
    // showFunctionalError again, which then finds no top entry and ends.
    if (stackOf(kFunctionalNotice)->count != 0) return kDone;
    const std::int16_t none = 0;
    paramdb::ParameterPlaceAccess place{kValueTypeInt16, kNone, 0, 0, &none, 0, 0};
    const Result placed = callRegistered(kParameterPlaceUpdate, kFunctionalErrorParameter, argumentOf(&place));
    return isFailure(placed) ? placed : kDone;
}

Result transferAnswer(Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    // The message is ended before its answer goes out. If the state cannot be put back, the answer
    // is neither placed nor transferred.
    if (const Result ended = endShownMessage(); ended != kDone) return ended;
    // The cast through eight signed bits keeps the sign: a kind whose low byte is 0xFF goes out as
    // -1, not as 255.
    const std::int16_t code = static_cast<std::int8_t>(recordAt<const AnswerRecord>(argument).kind);
    paramdb::ParameterPlaceAccess place{kValueTypeInt16, kNone, 0, 0, &code, 0, 0};
    const Result placed = callRegistered(kParameterPlaceUpdate, kFunctionalAnswerParameter, argumentOf(&place));
    if (isFailure(placed)) return placed;
    // The transfer takes the value from the parameter, so it must follow the placing above. Its
    // answer address is kNobodyAnswered: no routine here waits for the outcome.
    paramdb::ParameterTransferOrder transfer{{kNobodyAnswered, kNotAModule, kNone, 0}, 0, 1, 0};
    const Result transferred = callRegistered(kParameterTransfer, kFunctionalAnswerParameter, argumentOf(&transfer));
    return isFailure(transferred) ? transferred : kDone;
}

Result registerAction(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    ActionRequest action{notice_showFunctionalError, kSpecialInstance, 0};
    const Result added = callRegistered(kParameterAddAction, kFunctionalErrorParameter, argumentOf(&action));
    if (isFailure(added)) return added;
    ActionChange change{kFunctionalErrorParameter, 0, 1};
    // Runs the action once by hand, so that a state already standing in the parameter is handled
    // without waiting for a change. Its result is dropped; the caller learns only whether the
    // registration worked.
    notice_showFunctionalError(kSpecialInstance, argumentOf(&change));
    return added;
}

// The texts only: the arguments stand in their screen parameters already.
Result redraw(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument != kNoArgument) return Code::argumentNotNone;
    for (std::size_t index = 0; index < kNoticeMachines; ++index) {
        UserErrorEntry top{};
        // An empty stack has to be skipped here, since readTopEntry would not hand an entry back
        // and the loop would end before the other stack was redrawn.
        if (noticeState().stacks[index].header.count == 0) continue;
        if (const Result read = readTopEntry(&noticeState().stacks[index].header, top); read != kHandedBack) return read;
        // The context is emptied before the text is drawn and the window is redrawn last, so the
        // new text does not mix with the old one.
        if (const Result cleared = clearContext(kStackContexts[index]); cleared != kDone) return cleared;
        if (const Result drawn = drawUserErrorText(kStackContexts[index], top.number); drawn != kDone) return drawn;
        if (const Result shown = redrawWindow(kStackWindows[index]); shown != kDone) return shown;
    }
    return kDone;
}

}  // namespace

Result notice_registerAction(Instance instance, Argument argument) {
    return report(registerAction(instance, argument), kRegisterActionName, instance, argument);
}

// The argument is used for the report alone. The state is read afresh from the screen parameter,
// so the change record need not carry it.
Result notice_showFunctionalError(Instance instance, Argument argument) {
    return report(showFunctionalError(instance), kShowFunctionalErrorName, instance, argument);
}

Result notice_transferAnswer(Instance instance, Argument argument) {
    return report(transferAnswer(argument), kTransferAnswerName, instance, argument);
}

Result notice_redrawUserError(Instance instance, Argument argument) {
    return report(redraw(instance, argument), kRedrawName, instance, argument);
}

}  // namespace input
