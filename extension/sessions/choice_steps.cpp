// A choice list's key steps its choice on the way a settings page's choice
// key sets one: the next choice goes to the receiver's check, and an
// accepted one is placed and sent, which the list shows at once (its
// editor takes a value changed elsewhere as its own). A choice the
// receiver refuses in its present state (CW with a bandwidth too wide for
// it) is passed over: the one after it is checked in its place, so that
// the key reaches every choice the receiver takes, also one behind a
// refused choice (IQ behind CW, USB and LSB at 50 kHz). Only a step that
// finds no choice the receiver takes shows a refusal, the one its last
// check named, and leaves the list as it stands. The keys wait for the
// checks, so that no step starts while one runs.

#include "extension/sessions/choice_steps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "extension/core/entry_checks.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/protection/protection_orders.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kChoiceStepAnswerName{kExtensionSource, "Extension - choiceStepAnswer"};

// The lists by their editors: the parameter, the number of choices the list
// shows, and whether its key steps from the last choice to the first, as
// its editor steps it.
struct ChoiceList {
    std::int16_t editor;
    std::int16_t parameter;
    std::int16_t choices;
    bool wraps;
};
constexpr std::array<ChoiceList, 5> kChoiceLists{{{8, PAR_BANDWIDTH_INDEX, 12, false},
                                                  {9, PAR_DEMODULATION, 7, true},
                                                  {10, PAR_ATTENUATOR, 3, true},
                                                  {11, PAR_AFC, 2, true},
                                                  {12, PAR_DETECTOR, 3, true}}};

// The step under way (while the state names its list's parameter): the
// order lives until its answer, as the Parameter module reads it again when
// it writes the request to the store.
struct ChoiceStep {
    const ChoiceList* list = nullptr;
    std::int16_t from = 0;
    std::int16_t proposed = 0;
    std::int16_t proposals = 0;
    paramdb::ParameterCheckOrder order{};
    alignas(8) std::array<std::uint8_t, 8> value{};
};
ChoiceStep underWay;

std::optional<std::int16_t> choiceAfter(const ChoiceList& list, std::int16_t choice) {
    if (choice + 1 < list.choices) return static_cast<std::int16_t>(choice + 1);
    if (list.wraps) return std::int16_t{0};
    return std::nullopt;
}

Result takeVerdict(const CheckResult& result);

Result endStep() {
    extensionState().choiceStepParameter = kNone;
    return releaseKeyInput();
}

Result proposeNext() {
    ++underWay.proposals;
    underWay.value = {};
    std::memcpy(underWay.value.data(), &underWay.proposed, sizeof underWay.proposed);
    underWay.order = paramdb::ParameterCheckOrder{};
    underWay.order.answerAddress = {extension_choiceStepAnswer, kExtensionModule, underWay.list->parameter,
                                    static_cast<std::uint16_t>(underWay.proposed)};
    underWay.order.valueType = kInt16Value;
    underWay.order.unit = kNone;
    underWay.order.element = 0;
    underWay.order.value = underWay.value.data();
    underWay.order.length = sizeof(std::int16_t);
    const Result r = extensionServices().check(underWay.list->parameter, argumentOf(&underWay.order));
    if (r == kHandedBack) return takeVerdict(checkResultOf(underWay.order));
    if (isFailure(r)) {
        // A check that never went out is never answered.
        endStep();
        return r;
    }
    return kDone;
}

Result takeVerdict(const CheckResult& result) {
    const std::int16_t parameter = underWay.list->parameter;
    if (result.verdict == 0) {
        if (const Result r = endStep(); isFailure(r)) return r;
        return placeChecked(parameter, result);
    }
    const std::optional<std::int16_t> next = choiceAfter(*underWay.list, underWay.proposed);
    if (next && *next != underWay.from && underWay.proposals < underWay.list->choices) {
        underWay.proposed = *next;
        return proposeNext();
    }
    if (const Result r = endStep(); isFailure(r)) return r;
    return showUserError(userErrorOf(result.verdict));
}

Result choiceStepAnswer(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (extensionState().choiceStepParameter != parameter) return ExtensionCode::unknownTarget;
    const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
    CheckResult result{};
    if (isFailure(answer.result) || !readCheckResult(answer, result)) {
        if (const Result r = endStep(); isFailure(r)) return r;
        if (const Result r = choiceStepEnded(); isFailure(r)) return r;
        return isFailure(answer.result) ? answer.result : Result{ExtensionCode::badAnswer};
    }
    const Result taken = takeVerdict(result);
    if (choiceStepUnderWay()) return taken;
    const Result ended = choiceStepEnded();
    return isFailure(taken) ? taken : ended;
}

}  // namespace

Result stepChoiceList(std::int16_t editor) {
    const auto list = std::find_if(kChoiceLists.begin(), kChoiceLists.end(),
                                   [editor](const ChoiceList& l) { return l.editor == editor; });
    if (list == kChoiceLists.end()) return ExtensionCode::unknownTarget;
    if (choiceStepUnderWay()) return kDone;
    std::int16_t from = 0;
    if (const Result r = readElement(list->parameter, 0, from); isFailure(r)) return r;
    const std::optional<std::int16_t> next = choiceAfter(*list, from);
    // The last choice of a list that does not wrap: nothing follows it.
    if (!next) return kDone;
    if (const Result r = holdKeyInput(); isFailure(r)) return r;
    extensionState().choiceStepParameter = list->parameter;
    underWay.list = &*list;
    underWay.from = from;
    underWay.proposed = *next;
    underWay.proposals = 0;
    return proposeNext();
}

bool choiceStepUnderWay() { return extensionState().choiceStepParameter != kNone; }

Result extension_choiceStepAnswer(Instance instance, Argument argument) {
    return report(choiceStepAnswer(instance, argument), kChoiceStepAnswerName, instance, argument);
}

}  // namespace extension
