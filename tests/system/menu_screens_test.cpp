// The screens follow the receiver: the firmware on a receiver with a
// display panel boots to the start-up screen and changes screen with the
// operating mode set over SCPI; the main screens keep the two strips up.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "kernel/core/dispatcher_loop.h"
#include "input/notice/notice.h"
#include "kernel/core/call_message.h"
#include "kernel/core/error_store.h"
#include "kernel/core/queues.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/rack/rack_description.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "screens/fields/field.h"
#include "screens/groupings/grouping.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/softkey.h"
#include "tests/support/patience.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

struct PanelState {
    std::int16_t current = -6;
    std::uint32_t topStrip = 0;
    std::uint32_t leftColumn = 0;
    bool idle = false;
    std::uint8_t keysHeldBack = 0;
};

class MenuScreensTest : public ScpiFirmwareTest {
protected:
    MenuScreensTest()
        : runner("menu_screens", displayPanelRack()) {}

    PanelState panel(FirmwareRunner& on) {
        PanelState state;
        on.inFirmware([&] {
            state = {screens::menu_currentMenu(), screens::menu_constructionState(4), screens::menu_constructionState(5),
                     screens::menu_isIdle(), kernel::dispatcher_disableCount(kernel::kSpecialInstance)};
        });
        return state;
    }

    // Waits (in wall time; the firmware's clock runs fast) until the menu
    // is the current one and no order runs.
    PanelState awaitMenu(std::int16_t menu, FirmwareRunner& on) {
        PanelState state;
        test_support::eventually(
            [&] {
                state = panel(on);
                return state.current == menu && state.idle;
            },
            std::chrono::milliseconds(50));
        return state;
    }

    // Whether any pixel of the frame's rows y0..y1 is set.
    bool anyPixel(int y0, int y1, FirmwareRunner& on) {
        bool set = false;
        on.inFirmware([&] {
            const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
            const auto first = picture.begin() + static_cast<std::ptrdiff_t>(y0 * modules::kLcdFrameBytesPerRow);
            const auto last = picture.begin() + static_cast<std::ptrdiff_t>((y1 + 1) * modules::kLcdFrameBytesPerRow);
            set = std::any_of(first, last, [](std::uint8_t byte) { return byte != 0; });
        });
        return set;
    }

    // The frame's rows y0..y1 as they stand.
    std::vector<std::uint8_t> rows(int y0, int y1, FirmwareRunner& on) {
        std::vector<std::uint8_t> bytes;
        on.inFirmware([&] {
            const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
            bytes.assign(picture.begin() + static_cast<std::ptrdiff_t>(y0 * modules::kLcdFrameBytesPerRow),
                         picture.begin() + static_cast<std::ptrdiff_t>((y1 + 1) * modules::kLcdFrameBytesPerRow));
        });
        return bytes;
    }

    // Presses and releases the front-panel key of that legend.
    void press(std::string_view legend) {
        runner.inFirmware([&] { pressLegend(runner.panel(), legend); });
    }

    // A softkey's resting state and the display code its label shows (the
    // high nibble of the label field's presentation).
    struct KeyView {
        int state;
        int display;
        auto operator<=>(const KeyView&) const = default;
    };
    KeyView keyView(kernel::Instance softkey) {
        KeyView view{};
        runner.inFirmware([&] {
            view = {screens::softkey_machineState(softkey),
                    screens::field_presentation(static_cast<kernel::Instance>(404 + softkey)) >> 4};
        });
        return view;
    }
    FirmwareRunner runner;
};

