// The CW measurement: one measurement a start in continuous mode, with the
// scan status around it; measurement after measurement in periodic mode,
// with the automatic attenuator, the squelch and the AFC looked at between
// them; and the 1 ms pause after a measurement time below 1 ms.

#include <vector>

#include "application/scan/fixed_frequency_scan.h"
#include "platform/ose/ose_host.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace fixed_frequency_scan_test {

// Drives a fixed frequency scan by hand: the settings go to the receiver object, the scan is
// attached and started, and each OnLevel call hands it one measured level. The fixture's log
// collects the calls that follow, so a test can compare their exact order. Settings are made
// before Start, except the measurement time, which the pause test changes while the scan runs.
constexpr std::int16_t kContinuous = 0;
constexpr std::int16_t kPeriodic = 1;
constexpr std::int16_t kScanRunning = 2;

using FixedFrequencyScanTest = ScanTest;

TEST_F(FixedFrequencyScanTest, AStartInContinuousModeYieldsOneMeasurementWithTheScanStatusAroundIt) {
    runDevice([&] {
        device.SetMeasureMode(kContinuous, &sender);
        device.SetSquelchState(0, &sender);
        CFixedFreqScan scan;
        attach(scan);
        scan.Start();
        EXPECT_EQ(device.GetScanStatus(), kScanRunning);
        scan.OnLevel(300);
        EXPECT_TRUE(scan.IsIdle());
        EXPECT_EQ(device.GetScanStatus(), 0);
        // One start, then one judged level with a publish on each side of it. A second start at
        // this point would mean that continuous mode had measured on by itself.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"start", "publish", "present", "publish"}));
        scan.Continue();
        EXPECT_EQ(log.count("start"), 2) << "Continue starts afresh";
        scan.Stop();
    });
}

TEST_F(FixedFrequencyScanTest, PeriodicModeMeasuresOnAndLooksAtTheSettingsBetweenMeasurements) {
    runDevice([&] {
        device.SetMeasureMode(kPeriodic, &sender);
        device.SetSquelchState(0, &sender);
        device.SetAfc(1, &sender);
        CFixedFreqScan scan;
        attach(scan);
        scan.Start();
        scan.OnLevel(300);
        scan.OnLevel(310);
        EXPECT_FALSE(scan.IsIdle());
        // What one OnLevel must cause. The list ends with a start, so the next measurement is
        // already running when OnLevel returns and the scan is not idle. With the two calls of
        // Start itself, two levels give 2 + 9 + 9 = 20 calls.
        const std::vector<std::string> between{"publish", "present", "attenuator", "gate", "line", "afc",
                                               "restart", "publish", "start"};
        std::vector<std::string> expected{"restart", "start"};
        expected.insert(expected.end(), between.begin(), between.end());
        expected.insert(expected.end(), between.begin(), between.end());
        EXPECT_EQ(log.calls, expected);
        EXPECT_EQ(device.GetScanStatus(), 0) << "periodic mode leaves the scan status alone";
        scan.Stop();
        EXPECT_TRUE(scan.IsIdle());
        EXPECT_EQ(log.calls.back(), "stop");
    });
}

TEST_F(FixedFrequencyScanTest, AMeasurementTimeBelowOneMillisecondPausesOneMillisecondBetweenMeasurements) {
    struct Case {
        std::int32_t measureTimeUs;
        std::uint64_t pauseUs;
    };
    runDevice([&] {
        device.SetMeasureMode(kPeriodic, &sender);
        CFixedFreqScan scan;
        attach(scan);
        scan.Start();
        // 1000 us sits exactly on the limit and gets no pause, while 999 us gets the full 1000 us,
        // not just the missing microsecond.
        for (const Case c : {Case{700, 1000}, Case{1000, 0}, Case{999, 1000}}) {
            SCOPED_TRACE(c.measureTimeUs);
            device.SetMeasureTime(c.measureTimeUs, &sender);
            device.SetAverageTime(1, &sender);
            ASSERT_EQ(device.GetMeasureTimeFlag(), 1) << "an explicit measurement time";
            // The clock is read right around OnLevel, so the pause has to happen inside that call
            // to be seen.
            const std::uint64_t before = ose::host::now_us();
            scan.OnLevel(300);
            const std::uint64_t paused = ose::host::now_us() - before;
            // The timer service counts in its own ticks: about 1 ms.
            EXPECT_NEAR(static_cast<double>(paused), static_cast<double>(c.pauseUs), 100.0);
        }
        scan.Stop();
    });
}

}  // namespace fixed_frequency_scan_test
}  // namespace application::scantesting
