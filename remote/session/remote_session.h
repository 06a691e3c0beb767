#pragma once
// The session I/O part of a remote session, as far as the parser, the
// lexer and the status part call it: the request operations that open,
// end and discard the response message of a program message, write
// response units, prepare a command, answer a serial poll, and receive the
// status byte's changes. The session I/O part itself (its signals, output
// buffers and trace buffers) derives from this class.

#include <cstddef>
#include <cstdint>

namespace remote {

class CRemoteSession {
public:
    virtual ~CRemoteSession() = default;

    // A query of this program message is about to answer.
    virtual void BeginResponse() = 0;
    // The program message is complete: the response message ends.
    virtual void EndResponse() = 0;
    // A response that was begun is abandoned.
    virtual void DiscardResponse() = 0;
    // One response unit, ';'-separated from the previous unit.
    virtual void Respond(const char* text, std::size_t length) = 0;
    // Before each program message unit is executed.
    virtual void PrepareCommand(std::int16_t commandId, std::uint8_t isQuery) = 0;
    // The in-band serial poll ("&POL").
    virtual void SerialPoll() = 0;
    // The status byte changed in a bit enabled for service requests or in
    // the request-service bit.
    virtual void SetStatusByte(std::uint16_t statusByte) = 0;
    // The status byte changed otherwise.
    virtual void UpdateStatusByte(std::uint16_t statusByte) = 0;
    // The individual status (ist) message changed.
    virtual void SetIndividualStatus(std::uint16_t ist) = 0;
};

}  // namespace remote
