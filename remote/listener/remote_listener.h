#pragma once
// The session object of a SCPI connection over TCP. It owns everything
// the session needs: the parser, the status part, the command executor,
// the output part (CLanSession) with its process, and the receive part
// (CSessionReader) with its process. The receiver object makes it for an
// accepted connection, in a free session slot, and destroys it once the
// receive part has released it at the end of the connection.
//
// The socket is only shut down when the connection ends; it is closed
// when the session is destroyed, after its processes have ended, so that
// the host cannot hand the descriptor to the next connection while late
// output of this session may still go to it.

#include <cstdint>

#include "links/serial/serial_port.h"
#include "platform/net/sockets.h"
#include "remote/executor/command_executor.h"
#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"
#include "remote/status/scpi_status.h"

namespace remote {

class CLanSession;
class CSessionReader;
class CSerialSession;
class CSerialSessionReader;

class CRemoteListener : public CDefaultListener {
public:
    CRemoteListener();
    ~CRemoteListener() override;
    void EndSession() override;

    // Arguments: the socket, the peer's address and port.
    void Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override;
    void ReleaseSession() override;
    CSessionReaderBase* GetReader() const override;
    // The command set the parser reads headers from.
    void SetParserRoot(std::uint16_t root) override { parser_.SetRoot(root); }

    // Wires the parts, connects them, starts the output process and makes
    // the receive process, which StartReader then starts.
    void Start();
    void StartReader();

    // A status message of the receiver (a refused or failed built-in test,
    // a module's failure) for this session: an entry of its error queue,
    // with the record's user text as the detail.
    void ReportStatus(receiver::StatusRecord status, receiver::CReceiverListener* sender,
                      receiver::CReceiverListener* target) override;

    remote::CRemoteSession* Session() const;
    CScpiStatus& StatusPart() { return statusPart_; }
    CCommandExecutor& Executor() { return executor_; }

protected:
    // The two connection parts and the handle both are given: the socket,
    // or the serial port.
    void UseParts(CSessionReader* reader, CLanSession* session, std::intptr_t handle);

private:
    void primeStatus();

    CSessionReader* reader_ = nullptr;
    CLanSession* session_ = nullptr;
    bool sessionEnded_ = false;
    CScpiParser parser_;
    CScpiStatus statusPart_;
    CCommandExecutor executor_;
    std::intptr_t handle_ = net::kNoSocket;
    net::Socket connection_ = net::kNoSocket;
};

// The session object of the serial line: a TCP session object with the
// serial connection parts. The line is the port's; ending the session
// leaves it open.
class CSerialRemoteListener : public CRemoteListener {
public:
    // Arguments: the CSerialPort, its address in two words (low, high).
    void Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override;
    void ReleaseSession() override;
};

// The session factory of the receiver object: a new session object of a
// kind (4 a TCP connection, 1 the serial line), or none for a kind it does
// not know.
struct SessionFactoryEntry {
    std::uint32_t key;
    receiver::CRemoteSession* (*factory)();
};
receiver::CRemoteSession* CreateRemoteSession(std::uint32_t kind);
receiver::CRemoteSession* CreateLanRemoteListener();
receiver::CRemoteSession* CreateSerialRemoteListener();
// The serial port as AcceptConnection carries it: its address in the
// first two words, low word first.
std::array<std::uint32_t, 6> SerialConnection(links::CSerialPort* port);

// Hands the session factory and the demodulation names to the receiver
// object.
void InstallRemoteControlLinks();

}  // namespace remote
