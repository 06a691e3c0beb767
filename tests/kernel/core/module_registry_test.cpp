/*
 * Checks how a pair of module and method number is resolved to a slot and who reports a failure. A
 * number that names no module gives 1311, a method above the module's highest gives 1312, and a
 * valid number with nothing registered reaches a null table that answers 1313. The tests take
 * three routes: the check alone, a sub-call made from inside a queued call, and the registry
 * functions directly. Registrations change the registry that later calls use, so a table must
 * outlive its registration.
 */
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

struct ResolutionCase {
    CallIdentifier call;
    Result expected;
};

class ModuleRegistryTest : public FrameworkTest {};

TEST_F(ModuleRegistryTest, CallIdentifiersAreCheckedAgainstTheRegistry) {
    // The pairs sit on both sides of each limit: 22 is the highest method of module 3, and 93,
    // 100, 116, 128 and 249 border the gaps in the numbers. Passing does not mean that a method is
    // there, since {100, 24} passes here but answers 1313 when called without a driver.
    const ResolutionCase cases[] = {
        {{3, 22}, kDone},    {{3, 23}, 1312},  {{2, 20}, kDone},  {{2, 21}, 1312},  {{6, 1}, kDone},
        {{6, 2}, 1312},      {{94, 0}, 1311},  {{99, 0}, 1311},   {{117, 0}, 1311}, {{127, 0}, 1311},
        {{250, 0}, 1311},    {{255, 0}, 1311}, {{100, 24}, kDone}, {{100, 25}, 1312}, {{116, 0}, kDone},
        {{128, 1}, kDone},   {{249, 0}, kDone}, {{93, 0}, kDone}, {{5, 18}, kDone},  {{7, 18}, 1312},
    };
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(translator_checkCallId(argumentOf(&c.call)), c.expected)
            << int{c.call.module} << "," << int{c.call.method};
    }
    // The check only answers; storing a report is left to whoever makes the call.
    EXPECT_TRUE(storedCodes().empty());
}

// A queued call in context 0 whose method calls `target` as a sub-call.
class SubCallTest : public ModuleRegistryTest {
protected:
    // Slot 1 of the test module makes the sub-call, and a message to context 0 runs that slot
    // before translator_call returns. The lambda refers to locals of this function, so slot 1 may
    // only be called while subCall runs; the next subCall replaces it.
    Result subCall(CallIdentifier target, Instance instance = 0, Argument argument = kNoArgument) {
        // This value remains if the queued call never reaches slot 1, so it cannot be mistaken for
        // an answer.
        Result answer = -1;
        method(1) = [&](Instance, Argument) {
            SubroutineCall call{target, instance, argument};
            answer = translator_callSubroutine(kCurrentInstance, argumentOf(&call));
            // The queued call itself succeeds whatever the sub-call answers, so reports in the
            // store stem from the sub-call alone.
            return kDone;
        };
        translator_call(0, callMessage(0, 1, 0));
        return answer;
    }
};

TEST_F(SubCallTest, OneModuleCallsAnotherByIdentifierWithInstanceAndArgument) {
    Instance seenInstance = 0;
    Argument seenArgument = 0;
    method(9) = [&](Instance instance, Argument argument) {
        seenInstance = instance;
        seenArgument = argument;
        return Result{42};
    };
    EXPECT_EQ(subCall({kTestModule, 9}, 17, 0x4711), 42);
    EXPECT_EQ(seenInstance, 17);
    EXPECT_EQ(seenArgument, 0x4711);
}

TEST_F(SubCallTest, UnregisteredModuleAnswers1313FromTheNullModule) {
    EXPECT_EQ(subCall({6, 0}), 1313);
    // The null module's method runs and reports first, then each level it returns through adds its
    // own label.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Translator - Error", "Translator - InternalCall",
                                                        "Translator - CallSubroutine"}));
}

TEST_F(SubCallTest, OutOfRangeMethodAndBadModuleAreReportedUnderEachPassingLabel) {
    EXPECT_EQ(subCall({2, 21}), 1312);
    EXPECT_EQ(subCall({117, 0}), 1311);
    // There are two reports for each call, not the three of a 1313, because no slot was reached
    // that could add its own.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1312, 1312, 1311, 1311}));
}

TEST_F(SubCallTest, DriverNumbersReachTheirTableOrTheNullDriver) {
    // Slot 13 is the only one built, the others answer through translator_error. The table is a
    // local that is registered by address, so it has to be unregistered before the test ends.
    const DriverTable nonvolatile =
        methodSlots<kDriverSlots>(translator_error, {{13, [](Instance, Argument) { return Result{13}; }}});
    ASSERT_TRUE(registerDriver(114, &nonvolatile));
    EXPECT_EQ(subCall({114, 13}), 13);
    EXPECT_EQ(subCall({100, 24}), 1313);
    EXPECT_EQ(subCall({100, 25}), 1312);
    // Registering nullptr puts the null driver back, so the same call that answered 13 now answers
    // 1313.
    registerDriver(114, nullptr);
    EXPECT_EQ(subCall({114, 13}), 1313);
}

