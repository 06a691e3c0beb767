// The receiver's level readings against the scene at the antenna, in the
// whole firmware in fast virtual time: the simulated path carries the
// modules' gains that the rack's memories give and the firmware subtracts,
// so a carrier reads its scene level at every bandwidth that holds it,
// with and without the attenuator, in every preselector path and
// oscillator band, and the noise floor follows the scene's noise density
// and the bandwidth down to the lowest level the IF signal processor reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "application/app/receiver_app.h"
#include "modules/dsp/if_section.h"
#include "platform/board/dsp/signal_scene.h"
#include "receiver/device/device.h"
#include "tests/system/firmware_runner.h"
#include "tests/system/in_receiver_loop.h"

namespace programs::testing {
namespace {

// Single lines, so every bandwidth holds them whole.
const char* const kCarrierScene =
    "noise -20 dBuV in 1 kHz\n"
    "carrier 6.5 MHz level 30 dBuV\n"      // preselector path 0, oscillator band 0
    "carrier 145.5 MHz level 45 dBuV\n"    // path 2
    "carrier 433.92 MHz level 60 dBuV\n"   // path 3
    "carrier 1296 MHz level 20 dBuV\n"     // path 4, band 1
    "carrier 2400 MHz level 50 dBuV\n";    // path 5, band 2

constexpr std::int32_t kBandwidthsHz[] = {150, 300, 600, 1500, 2400, 6000, 9000, 15000, 30000, 50000, 120000, 150000};
constexpr double kNoiseDbuvIn1kHz = -20;
constexpr double kToleranceDb = 1;
constexpr double kLowestProcessorLevel = -39.9;

class SignalPathLevelsTest : public ::testing::Test {
protected:
    SignalPathLevelsTest() : firmware(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    void run(const std::function<void()>& client) {
        ::testing::internal::CaptureStdout();
        const ose::host::RunResult result = firmware.run([&] {
            firmware.awaitReceiverRunning();
            firmware.inFirmware([&] {
                firmware.board().signalPath().setScene(board::readScene(kCarrierScene));
                InReceiverLoop::run([] { receiver::TheDevice().SetDetector(0, nullptr); });
            });
            client();
        });
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(printed.c_str(), stdout);
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    }

    // The level (dBuV) the receiver publishes (what SENS:DATA? answers)
    // once the IF signal processor has measured with the settings.
    double levelAt(std::uint32_t frequency, std::int32_t bandwidth, std::int16_t attenuator) {
        double level = 0;
        firmware.inFirmware([&] {
            InReceiverLoop::run([&] {
                receiver::CDevice& device = receiver::TheDevice();
                device.SetFrequency(frequency, nullptr);
                device.SetBandwidth(bandwidth, nullptr);
                device.SetAttenuator(attenuator, nullptr);
                std::int32_t measured = 0;
                std::int32_t offset = 0;
                application::TheReceiverApplication().hardware()->dspIfSection()->MeasureLevelAndOffset(
                    &measured, &offset, nullptr);
            });
            ose::delay(400);
            InReceiverLoop::run([&] { level = receiver::TheDevice().GetLevel() / 10.0; });
        });
        return level;
    }

    FirmwareRunner firmware;
};

TEST_F(SignalPathLevelsTest, ACarrierReadsItsSceneLevelAtEveryBandwidthWithAndWithoutTheAttenuator) {
    struct Carrier {
        std::uint32_t frequency;
        double level;
    };
    run([&] {
        for (const Carrier carrier : {Carrier{6'500'000, 30}, Carrier{145'500'000, 45}, Carrier{433'920'000, 60},
                                      Carrier{1'296'000'000, 20}, Carrier{2'400'000'000u, 50}}) {
            for (const std::int16_t attenuator : {std::int16_t{0}, std::int16_t{1}}) {
                for (const std::int32_t bandwidth : kBandwidthsHz) {
                    EXPECT_NEAR(levelAt(carrier.frequency, bandwidth, attenuator), carrier.level, kToleranceDb)
                        << carrier.frequency << " Hz, " << bandwidth << " Hz wide, attenuator " << attenuator;
                }
            }
        }
    });
}

// With the attenuator in (about 35 dB) the IF signal processor's lowest
// level (-39.9 dB) lies above the scene's noise in the narrower
// bandwidths: the floor then reads that level, corrected to the antenna.
TEST_F(SignalPathLevelsTest, TheNoiseFloorFollowsTheSceneDensityAndTheBandwidth) {
    run([&] {
        for (const std::int16_t attenuator : {std::int16_t{0}, std::int16_t{1}}) {
            for (const std::int32_t bandwidth : kBandwidthsHz) {
                const double level = levelAt(300'000'000, bandwidth, attenuator);
                double gain = 0;
                firmware.inFirmware([&] {
                    gain = firmware.board().signalPath().gains().toIfProcessor(300e6, bandwidth).total();
                });
                const double expected = std::max(kNoiseDbuvIn1kHz + 10 * std::log10(bandwidth / 1000.0),
                                                 kLowestProcessorLevel - gain);
                EXPECT_NEAR(level, expected, kToleranceDb) << bandwidth << " Hz wide, attenuator " << attenuator;
            }
        }
    });
}

}  // namespace
}  // namespace programs::testing
