// The screens follow settings made over SCPI on a receiver with a display
// panel: the inverse colour map turns the display's picture over, and the
// level bar's scale moves up with the attenuator.

#include <gtest/gtest.h>

#include <bitset>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "modules/board/lcd_frame.h"
#include "paramdb/screen_parameters/parameter.h"
#include "platform/board/processor/lcd_controller.h"
#include "platform/board/rack/rack_description.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace screens_follow_test {

using net::testing::TcpClient;

constexpr const char* kNoError = "0,\"No error\"\r\n";
constexpr std::int16_t kLevelScale = 230;
constexpr std::int16_t kDbMicrovolt = 37;
constexpr std::size_t kPanelPixels = std::size_t{modules::kLcdFrameWidth} * modules::kLcdFrameHeight;

class ScreensFollowTest : public ScpiFirmwareTest {
protected:
    ScreensFollowTest()
        : runner("screens_follow",
                 displayPanelRack()) {}

    // The pixels that show light on the panel: a set frame bit shows as
    // colour RAM entry 1 does, a clear one as entry 0.
    std::size_t lightPixels() {
        const board::LcdController::Panel panel = runner.board().lcdController().panel();
        std::size_t set = 0;
        for (const std::uint8_t byte : modules::SnapshotLcdFrame().picture) set += std::bitset<8>(byte).count();
        return (panel.lit(1) ? set : 0) + (panel.lit(0) ? kPanelPixels - set : 0);
    }

    // The light pixels once the picture has stood still for a while: the
    // start-up screen shows the controller's version when it comes.
    std::size_t settledLightPixels() {
        std::size_t still = 0;
        std::size_t light = lightPixels();
        for (int attempt = 0; attempt < 400 && still < 10; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::size_t now = lightPixels();
            still = now == light ? still + 1 : 0;
            light = now;
        }
        return light;
    }

    // In dBuV, the scale's unit.
    std::int16_t levelScaleBottom() {
        std::int16_t bottom = 0;
        runner.inFirmware([&] {
            kernel::ParameterReadAccess read{3, kDbMicrovolt, 0, sizeof bottom, 0, 0, 0, &bottom};
            EXPECT_LT(paramdb::parameter_getValue(kLevelScale, kernel::argumentOf(&read)), 100);
        });
        return bottom;
    }

    // Waits (in wall time; the firmware's clock runs fast) until `done`.
    static bool await(const std::function<bool()>& done) { return test_support::eventually(done); }

    FirmwareRunner runner;
};

TEST_F(ScreensFollowTest, TheInverseColourMapTurnsTheDisplayOver) {
    std::size_t before = 0;
    std::size_t after = 0;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        before = settledLightPixels();
        EXPECT_EQ(errorOf(client, "DISP:CMAP INV"), kNoError);
        await([&] { return lightPixels() != before; });
        after = settledLightPixels();
    });
    EXPECT_GT(before, kPanelPixels / 2) << "dark marks on a light background";
    EXPECT_EQ(after, kPanelPixels - before);
}

TEST_F(ScreensFollowTest, TheLevelBarScaleMovesUpWithTheAttenuator) {
    std::int16_t before = 0;
    std::int16_t after = 0;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        EXPECT_EQ(errorOf(client, "INP:ATT:STAT OFF"), kNoError);
        before = levelScaleBottom();
        EXPECT_EQ(errorOf(client, "INP:ATT:STAT ON"), kNoError);
        await([&] { return levelScaleBottom() != before; });
        after = levelScaleBottom();
    });
    EXPECT_EQ(after, before + 30);
}

}  // namespace screens_follow_test
}  // namespace programs::testing
