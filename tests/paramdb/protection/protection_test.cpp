// Protection: the stored rules' limits and checks for protected screen
// parameters, the module's checks of its calls, and the refusal of
// malformed rules at installation.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "paramdb/protection/protection.h"
#include "paramdb/protection/protection_interpreter.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/paramdb/protection_start.h"
#include "tests/paramdb/term_builder.h"
#include "tests/paramdb/unit_fixture.h"

namespace paramdb::testing {
namespace {

namespace Rep = Representation;

// Puts orders to protection_check, protection_limit and protection_getDefault and reads the
// answers out of the same order objects. ProtectionTest starts protection before a test; its
// helpers build an order, which goes in as the argument, and copy the byte buffers it comes back
// with into typed values. RuleFormsTest builds on this by swapping rule 5 in a copy of the stored
// table and going through init and install again, so that both a refusal at installation and the
// answers of an installed rule can be seen.
constexpr ElementReference kAbsolute{kernel::kNone, 0, kNoReference};

// Rule numbers the screen parameters name.
constexpr Instance kMgcLevelRule = 1;
constexpr Instance kScanStartRule = 12;
constexpr Instance kScanStepRule = 14;
constexpr Instance kHfUpperFrequencyRule = 32;
constexpr Instance kAntennaIndexRule = 41;
constexpr Instance kPppAddressRule = 62;
constexpr Instance kPppAddressEditRule = 76;

// This is hertz; kilohertz is kKHz. The scan start limits read 10000 to 3000000000 in this unit
// and 0.01 to 3000 in kMHz.
constexpr std::int16_t kHz = 10;
constexpr std::int16_t kKHz = 11;
constexpr std::int16_t kMHz = 12;
constexpr std::int16_t kDbuV = 37;

class ProtectionTest : public UnitFixture {
protected:
    // The base fixture is set up before protection starts. If the start fails fatally, GoogleTest
    // skips the test body but still runs TearDown.
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startProtection());
    }

    // RuleFormsTest switches to a table that is a member of the fixture and dies with it, so the
    // stored table has to be back in use before the fixture goes.
    void TearDown() override { protection_useRules(kProtectionRules); }

    // The order keeps the pointer, so the value must outlive it. The length is sizeof(T), which a
    // text has to correct because its array includes the terminating null. The verdict starts at
    // -1 so that a check that leaves it alone can be told from one that answers.
    template <typename T>
    static ParameterCheckOrder checkOrder(std::uint8_t type, std::int16_t unit, const T* value) {
        ParameterCheckOrder order{};
        order.valueType = type;
        order.unit = unit;
        order.value = value;
        order.length = sizeof(T);
        order.reference = kAbsolute;
        order.verdict = -1;
        return order;
    }

    // The result starts at 0xFFFF, so a 0 found there later was written by the call.
    static ParameterLimitOrder limitOrder(std::uint8_t type, std::int16_t unit, std::uint16_t element = 0) {
        ParameterLimitOrder order{};
        order.valueType = type;
        order.unit = unit;
        order.element = element;
        order.reference = kAbsolute;
        order.result = 0xFFFF;
        return order;
    }

    // The limits lie in the order as raw bytes, lower before upper, in the type the order asked
    // for. T must therefore match valueType, or the bytes are misread; memcpy avoids any alignment
    // or aliasing trouble.
    template <typename T>
    static std::array<T, 2> limitsOf(const ParameterLimitOrder& order) {
        std::array<T, 2> limits{};
        std::memcpy(limits.data(), order.limits.data(), sizeof limits);
        return limits;
    }

    // As with limitsOf, T must match the value type of the order, and it must be trivially
    // copyable.
    template <typename T>
    static T resultOf(const ParameterCheckOrder& order) {
        T value;
        std::memcpy(&value, order.resultValue.data(), sizeof value);
        return value;
    }
};

