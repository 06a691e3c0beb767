// The front-panel controller's settings follow their parameters: one
// request per setting at a time and the newest value last, the volume read
// back when it is turned on the panel, and everything sent again when the
// controller starts afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "extension/controller_requests.h"
#include "extension/controller_settings.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "kernel/drivers/frontpanel_instance.h"
#include "kernel/machines/action_list.h"
#include "modules/board/cpld.h"
#include "paramdb/screen_parameters/parameter.h"
#include "tests/extension/controller_fixture.h"

namespace extension {
namespace {
namespace controller_settings_test {

using namespace kernel;
using Frames = std::vector<std::vector<std::uint8_t>>;

// The parameters whose changes go to the controller.
constexpr std::array<std::int16_t, 8> kSettings{
    PAR_AUDIO_VOLUME, PAR_SPEAKER,      PAR_AUDIO_BALANCE,         PAR_KNOB_PROGRESSION,
    PAR_KEYCLICK,     PAR_ILLUMINATION, PAR_ILLUMINATION_OFF_TIME, PAR_BEEPER,
};

// Test bodies change a parameter, let the link run through runLink, and then compare the frames
// the emulated controller took with the pending counts in extensionState().panelState. Both sides
// matter: the frames show what was sent, the counts whether a later change can still be sent.
class ControllerSettingsTest : public extension::testing::ControllerLinkTest {
protected:
    // The settings start with their actions registered and nothing sent.
    void inRunningLink(const std::function<void()>& body) {
        // The actions are registered after the interface has started and before the body runs, so
        // a parameter changed by the body reaches the controller without the test calling the send
        // itself. A failed assertion leaves this lambda, so the body does not run with some of the
        // settings unregistered.
        inStartedInterface([&] {
            for (const std::int16_t parameter : kSettings) {
                ActionRequest request{extension_actionSetFpl, parameter, 0};
                ASSERT_EQ(paramdb::parameter_addAction(parameter, argumentOf(&request)), kDone);
            }
            body();
        });
    }

    // Writes element 0 as a changed screen parameter would be written. A failed assertion here
    // ends this helper and not the test that called it.
    static void change(std::int16_t parameter, std::int16_t value) {
        ASSERT_EQ(placeElement(parameter, 0, value), kDone);
    }

    // Hands the event straight to the receiver instead of through the link, so a test can look at
    // the pending count as soon as this returns. The event block lives on this stack frame and is
    // valid for the call alone.
    static Result controllerEvent(std::uint16_t code) {
        FrontpanelEventCall event{code};
        return extension_receiveFplEvent(kWholeModule, argumentOf(&event));
    }

