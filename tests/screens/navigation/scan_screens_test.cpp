// The scan screens on the whole firmware with a display panel: each screen
// builds with its objects and keys and nothing in the error store, and the
// run keys of the frequency and memory scans answer on their screens even
// when the receiver brings a scan up before the main screen was ever built.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "screens/fields/field.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/softkey.h"
#include "tests/screens/navigation/display_panel_fixture.h"
#include "tests/support/patience.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace scan_screens_test {

using net::testing::TcpClient;

constexpr std::uint8_t kShownOnline = 4;
constexpr int kIdle = screens::SoftkeyDisplay::idle;
constexpr int kActive = screens::SoftkeyDisplay::active;

class ScanScreensTest : public ScpiFirmwareTest {
protected:
    ScanScreensTest()
        : runner("scan_screens", board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack")) {}

    bool settledOn(std::int16_t menu) {
        bool settled = false;
        runner.inFirmware([&] {
            settled = screens::menu_currentMenu() == menu && screens::menu_isIdle() &&
                      kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0 &&
                      screens::menu_constructionState(4) == 1 && screens::menu_constructionState(5) == 1;
        });
        return settled;
    }

    // Waits (in wall time; the firmware's clock runs fast) until the menu is
    // the current one with the strips up, no order running and no key held
    // back; answers whether it came.
    bool awaitMenu(std::int16_t menu) {
        return test_support::eventually([&] { return settledOn(menu); });
    }

    // Waits until the panel's count of suppressed ranges is `count`.
    bool awaitRanges(std::int16_t count) {
        return test_support::eventually([&] { return screenValue(PAR_SUPPRESS_COUNT) == count; });
    }

    std::int16_t screenValue(std::int16_t parameter) {
        std::int16_t value = -1;
        runner.inFirmware([&] { value = screens::readScreenParameter(parameter, 0).value; });
        return value;
    }

    // Waits until the parameter has the value; answers the value it has.
    std::int16_t awaitValue(std::int16_t parameter, std::int16_t value) {
        std::int16_t now = -1;
        test_support::eventually([&] {
            now = screenValue(parameter);
            return now == value;
        });
        return now;
    }

    void press(std::string_view legend) {
        for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
            if (key.name != legend) continue;
            const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
            runner.inFirmware([&] {
                runner.panel().pressKey(code);
                runner.panel().releaseKey(code);
            });
        }
    }

    // The display code a softkey's label shows.
    int labelOf(kernel::Instance softkey) {
        int display = -1;
        runner.inFirmware([&] { display = screens::field_presentation(static_cast<kernel::Instance>(404 + softkey)) >> 4; });
        return display;
    }

    // The codes stored in the error store since `from`.
    std::vector<int> errorsSince(std::uint16_t from) {
        std::vector<int> codes;
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = from; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                codes.push_back(static_cast<int>(store.entries[i].code));
            }
        });
        return codes;
    }

    std::uint16_t errorMark() {
        std::uint16_t mark = 0;
        runner.inFirmware([&] { mark = kernel::errorStore().writeIndex; });
        return mark;
    }

    FirmwareRunner runner;
};

// A scan screen that the receiver brings up from the start-up screen builds
// the main screen under it in the same order, and with it the strips: their
// key page must stay under the scan screen's, or the scan screen's keys
// reach the main screen's hidden keys and do nothing.
TEST_F(ScanScreensTest, TheFrequencyScanKeysAnswerWhenTheScanComesUpBeforeTheMainScreen) {
    bool scanUp = false;
    bool mainBack = false;
    std::int16_t run = -1;
    int runLabel = -1;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        const std::uint16_t mark = errorMark();
        client.send("FREQ:MODE SWE\n");
        scanUp = awaitMenu(14);
        press("SK3");  // RUN +: the receiver's run state 0, up
        run = awaitValue(PAR_FSCAN_RUN, 0);
        runLabel = labelOf(12);
        press("SK1");  // MAIN
        mainBack = awaitMenu(6);
        errors = errorsSince(mark);
    });
    EXPECT_TRUE(scanUp);
    EXPECT_EQ(run, 0) << "RUN + runs the scan upwards";
    EXPECT_EQ(runLabel, kActive);
    EXPECT_TRUE(mainBack) << "MAIN leaves the scan screen";
    EXPECT_EQ(errors, std::vector<int>{});
}

