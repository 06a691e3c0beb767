// The front panel worked through its socket as a person works it: every
// setting a key shows takes, and no key leaves the receiver or the panel in
// a state that no key leads out of. Each case reads back over SCPI and from
// the display picture what a person would see.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "input/notice/notice.h"
#include "kernel/core/translator.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "platform/ose/ose.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_states_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kFrequencyScan = 14;
constexpr std::int16_t kSuppressedRanges = 16;
constexpr std::int16_t kReceiverConfiguration = 25;
constexpr std::int16_t kMeasurePage = 29;
constexpr std::int16_t kTestPage = 37;
constexpr std::int16_t kTestRunningBox = 38;
constexpr std::int16_t kLockBox = 2;
constexpr std::int16_t kPasswordEntry = 32;
constexpr std::uint32_t kConstructed = 1;

class FrontPanelStates : public DisplayPanelTest {
protected:
    FrontPanelStates() : DisplayPanelTest("front_panel_states") {}

    // ESC until the main screen is up again.
    bool backToMainScreen() {
        for (int escape = 0; escape < 5 && currentMenu() != kMainScreen; ++escape) type({"ESC"});
        return awaitMenu(kMainScreen);
    }
    std::int16_t valueOf(std::int16_t parameter, std::uint16_t element = 0) {
        std::int16_t value = 0;
        runner.inFirmware([&] { value = screens::readScreenParameter(parameter, element).value; });
        return value;
    }
    // The long test from the TEST page (RX-CONF, TEST, LONGTEST), until it
    // has ended and the message it left has been seen.
    bool runLongTestFromThePanel() {
        if (!type({"SK4", "SK6"}) || !awaitMenu(kTestPage)) return false;
        type({"SK1"});
        return awaitPanel([] {
            return screens::readScreenParameter(PAR_SELFTEST, 0).value == 0 &&
                   screens::menu_constructionState(kTestRunningBox) != kConstructed &&
                   screens::readScreenParameter(PAR_MESSAGE_FLAG, 0).value == 0;
        });
    }
    // Sets password 471 at the panel (RX-CONF, SYSTEM, PROTECT, EDIT PW),
    // so that the next run starts with the lock box.
    void protectWithPassword() {
        runWithClient(runner, [&] {
            TcpClient client;
            reachMainScreen(client);
            ASSERT_TRUE(type({"SK4", "SK5", "SK1", "SK1", "4", "7", "1", "ENTER", "4", "7", "1", "ENTER"}));
            ASSERT_TRUE(awaitPanel([] { return screens::readScreenParameter(PAR_PASSWORD_STATE, 0).value == 1; }));
        });
    }
};

// A key that switches a setting, the road to its page from the main
// screen, the parameter (element 0) it switches, and whether the panel may
// change it: a setting the receiver only reports stays, the key answered
// with a notice.
struct Toggle {
    const char* what;
    std::vector<std::string> road;
    std::string key;
    std::int16_t parameter;
    bool changeable = true;
};

const std::vector<Toggle> kToggles{
    {"AF SPEAKER", {"SK4", "SK4"}, "SK1", PAR_SPEAKER},
    {"AF TONE", {"SK4", "SK4"}, "SK2", PAR_TONE_CONTROL},
    {"DISPLAY set-up NUMERIC", {"SK5", "SK1", "SK6"}, "SK1", PAR_DISPLAY_MODE},
    {"DISPLAY set-up TUN-AID", {"SK5", "SK1", "SK6"}, "SK2", PAR_SPARE_SWITCH_A},
    {"LEVEL set-up MODE", {"SK5", "SK3", "SK6"}, "SK1", PAR_LEVEL_DISPLAY},
    {"MVALUE set-up IF-MODE", {"SK5", "SK5", "SK4", "SK6"}, "SK1", PAR_CONTINUOUS, false},
    {"MESSAGE USER", {"SK6", "SK2"}, "SK1", PAR_USER_WARNING},
    {"MESSAGE COMP", {"SK6", "SK2"}, "SK2", PAR_COMPONENT_FAILURE_MESSAGES},
    {"REF", {"SK6", "SK4"}, "SK1", PAR_REFERENCE_SOURCE},
    {"POWER CPUSPEED", {"SK6", "SK3"}, "SK1", PAR_CPU_SPEED},
    {"AUX CTRL", {"SK6", "SK5"}, "SK2", PAR_AUX_MODE},
    {"M-SCAN set-up SQ F MEM", {"SK1", "SK6"}, "SK2", PAR_SQUELCH_CONTROL},
    {"D-SCAN ZOOM/DIFF", {"SK3"}, "SK3", PAR_DSCAN_DIFF_MODE},
    {"D-SCAN key function", {"SK3"}, "SK4", PAR_DSCAN_KEY_FUNCTION},
    {"D-SCAN BW ZOOM", {"SK3"}, "SK5", PAR_DSCAN_RESOLUTION_AUTO},
    {"D-SCAN RUN/STOP", {"SK3"}, "SK2", PAR_DSCAN_RUN},
};

