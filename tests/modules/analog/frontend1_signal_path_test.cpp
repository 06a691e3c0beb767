// FRONTEND 1 tuned by its driver on the simulated board: the board's
// synthesizer takes every word the driver writes back to the frequency it
// stands for, so the signal path is where the receiver is tuned: the
// driver's words for the whole range in 10 kHz steps, and the driver's
// tunings at every place where the divider plan changes N or the
// oscillator band and after large steps from far away.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analog_fixture.h"
#include "data/modules/analog_calibration_defaults.h"
#include "data/modules/synthesizer_tables.h"
#include "modules/analog/frontend1_module.h"

namespace modules::testing {
namespace {

constexpr std::uint64_t kLowestHz = 10'000;
constexpr std::uint64_t kHighestHz = 3'000'000'000;
constexpr std::uint32_t kSynthesizerBandEdgesMhz[] = {4600, 5600};

std::vector<board::DividerPlanRow> normalPlan() {
    std::vector<board::DividerPlanRow> plan;
    for (std::size_t i = 0; i < romdata::kNormalSynthesizerRows; ++i) {
        const romdata::SynthesizerTableRow& row = romdata::kNormalSynthesizerTable[i];
        plan.push_back({row.start, row.n, row.r});
    }
    return plan;
}

std::array<board::OscillatorCurve, 3> nominalCurves() {
    std::array<board::OscillatorCurve, 3> curves;
    for (std::size_t b = 0; b < curves.size(); ++b) {
        const romdata::PretuneBand& band = romdata::kFrontend1Pretune[b];
        curves[b] = {band.firstPoint, band.step, {}};
        for (std::size_t k = 0; k < band.values.size() && band.values[k] != 0; ++k) curves[b].values.push_back(band.values[k]);
    }
    return curves;
}

// The receive frequencies where the plan's N or the oscillator band
// changes: the first hertz of the row or band, within the receive range.
std::vector<std::uint64_t> changePoints() {
    std::vector<std::uint64_t> points;
    const auto add = [&points](std::uint32_t synthesizerMhz) {
        const std::uint64_t hz = std::uint64_t{synthesizerMhz} * 1'000'000;
        if (hz >= kLowestHz + board::kFirstIfHz && hz <= kHighestHz + board::kFirstIfHz) {
            points.push_back(hz - board::kFirstIfHz);
        }
    };
    for (std::size_t i = 1; i < romdata::kNormalSynthesizerRows; ++i) {
        if (romdata::kNormalSynthesizerTable[i].n != romdata::kNormalSynthesizerTable[i - 1].n) {
            add(romdata::kNormalSynthesizerTable[i].start);
        }
    }
    for (const std::uint32_t edge : kSynthesizerBandEdgesMhz) add(edge);
    return points;
}

class Frontend1SignalPathTest : public AnalogModuleTest {
protected:
    Frontend1SignalPathTest()
        : AnalogModuleTest(board::AnalogModuleKind::frontend1, "frontend-1", "24000 24000 8000 0 0 0 0 47680") {
        board_.followSynthesizer(normalPlan(), nominalCurves());
    }

    // Starts the module without a memory (on its defaults) and runs `then`
    // in the same process.
    void startThen(const std::function<void()>& then) {
        give(*frontend, "FRONTEND 1", 0x1C0, nullptr);
        inProcess([&] {
            frontend->Start();
            then();
        });
    }

    // Tunes and notes where the signal path went when it is elsewhere.
    void tuneAndCheck(std::uint64_t hz) {
        frontend->Tune(hz);
        if (board_.signalPath().tunedFrequency() != hz) {
            elsewhere.push_back(std::to_string(hz) + " went to " + std::to_string(board_.signalPath().tunedFrequency()));
        }
    }

    std::string firstFew() const {
        std::string text;
        for (std::size_t i = 0; i < std::min<std::size_t>(elsewhere.size(), 5); ++i) text += elsewhere[i] + "; ";
        return text;
    }

