// The scan screens on the whole firmware with a display panel: the run keys
// of the frequency scan answer on its screen even when the receiver brings
// the scan up before the main screen was ever built.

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
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace scan_screens_test {

using net::testing::TcpClient;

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
        for (int attempt = 0; attempt < 1500; ++attempt) {
            if (settledOn(menu)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::int16_t screenValue(std::int16_t parameter) {
        std::int16_t value = -1;
        runner.inFirmware([&] { value = screens::readScreenParameter(parameter, 0).value; });
        return value;
    }

    // Waits until the parameter has the value; answers the value it has.
    std::int16_t awaitValue(std::int16_t parameter, std::int16_t value) {
        std::int16_t now = screenValue(parameter);
        for (int attempt = 0; attempt < 500 && now != value; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = screenValue(parameter);
        }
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
        press("SK3");  // RUN +
        run = awaitValue(PAR_FSCAN_RUN, 1);
        runLabel = labelOf(11);
        press("SK1");  // MAIN
        mainBack = awaitMenu(6);
        errors = errorsSince(mark);
    });
    EXPECT_TRUE(scanUp);
    EXPECT_EQ(run, 1) << "RUN + runs the scan upwards";
    EXPECT_EQ(runLabel, kActive);
    EXPECT_TRUE(mainBack) << "MAIN leaves the scan screen";
    EXPECT_EQ(errors, std::vector<int>{});
}

}  // namespace scan_screens_test
}  // namespace programs::testing
