// The panel handed to SCPI and back, as a person at the panel and a remote
// client meet it: what is left of a number being typed when the remote
// screen comes, the screen and the keys LOCAL gives back, the values set
// meanwhile on the display and under the knob, a setting the client was
// answered about as the start of the next edit, and seeded hand-overs
// among random keys, none of which leaves a stuck panel or a system error.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "receiver/front_panel/display_refresh.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/entry_picture.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_handover_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kEntryWindow = 7;
constexpr std::int16_t kRemoteScreen = 59;
constexpr std::uint32_t kTakenDown = 4;
// Screen parameter: 1 while the number entry is open.
constexpr std::int16_t kEntryShown = 241;

// The frequency as the main screen's frequency line writes it:
// "2 999.999 999 MHZ".
std::string frequencyLine(std::uint32_t hertz) {
    const std::uint32_t megahertz = hertz / 1'000'000;
    const std::uint32_t fraction = hertz % 1'000'000;
    std::string whole = std::to_string(megahertz);
    if (whole.size() > 3) whole.insert(whole.size() - 3, " ");
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(fraction));
    const std::string parts(digits);
    return whole + "." + parts.substr(0, 3) + " " + parts.substr(3) + " MHZ";
}

class FrontPanelHandover : public DisplayPanelTest {
protected:
    explicit FrontPanelHandover(ose::host::ClockMode clock = ose::host::ClockMode::fast)
        : DisplayPanelTest("front_panel_handover", clock) {}

    bool keysLocked() {
        std::int16_t locked = 0;
        runner.inFirmware([&] { locked = screens::readScreenParameter(PAR_KEYBOARD_LOCK, 0).value; });
        return locked != 0;
    }
    bool entryUp() {
        std::uint32_t state = kTakenDown;
        runner.inFirmware([&] { state = screens::menu_constructionState(kEntryWindow); });
        return state != kTakenDown;
    }
    std::string typedNumber() { return programs::testing::typedNumber(snapshot()); }
    SoftkeyLabels labels() { return labelsBesideEntry(snapshot()); }
    bool shows(const std::string& text) {
        return PanelPicture(snapshot()).shows(text, 0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1);
    }
    // The display follows the receiver a little later than SCPI answers.
    bool awaitShown(const std::string& text) {
        return test_support::eventually([&] { return shows(text); }, std::chrono::milliseconds(25));
    }
    // The countdown of the parameter's refresh has run out: a value set
    // behind the remote screen has been held back from the panel by now.
    bool awaitRefreshOver(std::int16_t parameter) {
        return awaitPanel([parameter] {
            return receiver::GetRefreshTables().countdown[static_cast<std::size_t>(parameter)] == 0;
        });
    }

private:
    modules::LcdFramePicture snapshot() {
        modules::LcdFramePicture frame{};
        runner.inFirmware([&] { frame = modules::SnapshotLcdFrame().picture; });
        return frame;
    }
};

// 1 2 opens the entry with "12"; the remote screen comes over it; the keys
// then do nothing; LOCAL brings back the main screen the panel left, with
// its keys, but not the number: the entry went with the window the remote
// screen covered, and nothing of it is taken up again. The display is
// enabled again, and the next entry shows its own keys.
TEST_F(FrontPanelHandover, ANumberBeingTypedGoesWithTheRemoteScreenAndLocalGivesTheScreenBack) {
    std::string typed;
    std::int16_t entryShownWhileRemote = 1;
    std::string frequencyWhileRemote;
    bool mainAgain = false;
    bool entryAfterLocal = true;
    std::string displayAfterLocal;
    SoftkeyLabels labelsAfterLocal;
    std::string tuned;
    SoftkeyLabels labelsOfTheNextEntry;
    SoftkeyLabels labelsAfterEscape;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 100 MHz;*OPC?");
        before = errors();
        ASSERT_TRUE(type({"1", "2"}));
        typed = typedNumber();
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        runner.inFirmware([&] { entryShownWhileRemote = screens::readScreenParameter(kEntryShown, 0).value; });
        ASSERT_TRUE(type({"3", "ENTER", "SK1"}));
        frequencyWhileRemote = answerTo(client, "FREQ?");
        ASSERT_TRUE(type({"LOCAL"}));
        mainAgain = awaitMenu(kMainScreen);
        entryAfterLocal = entryUp();
        displayAfterLocal = answerTo(client, "DISP:ENAB?");
        labelsAfterLocal = labels();
        ASSERT_TRUE(type({"5", "ENTER"}));
        tuned = answerTo(client, "FREQ?");
        ASSERT_TRUE(type({"7"}));
        labelsOfTheNextEntry = labels();
        ASSERT_TRUE(type({"ESC"}));
        labelsAfterEscape = labels();
        after = errors();
    });
    EXPECT_EQ(typed, "12");
    EXPECT_EQ(entryShownWhileRemote, 0) << "the entry ended with its window";
    EXPECT_EQ(frequencyWhileRemote, "100000000") << "the remote screen takes no key";
    EXPECT_TRUE(mainAgain);
    EXPECT_FALSE(entryAfterLocal) << "no half entry comes back";
    EXPECT_EQ(displayAfterLocal, "1");
    EXPECT_EQ(labelsAfterLocal, kMainScreenLabels);
    EXPECT_EQ(tuned, "5000000");
    EXPECT_EQ(labelsOfTheNextEntry, kNumberEntryLabels);
    EXPECT_EQ(labelsAfterEscape, kMainScreenLabels);
    EXPECT_EQ(after, before) << "no system error";
}

