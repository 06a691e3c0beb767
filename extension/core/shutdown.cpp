// The Extension's part of an orderly stop: the flags and traces that must
// not come back on at the next start are set to 0, one transfer after the
// other, the knob-locked indicator is taken down with its timer, then the
// dispatcher loop of the framework process ends. A step
// whose transfer is answered later resumes as the answer of that transfer.

#include <array>

#include "extension/actions/parameter_actions.h"
#include "extension/core/services.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kShutdownName{kExtensionSource, "Extension - shutdown"};

constexpr std::array<std::int16_t, 4> kClearedAtShutdown{PAR_SPARE_FLAG_AD, PAR_SPARE_FLAG_AC,
                                                         PAR_IFPAN_TRACE_127_ENABLE, PAR_IFPAN_TRACE_63_ENABLE};

// The stop goes on whatever a transfer answered: the loop must end.
std::uint16_t stepOf(Instance instance, Argument argument) {
    if (instance != kSpecialInstance || argument == kNoArgument) return 0;
    return recordAt<const AnswerRecord>(argument).tag;
}

Result shutdownFrom(std::uint16_t step) {
    for (; step < kClearedAtShutdown.size(); ++step) {
        const std::int16_t parameter = kClearedAtShutdown[step];
        if (const Result r = placeElement(parameter, 0, 0); isFailure(r)) return r;
        const AnswerAddress next{extension_shutdown, kExtensionModule, kSpecialInstance,
                                 static_cast<std::uint16_t>(step + 1)};
        const Result r = transferElement(parameter, 0, next);
        if (isFailure(r) || r == kAnswerFollows) return r;
    }
    if (const Result r = stopLockedIndicator(); isFailure(r)) return r;
    const Result r = extensionServices().exitLoop(kWholeModule, kNoArgument);
    return isFailure(r) ? r : kDone;
}

}  // namespace

// First called with instance -2 and no answer; later as its own answer
// routine, the answer word naming the step to go on with.
Result extension_shutdown(Instance instance, Argument argument) {
    return report(shutdownFrom(stepOf(instance, argument)), kShutdownName, instance, argument);
}

}  // namespace extension
