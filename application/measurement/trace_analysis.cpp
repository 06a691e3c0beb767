/*
 * Panorama spectra are corrected, published and kept for the marker searches. While attached, each
 * block passes from HandleSignal through ProcessPanorama and then becomes the held block, which
 * the searches and the noise estimate read. Values are in 0.1 dB and search levels in whole dB,
 * and positions are turned into frequency offsets only at the end of a search.
 */
#include "application/measurement/trace_analysis.h"

#include <algorithm>

#include "application/measurement/whole_db.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/panorama_ddc.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kHysteresis = 7;  // 0.1 dB
// With the 200 bins of the histogram, one per dB, this covers -60 to 139 dB.
constexpr std::int32_t kLowestBinDb = -60;
constexpr std::int32_t kNoiseAboveMedianDb = 10;
constexpr std::int32_t kNoSpectrumNoiseDb = -60;

}  // namespace

void CompressSpectrum(const std::int16_t* values, std::int32_t count, std::int32_t floor, std::int32_t width,
                      std::int32_t* columns) {
    if (count <= 0) return;
    // The whole part of width / count goes to each value, and the remainder is spread by the error
    // sum, which adds a column whenever it reaches count. Five values on two columns give 0
    // remainder 2: the sum runs 2, 4, 6, so the first three values share column 0 and the last two
    // column 1. Four values on six columns get 1, 2, 1 and 2 columns. The last value always ends
    // exactly at width.
    const std::int32_t perValue = width / count;
    const std::int32_t remainder = width - count * perValue;
    std::int32_t column = 0;
    std::int32_t last = 0;
    std::int32_t error = 0;
    std::int32_t peak = floor;
    for (std::int32_t i = 0; i < count; ++i) {
        peak = std::max<std::int32_t>(peak, values[i]);
        column += perValue;
        error += remainder;
        if (error >= count) {
            error -= count;
            ++column;
        }
        // No column is complete yet, so the peak goes on gathering values.
        if (column <= last) continue;
        std::fill(columns + last, columns + column, ToWholeDb(peak));
        last = column;
        peak = floor;
    }
}

CTraceAnalysis::~CTraceAnalysis() {
    // Another sink may have been set meanwhile; that one is left in place.
    if (source_.panoramaSink == this) source_.panoramaSink = nullptr;
}

void CTraceAnalysis::SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                                   modules::CRxHardware& hardware) {
    device_ = &device;
    application_ = &application;
    hardware_ = &hardware;
}

void CTraceAnalysis::Attach(std::int32_t tracesPerSecond) {
    // A repeated call does not change the rate; that takes a Detach first.
    if (attached_) return;
    if (source_.StartFlow(this, tracesPerSecond) == 0) source_.RequestBlock();
    attached_ = true;
}

void CTraceAnalysis::Detach() {
    if (!attached_) return;
    source_.StopFlow();
    attached_ = false;
}

// A block kept is not handed to the disposal; the one it replaces is. The
// count is the sender's word: no more than the block holds.
std::int32_t CTraceAnalysis::HandleSignal(receiver::CGenericMessage* message) {
    // Blocks that arrive after Detach also go to the base class, which disposes of them.
    if (receiver::messageNumberOf(message->signalNumber) != modules::SIG_PANORAMA_DATA || !attached_) {
        return CGeneric::HandleSignal(message);
    }
    ++blocks_;
    auto* block = static_cast<modules::PanoramaDataMsg*>(message);
    block->count = std::clamp<std::int32_t>(block->count, 0, static_cast<std::int32_t>(modules::kPanoramaValues));
    ProcessPanorama(*block);
    // The held pointer is replaced before the old block is disposed of, so it never points to a
    // freed one. The first block replaces nothing, and 1 is answered directly.
    modules::PanoramaDataMsg* previous = panorama_;
    panorama_ = block;
    return previous == nullptr ? 1 : CGeneric::HandleSignal(previous);
}

void CTraceAnalysis::ProcessPanorama(modules::PanoramaDataMsg& block) {
    if (hardware_ != nullptr) {
        const auto correction = static_cast<std::int16_t>(hardware_->GetPanoramaLevelCorrection());
        for (std::int32_t i = 0; i < block.count; ++i) {
            // The correction is made in place, so the reports, the compressed traces and the later
            // searches see the same values.
            block.values[i] = static_cast<std::int16_t>(block.values[i] - correction);
        }
    }
    if (device_ == nullptr) return;
    receiver::CDevice& device = *device_;
    std::array<std::int32_t, kPanoramaColumnsWide> wide{};
    const bool wideWanted = device.GetIfpanTrace127Enable() == 1 && block.count > 0;
    if (wideWanted) CompressSpectrum(block.values, block.count, floor_, kPanoramaColumnsWide, wide.data());
    const std::int32_t span = device.GetSpanFlag() == 0 ? 0 : static_cast<std::int32_t>(block.span);
    device.ReportPanorama(block.count, reinterpret_cast<std::intptr_t>(block.values), span, application_);
    if (wideWanted) device.StoreIfpanTrace127(wide.data(), 0, kPanoramaColumnsWide);
    // No values leave the narrow trace as it was.
    if (device.GetIfpanTrace63Enable() == 1 && block.count > 0) {
        std::array<std::int32_t, kPanoramaColumnsNarrow> narrow{};
        CompressSpectrum(block.values, block.count, floor_, kPanoramaColumnsNarrow, narrow.data());
        device.StoreIfpanTrace63(narrow.data(), 0, kPanoramaColumnsNarrow);
    }
}

