// A session records its three traces for TRACe:DATA?: the measurement
// records of its functions (MTRACE), the channel and frequency of each
// step (ITRACE) and the latest IF panorama (IFPAN). Values are staged in
// pooled buffers and handed to the session's output part whole, at the
// latest every 30 ms while a scan reports, so that the output part's
// process alone touches the trace buffers.

#include <algorithm>

#include "platform/board/time_base.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/runtime/time_base.h"
#include "remote/listener/remote_listener.h"
#include "remote/session/lan_session.h"
#include "remote/session/session_signals.h"

namespace remote {

namespace {

// Gathers the values a receiver reports and packs them big-endian into staged rings. Single
// reports fill record_, which ReportScanStep serialises into one measurement record, while
// ReportScanFlags adds a channel and frequency pair; a digital scan brings whole blocks through
// SendTrace instead. FlushTrace posts both rings in one message and goes on with a fresh buffer of
// the same layout, whereas ReportPanorama posts its own block at once. Since a hand-over swaps
// streamBuffer_, references to its rings hold only until the next FlushTrace. makeStagingBuffers
// must run first: the report methods do nothing while the buffers are null.
constexpr std::uint32_t kStagedRecords = 100;
constexpr std::uint32_t kPairBytes = 6;
constexpr std::uint32_t kSendWindowUs = 30000;
constexpr std::uint32_t kFunctions = 11;
constexpr std::uint32_t kFunctionBits = 0x7FF;
constexpr std::uint32_t kAllTraces = 0xFFFFFFFF;

// A level of 2000 in a block marks an end; the kEnd values fill the other fields of that record,
// the kNo values those of an ordinary step that has no measurement for them.
constexpr std::int32_t kEndMark = 2000;
constexpr std::int32_t kNoOffset = 9999999;
constexpr std::int32_t kEndOffset = 10000000;
constexpr std::int32_t kNoSmallValue = 0x7FFE;
constexpr std::int32_t kEndSmallValue = 0x7FFF;
constexpr std::int32_t kNoLargeValue = 0x7FFFFFFE;
constexpr std::int32_t kEndLargeValue = 0x7FFFFFFF;
// Functions 3 to 10 by width: AM (three) and PM are small, FM (three) and
// the bandwidth large.
constexpr bool kLargeFunction[kFunctions] = {false, true, false, false, false, false, true, true, true, false, true};

std::uint32_t elementsFree(const receiver::CRingBuffer& ring) { return ring.FreeSpace() / ring.ElementSize(); }
bool holdsElement(const receiver::CRingBuffer& ring) { return ring.Fill() >= ring.ElementSize(); }

}  // namespace

// ---- Staging buffers ----

void CRemoteListener::makeStagingBuffers() {
    streamBuffer_ = receiver::CreateStreamBuffer(true);
    blockBuffer_ = receiver::CreateBlockBuffer(true);
    receiver::CStreamBuffer& mtrace = streamBuffer_->stream;
    // A buffer that already carries this mask keeps its layout. A mask without function bits has
    // no fields to size a record by, so the ring is left as it is.
    if (mtrace.FunctionMask() != functionMask_ && (functionMask_ & kFunctionBits) != 0) {
        mtrace.Reconfigure(receiver::CStreamBuffer::RecordBytes(functionMask_), kStagedRecords);
    }
    mtrace.SetFunctionMask(functionMask_);
    streamBuffer_->pairs.Reconfigure(kPairBytes, kStagedRecords);
    blockBuffer_->block.Reconfigure(2, kPanoramaValueCount);
    // TicksPerMicrosecond carries 32 fraction bits, so the product is formed in 64 bits and
    // shifted down to whole ticks.
    sendWindow_ = (std::uint64_t{kSendWindowUs} * receiver::TicksPerMicrosecond) >> 32;
    lastSend_ = board::readTimeBase();
}

// Nulling each pointer makes a second call do nothing and turns later reports into early returns.
void CRemoteListener::releaseStagingBuffers() {
    if (streamBuffer_ != nullptr) {
        receiver::DeleteMessage(streamBuffer_);
        receiver::ReleaseStreamBuffer();
        streamBuffer_ = nullptr;
    }
    if (blockBuffer_ != nullptr) {
        receiver::DeleteMessage(blockBuffer_);
        receiver::ReleaseBlockBuffer();
        blockBuffer_ = nullptr;
    }
}

// A squelch-gated feed takes a value only while squelch is nonzero; a feed set to neither of the
// two takes nothing.
bool CRemoteListener::feedTakes(std::size_t trace, std::int32_t squelch) const {
    return feed_[trace] == kFeedAlways || (feed_[trace] == kFeedSquelch && squelch != 0);
}

// ---- Measurement values ----

void CRemoteListener::storeField(std::size_t function, std::int32_t value, bool flushFirst) {
    if (flushFirst && streamBuffer_->stream.IsFull()) FlushTrace(nullptr);
    record_[function] = value;
}

void CRemoteListener::ReportLevel(std::int16_t level, std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ != nullptr && feedTakes(kTraceMtrace, squelch)) storeField(0, level, true);
}

