// The operating modes and the scans' reports: which run a start or an
// abort reaches, what a mode change does to the periodic CW measurement,
// and what the application does while a scan runs, holds or stops.

#include <array>

#include "modules/board/cpld.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/if_section.h"
#include "platform/ose/ose.h"
#include "tests/application/app/receiver_app_fixture.h"

namespace application::testing {
namespace {

constexpr std::int16_t kPeriodic = 1;
constexpr std::int16_t kContinuous = 0;
// A single bit in the CPLD's strobe shadow. The test sets and checks it by masking, so the other
// strobe bits don't matter.
constexpr std::uint32_t kSquelchLine = 0x02;
// Compared with the whole audio word of the IF section, not masked, so another bit set beside it
// would fail the check.
constexpr std::uint32_t kAudioMuted = 0x100;

// Which runs are going: fixed-frequency, memory, frequency, digital,
// fast-level, list.
using Running = std::array<bool, 6>;

// The order of the entries is the operating mode's number, because the initiate test uses the mode
// as the index: mode 2 is the frequency scan. The fast-level scan is asked IsRunning and the
// others IsIdle, hence the missing negation on that one.
Running runningOf(const CReceiverApp& app) {
    return {!app.fixedFreqScan()->IsIdle(), !app.memScan()->IsIdle(), !app.freqScan()->IsIdle(),
            !app.digitalScan()->IsIdle(), app.fastLevelScan()->IsRunning(), !app.listScan()->IsIdle()};
}

// Starts the runs directly instead of through Initiate, so that all six go at once whatever the
// operating mode is. An abort then has something to stop in each of them.
void startEveryRun(CReceiverApp& app) {
    for (CScanBase* run : std::initializer_list<CScanBase*>{app.fixedFreqScan(), app.memScan(), app.freqScan(),
                                                           app.digitalScan()}) {
        run->Start();
    }
    app.listScan()->Start();
    app.fastLevelScan()->Start();
}

// Every run can run: the CW measurement repeats (periodic), a memory
// channel is marked for the memory scan.
void makeEveryRunRunnable(CReceiverApp& app, receiver::CDevice& device) {
    device.SetMeasureMode(kPeriodic, &app);
    CMemoryChannel channel(device, app);
    channel.Capture();
    // The state is set before Store, so that what is stored already carries the mark the memory
    // scan looks for.
    channel.SetState(3);
    channel.Store(7);
}

using ScanControlTest = ReceiverAppTest;

// Walks through modes 0 to 5 with both flag values. Mode 2, for example, must leave only entry 2
// true and the measurement view on the frequency scan, whichever flag is given.
TEST_F(ScanControlTest, InitiateStartsOrContinuesTheRunOfTheOperatingModeAlone) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        makeEveryRunRunnable(app, device);
        const std::array<CScanBase*, 4> viewed{app.fixedFreqScan(), app.memScan(), app.freqScan(), app.digitalScan()};
        for (std::int16_t mode = 0; mode <= 5; ++mode) {
            for (const std::int16_t flag : {std::int16_t{0}, std::int16_t{1}}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " flag " << flag);
                device.SetOperatingMode(mode, &app);
                app.Abort(nullptr);
                // With periodic measurement set, an abort in mode 0 leaves the fixed-frequency run
                // going. In the other modes that run has to be idle before Initiate, or a second
                // entry would be true.
                if (mode != 0) app.fixedFreqScan()->Stop();
                // Cleared each time, so that a scan found in the view afterwards was put there by
                // this Initiate. Modes 4 and 5 must leave it null.
                app.measurementView()->SetScan(nullptr);
                app.Initiate(flag, nullptr);
                Running expected{};
                expected[static_cast<std::size_t>(mode)] = true;
                EXPECT_EQ(runningOf(app), expected);
                EXPECT_EQ(app.measurementView()->scan(), mode < 4 ? viewed[static_cast<std::size_t>(mode)] : nullptr);
            }
        }
        app.Abort(nullptr);
    });
}

// A run survives only when both conditions hold, CW mode and periodic measurement. The first round
// has both, the second drops the periodic measurement and the third drops CW.
TEST_F(ScanControlTest, AbortStopsEveryRunButAPeriodicCwMeasurement) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        device.SetOperatingMode(0, &app);
        device.SetMeasureMode(kPeriodic, &app);
        startEveryRun(app);
        app.Abort(nullptr);
        EXPECT_EQ(runningOf(app), (Running{true, false, false, false, false, false}));

        // Nothing is started again here: the second abort has to deal with what the first one
        // left.
        device.SetMeasureMode(kContinuous, &app);
        app.Abort(nullptr);
        EXPECT_EQ(runningOf(app), Running{});

        device.SetOperatingMode(2, &app);
        device.SetMeasureMode(kPeriodic, &app);
        startEveryRun(app);
        app.Abort(nullptr);
        EXPECT_EQ(runningOf(app), Running{}) << "periodic measurement outside CW";
    });
}

