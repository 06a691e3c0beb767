// The frequency scan's steps over the receiver object's settings: the
// frequencies measured in order, with the cycle ends, for the range's
// edge cases, the suppressed ranges, the direction, the count, and
// Continue after the user tuned.

#include <vector>

#include "application/scan/frequency_scan.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace frequency_scan_test {

// Checks which frequencies a frequency scan measures, and in what order. The fixture's start hook
// notes the receiver's frequency whenever a measurement starts, and runToEnd feeds levels to the
// scan and slips an end marker into the same list when the log shows a finished cycle. A test
// therefore sets the range with settle, attaches and starts a scan, feeds it, and compares one
// flat list. The receiver object and that list outlive a single case, so the looping tests reset
// what they use.
constexpr std::uint32_t kMHz = 1'000'000;
constexpr std::uint32_t kKHz = 1'000;
constexpr std::int16_t kUp = 1;
constexpr std::int16_t kDown = 0;
// Zero can serve as the marker because the measured frequencies here all lie at or above 100 MHz.
constexpr std::uint32_t kEnd = 0;  // a cycle end in the expected order

struct Suppressed {
    std::uint32_t start;
    std::uint32_t stop;
};

struct RangeCase {
    const char* name;
    std::uint32_t start;
    std::uint32_t stop;
    std::int16_t direction;
    std::int16_t count;
    std::vector<Suppressed> suppressed;
    // Frequencies measured, kEnd where a cycle ended.
    std::vector<std::uint32_t> measured;
};

class FrequencyScanTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // The frequency is read back from the receiver object at the moment of the start, so the
        // list shows what was really tuned and not what the scan meant to tune.
        view.onStart = [this] { measured.push_back(device.GetFrequency()); };
    }

    void settle(std::uint32_t start, std::uint32_t stop, std::uint32_t step, std::int16_t direction,
                std::int16_t count) {
        // The stop is written both before and after the start, so the start never meets a stop
        // left over from an earlier range and the final stop is the one asked for. The assertions
        // below confirm that both edges and the direction were taken as given.
        device.SetFscanStop(stop, &sender);
        device.SetFscanStart(start, &sender);
        device.SetFscanStop(stop, &sender);
        device.SetFscanStep(step, &sender);
        device.SetFscanRun(direction, &sender);
        device.SetFscanCount(count, nullptr, &sender);
        device.SetSquelchState(0, &sender);
        std::uint8_t finite = 0;
        device.SetFscanDwell(0, &finite, &sender);
        ASSERT_EQ(device.GetFscanStart(), start);
        ASSERT_EQ(device.GetFscanStop(), stop);
        ASSERT_EQ(device.GetFscanDirection(), direction);
    }

    void suppress(const std::vector<Suppressed>& ranges) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // The position in the vector is the number of the suppressed range in the receiver.
            // The stop is written twice for the same reason as in settle.
            device.SetSuppressStop(ranges[i].stop, static_cast<std::int16_t>(i), &sender);
            device.SetSuppressStart(ranges[i].start, static_cast<std::int16_t>(i), &sender);
            device.SetSuppressStop(ranges[i].stop, static_cast<std::int16_t>(i), &sender);
        }
    }

    // Hands every measurement its level until the scan stops, noting the
    // cycle ends among the frequencies.
    void runToEnd(CFreqScan& scan, int limit = 50) {
        // The limit keeps a scan that never becomes idle from hanging the test. For an infinite
        // scan it is simply the number of levels to hand over.
        for (int i = 0; i < limit && !scan.IsIdle(); ++i) {
            const int ends = log.count("cycle end");
            scan.OnLevel(0);
            // A scan that goes on has already started its next measurement inside OnLevel, so that
            // frequency is last in the list and the marker belongs before it. With count 2, the
            // third level leaves base, +10, +20, base, and the marker goes in before the second
            // base. A scan that has become idle added nothing, so the marker goes at the end.
            if (log.count("cycle end") != ends) measured.insert(measured.end() - (scan.IsIdle() ? 0 : 1), kEnd);
        }
    }

    std::vector<std::uint32_t> measured;
};

TEST_F(FrequencyScanTest, TheScanMeasuresTheRangeOnTheStepGridAsTheCaseSays) {
    const std::uint32_t base = 100 * kMHz;
    // With a 10 kHz step, a stop at +25 kHz leaves the grid points 0, +10 and +20 kHz, and the
    // downward scan begins at +20. Suppressing +15 to +30 removes only the last point, and
    // suppressing up to +5 only the first. With everything suppressed there is not even an end
    // marker, as the scan is idle right after Start.
    const std::vector<RangeCase> cases = {
        {"three steps up, the stop aligned down", base, base + 25 * kKHz, kUp, 1, {},
         {base, base + 10 * kKHz, base + 20 * kKHz, kEnd}},
        {"downward from the aligned stop", base, base + 25 * kKHz, kDown, 1, {},
         {base + 20 * kKHz, base + 10 * kKHz, base, kEnd}},
        {"a suppressed end ends the cycle early", base, base + 25 * kKHz, kUp, 1, {{base + 15 * kKHz, base + 30 * kKHz}},
         {base, base + 10 * kKHz, kEnd}},
        {"a suppressed start is skipped", base, base + 25 * kKHz, kUp, 1, {{base - kMHz, base + 5 * kKHz}},
         {base + 10 * kKHz, base + 20 * kKHz, kEnd}},
        {"everything suppressed: nothing to scan", base, base + 25 * kKHz, kUp, 1, {{base - kMHz, base + kMHz}}, {}},
        {"count 2 covers the range twice", base, base + 25 * kKHz, kUp, 2, {},
         {base, base + 10 * kKHz, base + 20 * kKHz, kEnd, base, base + 10 * kKHz, base + 20 * kKHz, kEnd}},
        {"a range of one step", base, base + 5 * kKHz, kUp, 1, {}, {base, kEnd}},
    };
    runDevice([&] {
        for (const RangeCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The receiver object keeps its suppressed ranges from case to case, so they are
            // cleared before the new ones are written.
            for (std::int16_t i = 0; i < 4; ++i) {
                device.SetSuppressStart(0, i, &sender);
                device.SetSuppressStop(0, i, &sender);
            }
            suppress(c.suppressed);
            settle(c.start, c.stop, 10 * kKHz, c.direction, c.count);
            CFreqScan scan;
            attach(scan);
            measured.clear();
            scan.Start();
            runToEnd(scan);
            EXPECT_EQ(measured, c.measured);
            EXPECT_TRUE(scan.IsIdle());
        }
    });
}

