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
#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "tests/kernel/frontpanel_driver_start.h"
#include "tests/extension/controller_fixture.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension {
namespace {

using namespace kernel;
using kernel::testing::frontpanelTicks;
using kernel::testing::startFrontpanelDriver;
using paramdb::testing::RecordingPort;

// Holds a copy of the record, so a test can still read it after the answering call has returned.
struct Answered {
    Instance instance;
    AnswerRecord record;
};

// Plays the caller of the start-up calls. The address in caller names a method slot of the test
// module, and SetUp fills that slot with a method that collects the answers in answered. A test
// can thus tell a call that is still pending from one that has been answered, and see with which
// result, tag and data.
class StartupRequestTest : public extension::testing::ControllerLinkTest {
protected:
    // Used both for the method installed in SetUp and for the address in caller. The two must
    // agree, or the answers miss answered.
    static constexpr std::uint8_t kAnswerSlot = 12;
    static constexpr std::uint16_t kTag = 77;
    static constexpr Instance kCallerInstance = 3;

    void SetUp() override {
        extension::testing::ControllerLinkTest::SetUp();
        method(kAnswerSlot) = [this](Instance instance, Argument argument) {
            answered.push_back({instance, recordAt<const AnswerRecord>(argument)});
            return kDone;
        };
    }

    // The text the store is asked to take as the controller's version; the
    // store answers the caller once it has it.
    std::string transferredVersion() const {
        EXPECT_EQ(RecordingPort::requests.size(), 1u);
        if (RecordingPort::requests.empty()) return {};
        paramdb::TransferRequest transfer{};
        EXPECT_TRUE(paramdb::readRequest(RecordingPort::requests[0].data(), transfer));
        EXPECT_EQ(transfer.screenParameter, PAR_SOFTWARE_VERSIONS);
        EXPECT_EQ(transfer.first, 3);
        EXPECT_TRUE(answered.empty()) << "the store answers the caller";
        return std::string(reinterpret_cast<const char*>(transfer.values.data()));
    }

    // Runs `body` with every parameter installed with zeros, as the start
    // actions need, the displays the actions drive standing in, and the
    // front-panel link running.
    void inInterfaceWithEveryParameter(const std::function<void()>& body,
                                       const FrontpanelEmulation* emulation = nullptr) {
        inFrameworkProcess([&] {
            resetExtensionState();
            // A fatal failure during installation leaves this lambda at once, so body never runs
            // on a half-installed set of parameters.
            ASSERT_NO_FATAL_FAILURE(installAll());
            ActionOutputs done{};
            // These six outputs get a method that does nothing, so that the start actions can call
            // them without the displays behind them.
            for (kernel::Method* output : {&done.changeColourSet, &done.setColour, &done.updateColours,
                                           &done.updateBgColour, &done.setNoticeTimes, &done.setNoticeBehaviour}) {
                *output = extension_noOperation;
            }
            extension_useActionOutputs(done);
            // Drops the requests recorded so far, so that a test counts just those made from the
            // driver's start onwards.
            RecordingPort::requests.clear();
            startFrontpanelDriver(port, emulation);
            // A fatal assertion inside the driver's start helper returns from that helper alone.
            // The check keeps body from running without a link, while the standard outputs below
            // are still put back.
            if (!HasFatalFailure()) {
                frontpanelTicks(2);
                body();
            }
            // Also reached when an assertion inside body fails, since that leaves body and not
            // this lambda.
            extension_useActionOutputs(extension_standardActionOutputs());
        });
    }

    // The version text among the requests to the store.
    static std::string versionAmongRequests() {
        // Finds the first transfer to element 3 of the software versions. Requests that do not
        // read as a transfer are skipped, because the start actions may make others too. With no
        // match the result is an empty string, which fails the comparison in the test.
        for (auto& request : RecordingPort::requests) {
            paramdb::TransferRequest transfer{};
            if (!paramdb::readRequest(request.data(), transfer)) continue;
            if (transfer.screenParameter != PAR_SOFTWARE_VERSIONS || transfer.first != 3) continue;
            return std::string(reinterpret_cast<const char*>(transfer.values.data()));
        }
        return {};
    }

