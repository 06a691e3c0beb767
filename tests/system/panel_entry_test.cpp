// Numbers typed, choice lists stepped and knob 2 turned at the front panel,
// read back over SCPI: the key that ends a typed number decides its unit,
// ESC drops it; a choice list steps with its key to the next choice the
// receiver takes, closes on its own and hands a foreign key on once, and
// knob 1 steps it but for the demodulation list; MGC gives knob 2 the
// manual gain level. On a settings page the selected field is edited in its
// grouping editor: the knob and the keypad change it, ENTER keeps it, ESC
// drops a typed number, and the knob tunes the frequency again once the
// page is left.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "extension/core/state.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "modules/dsp/if_section.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace panel_entry_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kConfiguration = 25;
constexpr std::int16_t kAntennaPage = 26;
constexpr std::int16_t kAudioPage = 28;
constexpr std::int16_t kFrequencyKnob = 6;

class PanelEntryTest : public DisplayPanelTest {
protected:
    PanelEntryTest() : DisplayPanelTest("panel_entry") {}

    // The answers to `queries`, once the panel is back on the main screen
    // with no key held back.
    std::string settledAnswers(TcpClient& client, const std::vector<std::string>& queries) {
        EXPECT_TRUE(awaitMenu(kMainScreen)) << "a key is still held back";
        std::string answers;
        for (const std::string& query : queries) {
            std::string answer = ask(client, query);
            while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
            answers += answers.empty() ? answer : " " + answer;
        }
        return answers;
    }
    std::string frequency(TcpClient& client) { return settledAnswers(client, {"FREQ?"}); }

    void turnKnob(int steps) {
        sendToPanel([&] { runner.panel().turnKnob(1, steps); });
    }
    // The key and a turn of knob 2 right behind it, before the firmware has
    // taken the key, as a hand quicker than a busy firmware turns it.
    void pressAndTurnKnobTwo(const std::string& legend, int steps) {
        sendToPanel(
            [&] {
                pressLegend(runner.panel(), legend);
                runner.panel().turnKnob(2, steps);
            },
            2);
    }

    // The panel's copies of receiver parameters (element 0 of their screen
    // parameters).
    std::vector<std::int16_t> panelCopies(const std::vector<std::int16_t>& parameters) {
        std::vector<std::int16_t> values;
        runner.inFirmware([&] {
            for (const std::int16_t parameter : parameters) {
                values.push_back(screens::readScreenParameter(parameter, 0).value);
            }
        });
        return values;
    }
    // Settings made over SCPI reach the panel 200 ms after the first of a
    // burst, all together: waits until every copy differs from `before`.
    void awaitNewPanelCopies(const std::vector<std::int16_t>& parameters, const std::vector<std::int16_t>& before) {
        const bool allNew = test_support::eventually([&] {
            const std::vector<std::int16_t> now = panelCopies(parameters);
            bool all = true;
            for (std::size_t i = 0; i < now.size(); ++i) all = all && now[i] != before[i];
            return all;
        });
        if (!allNew) ADD_FAILURE() << "the settings did not reach the panel";
    }

    std::int16_t balance() {
        std::int16_t value = 0;
        runner.inFirmware([&] { value = screens::readScreenParameter(PAR_AUDIO_BALANCE, 0).value; });
        return value;
    }

    std::string firstAntennaName() {
        std::array<char, 16> name{};
        runner.inFirmware([&] {
            kernel::ParameterReadAccess read{4, kernel::kNone, 0, name.size() - 1, 0, 0, 0, name.data()};
            paramdb::parameter_getValue(PAR_ANTENNA_NAMES, kernel::argumentOf(&read));
        });
        return name.data();
    }

    struct Settled {
        std::int16_t knobEditor = -6;
        std::uint16_t errorReports = 0;
        std::uint8_t keysHeldBack = 0;
    };
    Settled settledState(std::int16_t menu) {
        EXPECT_TRUE(awaitMenu(menu)) << panelState();
        Settled s;
        runner.inFirmware([&] {
            s.knobEditor = extension::extensionState().knobEditor;
            s.errorReports = kernel::errorStore().writeIndex;
            s.keysHeldBack = kernel::dispatcher_disableCount(kernel::kSpecialInstance);
        });
        return s;
    }

};

