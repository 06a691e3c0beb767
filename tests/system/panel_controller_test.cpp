// The front-panel controller in step with the receiver: a volume set over
// SCPI reaches it over the panel's serial link, and the version it gave at
// start-up is the fourth software version.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace panel_controller_test {

using net::testing::TcpClient;

constexpr std::uint8_t kVolumeCommand = 0xA5;

class PanelControllerTest : public ScpiFirmwareTest {
protected:
    // The volumes the controller has taken, oldest first.
    std::vector<std::uint8_t> volumesTaken() {
        std::vector<std::uint8_t> volumes;
        firmware.inFirmware([&] {
            for (const auto& frame : firmware.panel().acceptedFrames()) {
                if (frame.code == kVolumeCommand && frame.payload.size() == 1) volumes.push_back(frame.payload[0]);
            }
        });
        return volumes;
    }

    // Waits (in wall time; the firmware's clock runs fast) until the
    // controller has taken `volume` last.
    std::vector<std::uint8_t> awaitVolume(std::uint8_t volume) {
        std::vector<std::uint8_t> volumes;
        test_support::eventually([&] {
            volumes = volumesTaken();
            return !volumes.empty() && volumes.back() == volume;
        });
        return volumes;
    }
};

TEST_F(PanelControllerTest, AVolumeSetOverScpiReachesTheControllerWhoseVersionIsKnown) {
    std::string version;
    std::vector<std::uint8_t> volumes;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        version = ask(client, "DIAG:INFO:SVER4?;SDAT4?");
        client.send("SYST:AUD:VOL 0.3\n");
        volumes = awaitVolume(30);
    });
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.back(), 30);
    EXPECT_EQ(version, "V01.07-1000.0003.02;1999,10,12\r\n");
}

}  // namespace panel_controller_test
}  // namespace programs::testing
