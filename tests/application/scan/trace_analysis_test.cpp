// The trace analysis on the receiver object: each spectrum corrected,
// published and compressed to the front panel's traces, and the marker
// searches on the held spectrum.

#include <numeric>

#include "application/measurement/trace_analysis.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/panorama_ddc.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "tests/application/scan/recording_trace_sender.h"
#include "tests/application/scan/scan_fixture.h"

namespace application::scantesting {
namespace {

// A down-converter that streams when asked and delivers what the test posts.
class PostedPanoramaSource final : public modules::CIfPanoramaDdc {
public:
    std::int32_t StartFlow(receiver::CGeneric* sink, std::int32_t) override {
        panoramaSink = sink;
        return 1;
    }
    std::int32_t StopFlow() override { return 0; }
};

class CorrectedHardware final : public modules::CRxHardware {
public:
    std::int32_t GetPanoramaLevelCorrection() override { return correction; }
    std::int32_t correction = 0;
};

class TraceAnalysisTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        recordingSender = nullptr;
        receiver::SetRemoteControlLinks({nullptr, CreateRecordingSender, nullptr});
    }

    // Runs `body` with the analysis attached to the receiver object's process.
    void withAnalysis(const std::function<void(CTraceAnalysis&)>& body) {
        runDevice([&] {
            CTraceAnalysis analysis(source_);
            analysis.SetReferences(device, sender, hardware_);
            analysis.receiver::CGeneric::Attach(ose::current_process());
            analysis.Attach(20);
            body(analysis);
            analysis.Detach();
            if (analysis.panorama() != nullptr) {
                ose::Signal* held = receiver::signalOf(const_cast<modules::PanoramaDataMsg*>(analysis.panorama()));
                ose::free_buf(&held);
            }
        });
    }

    // Hands the analysis a spectrum as the down-converter would.
    static void deliver(CTraceAnalysis& analysis, const std::vector<std::int16_t>& values, std::uint32_t span,
                        std::int32_t count = -1) {
        auto* block = receiver::NewMessage<modules::PanoramaDataMsg>();
        std::copy(values.begin(), values.end(), block->values);
        block->count = count < 0 ? static_cast<std::int32_t>(values.size()) : count;
        block->span = span;
        analysis.HandleSignal(block);
    }

    static void enableTraces() {
        ASSERT_EQ(change<std::int16_t>(PAR_IFPAN_TRACE_127_ENABLE, 0, {1}), 0);
        ASSERT_EQ(change<std::int16_t>(PAR_IFPAN_TRACE_63_ENABLE, 0, {1}), 0);
    }

    // What the receiver object's sender recorded (it exists once the object is initialised).
    RecordingTraceSender& sender_() { return *recordingSender; }
    PostedPanoramaSource source_;
    CorrectedHardware hardware_;
};

// Index i of a spectrum of `count` values, `span` Hz wide, lies
// (i - (count - 1) / 2) * span / (count - 1) Hz from the centre.
std::vector<std::int16_t> flatSpectrum(std::size_t count, std::int16_t level) {
    return std::vector<std::int16_t>(count, level);
}

TEST(CompressSpectrumTest, ColumnsTakeTheHighestOfTheirValuesInWholeDecibels) {
    // 127 values fill 127 columns one to one.
    std::vector<std::int16_t> ramp(1230);
    std::iota(ramp.begin(), ramp.end(), std::int16_t{0});
    for (auto& v : ramp) v = static_cast<std::int16_t>(v * 10);
    std::array<std::int32_t, kPanoramaColumnsWide> columns{};
    CompressSpectrum(ramp.data(), 127, -100, kPanoramaColumnsWide, columns.data());
    for (std::int32_t c = 0; c < 127; ++c) EXPECT_EQ(columns[static_cast<std::size_t>(c)], c);

    // 1230 values: each column is the last (highest) of its 9 or 10 values.
    CompressSpectrum(ramp.data(), 1230, -100, kPanoramaColumnsWide, columns.data());
    std::int32_t previous = -1;
    for (const std::int32_t top : columns) {
        EXPECT_TRUE(top - previous == 9 || top - previous == 10) << top;
        previous = top;
    }
    EXPECT_EQ(columns.back(), 1229);

    // Fewer values than columns: 7 values over 63 columns, nine each; a
    // negative level rounds away from zero.
    const std::vector<std::int16_t> seven{-15, 14, 15, -14, 0, 5, -5};
    std::array<std::int32_t, kPanoramaColumnsNarrow> narrow{};
    CompressSpectrum(seven.data(), 7, -1000, kPanoramaColumnsNarrow, narrow.data());
    const std::int32_t wholeDb[] = {-2, 1, 2, -1, 0, 1, -1};
    for (std::size_t c = 0; c < narrow.size(); ++c) EXPECT_EQ(narrow[c], wholeDb[c / 9]) << c;

    // No values leave the columns as they were (no division by a count of 0).
    narrow.fill(77);
    CompressSpectrum(seven.data(), 0, -100, kPanoramaColumnsNarrow, narrow.data());
    EXPECT_EQ(narrow.front(), 77);
}

