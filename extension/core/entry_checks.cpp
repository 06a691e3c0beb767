// Checks of values the operator proposes through a key: the proposal goes to
// the parameter's check; an accepted value is placed and transferred, a
// refused one shown as the user error the check names. Key input is held
// back while the operator waits for the verdict, and every hold is matched
// by exactly one release, whichever way the check ends. The self test and
// the two scan runs are serialised instead: a request while their check
// runs is remembered and asked again when the answer comes.

#include <algorithm>
#include <cstring>
#include <optional>

#include "extension/core/entry_checks.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/screen_parameters/parameter_state.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kCheckAndPlaceName{kExtensionSource, "Extension - CheckAndPlace"};
constexpr OperationName kCheckAnswerName{kExtensionSource, "Extension - checkAnswer"};
constexpr OperationName kTransferAnswerName{kExtensionSource, "Extension - transferAnswer"};

constexpr std::size_t kRunValues = 3;

// The checks that hold key input back. The request and the answer read the
// same list: a release for a parameter whose request held nothing would
// free another holder's hold.
constexpr std::array<std::int16_t, 14> kHoldingChecks{
    PAR_DEMODULATION,          PAR_BANDWIDTH_INDEX,        PAR_DISPLAY_MENU,  PAR_SPAN_INDEX,
    PAR_DSCAN_AVERAGE_TYPE,    PAR_ANTENNA_CORRECTION,     PAR_RF_MODE,       PAR_SERIAL_MODE,
    PAR_MEASURE_MODE,          PAR_MEMORY_STORE,           PAR_MEMORY_RECALL, PAR_IFPAN_AVERAGE_TYPE,
    PAR_DSCAN_RESOLUTION_AUTO, PAR_BANDWIDTH_MEASURE_MODE};

std::optional<std::size_t> holdingIndex(std::int16_t parameter) {
    const auto at = std::find(kHoldingChecks.begin(), kHoldingChecks.end(), parameter);
    if (at == kHoldingChecks.end()) return std::nullopt;
    return static_cast<std::size_t>(at - kHoldingChecks.begin());
}

// The order of an outstanding check lives until its answer: the Parameter
// module reads it again when it writes the request to the store. One per
// holding parameter, then the self test's, then one per run value of each
// scan.
struct PendingCheck {
    paramdb::ParameterCheckOrder order;
    alignas(8) std::array<std::uint8_t, 8> value;
};
constexpr std::size_t kSelftestSlot = kHoldingChecks.size();
constexpr std::size_t kFscanSlot = kSelftestSlot + 1;
constexpr std::size_t kMscanSlot = kFscanSlot + kRunValues;
std::array<PendingCheck, kMscanSlot + kRunValues> pendingChecks{};

// The check-state word of a serialised check and its order's slot;
// nullptr when the parameter is not serialised or the run value is none of
// 0..2.
std::int16_t* serialisedWord(std::int16_t parameter, std::uint16_t runValue, std::size_t& slot) {
    ExtensionState& s = extensionState();
    if (parameter == PAR_SELFTEST) {
        slot = kSelftestSlot;
        return &s.selftestCheckState;
    }
    if (runValue >= kRunValues) return nullptr;
    if (parameter == PAR_FSCAN_RUN) {
        slot = kFscanSlot + runValue;
        return &s.fscanRunCheck[runValue];
    }
    if (parameter == PAR_MSCAN_RUN) {
        slot = kMscanSlot + runValue;
        return &s.mscanRunCheck[runValue];
    }
    return nullptr;
}

// What to check: the value, its type and unit, and the element.
struct Proposal {
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint16_t element;
    std::array<std::uint8_t, 8> value;
};

Proposal int16Proposal(std::uint16_t element, std::int16_t value, std::int16_t next = 0) {
    Proposal p{kInt16Value, kNone, element, {}};
    std::memcpy(p.value.data(), &value, sizeof value);
    std::memcpy(p.value.data() + sizeof value, &next, sizeof next);
    return p;
}

Result completeAtOnce(std::int16_t parameter, std::uint16_t word, const paramdb::ParameterCheckOrder& order) {
    CheckResult result = checkResultOf(order);
    AnswerRecord answer{kDone, word, kOwnAnswerKind, reinterpret_cast<std::intptr_t>(&result)};
    return extension_checkAnswer(parameter, argumentOf(&answer));
}