void CRemoteListener::ReportOffset(std::int32_t offset, std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    // The offset is stored even when bit 1 is clear, since appendRecord leaves unselected fields
    // out; the mask decides only whether a full ring is handed over now.
    storeField(1, offset, (streamBuffer_->stream.FunctionMask() & 0x002) != 0);
}

void CRemoteListener::ReportFieldStrength(std::int16_t value, std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    storeField(2, value, (streamBuffer_->stream.FunctionMask() & 0x004) != 0);
}

void CRemoteListener::ReportAmDepth(std::int32_t value, std::int32_t positive, std::int32_t negative,
                                    std::int32_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    // The early hand-over needs all three bits (0x038 is functions 3 to 5); with only one or two
    // of them a full ring waits for a later call.
    storeField(3, value, (streamBuffer_->stream.FunctionMask() & 0x038) == 0x038);
    record_[4] = positive;
    record_[5] = negative;
}

void CRemoteListener::ReportFmDeviation(std::int32_t value, std::int32_t positive, std::int32_t negative,
                                        std::int32_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    storeField(6, value, (streamBuffer_->stream.FunctionMask() & 0x1C0) == 0x1C0);
    record_[7] = positive;
    record_[8] = negative;
}

void CRemoteListener::ReportPmDeviation(std::int16_t value, std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    storeField(9, value, (streamBuffer_->stream.FunctionMask() & 0x200) != 0);
}

void CRemoteListener::ReportBandwidth(std::int32_t value, std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || !feedTakes(kTraceMtrace, squelch)) return;
    storeField(10, value, (streamBuffer_->stream.FunctionMask() & 0x400) != 0);
}

// The record's fields keep their values for the next step. A full ring is
// handed over first, so that no step is written over.
void CRemoteListener::appendRecord() {
    if (streamBuffer_->stream.IsFull()) FlushTrace(nullptr);
    receiver::CStreamBuffer& ring = streamBuffer_->stream;
    std::array<std::uint8_t, kLargestMeasurementRecord> bytes{};
    std::uint32_t size = 0;
    for (std::uint32_t function = 0; function < kFunctions; ++function) {
        // Fields follow each other in ascending function number with no gaps: a two-byte field and
        // then a four-byte one start at 0 and 2 and give a record of 6 bytes. Only the mask tells
        // which fields are present.
        if ((ring.FunctionMask() & (1u << function)) == 0) continue;
        const std::uint32_t width = receiver::CStreamBuffer::FieldBytes(function);
        const std::int32_t value = record_[function];
        // Negative values go out as two's complement: -5 in a two-byte field becomes FF FB.
        width == 2 ? byteorder::store_be16(&bytes[size], static_cast<std::uint16_t>(value))
                   : byteorder::store_be32(&bytes[size], static_cast<std::uint32_t>(value));
        size += width;
    }
    if (size != 0) ring.Write(bytes.data(), size);
}