TEST_F(FrontPanelStates, EveryToggleKeySwitchesItsSettingAndRaisesNoError) {
    std::vector<std::string> faults;
    std::string reference;
    std::string speaker;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<kernel::Result> before = errors();
        for (const Toggle& toggle : kToggles) {
            const std::string where = std::string(toggle.what) + ": ";
            if (!type(toggle.road)) faults.push_back(where + "the road was not taken");
            const std::int16_t was = valueOf(toggle.parameter);
            if (!type({toggle.key})) faults.push_back(where + "the key was not taken");
            // A key that switches waits for the receiver's check, whose
            // answer a loaded host brings after the panel has settled; a
            // value the receiver reports stays as it was.
            std::int16_t now = valueOf(toggle.parameter);
            if (toggle.changeable) {
                test_support::eventually([&] {
                    now = valueOf(toggle.parameter);
                    return now != was;
                });
            }
            for (int look = 0; look < 10 && !toggle.changeable && now == was; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                now = valueOf(toggle.parameter);
            }
            if ((now == was) == toggle.changeable)
                faults.push_back(where + (toggle.changeable ? "stays " : "a reported value became ") + std::to_string(now));
            if (toggle.parameter == PAR_REFERENCE_SOURCE) reference = answerTo(client, "ROSC:SOUR?");
            if (toggle.parameter == PAR_SPEAKER) speaker = answerTo(client, "SYST:SPE:STAT?");
            if (errors() != before) faults.push_back(where + "raised a system error");
            client.send("FREQ:MODE CW\n");
            if (!backToMainScreen()) {
                faults.push_back(where + "no way back to the main screen");
                break;
            }
        }
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(reference, "INT") << "the reference switched from the external one it starts with";
    EXPECT_EQ(speaker, "0") << "the speaker switched off";
}

// A field edit ended by ESC: the key also leaves the page or screen, also
// when a typed number or a threshold key made another editor the current
// one since the edit began, and no system error is raised.
struct EditEnd {
    const char* what;
    std::vector<std::string> keys;  // from the main screen
    std::int16_t menu;              // where they lead
};

const std::vector<EditEnd> kEditEnds{
    {"RX-CONF, MEASURE, ESC", {"SK4", "SK3", "ESC"}, kReceiverConfiguration},
    {"RX-CONF, AF, a number dropped with ESC, ESC", {"SK4", "SK4", "5", "ESC", "ESC"}, kReceiverConfiguration},
    {"a number ended with ENTER on the MEASURE page, ESC", {"SK4", "SK3", "3", "ENTER", "ESC"}, kReceiverConfiguration},
    {"ANT onto the MEASURE page's measure mode, ESC", {"SK4", "SK3", "ANT", "ESC"}, kReceiverConfiguration},
    {"D-SCAN, TONE, ESC", {"SK3", "TONE", "ESC"}, kMainScreen},
    {"D-SCAN, TONE, ESC, ESC", {"SK3", "TONE", "ESC", "ESC"}, kMainScreen},
};

