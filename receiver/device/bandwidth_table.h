#pragma once
// A table of selectable bandwidths over a constant row table, ordered from
// the narrowest to the widest: the IF bandwidths and the IF panorama spans.
// The board start-up builds the two tables and publishes them before the
// receiver object is initialised; the receiver object reads the first and
// the last rows for the limits of the bandwidth and span parameters. The
// receiver application, the hardware drivers and the remote control ask the
// tables the rest of their questions.
//
// Operations that can fail write a status record given by the caller and
// leave it untouched on success; none of them changes the table.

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

    // The bandwidth of the row with `index`; 1 with {35, 7} ("Bandwidth
    // not installed") when no row has it.
    virtual std::int32_t GetBandwidth(std::int32_t index, StatusRecord* status) const;
    // The index of the row that `bandwidth` (Hz) selects: a row within a
    // quarter of its own bandwidth, the nearer of two such neighbours, a tie
    // to the narrower one. -1 with {35, 7} when no row fits.
    virtual std::int32_t FindNearest(StatusRecord* status, std::int32_t bandwidth) const;
    // The level correction of the row with `index` in 0.1 dB; 1 with
    // {35, 7} when no row has it.
    virtual std::int32_t GetLevelCorrection(std::int32_t index, StatusRecord* status) const;
    // The default measurement time in us of the row with `index` for a
    // demodulation (0 is FM). An index no row has answers the widest row's.
    virtual std::int32_t GetParameter(std::int32_t demodulation, std::int32_t index) const;
    virtual std::int32_t FirstIndex() const { return rows_.front().index; }
    virtual std::int32_t LastIndex() const { return rows_.back().index; }
    virtual std::int32_t MinBandwidth() const { return rows_.front().bandwidth; }
    virtual std::int32_t MaxBandwidth() const { return rows_.back().bandwidth; }
    // The index of the next wider row; at the widest row, and for an index
    // no row has, its own index with {35, 3} ("Value too high").
    virtual std::int32_t NextUp(std::int32_t index, StatusRecord* status) const;
    // The index of the next narrower row; at the narrowest row its own
    // index with {35, 2} ("Value too low"). An index no row has steps down
    // from past the widest row: the widest row's index, without error.
    virtual std::int32_t NextDown(std::int32_t index, StatusRecord* status) const;
    // The position of the first row with `index`; the row count when none.
    virtual std::size_t PositionOf(std::int32_t index) const;

private:
    const BandwidthRow* rowOf(std::int32_t index, StatusRecord* status) const;

    std::span<const BandwidthRow> rows_;
};

// The published tables; null until the board start-up publishes them.
extern const CBandwidthTable* IfBandwidthTable;
extern const CBandwidthTable* IfPanoramaSpanTable;

}  // namespace receiver
