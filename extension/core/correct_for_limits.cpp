// A value typed in the pop-up editor, once its limits are known: a value
// outside them is corrected to the nearer limit (marked as the special
// value where the grouping says the limit is one), converted from the unit
// it was typed in into the parameter's, and checked; an accepted value is
// placed and transferred, a refused one shown as its user error. Key input
// is held while the check is outstanding.

#include <cmath>
#include <cstring>

#include "extension/core/entry_checks.h"
#include "extension/core/popup_value.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/calculation/calculation.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kCorrectForLimitsAnswerName{kExtensionSource, "Extension - correctForLimitsAnswer"};

constexpr std::int16_t kHertz = 10;
constexpr std::int16_t kKilohertz = 11;
// Whole Hz of a value held in kHz.
constexpr std::int32_t kKilohertzPlaces = 3;
constexpr std::uint8_t kConverted = 1;
// The menu stop that replays a key held back while the value was placed.
constexpr std::uint8_t kStopMenuAnswerSlot = 32;

PopupValueRecord popupRecord{};

std::uint8_t marked(std::uint8_t attribute, std::uint8_t set, std::uint8_t cleared) {
    return static_cast<std::uint8_t>((attribute | set) & ~cleared);
}

bool takeLimits(const AnswerRecord& answer) {
    paramdb::detail::Answer reply{};
    if (answer.data == kNoAnswerData || answer.data == kEmptyLink ||
        !paramdb::detail::readAnswer(answer.data, paramdb::detail::AnswerKind::limit, reply)) {
        return false;
    }
    std::memcpy(popupRecord.limitRequest.limits.data(), reply.values.data(), popupRecord.limitRequest.limits.size());
    return true;
}

double correctedValue() {
    double lower = 0;
    double upper = 0;
    std::memcpy(&lower, popupRecord.limitRequest.limits.data(), sizeof lower);
    std::memcpy(&upper, popupRecord.limitRequest.limits.data() + sizeof lower, sizeof upper);
    using namespace ValueAttribute;
    if (popupRecord.decimalPointMark) {
        popupRecord.attribute = marked(popupRecord.attribute, upperSpecial, lowerSpecial);
        return upper;
    }
    double v = popupRecord.entered;
    if (!(v >= lower)) {
        v = lower;
        if ((popupRecord.groupingFlags & GroupingFlag::lowerIsSpecial) != 0) {
            popupRecord.attribute = marked(popupRecord.attribute, lowerSpecial, upperSpecial);
        }
    }
    if (v > upper) {
        v = upper;
        if ((popupRecord.groupingFlags & GroupingFlag::upperIsSpecial) != 0) {
            popupRecord.attribute = marked(popupRecord.attribute, upperSpecial, lowerSpecial);
        }
    }
    return v;
}

// The converted value into the result, held as the target type wants it.
Result storeResult(double v) {
    switch (popupRecord.targetType) {
    case TargetType::real:
        std::memcpy(popupRecord.result.data(), &v, sizeof v);
        return kDone;
    case TargetType::fixedPoint: {
        FixedPoint fixed{};
        std::uint8_t status = 1;
        calculation_doubleToFixpoint(&v, &fixed, &status);
        if (status != 1) return ExtensionCode::unconvertible;
        calculation_roundFixpoint(&fixed, kKilohertzPlaces, &status);
        std::memcpy(popupRecord.result.data(), &fixed, sizeof fixed);
        return kDone;
    }
    case TargetType::int16: {
        const auto i = static_cast<std::int16_t>(std::trunc(v));
        std::memcpy(popupRecord.result.data(), &i, sizeof i);
        return kDone;
    }
    default: {
        const auto i = static_cast<std::int32_t>(std::trunc(v));
        std::memcpy(popupRecord.result.data(), &i, sizeof i);
        return kDone;
    }
    }
}

std::uint16_t sizeOf(std::uint8_t type) {
    return type == TargetType::int16 ? 2 : type == TargetType::int32 ? 4 : 8;
}