TEST_F(FrontPanelStates, EscapeEndsAFieldEditAndLeavesItsPageWithoutASystemError) {
    std::vector<std::string> faults;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<kernel::Result> before = errors();
        for (const EditEnd& end : kEditEnds) {
            const std::string where = std::string(end.what) + ": ";
            if (!type(end.keys)) faults.push_back(where + "the keys were not taken");
            if (!awaitMenu(end.menu)) faults.push_back(where + "menu " + std::to_string(currentMenu()));
            if (errors() != before) faults.push_back(where + "system error " + std::to_string(errors().back()));
            client.send("FREQ:MODE CW\n");
            if (!backToMainScreen()) {
                faults.push_back(where + "no way back to the main screen");
                break;
            }
        }
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// ENTER ends a field's edit keeping its value, and knob 1 goes on editing
// the field; once ESC has left the page, knob 1 tunes again.
TEST_F(FrontPanelStates, KnobOneEditsTheFieldAfterEnterAndTunesAfterThePageIsLeft) {
    std::string measureTime;
    std::string afterEnter;
    std::string frequency;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 100 MHz;FREQ:STEP 25 kHz;*OPC?");
        ASSERT_TRUE(type({"SK4", "SK3"}));
        ASSERT_TRUE(awaitMenu(kMeasurePage));
        type({"knob 1 +1"});
        measureTime = answerTo(client, "MEAS:TIME?");
        type({"ENTER", "knob 1 +1"});
        afterEnter = answerTo(client, "MEAS:TIME?");
        type({"ESC", "knob 1 +1"});
        frequency = answerTo(client, "FREQ?");
    });
    EXPECT_NE(afterEnter, measureTime) << "knob 1 after ENTER";
    EXPECT_EQ(frequency, "100025000") << "knob 1 after ESC";
}

// The pixels of a rectangle of the picture, row by row.
std::string pixelsOf(const PanelPicture& shown, int left, int right, int top, int bottom) {
    std::string pixels;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) pixels += shown.ink(x, y) ? '#' : '.';
        pixels += '\n';
    }
    return pixels;
}

// Deleting the last suppressed range takes down the table's rows and keys,
// but the page stands: its title (left of the count on its row) and MAIN.
// ANT and ENTER, which move and edit the rows, then find none and do
// nothing.
TEST_F(FrontPanelStates, TheSuppressedRangesPageStandsWhenItsLastRangeIsDeleted) {
    std::string title;
    std::string titleAfter;
    std::array<std::string, 6> labels;
    bool emptied = false;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    bool stayed = false;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        ASSERT_TRUE(type({"SK2", "SK5"}));
        ASSERT_TRUE(awaitPanel([] { return screens::readScreenParameter(PAR_SUPPRESS_COUNT, 0).value == 1; }));
        ASSERT_TRUE(type({"SK6", "SK2"}));
        ASSERT_TRUE(awaitMenu(kSuppressedRanges));
        title = pixelsOf(picture(), 27, 155, 11, 18);
        type({"SK3"});
        emptied = awaitPanel([] { return screens::readScreenParameter(PAR_SUPPRESS_COUNT, 0).value == 0; });
        const PanelPicture shown = picture();
        titleAfter = pixelsOf(shown, 27, 155, 11, 18);
        labels = shown.softkeyLabels();
        type({"ANT", "ENTER", "ANT"});
        stayed = awaitMenu(kSuppressedRanges);
        after = errors();
    });
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(after, before) << "no system error";
    EXPECT_NE(title.find('#'), std::string::npos) << "the page's title";
    EXPECT_EQ(titleAfter, title);
    EXPECT_EQ(labels, (std::array<std::string, 6>{"MAIN", "", "", "", "", ""}));
}

// The digital scan's marker box comes and goes with the scan screen; the
// left column of the main screen (the attenuator at its top) is drawn as
// before the visit.
TEST_F(FrontPanelStates, VisitingTheDigitalScanLeavesTheLeftColumnAsItWas) {
    std::vector<std::string> before;
    std::vector<std::string> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = picture().readArea(0, 24, 11, 53);
        ASSERT_TRUE(type({"SK3", "ESC", "ESC"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));
        after = picture().readArea(0, 24, 11, 53);
    });
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
}

