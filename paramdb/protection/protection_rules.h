#pragma once
// The protection rules: for a screen parameter that names one, a rule gives
// the limits of its elements, a default, and the verdict on a proposed
// value, each by a term of the condition interpreter or by a stored call.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/protection/protection_terms.h"

namespace paramdb {

inline constexpr std::size_t kRuleCount = 84;

namespace RuleFlag {
enum : std::uint8_t {
    PerElement = 0x01,  // an order for element e > 0 goes to rule number + e
    Attribute = 0x02,   // every term yields one more result: the attribute
    DefaultCall = 0x04,
    LimitsCall = 0x08,
    CheckCall = 0x10,
    NoDefault = 0x20,
    NoLimits = 0x40,
    NoCheck = 0x80,
};
}

// The unit of a rule's values, besides a unit number and kernel::kNone.
inline constexpr std::int16_t kUnitOfTheOrder = -2;
inline constexpr std::int16_t kNoUnitConversion = -4;

// A term of a rule: a condition term, or (by the rule's flags) a stored
// call made with the order as its argument.
struct RuleTerm {
    ConditionTerm term;
    const kernel::CallTarget* call;
};

struct ProtectionRule {
    std::uint8_t flags;
    std::int16_t unit;
    RuleTerm defaultTerm;
    RuleTerm limitsTerm;
    RuleTerm checkTerm;
};

using ProtectionRuleTable = std::array<ProtectionRule, kRuleCount>;

extern const ProtectionRuleTable kProtectionRules;

// Verdicts of the stored check terms.
inline constexpr std::int16_t kVerdictAccepted = 0;
inline constexpr std::int16_t kVerdictAboveUpper = 8;
inline constexpr std::int16_t kVerdictBelowLower = 40;

}  // namespace paramdb