// Closes the step: values reported after this call land in the next record.
void CRemoteListener::ReportScanStep(std::int16_t squelch, receiver::CReceiverListener*) {
    if (streamBuffer_ != nullptr && feedTakes(kTraceMtrace, squelch)) appendRecord();
}

void CRemoteListener::ReportScanFlags(std::int32_t channel, std::int32_t frequency, std::int32_t squelch,
                                      receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr) return;
    if (feedTakes(kTraceItrace, squelch)) {
        if (streamBuffer_->pairs.IsFull()) FlushTrace(nullptr);
        std::uint8_t pair[kPairBytes];
        byteorder::store_be16(pair, static_cast<std::uint16_t>(channel));
        byteorder::store_be32(pair + 2, static_cast<std::uint32_t>(frequency));
        streamBuffer_->pairs.Write(pair, kPairBytes);
    }
    // Tested outside the feed check, so staged measurement records go out even when ITRACE takes
    // nothing. The window is looked at only when a report arrives.
    if (board::readTimeBase() - lastSend_ >= sendWindow_) FlushTrace(nullptr);
}

// ---- Blocks of steps (the digital scan) ----

void CRemoteListener::SendTrace(std::intptr_t count, std::intptr_t levels, std::intptr_t fieldStrengths,
                                std::intptr_t channels, std::intptr_t frequencies, std::intptr_t squelchCount,
                                std::intptr_t squelchLevels, std::intptr_t squelchFieldStrengths,
                                std::intptr_t squelchChannels, std::intptr_t squelchFrequencies,
                                receiver::CReceiverListener*) {
    if (streamBuffer_ == nullptr || (feed_[kTraceMtrace] == kFeedNever && feed_[kTraceItrace] == kFeedNever)) return;
    // The order matters: recordBlock finds the plain set at index 0 and the squelch-gated set at
    // index 5, each as count, levels, field strengths, channels, frequencies.
    recordBlock({count, levels, fieldStrengths, channels, frequencies, squelchCount, squelchLevels,
                 squelchFieldStrengths, squelchChannels, squelchFrequencies});
    if (board::readTimeBase() - lastSend_ >= sendWindow_) FlushTrace(nullptr);
}

