// The Extension's small steps: options that toggle, the user errors shown
// one after the other, and the orderly stop.

#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/extension/services_fake.h"

namespace extension {
namespace {

using kernel::argumentOf;
using kernel::kDone;
using kernel::Result;
using testing::FakeServices;

class ModuleStepsTest : public testing::ExtensionServicesTest {
protected:
    void SetUp() override {
        ExtensionServicesTest::SetUp();
        // The module state is shared by the whole process, so without this the error cursor would
        // start where the previous test left it.
        resetExtensionState();
    }
};

TEST_F(ModuleStepsTest, AnOptionStepsToItsNextValue) {
    inFramework([&] {
        struct Case {
            std::int16_t parameter;
            std::int16_t from;
            std::int16_t to;
        };
        // The range fits steps of 20 that start again at 20 once they pass 80: 60 goes to 80, 80
        // would reach 100 and 70 would reach 90, so both go to 20. The value 70 shows that a start
        // between the steps is not rounded first. The trace flag just swaps 0 and 1.
        const std::vector<Case> cases{{PAR_DSCAN_DISPLAY_RANGE, 80, 20},
                                      {PAR_DSCAN_DISPLAY_RANGE, 70, 20},
                                      {PAR_DSCAN_DISPLAY_RANGE, 60, 80},
                                      {PAR_IFPAN_TRACE_63_ENABLE, 0, 1},
                                      {PAR_IFPAN_TRACE_63_ENABLE, 1, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.parameter) + " from " + ::testing::PrintToString(c.from));
            // The fake keeps its values by parameter and element. The block made by
            // operationBlock(2) names the same element to the method, and a step taken on element
            // 0 would leave this entry unchanged.
            FakeServices::values[{c.parameter, 2}] = c.from;
            screens::OperationArgumentBytes element = testing::operationBlock(2);
            ASSERT_EQ(extension_toggleOption(c.parameter, argumentOf(element.data())), kDone);
            EXPECT_EQ((FakeServices::values[{c.parameter, 2}]), c.to);
            EXPECT_EQ(FakeServices::transfers.back().element, 2);
            EXPECT_EQ(FakeServices::transfers.back().answerMode, 0);
        }
        // The fake is not reset between the cases, so the front entry belongs to the first of
        // them, the range stepping from 80.
        EXPECT_EQ(FakeServices::placed.front().unit, 37) << "the range steps in dBuV";
    });
}

// A value the receiver only reports (the measurement's continuous flag)
// is not switched: the store would refuse the transfer as a fault of the
// interface, raise a system error and stop answering.
TEST_F(ModuleStepsTest, AnOptionTheReceiverOnlyReportsIsRefusedWithANotice) {
    inFramework([&] {
        FakeServices::values[{PAR_CONTINUOUS, 0}] = 0;
        screens::OperationArgumentBytes element = testing::operationBlock(0);
        // The refusal reaches the user as a notice and not the caller as an error: the method
        // still answers kDone.
        ASSERT_EQ(extension_toggleOption(PAR_CONTINUOUS, argumentOf(element.data())), kDone);
        EXPECT_EQ((FakeServices::values[{PAR_CONTINUOUS, 0}]), 0);
        EXPECT_TRUE(FakeServices::placed.empty());
        EXPECT_TRUE(FakeServices::transfers.empty());
        EXPECT_EQ(FakeServices::shown, (std::vector<std::int16_t>{125})) << "PARAMETER NOT CHANGEABLE!";
    });
}

TEST_F(ModuleStepsTest, AStoredSelectionStepsThroughItsCycle) {
    inFramework([&] {
        // A negative instance marks the main menu cases, which go through a different method. In
        // the interface cycle 4 wraps to 1, and 0, which lies outside 1..4, also enters at 1. The
        // lock has 0 as a proper member, so there 1 wraps to 0.
        struct Case {
            std::int16_t instance;
            std::int16_t parameter;
            std::uint16_t element;
            std::int16_t from;
            std::int16_t to;
            std::uint8_t flags;
        };
        // The remote interface cycles 1..4, the keyboard lock 0, 1, the main
        // menu 1..36; only the interface and the lock are saved.
        const std::vector<Case> cases{{PAR_EQUIPMENT_FLAGS, PAR_EQUIPMENT_FLAGS, 3, 4, 1, 0x0F},
                                      {PAR_EQUIPMENT_FLAGS, PAR_EQUIPMENT_FLAGS, 3, 0, 1, 0x0F},
                                      {PAR_EQUIPMENT_FLAGS, PAR_EQUIPMENT_FLAGS, 3, 2, 3, 0x0F},
                                      {PAR_KEYBOARD_LOCK, PAR_KEYBOARD_LOCK, 0, 1, 0, 0x0F},
                                      {PAR_KEYBOARD_LOCK, PAR_KEYBOARD_LOCK, 0, 0, 1, 0x0F},
                                      {-1, PAR_MENU_SELECTION, 1, 36, 1, 0x0D},
                                      {-1, PAR_MENU_SELECTION, 1, 5, 6, 0x0D}};
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.parameter) + " from " + ::testing::PrintToString(c.from));
            FakeServices::stored[{c.parameter, c.element}] = c.from;
            screens::OperationArgumentBytes element = testing::operationBlock(static_cast<std::int16_t>(c.element));
            // extension_switchInternalState gets neither parameter nor element from the caller; it
            // has to find element 1 of PAR_MENU_SELECTION by itself.
            const Result r = c.instance < 0 ? extension_switchInternalState(0, kernel::kNoArgument)
                                            : extension_switchRemoteType(c.instance, argumentOf(element.data()));
            ASSERT_EQ(r, kDone);
            EXPECT_EQ((FakeServices::stored[{c.parameter, c.element}]), c.to);
            // The two flag values differ in bit 0x02, which is set for the saved selections and
            // clear for the main menu.
            EXPECT_EQ(FakeServices::changeFlags.back(), c.flags);
        }
    });
}