Result convertIntoTarget(double v) {
    // A 64-bit fixed-point frequency in Hz is held in kHz with three places.
    if (popupRecord.targetType == TargetType::fixedPoint && popupRecord.targetUnit == kHertz) popupRecord.targetUnit = kKilohertz;
    double converted = 0;
    paramdb::UnitConversion conversion{popupRecord.targetUnit, TargetType::real, TargetType::real, &v, &converted, 0};
    const Result r = extensionServices().convertUnit(popupRecord.entryUnit, argumentOf(&conversion));
    if (isFailure(r)) return r;
    if (conversion.status != kConverted) return ExtensionCode::unconvertible;
    if (const Result stored = storeResult(converted); isFailure(stored)) return stored;
    popupRecord.value = popupRecord.result.data();
    popupRecord.valueSize = sizeOf(popupRecord.targetType);
    popupRecord.entryUnit = popupRecord.targetUnit;
    return kDone;
}

Result askCheck(std::int16_t parameter) {
    paramdb::ParameterCheckOrder& order = popupRecord.checkRequest;
    order = paramdb::ParameterCheckOrder{};
    order.answerAddress = {extension_correctForLimitsAnswer, kExtensionModule, parameter, 0};
    order.valueType = popupRecord.targetType;
    order.unit = popupRecord.targetUnit;
    order.attribute = popupRecord.attribute;
    order.element = popupRecord.element;
    order.value = popupRecord.value;
    order.length = popupRecord.valueSize;
    const Result r = extensionServices().check(parameter, argumentOf(&order));
    if (r == kAnswerFollows) {
        const Result held = holdKeyInput();
        return isFailure(held) ? held : kAnswerFollows;
    }
    if (r == kHandedBack) {
        CheckResult result = checkResultOf(order);
        AnswerRecord answer{kDone, 1, kOwnAnswerKind, reinterpret_cast<std::intptr_t>(&result)};
        return extension_correctForLimitsAnswer(parameter, argumentOf(&answer));
    }
    return isFailure(r) ? r : Result{ExtensionCode::badAnswer};
}

Result correctForLimits(std::int16_t parameter, Argument argument) {
    if (argument != kEmptyLink && argument != kNoArgument) {
        // The limits answered later: the keys that waited for them go on,
        // whatever the answer.
        if (const Result r = releaseKeyInput(); isFailure(r)) return r;
        const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
        if (isFailure(answer.result)) return answer.result;
        if (!takeLimits(answer)) return ExtensionCode::badAnswer;
    }
    if (const Result r = convertIntoTarget(correctedValue()); isFailure(r)) return r;
    return askCheck(parameter);
}

Result placeCorrected(std::int16_t parameter) {
    paramdb::ParameterPlaceAccess place{popupRecord.targetType, popupRecord.targetUnit, popupRecord.attribute, popupRecord.element,
                                        popupRecord.value, popupRecord.valueSize, 0};
    if (const Result r = extensionServices().placeUpdate(parameter, argumentOf(&place)); isFailure(r)) return r;
    const AnswerAddress stopMenu{extensionDescriptor.slots[kStopMenuAnswerSlot], kExtensionModule, parameter, 0};
    const Result r = transferElement(parameter, popupRecord.element, stopMenu);
    if (isFailure(r)) return r;
    if (r != kAnswerFollows && extensionState().savedKeyEvent.keyCode != 0) {
        AnswerRecord done{kDone, 0, kOwnAnswerKind, kNoAnswerData};
        return stopMenu.answerRoutine(parameter, argumentOf(&done));
    }
    return kDone;
}

Result correctForLimitsAnswer(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const AnswerRecord& answer = recordAt<const AnswerRecord>(argument);
    // Released before anything can fail: a failed check must not leave key
    // input held for good.
    if (answer.tag == 0) {
        if (const Result r = releaseKeyInput(); isFailure(r)) return r;
    }
    if (isFailure(answer.result)) return answer.result;
    CheckResult result{};
    if (!readCheckResult(answer, result)) return ExtensionCode::badAnswer;
    if (result.verdict == 0) return placeCorrected(parameter);
    const Result shown = showUserError(userErrorOf(result.verdict));
    return isFailure(shown) ? shown : kDone;
}

}  // namespace

PopupValueRecord& popupValueRecord() { return popupRecord; }

// Failures are returned to the pop-up stop without an entry of their own.
Result extension_correctForLimits(Instance instance, Argument argument) {
    return correctForLimits(instance, argument);
}

Result extension_correctForLimitsAnswer(Instance instance, Argument argument) {
    return report(correctForLimitsAnswer(instance, argument), kCorrectForLimitsAnswerName, instance, argument);
}

}  // namespace extension
