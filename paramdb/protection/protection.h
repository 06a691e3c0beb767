#pragma once
// Protection (framework module 53): the value rules of protected screen
// parameters. Before the screen-parameter module asks the parameter store,
// it lets the rule its descriptor names give the limits of an element, a
// default, or the verdict on a proposed value (accepted, or replaced by the
// limit it broke). A rule's terms are checked once when it is installed.
//
// The instance of Limit, GetDefault and Check is a rule number 0 to 83 (-1
// the current rule); Install and Remove also take -2 for every rule.

#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/protection/protection_rules.h"

namespace paramdb {

inline constexpr std::uint8_t kProtectionModule = 53;

namespace ProtectionCode {
inline constexpr kernel::Result orderMissing = 6310;
inline constexpr kernel::Result initNotForModule = 6311;
inline constexpr kernel::Result argumentNotAbsent = 6312;
inline constexpr kernel::Result wholeModuleInstance = 6313;
inline constexpr kernel::Result ruleNotInstalled = 6314;
inline constexpr kernel::Result notInitialised = 6315;
inline constexpr kernel::Result ruleOutOfRange = 6316;
inline constexpr kernel::Result ruleInstalled = 6317;
inline constexpr kernel::Result conversionFailed = 6330;
inline constexpr kernel::Result noDefaultTerm = 6340;
inline constexpr kernel::Result inconsistentRule = 6341;
inline constexpr kernel::Result defaultTermSyntax = 6344;
inline constexpr kernel::Result attributeNotInt16 = 6345;
inline constexpr kernel::Result verdictNotInt16 = 6346;
inline constexpr kernel::Result textNotConvertible = 6349;
inline constexpr kernel::Result limitsTermSyntax = 6352;
inline constexpr kernel::Result checkTermSyntax = 6353;
inline constexpr kernel::Result noOperation = 6399;
}  // namespace ProtectionCode

kernel::Result protection_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result protection_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result protection_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result protection_error(kernel::Instance instance, kernel::Argument argument);
// Argument: a ParameterLimitOrder. Answers 1 with the limits, 0 when the
// rule has no limits term.
kernel::Result protection_limit(kernel::Instance instance, kernel::Argument argument);
// Argument: a ParameterDefaultOrder. Answers 1 with the default.
kernel::Result protection_getDefault(kernel::Instance instance, kernel::Argument argument);
// Argument: a ParameterCheckOrder. Answers 1 with the verdict and the value
// to use, 0 when the rule has no check term.
kernel::Result protection_check(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor protectionDescriptor;

// Hands Protection the rules it installs (before Install): the stored
// rules unless another table is handed over.
void protection_useRules(const ProtectionRuleTable& rules);

}  // namespace paramdb