// How a screen is reached: a command line over SCPI, or a menu state the
// receiver is asked for as a key that writes it would ask.
struct Road {
    const char* scpi;
    std::int16_t state;
};

struct ScreenCase {
    const char* name;
    Road road;
    std::int16_t menu;
    std::vector<kernel::Instance> fields;   // some it must show
    std::vector<kernel::Instance> softkeys;  // the keys whose labels it shows
};

// The scan screens and their set-up pages in the order a person reaches
// them, with no range suppressed and the knob tuning the frequency.
const std::vector<ScreenCase> kScanScreens{
    {"F-SCAN", {"FREQ:MODE SWE", 0}, 14, {133, 91, 92, 96, 40}, {16, 12, 11, 13, 14, 15}},
    {"its set-up", {nullptr, 3}, 15, {97, 100, 102, 49}, {}},
    {"the suppressed ranges", {nullptr, 4}, 16, {106, 110}, {16}},
    {"M-SCAN", {"FREQ:MODE MSC", 0}, 18, {40, 105}, {16, 25, 24, 26, 23, 27}},
    {"its memory page", {nullptr, 6}, 19, {123, 125, 40, 120, 121, 122}, {28, 29, 45}},
    {"D-SCAN", {"FREQ:MODE DSC", 0}, 21, {138, 142, 145, 147, 156}, {16, 33, 34, 35, 36, 37}},
    {"its set-up", {nullptr, 8}, 24, {158, 164, 162}, {16, 33, 34, 36, 38, 39}},
};

TEST_F(ScanScreensTest, EveryScanScreenBuildsWithItsFieldsAndKeysAndNoError) {
    std::vector<std::string> faults;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        const std::uint16_t mark = errorMark();
        for (const ScreenCase& c : kScanScreens) {
            if (c.road.scpi != nullptr) {
                client.send(std::string(c.road.scpi) + "\n");
            } else {
                const std::int16_t state = c.road.state;
                runner.inFirmware(
                    [state] { InReceiverLoop::run([state] { receiver::TheDevice().ModeControl().ApplyMenu(state); }); });
            }
            const std::string screen = std::string(c.name) + " (menu " + std::to_string(c.menu) + ")";
            if (!awaitMenu(c.menu)) {
                faults.push_back(screen + " did not come up");
                continue;
            }
            runner.inFirmware([&] {
                for (const kernel::Instance f : c.fields) {
                    if (screens::field_objectState(f) != kShownOnline) faults.push_back(screen + ": field " + std::to_string(f));
                }
                for (const kernel::Instance key : c.softkeys) {
                    if (screens::field_objectState(static_cast<kernel::Instance>(404 + key)) != kShownOnline) {
                        faults.push_back(screen + ": label of key " + std::to_string(key));
                    }
                }
            });
        }
        errors = errorsSince(mark);
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<int>{});
}

// A scan screen's run keys.
struct RunKeys {
    const char* mode;
    std::int16_t menu;
    std::int16_t runParameter;
    kernel::Instance up, down, stop;
};

// What the run keys show after a press: the run state and the display
// codes of RUN +, RUN - and STOP.
struct RunView {
    std::int16_t run;
    int up, down, stop;
    auto operator<=>(const RunView&) const = default;
};

