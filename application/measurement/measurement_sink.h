#pragma once
// The measurement side the scans talk to: an active object that starts and
// stops level measurements for the current scan and publishes and reports
// their results. CMeasurementView is the one the receiver has; the scans'
// tests fake it.

#include <cstdint>

#include "receiver/runtime/generic.h"

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace modules {
class CRxHardware;
}

namespace application {

class ApplicationControl;
class CScanBase;

class CMeasurementSink : public receiver::CGeneric {
public:
    virtual void StartMeasurement() = 0;
    // The last result to the reports of the sessions and datagrams, with
    // `present` telling whether it passed the squelch.
    virtual void ReportResult(std::int16_t present) = 0;
    virtual void StopMeasurement() = 0;
    // Marks the end of a scan cycle in the reports.
    virtual void ReportEndMarks() = 0;
    // The last result as the receiver's level, offset and field strength.
    virtual void PublishLevel() = 0;

    void SetScan(CScanBase* scan) { scan_ = scan; }
    CScanBase* scan() const { return scan_; }

protected:
    CScanBase* scan_ = nullptr;
};

}  // namespace application
