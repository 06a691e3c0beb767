// The AFC's arithmetic: the step a measured offset makes (half or a
// quarter, rounded to the bandwidth's resolution, limited to the
// frequency range, none inside the dead band) and the signal-to-noise
// estimate that lets it follow a signal.

#include <gtest/gtest.h>

#include "application/app/afc_step.h"

namespace application {
namespace {

constexpr std::uint32_t kMinimum = 10'000;
constexpr std::uint32_t kMaximum = 3'000'000'000;

TEST(AfcStepTest, TheOffsetMovesTheFrequencyByHalfOrAQuarterRounded) {
    struct Case {
        const char* name;
        std::uint32_t frequency;
        std::int32_t offset;
        std::int32_t bandwidth;
        std::uint32_t expected;
    };
    for (const Case& c : {
             Case{"above a third of 2.4 kHz: half, to 10 Hz", 100'000'000, 950, 2400, 100'000'480},
             Case{"a third of 2.4 kHz exactly: a quarter", 100'000'000, 800, 2400, 100'000'200},
             Case{"below the third, downward", 100'000'000, -700, 2400, 99'999'830},
             Case{"inside the 200 Hz dead band at 30 kHz", 100'000'000, 150, 30'000, 100'000'000},
             Case{"on the dead band's edge", 100'000'000, -200, 30'000, 100'000'000},
             Case{"a quarter of 5 kHz at 30 kHz, to 100 Hz", 100'000'000, 5000, 30'000, 100'001'300},
             Case{"a quarter down", 100'000'000, -5000, 30'000, 99'998'800},
             Case{"below 1 kHz bandwidth: 1 Hz", 100'000'000, 101, 300, 100'000'050},
             Case{"1 Hz dead band", 100'000'000, 1, 300, 100'000'000},
             Case{"10 Hz dead band below 5 kHz", 100'000'000, 10, 1500, 100'000'000},
             Case{"a step rounded away to nothing", 100'000'000, 12, 1500, 100'000'000},
             Case{"not above the maximum", 2'999'999'000, 40'000, 120'000, kMaximum},
             Case{"not below the minimum", 12'000, -20'000, 120'000, kMinimum},
             // Below 0 Hz the step must end at the lower limit, not wrap
             // round to the top of the range.
             Case{"a step below 0 Hz", 10'000, -45'000, 120'000, kMinimum},
             Case{"a step far below 0 Hz", 20'000, -75'000, 150'000, kMinimum},
         }) {
        EXPECT_EQ(AfcStepFrequency(c.frequency, c.offset, c.bandwidth, kMinimum, kMaximum), c.expected) << c.name;
    }
}

// At 2.4 kHz (noise bandwidth 33.8 dB) with a 14.5 dB noise value the
// noise is estimated at -18.7 dBuV: the AFC needs 3 dB above it with the
// AVG detector, 13 dB with PEAK and FAST.
TEST(AfcStepTest, PeakAndFastDetectorsNeedTenDecibelsMore) {
    struct Case {
        std::int32_t level;
        std::int32_t detector;
        bool follows;
    };
    for (const Case& c : {Case{-157, 0, true}, Case{-158, 0, false}, Case{-157, 1, false}, Case{-57, 1, true},
                          Case{-58, 2, false}, Case{-57, 2, true}}) {
        const bool follows = AfcSignalToNoise(c.level, 338, 145, c.detector) >= kAfcMinimumSignalToNoise;
        EXPECT_EQ(follows, c.follows) << c.level << " with detector " << c.detector;
    }
}

}  // namespace
}  // namespace application
