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
class CSessionReader : public CSessionReaderBase {
public:
    static constexpr std::size_t kReceiveBytes = 2048;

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
    net::Socket socket_ = net::kNoSocket;
    char receiveBuffer_[kReceiveBytes]{};
};

}  // namespace remote
