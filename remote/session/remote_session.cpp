// The output part's signals, its response-message states, the held trace
// output and the trace buffers' limits and counts.

#include "remote/session/remote_session.h"

#include <cstdio>
#include <cstring>

#include "remote/session/session_signals.h"
#include "remote/status/scpi_status.h"

namespace remote {

namespace {

// HandleSignal turns the three message signals into these codes for OnMessageEvent.
constexpr std::uint32_t kEventDiscard = 0;
constexpr std::uint32_t kEventBegin = 1;
constexpr std::uint32_t kEventEnd = 2;

constexpr std::int16_t kQueryDeadlocked = 56;  // -430

// Selectors of ReportTracePoints: the elements held now, a fixed 0, and the number of elements the
// ring is set for.
constexpr std::int32_t kPointsHeld = -1;
constexpr std::int32_t kPointsNone = 0;
constexpr std::int32_t kPointsCapacity = 1;

}  // namespace

CRemoteSession::CRemoteSession() = default;

// The request methods further down only wrap their arguments in a signal; the work is done here
// when the signal is handled. A signal without a case answers 0 and does not reach the base class.
std::int32_t CRemoteSession::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
    case SIG_SESSION_DISCARD:
        OnMessageEvent(kEventDiscard);
        break;
    case SIG_SESSION_BEGIN:
        OnMessageEvent(kEventBegin);
        break;
    case SIG_SESSION_END:
        OnMessageEvent(kEventEnd);
        break;
    case SIG_SESSION_OUTPUT:
    // Both signals carry a piece of response text. Only SIG_SESSION_OUTPUT starts a new unit,
    // which gets a ';' in front when the message already holds something; the continued form is
    // joined on directly.
    case SIG_SESSION_OUTPUT_CONTINUED: {
        const auto* output = static_cast<const SessionOutputMessage*>(message);
        OutputUnit(output->text, output->length,
                   receiver::messageNumberOf(message->signalNumber) == SIG_SESSION_OUTPUT);
        break;
    }
    case SIG_SESSION_STATUS_BYTE:
        SendStatusByte();
        break;
    case SIG_SESSION_TRACE_QUERY: {
        const auto* query = static_cast<const TraceQueryMessage*>(message);
        QueueTraceOutput(query->trace, query->ascii != 0, query->swapped != 0);
        break;
    }
    case SIG_SESSION_TRACE_DATA: {
        auto* staged = static_cast<receiver::StreamBufferMessage*>(message);
        mtrace_.Take(staged->stream);
        itrace_.MoveTo(staged->pairs);
        receiver::ReleaseStreamBuffer();
        break;
    }
    case SIG_SESSION_PANORAMA_DATA:
        // The block has to be taken before the shared buffer is released.
        ifpan_.Take(static_cast<receiver::BlockBufferMessage*>(message)->block);
        receiver::ReleaseBlockBuffer();
        break;
    case SIG_SESSION_TRACE_CLEAR:
        clearTraces(static_cast<const TraceClearMessage*>(message)->trace);
        break;
    case SIG_SESSION_TRACE_LIMIT: {
        const auto* limit = static_cast<const TraceLimitMessage*>(message);
        setTraceLimit(limit->trace, limit->percent);
        break;
    }
    case SIG_SESSION_TRACE_LIMIT_QUERY:
        ReportTraceLimit(static_cast<const TraceLimitQueryMessage*>(message)->trace);
        break;
    case SIG_SESSION_TRACE_POINTS_QUERY: {
        const auto* query = static_cast<const TracePointsQueryMessage*>(message);
        ReportTracePoints(query->trace, query->selector);
        break;
    }
    case SIG_SESSION_CLOSE:
        OnClose();
        break;
    default:
        return 0;
    }
    // Comes last because the base class finishes with the message, whose fields the cases above
    // still read.
    return CGeneric::HandleSignal(message);
}

// ---- Requests ----

void CRemoteSession::postEvent(ose::SIGSELECT number) { Post(receiver::NewMessage<SessionEventMessage>(number)); }

// The wait for room happens here, in the process that asks for the output, and before the call.
// Inside the handler it would hold up the process that does the output. The message stays the
// caller's after Call and is deleted here, whereas a posted message is handed over and must not be
// touched again.
void CRemoteSession::callOutput(ose::SIGSELECT number, const char* text, std::size_t length) {
    AwaitRoomForOutput(length);
    auto* output = receiver::NewMessage<SessionOutputMessage>(number, text, static_cast<std::uint32_t>(length));
    Call(output);
    receiver::DeleteMessage(output);
}

void CRemoteSession::BeginResponse() { postEvent(SIG_SESSION_BEGIN); }

void CRemoteSession::EndResponse() { postEvent(SIG_SESSION_END); }

void CRemoteSession::DiscardResponse() { postEvent(SIG_SESSION_DISCARD); }

