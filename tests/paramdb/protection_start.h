#pragma once
// Protection brought up on a table of rules as the start-up list brings it
// up: Init, then Install of every rule.

#include <gtest/gtest.h>

#include "paramdb/protection/protection.h"
#include "paramdb/protection/protection_rules.h"

namespace paramdb::testing {

inline void startProtection(const ProtectionRuleTable& rules = kProtectionRules) {
    protection_useRules(rules);
    ASSERT_EQ(protection_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    ASSERT_EQ(protection_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
}

}  // namespace paramdb::testing