TEST_F(TraceAnalysisTest, ASpectrumIsCorrectedPublishedAndCompressedToTheFrontPanelTraces) {
    hardware_.correction = 100;
    withAnalysis([&](CTraceAnalysis& analysis) {
        enableTraces();
        std::vector<std::int16_t> spectrum = flatSpectrum(1229, 300);
        spectrum[614] = 900;
        deliver(analysis, spectrum, 1'000'000);
        ASSERT_EQ(sender_().panoramas.size(), 1u);
        EXPECT_EQ(sender_().panoramas[0].values.size(), 1229u);
        EXPECT_EQ(sender_().panoramas[0].values[0], 200) << "less the panorama's level correction";
        EXPECT_EQ(sender_().panoramas[0].values[614], 800);
        EXPECT_EQ(heardCount("ReportPanorama"), 1) << "the sessions hear it too";
        const auto wide = get<std::int16_t>(PAR_IFPAN_TRACE_127, 0, 127);
        EXPECT_EQ(wide[0], 20);
        EXPECT_EQ(wide[63], 80) << "the centre column holds the carrier";
        EXPECT_EQ(std::count(wide.begin(), wide.end(), 80), 1);
        const auto narrow = get<std::int16_t>(PAR_IFPAN_TRACE_63, 0, 63);
        EXPECT_EQ(narrow[31], 80);
        EXPECT_EQ(analysis.FindPeakAll(), 0);
    });
}

TEST_F(TraceAnalysisTest, UntrustedCountsAreClampedAndAnEmptySpectrumIsNeitherCompressedNorSearched) {
    withAnalysis([&](CTraceAnalysis& analysis) {
        enableTraces();
        EXPECT_EQ(analysis.FindPeakAll(), kNoPeak) << "no spectrum held";
        EXPECT_EQ(analysis.FindLowerPeakAboveNoise(), kNoPeak);
        EXPECT_EQ(analysis.NoiseLevel(), -60);
        deliver(analysis, flatSpectrum(1230, 250), 1'000'000, 5000);
        EXPECT_EQ(analysis.panorama()->count, 1230);
        deliver(analysis, {}, 1'000'000, 0);
        ASSERT_EQ(sender_().panoramas.size(), 2u);
        EXPECT_TRUE(sender_().panoramas[1].values.empty());
        EXPECT_EQ(get<std::int16_t>(PAR_IFPAN_TRACE_63, 31)[0], 25) << "kept from the spectrum before";
        for (const std::int32_t answer : {analysis.FindPeakAll(), analysis.FindLowerPeak(0), analysis.FindUpperPeak(0),
                                          analysis.FindPeak(0, 10)}) {
            EXPECT_EQ(answer, kNoPeak);
        }
        EXPECT_EQ(analysis.NoiseLevel(), -51);
        deliver(analysis, {400}, 1'000'000);
        EXPECT_EQ(analysis.FindPeakAll(), 0) << "one value lies at the centre";
    });
}

// 101 values over 100 kHz: 1 kHz an index, the centre at index 50.
TEST_F(TraceAnalysisTest, TheSearchesFindTheNextSignalBeyondTheGapBelowOrAbove) {
    withAnalysis([&](CTraceAnalysis& analysis) {
        std::vector<std::int16_t> spectrum = flatSpectrum(101, 100);
        for (std::size_t i = 47; i <= 53; ++i) spectrum[i] = 400;  // the signal at the centre
        deliver(analysis, spectrum, 100'000);
        EXPECT_EQ(analysis.FindLowerPeak(20), kNoPeak) << "no second signal below";
        EXPECT_EQ(analysis.FindUpperPeak(20), kNoPeak);
        EXPECT_EQ(analysis.NoiseLevel(), 20) << "a flat 10 dB floor and 10 dB";

        spectrum[20] = spectrum[21] = spectrum[22] = 300;  // 10 dB above the level, a plateau
        spectrum[24] = 203;                                // noise within the hysteresis
        spectrum[80] = 250;
        spectrum[81] = 280;
        spectrum[82] = 260;
        deliver(analysis, spectrum, 100'000);
        EXPECT_EQ(analysis.FindLowerPeak(20), -29'000) << "the middle of the plateau";
        EXPECT_EQ(analysis.FindUpperPeak(20), 31'000);
        EXPECT_EQ(analysis.FindUpperPeakAboveNoise(), 31'000);
        EXPECT_EQ(analysis.FindUpperPeak(27), 31'000) << "28 dB passes 27 dB by 0.7 dB";
        EXPECT_EQ(analysis.FindUpperPeak(28), kNoPeak);
        EXPECT_EQ(analysis.FindPeakAll(), 0) << "the centre signal's middle";
        EXPECT_EQ(analysis.FindPeak(100, 60), 31'000) << "counting down";
    });
}

}  // namespace
}  // namespace application::scantesting