// The digital scan's marker box (menu 23) stands beside the marker, six
// columns right of it, while the tuned frequency lies in the scan's range
// (1 to 2 GHz unless set otherwise), and goes while it lies outside: a
// frequency typed on the main screen before D-SCAN, or the frequency the
// receiver is tuned to, places it.
TEST_F(FrontPanelStates, TheDigitalScanMarkerBoxFollowsTheTunedFrequency) {
    constexpr std::int16_t kDigitalScan = 21;
    constexpr std::int16_t kFrequencyMarkerBox = 23;
    constexpr std::int16_t kShownMarkerColumn = 238;
    constexpr int kBoxWidth = 59;
    constexpr int kBoxTop = 45;
    constexpr int kBoxRight = 6;
    struct Seen {
        bool built = false;
        std::int16_t column = -1;
        double boxInk = 0;
    };
    // What stands where the box of a marker at `boxColumn` would be.
    const auto look = [&](int boxColumn) {
        // The receiver shows a changed setting on the panel within 200 ms.
        runner.inFirmware([] { ose::delay(500); });
        Seen seen;
        runner.inFirmware([&] {
            seen.built = screens::menu_constructionState(kFrequencyMarkerBox) == kConstructed;
            seen.column = screens::readScreenParameter(kShownMarkerColumn, 0).value;
        });
        // The box's inside, where the graph's trace inks the display while
        // the box is away.
        const PanelPicture shown = picture();
        const int left = boxColumn + kBoxRight + 1;
        int inked = 0;
        int all = 0;
        for (int y = kBoxTop + 1; y < kBoxTop + 3; ++y) {
            for (int x = left; x < left + kBoxWidth - 2; ++x, ++all) inked += shown.ink(x, y) ? 1 : 0;
        }
        seen.boxInk = static_cast<double>(inked) / all;
        return seen;
    };
    std::vector<Seen> seen;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"1", "5", "0", "0", "ENTER", "SK3"}));
        ASSERT_TRUE(awaitMenu(kDigitalScan));
        seen.push_back(look(95));
        ask(client, "FREQ 100 MHz;*OPC?");
        seen.push_back(look(95));
        ask(client, "FREQ 1.2 GHz;*OPC?");
        seen.push_back(look(38));
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].built);
    EXPECT_EQ(seen[0].column, 95) << "1.5 GHz halfway from 1 to 2 GHz";
    EXPECT_LT(seen[0].boxInk, 0.5) << "the box stands over the trace";
    EXPECT_EQ(seen[1].column, 189) << "outside the range the marker stands at the right end";
    EXPECT_GT(seen[1].boxInk, 0.5) << "and the box is gone from where it stood";
    EXPECT_EQ(seen[2].column, 38);
    EXPECT_LT(seen[2].boxInk, 0.5) << "the box follows the marker";
}

// ZOOM/DIFF turns the digital scan's graph into the difference from the
// trace it held and back: the receiver's scan takes the mode, and the
// marker box shows the level difference at the marker (menu 22) in place
// of the marker frequency (menu 23), in the same place beside the marker.
TEST_F(FrontPanelStates, ZoomDiffSwitchesTheGraphAndItsMarkerBox) {
    constexpr std::int16_t kDigitalScan = 21;
    constexpr std::int16_t kDifferenceBox = 22;
    constexpr std::int16_t kFrequencyBox = 23;
    struct Seen {
        bool difference = false;
        bool frequency = false;
        std::int16_t scanMode = -1;
        std::string box;
    };
    // The text in the box of the marker at column 95, which starts seven
    // columns right of it, under the graph; of a level, the number before
    // its unit (whose micro sign this reader does not know).
    const auto boxText = [&] {
        const PanelPicture shown = picture();
        for (int top = 45; top <= 47; ++top) {
            const std::string row = shown.readRow(103, 159, top);
            const std::string read = row.substr(0, row.find(" dB"));
            if (!read.empty() && read.find('?') == std::string::npos) return read;
        }
        return std::string();
    };
    // The display shows a screen's change within a few frames.
    const auto look = [&](std::int16_t box, const std::string& text) {
        awaitPanel([box] { return screens::menu_constructionState(box) == kConstructed; });
        Seen seen;
        test_support::eventually(
            [&] {
                seen.box = boxText();
                return seen.box == text;
            },
            std::chrono::milliseconds(40));
        runner.inFirmware([&] {
            seen.difference = screens::menu_constructionState(kDifferenceBox) == kConstructed;
            seen.frequency = screens::menu_constructionState(kFrequencyBox) == kConstructed;
            InReceiverLoop::run([&] { seen.scanMode = application::TheReceiverApplication().digitalScan()->diffMode(); });
        });
        return seen;
    };
    std::vector<Seen> seen;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        ASSERT_TRUE(type({"1", "5", "0", "0", "ENTER", "SK3"}));
        ASSERT_TRUE(awaitMenu(kDigitalScan));
        seen.push_back(look(kFrequencyBox, "1 500.000 MHZ"));
        ASSERT_TRUE(type({"SK3"}));
        seen.push_back(look(kDifferenceBox, "0"));
        ASSERT_TRUE(type({"SK3"}));
        seen.push_back(look(kFrequencyBox, "1 500.000 MHZ"));
        after = errors();
    });
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_TRUE(seen[i].frequency && !seen[i].difference) << i;
        EXPECT_EQ(seen[i].scanMode, 0) << i;
        EXPECT_EQ(seen[i].box, "1 500.000 MHZ") << i;
    }
    EXPECT_TRUE(seen[1].difference && !seen[1].frequency);
    EXPECT_EQ(seen[1].scanMode, 1) << "the receiver's scan draws the difference";
    EXPECT_EQ(seen[1].box, "0") << "no difference yet at the marker";
    EXPECT_EQ(after, before) << "no system error";
}