TEST_F(PanelEntryTest, TheEndKeyOfATypedNumberDecidesItsUnit) {
    struct Case {
        const char* what;
        std::string before;  // set over SCPI
        std::vector<std::string> keys;
        std::string frequency;
    };
    const std::vector<Case> cases{
        {"100 ENTER: MHz", "FREQ 5 MHz", {"1", "0", "0", "ENTER"}, "100000000"},
        {"100 FREQ: MHz", "FREQ 5 MHz", {"1", "0", "0", "FREQ"}, "100000000"},
        {"100 kHz softkey", "FREQ 5 MHz", {"1", "0", "0", "SK3"}, "100000"},
        {"100 MHz softkey", "FREQ 5 MHz", {"1", "0", "0", "SK2"}, "100000000"},
        {"ESC drops the entry", "FREQ 5 MHz", {"1", "0", "0", "ESC"}, "5000000"},
    };
    std::vector<std::string> results;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const Case& c : cases) {
            client.send(c.before + "\n");
            frequency(client);
            press(c.keys);
            results.push_back(std::string(c.what) + ": " + frequency(client));
        }
    });
    std::vector<std::string> wanted;
    for (const Case& c : cases) wanted.push_back(std::string(c.what) + ": " + c.frequency);
    EXPECT_EQ(results, wanted);
}

// One boot for both, as the start takes most of the run:
// BW opens the bandwidth list and steps it once, BW in the list steps it
// again; left alone for 2 s, the list closes. DEMOD in the open list closes
// it and opens the demodulation list, which it steps once: the key is
// handed on exactly once. MGC switches the manual gain on and gives knob 2
// its level; MGC again switches it off and takes the knob back. The knob
// is turned before the firmware has taken MGC: the turn waits for the
// switch.
TEST_F(PanelEntryTest, ChoiceListsAndKnobTwoFollowTheirKeys) {
    const std::vector<std::string> bandAndDemodulation{"BAND?", "DEM?"};
    const std::vector<std::string> gain{"GCON:MODE?", "GCON?"};
    std::vector<std::string> seen;
    runWithClient(runner, [&] {
        // The client connects once the receiver has brought up the main
        // screen by itself: until then the firmware's time runs fast.
        runner.awaitReceiverRunning();
        awaitMenu(kMainScreen);
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        const std::vector<std::int16_t> copied{PAR_BANDWIDTH_INDEX, PAR_DEMODULATION};
        const std::vector<std::int16_t> defaults = panelCopies(copied);
        client.send("BAND 15 kHz\nDEM AM\nGCON 50\n");
        awaitNewPanelCopies(copied, defaults);
        seen.push_back("before: " + settledAnswers(client, bandAndDemodulation));
        press({"BW", "BW"});
        seen.push_back("BW BW: " + settledAnswers(client, bandAndDemodulation));
        press({"BW", "DEMOD"});
        seen.push_back("BW DEMOD: " + settledAnswers(client, bandAndDemodulation));
        seen.push_back("before: " + settledAnswers(client, gain));
        pressAndTurnKnobTwo("MGC", 3);
        seen.push_back("MGC, knob 2 +3: " + settledAnswers(client, gain));
        pressAndTurnKnobTwo("MGC", 3);
        seen.push_back("MGC, knob 2 +3: " + settledAnswers(client, gain));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"before: 15000 AM", "BW BW: 50000 AM", "BW DEMOD: 120000 PULS",
                                              "before: AUTO 50", "MGC, knob 2 +3: FIX 53",
                                              "MGC, knob 2 +3: AUTO 53"}));
}

// At 50 kHz the receiver takes IQ but refuses CW, USB and LSB: DEMOD on
// PULSE passes over the refused choices to IQ, and steps on from there to
// FM and AM as ever.
TEST_F(PanelEntryTest, TheDemodulationListPassesTheChoicesTheReceiverRefuses) {
    std::vector<std::string> seen;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<std::int16_t> copied{PAR_BANDWIDTH_INDEX, PAR_DEMODULATION};
        const std::vector<std::int16_t> before = panelCopies(copied);
        client.send("BAND 50 kHz\nDEM PULS\n");
        awaitNewPanelCopies(copied, before);
        seen.push_back("before: " + settledAnswers(client, {"BAND?", "DEM?"}));
        press({"DEMOD"});
        seen.push_back("DEMOD: " + settledAnswers(client, {"DEM?", "SYST:ERR?"}));
        press({"DEMOD", "DEMOD"});
        seen.push_back("DEMOD DEMOD: " + settledAnswers(client, {"DEM?"}));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"before: 50000 PULS", "DEMOD: IQ 0,\"No error\"", "DEMOD DEMOD: AM"}));
}

