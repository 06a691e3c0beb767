// The firmware booted again in the same process, as a test program boots
// it test after test: nothing of a run reaches into the next one, whatever
// the run left running.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "application/app/receiver_app.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/listener/listener_table.h"
#include "receiver/request/param_request.h"
#include "receiver/runtime/generic_message.h"
#include "receiver/startup/receiver_start.h"
#include "tests/support/patience.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

constexpr std::int16_t kPanoramaDisplay = 2;

class FirmwareRerunTest : public ScpiFirmwareTest {
protected:
    // The trace analysis's blocks so far, or 0 while there is none.
    std::uint32_t panoramaBlocks() {
        std::uint32_t blocks = 0;
        firmware.inFirmware([&] {
            const application::CTraceAnalysis* analysis = application::TheReceiverApplication().traceAnalysis();
            if (analysis != nullptr && analysis->attached()) blocks = analysis->blocks();
        });
        return blocks;
    }

    // Waits, in wall-clock time, until the panorama has streamed a few
    // spectra; answers how many it has.
    std::uint32_t awaitPanoramaBlocks() {
        std::uint32_t blocks = 0;
        test_support::eventually(
            [&] {
                blocks = panoramaBlocks();
                return blocks >= 3;
            },
            std::chrono::milliseconds(25));
        return blocks;
    }
};

// The panorama shown is stored, so the second boot shows it from its
// start; its stream must run to the second run's trace analysis.
TEST_F(FirmwareRerunTest, APanoramaLeftStreamingStreamsAgainAfterTheNextBoot) {
    std::uint32_t blocks[2] = {};
    for (std::uint32_t& runBlocks : blocks) {
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            firmware.inFirmware([] {
                InReceiverLoop::run([] {
                    receiver::CDevice& device = receiver::TheDevice();
                    auto* request = receiver::NewMessage<receiver::CParamRequest>();
                    request->Begin(&device);
                    request->SetDisplayMode(kPanoramaDisplay);
                    device.ApplyRequest(request);
                    receiver::DeleteMessage(request);
                });
            });
            runBlocks = awaitPanoramaBlocks();
        });
    }
    EXPECT_GE(blocks[0], 3u);
    EXPECT_GE(blocks[1], 3u);
}

// The receiver object starts each boot as at power-on: what the run before
// found of its rack and left running is not taken for this run's.
TEST_F(FirmwareRerunTest, TheReceiverObjectStartsEachBootAsAtPowerOn) {
    FirmwareRunner bare("RerunWithoutExpansionRam",
                        board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/without-expansion-ram.rack"));
    std::uint32_t fullCapacity = 0;
    std::uint32_t bareCapacity = 0;
    std::int32_t scanStatus = -1;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] {
            fullCapacity = receiver::GetListenerTable().capacity;
            InReceiverLoop::run([] { receiver::TheDevice().SetScanStatus(2, nullptr); });
        });
    });
    runWithClient(bare, [&] {
        bare.awaitReceiverRunning();
        bare.inFirmware([&] {
            bareCapacity = receiver::GetListenerTable().capacity;
            scanStatus = static_cast<std::int32_t>(receiver::TheDevice().GetScanStatus());
        });
    });
    EXPECT_EQ(fullCapacity, receiver::kListenerSlots) << "ten sessions with the expansion RAM";
    EXPECT_EQ(bareCapacity, receiver::kInitialListenerCapacity) << "two sessions without it";
    EXPECT_EQ(scanStatus, 0) << "no scan runs after a boot";
}

// A measure time of a quarter of an hour kept over a stop holds no start:
// by the firmware's own clock the receiver serves its first request as
// soon after the boot as with the time the signal processor picks itself
// (a few seconds), not once a measurement of the kept time is over.
TEST_F(FirmwareRerunTest, AKeptLongMeasureTimeHoldsNoStart) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        net::testing::TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        EXPECT_EQ(ask(client, "MEAS:TIME 900;TIME?"), "900.000000\r\n");
    });
    std::int32_t keptUs = 0;
    std::uint64_t firstServedAtUs = 0;
    firmware.runFromBoot([&] {
        while (application::TheReceiverApplication().appTimer() == receiver::kNoTimer) ose::delay(10);
        InReceiverLoop::run([&] { keptUs = receiver::TheDevice().GetMeasureTime(); });
        firstServedAtUs = ose::host::now_us();
    });
    runWithClient([&] {
        test_support::eventually([&] {
            bool served = false;
            firmware.inFirmware([&] { served = firstServedAtUs != 0; });
            return served;
        });
    });
    EXPECT_EQ(keptUs, 900'000'000);
    EXPECT_LT(firstServedAtUs, 120'000'000u);
}

}  // namespace
}  // namespace programs::testing
