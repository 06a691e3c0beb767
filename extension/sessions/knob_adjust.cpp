// Knob 2 and its three thresholds. MGC, SQU and TONE each switch their
// function on and give the knob to its threshold (manual gain level,
// squelch threshold, tone threshold); the same key pressed again while the
// knob adjusts that threshold and the function is on switches it off and
// releases the knob. The switch is checked first: a refusal known at once
// changes nothing, a refusal that comes later is shown as its user error.

#include <array>
#include <optional>

#include "extension/core/entry_checks.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/sessions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/protection/protection_orders.h"

namespace extension {
namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kVarPotEditorName{kExtensionSource, "Extension - varPot Editor"};
constexpr OperationName kVarPotAnswerName{kExtensionSource, "Extension - varPot Editor Answer"};

// Screen parameter: what knob 2 adjusts (0 nothing, 1 to 3 as below).
constexpr std::int16_t kKnobTwoTarget = 242;
constexpr std::uint8_t kAnswerDone = kAnswerKindDone;
constexpr std::uint8_t kAnswerRefused = 12;

struct Threshold {
    std::int16_t parameter;
    std::int16_t switchParameter;
    std::int16_t knobTwoTarget;
};
constexpr std::array<Threshold, 3> kThresholds{{
    {PAR_MGC_LEVEL, PAR_GAIN_CONTROL_MODE, 1},
    {PAR_SQUELCH_THRESHOLD, PAR_SQUELCH_STATE, 2},
    {PAR_TONE_THRESHOLD, PAR_TONE_STATE, 3},
}};

std::optional<Threshold> thresholdOf(std::int16_t parameter) {
    for (const Threshold& t : kThresholds) {
        if (t.parameter == parameter) return t;
    }
    return std::nullopt;
}

// The check order lives until its answer: the parameter module reads it
// again when the check goes to the store.
struct SwitchCheck {
    paramdb::ParameterCheckOrder order;
    std::int16_t value;
};
SwitchCheck switchCheck{};

Result sendSwitchCheck(const Threshold& threshold, std::int16_t proposed) {
    switchCheck.value = proposed;
    switchCheck.order = paramdb::ParameterCheckOrder{};
    switchCheck.order.answerAddress = {extension_varPotEditorAnswer, kExtensionModule, threshold.parameter,
                                       static_cast<std::uint16_t>(proposed)};
    switchCheck.order.valueType = kInt16Value;
    switchCheck.order.unit = kNone;
    switchCheck.order.value = &switchCheck.value;
    switchCheck.order.length = sizeof switchCheck.value;
    return extensionServices().check(threshold.switchParameter, argumentOf(&switchCheck.order));
}

// Switches the function on and gives it the knob, or switches it off and
// releases the knob.
Result applySwitch(const Threshold& threshold, std::int16_t switchedOn) {
    if (const Result r = placeAndTransfer(threshold.switchParameter, switchedOn, kExtensionMessageTemplate);
        isFailure(r)) {
        return r;
    }
    ExtensionState& state = extensionState();
    state.varPotTarget = switchedOn != 0 ? threshold.parameter : kNone;
    return placeElement(kKnobTwoTarget, 0, switchedOn != 0 ? threshold.knobTwoTarget : 0);
}

Result varPotEditor(std::int16_t parameter, Argument argument) {
    const std::optional<Threshold> threshold = thresholdOf(parameter);
    if (!threshold) return ExtensionCode::notAThreshold;
    ExtensionState& state = extensionState();
    state.varPotSwitch = threshold->switchParameter;
    state.varPotRequest = parameter;
    state.varPotAnswer = argument == kNoArgument ? kExtensionMessageTemplate : readSessionBlock(argument).answer();
    std::int16_t switchedOn = 0;
    if (const Result r = readElement(threshold->switchParameter, 0, switchedOn); isFailure(r)) return r;
    const std::int16_t proposed = state.varPotTarget == parameter && switchedOn == 1 ? 0 : 1;
    const Result checked = sendSwitchCheck(*threshold, proposed);
    // The keys and knob steps after the key wait for the switch: a turn of
    // knob 2 queued behind MGC adjusts the level MGC gives it. A caller
    // told that the answer follows waits for it too: only one that named an
    // answer routine gets it.
    if (checked == kAnswerFollows) {
        if (const Result r = holdKeyInput(); isFailure(r)) return r;
        return state.varPotAnswer.answerRoutine == kNobodyAnswered ? kDone : checked;
    }
    if (isFailure(checked)) return checked;
    if (checked != kHandedBack) return ExtensionCode::badAnswer;
    if (switchCheck.order.verdict != 0) return kDone;
    return applySwitch(*threshold, proposed);
}

Result answerCaller(std::uint8_t kind, std::intptr_t data) {
    const AnswerAddress& caller = extensionState().varPotAnswer;
    return answerTo(caller, {kDone, caller.tag, kind, data});
}

Result varPotEditorAnswer(std::int16_t parameter, Argument argument) {
    // Released before anything can fail, so that no failure leaves the keys
    // held for good.
    if (const Result r = releaseKeyInput(); isFailure(r)) return r;
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
    if (isFailure(answer.result)) return answer.result;
    CheckResult result{};
    if (!readCheckResult(answer, result)) return ExtensionCode::badAnswer;
    if (result.verdict != 0) {
        if (const Result r = showUserError(userErrorOf(result.verdict)); isFailure(r)) return r;
        return answerCaller(kAnswerRefused, answer.data);
    }
    const std::optional<Threshold> threshold = thresholdOf(parameter);
    if (!threshold) return ExtensionCode::notAThreshold;
    if (const Result r = applySwitch(*threshold, static_cast<std::int16_t>(answer.tag)); isFailure(r)) return r;
    return answerCaller(kAnswerDone, kNoAnswerData);
}

}  // namespace

Result extension_varPotEditor(Instance instance, Argument argument) {
    return report(varPotEditor(instance, argument), kVarPotEditorName, instance, argument);
}

Result extension_varPotEditorAnswer(Instance instance, Argument argument) {
    return report(varPotEditorAnswer(instance, argument), kVarPotAnswerName, instance, argument);
}

}  // namespace extension