// The SQUelch feed takes the squelch-gated set of the block.
void CRemoteListener::recordBlock(const std::array<std::intptr_t, 10>& block) {
    // Each trace picks its set by itself, so MTRACE may read entry 6 for its levels while ITRACE
    // reads entry 3 for its channels, with different counts.
    const auto source = [&](std::size_t trace) { return feed_[trace] == kFeedSquelch ? std::size_t{5} : 0; };
    const std::size_t m = source(kTraceMtrace);
    const std::size_t s = source(kTraceItrace);
    std::intptr_t mtraceLeft = feed_[kTraceMtrace] == kFeedNever ? 0 : std::max<std::intptr_t>(block[m], 0);
    std::intptr_t itraceLeft = feed_[kTraceItrace] == kFeedNever ? 0 : std::max<std::intptr_t>(block[s], 0);
    auto* levels = reinterpret_cast<const std::int16_t*>(block[m + 1]);
    auto* fieldStrengths = reinterpret_cast<const std::int16_t*>(block[m + 2]);
    auto* channels = reinterpret_cast<const std::int16_t*>(block[s + 3]);
    auto* frequencies = reinterpret_cast<const std::uint32_t*>(block[s + 4]);
    // Levels are required, as are channels and frequencies together; missing field strengths
    // merely leave the placeholder in field 2.
    if (levels == nullptr) mtraceLeft = 0;
    if (channels == nullptr || frequencies == nullptr) itraceLeft = 0;
    // A hand-over replaces the stream buffer: its rings are looked up anew.
    while (mtraceLeft > 0 || itraceLeft > 0) {
        // Both traces advance in turns as far as their rings have room. With room for 100 in every
        // ring, 250 steps go in passes of 100, 100 and 50.
        if (mtraceLeft > 0) {
            if (streamBuffer_->stream.IsFull()) FlushTrace(nullptr);
            receiver::CStreamBuffer& mtrace = streamBuffer_->stream;
            // The level-only branch below writes with no full check of its own, so k must stay
            // within the free room.
            const auto k = static_cast<std::uint32_t>(std::min<std::intptr_t>(mtraceLeft, elementsFree(mtrace)));
            // True also for a mask without functions, whose levels are then consumed unwritten.
            // With the level alone selected a record is the bare two bytes, and record_ is left
            // untouched.
            const bool levelOnly = (functionMask_ & (kFunctionBits & ~1u)) == 0;
            for (std::uint32_t n = 0; n < k; ++n) {
                const std::int32_t level = levels[n];
                if (levelOnly) {
                    if ((mtrace.FunctionMask() & 1u) == 0) continue;
                    std::uint8_t bytes[2];
                    byteorder::store_be16(bytes, static_cast<std::uint16_t>(level));
                    mtrace.Write(bytes, 2);
                    continue;
                }
                const bool end = level == kEndMark;
                record_[0] = level;
                // Level 2000 gives offset 10000000, small fields 32767 and large ones 2147483647;
                // level 35 gives 9999999, 32766 and 2147483646.
                record_[1] = end ? kEndOffset : kNoOffset;
                for (std::uint32_t function = 2; function < kFunctions; ++function) {
                    record_[function] = kLargeFunction[function] ? (end ? kEndLargeValue : kNoLargeValue)
                                                                 : (end ? kEndSmallValue : kNoSmallValue);
                }
                // A given field strength replaces the placeholder, except at an end mark, where
                // every field reads as an end.
                if (!end && fieldStrengths != nullptr) record_[2] = fieldStrengths[n];
                appendRecord();
            }
            levels += k;
            if (fieldStrengths != nullptr) fieldStrengths += k;
            mtraceLeft -= k;
        }
        if (itraceLeft > 0) {
            // When both rings filled in the last pass, the hand-over above has already replaced
            // this one, so the two traces leave together rather than in two messages.
            if (streamBuffer_->pairs.IsFull()) FlushTrace(nullptr);
            receiver::CRingBuffer& itrace = streamBuffer_->pairs;
            const auto k = static_cast<std::uint32_t>(std::min<std::intptr_t>(itraceLeft, elementsFree(itrace)));
            for (std::uint32_t n = 0; n < k; ++n) {
                std::uint8_t pair[kPairBytes];
                byteorder::store_be16(pair, static_cast<std::uint16_t>(channels[n]));
                byteorder::store_be32(pair + 2, frequencies[n]);
                itrace.Write(pair, kPairBytes);
            }
            channels += k;
            frequencies += k;
            itraceLeft -= k;
        }
    }
}

// ---- Hand-over ----

void CRemoteListener::FlushTrace(receiver::CReceiverListener*) {
    // Restarted before the early returns: otherwise, after an idle window, the first staged
    // element would be sent alone at once.
    lastSend_ = board::readTimeBase();
    if (streamBuffer_ == nullptr || session_ == nullptr) return;
    receiver::CStreamBuffer& mtrace = streamBuffer_->stream;
    if (!holdsElement(mtrace) && !holdsElement(streamBuffer_->pairs)) return;
    // Read before the post, after which the old buffer belongs to the session and mtrace must not
    // be used.
    const std::uint32_t mask = mtrace.FunctionMask();
    const std::uint32_t count = mtrace.ElementCount();
    // The replacement is obtained before the old buffer is given away, so streamBuffer_ stays
    // usable. If there is none, the staged data is dropped and the old buffer goes on being
    // filled.
    receiver::StreamBufferMessage* fresh = receiver::CreateStreamBuffer(false);
    if (fresh == nullptr) {
        mtrace.Clear();
        streamBuffer_->pairs.Clear();
        return;
    }
    streamBuffer_->signalNumber = SIG_SESSION_TRACE_DATA;
    session_->Post(streamBuffer_);
    streamBuffer_ = fresh;
    if (fresh->stream.FunctionMask() != mask && (mask & kFunctionBits) != 0) {
        fresh->stream.Reconfigure(receiver::CStreamBuffer::RecordBytes(mask), count);
    }
    fresh->stream.SetFunctionMask(mask);
    fresh->pairs.Reconfigure(kPairBytes, count);
}