// Respond("1") and then Respond("2") give "1;2"; with RespondMore("2") as the second call the
// result is "12".
void CRemoteSession::Respond(const char* text, std::size_t length) { callOutput(SIG_SESSION_OUTPUT, text, length); }

void CRemoteSession::RespondMore(const char* text, std::size_t length) {
    callOutput(SIG_SESSION_OUTPUT_CONTINUED, text, length);
}

// Nothing to prepare by default; the TCP session overrides this to clear the EXTension bits a
// query reads.
void CRemoteSession::PrepareCommand(std::int16_t, std::uint8_t) {}

void CRemoteSession::SerialPoll() {
    auto* poll = receiver::NewMessage<SessionEventMessage>(SIG_SESSION_STATUS_BYTE);
    Call(poll);
    receiver::DeleteMessage(poll);
}

// A return from here does not mean that the values are in the response: QueueTraceOutput may hold
// the query until a later unit or the end of the message.
void CRemoteSession::SendTrace(std::uint32_t trace, std::uint8_t ascii, std::uint8_t swapped) {
    auto* query = receiver::NewMessage<TraceQueryMessage>(trace, ascii, swapped);
    Call(query);
    receiver::DeleteMessage(query);
}

void CRemoteSession::SetTraceLimit(std::uint16_t trace, std::uint16_t percent) {
    Post(receiver::NewMessage<TraceLimitMessage>(trace, percent));
}

// The answer is produced by ReportTraceLimit when the signal is handled, so it enters the response
// without passing the wait in callOutput.
void CRemoteSession::QueryTraceLimit(std::uint16_t trace) { Post(receiver::NewMessage<TraceLimitQueryMessage>(trace)); }

void CRemoteSession::QueryTracePoints(std::uint16_t trace, std::int16_t selector) {
    Post(receiver::NewMessage<TracePointsQueryMessage>(trace, selector));
}

void CRemoteSession::ClearTrace(std::uint32_t trace) {
    auto* clear = receiver::NewMessage<TraceClearMessage>(trace);
    Call(clear);
    receiver::DeleteMessage(clear);
}

// Called, not posted, so that OnClose has run by the time this returns.
void CRemoteSession::Close() {
    auto* close = receiver::NewMessage<SessionEventMessage>(SIG_SESSION_CLOSE);
    Call(close);
    receiver::DeleteMessage(close);
}

void CRemoteSession::SetIndividualStatus(std::uint16_t) {}

// ---- Set-up ----

void CRemoteSession::SetStatusPart(CScpiStatus* status) {
    statusPart_ = status;
    mtrace_.SetStatusPart(status);
    itrace_.SetStatusPart(status);
    ifpan_.SetStatusPart(status);
}

void CRemoteSession::SetTraceElementCounts() {
    mtrace_.SetElementCount(kTraceRecordCount);
    itrace_.SetElementCount(kTraceRecordCount);
    ifpan_.SetElementCount(kPanoramaValueCount);
}

void CRemoteSession::SetOutputBuffer(char* buffer, std::uint32_t capacity) {
    outputBuffer_ = buffer;
    // Without a buffer the capacity is 0, so AppendResponse refuses any non-empty unit before it
    // can write through the null pointer.
    outputCapacity_ = buffer != nullptr ? capacity : 0;
}

// Any number other than the first two selects ifpan_, so a caller that must refuse unknown traces
// checks the range itself, as setTraceLimit does.
receiver::CRingBuffer& CRemoteSession::TraceBuffer(std::uint32_t trace) {
    switch (trace) {
    case kTraceMtrace:
        return mtrace_;
    case kTraceItrace:
        return itrace_;
    default:
        return ifpan_;
    }
}

// ---- The response message ----

void CRemoteSession::OnMessageEvent(std::uint32_t event) {
    // State 0 means no message is open, 1 that one is. While none is open, an end or a discard is
    // ignored, so a stray one sends nothing; a second begin leaves the open message as it is.
    if (messageState_ == 0) {
        if (event == kEventBegin) {
            messageState_ = 1;
        }
        return;
    }
    if (event == kEventDiscard) {
        ClearResponse();
        messageState_ = 0;
    } else if (event == kEventEnd) {
        // The held trace belongs to this message and has to be formatted before EndMessage closes
        // it.
        releaseHeldTrace();
        EndMessage();
        messageState_ = 0;
    }
}

void CRemoteSession::OutputUnit(const char* text, std::uint32_t length, bool separate) {
    // A trace asked for earlier goes out first, which keeps the answers in the order of their
    // queries.
    releaseHeldTrace();
    AppendResponse(text, length, separate, nullptr);
}

