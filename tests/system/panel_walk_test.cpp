// The whole front panel walked from the main screen, key by key, as a
// person at the panel would: each row of the walk is a key sequence with
// the screen each key must bring up; after every key the dispatcher holds
// no key back and the key automata's stacks stand at their depths of the
// main screen once the row is back there. Pixels of the display frame are
// probed where the pictures draw their frames, captions and softkey rows.
// Further screens join the walk by a row of the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/automaton.h"
#include "paramdb/screen_parameters/parameter.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace panel_walk_test {

using net::testing::TcpClient;

struct PanelView {
    std::int16_t menu = -6;
    bool idle = false;
    std::uint8_t keysHeldBack = 0;
    std::int16_t wanted = -6;   // PAR_MENU_SELECTION element 0
    std::int16_t granted = -6;  // element 1
    std::int16_t mode = -6;     // the receiver's operating mode
    std::array<std::uint16_t, kernel::kAutomatonStacks> stacks{};
    std::size_t errors = 0;     // entries in the error store

    auto operator<=>(const PanelView&) const = default;
};

class PanelWalkTest : public ScpiFirmwareTest {
protected:
    PanelWalkTest()
        : runner("panel_walk", displayPanelRack()) {}

    PanelView view() {
        PanelView v;
        runner.inFirmware([&] {
            v.menu = screens::menu_currentMenu();
            v.idle = screens::menu_isIdle();
            v.keysHeldBack = kernel::dispatcher_disableCount(kernel::kSpecialInstance);
            v.wanted = screens::readScreenParameter(PAR_MENU_SELECTION, 0).value;
            v.granted = screens::readScreenParameter(PAR_MENU_SELECTION, 1).value;
            const receiver::CDevice* device = receiver::CurrentDevice();
            v.mode = device == nullptr ? -6 : device->GetOperatingMode();
            for (std::size_t s = 0; s < v.stacks.size(); ++s) v.stacks[s] = kernel::automat_stackDepth(s);
            const kernel::ErrorStore& store = kernel::errorStore();
            v.errors = static_cast<std::size_t>((store.writeIndex + kernel::kErrorStoreSlots - store.readIndex) %
                                                kernel::kErrorStoreSlots);
        });
        return v;
    }

    // Waits (in wall time; the firmware's clock runs fast) until the menu is
    // the current one, no order runs and no key is held back.
    PanelView awaitMenu(std::int16_t menu) {
        PanelView v;
        test_support::eventually([&] {
            v = view();
            return v.menu == menu && v.idle && v.keysHeldBack == 0;
        });
        return v;
    }

    void press(std::string_view legend) { pressAll({legend}); }

    // Presses and releases the keys one after the other, all handed to the
    // panel's controller at once.
    void pressAll(std::initializer_list<std::string_view> legends) {
        runner.inFirmware([&] {
            for (const std::string_view legend : legends) pressLegend(runner.panel(), legend);
        });
    }