// The panorama replaces the last one; values beyond the ring are left out.
void CRemoteListener::ReportPanorama(std::int32_t count, std::intptr_t values, std::int32_t,
                                     receiver::CReceiverListener*) {
    // No squelch value is looked at here, so a squelch-gated feed takes no panorama.
    if (blockBuffer_ == nullptr || session_ == nullptr || feed_[kTraceIfpan] != kFeedAlways) return;
    const auto* panorama = reinterpret_cast<const std::int16_t*>(values);
    receiver::CRingBuffer& ring = blockBuffer_->block;
    ring.Clear();
    // A null pointer or a count of 0 or less takes no values, yet the hand-over below still
    // happens, with an empty block.
    const std::uint32_t taken = panorama == nullptr || count <= 0
                                    ? 0
                                    : std::min<std::uint32_t>(static_cast<std::uint32_t>(count), elementsFree(ring));
    for (std::uint32_t n = 0; n < taken; ++n) {
        std::uint8_t bytes[2];
        byteorder::store_be16(bytes, static_cast<std::uint16_t>(panorama[n]));
        ring.Write(bytes, 2);
    }
    const std::uint32_t elements = ring.ElementCount();
    receiver::BlockBufferMessage* fresh = receiver::CreateBlockBuffer(false);
    if (fresh == nullptr) {
        ring.Clear();
        return;
    }
    blockBuffer_->signalNumber = SIG_SESSION_PANORAMA_DATA;
    session_->Post(blockBuffer_);
    blockBuffer_ = fresh;
    fresh->block.Reconfigure(2, elements);
}

// ---- Clearing and the functions ----

void CRemoteListener::clearSessionTraces(std::uint32_t trace) {
    if (session_ != nullptr && session_->OwnerProcess() != ose::no_process) session_->ClearTrace(trace);
}

// Only a value of 0 clears. Staged data is discarded rather than handed over, then the session is
// told to clear its traces; without a stream buffer neither happens.
void CRemoteListener::Initiate(std::int16_t value, receiver::CReceiverListener*) {
    if (value != 0 || streamBuffer_ == nullptr) return;
    streamBuffer_->stream.Clear();
    streamBuffer_->pairs.Clear();
    clearSessionTraces(kAllTraces);
}

void CRemoteListener::SetFunctions(std::uint32_t mask, receiver::CReceiverListener* sender) {
    // Kept even without a buffer, because makeStagingBuffers applies it later.
    functionMask_ = mask;
    if (streamBuffer_ != nullptr) {
        receiver::CStreamBuffer& mtrace = streamBuffer_->stream;
        if (mtrace.FunctionMask() != mask && (mask & kFunctionBits) != 0) {
            mtrace.Reconfigure(receiver::CStreamBuffer::RecordBytes(mask), mtrace.ElementCount());
        }
        mtrace.SetFunctionMask(mask);
        // Records staged under the old mask have other fields and must not be handed over under
        // the new one. The pairs do not depend on the mask and stay.
        mtrace.Clear();
    }
    clearSessionTraces(kTraceMtrace);
    if (sender != this) notifyExtension(0x0001);
}

}  // namespace remote