// Knob 1 steps the frequency by the step set over SCPI as soon as the panel
// shows it, also when the step changes while the knob already tunes.
TEST_F(FrontPanelStates, KnobOneStepsByAStepSetOverScpi) {
    std::vector<std::string> frequencies;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 100 MHz;FREQ:STEP 25 kHz;*OPC?");
        type({"knob 1 +1"});
        frequencies.push_back(answerTo(client, "FREQ?"));
        ask(client, "FREQ:STEP 1 MHz;*OPC?");
        // The receiver shows a changed setting on the panel within 200 ms.
        runner.inFirmware([] { ose::delay(500); });
        type({"knob 1 +1"});
        frequencies.push_back(answerTo(client, "FREQ?"));
        type({"STEPDOWN"});
        frequencies.push_back(answerTo(client, "FREQ?"));
    });
    EXPECT_EQ(frequencies, (std::vector<std::string>{"100025000", "101025000", "100025000"}));
}

// LONGTEST runs the test, which ends by itself: the settings it put on go,
// the receiver takes settings again and the TEST page stays up.
TEST_F(FrontPanelStates, TheLongTestStartedAtThePanelEndsAndGivesTheSettingsBack) {
    bool testEnded = false;
    std::string frequency;
    std::string accepted;
    std::int16_t menu = -6;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 97.3 MHz;*OPC?");
        ASSERT_TRUE(type({"SK4", "SK6"}));
        ASSERT_TRUE(awaitMenu(kTestPage));
        type({"SK1"});
        testEnded = awaitPanel([] {
            return screens::readScreenParameter(PAR_SELFTEST, 0).value == 0 &&
                   screens::menu_constructionState(kTestRunningBox) != kConstructed;
        });
        frequency = answerTo(client, "FREQ?");
        client.send("FREQ 98 MHz\n");
        accepted = answerTo(client, "SYST:ERR?");
        menu = currentMenu();
    });
    EXPECT_TRUE(testEnded);
    EXPECT_EQ(frequency, "97300000") << "the frequency before the test";
    EXPECT_EQ(accepted, "0,\"No error\"") << "a setting is taken after the test";
    EXPECT_EQ(menu, kTestPage);
}

// The status message the receiver showed last, as it stored it.
std::string lastStatusMessage() {
    std::array<char, 40> text{};
    paramdb::ValueDescriptor read{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(text.data()),
                                  static_cast<std::uint16_t>(text.size()), 0};
    paramdb::userbase_getValue(PAR_MESSAGE_TEXT, kernel::argumentOf(&read));
    return std::string(text.data(), strnlen(text.data(), text.size()));
}

// The long test from the panel's TEST page (the signal-path test, by the
// key's tables) and both tests over SCPI find the sound receiver sound
// with the attenuator in as with it out: the level the panorama's path
// measures goes through the attenuator as the IF path's does.
TEST_F(FrontPanelStates, TheLongTestFromThePanelAndOverScpiPassWithTheAttenuatorInOrOut) {
    std::vector<std::string> outcomes;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const std::string attenuator : {"OFF", "ON"}) {
            ask(client, "INP:ATT:STAT " + attenuator + ";*OPC?");
            ASSERT_TRUE(runLongTestFromThePanel());
            std::string panel;
            runner.inFirmware([&] { panel = lastStatusMessage(); });
            ASSERT_TRUE(backToMainScreen());
            std::string outcome = "ATT " + attenuator + ": panel " + panel;
            for (const std::string query : {"TEST? SHOR,REP", "SYST:ERR?", "TEST? LONG,REP", "SYST:ERR?", "INP:ATT:STAT?"}) {
                outcome += ", " + answerTo(client, query);
            }
            outcomes.push_back(outcome);
        }
    });
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{
                  "ATT OFF: panel TEST OK,  SIGNAL PATH, 0, 0,\"No error\", 0, 0,\"No error\", 0",
                  "ATT ON: panel TEST OK,  SIGNAL PATH, 0, 0,\"No error\", 0, 0,\"No error\", 1"}));
}

