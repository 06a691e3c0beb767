// The trace buffers' storage and their reports to the TRACe register.

#include "remote/status/trace_buffer_status.h"

#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

void ReportTraceFill(CScpiStatus* status, std::uint16_t setBits, std::uint16_t clearBits) {
    if (status == nullptr || status->traceRegister() < 0) {
        return;
    }
    // The order follows the set mask: a report with bits to set carries 1, a pure clear carries 0.
    auto* update = receiver::NewMessage<StatusUpdateMessage>(StatusUpdate{
        static_cast<std::int8_t>(status->traceRegister()), setBits, clearBits,
        static_cast<std::uint16_t>(setBits != 0 ? 1 : 0)});
    status->Call(update);
    receiver::DeleteMessage(update);
}

// The area is handed over in the body because the ring base is built before data_ exists. It spans
// 2048 * 32 = 65536 bytes.
CTraceBufferStatus::CTraceBufferStatus()
    : TraceFillStatus(0x0001), data_(std::make_unique<std::uint8_t[]>(kTraceRecordCount * kLargestMeasurementRecord)) {
    SetArea(data_.get(), kTraceRecordCount * kLargestMeasurementRecord);
}

CItraceBufferStatus::CItraceBufferStatus() : TraceFillStatus(0x0008) { SetArea(data_.data(), static_cast<std::uint32_t>(data_.size())); }

// Data bit 0x0100 puts the limit at 0x0200 and full at 0x0400, so OnFull sets 0x0700.
CIfpanBufferStatus::CIfpanBufferStatus() : TraceFillStatus(0x0100) { SetArea(data_.data(), static_cast<std::uint32_t>(data_.size())); }

}  // namespace remote