// Hands the proposal to the parameter's check: kHandedBack when it was
// decided at once (the order holds the outcome), 6 or 0 when the answer
// follows, or the failure; then nobody answers.
Result sendCheck(std::int16_t parameter, std::uint16_t word, std::size_t slot, const Proposal& proposal) {
    PendingCheck& pending = pendingChecks[slot];
    pending.value = proposal.value;
    pending.order = paramdb::ParameterCheckOrder{};
    pending.order.answerAddress = {extension_checkAnswer, kExtensionModule, parameter, word};
    pending.order.valueType = proposal.valueType;
    pending.order.unit = proposal.unit;
    pending.order.element = proposal.element;
    pending.order.value = pending.value.data();
    pending.order.length = sizeof(std::int16_t);
    return extensionServices().check(parameter, argumentOf(&pending.order));
}

// The proposal for a parameter that holds key input: some of them toggle
// their current value or keep it beside the proposal.
Result holdingProposal(std::int16_t parameter, std::int16_t v, Proposal& proposal) {
    std::int16_t current = 0;
    switch (parameter) {
    case PAR_IFPAN_AVERAGE_TYPE:
        if (const Result r = readElement(parameter, 0, current); isFailure(r)) return r;
        proposal = int16Proposal(0, v, current);
        return kDone;
    case PAR_DSCAN_RESOLUTION_AUTO: {
        const auto element = static_cast<std::uint16_t>(v);
        if (const Result r = readElement(parameter, element, current); isFailure(r)) return r;
        proposal = int16Proposal(element, static_cast<std::int16_t>(1 - current));
        return kDone;
    }
    case PAR_BANDWIDTH_MEASURE_MODE:
        if (const Result r = readElement(parameter, 0, current); isFailure(r)) return r;
        proposal = int16Proposal(0, static_cast<std::int16_t>(1 - current));
        return kDone;
    default:
        proposal = int16Proposal(0, v);
        return kDone;
    }
}

Result checkHolding(std::int16_t parameter, std::int16_t v, std::size_t slot) {
    Proposal proposal{};
    if (const Result r = holdingProposal(parameter, v, proposal); isFailure(r)) return r;
    if (const Result r = holdKeyInput(); isFailure(r)) return r;
    const auto word = static_cast<std::uint16_t>(v);
    const Result r = sendCheck(parameter, word, slot, proposal);
    if (r == kHandedBack) return completeAtOnce(parameter, word, pendingChecks[slot].order);
    if (isFailure(r)) {
        // A check that never went out is never answered: nothing else would
        // release the hold.
        releaseKeyInput();
        return r;
    }
    return kDone;
}

// While the check runs a second request only asks for a repeat.
Result checkSerialised(std::int16_t parameter, std::uint16_t word, std::int16_t& state, std::size_t slot) {
    if (state != CheckState::idle) {
        state = CheckState::repeatAsked;
        return kDone;
    }
    state = CheckState::running;
    const Result r = sendCheck(parameter, word, slot, int16Proposal(0, static_cast<std::int16_t>(word)));
    if (r == kHandedBack) return completeAtOnce(parameter, word, pendingChecks[slot].order);
    // A check that never went out is not running: the next request asks again.
    if (isFailure(r)) state = CheckState::idle;
    return isFailure(r) ? r : kDone;
}

Result checkAndPlace(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::int16_t v = firstWordOf(argument);
    if (const auto held = holdingIndex(parameter)) return checkHolding(parameter, v, *held);
    std::size_t slot = 0;
    std::int16_t* state = serialisedWord(parameter, static_cast<std::uint16_t>(v), slot);
    if (state == nullptr) return ExtensionCode::unknownTarget;
    return checkSerialised(parameter, static_cast<std::uint16_t>(v), *state, slot);
}

// What the answer of a serialised check does with its state word: true when
// the check is to be asked again.
bool advanceSerialised(std::int16_t parameter, std::int16_t& state) {
    if (parameter == PAR_SELFTEST) {
        if (state == CheckState::running) state = CheckState::idle;
        if (state != CheckState::repeatAsked) return false;
        state = CheckState::running;
        return true;
    }
    const bool repeat = state != CheckState::running;
    state = repeat ? CheckState::running : CheckState::idle;
    return repeat;
}

Result repeatCheck(std::int16_t parameter, std::uint16_t word, std::int16_t& state, const CheckResult& result) {
    std::size_t slot = 0;
    serialisedWord(parameter, word, slot);
    Proposal proposal{result.valueType, result.unit, result.element, {}};
    std::memcpy(proposal.value.data(), result.value.data(), sizeof(std::int16_t));
    const Result r = sendCheck(parameter, word, slot, proposal);
    if (r == kHandedBack) return completeAtOnce(parameter, word, pendingChecks[slot].order);
    if (isFailure(r)) state = CheckState::idle;
    return isFailure(r) ? r : kDone;
}

