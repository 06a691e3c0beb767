#pragma once
// The digital scan of operating mode DSCAN: it measures the level over its
// range and shows it as a 190-column graph, and hands every measured point
// to the receiver object's trace report for the sessions and datagrams.
// Speed 0 steps the receiver channel by channel (half the bandwidth apart,
// each level a one-value block, the blocks collected and sent at most every
// 30 ms); speeds 1 to 3 sweep the range in the segments the hardware plans,
// each segment's levels arriving in blocks of up to 900.
//
// The scan never holds on a signal: the measurement view hands it the
// lowest level at each channel or segment end, which steps it on, and the
// blocks go to OnTrace. The graph spreads the sweep's points over the 190
// columns (several points share a column and show their highest, or one
// point fills several), keeps the highest per column across sweeps in
// maximum hold, shows the difference to a stored reference in DIFF mode
// and adds the antenna factor per column.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "application/base/interval_record.h"
#include "application/scan/frequency_scan.h"

namespace modules {
class CRxHardware;
struct TraceDataMsg;
}  // namespace modules

namespace application {

class AntennaTableSource;

inline constexpr std::int32_t kGraphColumns = 190;
// The column of the graph that stands for "off the graph".
inline constexpr std::int32_t kOffGraphColumn = 190;
inline constexpr std::int16_t kGraphFloor = -120;
inline constexpr std::int16_t kGraphCeiling = 250;

namespace DscanTraceMode {
inline constexpr std::int16_t zoom = 0;
inline constexpr std::int16_t diff = 1;
}  // namespace DscanTraceMode

namespace DscanAverage {
inline constexpr std::int16_t maximumHold = 0;
inline constexpr std::int16_t clearWrite = 1;
}  // namespace DscanAverage

class CDigitalScan : public CFreqScan {
public:
    CDigitalScan();
    ~CDigitalScan() override;
    void SetParts(modules::CRxHardware& hardware, const AntennaTableSource& antennas);

    void OnTrace(const void* block) override;
    bool Begin() override;
    bool NextStep() override;
    bool IsRestartNeeded() override { return true; }
    void NotifyStopped() override;
    void ReportCycleEnd() override {}
    void ReportStep(std::int16_t) override {}

    virtual void SetDiffMode(std::int16_t mode);
    virtual void ClearTrace(std::int16_t averageType);
    // The frequency of the highest column (the middle of its run), 0 when
    // every column is at the floor.
    virtual std::uint32_t FindMaximum();
    // The frequency of the next peak above `frequency` at or above
    // `minimum` dB, from the graph's start again after the last; 0 for none.
    virtual std::uint32_t FindNextPeak(std::uint32_t frequency, std::int32_t minimum);
    virtual void ClearAll();
    // Moves the marker to the receive frequency and answers its column
    // (the off-graph column outside the scan's range).
    virtual std::int32_t SetMarkerFrequency(std::uint32_t frequency);
    // The column of `frequency` between start and stop (0 to 189), or the
    // off-graph column outside them.
    static std::int32_t FrequencyToColumn(std::uint32_t start, std::uint32_t stop, std::uint32_t frequency);

    std::int16_t diffMode() const { return diffMode_; }
    std::int16_t averageType() const { return averageType_; }
    std::int16_t liveColumn(std::int32_t c) const { return liveTrace_[static_cast<std::size_t>(c)]; }
    std::uint32_t columnFrequency(std::int32_t c) const { return columnFrequency_[static_cast<std::size_t>(c)]; }
    std::uint64_t step() const { return step_; }

private:
    // One block's points: all of them, and those that passed the squelch.
    struct PointLists {
        std::vector<std::uint32_t> frequencies;
        std::vector<std::int16_t> channels, levels, fieldStrengths;
        std::int32_t count = 0;
        void Add(std::uint32_t frequency, std::int16_t channel, std::int16_t level, std::int16_t fieldStrength);
    };

    void SetUpReference(bool atBegin);
    bool StartSegment();
    void TuneFirstChannel();
    void RestartColumns();
    std::int32_t StartingError() const;
    std::int32_t Factor(std::uint32_t frequency) const;
    // Emits the columns from the next one owed up to `column_` - 1 from the
    // pending peak.
    void EmitOwedColumns();
    void CorrectAndStore(std::int32_t first, std::int32_t end);
    void SendPoints(bool withFieldStrength);
    std::int32_t GraphValue(std::int32_t c) const;
    std::int32_t StartColumnOf(std::uint32_t frequency) const;
    std::int32_t FindPeakFrom(std::int32_t from, std::int32_t lastSlope, std::int32_t minimum) const;
    std::uint32_t RunMiddle(std::int32_t first) const;
    void WriteWholeTrace(const std::array<std::int16_t, kGraphColumns>& values);

    modules::CRxHardware* hardware_ = nullptr;
    const AntennaTableSource* antennas_ = nullptr;
    static constexpr std::uint32_t kSweepTimeBase = 1'000'000;
    std::int32_t column_ = 0;
    std::int32_t emitted_ = 0;  // the next column to emit
    std::int32_t columnError_ = 0;
    std::int32_t peakLevel_ = -1200;
    std::uint32_t peakFrequency_ = 0;
    bool cycleEnded_ = false;
    bool overloadSeen_ = false;
    bool finished_ = false;
    std::array<std::int16_t, kGraphColumns> liveTrace_{};
    std::array<std::int16_t, kGraphColumns> referenceTrace_{};
    std::array<std::int16_t, kGraphColumns> shown_{};
    std::int16_t diffMode_ = DscanTraceMode::zoom;
    std::array<std::uint32_t, kGraphColumns> columnFrequency_{};
    std::array<std::uint8_t, kGraphColumns> columnCorrected_{};
    std::unique_ptr<PointLists> all_;
    std::unique_ptr<PointLists> squelched_;
    std::unique_ptr<modules::TraceDataMsg> ownBlock_;
    bool stepped_ = true;
    IntervalRecord sendGate_;
    std::uint64_t tuneFrequency_ = 0;
    std::int16_t averageType_ = DscanAverage::clearWrite;
    bool firstChannel_ = false;
};

}  // namespace application
