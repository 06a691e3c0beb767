#pragma once
// Tests that boot the whole firmware on the rack with a display panel and
// work its front panel as a person would: keys pressed on the panel's
// controller, waits (in wall time; the firmware's clock runs fast) until the
// screens have settled, SCPI over TCP to set up and to read back.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kernel/core/error_store.h"

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/queues.h"
#include "kernel/drivers/frontpanel_instance.h"
#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/panel_picture.h"
#include "tests/system/panel_socket.h"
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

// The codes in the firmware's error store, oldest first; look only from
// work run inside the firmware.
inline std::vector<kernel::Result> storedErrors() {
    std::vector<kernel::Result> codes;
    const kernel::ErrorStore& store = kernel::errorStore();
    for (std::uint16_t i = store.readIndex; i != store.writeIndex;
         i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
        codes.push_back(store.entries[i].code);
    }
    return codes;
}

// An answer without its terminator.
inline std::string answerTo(net::testing::TcpClient& client, const std::string& query) {
    std::string answer = ask(client, query);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

class DisplayPanelTest : public ScpiFirmwareTest {
protected:
    // Fast virtual time unless the test's waits must be wall time.
    explicit DisplayPanelTest(const std::string& name, ose::host::ClockMode clock = ose::host::ClockMode::fast)
        : runner(name, displayPanelRack(), clock),
          panelPath_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".panel")),
          socket_(panelPath_.string()) {
        runner.servePanelAt(panelPath_.string());
    }

    // Waits until the panel has built its screens with no key held back and
    // `holds` holds; answers whether it came to that.
    bool awaitPanel(const std::function<bool()>& holds) {
        return test_support::eventually([&] {
            bool done = false;
            runner.inFirmware([&] {
                done = screens::menu_isIdle() && kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0 &&
                       holds();
            });
            return done;
        });
    }
    bool awaitMenu(std::int16_t menu) {
        return awaitPanel([menu] { return screens::menu_currentMenu() == menu; });
    }
    // Connects the client and boots to the main screen without waiting out
    // the start-up screen.
    void reachMainScreen(net::testing::TcpClient& client) {
        ASSERT_TRUE(runner.connectScpi(client));
        ASSERT_TRUE(runner.bringUpMainScreen(client));
    }
    std::int16_t currentMenu() {
        std::int16_t menu = -6;
        runner.inFirmware([&] { menu = screens::menu_currentMenu(); });
        return menu;
    }
    std::vector<kernel::Result> errors() {
        std::vector<kernel::Result> codes;
        runner.inFirmware([&] { codes = storedErrors(); });
        return codes;
    }
    // What the panel stands in, for a failure's message.
    std::string panelState() {
        std::string state;
        runner.inFirmware([&] {
            state = "menu " + std::to_string(screens::menu_currentMenu()) +
                    (screens::menu_isIdle() ? ", idle" : ", an order runs") + ", key input held " +
                    std::to_string(kernel::dispatcher_disableCount(kernel::kSpecialInstance)) + ", built:";
            constexpr std::uint32_t kTakenDown = 4;
            for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
                if (screens::menu_constructionState(menu) != kTakenDown) state += " " + std::to_string(menu);
            }
        });
        return state;
    }
    PanelPicture picture() {
        modules::LcdFramePicture frame{};
        runner.inFirmware([&] { frame = modules::SnapshotLcdFrame().picture; });
        return PanelPicture(frame);
    }

    // The keys one after the other, each taken before the next goes.
    void press(const std::vector<std::string>& legends) {
        for (const std::string& legend : legends) {
            sendToPanel([&] { pressLegend(runner.panel(), legend); });
        }
    }
    // Does `act` on the panel's controller and waits until the firmware has
    // taken the `inputs` key presses and knob steps it sends (a release is
    // no input of its own): each has reached the key queue, the queue is
    // empty and the panel has settled after them. A loaded host may hold
    // the firmware back for any time, so no pause stands in for the wait.
    void sendToPanel(const std::function<void()>& act, int inputs = 1) {
        std::uint8_t sequence = 0;
        runner.inFirmware([&] {
            sequence = kernel::frontpanel::instance.inputSequence;
            act();
        });
        const auto last = static_cast<std::uint8_t>(sequence + inputs);
        EXPECT_TRUE(awaitPanel([last] {
            kernel::QueueInquiry queue{};
            kernel::queue_inquiry(kernel::frontpanel::instance.keyQueue, kernel::argumentOf(&queue));
            return kernel::frontpanel::instance.inputSequence == last && queue.count == 0;
        })) << "the panel did not take the keys: " << panelState();
    }

    // The keys typed on the panel's socket, as a person would, and the
    // panel settled after them; false when the panel did not take them or
    // did not settle.
    bool type(const std::vector<std::string>& keys) { return socket_.type(keys) && awaitKeysTaken(); }
    // Waits until the firmware has taken every key the controller sent:
    // nothing is on the line or in the key queue, the panel has settled, and
    // the driver has taken no input for kQuietTicks of the firmware's own
    // time, far above what the last byte needs to leave the channel for the
    // driver. Timers fire in the order they come due however late a loaded
    // host runs them, so no wall-clock pause can stand in for that time.
    bool awaitKeysTaken() {
        constexpr ose::OSTICK kQuietTicks = 20;
        std::optional<ose::OSTICK> quietSince;
        std::uint8_t taken = 0;
        return awaitPanel([&] {
            const std::uint8_t inputs = kernel::frontpanel::instance.inputSequence;
            kernel::QueueInquiry queue{};
            kernel::queue_inquiry(kernel::frontpanel::instance.keyQueue, kernel::argumentOf(&queue));
            const bool quiet = !runner.panel().sending() && queue.count == 0;
            if (!quiet || !quietSince || inputs != taken) {
                quietSince = quiet ? std::optional(ose::get_ticks()) : std::nullopt;
                taken = inputs;
                return false;
            }
            return ose::get_ticks() - *quietSince >= kQuietTicks;
        });
    }
    // The socket closed, as a person who leaves does.
    void leavePanel() { socket_.close(); }

    FirmwareRunner runner;

private:
    std::filesystem::path panelPath_;
    PanelSocket socket_;
};

}  // namespace programs::testing