TEST_F(ProtectionTest, MgcLevelIsKeptWithinItsLimits) {
    struct Case {
        std::int16_t proposed;
        std::int16_t used;
        std::int16_t verdict;
    };
    // The limits are -30 and 110, both inclusive: 120 is cut to 110 and -40 raised to -30 with a
    // verdict naming the side, while 110 and -30 themselves are accepted unchanged.
    const Case cases[] = {{120, 110, kVerdictAboveUpper}, {-40, -30, kVerdictBelowLower}, {50, 50, kVerdictAccepted},
                          {110, 110, kVerdictAccepted},  {-30, -30, kVerdictAccepted}};
    for (const Case& c : cases) {
        ParameterCheckOrder order = checkOrder(Rep::Int16, kDbuV, &c.proposed);
        order.element = 0;
        // Comes back unchanged as resultAttribute. A rule with the Attribute flag answers with an
        // attribute of its own instead, as RuleWithDefaultAndAttributes shows.
        order.attribute = 0x11;
        EXPECT_EQ(protection_check(kMgcLevelRule, kernel::argumentOf(&order)), kernel::kHandedBack) << c.proposed;
        EXPECT_EQ(resultOf<std::int16_t>(order), c.used) << c.proposed;
        EXPECT_EQ(order.verdict, c.verdict) << c.proposed;
        EXPECT_EQ(order.resultCount, 1);
        EXPECT_EQ(order.resultUnit, kDbuV);
        EXPECT_EQ(order.resultValueType, Rep::Int16);
        EXPECT_EQ(order.resultAttribute, 0x11);
    }
}

TEST_F(ProtectionTest, CheckWorksInTheRuleUnitAndAnswersInTheOrderUnit) {
    const std::int32_t tooHigh = 40000;
    ParameterCheckOrder order = checkOrder(Rep::Int32, kKHz, &tooHigh);
    ASSERT_EQ(protection_check(kHfUpperFrequencyRule, kernel::argumentOf(&order)), kernel::kHandedBack);
    // The proposed 40000 kHz is 40 MHz, above the upper limit of 30 MHz. The replacement must read
    // 30000, because the answer is due in the order's kilohertz whatever unit the rule keeps.
    EXPECT_EQ(resultOf<std::int32_t>(order), 30000);
    EXPECT_EQ(order.verdict, kVerdictAboveUpper);
    EXPECT_EQ(order.resultUnit, kKHz);
}

TEST_F(ProtectionTest, FixedPointStepBelowOneTenthIsRaisedToIt) {
    const kernel::FixedPoint tiny{0, 1000};
    ParameterCheckOrder order = checkOrder(Rep::FixedPoint, kKHz, &tiny);
    ASSERT_EQ(protection_check(kScanStepRule, kernel::argumentOf(&order)), kernel::kHandedBack);
    // The second member is a fraction in steps of 2^-31: one tenth is 214748364.8 steps, cut to
    // 214748364. The proposed 1000 steps are about 0.0000005, far below that.
    EXPECT_EQ(resultOf<kernel::FixedPoint>(order), (kernel::FixedPoint{0, 214748364}));
    EXPECT_EQ(order.verdict, kVerdictBelowLower);
}

TEST_F(ProtectionTest, ScanStartLimitsInTheWantedUnitAndType) {
    ParameterLimitOrder inMegahertz = limitOrder(Rep::Double, kMHz);
    ASSERT_EQ(protection_limit(kScanStartRule, kernel::argumentOf(&inMegahertz)), kernel::kHandedBack);
    EXPECT_NEAR(limitsOf<double>(inMegahertz)[0], 0.01, 1e-12);
    EXPECT_NEAR(limitsOf<double>(inMegahertz)[1], 3000.0, 1e-9);
    EXPECT_EQ(inMegahertz.result, 0);
    EXPECT_EQ(inMegahertz.resultUnit, kMHz);
    EXPECT_EQ(inMegahertz.resultValueType, Rep::Double);

    // The upper limit of 3000 MHz is 3000000000 Hz, which exceeds the largest signed 32-bit value,
    // 2147483647, but fits UInt32. A conversion that passes through a signed 32-bit integer would
    // break here.
    ParameterLimitOrder inHertz = limitOrder(Rep::UInt32, kHz);
    ASSERT_EQ(protection_limit(kScanStartRule, kernel::argumentOf(&inHertz)), kernel::kHandedBack);
    EXPECT_EQ(limitsOf<std::uint32_t>(inHertz), (std::array<std::uint32_t, 2>{10000, 3000000000u}));
}

TEST_F(ProtectionTest, AddressLimitsDependOnTheElement) {
    for (const Instance rule : {kPppAddressRule, kPppAddressEditRule}) {
        // Pairs of element and expected upper limit: elements 0 and 2 allow 254, element 3 stops
        // at 253. Both address rules must agree.
        for (const auto& [element, upper] : std::vector<std::array<std::int16_t, 2>>{{0, 254}, {2, 254}, {3, 253}}) {
            ParameterLimitOrder order = limitOrder(Rep::Int16, kernel::kNone, static_cast<std::uint16_t>(element));
            ASSERT_EQ(protection_limit(rule, kernel::argumentOf(&order)), kernel::kHandedBack);
            EXPECT_EQ(limitsOf<std::int16_t>(order), (std::array<std::int16_t, 2>{0, upper})) << element;
            EXPECT_EQ(order.resultElement, element);
        }
    }
}

