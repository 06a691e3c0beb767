// The main screen's level bar on a receiver with a display panel: tuned
// over SCPI from an empty frequency to a scene carrier and back, the bar on
// the display grows to the carrier's level and shrinks again.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "modules/board/lcd_frame.h"
#include "platform/board/rack/rack_description.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

// The big level bar (bar 5) of the main screen: x 100 to 198 on row 40,
// its reference line at -10 dBuV on x 100, one pixel a dB above it.
constexpr int kBarRow = 40;
constexpr int kReferenceX = 100;
constexpr int kBarLast = 198;
constexpr int kBarBottomDbuV = -10;
constexpr const char* kLevelBarNoError = "0,\"No error\"\r\n";

class LevelBarScreenTest : public ScpiFirmwareTest {
protected:
    LevelBarScreenTest()
        : runner("level_bar", displayPanelRack()) {}

    // The level the bar shows on the display: from the end of its filled
    // run (the ruler below the bar reaches up into its row with one-pixel
    // marks, which no run of three pixels is).
    int shownLevel() {
        int end = kReferenceX;
        runner.inFirmware([&] {
            const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
            int run = 0;
            for (int x = kReferenceX + 1; x <= kBarLast; ++x) {
                const std::uint8_t byte =
                    picture[static_cast<std::size_t>(kBarRow * modules::kLcdFrameBytesPerRow + x / 8)];
                run = ((byte >> (7 - x % 8)) & 1) != 0 ? run + 1 : 0;
                if (run >= 3) end = x;
            }
        });
        return kBarBottomDbuV + (end - kReferenceX);
    }

    // Waits (in wall time; the firmware's clock runs fast) until the shown
    // level satisfies `done`; answers the last one seen.
    template <typename Done>
    int awaitShownLevel(Done done) {
        int level = 0;
        test_support::eventually(
            [&] {
                level = shownLevel();
                return done(level);
            },
            std::chrono::milliseconds(50));
        return level;
    }

    bool awaitMainScreen() {
        return test_support::eventually(
            [&] {
                bool shown = false;
                runner.inFirmware([&] { shown = screens::menu_currentMenu() == 6 && screens::menu_isIdle(); });
                return shown;
            },
            std::chrono::milliseconds(50));
    }

    FirmwareRunner runner;
};

TEST_F(LevelBarScreenTest, TheMainScreensLevelBarFollowsTheCarrierTunedInOverScpi) {
    bool mainScreen = false;
    int quiet = 0;
    int onCarrier = 0;
    int awayAgain = 0;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        // The start-up screen stands until the receiver selects a screen,
        // at a change of the operating mode.
        EXPECT_EQ(errorOf(client, "FREQ:MODE SWE"), kLevelBarNoError);
        EXPECT_EQ(errorOf(client, "FREQ:MODE CW"), kLevelBarNoError);
        mainScreen = awaitMainScreen();
        const auto low = [](int level) { return level < 20; };
        const auto high = [](int level) { return level > 50; };
        EXPECT_EQ(errorOf(client, "FREQ 50 MHz"), kLevelBarNoError);
        quiet = awaitShownLevel(low);
        EXPECT_EQ(errorOf(client, "FREQ 100 MHz"), kLevelBarNoError);
        onCarrier = awaitShownLevel(high);
        EXPECT_EQ(errorOf(client, "FREQ 50 MHz"), kLevelBarNoError);
        awayAgain = awaitShownLevel(low);
    });
    EXPECT_TRUE(mainScreen);
    EXPECT_LT(quiet, 20) << "the noise floor";
    EXPECT_NEAR(onCarrier, 65, 4) << "the 65 dBuV FM broadcast carrier of the scene";
    EXPECT_LT(awayAgain, 20) << "the bar shrinks again";
}

}  // namespace
}  // namespace programs::testing
