#pragma once
// The two connection parts of a SCPI session over the serial line. The
// output part is a TCP session's with the socket's send buffers replaced
// by the port's transmit blocks: each block holds one of the port's
// transmit credits, taken (waiting when none is free) before the block is
// filled, and goes to the port when it is full or the response message
// ends. The response text goes through the port's byte escaping when that
// is on; every CR LF terminator, the "&SRQ" line's included, goes in a
// block of its own marked as escaped already, so it reaches the line as
// it is. The output part also takes the port's line-status events: a
// parity, framing or overrun error becomes -361, -362 or -363 in the
// error queue (the data received stay), a break drains the port's
// pending output.
//
// The receive part reads the port and feeds the parser until a read
// brings nothing; the session then ends and leaves the port open.

#include <cstdint>

#include "links/serial/serial_port.h"
#include "remote/session/lan_session.h"
#include "remote/session/session_reader.h"

namespace remote {

class CSerialSession : public CLanSession {
public:
    // The port (a CSerialPort); its line events come here from now on.
    void Connect(std::intptr_t port) override;
    // Line-status events; everything else as for TCP.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    links::CSerialPort* Port() const { return port_; }

protected:
    void EndMessage() override;
    void AllocOutputBuffer() override;
    void Flush() override;
    void ResetOutputBuffer() override;
    void PutByte(char c) override;
    void PutBytes(const char* data, std::uint32_t count) override;
    void PutFromRing(receiver::CRingBuffer& ring, std::uint32_t count) override;
    // The text (at most one block's worth) in a block of its own, then
    // CR LF in another, unescaped; answers the text's length, or -1 / -2
    // when the port refused the first or the second block.
    int SendLine(const char* text, std::uint32_t count) override;
    // The current block goes with the output part, its credit back to
    // the port.
    void OnClose() override;

private:
    bool BlockFull() const;

    links::CSerialPort* port_ = nullptr;
    links::SerialTransmitBlock* transmitBlock_ = nullptr;
};

class CSerialSessionReader : public CSessionReader {
public:
    void Connect(std::intptr_t port) override;
    links::CSerialPort* GetSerialChannel() const override { return port_; }
    // Reads the port until a read brings nothing, releases the session
    // and stops the process; started again, it reads on.
    [[noreturn]] void Run() override;

private:
    links::CSerialPort* port_ = nullptr;
    std::uint8_t receiveBuffer_[kReceiveBytes]{};
};

}  // namespace remote
