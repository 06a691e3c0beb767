// The Extension's calls in the start of the user interface that ask the
// front-panel controller: the start-up mode and the start actions. They run
// on the Parameter module (its requests recorded, not sent to the store)
// and on the front-panel driver with the simulated controller at the far
// end of its line; the controller's answers, which the driver queues, are
// handed to the Extension as the Translator would.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "extension/actions/action_outputs.h"
#include "extension/extension.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "tests/kernel/frontpanel_driver_start.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension {
namespace {

using namespace kernel;
using kernel::testing::frontpanelTicks;
using kernel::testing::startFrontpanelDriver;
using paramdb::testing::RecordingPort;

struct Answered {
    Instance instance;
    AnswerRecord record;
};

class StartupRequestTest : public paramdb::testing::ScreenParameterTest {
protected:
    static constexpr std::uint8_t kAnswerSlot = 12;
    static constexpr std::uint16_t kTag = 77;
    static constexpr Instance kCallerInstance = 3;

    void SetUp() override {
        ScreenParameterTest::SetUp();
        method(kAnswerSlot) = [this](Instance instance, Argument argument) {
            answered.push_back({instance, recordAt<const AnswerRecord>(argument)});
            return kDone;
        };
    }

    // Runs `body` in the framework process with the password state 1 and
    // the menu auto-return 1 fetched from the store, and the front-panel
    // link running, or the driver answering for the controller when it
    // emulates it.
    void inStartedInterface(const std::function<void()>& body, const FrontpanelEmulation* emulation = nullptr) {
        inFrameworkProcess([&] {
            installFromStore(PAR_PASSWORD_STATE, 3, -6, 1, {0x00, 0x01});
            installFromStore(PAR_MENU_AUTO_RETURN, 3, -6, 1, {0x00, 0x01});
            startInterface(body, emulation);
        });
    }

    // The same with every parameter installed with zeros, as the start
    // actions need, and the displays the actions drive standing in.
    void inInterfaceWithEveryParameter(const std::function<void()>& body) {
        inFrameworkProcess([&] {
            ASSERT_NO_FATAL_FAILURE(installAll());
            ActionOutputs done{};
            for (kernel::Method* output : {&done.changeColourSet, &done.setColour, &done.updateColours,
                                           &done.updateBgColour, &done.setNoticeTimes, &done.setNoticeBehaviour}) {
                *output = extension_noOperation;
            }
            extension_useActionOutputs(done);
            startInterface(body, nullptr);
            extension_useActionOutputs(extension_standardActionOutputs());
        });
    }

    void startInterface(const std::function<void()>& body, const FrontpanelEmulation* emulation) {
        RecordingPort::requests.clear();
        startFrontpanelDriver(port, emulation);
        if (!HasFatalFailure()) {
            frontpanelTicks(2);
            body();
        }
    }

    // Hands the answer waiting in queue 5 to its target; -1 when none waits.
    static Result deliverAnswer() {
        QueueEntry entry = 0;
        if (queue_accept(5, argumentOf(&entry)) != kHandedBack) return -1;
        const CallMessage& call = callMessageAt(entry);
        EXPECT_EQ(call.callIdentifier, (CallIdentifier{kExtensionModule, 46}));
        const Result result = extension_receiveFplAnswer(call.instance, callArgument(entry));
        ram_free(kWholeModule, entry);
        return result;
    }

    std::vector<std::uint8_t> sentCommands() const {
        std::vector<std::uint8_t> codes;
        for (const auto& frame : port.controller.acceptedFrames()) codes.push_back(frame.code);
        return codes;
    }

    static std::int16_t screenValue(Instance parameter) {
        std::int16_t value = -1;
        ParameterReadAccess read{3, kNone, 0, sizeof value, 0, 0, 0, &value};
        EXPECT_EQ(paramdb::parameter_getValue(parameter, argumentOf(&read)), kHandedBack);
        return value;
    }

