// The digital scan's settings: start, stop, centre and span follow each
// other without wrapping, the sweep speed reaches the IF signal processor
// and restarts a running digital scan, the reference level and the level
// limit mirror each other without an antenna table, and the automatic
// resolution brings back what it replaced.

#include <cstdint>
#include <cstring>

#include "modules/controller/rx_hardware.h"
#include "modules/dsp/if_section.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "tests/application/app/receiver_app_fixture.h"

namespace application::testing {
namespace {

// Runs each test body inside the booted application and compares what the receiver object holds
// after a change. The listener passed to a setter names who made the change: with &app the value
// is just stored, with &device it counts as the front panel's and the application reacts to it.
// The tests therefore lay down a starting state with &app and make the change under test with
// &device. The sweep speed is set on the application directly, and its effect is read from the IF
// signal processor's filter table and the digital scan's state.
constexpr std::uint32_t kMHz = 1'000'000;

// The four values in Hz, compared as a whole so that an unwanted write to any one of them fails
// the test. They need not agree with each other, since some cases expect them not to.
struct Range {
    std::uint32_t start, stop, centre, span;
    bool operator==(const Range&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the named values instead of raw
// bytes.
void PrintTo(const Range& r, std::ostream* out) {
    *out << "start " << r.start << " stop " << r.stop << " centre " << r.centre << " span " << r.span;
}

Range rangeOf(const receiver::CDevice& device) {
    return {device.GetDscanStart(), device.GetDscanStop(), device.GetDscanCenter(), device.GetDscanSpan()};
}

// Passes the application as the source so that it does not recompute the others after each write;
// otherwise a later setter would overwrite what an earlier one stored.
void putRange(CReceiverApp& app, receiver::CDevice& device, const Range& r) {
    device.SetDscanStart(r.start, &app);
    device.SetDscanStop(r.stop, &app);
    device.SetDscanCenter(r.centre, &app);
    device.SetDscanSpan(r.span, &app);
}

// The setter is a member pointer, so one loop can drive all four. The range before the change is
// the same for every case.
struct RangeCase {
    const char* name;
    void (receiver::CDevice::*set)(std::uint32_t, receiver::CReceiverListener*);
    std::uint32_t value;
    Range after;
};

// The receiver object keeps the level limit without a getter of its own.
std::int32_t levelLimit() {
    std::uint8_t bytes[2] = {};
    // The descriptor points at the two-byte buffer, which the read below fills.
    paramdb::ValueDescriptor read{0, 1, nullptr, bytes, sizeof bytes, 0};
    paramdb::userbase_getValue(PAR_DSCAN_LEVEL_LIMIT, kernel::argumentOf(&read));
    std::int16_t value = 0;
    // Copied rather than cast, since a byte array need not be aligned for a 16-bit value.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

using DigitalScanSettingsTest = ReceiverAppTest;

// Each change arrives as the front panel's: the receiver object stores it
// and tells the application, which writes the other two.
TEST_F(DigitalScanSettingsTest, StartStopCentreAndSpanFollowEachOtherWithoutWrapping) {
    const Range before{200 * kMHz, 300 * kMHz, 250 * kMHz, 100 * kMHz};
    using D = receiver::CDevice;
    // A start of 220 MHz with the stop at 300 gives centre (220 + 300) / 2 = 260 and span 80. A
    // centre of 500 with span 100 gives 450 and 550. When start and stop cross, centre and span
    // keep their old values. With the centre at 2990 the start becomes 2940, but the stop of 3040
    // is past the limit and stays at 300.
    const std::vector<RangeCase> cases{
        {"start", &D::SetDscanStart, 220 * kMHz, {220 * kMHz, 300 * kMHz, 260 * kMHz, 80 * kMHz}},
        {"stop", &D::SetDscanStop, 260 * kMHz, {200 * kMHz, 260 * kMHz, 230 * kMHz, 60 * kMHz}},
        {"centre", &D::SetDscanCenter, 500 * kMHz, {450 * kMHz, 550 * kMHz, 500 * kMHz, 100 * kMHz}},
        {"span", &D::SetDscanSpan, 20 * kMHz, {240 * kMHz, 260 * kMHz, 250 * kMHz, 20 * kMHz}},
        {"start above the stop", &D::SetDscanStart, 400 * kMHz, {400 * kMHz, 300 * kMHz, 250 * kMHz, 100 * kMHz}},
        {"stop below the start", &D::SetDscanStop, 100 * kMHz, {200 * kMHz, 100 * kMHz, 250 * kMHz, 100 * kMHz}},
        {"a centre whose stop passes the limit", &D::SetDscanCenter, 2'990 * kMHz,
         {2'940 * kMHz, 300 * kMHz, 2'990 * kMHz, 100 * kMHz}},
    };
    inApplication([&](CReceiverApp& app, receiver::CDevice& device) {
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Cases change the range, so each one begins from the same values.
            putRange(app, device, before);
            (device.*c.set)(c.value, &device);
            EXPECT_EQ(rangeOf(device), c.after);
        }
        putRange(app, device, {100 * kMHz, 2'900 * kMHz, 1'500 * kMHz, 2'800 * kMHz});
        // Half the span is 1400 MHz, so the stop would be 4,300,000,000 Hz. In 32 bits that wraps
        // to 5,032,704 Hz, which would pass a plain check against the upper limit.
        device.SetDscanCenter(2'900 * kMHz, &device);
        EXPECT_EQ(rangeOf(device), (Range{1'500 * kMHz, 2'900 * kMHz, 2'900 * kMHz, 2'800 * kMHz}))
            << "a stop of 4.3 GHz is not written as its wrapped value";
    });
}

// LOW, NORMAL and HIGH choose the filter tables; MTIME PER CHANNEL (0)
// keeps the table and still restarts a running digital scan.
TEST_F(DigitalScanSettingsTest, TheSweepSpeedPicksTheFilterTableAndRestartsARunningDigitalScan) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        modules::CDspIfSection& dsp = *app.hardware()->dspIfSection();
        app.SetDscanSpeed(1, nullptr);
        const auto* low = dsp.filterTable;
        app.SetDscanSpeed(3, nullptr);
        const auto* high = dsp.filterTable;
        // The tables for speeds 1, 2 and 3 follow each other in one array, so the pointer
        // difference counts tables.
        EXPECT_EQ(high - low, 2);

        // Mode 2 is not the digital scan, so a speed change during this scan must leave the
        // processor's table alone.
        device.SetOperatingMode(2, &app);
        device.SetScanStatus(ScanStatus::running, &app);
        app.SetDscanSpeed(1, nullptr);
        EXPECT_EQ(dsp.filterTable, high) << "another scan runs";

        device.SetOperatingMode(3, &app);
        device.SetScanStatus(ScanStatus::running, &app);
        // Only the status says running so far; the scan object has not been started. That makes a
        // later busy state proof of the restart.
        ASSERT_TRUE(app.digitalScan()->IsIdle());
        app.SetDscanSpeed(0, nullptr);
        EXPECT_EQ(dsp.filterTable, high);
        EXPECT_FALSE(app.digitalScan()->IsIdle()) << "stopped and continued";
        // Speed 2 picks the table right after the one for speed 1, even though speed 0 was set in
        // between.
        app.SetDscanSpeed(2, nullptr);
        EXPECT_EQ(dsp.filterTable - low, 1);
    });
}

TEST_F(DigitalScanSettingsTest, TheLevelLimitFollowsTheReferenceLevelOnlyWithoutAnAntennaTable) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        // Stored at a value other than 60, so that it shows whether the limit follows the
        // reference level.
        device.SetDscanLevelLimit(20, &app);
        device.SetDscanRefLevel(60, &device);
        // Whether there is an antenna table depends on the running application, so both behaviours
        // are covered. With a table the two levels stay independent in both directions.
        if (app.antennaTable() != nullptr) {
            EXPECT_EQ(levelLimit(), 20);
            device.SetDscanLevelLimit(200, &device);
            EXPECT_EQ(device.GetDscanRefLevel(), 60);
            return;
        }
        EXPECT_EQ(levelLimit(), 60);
        // Above the highest reference level: the reference level stops at its maximum, and the
        // limit is then pulled down to the same value.
        device.SetDscanLevelLimit(200, &device);
        EXPECT_EQ(device.GetDscanRefLevel(), device.GetMaxDscanRefLevel());
        EXPECT_EQ(levelLimit(), device.GetMaxDscanRefLevel()) << "limited to the reference level";
    });
}

TEST_F(DigitalScanSettingsTest, AutomaticResolutionBringsBackSpanCentreAndBandwidth) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        putRange(app, device, {95 * kMHz, 105 * kMHz, 100 * kMHz, 10 * kMHz});
        // Far outside the 95 to 105 MHz range, so the centre's move to the receiver frequency
        // cannot be missed.
        device.SetFrequency(400 * kMHz, &device);
        const std::int32_t bandwidth = device.GetBandwidth();
        device.SetDscanResolutionAuto(1, &device);
        // The automatic span is 95 times the bandwidth; 120 kHz, for example, would give 11.4 MHz.
        EXPECT_EQ(device.GetDscanSpan(), static_cast<std::uint32_t>(bandwidth) * 190 / 2);
        EXPECT_EQ(device.GetDscanCenter(), 400 * kMHz);
        // Switching it off must restore start and stop as well, not just the centre and the span.
        device.SetDscanResolutionAuto(0, &device);
        EXPECT_EQ(rangeOf(device), (Range{95 * kMHz, 105 * kMHz, 100 * kMHz, 10 * kMHz}));
        EXPECT_EQ(device.GetBandwidth(), bandwidth);
    });
}

}  // namespace
}  // namespace application::testing