// The status window (columns 116 to 195, rows 21 to 27) as a person reads
// it: its text, or the "#" marks that stand where a text does not fit.
std::string statusWindowText(const PanelPicture& shown) {
    std::string best;
    for (int top = 19; top <= 23; ++top) {
        const std::string read = shown.readRow(116, 195, top);
        if (read.find('?') == std::string::npos && read.size() > best.size()) best = read;
    }
    return best;
}

// After the long test the status window names the mode again, on the
// screen of every mode, once the message the test left has been seen; the
// name follows the mode however it changes.
TEST_F(FrontPanelStates, AfterTheLongTestTheStatusWindowNamesTheModeAgain) {
    std::vector<std::string> read;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(runLongTestFromThePanel());
        ASSERT_TRUE(backToMainScreen());
        read.push_back(statusWindowText(picture()));
        ASSERT_TRUE(type({"SK4"}));
        ASSERT_TRUE(awaitMenu(kReceiverConfiguration));
        read.push_back(statusWindowText(picture()));
        ASSERT_TRUE(backToMainScreen());
        ASSERT_TRUE(type({"SK2"}));
        ASSERT_TRUE(awaitMenu(kFrequencyScan));
        read.push_back(statusWindowText(picture()));
        ask(client, "FREQ:MODE CW;*OPC?");
        ASSERT_TRUE(awaitMenu(kMainScreen));
        read.push_back(statusWindowText(picture()));
        ask(client, "FREQ:MODE SWE;*OPC?");
        ASSERT_TRUE(awaitMenu(kFrequencyScan));
        read.push_back(answerTo(client, "FREQ:MODE?") + " " + statusWindowText(picture()));
        ask(client, "FREQ:MODE CW;*OPC?");
        ASSERT_TRUE(awaitMenu(kMainScreen));
        read.push_back(statusWindowText(picture()));
    });
    EXPECT_EQ(read, (std::vector<std::string>{"CW", "CW", "SWEEP", "CW", "SWE SWEEP", "CW"}));
}

// A status message stands in the status window while its notice is up,
// its beginning where it is longer than the window.
TEST_F(FrontPanelStates, TheStatusWindowShowsTheBeginningOfALongMessage) {
    std::string read;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        runner.inFirmware([] { InReceiverLoop::run([] { receiver::TheDevice().PushStatus({0, 22, 0}); }); });
        ASSERT_TRUE(awaitPanel([] { return screens::readScreenParameter(PAR_MESSAGE_FLAG, 0).value == 1; }));
        read = statusWindowText(picture());
    });
    EXPECT_TRUE(std::string("TEST OK, SIGNAL PATH").starts_with(read) && read.size() >= 10) << read;
}

// RUN + scans up and RUN - down, and the label over each key says so.
TEST_F(FrontPanelStates, RunPlusScansUpAndRunMinusDown) {
    std::vector<std::string> directions;
    std::array<std::string, 6> labels;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"SK2"}));
        ASSERT_TRUE(awaitMenu(kFrequencyScan));
        labels = picture().softkeyLabels();
        for (const char* key : {"SK3", "SK2", "SK3"}) {
            type({key});
            directions.push_back(answerTo(client, "SWE:DIR?"));
        }
    });
    EXPECT_EQ(labels[1], "RUN -");
    EXPECT_EQ(labels[2], "RUN +");
    EXPECT_EQ(directions, (std::vector<std::string>{"UP", "DOWN", "UP"}));
}