    bool pixel(int x, int y) {
        bool set = false;
        runner.inFirmware([&] {
            const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
            const std::uint8_t byte = picture[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
            set = (byte >> (7 - x % 8) & 1) != 0;
        });
        return set;
    }

    FirmwareRunner runner;
};

// The kinds of the operating mode as the receiver reports them.
constexpr std::int16_t kFixedFrequency = 0;
constexpr std::int16_t kMemoryScan = 1;
constexpr std::int16_t kFrequencyScan = 2;
constexpr std::int16_t kDigitalScan = 3;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kRemoteScreen = 59;

// What a step is: a panel key by its legend, or a command line over SCPI
// (starting with "scpi:").
struct Step {
    const char* input;
    std::int16_t menu;     // the screen the step brings up
    std::int16_t state;    // the menu state the receiver granted then (PAR_MENU_SELECTION element 1)
    std::int16_t mode;     // the operating mode then, -6: not checked
};
struct Row {
    const char* what;
    std::vector<Step> steps;  // back on the main screen after the last
};

// The walk from the main screen. A row per road; screens whose task lists
// are written later join by a row (their keys are mapped already: a page
// whose list is empty shows no softkeys, so its keys have nothing to start).
const std::vector<Row> kWalk{
    {"F-SCAN, ESC back", {{"SK2", 14, 2, kFrequencyScan}, {"ESC", kMainScreen, 1, kFixedFrequency}}},
    {"F-SCAN, its MAIN key back", {{"SK2", 14, 2, kFrequencyScan}, {"SK1", kMainScreen, 1, kFixedFrequency}}},
    {"M-SCAN, the receiver's mode back",
     {{"SK1", 18, 5, kMemoryScan}, {"scpi:FREQ:MODE CW", kMainScreen, 1, kFixedFrequency}}},
    {"M-SCAN again after the mode came back remotely",
     {{"SK1", 18, 5, kMemoryScan}, {"scpi:FREQ:MODE CW", kMainScreen, 1, kFixedFrequency}}},
    {"D-SCAN, the receiver's mode back",
     {{"SK3", 21, 7, kDigitalScan}, {"scpi:FREQ:MODE CW", kMainScreen, 1, kFixedFrequency}}},
    {"RX-CONF, ESC back", {{"SK4", 25, 9, kFixedFrequency}, {"ESC", kMainScreen, 1, kFixedFrequency}}},
    {"DISPLAY and its second page, ESC back page by page",
     {{"SK5", 40, 19, kFixedFrequency},
      {"SK5", 45, 24, kFixedFrequency},
      {"ESC", 40, 19, kFixedFrequency},
      {"ESC", kMainScreen, 1, kFixedFrequency}}},
    {"SETUP, ESC back", {{"SK6", 50, 29, kFixedFrequency}, {"ESC", kMainScreen, 1, kFixedFrequency}}},
    {"the remote screen, LOCAL back",
     {{"scpi:DISP:ENAB OFF", kRemoteScreen, 36, kFixedFrequency}, {"LOCAL", kMainScreen, 1, kFixedFrequency}}},
    {"the remote screen over F-SCAN, LOCAL back to F-SCAN",
     {{"SK2", 14, 2, kFrequencyScan},
      {"scpi:DISP:ENAB OFF", kRemoteScreen, 36, kFrequencyScan},
      {"LOCAL", 14, 2, kFrequencyScan},
      {"ESC", kMainScreen, 1, kFixedFrequency}}},
};

// The number of entries each stack holds that are in force (a page taken
// down under a later one leaves a slot that holds nothing).
std::array<std::uint16_t, kernel::kAutomatonStacks> presentEntries() {
    std::array<std::uint16_t, kernel::kAutomatonStacks> present{};
    for (std::size_t stack = 0; stack < present.size(); ++stack) {
        for (std::size_t entry = 0; entry < kernel::automat_stackDepth(stack); ++entry) {
            if ((kernel::automat_stackEntry(stack, entry) >> 16) != 0) ++present[stack];
        }
    }
    return present;
}

class PanelWalk : public PanelWalkTest {
protected:
    std::array<std::uint16_t, kernel::kAutomatonStacks> inForce() {
        std::array<std::uint16_t, kernel::kAutomatonStacks> present{};
        runner.inFirmware([&] { present = presentEntries(); });
        return present;
    }

    void give(const char* input, TcpClient& client) {
        const std::string_view text(input);
        if (text.starts_with("scpi:")) {
            client.send(std::string(text.substr(5)) + "\n");
        } else {
            press(text);
        }
    }

    // The common frame: the rule above the softkey row right of the left
    // column, the separators between the six labels, and a label in each of
    // the six boxes.
    std::vector<std::string> frameFaults() {
        std::vector<std::string> faults;
        for (const int x : {30, 120, 235}) {
            if (!pixel(x, 53)) faults.push_back("rule at x " + std::to_string(x));
        }
        for (int x = 40; x < 240; x += 40) {
            if (!pixel(x, 58)) faults.push_back("separator at x " + std::to_string(x));
        }
        for (int box = 0; box < 6; ++box) {
            bool label = false;
            for (int y = 55; y < 63 && !label; ++y) {
                for (int x = 40 * box + 2; x < 40 * box + 38 && !label; ++x) label = pixel(x, y);
            }
            if (!label) faults.push_back("no label in box " + std::to_string(box + 1));
        }
        return faults;
    }
};

TEST_F(PanelWalk, EveryRoadFromTheMainScreenLeadsThereAndBackWithNoKeyHeldBack) {
    std::vector<std::string> failures;
    std::vector<std::string> mainFrame;
    std::vector<std::string> scanFrame;
    std::vector<bool> graphFrame;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        mainFrame = frameFaults();
        const auto start = inForce();
        for (const Row& row : kWalk) {
            for (const Step& step : row.steps) {
                give(step.input, client);
                const PanelView v = awaitMenu(step.menu);
                const std::string where = std::string(row.what) + ", " + step.input + ": ";
                if (v.menu != step.menu) failures.push_back(where + "menu " + std::to_string(v.menu));
                if (v.keysHeldBack != 0) failures.push_back(where + "keys held back " + std::to_string(v.keysHeldBack));
                if (v.granted != step.state) failures.push_back(where + "menu state " + std::to_string(v.granted));
                if (v.mode != step.mode) failures.push_back(where + "mode " + std::to_string(v.mode));
                if (step.menu == 14 && scanFrame.empty()) scanFrame = frameFaults();
                if (step.menu == 21 && graphFrame.empty()) {
                    // The digital scan's graph frame on its own window:
                    // its top in row 13, its sides in columns 1 and 196.
                    for (const auto& [x, y] : {std::pair{1, 30}, std::pair{196, 30}, std::pair{100, 13},
                                               std::pair{0, 30}, std::pair{100, 12}}) {
                        graphFrame.push_back(pixel(x, y));
                    }
                }
            }
            if (inForce() != start) failures.push_back(std::string(row.what) + ": automata in force differ");
        }
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(mainFrame, std::vector<std::string>{}) << "the main screen's frame and softkey row";
    EXPECT_EQ(scanFrame, std::vector<std::string>{}) << "the frequency scan's frame and softkey row";
    EXPECT_EQ(graphFrame, (std::vector<bool>{true, true, true, false, false})) << "the graph's frame, nothing outside";
}

// The wanted screens the main screen's softkeys and MAIN write into
// PAR_MENU_SELECTION element 0, in the order they were written.
std::vector<std::int16_t> writtenSelections;
kernel::Result recordSelection(kernel::Instance, kernel::Argument argument) {
    const auto& change = kernel::recordAt<const kernel::ActionChange>(argument);
    if (change.first == 0) writtenSelections.push_back(screens::readScreenParameter(PAR_MENU_SELECTION, 0).value);
    return kernel::kDone;
}

// Keys pressed faster than the screens change: seven keys handed to the
// panel at once (F-SCAN, main, F-SCAN, ... F-SCAN). However they fall
// between the screen changes, the firmware serves them all, ends on a
// screen, holds no key back, reports nothing and has the same automata in
// force once back on the main screen; every softkey press wrote its
// selection once.
class KeyFlood : public PanelWalk {
protected:
    struct Outcome {
        PanelView flooded;
        PanelView back;
        bool automataAsAtStart;
        std::size_t errorsBefore;
    };

