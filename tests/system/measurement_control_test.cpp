// The receiver application's measurement control in the whole firmware,
// in fast virtual time: the results it publishes from the IF signal
// processor, the AFC step, the automatic attenuator, the squelch output
// line with its hold time, and the measurement time handed on around a
// running digital scan.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "modules/analog/if_section_module.h"
#include "modules/dsp/if_section.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "platform/board/dsp/signal_scene.h"
#include "receiver/device/device.h"
#include "tests/system/firmware_runner.h"
#include "tests/system/in_receiver_loop.h"

namespace programs::testing {
namespace {

using application::CReceiverApp;
using receiver::CDevice;

constexpr std::uint32_t kStrobeRegister = 0x10002000;
constexpr std::uint32_t kSquelchLine = 0x02;

// PAR_DSCAN_RUN as stored: the receiver object has no getter for it.
std::int16_t storedDscanRun() {
    std::int16_t value = 0;
    paramdb::ValueDescriptor read{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
    paramdb::userbase_getValue(PAR_DSCAN_RUN, kernel::argumentOf(&read));
    return value;
}

class MeasurementControlTest : public ::testing::Test {
protected:
    MeasurementControlTest() : firmware(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // Runs `client` once the receiver application has started.
    void run(const std::function<void()>& client) {
        ::testing::internal::CaptureStdout();
        const ose::host::RunResult result = firmware.run([&] {
            firmware.awaitReceiverRunning();
            client();
        });
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::fputs(printed.c_str(), stdout);
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    }

    // Runs `work` in the receiver's process, where the application runs.
    void inReceiver(const std::function<void(CDevice&, CReceiverApp&)>& work) {
        firmware.inFirmware([&] {
            InReceiverLoop::run([&] { work(receiver::TheDevice(), application::TheReceiverApplication()); });
        });
    }

    // Lets `ms` of virtual time pass while the firmware runs.
    void waitMs(std::uint32_t ms) {
        firmware.inFirmware([&] { ose::delay(ms); });
    }

    void setScene(const char* text) {
        firmware.inFirmware([&] { firmware.board().signalPath().setScene(board::readScene(text)); });
    }

    bool squelchLineUp() {
        bool up = false;
        firmware.inFirmware([&] { up = lineUpNow(); });
        return up;
    }

    // In work run inside the firmware.
    bool lineUpNow() const {
        const std::vector<std::uint32_t>& writes = firmware.board().logic().writes(kStrobeRegister);
        return !writes.empty() && (writes.back() & kSquelchLine) != 0;
    }
    static void setThreshold(std::int16_t dbuv) {
        InReceiverLoop::run([dbuv] { receiver::TheDevice().SetSquelchThreshold(dbuv, nullptr); });
    }

    // One level and offset measurement of the IF signal processor, which
    // the application's readings then find.
    static void measure(CReceiverApp& app) {
        std::int32_t level = 0;
        std::int32_t offset = 0;
        app.hardware()->dspIfSection()->MeasureLevelAndOffset(&level, &offset, nullptr);
    }

    FirmwareRunner firmware;
};

// A signal lost for less than the hold time (1 s) and back keeps the line
// up; lost for longer, the line drops. Each case runs in one piece of
// work, so that virtual time passes only where it waits.
TEST_F(MeasurementControlTest, TheSquelchOutputLineDropsOnlyAfterItsHoldTime) {
    run([&] {
        inReceiver([](CDevice& device, CReceiverApp&) {
            device.SetSquelchThreshold(-30, nullptr);
            device.SetSquelchState(1, nullptr);
        });
        ASSERT_TRUE(squelchLineUp());
        struct Case {
            std::uint32_t lostMs;
            bool dropped;
        };
        for (const Case c : {Case{900, false}, Case{1100, true}}) {
            SCOPED_TRACE(c.lostMs);
            firmware.inFirmware([&] {
                setThreshold(110);
                EXPECT_TRUE(lineUpNow()) << "held";
                ose::delay(c.lostMs);
                EXPECT_EQ(lineUpNow(), !c.dropped);
                setThreshold(-30);
                ose::delay(1000);
                EXPECT_TRUE(lineUpNow()) << "the signal back raises it, and the hold no longer runs";
            });
        }
    });
}

// Disabling the line drops it at once, also with a signal present, and
// the refresh leaves it down; any non-zero flag makes it follow again.
TEST_F(MeasurementControlTest, TheSquelchOutputLineCanBeDisabledAndEnabledAgain) {
    run([&] {
        firmware.inFirmware([&] {
            InReceiverLoop::run([] {
                receiver::TheDevice().SetSquelchThreshold(-30, nullptr);
                receiver::TheDevice().SetSquelchState(1, nullptr);
                application::TheReceiverApplication().SetSquelchLineEnable(0);
            });
            EXPECT_FALSE(lineUpNow());
            ose::delay(500);
            EXPECT_FALSE(lineUpNow());
            InReceiverLoop::run([] { application::TheReceiverApplication().SetSquelchLineEnable(2); });
            EXPECT_TRUE(lineUpNow());
            setThreshold(110);
            ose::delay(1100);
            EXPECT_FALSE(lineUpNow()) << "it follows the squelch again";
        });
    });
}

// The squelch gate mutes the IF signal processor's audio while the level
// is below the threshold and opens it again above; PAR_SQUELCH_OPEN
// follows.
TEST_F(MeasurementControlTest, TheSquelchGateMutesTheAudioBelowTheThreshold) {
    run([&] {
        inReceiver([](CDevice& device, CReceiverApp& app) {
            device.SetSquelchThreshold(-30, nullptr);
            device.SetSquelchState(1, nullptr);
            EXPECT_EQ(device.GetSquelchOpen(), 1);
            EXPECT_EQ(app.audioMuted(), 0);
            device.SetSquelchThreshold(110, nullptr);
            EXPECT_EQ(device.GetSquelchOpen(), 0);
            EXPECT_EQ(app.audioMuted(), 1);
            EXPECT_EQ(app.hardware()->dspIfSection()->audio, 0x100u) << "the processor mutes";
            device.SetSquelchThreshold(-30, nullptr);
            EXPECT_EQ(device.GetSquelchOpen(), 1);
            EXPECT_EQ(app.audioMuted(), 0);
        });
    });
}

// A level the IF signal processor marks as no value (2000: here a
// carrier that reaches the processor at the top of its range, 200 dBuV
// through the path's gains) leaves the published level and its status as
// they were: one being measured does not turn valid. A measured one is
// published as valid.
TEST_F(MeasurementControlTest, ALevelWithoutAValueIsNotPublished) {
    run([&] {
        double gain = 0;
        inReceiver([&](CDevice& device, CReceiverApp&) {
            const auto bandwidth = static_cast<double>(device.GetBandwidth());
            gain = firmware.board().signalPath().gains().toIfProcessor(100e6, bandwidth).total();
        });
        setScene(("noise -40 dBuV in 1 kHz\ncarrier 100 MHz level " + std::to_string(200 - gain) + " dBuV\n").c_str());
        inReceiver([](CDevice& device, CReceiverApp& app) {
            device.SetFrequency(100'000'000, nullptr);
            measure(app);
            device.SetLevel(-123, nullptr);
            device.SetLevelStatus(1, nullptr);
            app.RefreshMeasurement();
            EXPECT_EQ(device.GetLevel(), -123);
            EXPECT_EQ(device.GetLevelStatus(), 1);
        });
        setScene("noise -40 dBuV in 1 kHz\ncarrier 100 MHz level 60 dBuV\n");
        inReceiver([](CDevice& device, CReceiverApp& app) {
            measure(app);
            app.RefreshMeasurement();
            EXPECT_NE(device.GetLevel(), -123);
            EXPECT_EQ(device.GetLevelStatus(), 2);
        });
    });
}

// An unmodulated carrier 5 kHz below the receive frequency in a 30 kHz
// bandwidth: the AFC waits a second after the frequency was set and while
// the squelch is closed, then steps a quarter of the offset, rounded to
// 100 Hz.
TEST_F(MeasurementControlTest, TheAfcStepsTowardTheSignalOnlyASecondAfterTheFrequencyWasSet) {
    run([&] {
        setScene("noise -40 dBuV in 1 kHz\ncarrier 100 MHz level 60 dBuV\n");
        inReceiver([](CDevice& device, CReceiverApp& app) {
            device.SetAfc(0, nullptr);
            device.SetSquelchState(0, nullptr);
            device.SetBandwidthIndex(8, nullptr);
            device.SetBandwidth(30'000, nullptr);
            device.SetFrequency(100'005'000, nullptr);
            measure(app);
            app.UpdateAfc();
            EXPECT_EQ(device.GetFrequency(), 100'005'000u) << "within the second";
        });
        waitMs(1100);
        inReceiver([](CDevice& device, CReceiverApp& app) {
            device.SetSquelchThreshold(100, nullptr);
            device.SetSquelchState(1, nullptr);
            measure(app);
            app.UpdateAfc();
            EXPECT_EQ(device.GetFrequency(), 100'005'000u) << "the squelch is closed";
            device.SetSquelchState(0, nullptr);
            app.UpdateAfc();
            EXPECT_EQ(device.GetFrequency(), 100'003'800u);
            EXPECT_NEAR(static_cast<double>(app.hardware()->frequency()), 100'003'800, 2) << "tuned there";
        });
    });
}

// AFC on runs the AFC timer, which re-arms itself after each step; AFC
// off stops it. The periodic measurement steps the AFC after each of its
// measurements instead, and the continuous one hands it back to the timer.
TEST_F(MeasurementControlTest, TheAfcTimerRunsWhileTheAfcIsOnOutsideThePeriodicMeasurement) {
    run([&] {
        firmware.inFirmware([&] {
            CDevice& device = receiver::TheDevice();
            CReceiverApp& app = application::TheReceiverApplication();
            InReceiverLoop::run([&] {
                device.SetMeasureMode(0, nullptr);
                device.SetAfc(1, nullptr);
                EXPECT_NE(app.afcTimer(), receiver::kNoTimer);
            });
            ose::delay(1000);
            InReceiverLoop::run([&] {
                EXPECT_NE(app.afcTimer(), receiver::kNoTimer) << "re-armed after each step";
                device.SetAfc(0, nullptr);
                EXPECT_EQ(app.afcTimer(), receiver::kNoTimer);
                device.SetMeasureMode(1, nullptr);
                device.SetAfc(1, nullptr);
                EXPECT_EQ(app.afcTimer(), receiver::kNoTimer) << "the periodic measurement steps it";
                device.SetMeasureMode(0, nullptr);
                EXPECT_NE(app.afcTimer(), receiver::kNoTimer) << "back to the timer";
            });
        });
    });
}

// A new measurement time stops a running digital scan and starts it
// again; without one running, the scan is not started.
TEST_F(MeasurementControlTest, AMeasurementTimeRestartsARunningDigitalScan) {
    run([&] {
        inReceiver([](CDevice& device, CReceiverApp& app) {
            device.SetOperatingMode(3, nullptr);
            device.SetDscanRun(0, &device);
            app.SetMeasureTime(50'000, &device);
            EXPECT_EQ(storedDscanRun(), 0) << "no scan ran";
            device.SetScanStatus(2, nullptr);
            app.SetMeasureTime(20'000, &device);
            EXPECT_EQ(storedDscanRun(), 1) << "started again";
        });
    });
}

// The automatic attenuator switches in when the IF SECTION's wideband
// level passes its threshold (70 dB on this rack, which a carrier of about
// 78 dBuV at the antenna brings there through the path's gains) and out
// only 5 dB below the level it switched in at, both corrected for the
// signal path (about 73 dBuV at the antenna): with it in, a carrier of
// 75 dBuV keeps it in, one of 70 dBuV switches it out, and the carrier of
// 75 dBuV does not bring it back.
TEST_F(MeasurementControlTest, TheAutomaticAttenuatorSwitchesOutFiveDecibelsBelowItsSwitchInLevel) {
    run([&] {
        inReceiver([](CDevice& device, CReceiverApp&) {
            device.SetAttenuator(2, nullptr);
            device.SetFrequency(100'000'000, nullptr);
        });
        struct Case {
            const char* carrier;
            std::int32_t active;
        };
        for (const Case& c : {Case{"120", 1}, Case{"75", 1}, Case{"70", 0}, Case{"75", 0}, Case{"120", 1}}) {
            SCOPED_TRACE(c.carrier);
            setScene((std::string("noise -40 dBuV in 1 kHz\ncarrier 100 MHz level ") + c.carrier + " dBuV\n").c_str());
            inReceiver([&](CDevice& device, CReceiverApp& app) {
                measure(app);
                app.UpdateAttenuator();
                EXPECT_EQ(device.GetAttenuatorActive(), c.active);
            });
        }
    });
}

}  // namespace
}  // namespace programs::testing
