#pragma once
// The three trace buffers of a session report their fill state as
// condition bits of the session's TRACe status register: for each trace
// its lowest bit means data available, the middle bit fill limit reached
// and the highest bit full (MTRACE bits 0 to 2, ITRACE 3 to 5, IFPAN 8 to
// 10). A remote controller can then wait for a service request instead of
// polling the buffers.

#include <array>
#include <cstdint>
#include <memory>

#include "receiver/runtime/ring_buffer.h"

namespace remote {

class CScpiStatus;

// Sets and clears bits of the status part's TRACe register.
void ReportTraceFill(CScpiStatus* status, std::uint16_t setBits, std::uint16_t clearBits);

// A ring whose six fill events become TRACe register updates.
template <typename Ring>
class TraceFillStatus : public Ring {
public:
    void SetStatusPart(CScpiStatus* status) { status_ = status; }

protected:
    explicit TraceFillStatus(std::uint16_t dataBit) : dataBit_(dataBit) {}

    void OnEmpty() override { ReportTraceFill(status_, 0, allBits()); }
    void OnNotEmpty() override { ReportTraceFill(status_, dataBit_, 0); }
    void OnAboveWatermark() override { ReportTraceFill(status_, limitBit(), 0); }
    void OnBelowWatermark() override { ReportTraceFill(status_, 0, limitBit()); }
    void OnFull() override { ReportTraceFill(status_, allBits(), 0); }
    void OnNotFull() override { ReportTraceFill(status_, 0, fullBit()); }

private:
    std::uint16_t limitBit() const { return static_cast<std::uint16_t>(dataBit_ << 1); }
    std::uint16_t fullBit() const { return static_cast<std::uint16_t>(dataBit_ << 2); }
    std::uint16_t allBits() const { return static_cast<std::uint16_t>(dataBit_ | limitBit() | fullBit()); }

    CScpiStatus* status_ = nullptr;
    std::uint16_t dataBit_;
};

inline constexpr std::uint32_t kTraceRecordCount = 2048;   // MTRACE and ITRACE
inline constexpr std::uint32_t kPanoramaValueCount = 1229;  // IFPAN
inline constexpr std::uint32_t kLargestMeasurementRecord = 32;

// MTRACE: measurement records of the selected functions (2 to 32 bytes),
// in a heap area large enough for 2048 of the largest.
class CTraceBufferStatus : public TraceFillStatus<receiver::CStreamBuffer> {
public:
    CTraceBufferStatus();
    // Moves a block of measured values in and takes its function mask.
    void Take(receiver::CStreamBuffer& source) { MoveWithMask(source); }

private:
    std::unique_ptr<std::uint8_t[]> data_;
};

// ITRACE: {u16 channel, u32 frequency} of each scan step.
class CItraceBufferStatus : public TraceFillStatus<receiver::CRingBuffer> {
public:
    CItraceBufferStatus();

private:
    std::array<std::uint8_t, kTraceRecordCount * 6> data_{};
};

// IFPAN: 16-bit panorama values; a new panorama replaces the old one.
class CIfpanBufferStatus : public TraceFillStatus<receiver::CRingBuffer> {
public:
    CIfpanBufferStatus();
    void Take(receiver::CRingBuffer& source) {
        Clear();
        MoveTo(source);
    }

private:
    std::array<std::uint8_t, kPanoramaValueCount * 2> data_{};
};

}  // namespace remote
