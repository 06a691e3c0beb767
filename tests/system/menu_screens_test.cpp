// The screens follow the receiver: the firmware on a receiver with a
// display panel boots to the start-up screen and changes screen with the
// operating mode set over SCPI; the main screens keep the two strips up.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "kernel/core/dispatcher_loop.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/rack/rack_description.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/system/scpi_firmware_test.h"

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
        : runner("menu_screens", board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack")) {}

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
        PanelState state = panel(on);
        for (int attempt = 0; attempt < 600 && (state.current != menu || !state.idle); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            state = panel(on);
        }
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

    FirmwareRunner runner;
};

TEST_F(MenuScreensTest, TheScreensFollowTheOperatingModeWithTheStripsUpUnderTheMainScreens) {
    PanelState startUp;
    PanelState main;
    bool stripDrawn = false;
    std::vector<std::int16_t> screens;
    std::vector<std::uint8_t> keysHeldBack;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        startUp = awaitMenu(1, runner);
        for (const auto& [mode, menu] : {std::pair{"SWE", 14}, std::pair{"MSC", 18}, std::pair{"CW", 6}}) {
            client.send(std::string("FREQ:MODE ") + mode + "\n");
            const PanelState state = awaitMenu(static_cast<std::int16_t>(menu), runner);
            screens.push_back(state.current);
            keysHeldBack.push_back(state.keysHeldBack);
        }
        main = panel(runner);
        stripDrawn = anyPixel(0, 10, runner);
    });
    EXPECT_EQ(startUp.current, 1) << "the start-up screen stands until the receiver selects a screen";
    EXPECT_EQ(screens, (std::vector<std::int16_t>{14, 18, 6}));
    EXPECT_EQ(keysHeldBack, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(main.topStrip, 1U) << "top strip built";
    EXPECT_EQ(main.leftColumn, 1U) << "left column built";
    EXPECT_TRUE(stripDrawn) << "the top strip reaches the display";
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

}  // namespace
}  // namespace programs::testing
