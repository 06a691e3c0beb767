// The digital scan on the receiver object, stepped channel by channel with
// a hardware controller that writes down where it is tuned, the levels
// handed over as the measurement view does (the lowest level, then the
// channel's one-value block), and a recording trace sender.

#include <numeric>

#include "application/measurement/measurement_view.h"
#include "application/scan/digital_scan.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/application/scan/recording_trace_sender.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace {

// Remembers the attenuator setting and reports it back, so that the scan reads what it last set
// and the test can check it.
class SteppedHardware final : public modules::CRxHardware {
public:
    void Tune(std::uint64_t frequency, std::int32_t) override { tuned.push_back(frequency); }
    std::int32_t UpdateLevelCorrection() override { return 0; }
    void SetAttenuator(std::int32_t on) override { attenuator = on; }
    std::int32_t AttenuatorState() override { return attenuator; }
    void SetSweepGain(std::int32_t, std::int32_t) override {}

    std::vector<std::uint64_t> tuned;
    std::int32_t attenuator = 0;
};

class NoAntennas final : public AntennaTableSource {
public:
    CAntennaTable* antennaTable() const override { return nullptr; }
};

constexpr std::uint32_t kStart = 100'000'000;
constexpr std::uint32_t kStep = 60'000;  // half the receiver's 120 kHz bandwidth

class DigitalScanTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // The pointer is cleared before the factory is registered, because it is filled in only
        // when the receiver object creates its sender. Otherwise sent() could reach the sender of
        // an earlier test.
        recordingSender = nullptr;
        receiver::SetRemoteControlLinks({nullptr, CreateRecordingSender, nullptr});
    }

    // A stepped scan of `points` channels from 100 MHz, `cycles` sweeps.
    void withScan(std::int32_t points, std::int16_t cycles, const std::function<void()>& body) {
        // The settings, references, parts and process all have to be in place before the body
        // calls Start. Stop runs inside the same process, so a scan the body leaves unfinished is
        // ended before the device goes away.
        runDevice([&] {
            std::uint8_t finite = 0;
            device.SetDscanSpeed(0, &sender);
            device.SetDscanStart(kStart, &sender);
            // The stop frequency is the upper edge of the last channel and adds none of its own:
            // 380 points end at 122.8 MHz and give 380 steps.
            device.SetDscanStop(kStart + static_cast<std::uint32_t>(points) * kStep, &sender);
            device.SetDscanCount(cycles, &finite, &sender);
            device.SetDscanRefLevel(80, &sender);
            scan.SetReferences(device, sender, control, view);
            scan.SetParts(hardware, antennas);
            scan.receiver::CGeneric::Attach(ose::current_process());
            body();
            scan.Stop();
        });
    }

    // One sweep as the view hands it over.
    void sweep(const std::vector<std::int16_t>& levels) {
        // Levels are in tenths of a dB. Each channel needs both calls in this order: the lowest
        // level first, then the block with the channel's real value. One pass over the vector is a
        // full sweep only if it has as many values as the scan has points.
        for (const std::int16_t level : levels) {
            scan.OnLevel(device.GetMinLevel());
            modules::TraceDataMsg block;
            block.values[0] = level;
            block.count = 1;
            scan.OnTrace(&block);
        }
    }

    // Reads the graph from the parameter database, where values are limited to the graph's floor
    // and ceiling; liveColumn gives the scan's own value without that limit.
    std::vector<std::int16_t> stored() { return get<std::int16_t>(PAR_DSCAN_TRACE, 0, kGraphColumns); }
    std::int16_t overload() { return get<std::int16_t>(PAR_OVERLOAD)[0]; }

    // What the receiver object's sender recorded (it exists once the object is initialised).
    RecordingTraceSender& sent() { return *recordingSender; }
    SteppedHardware hardware;
    NoAntennas antennas;
    CDigitalScan scan;
};