// Knob 1 steps the bandwidth list (and the attenuator's, AFC's and
// detector's), but over the demodulation list, whose keys come after the
// knob session's, it goes on tuning the frequency.
TEST_F(PanelEntryTest, KnobOneStepsTheListsButTunesOverTheDemodulationList) {
    std::vector<std::string> seen;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "BAND 15 kHz;:DEM FM;:FREQ 100 MHz;:FREQ:STEP 25 kHz;*OPC?");
        seen.push_back("before: " + settledAnswers(client, {"BAND?", "DEM?", "FREQ?"}));
        press({"BW"});
        turnKnob(2);
        seen.push_back("BW, knob 1 +2: " + settledAnswers(client, {"BAND?", "DEM?", "FREQ?"}));
        press({"DEMOD"});
        turnKnob(2);
        seen.push_back("DEMOD, knob 1 +2: " + settledAnswers(client, {"BAND?", "DEM?", "FREQ?"}));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"before: 15000 FM 100000000", "BW, knob 1 +2: 120000 FM 100000000",
                                              "DEMOD, knob 1 +2: 120000 AM 100050000"}));
}

// What the panel showed of one choice list, by the firmware's clock: each
// change of whether a CW measurement runs, whether the list is up and the
// choice the panel holds, recorded at every tick from the boot on.
class ChoiceListTimeline {
public:
    struct Moment {
        std::uint64_t atUs;
        bool measuring;
        bool listUp;
        std::int16_t choice;
    };

    explicit ChoiceListTimeline(FirmwareRunner& runner) : runner_(runner) {
        runner.runFromBoot([this] { record(); });
    }
    // From the client's thread: follows this list from now on.
    void follow(std::int16_t list, std::int16_t parameter) {
        runner_.inFirmware([&] {
            list_ = list;
            parameter_ = parameter;
            moments_.clear();
        });
    }
    std::vector<Moment> moments() {
        std::vector<Moment> copy;
        runner_.inFirmware([&] { copy = moments_; });
        return copy;
    }
    // The moments one a line, for a failure's message.
    static std::string story(const std::vector<Moment>& moments) {
        std::string told;
        for (const Moment& m : moments) {
            told += std::to_string(m.atUs / 1000) + " ms: " + (m.measuring ? "measuring" : "idle") +
                    (m.listUp ? ", list up" : ", no list") + ", choice " + std::to_string(m.choice) + "\n";
        }
        return told;
    }
    // From the first moment after a measurement at which the list stood
    // up showing `choice`: that moment and how long the list stood from it
    // (0 while it still stands); nothing when it never did.
    struct Showing {
        std::uint64_t fromUs;
        std::uint64_t stoodUs;
    };
    static std::optional<Showing> shownAfterTheMeasurement(const std::vector<Moment>& moments,
                                                          const std::function<bool(std::int16_t)>& choice) {
        bool measured = false;
        std::optional<Showing> shown;
        for (const Moment& m : moments) {
            if (m.measuring) {
                measured = true;
            } else if (measured && m.listUp && choice(m.choice) && !shown) {
                shown = Showing{m.atUs, 0};
            } else if (shown && !m.listUp && shown->stoodUs == 0) {
                shown->stoodUs = m.atUs - shown->fromUs;
            }
        }
        return shown;
    }
    // From the client's thread, before it returns.
    void stop() {
        runner_.inFirmware([&] { stopping_ = true; });
    }

private:
    void record() {
        while (!stopping_) {
            if (list_ != kernel::kNone) {
                const Moment now{ose::host::now_us(),
                                 application::TheReceiverApplication().hardware()->dspIfSection()->state ==
                                     modules::IfDspState::measuring,
                                 screens::menu_isBuilt(list_), screens::readScreenParameter(parameter_, 0).value};
                const bool changed = moments_.empty() || moments_.back().measuring != now.measuring ||
                                     moments_.back().listUp != now.listUp || moments_.back().choice != now.choice;
                if (changed) moments_.push_back(now);
            }
            ose::delay(1);
        }
    }