Result answerSeven(Instance, Argument) { return 7; }
Result answerEight(Instance, Argument) { return 8; }

TEST(MethodSlotsTest, UnbuiltSlotsAnswerTheErrorEntryAndBuiltOnesTheirMethod) {
    // The table is built and compared at compile time, so a wrong slot breaks the build and not
    // the test run.
    constexpr auto slots = methodSlots<4>(translator_error, {{0, answerSeven}, {3, answerEight}});
    static_assert(slots[0] == answerSeven && slots[3] == answerEight);
    static_assert(slots[1] == translator_error && slots[2] == translator_error);
}

TEST_F(ModuleRegistryTest, CallRegisteredAnswersTheSlotsResultOrTheResolutionFailure) {
    method(9) = [](Instance instance, Argument argument) { return static_cast<Result>(instance * 100 + argument); };
    // Instance and argument both show in the answer: 17 * 100 + 25 = 1725.
    EXPECT_EQ(callRegistered({kTestModule, 9}, 17, 25), 1725);
    // The caller reports a resolution failure under its own label.
    EXPECT_EQ(callRegistered({kTestModule, kProbeSlots}, 0, kNoArgument), 1312);
    EXPECT_EQ(callRegistered({100, 25}, 0, kNoArgument), 1312);
    EXPECT_EQ(callRegistered({117, 0}, 0, kNoArgument), 1311);
    EXPECT_TRUE(storedCodes().empty());
    // This call comes after the check for an empty store because the null module's method reports
    // its 1313 itself.
    EXPECT_EQ(callRegistered({6, 0}, 0, kNoArgument), 1313);
}

// A stored answer routine names its slot as {module, method}: it reaches a
// slot behind the module's highest method, which a call cannot.
TEST_F(ModuleRegistryTest, RoutinesReachTheSlotsBehindTheHighestMethodAndCallsDoNot) {
    static constexpr auto slots = methodSlots<3>(translator_error, {{0, answerSeven}, {2, answerEight}});
    // The leading 0 is the highest method a call may name, and the trailing 2 is the last slot a
    // routine may name. So {kTestModule, 2} resolves as a routine but gives 1312 as a call, and 3
    // is refused even as a routine.
    static constexpr ModuleDescriptor behind{0, kModuleKind, kAllMethodsLocked, slots.data(), 2};
    ASSERT_TRUE(registerModule(kTestModule, &behind));
    EXPECT_EQ(resolveRoutine({kTestModule, 0}).slot, answerSeven);
    EXPECT_EQ(resolveRoutine({kTestModule, 2}).slot, answerEight);
    EXPECT_EQ(resolveRoutine({kTestModule, 3}).failure, 1312);
    EXPECT_EQ(resolveCall({kTestModule, 2}).failure, 1312);
    EXPECT_EQ(callRegistered({kTestModule, 2}, 0, kNoArgument), 1312);
    EXPECT_EQ(resolveRoutine({100, 24}).failure, kDone) << "a driver's slot";
    EXPECT_EQ(resolveRoutine({117, 0}).failure, 1311);
}

// 100 is a driver number, 120 lies in a gap and 8 is a module number, so each is refused by the
// function it is given to.
TEST_F(ModuleRegistryTest, NumbersOfTheWrongKindCannotBeRegistered) {
    EXPECT_FALSE(registerModule(100, &probeDescriptor<testProbe>));
    EXPECT_FALSE(registerModule(120, &probeDescriptor<testProbe>));
    EXPECT_FALSE(registerDriver(8, nullptr));
    EXPECT_EQ(&registeredModule(3), &translatorDescriptor);
}

// A set bit n locks method n. In 0xFF80001F the bits 0 to 4 and 23 to 31 are set, which leaves 5
// to 22 open.
TEST_F(ModuleRegistryTest, LockMaskRuleForRestrictedQueuedCalls) {
    // Parameter's mask leaves methods 5 to 22 open to restricted calls.
    const ModuleDescriptor parameter{60, 0x07, 0xFF80001F, nullptr};
    for (std::uint8_t m = 5; m <= 22; ++m) {
        EXPECT_FALSE(isLockedForRestrictedCalls(parameter, m)) << int{m};
    }
    // 32 and 40 have no bit in the 32-bit mask and count as locked.
    for (const int m : {0, 4, 23, 31, 32, 40}) {
        EXPECT_TRUE(isLockedForRestrictedCalls(parameter, static_cast<std::uint8_t>(m))) << m;
    }
    EXPECT_FALSE(isLockedForRestrictedCalls(translatorDescriptor, 16));
    EXPECT_FALSE(isLockedForRestrictedCalls(translatorDescriptor, 19));
    EXPECT_TRUE(isLockedForRestrictedCalls(translatorDescriptor, 20));
}

}  // namespace
}  // namespace kernel::testing