// Point k gets k dB, written as 10 * k tenths, so the value in a column tells which point it
// shows.
std::vector<std::int16_t> rampOf(std::int32_t points) {
    std::vector<std::int16_t> levels(static_cast<std::size_t>(points));
    for (std::int32_t k = 0; k < points; ++k) levels[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(10 * k);
    return levels;
}

// Each point's column count, from a graph of a rising ramp of whole dB.
std::vector<int> columnsPerPoint(const CDigitalScan& scan, std::int32_t points) {
    // Works only on a graph made from rampOf, since a column's level in dB is used directly as the
    // index of its point.
    std::vector<int> per(static_cast<std::size_t>(points));
    for (std::int32_t c = 0; c < kGraphColumns; ++c) ++per[static_cast<std::size_t>(scan.liveColumn(c))];
    return per;
}

TEST_F(DigitalScanTest, TheSweepsPointsAreSpreadOverTheColumns) {
    // 380 points: every column shows the higher of two.
    withScan(380, 1, [&] {
        scan.Start();
        EXPECT_EQ(scan.stepCount(), 380);
        EXPECT_EQ(hardware.tuned.front(), kStart + kStep / 2) << "the channel's middle";
        sweep(rampOf(380));
        // Column c covers points 2c and 2c + 1, and on a rising ramp the second is the higher.
        for (std::int32_t c = 0; c < kGraphColumns; ++c) ASSERT_EQ(scan.liveColumn(c), 2 * c + 1) << c;
        // A column reports the frequency of the point it shows. Column 0 shows point 1, whose
        // middle is 100 MHz + 60 kHz + 30 kHz.
        EXPECT_EQ(scan.columnFrequency(0), kStart + kStep + kStep / 2);
        EXPECT_EQ(stored()[10], 21);
        // The last column's live value is 379 dB, which the stored graph cuts to its ceiling.
        EXPECT_EQ(stored()[189], kGraphCeiling);
        EXPECT_TRUE(scan.IsIdle()) << "one cycle";
    });
}

struct SpreadCase {
    std::int32_t points;
    int fewestColumns, mostColumns;  // each point's share of the columns
};

// Each sweep length in its own test: the framework process runs once a test.
class DigitalScanSpreadTest : public DigitalScanTest, public ::testing::WithParamInterface<SpreadCase> {};

// 190 columns over 7 points is 27 with one left over, so one point gets 28 and the others 27.
TEST_P(DigitalScanSpreadTest, FewerPointsThanColumnsShareAllTheColumns) {
    const SpreadCase& c = GetParam();
    withScan(c.points, 1, [&] {
        scan.Start();
        sweep(rampOf(c.points));
        const std::vector<int> per = columnsPerPoint(scan, c.points);
        for (const int columns : per) {
            EXPECT_TRUE(columns >= c.fewestColumns && columns <= c.mostColumns) << c.points << " " << columns;
        }
        EXPECT_EQ(std::accumulate(per.begin(), per.end(), 0), kGraphColumns);
    });
}

// 95 points fill two columns each; 7 points 27 or 28, all 190 used.
INSTANTIATE_TEST_SUITE_P(Points, DigitalScanSpreadTest, ::testing::Values(SpreadCase{95, 2, 2}, SpreadCase{7, 27, 28}));

TEST_F(DigitalScanTest, EveryPointGoesOutOnceASweepWithTheEndMarkAndTheSquelchedPointsApart) {
    // Two cycles, so that the restart of the channel count and the flush after the last sweep can
    // both be seen.
    withScan(10, 2, [&] {
        device.SetSquelchState(1, &sender);
        device.SetSquelchThreshold(30, &sender);
        scan.Start();
        std::vector<std::int16_t> levels(10, 100);
        // At 45 dB this is the one point above the squelch threshold of 30 dB; the others stay at
        // 10 dB.
        levels[4] = 450;
        sweep(levels);
        ASSERT_EQ(sent().dscanBlocks.size(), 1u) << "the stepped scan collects its channels";
        const SentDscanBlock& block = sent().dscanBlocks[0];
        // Ten channels and the end mark, which takes an entry like a channel.
        ASSERT_EQ(block.levels.size(), 11u);
        EXPECT_EQ(block.levels[4], 450);
        EXPECT_EQ(block.channels[4], 4);
        // Blocks carry the channel's lower edge, 100.24 MHz for channel 4, although the receiver
        // is tuned to the middle, half a step higher.
        EXPECT_EQ(block.frequencies[4], kStart + 4 * kStep);
        EXPECT_EQ(block.levels[10], kCycleEndLevel);
        // Despite the name, this list holds the points that got over the threshold, closed by an
        // end mark of its own.
        EXPECT_EQ(block.squelchedLevels, (std::vector<std::int16_t>{450, kCycleEndLevel}));
        EXPECT_EQ(block.squelchedFrequencies[0], kStart + 4 * kStep);
        EXPECT_FALSE(block.withFieldStrength);
        sweep(levels);
        EXPECT_EQ(sent().dscanBlocks.size(), 2u);
        EXPECT_EQ(sent().dscanBlocks[1].channels[0], 0) << "the next sweep counts from its start";
        EXPECT_GE(sent().valueFlushes, 1) << "flushed after the last cycle";
    });
}

struct AverageCase {
    std::int16_t average;
    // In whole dB as the graph keeps it, while the sweeps are fed in tenths: 400 becomes 40.
    std::int16_t column;  // after a sweep at 40 dB and one at 20 dB
};

// Each average type in its own test: the framework process runs once a test.
class DigitalScanAverageTest : public DigitalScanTest, public ::testing::WithParamInterface<AverageCase> {};

TEST_P(DigitalScanAverageTest, MaximumHoldKeepsTheHighestAndClearWriteTheLatest) {
    const AverageCase& c = GetParam();
    // With 190 points each column shows exactly one point, so only the average type decides what
    // remains in column 50.
    withScan(190, 2, [&] {
        device.SetDscanAverageType(c.average, &sender);
        scan.Start();
        sweep(std::vector<std::int16_t>(190, 400));
        sweep(std::vector<std::int16_t>(190, 200));
        EXPECT_EQ(scan.liveColumn(50), c.column);
    });
}

INSTANTIATE_TEST_SUITE_P(Averages, DigitalScanAverageTest,
                         ::testing::Values(AverageCase{DscanAverage::maximumHold, 40},
                                           AverageCase{DscanAverage::clearWrite, 20}));

TEST_F(DigitalScanTest, TheDifferenceToTheReferenceIsClampedToTheGraph) {
    withScan(190, 2, [&] {
        device.SetDscanAverageType(DscanAverage::clearWrite, &sender);
        scan.Start();
        std::vector<std::int16_t> levels(190, 100);
        levels[1] = -1000;
        sweep(levels);
        // Switching to the difference takes the present trace as the reference, so right after it
        // each column is compared with itself.
        scan.SetDiffMode(DscanTraceMode::diff);
        EXPECT_EQ(stored()[0], 0) << "the graph starts from 0";
        levels[0] = 100;
        levels[1] = 2000;   // 300 dB above its reference... and then some
        // The reference here is 10 dB, so -130 dB is a difference of -140 dB, cut to the floor.
        levels[2] = -1300;  // far below
        sweep(levels);
        const std::vector<std::int16_t> graph = stored();
        EXPECT_EQ(graph[0], 0);
        EXPECT_EQ(graph[1], kGraphCeiling);
        EXPECT_EQ(graph[2], kGraphFloor);
        // Leaving the difference mode brings back the levels themselves: point 0 is at 10 dB
        // again.
        scan.SetDiffMode(DscanTraceMode::zoom);
        EXPECT_EQ(stored()[0], 10);
    });
}

TEST_F(DigitalScanTest, OverloadIsSetAfterASweepAboveTheReferenceAndClearedAfterACleanOne) {
    // Three cycles for two sweeps, so the scan is still running when the second one has to clear
    // the flag.
    withScan(20, 3, [&] {
        scan.Start();
        std::vector<std::int16_t> levels(20, 100);
        // 80.1 dBuV, a tenth above the reference, is enough to count as overload.
        levels[7] = 801;  // the reference is 80 dBuV
        sweep(levels);
        EXPECT_EQ(overload(), 1);
        EXPECT_EQ(hardware.attenuator, 1) << "the attenuator is in from 75 dBuV";
        sweep(std::vector<std::int16_t>(20, 100));
        EXPECT_EQ(overload(), 0);
    });
}

TEST_F(DigitalScanTest, TheMarkerAndThePeakSearchesFindTheColumnsOfTheSignals) {
    withScan(190, 1, [&] {
        // No scan has run yet, so the column follows from the settings alone: 95 steps above the
        // start with one column per step.
        EXPECT_EQ(scan.SetMarkerFrequency(kStart + 95 * kStep), 95) << "before the first start, the settings' range";
        scan.Start();
        std::vector<std::int16_t> levels(190, 100);
        levels[40] = 300;
        // Two equal neighbours form a plateau, on which the two searches below answer differently.
        levels[120] = 500;
        levels[121] = 500;
        sweep(levels);
        // One hertz below the start is already off the graph, and the display flag is cleared with
        // it.
        EXPECT_EQ(scan.SetMarkerFrequency(kStart - 1), kOffGraphColumn);
        EXPECT_EQ(get<std::int16_t>(PAR_SCAN_DISPLAY_FLAG)[0], 0);
        EXPECT_EQ(scan.SetMarkerFrequency(kStart + 40 * kStep), 40);
        const std::uint32_t at40 = kStart + 40 * kStep + kStep / 2;
        const std::uint32_t at120 = kStart + 120 * kStep + kStep / 2;
        // The maximum of a run is reported at its middle: between 107.23 and 107.29 MHz that is
        // 107.26 MHz.
        EXPECT_EQ(scan.FindMaximum(), at120 + kStep / 2) << "the middle of the two-column run";
        EXPECT_EQ(scan.FindNextPeak(kStart, 20), at40);
        const std::uint32_t at121 = at120 + kStep;  // where the plateau falls
        // The peak search reports a plateau at its last column, where the level starts to fall, so
        // it gives 107.29 MHz where FindMaximum gives 107.26 MHz.
        EXPECT_EQ(scan.FindNextPeak(at40, 20), at121);
        EXPECT_EQ(scan.FindNextPeak(at121, 20), at40) << "wraps to the first peak";
        EXPECT_EQ(scan.FindNextPeak(kStart, 40), at121) << "the first peak is below the minimum";
        // Both signals lie below 60 dB, and 0 stands for no peak found.
        EXPECT_EQ(scan.FindNextPeak(at40, 60), 0u);
        scan.ClearAll();
        EXPECT_EQ(scan.FindMaximum(), 0u) << "nothing above the floor";
    });
}

TEST_F(DigitalScanTest, ARangeWithNothingInItEndsTheRunAtOnce) {
    withScan(10, 1, [&] {
        // Replaces the stop set by withScan with one just below the start. The run must then end
        // inside Start, without a channel being fed, and report its stop once; the marker finds no
        // column even at the start frequency.
        device.SetDscanStop(kStart - 1, &sender);
        scan.Start();
        EXPECT_TRUE(scan.IsIdle());
        EXPECT_EQ(log.count("stopped"), 1);
        EXPECT_EQ(scan.SetMarkerFrequency(kStart), kOffGraphColumn);
    });
}

}  // namespace
}  // namespace application::scantesting