    Outcome flood() {
        Outcome outcome{};
        runWithClient(runner, [&] {
            TcpClient client;
            ASSERT_TRUE(runner.connectScpi(client));
            ASSERT_TRUE(runner.bringUpMainScreen(client));
            outcome.errorsBefore = view().errors;
            const auto start = inForce();
            runner.inFirmware([&] {
                writtenSelections.clear();
                kernel::ActionRequest request{recordSelection, 0, 0x40};
                ASSERT_LT(paramdb::parameter_addAction(PAR_MENU_SELECTION, kernel::argumentOf(&request)), 100);
            });
            pressAll({"SK2", "ESC", "SK2", "ESC", "SK2", "ESC", "SK2"});
            // Until the panel has stood still for ten polls in a row.
            PanelView v = view();
            for (int attempt = 0, quiet = 0; attempt < 1500 && quiet < 10; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const PanelView next = view();
                quiet = next == v && next.idle ? quiet + 1 : 0;
                v = next;
            }
            outcome.flooded = awaitMenu(v.menu);
            if (outcome.flooded.menu != kMainScreen) press("ESC");
            outcome.back = awaitMenu(kMainScreen);
            outcome.automataAsAtStart = inForce() == start;
        });
        return outcome;
    }
};

TEST_F(KeyFlood, ManyKeysDuringScreenChangesAreServedWithoutHoldingKeysBack) {
    const Outcome o = flood();
    EXPECT_TRUE(o.flooded.menu == 14 || o.flooded.menu == kMainScreen) << o.flooded.menu;
    EXPECT_EQ(o.flooded.keysHeldBack, 0);
    EXPECT_EQ(o.back.menu, kMainScreen);
    EXPECT_EQ(o.back.keysHeldBack, 0);
    EXPECT_TRUE(o.automataAsAtStart);
    EXPECT_EQ(o.back.errors, o.errorsBefore) << "nothing reported";
    EXPECT_EQ(std::count(writtenSelections.begin(), writtenSelections.end(), 2), 4) << "each F-SCAN press once";
}

// Every key waits for the screen change the key before it asked for, so
// the seven keys alternate the screens: a key that comes in after a
// main-level softkey has written the wanted screen, before the receiver has
// granted it, is held back and then served by the screen it asked for.
TEST_F(KeyFlood, EveryKeyWaitsForTheScreenChangeTheKeyBeforeItAskedFor) {
    const Outcome o = flood();
    EXPECT_EQ(writtenSelections, (std::vector<std::int16_t>{2, 1, 2, 1, 2, 1, 2, 1}));
    EXPECT_EQ(o.flooded.menu, 14);
}

// STORE asks the check of the memory store with key input held back; the
// check's answer releases it, so a key pressed next is served: SK2 brings
// up the F-SCAN screen.
TEST_F(PanelWalk, AKeyPressedAfterStoreIsServedOnceTheStoreIsChecked) {
    PanelView after;
    std::vector<kernel::Result> reported;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        press("STORE");
        press("SK2");
        after = awaitMenu(14);
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = store.readIndex; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                reported.push_back(store.entries[i].code);
            }
        });
    });
    EXPECT_EQ(after.menu, 14);
    EXPECT_EQ(after.keysHeldBack, 0);
    EXPECT_EQ(std::find(reported.begin(), reported.end(), 13911), reported.end()) << "the Extension's not-built answer";
}

}  // namespace panel_walk_test
}  // namespace programs::testing
