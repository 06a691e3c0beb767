// A rule term kept as a stored call: made through the Translator inside the
// running framework call, with the order as its argument.

#include "paramdb/protection/protection.h"
#include "tests/kernel/framework_fixture.h"
#include "tests/paramdb/protection_start.h"

namespace kernel::testing {
namespace {

using paramdb::ProtectionRuleTable;
namespace RuleFlag = paramdb::RuleFlag;

// Routes rule 5's limits through a stored call and follows it round: translator_call runs method
// 1, which asks protection_limit, which in turn reaches method 9 as instance 17. Method 9 returns
// kHandedBack, and that code must come back as the rule's answer. The destructor puts the stored
// rules back, even when an assertion ends the test early.
class ProtectionStoredCallTest : public FrameworkTest {
protected:
    ~ProtectionStoredCallTest() override { paramdb::protection_useRules(paramdb::kProtectionRules); }
};

TEST_F(ProtectionStoredCallTest, StoredLimitsCallGetsTheOrderAndAnswersForTheRule) {
    static const CallTarget kLimitsCall{{kTestModule, 9}, 17};
    // Static, like the call target it points to, so both outlive the test body and still exist
    // when the destructor switches the rules.
    static ProtectionRuleTable table = paramdb::kProtectionRules;
    table[5] = {RuleFlag::NoDefault | RuleFlag::LimitsCall | RuleFlag::NoCheck, kNone, {{}, nullptr},
                {{}, &kLimitsCall}, {{}, nullptr}};
    ASSERT_NO_FATAL_FAILURE(paramdb::testing::startProtection(table));

    Instance seenInstance = 0;
    Argument seenArgument = 0;
    method(9) = [&](Instance instance, Argument argument) {
        seenInstance = instance;
        seenArgument = argument;
        return kHandedBack;
    };
    paramdb::ParameterLimitOrder order{};
    Result answer = -1;
    method(1) = [&](Instance, Argument) {
        answer = paramdb::protection_limit(5, argumentOf(&order));
        return kDone;
    };
    translator_call(0, callMessage(0, 1, 0));
    EXPECT_EQ(answer, kHandedBack);
    EXPECT_EQ(seenInstance, 17);
    EXPECT_EQ(seenArgument, argumentOf(&order));
}

}  // namespace
}  // namespace kernel::testing
