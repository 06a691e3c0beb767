#pragma once
// Tests that boot the whole firmware on the rack with a display panel and
// work its front panel as a person would: keys pressed on the panel's
// controller, waits (in wall time; the firmware's clock runs fast) until the
// screens have settled, SCPI over TCP to set up and to read back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "screens/navigation/menu.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {

// Presses and releases the key of that legend on the panel's controller.
inline void pressLegend(board::FrontPanelController& panel, std::string_view legend) {
    for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
        if (key.name != legend) continue;
        const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
        panel.pressKey(code);
        panel.releaseKey(code);
    }
}

inline board::RackDescription displayPanelRack() {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack");
}

class DisplayPanelTest : public ScpiFirmwareTest {
protected:
    explicit DisplayPanelTest(const std::string& name) : runner(name, displayPanelRack()) {}

    // Waits until the panel has built its screens with no key held back and
    // `holds` holds; answers whether it came to that.
    bool awaitPanel(const std::function<bool()>& holds) {
        for (int attempt = 0; attempt < 1500; ++attempt) {
            bool done = false;
            runner.inFirmware([&] {
                done = screens::menu_isIdle() && kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0 &&
                       holds();
            });
            if (done) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool awaitMenu(std::int16_t menu) {
        return awaitPanel([menu] { return screens::menu_currentMenu() == menu; });
    }

    // The keys one after the other, each given time to be taken.
    void press(const std::vector<std::string>& legends) {
        for (const std::string& legend : legends) {
            runner.inFirmware([&] { pressLegend(runner.panel(), legend); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    FirmwareRunner runner;
};

}  // namespace programs::testing
