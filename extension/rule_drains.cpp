// The Extension's rule drains on the receiver parameters. The receiver's
// event-loop module asks for them just before it points the drains of every
// parameter at the receiver side, which replaces each of them; so in the
// complete start-up no change reaches the rules, and they take effect only
// where the receiver's drains are not registered after them.

#include <array>

#include "extension/extension.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"

namespace extension {
namespace {

struct ExtensionRule {
    std::int16_t parameter;
    paramdb::DrainCallback rule;
};

// The memory command's rule is listed twice; registering it again changes nothing.
constexpr std::array<ExtensionRule, 11> kRuleFunctionTable{{
    {PAR_MEMORY_STORE, rules_memoryStore},
    {PAR_MEMORY_RECALL, rules_memoryRecall},
    {PAR_MEMORY_COMMAND, rules_memoryCommand},
    {PAR_MEMORY_COMMAND, rules_memoryCommand},
    {PAR_DSCAN_START, rules_dscanStart},
    {PAR_DSCAN_STOP, rules_dscanStop},
    {PAR_DSCAN_CENTER, rules_dscanCenter},
    {PAR_DSCAN_SPAN, rules_dscanSpan},
    {PAR_DSCAN_MARKER_SEARCH, rules_markerSearch},
    {PAR_BANDWIDTH_INDEX, rules_bandwidthFromIndex},
    {PAR_SPAN_INDEX, rules_spanFromIndex},
}};

paramdb::Drain ruleDrain(paramdb::DrainCallback rule, std::int16_t parameter) {
    return {paramdb::DrainClass::Callback, rule, parameter, 0};
}

}  // namespace

// The store's answers are not looked at: a drain it refuses stays as it was.
Result extension_registerRuleDrains(Instance, Argument) {
    for (const ExtensionRule& entry : kRuleFunctionTable) {
        paramdb::Drain drain = ruleDrain(entry.rule, entry.parameter);
        paramdb::userbase_setValueDrain(entry.parameter, kernel::argumentOf(&drain));
    }
    paramdb::Drain check = ruleDrain(rules_checkDemodulation, PAR_DEMODULATION);
    paramdb::userbase_setCheckDrain(PAR_DEMODULATION, kernel::argumentOf(&check));
    return kernel::kDone;
}

}  // namespace extension
