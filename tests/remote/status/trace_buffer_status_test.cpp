// The trace buffers' fill events as bits of the session's TRACe register.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "remote/status/scpi_status.h"
#include "remote/status/trace_buffer_status.h"
#include "tests/remote/host_kernel.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {
namespace {

// A source ring of `count` elements of `size` bytes, filled with `filled`.
template <std::size_t Bytes>
struct Source {
    // Bytes has to cover size times count, since the ring works in this object's own area. The
    // area must be set before the ring is divided into elements. `Source<64>(8, 8, 1)`, for
    // example, has room for eight elements of 8 bytes and holds one.
    Source(std::uint32_t size, std::uint32_t count, std::uint32_t filled) {
        ring.SetArea(area.data(), Bytes);
        ring.Reconfigure(size, count);
        std::vector<std::uint8_t> data(std::size_t{size} * filled, 0x5A);
        ring.Write(data.data(), static_cast<std::uint32_t>(data.size()));
    }
    // Declared before the ring, so it is destroyed after it and the ring never refers to a dead
    // area.
    std::array<std::uint8_t, Bytes> area{};
    receiver::CStreamBuffer ring;
};

// Three trace rings report to one status part, each with its own bits in the TRACe register. The
// tests fill a ring from a Source, read some of it back and look at the condition after each step.
class TraceBuffers : public ::testing::Test, protected HostKernel {
protected:
    TraceBuffers() {
        status.SetSession(&session);
        attachToHost(status);
        for (auto* ring : std::initializer_list<receiver::CRingBuffer*>{&mtrace, &itrace, &ifpan}) {
            // The panorama counts its elements differently from the two traces, so it gets its own
            // number.
            ring->SetElementCount(ring == &ifpan ? kPanoramaValueCount : kTraceRecordCount);
        }
        mtrace.SetStatusPart(&status);
        itrace.SetStatusPart(&status);
        ifpan.SetStatusPart(&status);
    }

    std::uint16_t trace() { return status.Register(static_cast<std::uint32_t>(status.traceRegister()))->condition; }

    RecordingSession session;
    CScpiStatus status;
    CTraceBufferStatus mtrace;
    CItraceBufferStatus itrace;
    CIfpanBufferStatus ifpan;
};

TEST_F(TraceBuffers, ReportDataInTheMeasurementTraceUntilItIsReadBack) {
    Source<64> block(8, 8, 1);
    block.ring.SetFunctionMask(0x7);
    mtrace.Take(block.ring);
    EXPECT_EQ(trace(), 0x0001);
    EXPECT_EQ(mtrace.FunctionMask(), 0x7u);
    EXPECT_EQ(mtrace.ElementSize(), 8u);
    std::array<std::uint8_t, 8> record{};
    // Takes out the one record there is; the ring is empty and its data bit falls.
    mtrace.Read(record.data(), 8);
    EXPECT_EQ(trace(), 0);
}

TEST_F(TraceBuffers, ReportTheFillLimitOfTheChannelTrace) {
    // Exactly half of the records are filled, which raises 0x08 for data and 0x10 for the fill
    // limit. Reading one entry goes below the half, so 0x10 falls while 0x08 stays.
    Source<kTraceRecordCount * 6> steps(6, kTraceRecordCount, kTraceRecordCount / 2);
    itrace.MoveTo(steps.ring);
    EXPECT_EQ(trace(), 0x0018);
    std::array<std::uint8_t, 6> entry{};
    itrace.Read(entry.data(), 6);
    EXPECT_EQ(trace(), 0x0008);
}

TEST_F(TraceBuffers, ReportAFullPanoramaAndTheSpaceTakenFromIt) {
    Source<kPanoramaValueCount * 2> panorama(2, kPanoramaValueCount, kPanoramaValueCount);
    ifpan.Take(panorama.ring);
    // 0x0700 is data 0x0100, the fill limit 0x0200 and full 0x0400. One value read back is enough
    // to drop the last of them.
    EXPECT_EQ(trace(), 0x0700);
    std::array<std::uint8_t, 2> value{};
    ifpan.Read(value.data(), 2);
    EXPECT_EQ(trace(), 0x0300);
}

TEST_F(TraceBuffers, ClearThePanoramaBitsBeforeANewPanoramaRaisesThem) {
    Source<kPanoramaValueCount * 2> first(2, kPanoramaValueCount, kPanoramaValueCount);
    ifpan.Take(first.ring);
    const auto traceNumber = static_cast<std::uint32_t>(status.traceRegister());
    status.WriteRegister(traceNumber, kPartPositive, 0);
    // With the filters turned round, only falling bits latch events. The second Take therefore
    // leaves proof of the clearing in the event part, even though the condition afterwards shows
    // just the new fill.
    status.WriteRegister(traceNumber, kPartNegative, 0x0700);
    Source<kPanoramaValueCount * 2> second(2, kPanoramaValueCount, 10);
    ifpan.Take(second.ring);
    EXPECT_EQ(status.ReadRegister(traceNumber, kPartEvent), 0x0700);
    // Ten values are data but reach neither the limit nor a full panorama, so 0x0100 alone comes
    // back.
    EXPECT_EQ(trace(), 0x0100);
}

TEST(TraceBufferWithoutStatusPart, FillsSilently) {
    CItraceBufferStatus itrace;
    itrace.SetElementCount(kTraceRecordCount);
    Source<60> steps(6, 10, 10);
    itrace.MoveTo(steps.ring);
    // Fill counts bytes, not elements: ten entries of 6 bytes.
    EXPECT_EQ(itrace.Fill(), 60u);
}

}  // namespace
}  // namespace remote::testing