TEST_F(ProtectionTest, AntennaIndexFollowsTheTableCount) {
    for (const double count : {7.0, 12.0}) {
        // Set after SetUp has installed the rules and changed again on the second pass, so the
        // upper limit must be read from the parameter at each call; a value kept from installation
        // would fail.
        FakeParameters::values[PAR_ANTENNA_TABLE_COUNT] = count;
        ParameterLimitOrder order = limitOrder(Rep::Int16, kernel::kNone);
        ASSERT_EQ(protection_limit(kAntennaIndexRule, kernel::argumentOf(&order)), kernel::kHandedBack);
        EXPECT_EQ(limitsOf<std::int16_t>(order)[1], count);
    }
}

TEST_F(ProtectionTest, LimitsThatCannotBeConvertedAreRefused) {
    // The same rule converts to hertz and megahertz elsewhere, so it is unit 25 that makes the
    // conversion fail here.
    ParameterLimitOrder order = limitOrder(Rep::Int16, 25);
    EXPECT_EQ(protection_limit(kScanStartRule, kernel::argumentOf(&order)), ProtectionCode::conversionFailed);
    // The unit is the one the level rule answers in, so the type alone causes this refusal:
    // numeric limits are not turned into text.
    ParameterLimitOrder text = limitOrder(Rep::Text, kDbuV);
    EXPECT_EQ(protection_limit(kMgcLevelRule, kernel::argumentOf(&text)), ProtectionCode::textNotConvertible);
}

TEST_F(ProtectionTest, StoredRulesHaveNoDefault) {
    ParameterDefaultOrder order{};
    order.reference = kAbsolute;
    EXPECT_EQ(protection_getDefault(kMgcLevelRule, kernel::argumentOf(&order)), ProtectionCode::noDefaultTerm);
    // The refusal must also leave exactly one stored label, naming the operation that was asked.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Protection - GetDefault"}));
}

TEST_F(ProtectionTest, OperationsCheckTheirCalls) {
    ParameterLimitOrder order = limitOrder(Rep::Int16, kDbuV);
    const Argument argument = kernel::argumentOf(&order);
    EXPECT_EQ(protection_limit(kernel::kWholeModule, argument), ProtectionCode::wholeModuleInstance);
    EXPECT_EQ(protection_limit(84, argument), ProtectionCode::ruleOutOfRange);
    EXPECT_EQ(protection_limit(kMgcLevelRule, kernel::kNoArgument), ProtectionCode::orderMissing);
    // Depends on the call just before it. That call named rule 1 and was refused for its missing
    // order, yet it still sets the current instance, so the limits below are those of rule 1.
    EXPECT_EQ(protection_limit(kernel::kCurrentInstance, argument), kernel::kHandedBack) << "the rule named last";
    EXPECT_EQ(limitsOf<std::int16_t>(order), (std::array<std::int16_t, 2>{-30, 110}));
    // The next steps build on each other: once removed, rule 1 refuses both a limit and a second
    // removal; once installed again, it refuses a second installation.
    ASSERT_EQ(protection_remove(kMgcLevelRule, kernel::kNoArgument), kernel::kDone);
    EXPECT_EQ(protection_limit(kMgcLevelRule, argument), ProtectionCode::ruleNotInstalled);
    EXPECT_EQ(protection_remove(kMgcLevelRule, kernel::kNoArgument), ProtectionCode::ruleNotInstalled);
    ASSERT_EQ(protection_install(kMgcLevelRule, kernel::kNoArgument), kernel::kDone);
    EXPECT_EQ(protection_install(kMgcLevelRule, kernel::kNoArgument), ProtectionCode::ruleInstalled);
    EXPECT_EQ(protection_install(-3, kernel::kNoArgument), ProtectionCode::ruleOutOfRange);
    // An argument of 0 still counts as an argument; kNoArgument is the value that stands for none.
    EXPECT_EQ(protection_install(kernel::kWholeModule, 0), ProtectionCode::argumentNotAbsent);
    EXPECT_EQ(protection_error(kMgcLevelRule, argument), ProtectionCode::noOperation);
    EXPECT_EQ(protection_init(kMgcLevelRule, kernel::kNoArgument), ProtectionCode::initNotForModule);
    // Refusals are stored in order, so the front is still the first one of this test.
    EXPECT_EQ(storedCodes().front(), ProtectionCode::wholeModuleInstance);
}