// The start-up screen stands from the boot until the receiver selects the
// main screen, however soon a loaded host lets the client look: the runner
// records every screen shown.
TEST_F(MenuScreensTest, TheScreensFollowTheOperatingModeWithTheStripsUpUnderTheMainScreens) {
    std::vector<std::int16_t> shownFirst;
    PanelState main;
    bool stripDrawn = false;
    bool noticeLineChanged = false;
    std::vector<std::uint8_t> noticeLine;
    std::vector<std::int16_t> screens;
    std::vector<std::uint8_t> keysHeldBack;
    runner.recordFromBoot([] { return screens::menu_currentMenu(); });
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(6, runner);
        for (const FirmwareRunner::Seen& seen : runner.recorded()) {
            shownFirst.push_back(static_cast<std::int16_t>(seen.value));
        }
        for (const auto& [mode, menu] : {std::pair{"SWE", 14}, std::pair{"MSC", 18}, std::pair{"CW", 6}}) {
            client.send(std::string("FREQ:MODE ") + mode + "\n");
            const PanelState state = awaitMenu(static_cast<std::int16_t>(menu), runner);
            screens.push_back(state.current);
            keysHeldBack.push_back(state.keysHeldBack);
        }
        main = panel(runner);
        stripDrawn = anyPixel(0, 10, runner);
        // "UNDEFINED KEY!" in the notice line over the softkey labels.
        const std::vector<std::uint8_t> labels = rows(55, 63, runner);
        runner.inFirmware([] {  // a queued call of the user interface's process, as a key's would be
            kernel::UserErrorRequest request{100, {kernel::kNobodyAnswered, kernel::kNotAModule, kernel::kNone, 0}, 0, {}, {}};
            kernel::RamRequest block{kernel::kNotAModule, 0, 0};
            ASSERT_EQ(kernel::ram_alloc(4, kernel::argumentOf(&block)), kernel::kHandedBack);
            kernel::writeCall(kernel::blockOf(block.data), 0, {input::kNoticeModule, input::kNoticeShowUserError},
                              kernel::kSpecialInstance, request);
            kernel::QueueEntry entry = block.data;
            ASSERT_EQ(kernel::queue_post(2, kernel::argumentOf(&entry)), kernel::kDone);
        });
        test_support::eventually([&] {
            noticeLine = rows(55, 63, runner);
            return noticeLine != labels;
        });
        noticeLineChanged = noticeLine != labels;
    });
    const auto startUp = std::find(shownFirst.begin(), shownFirst.end(), 1);
    EXPECT_TRUE(startUp != shownFirst.end() && std::next(startUp) != shownFirst.end() && *std::next(startUp) == 6 &&
                std::next(startUp, 2) == shownFirst.end())
        << "the start-up screen stands until the receiver selects the main screen: "
        << ::testing::PrintToString(shownFirst);
    EXPECT_EQ(screens, (std::vector<std::int16_t>{14, 18, 6}));
    EXPECT_EQ(keysHeldBack, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(main.topStrip, 1U) << "top strip built";
    EXPECT_EQ(main.leftColumn, 1U) << "left column built";
    EXPECT_TRUE(stripDrawn) << "the top strip reaches the display";
    EXPECT_TRUE(noticeLineChanged) << "a user error reaches the display";
    EXPECT_TRUE(std::any_of(noticeLine.begin(), noticeLine.end(), [](std::uint8_t b) { return b != 0; }));
}

// The digital scan's screen and the remote screen each take a full-display
// bitmap beside window 0's: the remote screen, asked for over the digital
// scan, comes up in place of it, and the scan's screen comes back after it.
TEST_F(MenuScreensTest, TheRemoteScreenOverTheDigitalScanTakesItsPlace) {
    std::vector<std::int16_t> screens;
    std::vector<int> errorCodes;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        for (const auto& [command, menu] : {std::pair{"FREQ:MODE DSC", 21}, std::pair{"DISP:ENAB OFF", 59},
                                            std::pair{"DISP:ENAB ON", 21}}) {
            client.send(std::string(command) + "\n");
            screens.push_back(awaitMenu(static_cast<std::int16_t>(menu), runner).current);
        }
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = store.readIndex; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                errorCodes.push_back(static_cast<int>(store.entries[i].code));
            }
        });
    });
    EXPECT_EQ(screens, (std::vector<std::int16_t>{21, 59, 21}));
    EXPECT_EQ(std::count(errorCodes.begin(), errorCodes.end(), 4150), 0) << "no window went without its bitmap";
}

// The keyboard lock, set over SCPI before the display goes off, stands as
// its line at the foot of the remote screen; the remote screen, which shows
// no change while it stands, leaves it out when the lock comes later.
TEST_F(MenuScreensTest, TheKeyboardLockSetBeforeTheDisplayGoesOffShowsItsLineOnTheRemoteScreen) {
    const auto lockLineUp = [&] {
        std::uint32_t state = 0;
        runner.inFirmware([&] { state = screens::menu_constructionState(58); });
        return state >= 1 && state <= 3;
    };
    std::vector<bool> lineUp;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        for (const char* lock : {"SYST:KLOC ON", "SYST:KLOC OFF"}) {
            client.send(std::string(lock) + ";:DISP:ENAB OFF\n");
            awaitMenu(59, runner);
            lineUp.push_back(lockLineUp());
            client.send("DISP:ENAB ON\n");
            awaitMenu(6, runner);
        }
        client.send("DISP:ENAB OFF\n");
        awaitMenu(59, runner);
        EXPECT_EQ(ask(client, "SYST:KLOC ON;*OPC?"), "1\r\n");
        // Well past the moment the receiver would show the change, by the
        // firmware's own clock, however slowly a loaded host runs it.
        runner.inFirmware([] { ose::delay(1000); });
        lineUp.push_back(lockLineUp());
    });
    EXPECT_EQ(lineUp, (std::vector<bool>{true, false, false}));
}