    // Zero means nothing is outstanding, 1 a request on its way, and 2 a request on its way with a
    // newer change waiting. The tests use word 0 for the volume query, 1 for the volume, 2 for the
    // speaker, 5 for the key click and 8 for the beeper.
    static std::int16_t pending(std::size_t word) { return extensionState().panelState[word]; }
};

TEST_F(ControllerSettingsTest, EachSettingGoesOutAsTheControllerTakesIt) {
    struct SettingCase {
        std::int16_t parameter;
        std::int16_t value;
        std::uint8_t command;
        std::uint8_t byte;
    };
    inRunningLink([&] {
        // The balance of -5 travels as a two's complement byte, 256 - 5 = 251 = 0xFB. The off time
        // is not sent as it stands: 5 becomes 10, 7 becomes 40 and 0 stays 0. The knob progression
        // has no row because it goes to the driver's configuration and not out as a frame.
        for (const SettingCase& c : {SettingCase{PAR_AUDIO_VOLUME, 70, 0xA5, 70}, SettingCase{PAR_SPEAKER, 0, 0xA6, 0},
                                     SettingCase{PAR_AUDIO_BALANCE, -5, 0xA8, 0xFB},
                                     SettingCase{PAR_KEYCLICK, 2, 0xA0, 2}, SettingCase{PAR_ILLUMINATION, 4, 0x86, 4},
                                     SettingCase{PAR_ILLUMINATION_OFF_TIME, 5, 0x88, 10},
                                     SettingCase{PAR_ILLUMINATION_OFF_TIME, 7, 0x88, 40},
                                     SettingCase{PAR_ILLUMINATION_OFF_TIME, 0, 0x88, 0},
                                     SettingCase{PAR_BEEPER, 0, 0xA1, 0}}) {
            change(c.parameter, c.value);
            // Exactly one result is expected, so a change that caused two requests would fail here
            // even if the last byte were right.
            EXPECT_EQ(runLink(2), std::vector<Result>{kDone}) << c.parameter;
            // This has to stop the lambda, since back() on an empty vector is undefined. The last
            // frame is the one compared because the off time uses command 0x88 three times.
            ASSERT_FALSE(framesOf(c.command).empty()) << c.parameter;
            EXPECT_EQ(framesOf(c.command).back(), std::vector<std::uint8_t>{c.byte}) << c.parameter << " " << c.value;
        }
        EXPECT_EQ(extensionState().panelState, (std::array<std::int16_t, 9>{})) << "every request answered";
    });
}

TEST_F(ControllerSettingsTest, ChangesBeforeTheAnswerSendOnlyTheNewestValue) {
    inRunningLink([&] {
        change(PAR_AUDIO_VOLUME, 10);
        change(PAR_AUDIO_VOLUME, 20);
        change(PAR_AUDIO_VOLUME, 30);
        // The change to 10 is sent and makes the count 1, the change to 20 raises it to 2, and the
        // change to 30 leaves it at 2. No values are queued: the repeat reads the parameter when
        // it goes out, which is why 20 never appears among the frames.
        EXPECT_EQ(pending(1), 2);
        runLink(3);
        EXPECT_EQ(framesOf(0xA5), (Frames{{10}, {30}}));
        EXPECT_EQ(pending(1), 0);
    });
}

TEST_F(ControllerSettingsTest, ARequestThatFailsOnTheLinkSendsTheValueAgain) {
    inRunningLink([&] {
        // The emulated controller turns away one frame, so the first attempt at the speaker
        // setting is lost on the link and not answered with an error.
        port.controller.refuseFrames(1);
        change(PAR_SPEAKER, 0);
        // The first result must already be a success: the repetition happens below the Extension,
        // which never sees the refused frame as a failure.
        EXPECT_EQ(runLink(60).front(), kDone);
        ASSERT_FALSE(framesOf(0xA6).empty()) << "the refused frame is not taken, the repetition is";
        EXPECT_EQ(framesOf(0xA6).back(), std::vector<std::uint8_t>{0});
        EXPECT_EQ(pending(2), 0);
    });
}

// A failure that the controller answers is handed to the Extension as
// such; the setting must not stay pending, or every later change would be
// swallowed.
TEST_F(ControllerSettingsTest, ARefusedSettingTakesLaterChangesAgain) {
    inRunningLink([&] {
        change(PAR_KEYCLICK, 2);
        change(PAR_KEYCLICK, 3);
        // The answer is built by hand and passed to the receiver directly, with 4400 as the
        // failure code, because the emulated controller would otherwise accept the setting.
        FrontpanelAnswerCall refused{{4400, 2, kAnswerCarried, kNoAnswerData}, {}};
        EXPECT_EQ(extension_receiveFplAnswer(PAR_KEYCLICK, argumentOf(&refused)), 4400);
        // Two changes had brought the count to 2. The refusal ends the first request and sends the
        // value 3, which leaves one request outstanding.
        EXPECT_EQ(pending(5), 1) << "the newer value is sent at once";
        runLink(3);
        change(PAR_KEYCLICK, 0);
        runLink(2);
        // The 2 is here as well, because its request really reached the controller and only the
        // answer was made up. The 0 proves that the setting still accepts changes after the
        // refusal.
        EXPECT_EQ(framesOf(0xA0), (Frames{{2}, {3}, {0}}));
    });
}

// Keys faster than a person raise beeps faster than the link carries them:
// the beeps fill the driver's request queue only so far, and a setting
// changed meanwhile still goes out once the beeps ahead of it have.
TEST_F(ControllerSettingsTest, ASettingChangedBehindAFloodOfBeepsStillReachesTheController) {
    inRunningLink([&] {
        // With the host stopped no request can complete, so the beeps pile up in the driver before
        // the settings are changed.
        port.controller.stopHost();
        // The bound is inclusive, so one beep more than kMostRequests is asked for. Each call must
        // still report success, even the one that finds the queue full.
        for (std::size_t beep = 0; beep <= kernel::frontpanel::kMostRequests; ++beep) {
            EXPECT_EQ(sendControllerCommand(FrontpanelRequestCode::beep), kDone);
        }
        change(PAR_AUDIO_VOLUME, 70);
        change(PAR_AUDIO_BALANCE, -5);
        // No error may have been stored by now, although both settings were changed behind a full
        // queue.
        EXPECT_EQ(storedLabels(), std::vector<std::string>{});
        port.controller.resumeHost();
        runLink(40);
        EXPECT_EQ(framesOf(0xA5), (Frames{{70}}));
        EXPECT_EQ(framesOf(0xA8), (Frames{{0xFB}}));
        // The number of beeps is left open, because a flood need not be carried in full; the two
        // settings above must arrive exactly once.
        EXPECT_FALSE(framesOf(FrontpanelRequestCode::beep).empty());
        EXPECT_EQ(extensionState().panelState, (std::array<std::int16_t, 9>{})) << "every request answered";
    });
}

// The link's own restarts are left out here: each sends every setting
// afresh, once.
TEST_F(ControllerSettingsTest, ASilentControllerGetsAFewRepetitionsOfASetting) {
    inRunningLink([&] {
        keepEvents = false;
        port.controller.setSilent(true);
        change(PAR_BEEPER, 0);
        const std::vector<Result> results = runLink(200);
        EXPECT_EQ(results.size(), 4u) << "the request and three repetitions";
        // The silence is reported once among the four results, so a single unanswered setting does
        // not raise the same error for each repetition.
        EXPECT_EQ(std::count(results.begin(), results.end(), ExtensionCode::controllerSilent), 1);
        // Giving up must clear the count too. If it stayed at 1, the change to 1 below would be
        // taken as a newer value waiting for an answer that never comes.
        EXPECT_EQ(pending(8), 0);
        port.controller.setSilent(false);
        // The link gets time to recover before the next change, so the frame checked below comes
        // from a controller that answers again.
        runLink(60);
        change(PAR_BEEPER, 1);
        runLink(4);
        ASSERT_FALSE(framesOf(0xA1).empty());
        EXPECT_EQ(framesOf(0xA1).back(), std::vector<std::uint8_t>{1}) << "the setting goes out once it answers";
    });
}

TEST_F(ControllerSettingsTest, AVolumeTurnedOnThePanelIsReadBackOnceAtATime) {
    inRunningLink([&] {
        port.controller.setAnswer(38, {33});
        EXPECT_EQ(controllerEvent(247), kDone);
        EXPECT_EQ(controllerEvent(247), kDone);
        // The first event sends the query and the second is just counted, so two turns in quick
        // succession never put two queries on the link together.
        EXPECT_EQ(pending(0), 2);
        runLink(2);
        EXPECT_EQ(screenValue(PAR_AUDIO_VOLUME), 33);
        EXPECT_EQ(framesOf(38).size(), 2u) << "the second turn is read after the first answer";
        EXPECT_EQ(pending(0), 0);
        // Placing 33 changes a parameter that has a send action registered. Without an exception
        // for values read from the panel, the volume would be echoed back as command 0xA5.
        EXPECT_EQ(framesOf(0xA5).size(), 0u) << "the volume read is not sent back";
        EXPECT_EQ(controllerEvent(248), kDone);
    });
}

// Left set by an answer without the volume, the query state would keep
// every later turn of the volume from being read.
TEST_F(ControllerSettingsTest, AVolumeQueryAnsweredWithoutDataEndsTheQuery) {
    const FrontpanelEmulation emulation{1, {}};
    // The interface is started directly because this test passes its own emulation, which
    // inRunningLink cannot take. The setting actions are therefore not registered, and the volume
    // query does not need them.
    inStartedInterface(
        [&] {
            EXPECT_EQ(controllerEvent(247), kDone);
            // The result 8 comes back in place of a volume, and the count must fall to 0 on this
            // path just as it does after a good answer.
            EXPECT_EQ(runLink(1), std::vector<Result>{8});
            EXPECT_EQ(pending(0), 0);
            EXPECT_EQ(controllerEvent(247), kDone);
            EXPECT_EQ(pending(0), 1) << "the next turn is read";
        },
        &emulation);
}

TEST_F(ControllerSettingsTest, ARestartedControllerIsResetAndTakesEverySettingAgain) {
    inRunningLink([&] {
        EXPECT_EQ(controllerEvent(kLinkLost), kDone);
        // Bit 13 (0x2000) must be set again once the event has been handled. Left clear, it would
        // keep the controller in reset and the settings below could not arrive.
        EXPECT_EQ(modules::CpldControlShadow & 0x2000, 0x2000u) << "the reset line is released again";
        runLink(4);
        // Seven commands stand for eight settings, in a fixed order and once each; the knob
        // progression adds none because the driver holds it.
        EXPECT_EQ(sentCommands(), (std::vector<std::uint8_t>{0xA5, 0xA6, 0xA8, 0xA0, 0x86, 0x88, 0xA1}));
        // The test changes no volume, so 50 is the value the parameter already had. The restart
        // reads the parameters and needs no record of what was sent before.
        EXPECT_EQ(framesOf(0xA5), (Frames{{50}}));
        EXPECT_EQ(kernel::frontpanel::instance.config.knobs[0].gain, 5) << "the driver keeps the knob progression";
    });
}

TEST_F(ControllerSettingsTest, TheKnobGetsTheProgressionOnlyInProgressionMode) {
    inRunningLink([&] {
        change(PAR_KNOB_PROGRESSION, 4);
        EXPECT_EQ(kernel::frontpanel::instance.config.knobs[0].gain, 4);
        EXPECT_EQ(kernel::frontpanel::instance.config.knobs[0].threshold, 16);
        // Mode 0 takes the gain away from the driver but leaves the parameter at 4, so mode 1 can
        // bring the same gain back without a new change.
        EXPECT_EQ(extension_sendKnobMode(0), kDone);
        EXPECT_EQ(kernel::frontpanel::instance.config.knobs[0].gain, 0);
        EXPECT_EQ(extension_sendKnobMode(1), kDone);
        EXPECT_EQ(kernel::frontpanel::instance.config.knobs[0].gain, 4);
        // The frequency is not one of the settings, so the action refuses it. The single label
        // below also shows that none of the earlier steps stored an error.
        EXPECT_EQ(extensionDescriptor.slots[51](PAR_FREQUENCY, kNoArgument), ExtensionCode::unknownTarget);
        EXPECT_EQ(storedLabels(), std::vector<std::string>{"Extension - actionSetFpl"});
    });
}

}  // namespace controller_settings_test
}  // namespace
}  // namespace extension