// STEP held down steps the frequency again and again until it is let go.
TEST_F(FrontPanelStates, AHeldStepKeyRepeatsUntilReleased) {
    std::string released;
    std::string later;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 100 MHz;FREQ:STEP 1 kHz;*OPC?");
        type({"hold STEPUP"});
        runner.inFirmware([] { ose::delay(1'000); });
        type({"release"});
        released = answerTo(client, "FREQ?");
        runner.inFirmware([] { ose::delay(1'000); });
        later = answerTo(client, "FREQ?");
    });
    EXPECT_GE(std::stoll(released), 100'003'000) << "the press and its repeats";
    EXPECT_EQ(later, released) << "nothing after the release";
}

// The lock box opens the main screen whenever the right password comes,
// also long after the start-up screen's time is over.
TEST_F(FrontPanelStates, ThePasswordOpensTheMainScreenWhenTypedLate) {
    protectWithPassword();
    bool locked = false;
    std::int16_t menu = -6;
    std::array<std::string, 6> labels;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        locked = awaitPanel([] { return screens::menu_constructionState(kLockBox) == kConstructed; });
        runner.inFirmware([] { ose::delay(40'000); });
        type({"4", "7", "1", "ENTER"});
        awaitMenu(kMainScreen);
        menu = currentMenu();
        labels = picture().softkeyLabels();
    });
    EXPECT_TRUE(locked);
    EXPECT_EQ(menu, kMainScreen);
    EXPECT_EQ(labels, (std::array<std::string, 6>{"M-SCAN", "F-SCAN", "D-SCAN", "RX-CONF", "DISPLAY", "SETUP"}));
}

// A screen change the receiver asks for while the lock box is up (a mode
// or the remote screen set over SCPI) waits for the password: the box and its entry stay, the
// panel's keys change nothing, no system error is raised, and the right
// password brings up the screen of the mode, which takes the keys.
TEST_F(FrontPanelStates, AScreenChangeUnderTheLockBoxWaitsForThePassword) {
    protectWithPassword();
    bool locked = false;
    bool stillLocked = false;
    std::string mode;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    bool frequencyScan = false;
    std::string direction;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        locked = awaitPanel([] { return screens::menu_constructionState(kLockBox) == kConstructed; });
        before = errors();
        ask(client, "FREQ:MODE SWE;:DISP:ENAB OFF;*OPC?");
        type({"ESC", "SK1", "SK2", "ESC", "LOCAL"});
        stillLocked = awaitPanel([] {
            return screens::menu_constructionState(kLockBox) == kConstructed &&
                   input::editor_machineState(kPasswordEntry) == input::EditorMachineState::editing;
        });
        mode = answerTo(client, "FREQ:MODE?");
        ask(client, "DISP:ENAB ON;*OPC?");
        type({"4", "7", "1", "ENTER"});
        frequencyScan = awaitMenu(kFrequencyScan);
        type({"SK3"});
        direction = answerTo(client, "SWE:DIR?");
        after = errors();
    });
    EXPECT_TRUE(locked);
    EXPECT_TRUE(stillLocked) << "the lock box and its entry stay up";
    EXPECT_EQ(mode, "SWE");
    EXPECT_TRUE(frequencyScan) << "the password brings up the scan the receiver runs";
    EXPECT_EQ(direction, "UP") << "the scan screen takes the keys";
    EXPECT_EQ(after, before) << "no system error";
}

// A system error's box shows its whole text, the error code under it and
// QUIT; ENTER answers it and the main screen's keys are back.
TEST_F(FrontPanelStates, TheSystemErrorBoxShowsItsTextAndTheCode) {
    const std::vector<std::string> expected{"A SYSTEM ERROR OCCURRED!", "ERROR CODE:",
                                            "PLEASE WRITE DOWN YOUR LAST ACTIONS",
                                            "AND THE ERROR CODE, INFORM K&M.", "7637", "QUIT"};
    // The lines of the box that read as one of the expected texts.
    auto linesShown = [&] {
        const PanelPicture shown = picture();
        std::vector<std::string> found;
        for (const std::string& line : expected) {
            for (int top = 7; top <= 50; ++top) {
                if (shown.readRow(21, 218, top).find(line) == std::string::npos) continue;
                found.push_back(line);
                break;
            }
        }
        return found;
    };
    std::vector<std::string> lines;
    std::array<std::string, 6> labels;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        runner.inFirmware([] {
            kernel::SystemErrorRecord record{kernel::kSystemErrorText, 7637};
            input::notice_showSystemError(kernel::kSpecialInstance, kernel::argumentOf(&record));
        });
        // The picture is redrawn at most four times a second.
        test_support::eventually(
            [&] {
                lines = linesShown();
                return lines == expected;
            },
            std::chrono::milliseconds(100));
        ASSERT_TRUE(type({"ENTER"}));
        test_support::eventually(
            [&] {
                labels = picture().softkeyLabels();
                return labels[0] == "M-SCAN";
            },
            std::chrono::milliseconds(100));
    });
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(labels, (std::array<std::string, 6>{"M-SCAN", "F-SCAN", "D-SCAN", "RX-CONF", "DISPLAY", "SETUP"}));
}

}  // namespace front_panel_states_test
}  // namespace programs::testing