// What is being typed when the remote screen comes goes with it, and the
// next entry starts empty (the typed number: the test above). The old
// password of EDIT PW: `1 2`, the remote screen (`3 4` there does nothing),
// LOCAL: the protect page stands without the box, and EDIT PW again takes
// the right password typed whole. The antenna's name: `5 7` typed into it
// is not stored by the remote screen, and after LOCAL `9 ENTER` names the
// antenna "9". A choice list that BW opened: gone with the remote screen,
// and after LOCAL BW steps on from the bandwidth the list set.
TEST_F(FrontPanelHandover, AnEntryBeingTypedGoesWithTheRemoteScreenAndTheNextStartsEmpty) {
    constexpr std::int16_t kProtectPage = 31;
    constexpr std::int16_t kPasswordBox = 32;
    constexpr std::int16_t kAntennaPage = 26;
    constexpr std::int16_t kBandwidthList = 9;
    constexpr std::int16_t kPasswordStep = 246;
    constexpr std::int16_t kNewPasswordStep = 2;
    constexpr kernel::Instance kPasswordEntry = 32;
    const auto up = [this](std::int16_t menu) {
        std::uint32_t state = kTakenDown;
        runner.inFirmware([&] { state = screens::menu_constructionState(menu); });
        return state != kTakenDown;
    };
    // EDIT PW, once the notice of the password set before has gone (a key
    // pressed while it stands only ends it), and its entry taking digits.
    const auto editPassword = [this] {
        for (int look = 0; look < 800 && shows("CHANGED"); ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return type({"SK1"}) && awaitPanel([] {
                   return input::editor_machineState(kPasswordEntry) == input::EditorMachineState::editing;
               });
    };
    bool boxWhileRemote = true;
    bool boxAfterLocal = true;
    std::int16_t stepAfterRightPassword = 0;
    std::vector<std::string> names;
    bool listWhileRemote = true;
    std::string bandwidths;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        ASSERT_TRUE(type({"SK4", "SK5", "SK1"}));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        ASSERT_TRUE(type({"SK1", "1", "2", "3", "ENTER", "1", "2", "3", "ENTER"}));
        ASSERT_TRUE(awaitPanel([] { return screens::menu_constructionState(kPasswordBox) == kTakenDown; }));
        ASSERT_TRUE(editPassword());
        ASSERT_TRUE(type({"1", "2"}));
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        ASSERT_TRUE(type({"3", "4"}));
        boxWhileRemote = up(kPasswordBox);
        ASSERT_TRUE(type({"LOCAL"}));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        boxAfterLocal = up(kPasswordBox);
        ASSERT_TRUE(editPassword());
        ASSERT_TRUE(type({"1", "2", "3", "ENTER"}));
        runner.inFirmware([&] { stepAfterRightPassword = screens::readScreenParameter(kPasswordStep, 0).value; });
        ASSERT_TRUE(type({"ESC", "ESC", "ESC", "ESC", "ESC"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));

        ASSERT_TRUE(type({"SK4", "SK1", "ANT", "5", "7"}));
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        names.push_back(answerTo(client, "ROUT:PATH:CAT?"));
        ASSERT_TRUE(type({"3", "LOCAL"}));
        ASSERT_TRUE(awaitMenu(kAntennaPage));
        ASSERT_TRUE(type({"9", "ENTER"}));
        names.push_back(answerTo(client, "ROUT:PATH:CAT?"));
        ASSERT_TRUE(type({"ESC", "ESC", "ESC"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));

        ask(client, "BAND 15 kHz;*OPC?");
        ASSERT_TRUE(type({"BW"}));
        bandwidths = answerTo(client, "BAND?");
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        listWhileRemote = up(kBandwidthList);
        ASSERT_TRUE(type({"LOCAL"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));
        ASSERT_TRUE(type({"BW"}));
        bandwidths += " " + answerTo(client, "BAND?");
        after = errors();
    });
    EXPECT_FALSE(boxWhileRemote) << "the box went with its screen";
    EXPECT_FALSE(boxAfterLocal) << "no half entry comes back";
    EXPECT_EQ(stepAfterRightPassword, kNewPasswordStep) << "the old password was taken as typed";
    const std::string others = "\"RUSKA HF     \", \"RUSKA VHF    \", \"RUSKA UHF    \", \"RUSKA SHF    \", \"DIPOLE       \"";
    EXPECT_EQ(names, (std::vector<std::string>{others, "\"9\", " + others}));
    EXPECT_FALSE(listWhileRemote);
    EXPECT_EQ(bandwidths, "30000 50000");
    EXPECT_EQ(after, before) << "no system error";
}

// A frequency set while the remote screen stands is on the display once the
// panel is back, by LOCAL or by the display enabled over SCPI, and the knob
// steps from it.
TEST_F(FrontPanelHandover, ASettingMadeBehindTheRemoteScreenIsWhereThePanelTakesUp) {
    struct Back {
        const char* how;
        bool byLocal;
    };
    for (const Back back : {Back{"LOCAL", true}, Back{"DISP:ENAB ON", false}}) {
        SCOPED_TRACE(back.how);
        bool shown = false;
        std::string stepped;
        runWithClient(runner, [&] {
            TcpClient client;
            reachMainScreen(client);
            ask(client, "FREQ 100 MHz;:FREQ:STEP 25 kHz;*OPC?");
            ASSERT_TRUE(awaitShown(frequencyLine(100'000'000)));
            ask(client, "DISP:ENAB OFF;*OPC?");
            ASSERT_TRUE(awaitMenu(kRemoteScreen));
            ask(client, "FREQ 97 MHz;*OPC?");
            ASSERT_TRUE(awaitRefreshOver(PAR_FREQUENCY));
            if (back.byLocal) {
                ASSERT_TRUE(type({"LOCAL"}));
            } else {
                ask(client, "DISP:ENAB ON;*OPC?");
            }
            ASSERT_TRUE(awaitMenu(kMainScreen));
            shown = awaitShown(frequencyLine(97'000'000));
            ASSERT_TRUE(type({"knob 1 +1"}));
            stepped = answerTo(client, "FREQ?");
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(stepped, "97025000");
    }
}

// Under automatic resolution the digital scan's span follows the IF
// bandwidth over 189 columns once its first channel is set: the narrowest
// bandwidth would make it narrower than the scan's minimum span, a range
// the receiver refuses every later request for, SYST:KLOC OFF and the
// panel's own keys among them. It stays at the minimum, and the keys
// locked before are free again.
TEST_F(FrontPanelHandover, TheNarrowestBandwidthUnderAutomaticResolutionLeavesTheKeyboardUnlockable) {
    const std::string kNoError = "0,\"No error\"\r\n";
    std::vector<std::string> errorsOf;
    std::string range;
    std::string minimumSpan;
    bool lockedAfter = true;
    std::string tuned;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const char* message :
             {"SYST:KLOC ON", "FREQ:DSC:FCH 7", "FREQ:DSC:RES:AUTO ON", "BAND 150", "SYST:KLOC OFF"}) {
            errorsOf.push_back(errorOf(client, message));
        }
        range = answerTo(client, "FREQ:DSC:STAR?;STOP?;SPAN?");
        minimumSpan = answerTo(client, "FREQ:DSC:SPAN? MIN");
        lockedAfter = keysLocked();
        ASSERT_TRUE(type({"5", "ENTER"}));
        tuned = answerTo(client, "FREQ?");
    });
    EXPECT_EQ(errorsOf, std::vector<std::string>(5, kNoError));
    EXPECT_EQ(minimumSpan, "14250");
    EXPECT_EQ(range, "99992875;100007125;14250") << "start, stop and span agree, the span at its minimum";
    EXPECT_FALSE(lockedAfter);
    EXPECT_EQ(tuned, "5000000") << "the panel takes keys again";
}

// In wall time, as a client and a person at the panel meet it: a step and a
// frequency set over SCPI and confirmed, by *OPC? or by a query in a message
// of its own, are what the next knob step starts from at once, without
// waiting for the display's refresh. The number entry's keys show with its
// box, whatever else the display shows meanwhile.
class FrontPanelHandoverInRealTime : public FrontPanelHandover {
protected:
    FrontPanelHandoverInRealTime() : FrontPanelHandover(ose::host::ClockMode::real_time) {}
};

TEST_F(FrontPanelHandoverInRealTime, TheKnobStartsFromASettingTheClientWasToldOfAndTheEntryShowsItsKeys) {
    struct Confirmation {
        const char* settings;
        const char* confirmation;
    };
    const Confirmation confirmations[] = {
        {"FREQ:STEP 25 kHz;:FREQ 100 MHz;*OPC?", nullptr},
        {"FREQ:STEP 25 kHz\n:FREQ 100 MHz", "FREQ?"},
    };
    std::vector<std::string> stepped;
    std::vector<SoftkeyLabels> entryLabels;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const Confirmation& confirmation : confirmations) {
            ask(client, "FREQ 101 MHz;:FREQ:STEP 10 kHz;*OPC?");
            ASSERT_TRUE(awaitShown(frequencyLine(101'000'000)));
            if (confirmation.confirmation == nullptr) {
                ask(client, confirmation.settings);
            } else {
                client.send(std::string(confirmation.settings) + "\n");
                ask(client, confirmation.confirmation);
            }
            ASSERT_TRUE(type({"knob 1 +1"}));
            stepped.push_back(answerTo(client, "FREQ?"));
        }
        for (int entry = 0; entry < 5; ++entry) {
            ASSERT_TRUE(type({"7"}));
            entryLabels.push_back(labels());
            ASSERT_TRUE(type({"ESC"}));
        }
    });
    EXPECT_EQ(stepped, (std::vector<std::string>{"100025000", "100025000"}));
    EXPECT_EQ(entryLabels, std::vector<SoftkeyLabels>(5, kNumberEntryLabels))
        << "ESCAPE against the window's edge next to SK6, no label of the main screen beside the window";
}