// The mode switch of the receiver object tells the application after
// the new mode is in force.
TEST_F(ScanControlTest, WithPeriodicMeasurementCwStartsItAndAnotherModeEndsIt) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        // Passing the device as the second argument lets the application hear of the change; with
        // the application itself there, it is not told. The two later mode switches need the same,
        // since the application's reaction is what is tested.
        device.SetOperatingMode(2, &device);
        device.SetMeasureMode(kPeriodic, &app);
        device.SetOperatingMode(0, &device);
        EXPECT_FALSE(app.fixedFreqScan()->IsIdle()) << "the periodic CW measurement starts";
        device.SetAfc(1, &app);
        // Must hold before the next switch, otherwise the timer found after it would not show that
        // the mode change set it.
        ASSERT_EQ(app.afcTimer(), receiver::kNoTimer) << "the periodic measurement runs the AFC";
        device.SetOperatingMode(2, &device);
        EXPECT_TRUE(app.fixedFreqScan()->IsIdle()) << "SWEEP ends it";
        EXPECT_NE(app.afcTimer(), receiver::kNoTimer) << "and the AFC goes back to its timer";
    });
}

TEST_F(ScanControlTest, ARunningScanMutesTheAudioDropsTheLineAndHidesTheLevelAndAHeldOneTunes) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        modules::CRxHardware& hardware = *app.hardware();
        device.SetOperatingMode(2, &app);
        // The line is raised and the level set to 450 first, so that the cleared bit and the
        // minimum level seen later must come from OnScanRunning.
        modules::DriverCpldShadow->strobe |= kSquelchLine;
        device.SetLevel(450, &app);
        app.OnScanRunning();
        EXPECT_EQ(device.GetScanStatus(), ScanStatus::running);
        EXPECT_EQ(app.audioMuted(), 1);
        EXPECT_EQ(hardware.dspIfSection()->audio, kAudioMuted);
        EXPECT_EQ(modules::DriverCpldShadow->strobe & kSquelchLine, 0u);
        EXPECT_EQ(device.GetLevel(), device.GetMinLevel());

        // Stored with the application as the sender, so the hardware keeps its old frequency. Only
        // then does the match after OnScanSignal prove that holding does the tuning; the second
        // frequency below does the same for the stop.
        device.SetFrequency(123'400'000, &app);
        EXPECT_NE(hardware.frequency(), 123'400'000u) << "the application was not told";
        app.OnScanSignal();
        EXPECT_EQ(device.GetScanStatus(), ScanStatus::holding);
        EXPECT_EQ(hardware.frequency(), 123'400'000u) << "tuned to the held frequency";

        device.SetFrequency(234'500'000, &app);
        app.OnScanStopped();
        EXPECT_EQ(device.GetScanStatus(), ScanStatus::idle);
        EXPECT_EQ(hardware.frequency(), 234'500'000u) << "the stored frequency back";
        EXPECT_NE(app.refreshTimer(), receiver::kNoTimer) << "outside LIST the timers run on";
    });
}

// While a LIST run lasts the application's timers pause (and with its
// tick the module monitoring) and its process runs at priority 2.
TEST_F(ScanControlTest, AListRunPausesTheTimersAndRaisesThePriorityUntilItEnds) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        const ose::PROCESS process = app.OwnerProcess();
        const ose::OSPRIORITY before = ose::get_pri(process);
        // If the process already ran at priority 2, neither the raise nor the return to the old
        // value would show.
        ASSERT_NE(before, 2);
        ASSERT_NE(app.refreshTimer(), receiver::kNoTimer);
        ASSERT_NE(app.appTimer(), receiver::kNoTimer);
        device.SetOperatingMode(5, &app);
        // AFC is switched on before the run, because the check after the stop expects its timer to
        // be going.
        device.SetAfc(1, &app);

        app.OnScanRunning();
        EXPECT_EQ(app.refreshTimer(), receiver::kNoTimer);
        EXPECT_EQ(app.appTimer(), receiver::kNoTimer);
        EXPECT_EQ(app.afcTimer(), receiver::kNoTimer);
        EXPECT_EQ(app.squelchHoldTimer(), receiver::kNoTimer);
        EXPECT_EQ(ose::get_pri(process), 2);

        app.OnScanStopped();
        EXPECT_NE(app.refreshTimer(), receiver::kNoTimer);
        EXPECT_NE(app.appTimer(), receiver::kNoTimer);
        EXPECT_NE(app.afcTimer(), receiver::kNoTimer) << "AFC on in continuous measurement";
        // Compared with the priority noted at the start, so the test does not depend on which one
        // the process normally has.
        EXPECT_EQ(ose::get_pri(process), before);
        EXPECT_EQ(device.GetScanStatus(), ScanStatus::idle);
    });
}

}  // namespace
}  // namespace application::testing
