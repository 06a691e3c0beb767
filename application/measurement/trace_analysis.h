#pragma once
// The receiver application's trace analysis: the active object that
// consumes the IF panorama's spectra. Attached, it has the panorama's
// down-converter stream to it; each arriving spectrum is corrected to the
// receiver input in place, published (to the sessions and the datagrams,
// and compressed to the front panel's 127- and 63-column traces) and held
// in place of the one before, which is freed. Detached, it stops the
// stream and frees what arrives. The block it holds belongs to its
// process, which frees it when it ends.
//
// The marker searches work on the held spectrum and answer offsets from
// its centre, the receive frequency: the highest peak, and the next peak
// below or above the centre that stands out of the noise or above a level.

#include <array>
#include <cstdint>

#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"

namespace modules {
class CIfPanoramaDdc;
class CRxHardware;
}  // namespace modules

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace application {

// A search's answer when it found nothing.
inline constexpr std::int32_t kNoPeak = static_cast<std::int32_t>(0x80000000u);
// The front panel's compressed panorama traces.
inline constexpr std::int32_t kPanoramaColumnsWide = 127;
inline constexpr std::int32_t kPanoramaColumnsNarrow = 63;

// Compresses `count` values to `width` columns, each the highest of its
// values (starting from `floor`) in whole dB; several columns share a value
// when there are fewer values than columns. Nothing for a count of 0.
void CompressSpectrum(const std::int16_t* values, std::int32_t count, std::int32_t floor, std::int32_t width,
                      std::int32_t* columns);

class CTraceAnalysis : public receiver::CGeneric {
public:
    explicit CTraceAnalysis(modules::CIfPanoramaDdc& source) : source_(source) {}
    // The down-converter outlives the analysis (the application that owns
    // it is made anew at each start): it stops delivering to it.
    ~CTraceAnalysis() override;

    // Without them (the module tests) spectra are held uncorrected and
    // published nowhere.
    void SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                       modules::CRxHardware& hardware);

    // `tracesPerSecond` is the stream's rate (the application passes 20).
    virtual void Attach(std::int32_t tracesPerSecond);
    virtual void Detach();
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    bool attached() const { return attached_; }
    // The newest spectrum, or none.
    const modules::PanoramaDataMsg* panorama() const { return panorama_; }
    std::uint32_t blocks() const { return blocks_; }

    // Marker searches on the held spectrum: the offset in Hz of the peak
    // from the receive frequency, or kNoPeak.
    virtual std::int32_t FindPeakAll();
    virtual std::int32_t FindLowerPeakAboveNoise();
    virtual std::int32_t FindUpperPeakAboveNoise();
    // `level` in dB; the peak must pass it by 0.7 dB after the centre's
    // signal fell 0.7 dB below it.
    virtual std::int32_t FindLowerPeak(std::int32_t level);
    virtual std::int32_t FindUpperPeak(std::int32_t level);
    virtual void ProcessPanorama(modules::PanoramaDataMsg& block);
    // The peak between two indexes, `from` first.
    virtual std::int32_t FindPeak(std::int32_t from, std::int32_t to);
    // The spectrum's median in dB plus 10 dB; -60 without a spectrum.
    std::int32_t NoiseLevel();

    // The display: its lower edge and its range, 0.1 dB.
    std::int32_t lowerEdge = 0;
    std::int32_t range = 0;

private:
    // The offset in Hz of index `index` from the centre of the held block.
    std::int64_t OffsetOf(std::int32_t index) const;
    std::int32_t FindSidePeak(std::int32_t level, std::int32_t direction);
    std::int32_t HeldCount() const;

    modules::CIfPanoramaDdc& source_;
    receiver::CDevice* device_ = nullptr;
    receiver::CReceiverListener* application_ = nullptr;
    modules::CRxHardware* hardware_ = nullptr;
    bool attached_ = false;
    std::int32_t floor_ = -100;
    modules::PanoramaDataMsg* panorama_ = nullptr;
    std::uint32_t blocks_ = 0;
    std::array<std::int16_t, 200> histogram_{};
};

}  // namespace application
