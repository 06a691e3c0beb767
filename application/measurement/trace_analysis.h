#pragma once
// The receiver application's trace analysis, as far as it is built: the
// active object that consumes the IF panorama's spectra. Attached, it has
// the panorama's down-converter stream to it and holds the newest block
// (freeing the one it held before); detached, it stops the stream and
// frees what arrives. The block it holds belongs to its process, which
// frees it when it ends. It reaches the down-converter it is given
// directly; the application, when it is built, attaches it through the
// receiver hardware controller. It keeps the display's lower edge and
// range for the application. The marker searches answer "no peak" and the
// spectrum is not yet published: both come with the analysis itself.

#include <cstdint>

#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"

namespace modules {
class CIfPanoramaDdc;
}

namespace application {

// A search's answer when it found nothing.
inline constexpr std::int32_t kNoPeak = static_cast<std::int32_t>(0x80000000u);

class CTraceAnalysis : public receiver::CGeneric {
public:
    explicit CTraceAnalysis(modules::CIfPanoramaDdc& source) : source_(source) {}
    // The down-converter outlives the analysis (the application that owns
    // it is made anew at each start): it stops delivering to it.
    ~CTraceAnalysis() override;

    // `tracesPerSecond` is the stream's rate (the application passes 20).
    void Attach(std::int32_t tracesPerSecond);
    void Detach();
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    bool attached() const { return attached_; }
    // The newest spectrum, or none.
    const modules::PanoramaDataMsg* panorama() const { return panorama_; }
    std::uint32_t blocks() const { return blocks_; }

    // Marker searches on the held spectrum: the offset in Hz of the peak
    // from the receive frequency, or kNoPeak.
    virtual std::int32_t FindPeakAll() { return kNoPeak; }
    virtual std::int32_t FindLowerPeakAboveNoise() { return kNoPeak; }
    virtual std::int32_t FindUpperPeakAboveNoise() { return kNoPeak; }
    virtual std::int32_t FindLowerPeak(std::int32_t) { return kNoPeak; }
    virtual std::int32_t FindUpperPeak(std::int32_t) { return kNoPeak; }

    // The display: its lower edge and its range, 0.1 dB.
    std::int32_t lowerEdge = 0;
    std::int32_t range = 0;

private:
    modules::CIfPanoramaDdc& source_;
    bool attached_ = false;
    modules::PanoramaDataMsg* panorama_ = nullptr;
    std::uint32_t blocks_ = 0;
};

}  // namespace application
