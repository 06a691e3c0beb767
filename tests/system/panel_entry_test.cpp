// Numbers typed and frequencies tuned at the front panel, read back over
// SCPI: the key that ends a typed number decides its unit, ESC drops it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "screens/navigation/menu.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace panel_entry_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;

class PanelEntryTest : public ScpiFirmwareTest {
protected:
    PanelEntryTest()
        : runner("panel_entry", board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack")) {}

    bool settled(std::int16_t menu) {
        bool done = false;
        runner.inFirmware([&] {
            done = screens::menu_currentMenu() == menu && screens::menu_isIdle() &&
                   kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0;
        });
        return done;
    }

    // Waits (in wall time; the firmware's clock runs fast) until the panel
    // is back on `menu` with no key held back.
    void awaitMenu(std::int16_t menu) {
        for (int attempt = 0; attempt < 1500 && !settled(menu); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void press(const std::vector<std::string>& legends) {
        for (const std::string& legend : legends) {
            runner.inFirmware([&] {
                for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
                    if (key.name != legend) continue;
                    const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
                    runner.panel().pressKey(code);
                    runner.panel().releaseKey(code);
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // FREQ? once the panel is back on the main screen.
    std::string frequency(TcpClient& client) {
        awaitMenu(kMainScreen);
        std::string answer = ask(client, "FREQ?");
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        return answer;
    }

    FirmwareRunner runner;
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
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(kMainScreen);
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

}  // namespace panel_entry_test
}  // namespace programs::testing