    StoredAnswerAddress caller =
        storedAnswerAddress(CallIdentifier{kernel::testing::kTestModule, kAnswerSlot}, kCallerInstance, kTag);
    std::vector<Answered> answered;
    board::FrontPanelPort port{board::standaloneProcessor().smc1};
};

TEST_F(StartupRequestTest, TheStartupModeFollowsThePasswordLockAndAnswersWhenTheControllerHasReplied) {
    inStartedInterface([&] {
        ASSERT_EQ(sentCommands(), std::vector<std::uint8_t>{0x80}) << "the link is configured";
        EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        EXPECT_EQ(screenValue(PAR_MENU_AUTO_RETURN), 0);
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        paramdb::TransferRequest transfer{};
        ASSERT_TRUE(paramdb::readRequest(RecordingPort::requests[0].data(), transfer));
        EXPECT_EQ(transfer.screenParameter, PAR_MENU_AUTO_RETURN);
        EXPECT_EQ(transfer.first, 0);
        EXPECT_EQ(transfer.count, 1);
        EXPECT_TRUE(answered.empty());

        ose::delay(30);
        EXPECT_EQ(sentCommands(), (std::vector<std::uint8_t>{0x80, 36}));
        EXPECT_EQ(deliverAnswer(), kDone);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].instance, kCallerInstance);
        EXPECT_EQ(answered[0].record.result, kDone);
        EXPECT_EQ(answered[0].record.tag, kTag);
        EXPECT_EQ(answered[0].record.kind, kAnswerKindDone);
        EXPECT_EQ(answered[0].record.data, kNoAnswerData);
    });
}

TEST_F(StartupRequestTest, TheStartActionsAskForTheVersionAndAnswerWhenTheControllerHasReplied) {
    inInterfaceWithEveryParameter([&] {
        EXPECT_EQ(extension_startActions(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        ose::delay(60);  // 29 bytes of version at 9600 baud
        EXPECT_EQ(sentCommands(), (std::vector<std::uint8_t>{0x80, 0}));
        EXPECT_EQ(deliverAnswer(), kDone);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].record.tag, kTag);
        // The scan cycle counts' marks go to the store.
        EXPECT_EQ(RecordingPort::requests.size(), 3u);
    });
}

TEST_F(StartupRequestTest, ARequestThatFailsOnTheLinkIsSentAgain) {
    inStartedInterface([&] {
        port.controller.refuseAnswers(1);
        EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        ose::delay(60);
        EXPECT_EQ(deliverAnswer(), kDone);
        EXPECT_TRUE(answered.empty());
        frontpanelTicks(1);
        ose::delay(30);
        EXPECT_EQ(deliverAnswer(), kDone);
        EXPECT_EQ(answered.size(), 1u);
        const std::vector<std::uint8_t> commands = sentCommands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 36), 2);
    });
}

TEST_F(StartupRequestTest, WhenTheDriverAnswersForTheControllerTheCallerIsAnsweredWithoutData) {
    const FrontpanelEmulation emulation{1, {}};
    inStartedInterface(
        [&] {
            EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
            frontpanelTicks(1);
            EXPECT_EQ(deliverAnswer(), 8);
            EXPECT_EQ(answered.size(), 1u);
            EXPECT_TRUE(sentCommands().empty());
        },
        &emulation);
}

TEST_F(StartupRequestTest, AStartupCallWithoutCallerIsRefused) {
    inStartedInterface([&] {
        EXPECT_EQ(extension_getStartupMode(kWholeModule, kNoArgument), ExtensionCode::missingArgument);
        EXPECT_EQ(extension_startActions(kWholeModule, kNoArgument), ExtensionCode::missingArgument);
        EXPECT_EQ(screenValue(PAR_MENU_AUTO_RETURN), 1);
        EXPECT_EQ(storedLabels(),
                  (std::vector<std::string>{"Extension - getStartupMode", "Extension - startActions"}));
    });
}

}  // namespace
}  // namespace extension