// --- Rules of other forms ---

Result unusedRoutine(TermValue*) { return kernel::kHandedBack; }

// Tries rules that the stored table need not contain. Rule 5 is the one replaced, and its
// neighbours keep their stored form, which lets a test use rules 6 and 7 as known references.
class RuleFormsTest : public ProtectionTest {
protected:
    // Installs `rule` as rule 5 of a copy of the stored rules.
    Result installAsRuleFive(const ProtectionRule& rule) {
        table = kProtectionRules;
        table[5] = rule;
        // The table must be in use before init and install, since both work on the current rules.
        // The code of install is returned unchecked, because for a malformed rule it is the
        // refusal the test looks for.
        protection_useRules(table);
        EXPECT_EQ(protection_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        return protection_install(kernel::kWholeModule, kernel::kNoArgument);
    }

    // Sets terms only and leaves the three stored calls null. A rule that really has a stored call
    // must be written out in full, as the last malformed case does.
    static ProtectionRule rule(std::uint8_t flags, std::int16_t unit, ConditionTerm defaults, ConditionTerm limits,
                               ConditionTerm check) {
        return {flags, unit, {defaults, nullptr}, {limits, nullptr}, {check, nullptr}};
    }

    // A member rather than a local of installAsRuleFive, so it remains valid for the calls the
    // test makes after installation.
    ProtectionRuleTable table{};
};

TEST_F(RuleFormsTest, MalformedRulesStayNotInstalledWhileTheOthersInstall) {
    // A limits or check term must leave two results, or three when the rule has the Attribute
    // flag. Without that flag `three` leaves one too many.
    const Program two{int16(1), int16(2), end()};
    const Program three{int16(1), int16(2), int16(3), end()};
    // Two values stand between IF and THEN but one between THEN and ELSE, so the number of results
    // would depend on the condition.
    const Program unbalanced{int16(1), op(Token::IF), int16(2), int16(3), op(Token::THEN), int16(4), op(Token::ELSE),
                             end()};
    // Eight values are pushed, and the call takes all 8 and leaves 2. The final count is right, so
    // what gets this term refused is its depth of 8, one over the limit of 7.
    const Program deep{int16(1), int16(1), int16(1), int16(1),   int16(1), int16(1),
                       int16(1), int16(1), call(unusedRoutine, 8, 2), end()};
    // OPERAND_0 is the proposed value, OPERAND_1 and OPERAND_2 belong to the limits and OPERAND_3
    // is the default. A default term may not read the proposed value.
    const Program readsOperand{op(Token::OPERAND_0), end()};
    const Program readsDefault{op(Token::OPERAND_3), int16(0), end()};
    const Program readsLimits{op(Token::OPERAND_1), int16(0), end()};
    static const kernel::CallTarget kStoredCall{{8, 1}, 0};
    // A faulty program gives the syntax code of its own term, while flags and terms that do not
    // fit together give inconsistentRule. The last two check terms are sound in themselves; they
    // fail because the rule has no default, or gets its limits from a stored call, so the operand
    // they read has no term behind it.
    const struct {
        const char* name;
        ProtectionRule rule;
        Result code;
    } cases[] = {
        {"absent and a stored call", rule(RuleFlag::NoDefault | RuleFlag::DefaultCall, -6, {}, two.term(), two.term()),
         ProtectionCode::inconsistentRule},
        {"stored call without its call", rule(RuleFlag::NoDefault | RuleFlag::LimitsCall, -6, {}, {}, two.term()),
         ProtectionCode::inconsistentRule},
        {"default term reads an operand", rule(0, -6, readsOperand.term(), two.term(), two.term()),
         ProtectionCode::defaultTermSyntax},
        {"limits term unbalanced", rule(RuleFlag::NoDefault, -6, {}, unbalanced.term(), two.term()),
         ProtectionCode::limitsTermSyntax},
        {"limits term deeper than 7", rule(RuleFlag::NoDefault, -6, {}, deep.term(), two.term()),
         ProtectionCode::limitsTermSyntax},
        {"check term without END_OF_TERM", rule(RuleFlag::NoDefault, -6, {}, two.term(), two.withoutLast()),
         ProtectionCode::checkTermSyntax},
        {"check term of three results", rule(RuleFlag::NoDefault, -6, {}, two.term(), three.term()),
         ProtectionCode::checkTermSyntax},
        {"check reads the default it lacks", rule(RuleFlag::NoDefault, -6, {}, two.term(), readsDefault.term()),
         ProtectionCode::inconsistentRule},
        {"check reads limits of a stored call",
         {RuleFlag::NoDefault | RuleFlag::LimitsCall, -6, {{}, nullptr}, {{}, &kStoredCall},
          {readsLimits.term(), nullptr}},
         ProtectionCode::inconsistentRule},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installAsRuleFive(c.rule), c.code) << c.name;
        ParameterLimitOrder order = limitOrder(Rep::Int16, kernel::kNone);
        EXPECT_EQ(protection_limit(5, kernel::argumentOf(&order)), ProtectionCode::ruleNotInstalled) << c.name;
        // Rule 6 comes after the refused one in the table, so its answer shows that installation
        // goes on past a bad rule even though it returns that rule's code.
        EXPECT_EQ(protection_limit(6, kernel::argumentOf(&order)), kernel::kHandedBack) << c.name;
    }
}