    // The instance and the tag are arbitrary but distinctive. They must come back unchanged in the
    // answer, which shows that the Extension answers this very caller.
    StoredAnswerAddress caller =
        storedAnswerAddress(CallIdentifier{kernel::testing::kTestModule, kAnswerSlot}, kCallerInstance, kTag);
    std::vector<Answered> answered;
};

// Walks through one successful call. The parameter is changed and the request to the store made
// before the call returns, but the caller hears nothing until the controller's reply has been
// delivered.
TEST_F(StartupRequestTest, TheStartupModeFollowsThePasswordLockAndAnswersWhenTheControllerHasReplied) {
    inStartedInterface([&] {
        ASSERT_EQ(port.controller.acceptedFrames().size(), 1u) << "the link is configured";
        EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        // The parameter stands at 1 in a started interface, as the test of the refused calls
        // shows, so 0 here is the work of this call.
        EXPECT_EQ(screenValue(PAR_MENU_AUTO_RETURN), 0);
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        paramdb::TransferRequest transfer{};
        ASSERT_TRUE(paramdb::readRequest(RecordingPort::requests[0].data(), transfer));
        EXPECT_EQ(transfer.screenParameter, PAR_MENU_AUTO_RETURN);
        EXPECT_EQ(transfer.first, 0);
        EXPECT_EQ(transfer.count, 1);
        EXPECT_TRUE(answered.empty());

        // Gives the simulated controller time to receive the command and reply. The reply then
        // waits in the driver's queue until deliverAnswer hands it to the Extension.
        ose::delay(30);
        EXPECT_EQ(sentCommands(), (std::vector<std::uint8_t>{36}));
        EXPECT_EQ(deliverAnswer(), kDone);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].instance, kCallerInstance);
        EXPECT_EQ(answered[0].record.result, kDone);
        EXPECT_EQ(answered[0].record.tag, kTag);
        EXPECT_EQ(answered[0].record.kind, kAnswerKindDone);
        EXPECT_EQ(answered[0].record.data, kNoAnswerData);
    });
}

// The start actions register the parameter actions, which send the
// controller's settings as they are registered, and ask for the version
// last; the store answers the caller once it has the version text.
TEST_F(StartupRequestTest, TheStartActionsSendTheSettingsAndMakeTheVersionTheSoftwareVersionText) {
    // The release fills bytes 0 to 4 and the date bytes 10 to 19 of 29. The rest stays '#', so a
    // text cut from the wrong place would show it. The expected result also turns the date round:
    // 24.12.1999 becomes 1999-12-24.
    std::vector<std::uint8_t> version(29, '#');
    const std::string release = "01.23", date = "24.12.1999";
    std::copy(release.begin(), release.end(), version.begin());
    std::copy(date.begin(), date.end(), version.begin() + 10);
    inInterfaceWithEveryParameter([&] {
        port.controller.setAnswer(0, version);
        EXPECT_EQ(extension_startActions(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        runLink(20);
        const std::vector<std::uint8_t> commands = sentCommands();
        // Each of these commands must go out exactly once. Their order among themselves is left
        // open; just the version request, command 0, has to come last.
        for (const int setting : {0xA5, 0xA6, 0xA8, 0xA0, 0x86, 0x88, 0xA1}) {
            EXPECT_EQ(std::count(commands.begin(), commands.end(), setting), 1) << setting;
        }
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), 0) << "the version is asked for last";
        EXPECT_EQ(versionAmongRequests(), "V01.23 1999-12-24");
        EXPECT_TRUE(answered.empty()) << "the store answers the caller";
    });
}

// Tries three letters that choose an interface, A for 1, C for 3 and E for 5, and the characters
// just outside that span, '@' before A and F after E, which choose none.
TEST_F(StartupRequestTest, TheStartupLetterChoosesTheRemoteInterface) {
    struct LetterCase {
        std::uint8_t letter;
        std::int16_t interface;  // 0: none chosen, the caller answered at once
    };
    inStartedInterface([&] {
        for (const LetterCase& c : {LetterCase{'C', 3}, LetterCase{'A', 1}, LetterCase{'E', 5}, LetterCase{'F', 0},
                                    LetterCase{'@', 0}}) {
            answered.clear();
            // Sets the interface back to 0 in each round. Otherwise the 5 chosen by E would still
            // stand when F is tried, and the expected 0 could not be told from a leftover.
            std::int16_t none = 0;
            paramdb::ParameterPlaceAccess clear{3, kNone, 0, 0, &none, 0, 0};
            ASSERT_EQ(paramdb::parameter_place(PAR_REMOTE_INTERFACE, argumentOf(&clear)), kDone);
            port.controller.setAnswer(36, {c.letter});
            EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
            // The call itself has already made a request for the menu auto-return. Clearing after
            // it leaves just what the controller's answer brings about.
            RecordingPort::requests.clear();
            EXPECT_EQ(runLink(2), std::vector<Result>{kDone}) << c.letter;
            EXPECT_EQ(screenValue(PAR_REMOTE_INTERFACE), c.interface) << c.letter;
            // Exactly one of two things happens. A chosen interface goes to the store, which would
            // answer the caller later, so answered stays empty here because requests are merely
            // recorded. Without a choice there is no request and the Extension answers the caller
            // itself.
            EXPECT_EQ(RecordingPort::requests.size(), c.interface == 0 ? 0u : 1u) << c.letter;
            EXPECT_EQ(answered.size(), c.interface == 0 ? 1u : 0u) << c.letter;
        }
    });
}