// The start-up screen stands in wall time until the receiver selects a
// screen: the remote screen comes over it twice and LOCAL gives it back
// each time. Its going starts the knob's session each time; the session
// the first time started goes on, the panel reaches the main screen when
// the receiver selects it, and the knob tunes there.
TEST_F(FrontPanelHandoverInRealTime, TheRemoteScreenComingTwiceOverTheStartUpScreenLeavesTheKnobTuning) {
    constexpr std::int16_t kStartUpScreen = 1;
    std::vector<std::int16_t> screens;
    bool mainScreen = false;
    std::string panelAfter;
    std::string stepped;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        ASSERT_TRUE(awaitMenu(kStartUpScreen));
        before = errors();
        for (int handOver = 0; handOver < 2; ++handOver) {
            ask(client, "DISP:ENAB OFF;*OPC?");
            screens.push_back(awaitMenu(kRemoteScreen) ? kRemoteScreen : currentMenu());
            ASSERT_TRUE(type({"LOCAL"}));
            screens.push_back(awaitMenu(kStartUpScreen) ? kStartUpScreen : currentMenu());
        }
        mainScreen = runner.bringUpMainScreen(client);
        panelAfter = panelState();
        ask(client, "FREQ 100 MHz;:FREQ:STEP 25 kHz;*OPC?");
        ASSERT_TRUE(type({"knob 1 +1"}));
        stepped = answerTo(client, "FREQ?");
        after = errors();
    });
    EXPECT_EQ(screens, (std::vector<std::int16_t>{kRemoteScreen, 1, kRemoteScreen, 1}));
    EXPECT_TRUE(mainScreen) << panelAfter;
    EXPECT_EQ(stepped, "100025000");
    EXPECT_EQ(after, before) << "no system error";
}