TEST_F(ModuleStepsTest, UserErrorsAreShownOneAfterTheOtherUpTo234) {
    inFramework([&] {
        EXPECT_EQ(extension_showUserError(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(extension_showUserError(0, kernel::kNoArgument), kDone);
        // The cursor stands at 100 after the reset. The first call has no predecessor to close;
        // the second shows 101 and closes 100.
        EXPECT_EQ(FakeServices::shown, (std::vector<std::int16_t>{100, 101}));
        EXPECT_EQ(FakeServices::closed, (std::vector<std::int16_t>{100}));
        // Moving the cursor by hand skips the errors 102 to 233. The step closes the number before
        // the cursor, 233, although it was not shown in this test, shows 234 and wraps to 100. At
        // 100 there is again no predecessor, so the call after it closes nothing.
        extensionState().userErrorCursor = 234;
        EXPECT_EQ(extension_showUserError(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(FakeServices::shown.back(), 234);
        EXPECT_EQ(FakeServices::closed.back(), 233);
        EXPECT_EQ(extensionState().userErrorCursor, 100);
        // After the wrap the error 234 stays open.
        EXPECT_EQ(extension_showUserError(0, kernel::kNoArgument), kDone);
        EXPECT_EQ(FakeServices::closed.back(), 233);
    });
}

TEST_F(ModuleStepsTest, AnErrorCodeHandedToTheUserErrorStepIsReturnedAndShowsNothing) {
    inFramework([&] {
        // The instance doubles as a result code here: 0 asks for the next error, while 1500 comes
        // straight back.
        EXPECT_EQ(extension_showUserError(1500, kernel::kNoArgument), 1500);
        EXPECT_TRUE(FakeServices::shown.empty());
    });
}

TEST_F(ModuleStepsTest, TheStopClearsItsFlagsInOneCallWhenEveryTransferAnswersAtOnce) {
    inFramework([&] {
        EXPECT_EQ(extension_shutdown(kernel::kWholeModule, kernel::kNoArgument), kDone);
        std::vector<std::int16_t> cleared;
        // No transfer is left open in this mode, so the four placements and the exit all happen
        // inside the one call above. The list is compared in order as well as in content.
        for (const testing::Placed& p : FakeServices::placed) {
            EXPECT_EQ(p.value, 0);
            cleared.push_back(p.parameter);
        }
        EXPECT_EQ(cleared, (std::vector<std::int16_t>{PAR_SPARE_FLAG_AD, PAR_SPARE_FLAG_AC, PAR_IFPAN_TRACE_127_ENABLE,
                                                      PAR_IFPAN_TRACE_63_ENABLE}));
        EXPECT_EQ(FakeServices::exits, 1);
    });
}

TEST_F(ModuleStepsTest, TheStopResumesAtEachAnswerWhenTransfersAnswerLater) {
    inFramework([&] {
        FakeServices::transferResult = kernel::kAnswerFollows;
        Result r = extension_shutdown(kernel::kWholeModule, kernel::kNoArgument);
        int resumed = 0;
        // The first call starts the first transfer, the answers one to three start the next ones,
        // and the fourth answer leads to the exit, which makes four answers for four flags. The
        // bound of 10 ends the loop if the stop never finishes.
        while (r == kernel::kAnswerFollows && resumed < 10) {
            // The address is copied because the routine called below adds further transfers to the
            // same container while it runs.
            const kernel::AnswerAddress next = FakeServices::transfers.back().answer;
            kernel::AnswerRecord answer{kDone, next.tag, kernel::kAnswerKindDone, kernel::kNoAnswerData};
            r = next.answerRoutine(next.instance, argumentOf(&answer));
            ++resumed;
        }
        EXPECT_EQ(r, kDone);
        EXPECT_EQ(resumed, 4);
        EXPECT_EQ(FakeServices::placed.size(), 4u);
        EXPECT_EQ(FakeServices::exits, 1);
    });
}

}  // namespace
}  // namespace extension