// Without a display panel (the default rack's LED BOARD) the receiver shows
// the remote screen from the start: the picture of the link it runs (the
// LAN) with the link's settings under it.
TEST_F(MenuScreensTest, WithoutADisplayPanelTheRemoteScreenShowsTheLinkItRuns) {
    PanelState remote;
    std::int16_t linkKind = -1;
    bool titleDrawn = false;
    bool settingsDrawn = false;
    runWithClient(firmware, [&] {
        firmware.awaitReceiverRunning();
        remote = awaitMenu(59, firmware);
        firmware.inFirmware([&] { linkKind = screens::readScreenParameter(PAR_EQUIPMENT_FLAGS, 2).value; });
        titleDrawn = anyPixel(0, 10, firmware);
        settingsDrawn = anyPixel(36, 43, firmware);
    });
    EXPECT_EQ(remote.current, 59);
    EXPECT_EQ(linkKind, 4) << "the LAN";
    EXPECT_TRUE(titleDrawn) << "the link's picture";
    EXPECT_TRUE(settingsDrawn) << "the address and port line";
}

// The main screen's softkeys are one-shot value keys: a press writes the
// wanted screen's state, the receiver follows with its operating mode, and
// the screen changes; the key rests idle again.
TEST_F(MenuScreensTest, SoftkeysChangeTheScreenAndRestIdleWithTheirLabelsInTheBottomRow) {
    constexpr int kIdle = 0;
    std::vector<std::int16_t> screens;
    std::vector<std::uint8_t> keysHeldBack;
    std::vector<KeyView> mainKeys;
    bool labelsDrawn = false;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1, runner);
        client.send("FREQ:MODE MSC\n");
        awaitMenu(18, runner);
        client.send("FREQ:MODE CW\n");
        screens.push_back(awaitMenu(6, runner).current);
        labelsDrawn = anyPixel(54, 63, runner);
        for (const kernel::Instance key : std::initializer_list<kernel::Instance>{40, 41, 42, 43, 44, 46}) mainKeys.push_back(keyView(key));
        press("SK2");  // F-SCAN
        PanelState state = awaitMenu(14, runner);
        screens.push_back(state.current);
        keysHeldBack.push_back(state.keysHeldBack);
        client.send("FREQ:MODE CW\n");
        screens.push_back(awaitMenu(6, runner).current);
        mainKeys.push_back(keyView(41));
        press("SK1");  // M-SCAN
        state = awaitMenu(18, runner);
        screens.push_back(state.current);
        keysHeldBack.push_back(state.keysHeldBack);
    });
    EXPECT_TRUE(labelsDrawn) << "the main screen's labels in the bottom row";
    EXPECT_EQ(screens, (std::vector<std::int16_t>{6, 14, 6, 18}));
    EXPECT_EQ(keysHeldBack, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(mainKeys, std::vector<KeyView>(7, KeyView{1, kIdle})) << "shown and idle, also after a press";
}

// The frequency scan's screen carries the scan's range and cycles beside
// the receiver display and its six keys, their labels shown.
TEST_F(MenuScreensTest, TheFrequencyScanScreenShowsTheRangeAndItsSixKeys) {
    constexpr std::uint8_t kShownOnline = 4;
    constexpr std::array<kernel::Instance, 6> kScanKeys{16, 12, 11, 13, 14, 15};
    PanelState scan;
    std::vector<std::uint8_t> shown;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1, runner);
        client.send("FREQ:MODE SWE\n");
        scan = awaitMenu(14, runner);
        runner.inFirmware([&] {
            for (const kernel::Instance f : std::array<kernel::Instance, 3>{91, 92, 96}) shown.push_back(screens::field_objectState(f));
            for (const kernel::Instance key : kScanKeys) {
                shown.push_back(screens::field_objectState(static_cast<kernel::Instance>(404 + key)));
            }
        });
    });
    EXPECT_EQ(scan.current, 14);
    EXPECT_EQ(scan.keysHeldBack, 0);
    EXPECT_EQ(shown, std::vector<std::uint8_t>(9, kShownOnline)) << "start, stop, cycles and the six key labels";
}

