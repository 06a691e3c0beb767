// The IF panorama's down-converter on the simulated processor: span,
// measurement time and trace mode words, the block format and its bad
// headers, the stream of spectra of the scene, the level measurement and
// the watchdog.

#include <algorithm>
#include <climits>
#include <cmath>

#include "dsp_fixture.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/dsp/panorama_ddc.h"
#include "platform/board/dsp/panorama_program.h"

namespace modules::testing {
namespace {

using Taken = std::vector<board::SignalProcessor::HostCommandTaken>;

// The analog IF PANORAMA, noting how the down-converter switches its lines.
class PartnerPanorama final : public CIfPanorama {
public:
    // Notes the value and passes the call on, so the real panorama still switches its lines and
    // the tests only observe.
    void SetActive(std::int32_t on) override {
        active = on;
        CIfPanorama::SetActive(on);
    }
    void PulseReset() override {
        ++resetPulses;
        CIfPanorama::PulseReset();
    }
    std::int32_t active = 1;
    // Counts the resets: one from bringUp(), and a second when a hung processor is recovered.
    unsigned resetPulses = 0;
};

// The scene is seen from a centre of 100 MHz, so its carriers lie 200 kHz above and 300 kHz below
// it, both within the 1 MHz span.
class PanoramaDdcTest : public DspTest {
protected:
    PanoramaDdcTest()
        : DspTest(
              "noise -20 dBuV in 1 kHz\n"
              "carrier 100.2 MHz level 50 dBuV\n"
              "carrier 99.7 MHz level 30 dBuV\n") {}

    void bringUp() {
        // Both modules are started before Initialize() ties the down-converter to its partner,
        // because initialising already pulses the partner's reset.
        start(partner);
        start(module);
        module.Initialize(&partner);
    }

    std::vector<board::SignalProcessor::HostCommandTaken> taken() {
        std::vector<board::SignalProcessor::HostCommandTaken> commands = panoramaProcessor().commandsTaken();
        panoramaProcessor().forgetCommands();
        return commands;
    }

    board::PanoramaProgram& program() {
        // The cast is unchecked, so this is for use after bringUp() only.
        return *static_cast<board::PanoramaProgram*>(panoramaProcessor().program());
    }

    // Streams the spectra to the sink and serves the blocks for `ms`.
    void streamTo(ResultSink& sink, ose::OSTIME ms) {
        // StartFlow() registers the sink before RequestBlock() asks for the first block. A failed
        // ASSERT_ leaves only this helper, and the calling test carries on.
        ASSERT_EQ(module.StartFlow(&sink, 20), 0);
        ASSERT_EQ(module.RequestBlock(), 0);
        serveMessages(ms);
    }

