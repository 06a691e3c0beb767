#pragma once
// A session output part on the test's own thread, with the base class's
// linear response buffer: every ended response message is written down,
// and the trace buffers can be filled with records as the session object
// would hand them over.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "tests/remote/host_kernel.h"

namespace remote::testing {

class LinearSession : public CRemoteSession {
public:
    static constexpr std::uint32_t kCapacity = 8192;

    LinearSession() { SetOutputBuffer(buffer_.data(), kCapacity); }
    void Connect(std::intptr_t) override {}
    void SetStatusByte(std::uint16_t) override {}
    void UpdateStatusByte(std::uint16_t) override {}
    // A smaller response buffer, to run out of room.
    void LimitBuffer(std::uint32_t capacity) { SetOutputBuffer(buffer_.data(), capacity); }

    std::vector<std::string> messages;

protected:
    void EndMessage() override {
        messages.emplace_back(OutputBuffer(), outputLength_);
        ClearResponse();
    }
    void SendStatusByte() override {}

private:
    std::array<char, kCapacity> buffer_{};
};

class SessionTest : public ::testing::Test, protected HostKernel {
protected:
    SessionTest() {
        attachToHost(session);
        session.SetStatusPart(&status);
        status.SetSession(&session);
        attachToHost(status);
        session.SetTraceElementCounts();
    }

    std::uint16_t statusByte() const { return status.Register(kStatusByteRegister)->condition; }

    // Appends big-endian records to a trace: MTRACE with a function mask
    // and its fields' widths, ITRACE as {u16, u32}, IFPAN as values.
    void addMeasurementRecords(std::uint32_t mask, const std::vector<std::vector<std::int32_t>>& records,
                               const std::vector<std::uint8_t>& widths) {
        auto& mtrace = static_cast<receiver::CStreamBuffer&>(session.TraceBuffer(kTraceMtrace));
        std::uint32_t size = 0;
        for (const std::uint8_t width : widths) size += width;
        if (mtrace.ElementSize() != size) mtrace.Reconfigure(size, mtrace.ElementCount());
        mtrace.SetFunctionMask(mask);
        for (const auto& record : records) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < record.size(); ++i) append(bytes, record[i], widths[i]);
            mtrace.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }
    }
    void addScanSteps(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& steps) {
        receiver::CRingBuffer& itrace = session.TraceBuffer(kTraceItrace);
        if (itrace.ElementSize() != 6) itrace.Reconfigure(6, itrace.ElementCount());
        for (const auto& [channel, frequency] : steps) {
            std::vector<std::uint8_t> bytes;
            append(bytes, channel, 2);
            append(bytes, static_cast<std::int32_t>(frequency), 4);
            itrace.Write(bytes.data(), 6);
        }
    }
    void addPanorama(const std::vector<std::int16_t>& values) {
        receiver::CRingBuffer& ifpan = session.TraceBuffer(kTraceIfpan);
        if (ifpan.ElementSize() != 2) ifpan.Reconfigure(2, ifpan.ElementCount());
        for (const std::int16_t value : values) {
            std::vector<std::uint8_t> bytes;
            append(bytes, value, 2);
            ifpan.Write(bytes.data(), 2);
        }
    }

    // One program message with the given trace queries (ascii, swapped).
    std::string traceAnswer(std::uint32_t trace, bool ascii, bool swapped = false) {
        session.BeginResponse();
        session.SendTrace(trace, ascii ? 1 : 0, swapped ? 1 : 0);
        session.EndResponse();
        return session.messages.empty() ? std::string("<none>") : session.messages.back();
    }

    LinearSession session;
    CScpiStatus status;

private:
    static void append(std::vector<std::uint8_t>& bytes, std::int32_t value, std::uint8_t width) {
        std::uint8_t field[4];
        if (width == 2) {
            byteorder::store_big(field, static_cast<std::uint16_t>(value));
        } else {
            byteorder::store_big(field, static_cast<std::uint32_t>(value));
        }
        bytes.insert(bytes.end(), field, field + width);
    }
};

}  // namespace remote::testing
