// Knob 2's thresholds: MGC, SQU and TONE switch their function and give
// the knob to their threshold, or take both back; the switch's check
// decides at once or later, and a caller is only told to wait for an
// answer it will get.

#include <vector>

#include "extension/core/entry_checks.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/sessions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/extension/services_fake.h"

namespace extension {
namespace {
namespace knob_adjust_test {

using kernel::argumentOf;
using kernel::kDone;
using kernel::Result;
using testing::CheckMode;
using testing::FakeServices;
using testing::Placed;

constexpr std::int16_t kKnobTwoTarget = 242;
// The caller's answer routine: a slot of the Extension's stand-in.
constexpr std::uint8_t kCallerSlot = 18;

std::vector<kernel::AnswerRecord> callerAnswers;
Result callerAnswered(kernel::Instance, kernel::Argument argument) {
    callerAnswers.push_back(kernel::recordAt<const kernel::AnswerRecord>(argument));
    return kDone;
}

class KnobAdjustTest : public testing::ExtensionServicesTest {
protected:
    void SetUp() override {
        ExtensionServicesTest::SetUp();
        resetExtensionState();
        callerAnswers.clear();
        kernel::testing::probes[kernel::testing::extensionProbe].methods[kCallerSlot] = callerAnswered;
    }
    // The press of a threshold key, by a caller that waits for the answer
    // or by one that names no answer routine.
    static Result press(std::int16_t threshold, bool callerWaits = false) {
        sessions::SessionBlock block{testing::operationBlock(kernel::kNone)};
        if (callerWaits) block.setAnswer(kernel::storedAnswerAddress({kExtensionModule, kCallerSlot}, 5, 9));
        return extension_varPotEditor(threshold, block.argument());
    }
    // Answers the outstanding switch check as the store would.
    static Result answerCheck(std::int16_t verdict) {
        const testing::Checked& latest = FakeServices::checks.back();
        FakeServices::verdict = verdict;
        FakeServices::decide(*latest.order);
        CheckResult outcome = checkResultOf(*latest.order);
        kernel::AnswerRecord answer{kDone, latest.order->answerAddress.tag, kOwnAnswerKind,
                                    reinterpret_cast<std::intptr_t>(&outcome)};
        return latest.order->answerAddress.answerRoutine(latest.order->answerAddress.instance, argumentOf(&answer));
    }
    static std::vector<Placed> switchAndKnob(std::int16_t switchParameter, std::int16_t on, std::int16_t knob) {
        return {{switchParameter, 0, on, 0, kInt16Value, kernel::kNone}, {kKnobTwoTarget, 0, knob, 0, kInt16Value, kernel::kNone}};
    }
};

TEST_F(KnobAdjustTest, AThresholdKeySwitchesItsFunctionAndTheKnobTogether) {
    inFramework([&] {
        struct Case {
            const char* name;
            std::int16_t knobOn;          // varPotTarget before
            std::int16_t switchedOn;      // the key's switch parameter before
            std::int16_t key;
            std::vector<Placed> placed;
            std::int16_t knobAfter;
        };
        const Case cases[] = {
            {"MGC with the knob free", kernel::kNone, 0, PAR_MGC_LEVEL,
             switchAndKnob(PAR_GAIN_CONTROL_MODE, 1, 1), PAR_MGC_LEVEL},
            {"MGC again", PAR_MGC_LEVEL, 1, PAR_MGC_LEVEL, switchAndKnob(PAR_GAIN_CONTROL_MODE, 0, 0), kernel::kNone},
            {"MGC on without the knob", PAR_SQUELCH_THRESHOLD, 1, PAR_MGC_LEVEL,
             switchAndKnob(PAR_GAIN_CONTROL_MODE, 1, 1), PAR_MGC_LEVEL},
            {"SQU while MGC has the knob", PAR_MGC_LEVEL, 0, PAR_SQUELCH_THRESHOLD,
             switchAndKnob(PAR_SQUELCH_STATE, 1, 2), PAR_SQUELCH_THRESHOLD},
            {"TONE off while it has the knob", PAR_TONE_THRESHOLD, 1, PAR_TONE_THRESHOLD,
             switchAndKnob(PAR_TONE_STATE, 0, 0), kernel::kNone},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FakeServices::reset();
            extensionState().varPotTarget = c.knobOn;
            const std::int16_t switchParameter = c.placed.front().parameter;
            FakeServices::values[{switchParameter, 0}] = c.switchedOn;
            EXPECT_EQ(press(c.key), kDone);
            EXPECT_EQ(FakeServices::checks.at(0).parameter, switchParameter);
            EXPECT_EQ(FakeServices::placed, c.placed);
            ASSERT_EQ(FakeServices::transfers.size(), 1u);
            EXPECT_EQ(FakeServices::transfers[0].parameter, switchParameter);
            EXPECT_EQ(extensionState().varPotTarget, c.knobAfter);
        }
    });
}

TEST_F(KnobAdjustTest, ARefusedSwitchChangesNothingAndIsShownOnlyWhenItComesLater) {
    inFramework([&] {
        FakeServices::verdict = 3 << 5;
        EXPECT_EQ(press(PAR_SQUELCH_THRESHOLD), kDone);
        EXPECT_TRUE(FakeServices::placed.empty());
        EXPECT_TRUE(FakeServices::shown.empty());

        FakeServices::checkMode = CheckMode::later;
        EXPECT_EQ(press(PAR_SQUELCH_THRESHOLD, true), kernel::kAnswerFollows);
        EXPECT_EQ(answerCheck(3 << 5), kDone);
        EXPECT_EQ(held(), 0) << "a refusal leaves the keys held";
        EXPECT_TRUE(FakeServices::placed.empty());
        EXPECT_EQ(FakeServices::shown, std::vector<std::int16_t>{132});
        ASSERT_EQ(callerAnswers.size(), 1u);
        EXPECT_EQ(callerAnswers[0].kind, 12);
        EXPECT_EQ(callerAnswers[0].tag, 9);
    });
}

// The keys wait for a switch checked later, so that a knob 2 turn behind
// the key finds the knob given. A softkey that is told an answer follows
// holds the keys until it comes: a caller that names no answer routine
// would hold them for good.
TEST_F(KnobAdjustTest, ASwitchCheckedLaterIsAppliedByItsAnswerAndOnlyAWaitingCallerIsToldToWait) {
    inFramework([&] {
        FakeServices::checkMode = CheckMode::later;
        EXPECT_EQ(press(PAR_MGC_LEVEL), kDone);
        EXPECT_EQ(held(), 1) << "the keys after the key run before the switch";
        EXPECT_TRUE(FakeServices::placed.empty());
        EXPECT_EQ(answerCheck(0), kDone);
        EXPECT_EQ(held(), 0);
        EXPECT_EQ(FakeServices::placed, switchAndKnob(PAR_GAIN_CONTROL_MODE, 1, 1));
        EXPECT_TRUE(callerAnswers.empty());

        FakeServices::values[{PAR_GAIN_CONTROL_MODE, 0}] = 1;
        EXPECT_EQ(press(PAR_MGC_LEVEL, true), kernel::kAnswerFollows);
        EXPECT_EQ(answerCheck(0), kDone);
        EXPECT_EQ(extensionState().varPotTarget, kernel::kNone);
        ASSERT_EQ(callerAnswers.size(), 1u);
        EXPECT_EQ(callerAnswers[0].kind, kernel::kAnswerKindDone);
    });
}

TEST_F(KnobAdjustTest, OnlyTheThreeThresholdsAndACheckThatDecidesAreTaken) {
    inFramework([&] {
        EXPECT_EQ(press(PAR_BANDWIDTH_INDEX), 13904);
        EXPECT_TRUE(FakeServices::checks.empty());
        kernel::AnswerRecord answer{kDone, 1, kOwnAnswerKind, kernel::kNoAnswerData};
        EXPECT_EQ(extension_varPotEditorAnswer(PAR_BANDWIDTH_INDEX, argumentOf(&answer)), 13908);
        CheckResult accepted{};
        answer.data = reinterpret_cast<std::intptr_t>(&accepted);
        EXPECT_EQ(extension_varPotEditorAnswer(PAR_BANDWIDTH_INDEX, argumentOf(&answer)), 13904);
        EXPECT_TRUE(FakeServices::placed.empty());
    });
}

}  // namespace knob_adjust_test
}  // namespace
}  // namespace extension