TEST_F(RuleFormsTest, RuleWithDefaultAndAttributes) {
    // With the Attribute flag each term leaves its attribute last: the default is 7 with attribute
    // 3, the limits are 1 and 9 with attribute 2, and the check leaves value, verdict and
    // attribute 5.
    const Program defaults{int16(7), int16(3), end()};
    const Program limits{int16(1), int16(9), int16(2), end()};
    const Program check{op(Token::OPERAND_3), op(Token::OPERAND_2), int16(5), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::Attribute, kNoUnitConversion, defaults.term(), limits.term(),
                                     check.term())),
              kernel::kDone);

    ParameterDefaultOrder byDefault{};
    byDefault.valueType = Rep::Int32;
    byDefault.reference = kAbsolute;
    byDefault.result = 0xFFFF;
    ASSERT_EQ(protection_getDefault(5, kernel::argumentOf(&byDefault)), kernel::kHandedBack);
    std::int32_t value = 0;
    std::memcpy(&value, byDefault.value.data(), sizeof value);
    // The term leaves an int16, and the order asked for Int32, so the 7 has been widened on its
    // way into the buffer.
    EXPECT_EQ(value, 7);
    EXPECT_EQ(byDefault.attribute, 3);
    // Counts values, not the four bytes of the Int32.
    EXPECT_EQ(byDefault.length, 1);
    EXPECT_EQ(byDefault.result, 0);

    ParameterLimitOrder order = limitOrder(Rep::Int16, kDbuV);
    ASSERT_EQ(protection_limit(5, kernel::argumentOf(&order)), kernel::kHandedBack);
    // The order names kDbuV, yet 1 and 9 arrive unchanged, because the rule's unit is
    // kNoUnitConversion.
    EXPECT_EQ(limitsOf<std::int16_t>(order), (std::array<std::int16_t, 2>{1, 9}));
    EXPECT_EQ(order.attribute, 2);

    const std::int16_t proposed = 4;
    ParameterCheckOrder checking = checkOrder(Rep::Int16, kDbuV, &proposed);
    ASSERT_EQ(protection_check(5, kernel::argumentOf(&checking)), kernel::kHandedBack);
    // The check term ignores the proposed 4 and gives back operands, which makes visible what each
    // one holds. The 9 in the verdict is thus no verdict code but the upper limit passed through.
    EXPECT_EQ(resultOf<std::int16_t>(checking), 7) << "the default, read as OPERAND_3";
    EXPECT_EQ(checking.verdict, 9) << "the upper limit, read as OPERAND_2";
    EXPECT_EQ(checking.resultAttribute, 5);
}

