// Checks of proposed values: the hold on key input always ends where it
// began, refusals show their user error, and the self test, the scan runs
// and the test start never have two requests out at a time.

#include <tuple>

#include "extension/core/entry_checks.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/extension/services_fake.h"

namespace extension {
namespace {

using kernel::argumentOf;
using kernel::kDone;
using kernel::Result;
using testing::CheckMode;
using testing::FakeServices;

// Runs the checks against FakeServices, which records checks, placements, transfers and messages
// shown. A check can be accepted at once, left open for answerLatest, or made to fail, so each
// path is driven without a real store.
class EntryChecksTest : public testing::ExtensionServicesTest {
protected:
    void SetUp() override {
        ExtensionServicesTest::SetUp();
        resetExtensionState();
    }
    // The block lives until this call returns. A check answered later must therefore not rely on
    // the caller's block.
    static Result propose(std::int16_t parameter, std::int16_t value) {
        screens::OperationArgumentBytes block = testing::operationBlock(value);
        return extension_checkAndPlace(parameter, argumentOf(block.data()));
    }
    // Answers the latest outstanding check as the store would, with a
    // result of `result`.
    static Result answerLatest(Result result = kDone) {
        // At least one check must have been recorded, since back() needs a non-empty list. The
        // order is read through a pointer after propose has returned, so it has to outlive that
        // call.
        const testing::Checked& latest = FakeServices::checks.back();
        // The decision is made before the outcome is put together, so the value copied below is
        // the one that stands after it.
        FakeServices::decide(*latest.order);
        CheckResult outcome{static_cast<std::uint16_t>(FakeServices::verdict), latest.order->valueType,
                            latest.order->unit, latest.element, {}};
        // The value is a plain byte buffer here, so its two bytes are copied instead of being read
        // through a cast pointer.
        std::memcpy(outcome.value.data(), latest.order->value, sizeof(std::int16_t));
        // The record carries the outcome as an address into this stack frame, so the answer
        // routine has to finish with it before returning.
        kernel::AnswerRecord answer{result, latest.order->answerAddress.tag, kOwnAnswerKind,
                                    reinterpret_cast<std::intptr_t>(&outcome)};
        // The routine and instance come from the order itself, which also tests that the entry
        // named the right receiver for its answer. The routine may start another check, so latest
        // is not used after this call.
        return latest.order->answerAddress.answerRoutine(latest.order->answerAddress.instance, argumentOf(&answer));
    }
    // Asks for the value to be placed and transferred directly, without a proposal to the store
    // first.
    static Result requestTransfer(std::int16_t parameter, std::int16_t value) {
        screens::OperationArgumentBytes block = testing::operationBlock(value);
        return extension_placeUpdateTransfer(parameter, argumentOf(block.data()));
    }
};

TEST_F(EntryChecksTest, EveryWayACheckEndsReleasesTheKeyInputItHeld) {
    inFramework([&] {
        struct Case {
            const char* name;
            CheckMode mode;
            std::int16_t verdict;
            Result answerResult;  // of the later answer
            Result result;
            int placed;
            std::vector<std::int16_t> shown;
        };
        // A verdict of 0 accepts, and 0x0060 refuses and shows user error 132. The two rows with
        // 1138 fail without a verdict, so they place nothing and show no user error of their own.
        const std::vector<Case> cases{
            {"accepted at once", CheckMode::atOnce, 0, kDone, kDone, 1, {}},
            {"refused at once", CheckMode::atOnce, 0x0060, kDone, kDone, 0, {132}},
            {"accepted later", CheckMode::later, 0, kDone, kDone, 1, {}},
            {"refused later", CheckMode::later, 0x0060, kDone, kDone, 0, {132}},
            {"check not sent", CheckMode::fails, 0, kDone, 1138, 0, {}},
            {"later answer failed", CheckMode::later, 0, 1138, 1138, 0, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The records are cleared for each row, so the counts below belong to one case. The
            // mode and verdict are set after the reset so that it cannot undo them.
            FakeServices::reset();
            FakeServices::checkMode = c.mode;
            FakeServices::verdict = c.verdict;
            Result r = propose(PAR_DEMODULATION, 3);
            // In this mode propose reports just that the check went out. The result to compare
            // with the table is that of the answer, so r is replaced.
            if (c.mode == CheckMode::later) {
                EXPECT_EQ(r, kDone);
                EXPECT_EQ(held(), 1) << "keys are served while the verdict is outstanding";
                r = answerLatest(c.answerResult);
            }
            EXPECT_EQ(r, c.result);
            // The hold must be back at 0 on all six paths. A path that forgot the release would
            // leave the keys dead, and one that released twice would free a hold that is not its
            // own.
            EXPECT_EQ(held(), 0);
            EXPECT_EQ(static_cast<int>(FakeServices::placed.size()), c.placed);
            // Placements and transfers go together: an accepted value has one of each, a refused
            // or failed one has neither.
            EXPECT_EQ(FakeServices::transfers.size(), FakeServices::placed.size());
            EXPECT_EQ(FakeServices::shown, c.shown);
        }
        // The last row used a check that was really recorded, so the loop cannot have passed
        // without asking the store.
        ASSERT_FALSE(FakeServices::checks.empty());
    });
}

TEST_F(EntryChecksTest, AKeyArrivingWhileACheckWaitsIsServedOnceAfterTheAnswer) {
    FakeServices::checkMode = CheckMode::later;
    method(1) = noting("key");
    // The proposal is made inside a dispatched method, so the hold starts while the key is already
    // waiting in the loop.
    method(2) = [this](kernel::Instance, kernel::Argument) {
        notes.emplace_back("proposed");
        return propose(PAR_DEMODULATION, 2);
    };
    method(3) = [this](kernel::Instance, kernel::Argument) {
        notes.emplace_back("answered");
        return answerLatest();
    };
    method(4) = noting("other work");
    method(9) = [this](kernel::Instance, kernel::Argument) {
        notes.emplace_back("exit");
        return kernel::dispatcher_exitLoop(kernel::kWholeModule, kernel::kNoArgument);
    };
    // The key is posted second, yet it has to wait until the answer has released the hold. Other
    // work posted after it is not held and overtakes it. The exit is posted last and ends the loop
    // once the key has been served.
    runLoop([this] {
        postCall(0, 2);
        postCall(3, 1);
        postCall(0, 4);
        postCall(0, 3);
        postCall(7, 9);
    });
    EXPECT_EQ(notes, (std::vector<std::string>{"proposed", "other work", "answered", "key", "exit"}));
    // One placement shows that the waiting key did not cause the proposal or its answer to run
    // twice.
    EXPECT_EQ(FakeServices::placed.size(), 1u);
}

TEST_F(EntryChecksTest, AnAcceptedValueIsPlacedAndTransferredWithoutAnswer) {
    inFramework([&] {
        ASSERT_EQ(propose(PAR_BANDWIDTH_INDEX, 7), kDone);
        ASSERT_EQ(FakeServices::placed.size(), 1u);
        EXPECT_EQ(FakeServices::placed[0], (testing::Placed{PAR_BANDWIDTH_INDEX, 0, 7, 0, 3, kernel::kNone}));
        ASSERT_EQ(FakeServices::transfers.size(), 1u);
        // The transfer names nobody as its receiver, so the Extension has no answer to wait for
        // and keeps nothing pending after an accepted value.
        EXPECT_EQ(FakeServices::transfers[0].answer.answerRoutine, kernel::kNobodyAnswered);
        EXPECT_EQ(FakeServices::transfers[0].answerMode, 1);
    });
}

TEST_F(EntryChecksTest, SomeParametersProposeFromTheirCurrentValue) {
    inFramework([&] {
        // These stored values are what the three proposals below start from. Each is chosen so
        // that the value sent to the store differs from it.
        FakeServices::values[{PAR_IFPAN_AVERAGE_TYPE, 0}] = 2;
        FakeServices::values[{PAR_DSCAN_RESOLUTION_AUTO, 4}] = 1;
        FakeServices::values[{PAR_BANDWIDTH_MEASURE_MODE, 0}] = 0;
        ASSERT_EQ(propose(PAR_IFPAN_AVERAGE_TYPE, 3), kDone);
        // The 4 is an element number here and not a value. Element 4 holds 1, so the check asks
        // for 0 in that element.
        ASSERT_EQ(propose(PAR_DSCAN_RESOLUTION_AUTO, 4), kDone);
        // The proposed 9 has no effect: the mode is toggled from its current 0, and 1 is what the
        // store is asked about.
        ASSERT_EQ(propose(PAR_BANDWIDTH_MEASURE_MODE, 9), kDone);
        ASSERT_EQ(FakeServices::checks.size(), 3u);
        // The average type keeps the current value in the word after the proposal.
        EXPECT_EQ(std::tie(FakeServices::checks[0].value, FakeServices::checks[0].nextWord),
                  std::make_tuple(std::int16_t{3}, std::int16_t{2}));
        // The resolution toggles the element the proposal names.
        EXPECT_EQ(std::tie(FakeServices::checks[1].element, FakeServices::checks[1].value),
                  std::make_tuple(std::uint16_t{4}, std::int16_t{0}));
        EXPECT_EQ(FakeServices::checks[2].value, 1);
    });
}

TEST_F(EntryChecksTest, AParameterOutsideTheListIsRefusedAndHoldsNothing) {
    inFramework([&] {
        for (const std::int16_t p : {PAR_IFPAN_MEASURE_TIME, PAR_FREQUENCY}) {
            EXPECT_EQ(propose(p, 1), ExtensionCode::unknownTarget) << p;
        }
        EXPECT_TRUE(FakeServices::checks.empty());
        // A refusal must come before the hold, or undo it, because no answer will ever arrive to
        // release it.
        EXPECT_EQ(held(), 0);
    });
}

// The answer must not release for a parameter whose request never held:
// that would free the hold of whoever else holds key input.
TEST_F(EntryChecksTest, AnAnswerForAParameterThatNeverHeldLeavesOtherHoldsAlone) {
    inFramework([&] {
        // Stands for another holder of key input, which brings the count to 1 before the stray
        // answer arrives.
        ASSERT_EQ(kernel::dispatcher_disable(kernel::kSpecialInstance, kernel::kNoArgument), kDone);
        CheckResult outcome{0, 3, kernel::kNone, 0, {}};
        kernel::AnswerRecord answer{kDone, 0, kOwnAnswerKind, reinterpret_cast<std::intptr_t>(&outcome)};
        // The outcome itself is an acceptance, so the refusal comes from the parameter alone.
        EXPECT_EQ(extension_checkAnswer(PAR_IFPAN_MEASURE_TIME, argumentOf(&answer)), ExtensionCode::unknownTarget);
        // A release for the wrong parameter would bring this to 0 and let keys through while the
        // other holder still relies on them being held.
        EXPECT_EQ(held(), 1);
    });
}

TEST_F(EntryChecksTest, AScanRunValueOutsideZeroToTwoIsRefused) {
    inFramework([&] {
        for (const std::int16_t p : {PAR_FSCAN_RUN, PAR_MSCAN_RUN}) {
            // 3 and -1 lie just outside the range on either side. The run value picks one of three
            // counters, so an unchecked one would reach outside the array.
            for (const std::int16_t v : {std::int16_t{3}, std::int16_t{-1}, std::int16_t{200}}) {
                EXPECT_EQ(propose(p, v), ExtensionCode::unknownTarget) << p << " " << v;
            }
        }
        EXPECT_TRUE(FakeServices::checks.empty());
        // The counters must be untouched, because one raised by a refused value would make the
        // next proper request wait for an answer that is not coming.
        EXPECT_EQ(extensionState().fscanRunCheck, (std::array<std::int16_t, 3>{}));
        EXPECT_EQ(extensionState().mscanRunCheck, (std::array<std::int16_t, 3>{}));
    });
}

TEST_F(EntryChecksTest, TwoQuickSelfTestChecksAskOneRepeatAndNoThird) {
    inFramework([&] {
        FakeServices::checkMode = CheckMode::later;
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        // The third request finds a repeat already asked for and adds nothing, so however often
        // the key is pressed, one further check follows.
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        EXPECT_EQ(FakeServices::checks.size(), 1u);
        EXPECT_EQ(extensionState().selftestCheckState, CheckState::repeatAsked);
        EXPECT_EQ(held(), 0) << "the self test does not hold key input";
        // The first answer sends the repeat at once and the state goes from repeatAsked to
        // running. The second answer finds no repeat waiting and ends in idle.
        ASSERT_EQ(answerLatest(), kDone);
        EXPECT_EQ(FakeServices::checks.size(), 2u);
        EXPECT_EQ(extensionState().selftestCheckState, CheckState::running);
        ASSERT_EQ(answerLatest(), kDone);
        EXPECT_EQ(FakeServices::checks.size(), 2u);
        EXPECT_EQ(extensionState().selftestCheckState, CheckState::idle);
        // Both answers accepted the value, so each led to a placement of its own.
        EXPECT_EQ(FakeServices::placed.size(), 2u);
    });
}

TEST_F(EntryChecksTest, ASelfTestTransferAskedDuringItsCheckEndsTheTest) {
    inFramework([&] {
        FakeServices::checkMode = CheckMode::later;
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        // The request is accepted but only noted, since the check is still out. Nothing may be
        // placed until its answer arrives.
        ASSERT_EQ(requestTransfer(PAR_SELFTEST, 1), kDone);
        EXPECT_EQ(extensionState().selftestCheckState, CheckState::transferAsked);
        EXPECT_TRUE(FakeServices::placed.empty());
        ASSERT_EQ(answerLatest(), kDone);
        EXPECT_EQ(extensionState().selftestCheckState, CheckState::idle);
        ASSERT_FALSE(FakeServices::placed.empty());
        EXPECT_EQ(FakeServices::placed.back().parameter, PAR_SELFTEST);
        // The answer leads to 0 being placed last, although 1 was both proposed and asked for in
        // the transfer. That 0 is what ends the test.
        EXPECT_EQ(FakeServices::placed.back().value, 0);
        EXPECT_EQ(FakeServices::transfers.back().parameter, PAR_SELFTEST);
    });
}

TEST_F(EntryChecksTest, EachScanRunValueIsSerialisedOnItsOwn) {
    inFramework([&] {
        FakeServices::checkMode = CheckMode::later;
        ASSERT_EQ(propose(PAR_FSCAN_RUN, 0), kDone);
        ASSERT_EQ(propose(PAR_FSCAN_RUN, 2), kDone);
        ASSERT_EQ(propose(PAR_FSCAN_RUN, 2), kDone);
        ASSERT_EQ(propose(PAR_MSCAN_RUN, 2), kDone);
        // Four proposals give three checks: the second one for run value 2 has to wait for the
        // first, while the other values and the other scan do not wait.
        EXPECT_EQ(FakeServices::checks.size(), 3u);
        // The index is the run value: 0 was asked once and holds 1, 1 was never asked and holds 0,
        // and 2 was asked twice and holds 2.
        EXPECT_EQ(extensionState().fscanRunCheck, (std::array<std::int16_t, 3>{1, 0, 2}));
        EXPECT_EQ(extensionState().mscanRunCheck, (std::array<std::int16_t, 3>{0, 0, 1}));
    });
}

TEST_F(EntryChecksTest, ACheckThatFailedDoesNotBlockTheNextRequest) {
    inFramework([&] {
        FakeServices::checkMode = CheckMode::fails;
        // No answer follows a check that could not be sent, so the state has to go back to idle
        // here, or later self tests would wait forever.
        EXPECT_EQ(propose(PAR_SELFTEST, 1), 1138);
        FakeServices::checkMode = CheckMode::later;
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        // The other way to fail is an answer carrying an error. It too must end the check, so that
        // the next proposal is sent and not merely noted.
        ASSERT_EQ(answerLatest(1138), 1138);
        ASSERT_EQ(propose(PAR_SELFTEST, 1), kDone);
        // The check that failed to go out is recorded as well, so three proposals give three
        // records and none was held back as a repeat.
        EXPECT_EQ(FakeServices::checks.size(), 3u);
    });
}

TEST_F(EntryChecksTest, TestStartsAskedMeanwhileAreSentOneAfterTheOther) {
    inFramework([&] {
        // The transfer now reports that its answer comes later, so the first start stays
        // outstanding while the others are asked for.
        FakeServices::transferResult = kernel::kAnswerFollows;
        for (int i = 0; i < 6; ++i) ASSERT_EQ(requestTransfer(PAR_TEST_START, 1), kDone);
        // The count includes the start already on its way: one has been sent and five are waiting.
        EXPECT_EQ(extensionState().testStartCount, 6);
        ASSERT_EQ(FakeServices::transfers.size(), 1u);
        // Copied because the list of transfers grows as the answers arrive, and a reference into
        // it might not survive.
        const kernel::AnswerAddress answer = FakeServices::transfers[0].answer;
        kernel::AnswerRecord done{kDone, 0, kernel::kAnswerKindDone, kernel::kNoAnswerData};
        for (int i = 0; i < 6; ++i) ASSERT_EQ(answer.answerRoutine(answer.instance, argumentOf(&done)), kDone);
        // The first five answers each send the next start and the sixth finds none left, so there
        // are six transfers in all and the count ends at 0.
        EXPECT_EQ(FakeServices::transfers.size(), 6u);
        EXPECT_EQ(extensionState().testStartCount, 0);
        // An answer nobody counted leaves the count at 0, so the next start goes out.
        ASSERT_EQ(answer.answerRoutine(answer.instance, argumentOf(&done)), kDone);
        ASSERT_EQ(requestTransfer(PAR_TEST_START, 1), kDone);
        EXPECT_EQ(FakeServices::transfers.size(), 7u);
    });
}

TEST_F(EntryChecksTest, AtMostTenTestStartsAreCounted) {
    inFramework([&] {
        // The starts beyond kMostTestStarts are still reported as done but are not counted, so an
        // impatient operator cannot build up a long row of tests.
        for (int i = 0; i < 15; ++i) ASSERT_EQ(requestTransfer(PAR_TEST_START, 1), kDone);
        EXPECT_EQ(extensionState().testStartCount, kMostTestStarts);
        // No answer is given in this test, so just the first start may be on its way.
        EXPECT_EQ(FakeServices::transfers.size(), 1u);
    });
}

}  // namespace
}  // namespace extension