    FirmwareRunner& runner_;
    std::int16_t list_ = kernel::kNone;
    std::int16_t parameter_ = kernel::kNone;
    bool stopping_ = false;
    std::vector<Moment> moments_;
};

// A list key pressed while a CW measurement holds the receiver: its first
// step waits for the measurement's end with the setting, and the list
// opens only then, on the stepped choice, for the 2 s a list stands after
// its last step.
TEST_F(PanelEntryTest, AListKeyPressedDuringAMeasurementOpensItsListOnceTheStepLands) {
    struct Case {
        const char* key;
        std::int16_t list;
        std::int16_t parameter;
    };
    const std::vector<Case> cases{{"BW", 9, PAR_BANDWIDTH_INDEX},
                                  {"DEMOD", 10, PAR_DEMODULATION},
                                  {"ATT", 11, PAR_ATTENUATOR},
                                  {"AFC", 12, PAR_AFC},
                                  {"LEV", 13, PAR_DETECTOR}};
    ChoiceListTimeline timeline(runner);
    std::vector<std::string> seen;
    std::vector<std::vector<ChoiceListTimeline::Moment>> recorded;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<std::int16_t> copied{PAR_BANDWIDTH_INDEX, PAR_DEMODULATION};
        for (const char* settings : {"BAND 15 kHz;:DEM AM\n", "BAND 120 kHz;:DEM FM\n"}) {
            const std::vector<std::int16_t> before = panelCopies(copied);
            client.send(settings);
            awaitNewPanelCopies(copied, before);
        }
        for (const Case& c : cases) {
            ASSERT_TRUE(awaitMenu(kMainScreen));
            timeline.follow(c.list, c.parameter);
            client.send("MEAS:TIME 3;:INIT\n");
            ASSERT_TRUE(awaitPanel([] {
                return application::TheReceiverApplication().hardware()->dspIfSection()->state ==
                       modules::IfDspState::measuring;
            }));
            press({c.key});
            const std::int16_t list = c.list;
            EXPECT_TRUE(awaitPanel([list] { return !screens::menu_isBuilt(list); }));
            recorded.push_back(timeline.moments());
            seen.push_back(c.key);
        }
        seen.push_back(answerTo(client, "BAND?"));
        timeline.stop();
    });
    ASSERT_EQ(recorded.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        const std::vector<ChoiceListTimeline::Moment>& moments = recorded[i];
        const std::string story = ChoiceListTimeline::story(moments);
        ASSERT_FALSE(moments.empty());
        const std::int16_t before = moments.front().choice;
        for (const ChoiceListTimeline::Moment& m : moments) {
            if (m.measuring) {
                EXPECT_FALSE(m.listUp) << "no list during the measurement\n" << story;
            }
        }
        const auto opened = ChoiceListTimeline::shownAfterTheMeasurement(
            moments, [before](std::int16_t choice) { return choice != before; });
        ASSERT_TRUE(opened) << "the list opened on the stepped choice after the measurement\n" << story;
        EXPECT_GE(opened->stoodUs, 1'900'000u) << "the list stood its 2 s\n" << story;
    }
    EXPECT_EQ(seen.back(), "150000");
}