    // Declared before the module, and so destroyed after it: the module was given this object's
    // address.
    PartnerPanorama partner;
    CIfPanoramaDdc module;
};

TEST_F(PanoramaDdcTest, LoadsItsProgramAndStartsRecovered) {
    inReceiver([&] {
        bringUp();
        ASSERT_EQ(panoramaProcessor().phase(), board::SignalProcessor::Phase::running);
        EXPECT_EQ(module.streamState, StreamState::stopped);
        EXPECT_EQ(partner.active, 1);
        EXPECT_EQ(partner.resetPulses, 1u);
        EXPECT_NE(module.watchdog, receiver::kNoTimer);
        module.StopFlow();
    });
}

TEST_F(PanoramaDdcTest, SpanMeasurementTimeAndTraceModeWords) {
    inReceiver([&] {
        bringUp();
        taken();
        ASSERT_EQ(module.SetTraceMode(0), 0);
        ASSERT_EQ(module.SetSpan(7), 0);
        // The trace mode goes out with the measurement time for the span in force, 50 ms / 4 ms =
        // 12 spectra. The new span then makes spectra longer, so the count is worked out again and
        // sent after the span word.
        EXPECT_EQ(taken(), (Taken{{1, 0x10}, {5, 0x800000 | 12}, {0, 0x100001}, {5, 0x100000 | 2}, {5, 0x800000 | 1}}))
            << "50 ms over 32 ms spectra is 1; (31 + 10) / 20 = 2 spectra per trace";
        EXPECT_EQ(program().spanHz(), 15'000);
        ASSERT_EQ(module.SetSpan(16), 0);
        taken();
        ASSERT_EQ(module.SetMeasureTime(1'000'000), 0);
        EXPECT_EQ(taken(), (Taken{{5, 0x800000 | 250}}));
        // A rejected mode is still stored, and the measurement time is sent again with its 250
        // spectra: 1 s at 4 ms each.
        EXPECT_EQ(module.SetTraceMode(5), DspStatus::badVector);
        EXPECT_EQ(taken(), (Taken{{5, 0x800000 | 250}})) << "no mode word; the measurement time again";
        EXPECT_EQ(module.traceMode, 5u);
        ASSERT_EQ(module.SetTraceMode(3), 0);
        EXPECT_EQ(taken(), (Taken{{1, 2}, {5, 0x800000 | 1}})) << "CLRWRITE measures one spectrum";
    });
}

TEST_F(PanoramaDdcTest, TheLongestMeasurementTimeAsksForItsSpectraNotNone) {
    inReceiver([&] {
        bringUp();
        // Uses a mode that follows the measurement time; mode 3 would always ask for one spectrum.
        ASSERT_EQ(module.SetTraceMode(2), 0);
        taken();
        ASSERT_EQ(module.SetMeasureTime(INT32_MAX), 0);
        // The quotient is 536870, which stays clear of the 0x800000 flag it is combined with. The
        // program's own count is compared as well, to show that the word is read back whole.
        constexpr std::uint32_t kSpectra = INT32_MAX / 4000;  // 4 ms spectra over 1 MHz
        EXPECT_EQ(taken(), (Taken{{5, 0x800000 | kSpectra}}));
        EXPECT_EQ(program().spectraPerMeasurement(), kSpectra);
    });
}

TEST_F(PanoramaDdcTest, BlockHeadersValuesAndTheLowestValue) {
    inReceiver([&] {
        bringUp();
        struct Header {
            std::uint32_t word;
            std::uint32_t count;
        };
        // The low twelve bits are the count, and the bits above decide whether the header is
        // accepted: 0xFFC and 0xFFE pass, 0xFFD and 0x7FC give a count of 0. The call returns 0 in
        // all four cases, so a caller has to look at the count.
        for (const Header& h : {Header{0xFFC005, 5}, Header{0xFFD005, 0}, Header{0x7FC005, 0}, Header{0xFFEFFF, 0xFFF}}) {
            panoramaProcessor().sendToHost(h.word);
            std::uint32_t count = 99;
            EXPECT_EQ(module.ReadBlockHeader(&count), 0);
            EXPECT_EQ(count, h.count) << std::hex << h.word;
        }
        ResultSink sink;
        module.panoramaSink = &sink;
        // Header count 6 means three data words, followed by a trailer. In each word the lower
        // twelve bits come before the upper value, and the first lower value (0x123) is left out,
        // which makes 2 x 3 - 1 = 5. In the last word 0x30 widens to 0x303, or 771, and is raised
        // to 782.
        for (std::uint32_t word : {0xFFC006u, 0xAB0123u, 0x104456u, 0x30E789u, 0u}) panoramaProcessor().sendToHost(word);
        module.ReadPanoramaBlock();
        ASSERT_EQ(sink.spectra.size(), 1u);
        const PanoramaDataMsg& block = sink.spectra[0];
        ASSERT_EQ(block.count, 5) << "a block of 3 data words gives 5 values";
        EXPECT_EQ(std::vector<std::int16_t>(block.values, block.values + 5),
                  (std::vector<std::int16_t>{0xABA, 0x456, 782, 0x789, 782}))
            << "upper values widen their top byte (0x10 gives 0x101); values below 782 are raised";
        EXPECT_EQ(block.span, 1'000'000u);
        // The sink is local to this lambda while the module belongs to the fixture, so the pointer
        // is cleared before the sink goes away.
        module.panoramaSink = nullptr;
    });
}

TEST_F(PanoramaDdcTest, AHeaderAnnouncingMoreThanTheBufferHoldsIsCutAtTheBuffer) {
    inReceiver([&] {
        bringUp();
        ResultSink sink;
        module.panoramaSink = &sink;
        panoramaProcessor().sendToHost(0xFFCFFF);  // 4095 values: 2047 data words
        // All 2047 words are queued although the buffer takes 1229 values. The reader has to drain
        // the rest, or the next header would be read from the middle of this block.
        for (std::uint32_t w = 0; w < 2047; ++w) panoramaProcessor().sendToHost(0x400000 | (w & 0xFFF));
        panoramaProcessor().sendToHost(0);
        module.ReadPanoramaBlock();
        ASSERT_EQ(sink.spectra.size(), 1u) << "the stream stays in step: the trailer follows the data";
        EXPECT_EQ(sink.spectra[0].count, 1229);
        EXPECT_EQ(panoramaProcessor().wordsWaiting(), 0u);
        module.panoramaSink = nullptr;
    });
}

TEST_F(PanoramaDdcTest, TheStreamShowsTheCarriersAtTheirBins) {
    inReceiver([&] {
        bringUp();
        ASSERT_EQ(module.SetSpan(16), 0);
        ResultSink sink;
        streamTo(sink, 500);
        ASSERT_GE(sink.spectra.size(), 5u);
        const PanoramaDataMsg& block = sink.spectra.back();
        ASSERT_EQ(block.count, 1229);
        // Index k lies at (k - 614) x 1 MHz / 1228 from the centre.
        const auto binOf = [](double offsetHz) { return static_cast<int>(std::lround(614 + offsetHz * 1228 / 1e6)); };
        const auto strongest = std::max_element(block.values, block.values + block.count) - block.values;
        EXPECT_EQ(strongest, binOf(200'000));
        // Block values are tenths of a decibel plus 1030, so 50 dBuV is 1530. The tolerance of 16
        // is one step of the values that are sent as a single byte.
        EXPECT_NEAR(block.values[binOf(200'000)], 500 + 1030, 16);
        EXPECT_NEAR(block.values[binOf(-300'000)], 300 + 1030, 16);
        EXPECT_LT(block.values[binOf(-100'000)], 1030);
        ASSERT_EQ(module.StopFlow(), 0);
        EXPECT_EQ(module.streamState, StreamState::stopped);
        const std::size_t blocks = sink.spectra.size();
        serveMessages(500);
        EXPECT_EQ(sink.spectra.size(), blocks) << "no block after the stop";
    });
}

TEST_F(PanoramaDdcTest, TheLevelOverTheSpanWithTheStreamStartedAndStoppedForIt) {
    inReceiver([&] {
        bringUp();
        ASSERT_EQ(module.SetSpan(16), 0);
        std::uint32_t value = 0;
        ASSERT_EQ(module.MeasureLevel(&value), 0);
        // The 30 dBuV carrier adds 1 % of the power, about 0.04 dB, and the noise over 1 MHz
        // reaches only 10 dBuV, so the sum stays within 3 tenths of the strong carrier.
        EXPECT_NEAR(static_cast<double>(value), 500 + 1030, 3) << "the 50 dBuV carrier dominates the span";
        // The measurement started the stream for itself, so it must also leave it stopped, as it
        // found it.
        EXPECT_EQ(module.streamState, StreamState::stopped);
    });
}

TEST_F(PanoramaDdcTest, AHungProcessorTimesTheLevelOutWithinSecondsNotHours) {
    inReceiver([&] {
        bringUp();
        panoramaProcessor().stallProgram();
        // Sets the starting state explicitly: from stopped, MeasureLevel() has to start the stream
        // itself and then wait for a word that does not come.
        module.streamState = StreamState::stopped;
        const std::uint64_t start = ose::host::now_us();
        std::uint32_t value = 0;
        EXPECT_EQ(module.MeasureLevel(&value), DspStatus::noWordReceived);
        EXPECT_LT(ose::host::now_us() - start, 6'000'000u);
    });
}

TEST_F(PanoramaDdcTest, TheWatchdogMarksAHungProcessorAndTheNextSettingRecoversIt) {
    inReceiver([&] {
        bringUp();
        ASSERT_EQ(module.SetSpan(16), 0);
        ResultSink sink;
        // Blocks must have arrived first, because the watchdog's 40 s run from the last one.
        streamTo(sink, 1000);
        ASSERT_FALSE(sink.spectra.empty());
        panoramaProcessor().stallProgram();
        taken();
        serveMessages(39'000);
        EXPECT_EQ(module.streamState, StreamState::streaming) << "not yet: 40 s after the last block";
        // Brings the silence to about 41 s, just past the limit. The module then marks the stream
        // as hung, sends one command and switches its partner off.
        serveMessages(2'000);
        EXPECT_EQ(module.streamState, StreamState::hung);
        EXPECT_EQ(taken(), (Taken{{1, 0x80000}}));
        EXPECT_EQ(partner.active, 0);
        const std::size_t blocks = sink.spectra.size();
        // Any recovery work is done inside this setting call: the partner is switched on and reset
        // again, and the stream is left stopped, so it has to be started anew.
        ASSERT_EQ(module.SetSpan(15), 0);
        EXPECT_EQ(partner.active, 1);
        EXPECT_EQ(partner.resetPulses, 2u);
        EXPECT_EQ(module.streamState, StreamState::stopped);
        streamTo(sink, 1000);
        EXPECT_GT(sink.spectra.size(), blocks) << "the stream runs again";
        // Span 15 is 500 kHz, so the setting that triggered the recovery also took effect and was
        // not lost in the restart.
        EXPECT_EQ(sink.spectra.back().span, 500'000u);
        module.StopFlow();
    });
}

}  // namespace
}  // namespace modules::testing