// The DISPLAY screen shows the body its display menu chooses: a change of
// the display menu, as the remote command makes it, takes down the body
// that was shown and builds the new one while the keys stay up; MORE
// brings page 2 with its own keys over the same body.
TEST_F(MenuScreensTest, TheDisplayPagesShowTheBodyOfTheDisplayMenu) {
    constexpr int kShownOnline = 4;
    constexpr int kNotBuilt = 0;
    constexpr kernel::Instance kFrequencyLine = 40;  // the receiver display's
    constexpr kernel::Instance kPanoramaBandwidth = 289;  // the IF panorama's settings
    constexpr kernel::Instance kBigFrequency = 276;  // the frequency body's
    const std::vector<kernel::Instance> pageOneKeys{71, 72, 73, 74, 75, 76};
    const std::vector<kernel::Instance> pageTwoKeys{84, 85, 86, 16, 87, 76};
    // Per look: the menu, the states of the frequency line, the panorama's
    // bandwidth and the big frequency, then those of the key labels.
    using Shown = std::vector<int>;
    std::vector<Shown> seen;
    std::uint16_t errorsBefore = 0;
    std::uint16_t errorsAfter = 0;
    const auto errorsStored = [] {
        const kernel::ErrorStore& store = kernel::errorStore();
        return static_cast<std::uint16_t>((store.writeIndex + kernel::kErrorStoreSlots - store.readIndex) %
                                          kernel::kErrorStoreSlots);
    };
    const auto look = [&](std::int16_t menu, const std::vector<kernel::Instance>& keys) {
        Shown shown{awaitMenu(menu, runner).current};
        runner.inFirmware([&] {
            for (const kernel::Instance f : {kFrequencyLine, kPanoramaBandwidth, kBigFrequency}) {
                shown.push_back(screens::field_objectState(f));
            }
            for (const kernel::Instance key : keys) {
                shown.push_back(screens::field_objectState(static_cast<kernel::Instance>(404 + key)));
            }
        });
        seen.push_back(shown);
    };
    // Waits until the field has the state (the screen follows the receiver
    // at its refresh).
    const auto awaitField = [&](kernel::Instance f, int state) {
        test_support::eventually(
            [&] {
                int now = -1;
                runner.inFirmware([&] { now = screens::field_objectState(f); });
                return now == state;
            },
            std::chrono::milliseconds(50));
    };
    const auto setDisplayMenu = [&](std::int16_t value) {
        runner.inFirmware([&] { InReceiverLoop::run([value] { receiver::TheDevice().SetDisplayMenu(value, nullptr); }); });
    };
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1, runner);
        // A change of mode brings the main screen at once (the receiver
        // selects it itself only later in its start).
        client.send("FREQ:MODE MSC\n");
        awaitMenu(18, runner);
        client.send("FREQ:MODE CW\n");
        // The main screen's macro orders the strips after it: its keys
        // answer once they are up.
        awaitMenu(6, runner);
        test_support::eventually(
            [&] {
                const PanelState main = panel(runner);
                return main.topStrip == 1 && main.leftColumn == 1 && main.idle;
            },
            std::chrono::milliseconds(50));
        runner.inFirmware([&] { errorsBefore = errorsStored(); });
        press("SK5");  // DISPLAY
        look(40, pageOneKeys);
        setDisplayMenu(1);  // IF-PAN
        awaitField(kPanoramaBandwidth, kShownOnline);
        look(40, pageOneKeys);
        press("SK5");  // MORE
        look(45, pageTwoKeys);
        setDisplayMenu(4);  // FREQ
        awaitField(kBigFrequency, kShownOnline);
        look(45, pageTwoKeys);
        runner.inFirmware([&] { errorsAfter = errorsStored(); });
    });
    const auto expected = [&](int menu, int frequencyLine, int panorama, int bigFrequency) {
        Shown shown{menu, frequencyLine, panorama, bigFrequency};
        shown.insert(shown.end(), 6, kShownOnline);
        return shown;
    };
    EXPECT_EQ(seen, (std::vector<Shown>{expected(40, kShownOnline, kNotBuilt, kNotBuilt),
                                        expected(40, kNotBuilt, kShownOnline, kNotBuilt),
                                        expected(45, kNotBuilt, kNotBuilt, kNotBuilt),
                                        expected(45, kNotBuilt, kNotBuilt, kShownOnline)}));
    EXPECT_EQ(errorsAfter, errorsBefore) << "no error stored";
}

