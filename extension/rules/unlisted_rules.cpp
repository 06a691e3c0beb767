// Rules of the set that no drain table names: derived values written into
// the store (attenuator in, test verdict), the frequency's range test, a
// check that keeps a value from going below -3, and a rule that only
// answers its event. A configuration that wants them registers them as it
// registers the listed rules.

#include <cstring>

#include "extension/rules/derived_verdicts.h"
#include "extension/rules/rule_answers.h"
#include "extension/rules/rule_steps.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using rules::RuleSteps;
using rules::RuleChange::kept;
using rules::RuleChange::shown;

constexpr std::uint32_t kFirstFrequencyOutOfRange = 3'000'000'002;
constexpr kernel::Result kFrequencyOutOfRange = 1001;
constexpr std::int16_t kLowestAccepted = -3;
constexpr std::int16_t kAnswerBelowLowest = 4;

}  // namespace

std::int16_t rules_attenuatorActive(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::int16_t attenuator = steps.read16(PAR_ATTENUATOR);
    steps.write16(PAR_ATTENUATOR_ACTIVE, 0, rules::attenuatorActiveOf(attenuator), shown);
    return steps.result();
}

std::int16_t rules_frequencyInRange(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint32_t frequency = steps.read32(PAR_FREQUENCY);
    if (!steps.failed() && frequency >= kFirstFrequencyOutOfRange) return kFrequencyOutOfRange;
    return steps.result();
}

std::int16_t rules_testResult(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::int16_t point = steps.read16(PAR_TEST_POINT);
    const std::int16_t lower = steps.read16(PAR_TEST_LIMITS, 0);
    const std::int16_t upper = steps.read16(PAR_TEST_LIMITS, 1);
    steps.write16(PAR_TEST_RESULT, 0, rules::testVerdictOf(point, lower, upper), kept);
    return steps.result();
}

std::int16_t rules_checkLowerBound(std::int16_t, const paramdb::DrainEvent* event) {
    std::int16_t proposed = 0;
    std::memcpy(&proposed, event->value, sizeof proposed);
    if (proposed < kLowestAccepted) return rules::answerCheck(*event, kAnswerBelowLowest, rules::kRefusedBelowLowest);
    return rules::answerCheck(*event, proposed, rules::kAccepted);
}

std::int16_t rules_answerOnly(std::int16_t, const paramdb::DrainEvent* event) {
    rules_sendAnswer(*event);
    return 0;
}

}  // namespace extension
