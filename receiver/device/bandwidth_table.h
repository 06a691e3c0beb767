#pragma once
// A table of selectable bandwidths over a constant row table, ordered from
// the narrowest to the widest: the IF bandwidths and the IF panorama spans.
// The board start-up builds the two tables and publishes them before the
// receiver object is initialised; the receiver object reads the first and
// the last rows for the limits of the bandwidth and span parameters. The
// receiver application asks the tables the rest of its questions.

#include <cstdint>
#include <span>

namespace receiver {

struct BandwidthRow {
    std::int32_t index;      // selection index, equal to the row's position
    std::int32_t bandwidth;  // Hz
    std::int32_t time;       // default measurement time in us, every demodulation but FM
    std::int32_t timeFm;     // default measurement time in us with FM
    std::int32_t levelCorrection;  // 10 x log10(bandwidth in Hz), in 0.1 dB
};

class CBandwidthTable {
public:
    virtual ~CBandwidthTable() = default;

    void SetRows(std::span<const BandwidthRow> rows) { rows_ = rows; }

    virtual std::int32_t FirstIndex() const { return rows_.front().index; }
    virtual std::int32_t LastIndex() const { return rows_.back().index; }
    virtual std::int32_t MinBandwidth() const { return rows_.front().bandwidth; }
    virtual std::int32_t MaxBandwidth() const { return rows_.back().bandwidth; }

private:
    std::span<const BandwidthRow> rows_;
};

// The published tables; null until the board start-up publishes them.
extern const CBandwidthTable* IfBandwidthTable;
extern const CBandwidthTable* IfPanoramaSpanTable;

}  // namespace receiver