// No block and an empty block both count as 0, which spares the searches a separate null check.
std::int32_t CTraceAnalysis::HeldCount() const { return panorama_ == nullptr ? 0 : panorama_->count; }

// A spectrum of one value has it at the centre.
std::int64_t CTraceAnalysis::OffsetOf(std::int32_t index) const {
    const std::int32_t count = panorama_->count;
    if (count < 2) return 0;
    // An even count takes the lower of its two middle values as centre. With 5 values and a span
    // of 1000, index 4 lies at 2 * 1000 / 4 = 500 and index 0 at -500. A block must be held.
    const std::int32_t centre = (count - 1) / 2;
    return std::int64_t{index - centre} * panorama_->span / (count - 1);
}

std::int32_t CTraceAnalysis::FindPeak(std::int32_t from, std::int32_t to) {
    const std::int32_t count = HeldCount();
    if (count == 0 || from < 0 || to < 0 || from >= count || to >= count) return kNoPeak;
    const std::int16_t* values = panorama_->values;
    const std::int32_t step = from < to ? 1 : -1;
    std::int32_t top = from;
    // The bound to + step includes the last index in either direction. The strict comparison keeps
    // the first of equal peaks, counted from the start index.
    for (std::int32_t i = from; i != to + step; i += step) {
        if (values[i] > values[top]) top = i;
    }
    // The end of the plateau is sought so that the middle of a flat top is answered. Offsets of 0
    // and 100 give 50.
    std::int32_t end = top;
    while (end != to && values[end + step] >= values[top]) end += step;
    return static_cast<std::int32_t>((OffsetOf(top) + OffsetOf(end)) / 2);
}

// With nothing held the second index is -1, and FindPeak answers kNoPeak.
std::int32_t CTraceAnalysis::FindPeakAll() { return FindPeak(0, HeldCount() - 1); }

// From the centre, the signal there is left (below T - 0.7 dB), the gap
// crossed (up to T + 0.7 dB), and the highest point of the next signal
// above T taken, with the middle of its plateau.
std::int32_t CTraceAnalysis::FindSidePeak(std::int32_t level, std::int32_t direction) {
    const std::int32_t count = HeldCount();
    if (count == 0) return kNoPeak;
    const std::int16_t* values = panorama_->values;
    // For a level of 20 dB the threshold is 200: the centre signal is left below 193, the next one
    // begins at 207, and its peak is sought while values stay at 200 or more.
    const std::int32_t threshold = 10 * level;
    const auto inside = [count](std::int32_t i) { return i >= 0 && i < count; };
    std::int32_t i = (count - 1) / 2;
    while (inside(i) && values[i] >= threshold - kHysteresis) i += direction;
    while (inside(i) && values[i] < threshold + kHysteresis) i += direction;
    // The edge was reached before another signal rose far enough.
    if (!inside(i)) return kNoPeak;
    std::int32_t top = i;
    // The search ends at the first value below the threshold, so a higher signal farther out does
    // not count.
    for (; inside(i) && values[i] >= threshold; i += direction) {
        if (values[i] > values[top]) top = i;
    }
    std::int32_t plateau = top;
    while (inside(plateau + direction) && values[plateau + direction] == values[top]) plateau += direction;
    return static_cast<std::int32_t>((OffsetOf(top) + OffsetOf(plateau)) / 2);
}

std::int32_t CTraceAnalysis::FindLowerPeak(std::int32_t level) { return FindSidePeak(level, -1); }

std::int32_t CTraceAnalysis::FindUpperPeak(std::int32_t level) { return FindSidePeak(level, 1); }

// The margin above the median is already part of NoiseLevel.
std::int32_t CTraceAnalysis::FindLowerPeakAboveNoise() { return FindLowerPeak(NoiseLevel()); }

std::int32_t CTraceAnalysis::FindUpperPeakAboveNoise() { return FindUpperPeak(NoiseLevel()); }

std::int32_t CTraceAnalysis::NoiseLevel() {
    if (panorama_ == nullptr) return kNoSpectrumNoiseDb;
    const std::int32_t count = panorama_->count;
    const auto bins = static_cast<std::int32_t>(histogram_.size());
    histogram_.fill(0);
    for (std::int32_t i = 0; i < count; ++i) {
        // Values outside the range are counted in the first or last bin, which keeps the index
        // valid.
        ++histogram_[static_cast<std::size_t>(
            std::clamp(ToWholeDb(panorama_->values[i]) - kLowestBinDb, 0, bins - 1))];
    }
    std::int32_t bin = bins - 1;
    // Bins are added from the loudest down until more than half the values are covered. For 0, 1,
    // 2, 30 and 40 dB the limit is 2, so the loop stops at the 2 dB bin and the answer is 12. An
    // empty block runs down to bin -1 and gives -51.
    for (std::int32_t sum = 0; bin >= 0; --bin) {
        sum += histogram_[static_cast<std::size_t>(bin)];
        if (sum > count * 50 / 100) break;
    }
    return bin + kLowestBinDb + kNoiseAboveMedianDb;
}

}  // namespace application
