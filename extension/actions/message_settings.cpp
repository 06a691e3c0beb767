// The MESSAGE page's settings applied to the notices: how long user
// warnings (notices 1, 3 and 4, display time 3) and component failures
// (notice 0, display time 2) stay up, and whether they are drawn and
// beeped at all.

#include <array>

#include "extension/actions/action_outputs.h"
#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "input/notice/notice.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kSetMessageName{kExtensionSource, "Extension - actionSetMessage"};

// Display times in 10 ms ticks.
constexpr std::int16_t kLongestDuration = 5;
constexpr std::uint16_t kUnlimited = 0xFFFF;
constexpr std::uint16_t kImmediately = 1;
// Behaviour bits: 0x04 beep, 0x08 window and text.
constexpr std::uint8_t kBeepAndShow = 0x0C;

constexpr std::uint16_t kComponentFailureTime = 2;  // display time 2
constexpr std::uint16_t kUserWarningTime = 3;       // display time 3
constexpr std::array<std::uint8_t, 1> kComponentFailureNotices{0};
constexpr std::array<std::uint8_t, 3> kUserWarningNotices{1, 3, 4};

std::uint16_t displayTime(std::int16_t duration) {
    if (duration >= kLongestDuration) return kUnlimited;
    return static_cast<std::uint16_t>(100 * duration + 100);
}

// A kind of message switched off goes at once, unseen and unheard.
Result applyTo(std::uint16_t timeNumber, std::span<const std::uint8_t> notices, bool shown, std::uint16_t time) {
    const ActionOutputs& out = actionOutputs();
    input::NoticeTimerChange times{static_cast<std::uint16_t>(1u << (timeNumber - 1)), {}};
    times.times[timeNumber - 1] = shown ? time : kImmediately;
    if (const Result r = out.setNoticeTimes(kWholeModule, argumentOf(&times)); isFailure(r)) return r;
    for (const std::uint8_t kind : notices) {
        input::NoticeBehaviourChange change{kind, shown ? kBeepAndShow : std::uint8_t{0},
                                            shown ? std::uint8_t{0} : kBeepAndShow};
        if (const Result r = out.setNoticeBehaviour(kWholeModule, argumentOf(&change)); isFailure(r)) return r;
    }
    return kDone;
}

// The beeper setting is not read: its change only applies the rule again.
Result applyMessageSettings() {
    std::int16_t duration = 0;
    std::int16_t userWarnings = 0;
    std::int16_t componentFailures = 0;
    if (const Result r = readInt16(PAR_MESSAGE_DURATION, 0, kNone, duration); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_USER_WARNING, 0, kNone, userWarnings); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_COMPONENT_FAILURE_MESSAGES, 0, kNone, componentFailures); isFailure(r)) {
        return r;
    }
    const std::uint16_t time = displayTime(duration);
    if (const Result r = applyTo(kUserWarningTime, kUserWarningNotices, userWarnings != 0, time); isFailure(r)) {
        return r;
    }
    return applyTo(kComponentFailureTime, kComponentFailureNotices, componentFailures != 0, time);
}

}  // namespace

Result extension_actionSetMessage(Instance instance, Argument argument) {
    return report(applyMessageSettings(), kSetMessageName, instance, argument);
}

}  // namespace extension
