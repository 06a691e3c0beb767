// A bandwidth or span index turned into the bandwidth or span it stands
// for. An index outside its table leaves the value as it is: nothing in the
// table belongs to it.

#include <optional>

#include "extension/rules/filter_tables.h"
#include "extension/rules/rule_steps.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using rules::RuleChange::shown;
using rules::RuleSteps;

std::int16_t valueFromIndex(std::int16_t indexParameter, std::int16_t valueParameter,
                            std::optional<std::uint32_t> (*lookUp)(std::int16_t)) {
    RuleSteps steps;
    const std::int16_t index = steps.read16(indexParameter);
    if (steps.failed()) return steps.result();
    if (const std::optional<std::uint32_t> value = lookUp(index)) steps.write32(valueParameter, 0, *value, shown);
    return steps.result();
}

}  // namespace

std::int16_t rules_bandwidthFromIndex(std::int16_t, const paramdb::DrainEvent*) {
    return valueFromIndex(PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, rules::bandwidthAt);
}

std::int16_t rules_spanFromIndex(std::int16_t, const paramdb::DrainEvent*) {
    return valueFromIndex(PAR_SPAN_INDEX, PAR_SPAN, rules::spanAt);
}

}  // namespace extension
