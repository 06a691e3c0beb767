#pragma once
// The scan controllers the receiver application creates and owns: the
// fixed-frequency, frequency and memory scans on the common controller,
// the list and fast-level runs, and, as far as it is built, the digital
// scan, which places the receive frequency's marker on its 190-column
// graph and otherwise only notes whether it runs.

#include <cstdint>

#include "application/scan/fixed_frequency_scan.h"
#include "application/scan/frequency_scan.h"
#include "application/scan/list_scan.h"
#include "application/scan/memory_scan.h"
#include "application/scan/scan_states.h"
#include "receiver/runtime/generic.h"

namespace application {

// The column of the digital scan's graph that stands for the marker when
// the frequency lies off the graph.
inline constexpr std::int32_t kOffGraphColumn = 190;

class CDigitalScan : public CFreqScan {
public:
    // The column of `frequency` between start and stop (0 to 189), or the
    // off-graph column outside them.
    static std::int32_t FrequencyToColumn(std::uint32_t start, std::uint32_t stop, std::uint32_t frequency);
    // Moves the marker to the receive frequency over the device's scan
    // range and answers its column.
    std::int32_t SetMarkerFrequency(std::uint32_t frequency);

    // As far as the digital scan is built it sweeps nothing: a start or a
    // continue marks it running, a stop idle, and results are ignored.
    void HandleEvent(std::int32_t event) override;

    // The trace's settings and searches as far as they are built: the
    // modes are kept, and no trace is held yet, so a search finds nothing
    // (answers 0).
    virtual void SetDiffMode(std::int16_t mode) { diffMode_ = mode; }
    virtual void ClearTrace(std::int16_t averageType) { averageType_ = averageType; }
    virtual std::uint32_t FindMaximum() { return 0; }
    virtual std::uint32_t FindNextPeak(std::uint32_t, std::int32_t) { return 0; }
    std::int16_t diffMode() const { return diffMode_; }
    std::int16_t averageType() const { return averageType_; }

private:
    std::int16_t diffMode_ = 0;
    std::int16_t averageType_ = 0;
};

}  // namespace application
