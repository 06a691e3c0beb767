#pragma once
// A table of selectable bandwidths over a constant row table, ordered from
// the narrowest to the widest: the IF bandwidths and the IF panorama spans.
// The board start-up builds the two tables and publishes them before the
// receiver object is initialised; the receiver object reads the first and
// the last rows for the limits of the bandwidth and span parameters. The
// receiver application asks the tables the rest of its questions.

#include <cstdint>
#include <span>

#include "receiver/status_record.h"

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
    // The bandwidth of the row with `index`; {35, 7} ("Bandwidth not
    // installed") and 0 when no row has it.
    virtual std::int32_t GetBandwidth(std::int32_t index, StatusRecord* status) const;
    // The index of the next wider row; at the widest row its own index with
    // {35, 3} ("Value too high"), for an index no row has {35, 7}.
    virtual std::int32_t NextUp(std::int32_t index, StatusRecord* status) const;
    // The index of the next narrower row; at the narrowest row its own
    // index with {35, 2} ("Value too low"), for an index no row has {35, 7}.
    virtual std::int32_t NextDown(std::int32_t index, StatusRecord* status) const;

private:
    // The position of the row with `index`, or none.
    std::ptrdiff_t positionOf(std::int32_t index) const;
    std::int32_t step(std::int32_t index, std::ptrdiff_t by, std::uint8_t limitText, StatusRecord* status) const;

    std::span<const BandwidthRow> rows_;
};

// The published tables; null until the board start-up publishes them.
extern const CBandwidthTable* IfBandwidthTable;
extern const CBandwidthTable* IfPanoramaSpanTable;

}  // namespace receiver