    std::unique_ptr<CFrontend1> frontend = std::make_unique<CFrontend1>();
    std::vector<std::string> elsewhere;
};

// The driver's word for every 10 kHz of the range, written in rising
// order as a slow sweep would: each locks where it is tuned.
TEST_F(Frontend1SignalPathTest, EveryWordOfTheRangeInTenKilohertzStepsLocksWhereItIsTuned) {
    board::SynthesizerModel model;
    model.follow(normalPlan(), nominalCurves());
    std::size_t row = 0;
    for (std::uint64_t hz = kLowestHz; hz <= kHighestHz; hz += 10'000) {
        const std::uint64_t s = hz + board::kFirstIfHz;
        const std::uint64_t mhz = s / 1'000'000;
        while (row + 1 < romdata::kNormalSynthesizerRows && romdata::kNormalSynthesizerTable[row + 1].start <= mhz) ++row;
        const romdata::SynthesizerTableRow& entry = romdata::kNormalSynthesizerTable[row];
        const int band = mhz < kSynthesizerBandEdgesMhz[0] ? 0 : mhz < kSynthesizerBandEdgesMhz[1] ? 1 : 2;
        const std::optional<std::uint64_t> locked = model.wordWritten(SynthesizerWord(s, entry.n, entry.r), entry.r, band);
        if (locked != hz) elsewhere.push_back(std::to_string(hz) + " went to " + std::to_string(locked.value_or(0)));
    }
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.size() << " frequencies elsewhere: " << firstFew();
}

// Each change point and the hertz below it, reached by a large step from
// the far end of the range and by a small step from 3 MHz below.
TEST_F(Frontend1SignalPathTest, EveryChangeOfNOrBandIsReachedFromNearAndFar) {
    const std::vector<std::uint64_t> points = changePoints();
    ASSERT_GT(points.size(), 10u);
    startThen([&] {
        for (const std::uint64_t point : points) {
            for (const std::uint64_t hz : {point, point - 1}) {
                tuneAndCheck(hz < kHighestHz / 2 ? kHighestHz : kLowestHz);
                tuneAndCheck(hz);
                tuneAndCheck(hz > 3'000'000 + kLowestHz ? hz - 3'000'000 : hz + 3'000'000);
                tuneAndCheck(hz);
            }
        }
    });
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.size() << " frequencies elsewhere: " << firstFew();
}

// Large steps land where the pre-tune puts the oscillator, on a grid that
// visits every row of the plan.
TEST_F(Frontend1SignalPathTest, LargeStepsFromFarAwayLandWhereTheyAreTuned) {
    startThen([&] {
        for (std::uint64_t hz = 370'000; hz <= kHighestHz; hz += 1'000'000) {
            tuneAndCheck((hz + kHighestHz / 2) % kHighestHz + kLowestHz);
            tuneAndCheck(hz);
        }
    });
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.size() << " frequencies elsewhere: " << firstFew();
}

// The driver writes the pre-tune only on large steps, but checks the
// tuning voltage against the pre-tune of the frequency it tuned: the
// locked loop's voltage follows the oscillator through a long run of
// small steps, as far from the last pre-tune as they take it, and stays
// in the window the driver centres there.
TEST_F(Frontend1SignalPathTest, TheTuningVoltageFollowsTheOscillatorThroughSmallSteps) {
    std::vector<std::string> outside;
    startThen([&] {
        for (std::uint64_t hz = 20'000'000; hz <= 700'000'000; hz += 5'000'000) {
            frontend->Tune(hz);
            std::int16_t expected = 0;
            std::int16_t measured = 0;
            std::int16_t difference = 0;
            if (frontend->CheckTuningVoltage(&expected, &measured, &difference) != 0) {
                outside.push_back(std::to_string(hz) + ": " + std::to_string(measured) + " for " +
                                  std::to_string(expected));
            }
        }
    });
    EXPECT_TRUE(outside.empty()) << outside.size() << " outside, the first " << (outside.empty() ? "" : outside.front());
}

// A word the plan can place at several N: the board knows every place,
// and only the pre-tune or the oscillator's last place tells them apart.
TEST_F(Frontend1SignalPathTest, AmbiguousWordsHaveSeveralLockPoints) {
    board::SynthesizerModel model;
    model.follow(normalPlan(), nominalCurves());
    std::size_t ambiguous = 0;
    for (std::uint64_t hz = kLowestHz; hz <= kHighestHz; hz += 1'000'000) {
        const std::uint64_t s = hz + board::kFirstIfHz;
        const auto mhz = static_cast<std::size_t>(s / 1'000'000);
        std::size_t row = 0;
        while (row + 1 < romdata::kNormalSynthesizerRows && romdata::kNormalSynthesizerTable[row + 1].start <= mhz) ++row;
        const romdata::SynthesizerTableRow& entry = romdata::kNormalSynthesizerTable[row];
        const int band = mhz < kSynthesizerBandEdgesMhz[0] ? 0 : mhz < kSynthesizerBandEdgesMhz[1] ? 1 : 2;
        const std::uint64_t word = SynthesizerWord(s, entry.n, entry.r);
        ASSERT_EQ(board::synthesizerWordOf(s, entry.n, entry.r), word) << hz;
        const std::vector<std::uint64_t> points = model.lockPoints(word, entry.r, band);
        EXPECT_NE(std::find(points.begin(), points.end(), s), points.end()) << hz;
        if (points.size() > 1) ++ambiguous;
    }
    EXPECT_GT(ambiguous, 0u) << "the plan has words that lock at more than one N";
}

// In sweep mode each segment's word starts FRONTEND 1's ramp the run-in h
// below the segment's start, with N and R of the sweep's own table; the
// signal path goes there from segments near and far, and a tuning after
// the sweep lands where it is tuned again.
TEST_F(Frontend1SignalPathTest, EachSweepSegmentStartsTheOscillatorAtItsRampsStart) {
    struct Segment {
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t runIn;
    };
    const Segment segments[] = {{10'000'000, 11'000'000, 450'000},   {99'050'000, 100'950'000, 360'000},
                                {99'050'000, 100'950'000, 0},        {1'000'000'000, 1'012'000'000, 150'000},
                                {1'133'300'000, 1'140'000'000, 450'000}, {2'500'000'000, 2'510'000'000, 90'000},
                                {2'999'000'000, 3'000'000'000, 450'000}};
    startThen([&] {
        frontend->SetSweepMode(1);
        frontend->SelectSweepTable(1);
        for (const Segment& segment : segments) {
            std::uint64_t word = 0;
            std::int32_t ramp = 0;
            std::int32_t count = 0;
            std::uint16_t n = 0;
            std::uint16_t r = 0;
            frontend->ComputeSweepSegment(segment.start, segment.end, segment.runIn, 4'166'666, 1'000'000, &word, &ramp,
                                          &count, &n, &r);
            frontend->StartSweep(segment.start, word, static_cast<std::uint32_t>(ramp), n, r);
            const auto at = static_cast<std::int64_t>(board_.signalPath().tunedFrequency());
            if (std::llabs(at - static_cast<std::int64_t>(segment.start - segment.runIn)) > 2) {
                elsewhere.push_back(std::to_string(segment.start) + " went to " + std::to_string(at));
            }
        }
        frontend->SetSweepMode(0);
        frontend->SelectSweepTable(0);
        tuneAndCheck(145'500'000);
    });
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.size() << " segments elsewhere: " << firstFew();
}

}  // namespace
}  // namespace modules::testing