// Seeded hand-overs among random keys: the remote screen coming and going
// mid-entry, LOCAL, scan screens asked for over SCPI, the panel's
// connection closed mid-edit. After each step the panel settles with the
// remote screen up exactly while the display is disabled, SCPI answers, and
// no system error is stored; at the end the panel is taken back, shows the
// receiver's frequency, and a digit opens an entry with its keys.
// HANDOVER_SEEDS=FIRST:COUNT runs other seeds.
struct SeedRange {
    unsigned first = 1;
    unsigned count = 2;
};

SeedRange seedRange() {
    SeedRange range;
    if (const char* given = std::getenv("HANDOVER_SEEDS"); given != nullptr) {
        const std::string text(given);
        const std::size_t colon = text.find(':');
        range.first = static_cast<unsigned>(std::stoul(text.substr(0, colon)));
        if (colon != std::string::npos) range.count = static_cast<unsigned>(std::stoul(text.substr(colon + 1)));
    }
    return range;
}

const std::vector<std::string> kRandomKeys{"0", "1", "2", "5", ".", "ENTER", "ESC", "SK1", "SK2", "SK3", "SK4",
                                           "SK5", "SK6", "BW", "ANT", "STEPUP", "knob 1 +2", "knob 1 -1", "LOCAL"};