// RUN +, RUN - and STOP are one exclusive group: starting one direction
// stops the other first, the running direction stays lit, and STOP (a
// one-shot key) leaves all three at rest.
TEST_F(ScanScreensTest, TheRunKeysOfTheFrequencyAndMemoryScansAreExclusiveAndTheRunningDirectionStaysLit) {
    // The receiver's run states; RUN - is the second key, RUN + the third.
    constexpr std::int16_t kUp = 0;
    constexpr std::int16_t kDown = 1;
    constexpr std::int16_t kStopped = 2;
    const std::vector<RunKeys> scans{{"SWE", 14, PAR_FSCAN_RUN, 12, 11, 13}, {"MSC", 18, PAR_MSCAN_RUN, 25, 24, 26}};
    std::vector<std::vector<RunView>> seen;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        const std::uint16_t mark = errorMark();
        for (const RunKeys& scan : scans) {
            client.send(std::string("FREQ:MODE ") + scan.mode + "\n");
            ASSERT_TRUE(awaitMenu(scan.menu)) << scan.mode;
            std::vector<RunView> views;
            for (const auto& [key, run] : {std::pair{"SK3", kUp}, std::pair{"SK2", kDown}, std::pair{"SK3", kUp},
                                           std::pair{"SK4", kStopped}}) {
                press(key);
                const std::int16_t now = awaitValue(scan.runParameter, run);
                awaitMenu(scan.menu);
                views.push_back({now, labelOf(scan.up), labelOf(scan.down), labelOf(scan.stop)});
            }
            seen.push_back(views);
        }
        errors = errorsSince(mark);
    });
    const std::vector<RunView> expected{{kUp, kActive, kIdle, kIdle},
                                        {kDown, kIdle, kActive, kIdle},
                                        {kUp, kActive, kIdle, kIdle},
                                        {kStopped, kIdle, kIdle, kIdle}};
    EXPECT_EQ(seen, (std::vector<std::vector<RunView>>{expected, expected}));
    EXPECT_EQ(errors, std::vector<int>{});
}

// A step of a walk through a scan's pages: a key or a command line, the
// menu then current and the fields (key labels as 404 + key) it must show.
struct WalkStep {
    const char* input;  // a panel key's legend, or "scpi:" and a command line
    std::int16_t menu;
    std::vector<kernel::Instance> shown;
    std::int16_t rangesAfter = -1;  // the suppressed ranges the panel knows of once the step is taken
};

constexpr kernel::Instance labelField(kernel::Instance key) { return static_cast<kernel::Instance>(404 + key); }

// CONFIG pushes each scan's set-up page and ESC climbs back; the
// suppressed ranges follow their count: SUPP adds one, which brings
// F-RANGES on the set-up page and the range with the keys that sort and
// delete on the table page.
const std::vector<WalkStep> kPageWalk{
    {"scpi:FREQ:MODE SWE", 14, {}},
    {"SK6", 15, {97}},
    {"ESC", 14, {91}},
    {"SK5", 14, {}, 1},
    {"SK6", 15, {97, labelField(17)}},
    {"SK2", 16, {73, 114, labelField(19), labelField(20), labelField(18)}},
    {"ESC", 15, {97}},
    {"ESC", 14, {91}},
    {"scpi:FREQ:MODE MSC", 18, {}},
    {"SK6", 19, {123, labelField(29)}},
    {"ESC", 18, {labelField(24)}},
    {"scpi:FREQ:MODE DSC", 21, {}},
    {"SK6", 24, {158, labelField(38)}},
    {"ESC", 21, {138}},
};

TEST_F(ScanScreensTest, ConfigPushesTheSetUpPagesEscClimbsBackAndTheRangesFollowTheirCount) {
    std::vector<std::string> faults;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        const std::uint16_t mark = errorMark();
        for (const WalkStep& step : kPageWalk) {
            const std::string_view input(step.input);
            if (input.starts_with("scpi:")) {
                client.send(std::string(input.substr(5)) + "\n");
            } else {
                press(input);
            }
            const std::string where = std::string(input) + " to menu " + std::to_string(step.menu);
            // The receiver's answer to a key (a range added) comes after it.
            if (step.rangesAfter >= 0 && !awaitRanges(step.rangesAfter)) faults.push_back(where + ": no range added");
            if (!awaitMenu(step.menu)) {
                faults.push_back(where + ": not there");
                continue;
            }
            runner.inFirmware([&] {
                for (const kernel::Instance f : step.shown) {
                    if (screens::field_objectState(f) != kShownOnline) faults.push_back(where + ": " + std::to_string(f) + " not shown");
                }
            });
        }
        errors = errorsSince(mark);
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<int>{});
}

}  // namespace scan_screens_test
}  // namespace programs::testing
