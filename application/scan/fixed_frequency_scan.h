#pragma once
// The measurement of operating mode CW: one step at the set frequency. In
// continuous measurement mode a start gives one measurement (the IF signal
// processor measures by itself; the level is read at once) and shows the
// scan as running meanwhile; in periodic mode the measurement repeats, each
// result starting the next, with the automatic attenuator, the squelch and
// the AFC acting between two, until it is stopped.

#include <cstdint>

#include "application/scan/scan_base.h"

namespace application {

// Below this explicit measurement time a pause separates two periodic
// measurements.
inline constexpr std::uint32_t kShortestMeasurementUs = 1000;

class CFixedFreqScan : public CScanBase {
public:
    bool Begin() override;
    bool NextStep() override;
    bool IsRestartNeeded() override { return true; }
    void NotifyRunning() override;
    void NotifyStopped() override;

private:
    bool Periodic() const;
};

}  // namespace application