// Default version for a session with one linear buffer; the TCP session replaces it. A unit that
// does not fit is dropped whole with -430, and what was assembled before it stays. With a capacity
// of 10 and 6 bytes used, a separate unit of 3 fits (3 + 6 + 1 = 10) and one of 4 does not. When a
// ring is given, `text` is not used.
void CRemoteSession::AppendResponse(const char* text, std::uint32_t length, bool separate,
                                    receiver::CRingBuffer* ring) {
    const bool withSeparator = outputLength_ > 0 && separate;
    // Summed in 64 bits, so that a huge length cannot wrap round and pass the check.
    const std::uint64_t needed = std::uint64_t{length} + outputLength_ + (withSeparator ? 1 : 0);
    if (needed > outputCapacity_) {
        if (statusPart_ != nullptr) {
            statusPart_->PushError(kQueryDeadlocked, nullptr);
        }
        return;
    }
    const bool wasEmpty = outputLength_ == 0;
    if (withSeparator) {
        outputBuffer_[outputLength_++] = ';';
    }
    if (ring != nullptr) {
        ring->Read(reinterpret_cast<std::uint8_t*>(outputBuffer_ + outputLength_), length);
    } else {
        std::memcpy(outputBuffer_ + outputLength_, text, length);
    }
    // Only the first unit raises message-available; it stays set until the response is cleared.
    if (wasEmpty) {
        SetMessageAvailable(true);
    }
    outputLength_ += length;
}

void CRemoteSession::ClearResponse() {
    outputLength_ = 0;
    SetMessageAvailable(false);
}

void CRemoteSession::SetMessageAvailable(bool available) {
    if (statusPart_ != nullptr) {
        statusPart_->SetCondition(kStatusByteRegister, kMessageAvailable, available);
    }
}

// ---- Held trace output ----

void CRemoteSession::QueueTraceOutput(std::uint32_t trace, bool ascii, bool swapped) {
    // The first query is only remembered. A second one for another trace formats both, in order,
    // and leaves nothing held; a second one for the same trace formats one output and keeps one
    // held, so two queries still give two outputs in the end.
    if (heldTraceState_ == 0) {
        heldTraceState_ = 1;
        heldTrace_ = trace;
        heldAscii_ = ascii;
        heldSwapped_ = swapped;
        return;
    }
    FormatValues(heldTrace_, heldAscii_, heldSwapped_);
    if (trace != heldTrace_) {
        FormatValues(trace, ascii, swapped);
        heldTraceState_ = 0;
    }
}

void CRemoteSession::releaseHeldTrace() {
    if (heldTraceState_ != 0) {
        // Reset before formatting, so that a call back into this method would find nothing held
        // and not format the trace twice.
        heldTraceState_ = 0;
        FormatValues(heldTrace_, heldAscii_, heldSwapped_);
    }
}

// ---- Trace buffers ----

void CRemoteSession::clearTraces(std::uint32_t trace) {
    if (trace < kTraceCount) {
        TraceBuffer(trace).Clear();
        return;
    }
    // A number beyond the last trace stands for all of them.
    for (std::uint32_t each = 0; each < kTraceCount; ++each) {
        TraceBuffer(each).Clear();
    }
}

void CRemoteSession::setTraceLimit(std::uint32_t trace, std::uint32_t percent) {
    if (trace >= kTraceCount) {
        return;
    }
    receiver::CRingBuffer& ring = TraceBuffer(trace);
    // Rounded up to whole elements so that ReportTraceLimit, which rounds down, gives back the
    // percentage set. For 250 elements of 4 bytes, 1 percent becomes (250 + 99) / 100 = 3 elements
    // or 12 bytes, and 12 * 100 / 250 / 4 is 1 again; rounding down here would give 8 bytes and a
    // report of 0.
    const std::uint64_t elements = (std::uint64_t{ring.ElementCount()} * percent + 99) / 100;
    ring.SetWatermark(static_cast<std::uint32_t>(elements * ring.ElementSize()));
}

void CRemoteSession::ReportTraceLimit(std::uint32_t trace) {
    const receiver::CRingBuffer& ring = TraceBuffer(trace);
    const std::uint32_t threshold = static_cast<std::uint32_t>(ring.Watermark());
    // The watermark is in bytes, hence the division by the element size as well; both divisors
    // must be non-zero, so the element counts have to be set before a limit is queried.
    const auto percent = static_cast<std::uint16_t>(threshold * 100 / ring.ElementCount() / ring.ElementSize());
    char text[8];
    std::snprintf(text, sizeof text, "%d", percent);
    OutputUnit(text, static_cast<std::uint32_t>(std::strlen(text)), true);
}

void CRemoteSession::ReportTracePoints(std::uint32_t trace, std::int32_t selector) {
    const receiver::CRingBuffer& ring = TraceBuffer(trace);
    char text[12];
    switch (selector) {
    case kPointsHeld:
        // Fill counts bytes, and the division drops an incomplete element: 30 bytes of 4-byte
        // elements count as 7.
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(ring.Fill() / ring.ElementSize()));
        break;
    case kPointsNone:
        std::strcpy(text, "0");
        break;
    case kPointsCapacity:
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(ring.ElementCount()));
        break;
    default:
        // An unknown selector adds no unit to the response, not even an empty one.
        return;
    }
    OutputUnit(text, static_cast<std::uint32_t>(std::strlen(text)), true);
}

}  // namespace remote
