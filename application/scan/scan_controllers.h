#pragma once
// The scan controllers the receiver application creates and owns, as far
// as they are built: active objects attached to the application's process
// (the fixed-frequency, frequency, memory, digital and list scans) and the
// plain fast-level scan. The digital scan places the receive frequency's
// marker on its 190-column graph; scanning itself comes with the scans.

#include <cstdint>

#include "receiver/runtime/generic.h"

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace application {

// The run of an operating mode as far as it is built: it is started
// afresh, continued or stopped, and is either idle or not.
class CScanRun : public receiver::CGeneric {
public:
    virtual void Start() { running_ = true; }
    virtual void Continue() { running_ = true; }
    virtual void Stop() { running_ = false; }
    bool IsIdle() const { return !running_; }

private:
    bool running_ = false;
};

class CFixedFreqScan : public CScanRun {};
class CFreqScan : public CScanRun {};
class CMemScan : public CScanRun {};
class CListScan : public CScanRun {};
class CFastLevelScan {};

// The column of the digital scan's graph that stands for the marker when
// the frequency lies off the graph.
inline constexpr std::int32_t kOffGraphColumn = 190;

class CDigitalScan : public CScanRun {
public:
    CDigitalScan(receiver::CDevice& device, receiver::CReceiverListener& application)
        : device_(device), application_(application) {}

    // The column of `frequency` between start and stop (0 to 189), or the
    // off-graph column outside them.
    static std::int32_t FrequencyToColumn(std::uint32_t start, std::uint32_t stop, std::uint32_t frequency);
    // Moves the marker to the receive frequency over the device's scan
    // range and answers its column.
    std::int32_t SetMarkerFrequency(std::uint32_t frequency);

private:
    receiver::CDevice& device_;
    receiver::CReceiverListener& application_;
};

}  // namespace application
