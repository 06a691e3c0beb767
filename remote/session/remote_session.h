#pragma once
// The output part of a remote session: an active object with a process of
// its own, and the only code that writes to the session's connection.
//
// The parser, the executor, the status part and the session object never
// write output themselves; they call the request operations below, which
// post or call a session signal to the output part's process. There the
// output part assembles the response message of a program message from
// its units (';' between units, the connection's terminator at the end),
// holds the session's three trace buffers (MTRACE, ITRACE, IFPAN) and
// writes them out on request, and sets message available (bit 0x10 of the
// status byte) while a response is being assembled.
//
// A program message without a query opens no response message and so
// writes nothing, not even a terminator. The first trace output of a
// message is held back until the next unit, the next trace output or the
// end of the message, so that two trace queries of one message (MTRACE
// and ITRACE, whose records belong together) are written in one go.
//
// The connection itself (send buffers, terminator, service-request texts)
// belongs to the derived class: CLanSession for TCP.

#include <cstddef>
#include <cstdint>

#include "receiver/runtime/generic.h"
#include "remote/status/trace_buffer_status.h"

namespace remote {

class CScpiStatus;

inline constexpr std::uint32_t kTraceMtrace = 0;
inline constexpr std::uint32_t kTraceItrace = 1;
inline constexpr std::uint32_t kTraceIfpan = 2;
inline constexpr std::uint32_t kTraceCount = 3;

class CRemoteSession : public receiver::CGeneric {
public:
    CRemoteSession();

    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // Takes the connection: a socket, or the serial port object.
    virtual void Connect(std::intptr_t connection) = 0;

    // ---- Requests, from any process ----
    // The parser: the first query of a program message is about to
    // answer; the message is complete; a begun response is abandoned.
    virtual void BeginResponse();
    virtual void EndResponse();
    virtual void DiscardResponse();
    // One response unit, ';'-separated from the previous one of the same
    // message; more text of the current unit. The text is copied before
    // the call returns.
    virtual void Respond(const char* text, std::size_t length);
    virtual void RespondMore(const char* text, std::size_t length);
    // The parser, before it executes each unit.
    virtual void PrepareCommand(std::int16_t commandId, std::uint8_t isQuery);
    // The lexer, for the in-band serial poll "&POL".
    virtual void SerialPoll();
    // Writes a trace (0 MTRACE, 1 ITRACE, 2 IFPAN) into the response, in
    // ASCii or PACKed form, PACKed in swapped byte order or not.
    void SendTrace(std::uint32_t trace, std::uint8_t ascii, std::uint8_t swapped);
    // The fill limit of a trace in percent of its capacity (0 to 100).
    void SetTraceLimit(std::uint16_t trace, std::uint16_t percent);
    // Answer the fill limit; the records held (-1), none (0) or the
    // capacity (1).
    void QueryTraceLimit(std::uint16_t trace);
    void QueryTracePoints(std::uint16_t trace, std::int16_t selector);
    // The session object: empties a trace (any other number: all three),
    // and ends the output part before it is destroyed.
    void ClearTrace(std::uint32_t trace);
    void Close();
    // The reader, once the client's input has ended and all of it has been
    // carried out: waits until the answers asked for so far are written,
    // or can no longer be. The base writes nothing of its own.
    virtual void AwaitOutputWritten() {}
    // Whether a write to the client has failed: then it has gone.
    virtual bool OutputFailed() const { return false; }
    // Respond and RespondMore, in the requesting process, before `length`
    // bytes go to the output part: waits while the connection cannot take
    // them yet. The base never waits.
    virtual void AwaitRoomForOutput(std::size_t) {}

    // ---- The status part, in the output part's own process ----
    // The status byte changed in a bit enabled for service requests or in
    // the request-service bit; changed otherwise; the ist message changed.
    virtual void SetStatusByte(std::uint16_t statusByte) = 0;
    virtual void UpdateStatusByte(std::uint16_t statusByte) = 0;
    virtual void SetIndividualStatus(std::uint16_t ist);

    // ---- Set-up by the session object, before the process runs ----
    // The status part, also for the trace buffers' fill reports.
    void SetStatusPart(CScpiStatus* status);
    // 2048 MTRACE records, 2048 ITRACE records and 1229 IFPAN values.
    void SetTraceElementCounts();

    receiver::CRingBuffer& TraceBuffer(std::uint32_t trace);
    bool IsResponseOpen() const { return messageState_ != 0; }

protected:
    // ---- In the output part's own process ----
    // Event 0 discard, 1 begin, 2 end.
    void OnMessageEvent(std::uint32_t event);
    // Writes a held trace first, then the text.
    void OutputUnit(const char* text, std::uint32_t length, bool separate);
    // Appends `length` bytes, from `text` or taken out of `ring`, ';'
    // first when `separate` and the response holds text already.
    virtual void AppendResponse(const char* text, std::uint32_t length, bool separate, receiver::CRingBuffer* ring);
    virtual void ClearResponse();
    virtual void EndMessage() = 0;
    virtual void SendStatusByte() = 0;
    // Before the output part is destroyed; the base does nothing.
    virtual void OnClose() {}
    void QueueTraceOutput(std::uint32_t trace, bool ascii, bool swapped);
    // Writes a trace's records as one response unit, taking them out.
    void FormatValues(std::uint32_t trace, bool ascii, bool swapped);
    void ReportTraceLimit(std::uint32_t trace);
    void ReportTracePoints(std::uint32_t trace, std::int32_t selector);
    void SetMessageAvailable(bool available);
    CScpiStatus* StatusPart() const { return statusPart_; }

    // The linear buffer of the base AppendResponse; none in the
    // connection classes, which write into their send buffers.
    void SetOutputBuffer(char* buffer, std::uint32_t capacity);
    const char* OutputBuffer() const { return outputBuffer_; }

    std::uint32_t outputLength_ = 0;  // 0: no response text yet

private:
    void postEvent(ose::SIGSELECT number);
    void callOutput(ose::SIGSELECT number, const char* text, std::size_t length);
    void setTraceLimit(std::uint32_t trace, std::uint32_t percent);
    void clearTraces(std::uint32_t trace);
    void releaseHeldTrace();
    void formatMeasurementRecords();
    void formatScanSteps();
    void formatPanorama();
    void formatPacked(std::uint32_t trace, bool swapped);
    void appendText(const char* text, bool separate);

    std::uint32_t messageState_ = 0;  // 0 idle, 1 a response message is open
    CScpiStatus* statusPart_ = nullptr;
    char* outputBuffer_ = nullptr;
    std::uint32_t outputCapacity_ = 0;
    CTraceBufferStatus mtrace_;
    CItraceBufferStatus itrace_;
    CIfpanBufferStatus ifpan_;
    std::uint32_t heldTraceState_ = 0;  // 1: a trace output request is held
    std::uint32_t heldTrace_ = 0;
    bool heldAscii_ = false;
    bool heldSwapped_ = false;
};

}  // namespace remote