// Every settings page of the display pages builds, reached by its menu
// state as a key that writes it would ask the receiver for, while the
// groupings and the Extension's key methods the pages name may still answer
// without their work; none stores an error.
TEST_F(MenuScreensTest, EverySettingsPageOfTheDisplayPagesBuilds) {
    const std::vector<std::int16_t> settingsPages{41, 42, 43, 44, 46, 47, 48};
    const std::vector<std::int16_t> theirStates{20, 21, 22, 23, 25, 26, 27};
    // A field each page shows: illumination, averaging, level display, tone
    // control, the big frequency, measure time, measure mode.
    const std::vector<kernel::Instance> aFieldOfEach{294, 301, 307, 311, 276, 190, 320};
    std::vector<std::uint8_t> fieldStates;
    std::vector<std::int16_t> shown;
    std::vector<std::uint8_t> keysHeldBack;
    std::vector<int> errorCodes;
    std::uint16_t firstNewError = 0;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1, runner);
        client.send("FREQ:MODE MSC\n");
        awaitMenu(18, runner);
        client.send("FREQ:MODE CW\n");
        awaitMenu(6, runner);
        runner.inFirmware([&] { firstNewError = kernel::errorStore().writeIndex; });
        for (std::size_t i = 0; i < settingsPages.size(); ++i) {
            const std::int16_t wanted = theirStates[i];
            runner.inFirmware(
                [wanted] { InReceiverLoop::run([wanted] { receiver::TheDevice().ModeControl().ApplyMenu(wanted); }); });
            const PanelState state = awaitMenu(settingsPages[i], runner);
            runner.inFirmware([&] { fieldStates.push_back(screens::field_objectState(aFieldOfEach[i])); });
            shown.push_back(state.current);
            keysHeldBack.push_back(state.keysHeldBack);
        }
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = firstNewError; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                errorCodes.push_back(static_cast<int>(store.entries[i].code));
            }
        });
    });
    EXPECT_EQ(shown, settingsPages);
    EXPECT_EQ(keysHeldBack, std::vector<std::uint8_t>(settingsPages.size(), 0));
    EXPECT_EQ(fieldStates, std::vector<std::uint8_t>(settingsPages.size(), 4)) << "shown online";
    EXPECT_EQ(errorCodes, std::vector<int>{});
}

// The ANT key moves a settings page's selection to the next element of its
// grouping, which marks it, and the keys are served again once the move is
// done.
TEST_F(MenuScreensTest, TheAntKeyMovesTheSelectionOfASettingsPage) {
    kernel::Instance grouping = -1;
    std::vector<std::uint16_t> selections;
    std::uint16_t count = 0;
    std::uint8_t keysHeldBack = 0xFF;
    std::uint16_t firstNewError = 0;
    std::vector<int> errorCodes;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        runner.inFirmware(
            [] { InReceiverLoop::run([] { receiver::TheDevice().ModeControl().ApplyMenu(20); }); });
        awaitMenu(41, runner);
        runner.inFirmware([&] {
            firstNewError = kernel::errorStore().writeIndex;
            for (kernel::Instance g = 1; g < static_cast<kernel::Instance>(screens::kGroupings); ++g) {
                const screens::GroupingReadOut out = screens::grouping_readOut(g);
                if (out.state == 3 || out.state == 4) {
                    grouping = g;
                    count = out.elementCount;
                    selections.push_back(out.selectedElement);
                }
            }
        });
        ASSERT_NE(grouping, -1) << "the page's grouping runs a session";
        for (int move = 0; move < 2; ++move) {
            press("ANT");
            std::uint16_t now = selections.back();
            test_support::eventually([&] {
                runner.inFirmware([&] { now = screens::grouping_readOut(grouping).selectedElement; });
                return now != selections.back();
            });
            selections.push_back(now);
        }
        keysHeldBack = panel(runner).keysHeldBack;
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = firstNewError; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                errorCodes.push_back(static_cast<int>(store.entries[i].code));
            }
        });
    });
    ASSERT_EQ(selections.size(), 3U);
    ASSERT_GT(count, 1);
    EXPECT_EQ(selections[1], (selections[0] + 1) % count);
    EXPECT_EQ(selections[2], (selections[1] + 1) % count);
    EXPECT_EQ(keysHeldBack, 0);
    EXPECT_EQ(errorCodes, std::vector<int>{});
}

}  // namespace
}  // namespace programs::testing