TEST_F(RuleFormsTest, ResultsOfTheWrongKindAreRefused) {
    // The attribute is a real instead of an int16. Installation counts results but does not refuse
    // this type, so the fault shows when the limits are asked for.
    const Program limits{int16(1), int16(9), real(2.0), end()};
    const Program check{op(Token::OPERAND_0), int32(0), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::NoDefault | RuleFlag::Attribute, kernel::kNone, {}, limits.term(),
                                     check.term())),
              ProtectionCode::checkTermSyntax);
    // Same term with a third result, which the Attribute flag requires; the two-result form above
    // was refused at installation. Its int32 verdict passes installation and is refused when the
    // check runs.
    const Program checkWithAttribute{op(Token::OPERAND_0), int32(0), int16(1), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::NoDefault | RuleFlag::Attribute, kernel::kNone, {}, limits.term(),
                                     checkWithAttribute.term())),
              kernel::kDone);
    ParameterLimitOrder order = limitOrder(Rep::Int16, kernel::kNone);
    EXPECT_EQ(protection_limit(5, kernel::argumentOf(&order)), ProtectionCode::attributeNotInt16);
    const std::int16_t proposed = 4;
    ParameterCheckOrder checking = checkOrder(Rep::Int16, kernel::kNone, &proposed);
    // The code concerns the check's own verdict, so the unsuitable attribute of the limits term
    // does not stop the check before that point.
    EXPECT_EQ(protection_check(5, kernel::argumentOf(&checking)), ProtectionCode::verdictNotInt16);
}

TEST_F(RuleFormsTest, TextsPassOnlyInTheSameUnit) {
    const Program limits{int16(0), int16(0), end()};
    const Program check{op(Token::OPERAND_0), int16(0), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::NoDefault, kDbuV, {}, limits.term(), check.term())), kernel::kDone);
    const char proposed[] = "AB12";
    ParameterCheckOrder order = checkOrder(Rep::Text, kDbuV, &proposed);
    // The array has five bytes with its terminating null; the text itself has four.
    order.length = 4;
    ASSERT_EQ(protection_check(5, kernel::argumentOf(&order)), kernel::kHandedBack);
    EXPECT_EQ(order.resultCount, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(order.resultValue.data()), 4), "AB12");
    // Only the unit changes, from 37 to 38, so the same text that passed is now refused: a text
    // cannot be converted between units.
    order.unit = 38;
    EXPECT_EQ(protection_check(5, kernel::argumentOf(&order)), ProtectionCode::textNotConvertible);
}

TEST_F(RuleFormsTest, PerElementRulesHandElementsToTheRulesThatFollow) {
    const Program firstLimits{int16(0), int16(1), end()};
    const Program check{op(Token::OPERAND_0), int16(0), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::NoDefault | RuleFlag::PerElement, kernel::kNone, {},
                                     firstLimits.term(), check.term())),
              kernel::kDone);
    // The element is added to the rule number: 5 + 2 leads to rule 7 and its limits 0 to 16, while
    // element 0 stays with rule 5 itself.
    ParameterLimitOrder order = limitOrder(Rep::Int16, kernel::kNone, 2);
    ASSERT_EQ(protection_limit(5, kernel::argumentOf(&order)), kernel::kHandedBack);
    EXPECT_EQ(limitsOf<std::int16_t>(order), (std::array<std::int16_t, 2>{0, 16})) << "rule 7";
    order.element = 0;
    ASSERT_EQ(protection_limit(5, kernel::argumentOf(&order)), kernel::kHandedBack);
    EXPECT_EQ(limitsOf<std::int16_t>(order), (std::array<std::int16_t, 2>{0, 1}));
    // 5 + 79 is 84, the number OperationsCheckTheirCalls also finds out of range.
    order.element = 79;
    EXPECT_EQ(protection_limit(5, kernel::argumentOf(&order)), ProtectionCode::ruleOutOfRange);
    // 5 + 65535 is 65540, which cut to 16 bits would be 4, a different rule. The sum must be
    // range-checked before any such narrowing.
    order.element = 0xFFFF;
    EXPECT_EQ(protection_limit(5, kernel::argumentOf(&order)), ProtectionCode::ruleOutOfRange);
}

TEST_F(RuleFormsTest, AbsentTermsLeaveTheQuestionOpen) {
    const Program limits{int16(0), int16(1), end()};
    ASSERT_EQ(installAsRuleFive(rule(RuleFlag::NoDefault | RuleFlag::NoCheck, kernel::kNone, {}, limits.term(), {})),
              kernel::kDone);
    const std::int16_t proposed = 4;
    ParameterCheckOrder order = checkOrder(Rep::Int16, kernel::kNone, &proposed);
    // With NoCheck the call succeeds but returns kDone rather than kHandedBack, which tells the
    // caller that the order holds no answer; the verdict keeps its initial -1.
    EXPECT_EQ(protection_check(5, kernel::argumentOf(&order)), kernel::kDone);
    EXPECT_EQ(order.verdict, -1);
}

}  // namespace
}  // namespace paramdb::testing
