#pragma once
// The receive part of a remote session: an active object with a process
// of its own that reads the connection and hands every piece it receives
// to the session's parser, which runs the executor in this same process.
// When the connection ends, it has the session object release the session
// and stops its own process; the receiver object then destroys the session.

#include <cstddef>
#include <cstdint>

#include "platform/net/sockets.h"
#include "receiver/runtime/generic.h"
#include "remote/session/input_ahead.h"

namespace links {
class CSerialPort;
}

namespace remote {

class CDefaultListener;
class CRemoteSession;
class CScpiParser;

inline constexpr ose::SIGSELECT SIG_READER_START = 0x120000;

class CSessionReaderBase : public receiver::CGeneric {
public:
    void SetParts(CRemoteSession* session, CScpiParser* parser, CDefaultListener* listener);
    // Takes the connection: a socket, or the serial port object.
    virtual void Connect(std::intptr_t connection) = 0;
    // The serial port of a serial session; none here.
    virtual links::CSerialPort* GetSerialChannel() const;

protected:
    CRemoteSession* session_ = nullptr;
    CScpiParser* parser_ = nullptr;
    CDefaultListener* listener_ = nullptr;
};

// The receive part of a TCP session.
//
// An end of the client's input is no departure: a client that closes its
// sending side once it has sent (socat and nc -N at the end of their input)
// has everything it sent carried out and its queries answered, and the
// session ends once the answers are written. A client has gone when the
// connection is reset or a write to it fails: then the program message in
// hand is finished and the rest of what it sent is dropped, however much
// that is, so that nobody else sees its settings arrive later. To see a
// reset behind a long pipeline at once, the reader takes in what arrives
// ahead of the parser, up to kInputAheadBytes (beyond that the connection
// holds the client back).
class CSessionReader : public CSessionReaderBase {
public:
    static constexpr std::size_t kReceiveBytes = 2048;
    static constexpr std::size_t kInputAheadBytes = 4 * 1024 * 1024;

    // SIG_READER_START runs the receive loop; other signals are left alone.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // Posts SIG_READER_START to the reader's own process, where it waits
    // until the session object starts the process.
    void OnAttach(ose::PROCESS owner) override;
    void Connect(std::intptr_t socket) override;
    // Reads until the peer closes the connection or it fails, releases
    // the session and stops the process; does not return.
    [[noreturn]] virtual void Run();

private:
    // Hands the parser the client's input a block at a time until the
    // client has gone.
    void serveClient();
    // The next block in receiveBuffer_: taken from what is held ahead, or
    // received (waiting for it); 0 or less once the connection has ended.
    int nextBlock();
    // Takes in, without waiting, what has arrived, and notes the end of the
    // client's input and the client's departure.
    void readAhead();
    // The rest of the program message in hand, from what is held.
    void finishMessage();
    // The client's input has ended and the parser has had all of it.
    bool allTaken() const { return inputEnded_ && ahead_.held() == 0; }

    net::Socket socket_ = net::kNoSocket;
    char receiveBuffer_[kReceiveBytes]{};
    InputAhead ahead_{kInputAheadBytes};
    bool inputEnded_ = false;
    bool clientGone_ = false;
};

}  // namespace remote
