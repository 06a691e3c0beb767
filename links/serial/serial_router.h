#pragma once
// The serial router: one TCP client at a time uses the receiver's serial
// line as a raw byte pipe. The static process ose_serial_router listens on
// port 10000; the client's first line configures the line (port, speed,
// bits, stopbits, parity, handshake, termchar, verbose), then bytes are
// copied both ways until the client disconnects, which frees the line for
// the next client.
//
// Nobody logs in: whoever reaches the port has the raw line. The router is
// therefore off unless the program enables it (the firmware's
// --serial-router), and the program keeps the port on the loopback address
// unless told otherwise.

#include <cstdint>
#include <string>

#include "links/serial/router_configuration.h"
#include "links/serial/serial_port.h"
#include "platform/net/server_notices.h"
#include "platform/net/sockets.h"

namespace links {

inline constexpr std::uint16_t kSerialRouterPort = 10000;
inline constexpr const char* kSerialRouterName = "ose_serial_router";
inline constexpr net::host::Face kSerialRouterFace{"serial router", "--serial-router", "--serial-router-bind"};

// The reader part of a connection: writes what the line received to the
// client.
class CSerialRouterReader : public receiver::CGeneric {
public:
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    net::Socket socket = net::kNoSocket;
    CSerialPort* port = nullptr;
};

struct CSerialRouterConnection {
    net::Socket socket = net::kNoSocket;
    std::uint8_t input[2048];
    std::uint8_t configured = 0;
    CSerialPort* port = nullptr;
    CSerialRouterReader reader;
    std::string line;  // the configuration line read so far
};

// Whether the firmware starts the router (off unless enabled).
void SetSerialRouterEnabled(bool enabled);
bool SerialRouterEnabled();
// Creates and starts ose_serial_router (stack 3000, priority 25).
void StartSerialRouter();

// The process body.
void ose_serial_router();
// Serves one connection until the client closes it, a read fails or the
// configuration line is too long.
void SerialRouterServe(CSerialRouterConnection& connection);
// Releases what the connection holds: its port, its reader's process, its
// socket.
void SerialRouterClose(CSerialRouterConnection& connection);

}  // namespace links
