#pragma once
// A running firmware with a display panel, driven as a person at the panel
// would: keys pressed by their legends, the current menu and the key hold
// read back, and the error store's entries since a point.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "extension/core/state.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {

inline constexpr std::uint8_t kShownOnline = 4;
inline constexpr std::int16_t kMainScreen = 6;
// The label of softkey N is field 404 + N.
constexpr kernel::Instance labelOf(kernel::Instance key) { return static_cast<kernel::Instance>(404 + key); }

struct PanelView {
    std::int16_t menu = -6;
    bool idle = false;
    std::uint8_t keysHeldBack = 0;
};

class DisplayPanelTest : public ScpiFirmwareTest {
protected:
    explicit DisplayPanelTest(const char* name)
        : runner(name, board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack")) {}

    PanelView view() {
        PanelView v;
        runner.inFirmware([&] {
            v = {screens::menu_currentMenu(), screens::menu_isIdle(),
                 kernel::dispatcher_disableCount(kernel::kSpecialInstance)};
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

    void press(std::string_view legend) {
        runner.inFirmware([&] {
            for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
                if (key.name != legend) continue;
                const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
                runner.panel().pressKey(code);
                runner.panel().releaseKey(code);
            }
        });
    }

    // A settings page edits its selected field from the start: one ESC
    // breaks the edit off and climbs.
    void pressEscape() { press("ESC"); }

    std::vector<int> errorsSince(std::uint16_t first) {
        std::vector<int> codes;
        runner.inFirmware([&] {
            const kernel::ErrorStore& store = kernel::errorStore();
            for (std::uint16_t i = first; i != store.writeIndex;
                 i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
                codes.push_back(static_cast<int>(store.entries[i].code));
            }
        });
        return codes;
    }

    FirmwareRunner runner;
};

}  // namespace programs::testing
