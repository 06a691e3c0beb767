#pragma once
// The output part of a SCPI session over TCP. Responses are written into
// the stack's 1460-byte send buffers, which go to the connection whenever
// one is full and at the end of every response message; a response
// message ends with CR LF. A rising request-service bit is announced with
// the line "&SRQ" (after the response message being assembled, if any),
// and the in-band serial poll answers '&' and the status byte in three
// digits ("&064"). Both lines go to the socket at once, outside the send
// buffer.
//
// The writing itself is done by a writer process of the session: the
// output part hands it each full send buffer and goes on, so that neither
// the output part nor the status part, which share a process and which
// the receiver object calls synchronously, ever waits for a client. Output
// is held for the client up to a limit. A long answer is produced faster
// than a slow link takes it, so the session's own reader, which asks for
// the answer, waits while the limit is reached and the client goes on
// taking output; once the client has taken nothing for a while, what goes
// beyond the limit is dropped with -430 "Query DEADLOCKED" in the error
// queue. A write that fails tells that the client has gone.

#include <atomic>
#include <cstdint>

#include "platform/net/sockets.h"
#include "platform/net/tcp_send_buffer.h"
#include "remote/session/remote_session.h"

namespace remote {

class CLanSession : public CRemoteSession {
public:
    ~CLanSession() override;
    // The connected socket; takes the first send buffer and starts the
    // writer process.
    void Connect(std::intptr_t socket) override;
    // In the reader's process, before each unit: a query of a setting
    // group clears that group's changed bit in the EXTension register.
    void PrepareCommand(std::int16_t commandId, std::uint8_t isQuery) override;
    void SetStatusByte(std::uint16_t statusByte) override;
    void UpdateStatusByte(std::uint16_t statusByte) override;
    void AwaitOutputWritten() override;
    bool OutputFailed() const override { return writeFailed_; }
    void AwaitRoomForOutput(std::size_t length) override;

    net::Socket Socket() const { return socket_; }

protected:
    void AppendResponse(const char* text, std::uint32_t length, bool separate, receiver::CRingBuffer* ring) override;
    void ClearResponse() override;
    void EndMessage() override;
    void SendStatusByte() override;
    // Takes the lent send buffer back into this process, so that it goes
    // with the process when the session ends it.
    void OnClose() override;

    // The buffer handling, which a serial session replaces.
    virtual void AllocOutputBuffer();
    // Hands a non-empty send buffer to the connection and takes a new one.
    virtual void Flush();
    virtual void ResetOutputBuffer();
    virtual void PutByte(char c);
    virtual void PutBytes(const char* data, std::uint32_t count);
    virtual void PutFromRing(receiver::CRingBuffer& ring, std::uint32_t count);
    // A line of at most 22 characters and CR LF, straight to the socket.
    // Answers the characters written without the CR LF, -2 when fewer
    // than two bytes went out, or the failed write's answer.
    virtual int SendLine(const char* text, std::uint32_t count);
    // Bytes in the current send buffer.
    std::uint32_t BufferedBytes() const { return sendBuffer_ != nullptr ? sendBuffer_->length : 0; }

    // A service request that waits for the end of the response message.
    bool srqPending_ = false;

private:
    // Hands a buffer to the writer process, or drops it beyond the limit.
    void handOver(net::TcpSendBuffer* buffer);
    void endWriter();

    net::Socket socket_ = net::kNoSocket;
    ose::PROCESS writer_ = ose::no_process;
    std::atomic<std::uint32_t> backlog_{0};
    std::atomic<bool> writeFailed_{false};
    // Buffers the writer has finished, and whether the client took none
    // for a while, while the limit was reached.
    std::atomic<std::uint32_t> written_{0};
    std::atomic<bool> clientStalled_{false};
    // The process that waits for the writer to take a buffer.
    std::atomic<ose::PROCESS> roomWaiter_{ose::no_process};
    bool overflowReported_ = false;
    std::uint16_t statusByte_ = 0;
    net::TcpSendBuffer* sendBuffer_ = nullptr;
};

}  // namespace remote
