#pragma once
// What the scans and the measurement view ask of the receiver application
// besides its receiver-interface operations: the measurement control's
// steps and the notices of a scan that runs, holds on a signal or stops.
// The application implements it; the scans' tests fake it.

namespace application {

class ApplicationControl {
public:
    virtual ~ApplicationControl() = default;

    // Publishes the present level, offset and field strength and runs the
    // loops that act on them.
    virtual void RefreshMeasurement() = 0;
    // Starts a new level measurement of the IF signal processor.
    virtual void RestartMeasurement() = 0;
    virtual void UpdateAfc() = 0;
    virtual void UpdateAttenuator() = 0;
    virtual void UpdateSquelchGate() = 0;
    virtual void UpdateSquelchLine() = 0;

    virtual void OnScanSignal() = 0;
    virtual void OnScanRunning() = 0;
    virtual void OnScanStopped() = 0;
    // Sends the fast level results the IF signal processor still holds.
    virtual void FlushFastLevelResults() = 0;
};

}  // namespace application