// A start above the stop is nothing to scan, not 2^64 - 1 steps.
TEST_F(FrequencyScanTest, AStartAboveTheStopIsARangeWithNothingToScan) {
    runDevice([&] {
        // settle asserts the edges it was given, so a valid range comes first and the two calls
        // below then turn it round: start 150 MHz, stop 120 MHz.
        settle(100 * kMHz, 200 * kMHz, 10 * kKHz, kUp, 1);
        device.SetFscanStart(150 * kMHz, &sender);
        device.SetFscanStop(120 * kMHz, &sender);
        ASSERT_GT(device.GetFscanStart(), device.GetFscanStop()) << "the receiver object keeps such a range";
        CFreqScan scan;
        attach(scan);
        scan.Start();
        EXPECT_TRUE(scan.IsIdle());
        EXPECT_EQ(scan.stepCount(), 0);
        EXPECT_TRUE(measured.empty());
        EXPECT_TRUE(scan.IsRestartNeeded());
    });
}

TEST_F(FrequencyScanTest, AnInfiniteCountNeverEndsButMarksEachWrap) {
    runDevice([&] {
        settle(100 * kMHz, 100 * kMHz + 25 * kKHz, 10 * kKHz, kUp, 1001);
        CFreqScan scan;
        attach(scan);
        scan.Start();
        // Three grid points make a cycle, so 12 levels end 12 / 3 = 4 of them.
        runToEnd(scan, 12);
        EXPECT_FALSE(scan.IsIdle());
        EXPECT_EQ(log.count("cycle end"), 4);
        scan.Stop();
    });
}

TEST_F(FrequencyScanTest, ADirectionChangeReversesTheRunningScanFromItsStep) {
    runDevice([&] {
        const std::uint32_t base = 100 * kMHz;
        settle(base, base + 45 * kKHz, 10 * kKHz, kUp, 1);
        CFreqScan scan;
        attach(scan);
        scan.Start();
        scan.OnLevel(0);
        scan.OnLevel(0);
        // Two levels have brought the scan to +20 kHz, which is being measured now. The new
        // direction takes effect with the next level, and the cycle then ends at the start of the
        // range instead of its stop.
        device.SetFscanRun(kDown, &sender);
        runToEnd(scan);
        EXPECT_EQ(measured, (std::vector<std::uint32_t>{base, base + 10 * kKHz, base + 20 * kKHz, base + 10 * kKHz,
                                                        base, kEnd}));
    });
}

// After a stop the user tunes; Continue measures the grid point after the
// one nearest to the tuned frequency (half a step rounds up), or starts
// again outside the range.
TEST_F(FrequencyScanTest, ContinueGoesOnFromTheGridPointNearestTheTunedFrequency) {
    const std::uint32_t base = 100 * kMHz;
    struct Tuned {
        std::uint32_t frequency;
        std::uint32_t firstMeasured;
    };
    // The grid runs from 0 to +40 kHz. +14 is nearest to +10, so +20 follows; +15 rounds up to
    // +20, so +30 follows. +45 is the stop as set but lies past the last grid point, so the scan
    // begins again at base.
    const std::vector<Tuned> cases = {
        {base + 14 * kKHz, base + 20 * kKHz},
        {base + 15 * kKHz, base + 30 * kKHz},
        {base + 4 * kKHz, base + 10 * kKHz},
        {base - 20 * kKHz, base},
        {base + 200 * kKHz, base},
        {base + 45 * kKHz, base},
    };
    runDevice([&] {
        settle(base, base + 45 * kKHz, 10 * kKHz, kUp, 1);
        CFreqScan scan;
        attach(scan);
        for (const Tuned& t : cases) {
            SCOPED_TRACE(t.frequency);
            scan.Start();
            scan.Stop();
            device.SetFrequency(t.frequency, &sender);
            // Drops the frequency noted by the Start above, so that front() is the first one
            // measured by Continue.
            measured.clear();
            scan.Continue();
            // This must be fatal, since front() on an empty vector is undefined.
            ASSERT_FALSE(measured.empty());
            EXPECT_EQ(measured.front(), t.firstMeasured);
            scan.Stop();
        }
    });
}

}  // namespace frequency_scan_test
}  // namespace application::scantesting
