// The trace analysis holds the newest spectrum of the stream it attaches
// to.

#include <array>

#include "application/measurement/trace_analysis.h"
#include "dsp/dsp_fixture.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/dsp/panorama_ddc.h"

namespace modules::testing {
namespace {

// The simulated aerial carries a weak noise floor and one AM carrier at 100 MHz, so the spectrum
// has a single clear peak to look for.
class MeasurementReceiversTest : public DspTest {
protected:
    MeasurementReceiversTest() : DspTest("noise -20 dBuV in 1 kHz\ncarrier 100 MHz level 45 dBuV am 50 %\n") {}
};

TEST_F(MeasurementReceiversTest, TheAnalysisHoldsTheNewestSpectrumUntilDetached) {
    inReceiver([&] {
        CIfPanorama partner;
        CIfPanoramaDdc module;
        start(partner);
        start(module);
        module.Initialize(&partner);
        application::CTraceAnalysis analysis(module);
        // The base class's Attach is named in full because the analysis has an Attach of its own,
        // called next, which starts the stream. The process is attached first so that the blocks
        // have a receiver.
        analysis.receiver::CGeneric::Attach(ose::current_process());
        analysis.Attach(20);
        serveMessages(300);
        EXPECT_TRUE(analysis.attached());
        EXPECT_GE(analysis.blocks(), 3u);
        ASSERT_NE(analysis.panorama(), nullptr);
        EXPECT_EQ(analysis.panorama()->count, 1229);
        const std::int16_t* top = std::max_element(analysis.panorama()->values, analysis.panorama()->values + 1229);
        // With 1229 values the middle index is (1229 - 1) / 2 = 614.
        EXPECT_EQ(top - analysis.panorama()->values, 614) << "the carrier at the centre";
        analysis.Detach();
        // Counted after Detach, so a block that still arrived during the second serving would show
        // as a difference.
        const std::uint32_t blocks = analysis.blocks();
        serveMessages(300);
        EXPECT_EQ(analysis.blocks(), blocks);
        EXPECT_EQ(module.streamState, StreamState::stopped);
        // The held block belongs to the process, which frees it here.
        ose::Signal* held = receiver::signalOf(const_cast<PanoramaDataMsg*>(analysis.panorama()));
        ose::free_buf(&held);
    });
}

}  // namespace
}  // namespace modules::testing
