// The firmware booted again in the same process, as a test program boots
// it test after test: nothing of a run reaches into the next one, whatever
// the run left running.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/dsp/if_section.h"
#include "platform/board/rack/rack_description.h"
#include "platform/ose/ose_host.h"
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

// Every boot hands the spare memory to the signal pool, that of the
// EXPANSION RAM or, without it, the board's own: the driver that gave it
// in the run before has not kept it as given.
TEST_F(FirmwareRerunTest, EveryBootHandsTheSpareMemoryToThePool) {
    FirmwareRunner bare("RerunMemoryWithoutExpansionRam",
                        board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/without-expansion-ram.rack"));
    for (FirmwareRunner* runner : {&firmware, &firmware, &bare, &bare}) {
        std::size_t poolExtensions = 0;
        runWithClient(*runner, [&] {
            runner->awaitReceiverRunning();
            runner->inFirmware([&] {
                poolExtensions = std::ranges::count(ose::host::memory_extensions(), ose::host::MemoryExtension::Kind::pool,
                                                    &ose::host::MemoryExtension::kind);
            });
        });
        EXPECT_EQ(poolExtensions, 1u) << (runner == &bare ? "without" : "with") << " the EXPANSION RAM";
    }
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

// What the receiver is busy with when the firmware is asked to stop, as a
// client started it: each ends at once, so that the stop ends, by the
// firmware's own clock, within a second as an idle one does (in some
// hundredths), not after the measure time, the rest of a built-in test or
// the 3 s after which the stop stops waiting for the receiver. The next
// boot finds the hardware as at power-on: its full built-in test passes
// (a synthesizer left sweeping fails it on sensitivity).
TEST_F(FirmwareRerunTest, AStopEndsWhatTheReceiverIsBusyWithAtOnce) {
    struct Case {
        const char* busy;
        std::vector<std::string> messages;
        std::function<bool(const application::CReceiverApp&)> started;
    };
    const auto measuring = [](const application::CReceiverApp& app) {
        return app.hardware()->dspIfSection()->state == modules::IfDspState::measuring;
    };
    const auto scanning = [](std::int16_t mode) {
        return [mode](const application::CReceiverApp& app) {
            const std::int16_t status = app.device()->GetScanStatus();
            return app.device()->GetOperatingMode() == mode &&
                   (status == application::ScanStatus::running || status == application::ScanStatus::holding);
        };
    };
    const std::vector<Case> cases{
        {"a CW measurement of 900 s", {"MEAS:MODE CONT;TIME 900;:INIT"}, measuring},
        {"the full built-in test",
         {"TEST? LONG,QUIET"},
         [](const application::CReceiverApp& app) {
             return app.device()->GetScanStatus() == application::ScanStatus::builtInTest;
         }},
        {"a frequency scan",
         {"MEAS:TIME 20;:FREQ:MODE SWE;:FREQ:STAR 98 MHz;STOP 102 MHz;:SWE:STEP 100 kHz;DWEL 0;COUN INF", "INIT"},
         scanning(application::OperatingMode::sweep)},
        {"a memory scan",
         {"MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1", "MEM:CONT MEM2,145500000,20,FM,15000,(@2),0,0,1,0,1",
          "MEAS:TIME 20;:MSC:DWEL 10;:FREQ:MODE MSC", "INIT"},
         scanning(application::OperatingMode::mscan)},
        {"a swept digital scan",
         {"FREQ:DSC:STAR 90 MHz;STOP 110 MHz;SPE NORM;:DSC:COUN INF;:FREQ:MODE DSC", "INIT"},
         scanning(application::OperatingMode::dscan)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busy);
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            net::testing::TcpClient client;
            ASSERT_TRUE(firmware.connectScpi(client));
            for (const std::string& message : c.messages) client.send(message + "\n");
            EXPECT_TRUE(test_support::eventually([&] {
                bool started = false;
                firmware.inFirmware([&] { started = c.started(application::TheReceiverApplication()); });
                return started;
            }));
        });
        EXPECT_LT(firmware.stopTookUs(), 1'000'000u);
        std::string nextBootTest;
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            net::testing::TcpClient client;
            ASSERT_TRUE(firmware.connectScpi(client));
            nextBootTest = ask(client, "TEST? LONG,REP");
            nextBootTest += ask(client, "SYST:ERR?");
        });
        EXPECT_EQ(nextBootTest, "0\r\n0,\"No error\"\r\n");
    }
}

// A query that waits behind a long CW measurement when the firmware is
// asked to stop, a second of the firmware's clock into it (the receiver's
// refresh tick falls due meanwhile), is still answered as the stop ends
// the measurement: with the no-value level (-20.0) the ended measurement
// publishes, not what the signal processor holds after the stop word cut
// the measurement short.
TEST_F(FirmwareRerunTest, AQueryPendingAtTheStopGetsNoLevelTheStopCutShort) {
    net::testing::TcpClient client;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        ASSERT_TRUE(firmware.connectScpi(client));
        client.send("MEAS:MODE CONT;:MEAS:TIME 20;:INIT;:SENS:DATA?\n");
        EXPECT_TRUE(test_support::eventually([&] {
            bool measuring = false;
            firmware.inFirmware([&] {
                measuring = application::TheReceiverApplication().hardware()->dspIfSection()->state ==
                            modules::IfDspState::measuring;
            });
            return measuring;
        }));
        firmware.inFirmware([] { ose::delay(1000); });
    });
    EXPECT_EQ(client.readLine(kAnswerWaitMs), "-20.0\r\n");
}

// A measurement or a built-in test that the stop ends leaves the settings
// as the client confirmed them before: they are saved before the power
// fails, the test's own put back first.
TEST_F(FirmwareRerunTest, WhatTheStopEndsLeavesTheSettingsConfirmedBeforeIt) {
    for (const char* busy : {"MEAS:MODE CONT;TIME 900;:INIT", "TEST? LONG,QUIET"}) {
        SCOPED_TRACE(busy);
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            net::testing::TcpClient client;
            ASSERT_TRUE(firmware.connectScpi(client));
            EXPECT_EQ(ask(client, "FREQ 98.5 MHz;FREQ?"), "98500000\r\n");
            client.send(std::string(busy) + "\n");
            EXPECT_TRUE(test_support::eventually([&] {
                bool busyNow = false;
                firmware.inFirmware([&] {
                    const application::CReceiverApp& app = application::TheReceiverApplication();
                    busyNow = app.hardware()->dspIfSection()->state == modules::IfDspState::measuring ||
                              app.device()->GetScanStatus() == application::ScanStatus::builtInTest;
                });
                return busyNow;
            }));
        });
        std::uint32_t frequency = 0;
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            firmware.inFirmware([&] { InReceiverLoop::run([&] { frequency = receiver::TheDevice().GetFrequency(); }); });
        });
        EXPECT_EQ(frequency, 98'500'000u);
    }
}

}  // namespace
}  // namespace programs::testing