// A transfer of the self test asked while its check ran ends the test.
Result finishSelftestTransfer() {
    ExtensionState& s = extensionState();
    if (s.selftestCheckState != CheckState::transferAsked) return kDone;
    s.selftestCheckState = CheckState::idle;
    if (const Result r = placeElement(PAR_SELFTEST, 0, 0); isFailure(r)) return r;
    const Result r = transferElement(PAR_SELFTEST, 0, kExtensionMessageTemplate);
    return isFailure(r) ? r : kDone;
}

Result checkAnswer(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
    // The hold is released before anything can fail, so that a failed check
    // does not leave key input held for good.
    if (holdingIndex(parameter)) {
        if (const Result r = releaseKeyInput(); isFailure(r)) return r;
    }
    std::size_t slot = 0;
    std::int16_t* state = serialisedWord(parameter, answer.tag, slot);
    if (!holdingIndex(parameter) && state == nullptr) return ExtensionCode::unknownTarget;
    if (isFailure(answer.result)) {
        if (state != nullptr) *state = CheckState::idle;
        return answer.result;
    }
    CheckResult result{};
    if (!readCheckResult(answer, result)) {
        if (state != nullptr) *state = CheckState::idle;
        return ExtensionCode::badAnswer;
    }
    const bool repeat = state != nullptr && advanceSerialised(parameter, *state);
    const Result shown =
        result.verdict == 0 ? placeChecked(parameter, result) : showUserError(userErrorOf(result.verdict));
    if (isFailure(shown)) return shown;
    if (repeat) {
        if (const Result r = repeatCheck(parameter, answer.tag, *state, result); isFailure(r)) return r;
    }
    return parameter == PAR_SELFTEST ? finishSelftestTransfer() : kDone;
}

Result transferAnswer(std::int16_t parameter) {
    if (parameter != PAR_TEST_START) return ExtensionCode::unknownTarget;
    ExtensionState& s = extensionState();
    // An answer nobody counted must not take the count below 0: a negative
    // count would keep every later start from being sent.
    s.testStartCount = static_cast<std::int16_t>(std::max(0, s.testStartCount - 1));
    if (s.testStartCount < 1) return kDone;
    if (const Result r = placeElement(PAR_TEST_START, 0, 1); isFailure(r)) return r;
    const Result r = transferElement(PAR_TEST_START, 0, testStartAnswer());
    return isFailure(r) ? r : kDone;
}

}  // namespace

AnswerAddress testStartAnswer() { return {extension_transferAnswer, kExtensionModule, PAR_TEST_START, 0}; }

Result placeChecked(std::int16_t parameter, const CheckResult& result) {
    paramdb::ParameterPlaceAccess place{result.valueType, result.unit, 0, result.element, result.value.data(), 0, 0};
    if (const Result r = extensionServices().placeUpdate(parameter, argumentOf(&place)); isFailure(r)) return r;
    const Result r = transferElement(parameter, result.element, kExtensionMessageTemplate);
    return isFailure(r) ? r : kDone;
}

CheckResult checkResultOf(const paramdb::ParameterCheckOrder& order) {
    CheckResult result{static_cast<std::uint16_t>(order.verdict), order.resultValueType, order.resultUnit,
                       order.resultElement, {}};
    std::memcpy(result.value.data(), order.resultValue.data(), result.value.size());
    return result;
}

bool readCheckResult(const AnswerRecord& answer, CheckResult& result) {
    if (answer.data == kNoAnswerData || answer.data == kEmptyLink) return false;
    if (answer.kind == kOwnAnswerKind) {
        result = *reinterpret_cast<const CheckResult*>(answer.data);
        return true;
    }
    paramdb::detail::Answer reply{};
    if (!paramdb::detail::readAnswer(answer.data, paramdb::detail::AnswerKind::check, reply)) return false;
    result = {reply.flags, reply.valueType, reply.unit, reply.first, {}};
    std::memcpy(result.value.data(), reply.values.data(), result.value.size());
    return true;
}

Result extension_checkAndPlace(Instance instance, Argument argument) {
    return report(checkAndPlace(instance, argument), kCheckAndPlaceName, instance, argument);
}

Result extension_checkAnswer(Instance instance, Argument argument) {
    return report(checkAnswer(instance, argument), kCheckAnswerName, instance, argument);
}

Result extension_transferAnswer(Instance instance, Argument) {
    return report(transferAnswer(instance), kTransferAnswerName, instance, kNoArgument);
}

}  // namespace extension