TEST_F(StartupRequestTest, ARequestThatFailsOnTheLinkIsSentAgain) {
    inStartedInterface([&] {
        port.controller.refuseAnswers(1);
        EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        ose::delay(60);
        // Handling the failed answer counts as done, yet the caller is not told of it; the request
        // is merely due again.
        EXPECT_EQ(deliverAnswer(), kDone);
        EXPECT_TRUE(answered.empty());
        // The repetition goes out with the driver's next tick, and the second delay leaves time
        // for its reply. Command 36 is therefore seen twice while the caller is answered once.
        frontpanelTicks(1);
        ose::delay(30);
        EXPECT_EQ(deliverAnswer(), kDone);
        EXPECT_EQ(answered.size(), 1u);
        const std::vector<std::uint8_t> commands = sentCommands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 36), 2);
    });
}

// Without a bound, a silent controller would have the request sent again
// for as long as the link keeps failing, and the start-up call would wait
// for ever.
TEST_F(StartupRequestTest, ASilentControllerGetsAFewRequestsAndTheStartupCallGoesOn) {
    inStartedInterface([&] {
        port.controller.setSilent(true);
        EXPECT_EQ(extension_getStartupMode(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
        // Long enough for the request and its repetitions to fail one after the other: 1 + 3 = 4
        // results. Fewer rounds could end before the caller is answered.
        const std::vector<Result> results = runLink(160);
        ASSERT_EQ(answered.size(), 1u);
        // The caller is told kDone without data although the controller never replied, so the
        // start goes on. The silence shows up in the one controllerSilent result and the one
        // stored code instead.
        EXPECT_EQ(answered[0].record.result, kDone);
        EXPECT_EQ(answered[0].record.data, kNoAnswerData);
        EXPECT_EQ(results.size(), 4u) << "the request and three repetitions";
        EXPECT_EQ(std::count(results.begin(), results.end(), ExtensionCode::controllerSilent), 1);
        const std::vector<Result> codes = storedCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), ExtensionCode::controllerSilent), 1);
    });
}

// With the emulation given, the driver answers by itself. The caller still gets its single answer,
// and the empty command list shows that nothing went to the controller.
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

TEST_F(StartupRequestTest, WhenTheDriverAnswersForTheControllerTheVersionStaysUnknown) {
    const FrontpanelEmulation emulation{1, {}};
    inInterfaceWithEveryParameter(
        [&] {
            EXPECT_EQ(extension_startActions(kWholeModule, argumentOf(caller.data())), kAnswerFollows);
            runLink(2);
            EXPECT_EQ(versionAmongRequests(), "V??.?? 1998-?\?-??") << "the version stays unknown";
            EXPECT_TRUE(sentCommands().empty());
        },
        &emulation);
}

TEST_F(StartupRequestTest, AStartupCallWithoutCallerIsRefused) {
    inStartedInterface([&] {
        EXPECT_EQ(extension_getStartupMode(kWholeModule, kNoArgument), ExtensionCode::missingArgument);
        EXPECT_EQ(extension_startActions(kWholeModule, kNoArgument), ExtensionCode::missingArgument);
        // Still at its starting value, so the refused call returned before changing the parameter.
        // Each refusal leaves one stored label, in the order of the calls.
        EXPECT_EQ(screenValue(PAR_MENU_AUTO_RETURN), 1);
        EXPECT_EQ(storedLabels(),
                  (std::vector<std::string>{"Extension - getStartupMode", "Extension - startActions"}));
    });
}

}  // namespace
}  // namespace extension