const std::vector<std::string> kRemoteCommands{"DISP:ENAB OFF", "DISP:ENAB ON", "FREQ:MODE SWE", "FREQ:MODE CW"};

TEST_F(FrontPanelHandover, SeededHandOversAmongRandomKeysLeaveNoStuckPanel) {
    constexpr int kSteps = 40;
    const SeedRange range = seedRange();
    for (unsigned seed = range.first; seed < range.first + range.count; ++seed) {
        runWithClient(runner, [&] {
            std::mt19937 random(seed);
            std::string steps = "seed " + std::to_string(seed) + ":";
            TcpClient client;
            reachMainScreen(client);
            const std::vector<kernel::Result> before = errors();
            for (int step = 0; step < kSteps; ++step) {
                const auto roll = random() % 10;
                std::string done;
                if (roll < 2) {
                    done = kRemoteCommands[random() % kRemoteCommands.size()];
                    steps += " [" + done + "]";
                    ask(client, done + ";*OPC?");
                } else if (roll == 2) {
                    done = "the panel left";
                    steps += " [" + done + "]";
                    leavePanel();
                } else {
                    done = kRandomKeys[random() % kRandomKeys.size()];
                    steps += " " + done;
                    ASSERT_TRUE(type({done})) << steps << "; " << panelState();
                }
                const bool disabled = answerTo(client, "DISP:ENAB?") == "0";
                ASSERT_TRUE(awaitPanel([&] { return (screens::menu_currentMenu() == kRemoteScreen) == disabled; }))
                    << "the remote screen stands exactly while the display is disabled; " << steps << "; "
                    << panelState();
                ASSERT_FALSE(answerTo(client, "*IDN?").empty()) << steps;
                ASSERT_EQ(errors(), before) << "no system error; " << steps;
            }
            // LOCAL on the main screen locks the keys; LOCAL again opens
            // them.
            ask(client, "DISP:ENAB ON;*OPC?");
            ASSERT_TRUE(awaitPanel([] { return screens::menu_currentMenu() != kRemoteScreen; }));
            if (keysLocked()) {
                ASSERT_TRUE(type({"LOCAL"}));
            }
            ASSERT_TRUE(type({"ESC", "ESC", "ESC"}));
            ask(client, "FREQ:MODE CW;:FREQ 100 MHz;*OPC?");
            ASSERT_TRUE(awaitMenu(kMainScreen));
            EXPECT_TRUE(awaitShown(frequencyLine(100'000'000)));
            ASSERT_TRUE(type({"7"}));
            EXPECT_EQ(labels(), kNumberEntryLabels);
            EXPECT_EQ(typedNumber(), "7");
            ASSERT_TRUE(type({"ESC"}));
        });
    }
}

}  // namespace front_panel_handover_test
}  // namespace programs::testing