// Knob 1 over a list that is up as a CW measurement begins: the step waits
// in the list's editor for the measurement's end, the list stays up
// meanwhile, and it stands its 2 s on the stepped choice once the step has
// landed.
TEST_F(PanelEntryTest, KnobOneOverAListDuringAMeasurementStepsItOnceTheMeasurementEnds) {
    constexpr std::int16_t kBandwidthList = 9;
    const auto measuring = [] {
        return application::TheReceiverApplication().hardware()->dspIfSection()->state ==
               modules::IfDspState::measuring;
    };
    ChoiceListTimeline timeline(runner);
    std::optional<std::int16_t> before;
    std::int16_t after = 0;
    std::vector<ChoiceListTimeline::Moment> moments;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "BAND 15 kHz;*OPC?");
        settledAnswers(client, {"BAND?"});
        // The knob turns only with the list up and the measurement under
        // way; a host too loaded to bring both about within the list's 2 s
        // has the list opened again.
        for (int attempt = 0; attempt < 3 && !before; ++attempt) {
            ASSERT_TRUE(awaitMenu(kMainScreen));
            press({"BW"});
            timeline.follow(kBandwidthList, PAR_BANDWIDTH_INDEX);
            client.send("MEAS:TIME 3;:INIT\n");
            ASSERT_TRUE(awaitPanel(measuring));
            runner.inFirmware([&] {
                if (!screens::menu_isBuilt(kBandwidthList) || !measuring()) return;
                before = screens::readScreenParameter(PAR_BANDWIDTH_INDEX, 0).value;
                runner.panel().turnKnob(1, 1);
            });
            ASSERT_TRUE(awaitPanel([&] { return !measuring() && !screens::menu_isBuilt(kBandwidthList); }));
        }
        moments = timeline.moments();
        after = panelCopies({PAR_BANDWIDTH_INDEX}).front();
        timeline.stop();
    });
    ASSERT_TRUE(before) << "the knob never turned over the list during a measurement";
    const std::string story = ChoiceListTimeline::story(moments);
    EXPECT_EQ(after, *before + 1) << story;
    for (const ChoiceListTimeline::Moment& m : moments) {
        if (m.measuring) {
            EXPECT_TRUE(m.listUp) << "the list stays up during the measurement\n" << story;
        }
    }
    const std::int16_t stepped = static_cast<std::int16_t>(*before + 1);
    const auto shown = ChoiceListTimeline::shownAfterTheMeasurement(
        moments, [stepped](std::int16_t choice) { return choice == stepped; });
    ASSERT_TRUE(shown) << "the list showed the knob's step after the measurement\n" << story;
    EXPECT_GE(shown->stoodUs, 1'900'000u) << "the list stood its 2 s\n" << story;
}

// The audio page opens on its speaker choice; ANT moves on to the tone and
// then to the balance. The antenna page opens on the antenna number; ANT
// moves on to the name, whose first character the knob rolls, and on again,
// which keeps the name; ESC then leaves for RX-CONF, where the knob tunes.
TEST_F(PanelEntryTest, ASettingsPageEditsItsSelectedFieldInItsGroupingEditor) {
    std::vector<std::int16_t> balances;
    std::string name;
    Settled onPage;
    Settled back;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::uint16_t reportsBefore = settledState(kMainScreen).errorReports;
        press({"SK4", "SK4"});
        onPage = settledState(kAudioPage);
        press({"ANT", "ANT", "2", "ENTER"});
        ASSERT_TRUE(awaitMenu(kAudioPage)) << panelState();
        balances.push_back(balance());
        press({"5", "ESC"});
        ASSERT_TRUE(awaitMenu(kAudioPage)) << panelState();
        balances.push_back(balance());
        turnKnob(3);
        press({"ENTER"});
        ASSERT_TRUE(awaitMenu(kAudioPage)) << panelState();
        balances.push_back(balance());
        press({"ESC", "SK1"});
        ASSERT_TRUE(awaitMenu(kAntennaPage)) << panelState();
        press({"ANT"});
        turnKnob(3);
        turnKnob(3);
        press({"ANT"});
        ASSERT_TRUE(awaitMenu(kAntennaPage)) << panelState();
        name = firstAntennaName();
        // ESC drops the AUX byte's edit and leaves the page with it.
        press({"ESC"});
        back = settledState(kConfiguration);
        back.errorReports = static_cast<std::uint16_t>(back.errorReports - reportsBefore);
    });
    EXPECT_EQ(onPage.knobEditor, -6) << "the grouping editor has the knob";
    EXPECT_EQ(balances, (std::vector<std::int16_t>{2, 2, 5})) << "typed and ENTER, typed and ESC, knob and ENTER";
    EXPECT_EQ(name, "D");
    EXPECT_EQ(back.knobEditor, kFrequencyKnob);
    EXPECT_EQ(back.errorReports, 0);
    EXPECT_EQ(back.keysHeldBack, 0);
}

}  // namespace panel_entry_test
}  // namespace programs::testing
