#pragma once
// The remote control's part of the receiver's start: the one SCPI server,
// listening on the receiver's remote-control port and handing its
// connections to the receiver object, and its move to another port when
// that parameter changes.

#include <cstdint>

namespace receiver {
class CDevice;
}

namespace remote {

class CLanServer;

// Makes the SCPI server, starts it on the port the receiver object holds
// and gives it the receiver object. Runs once, in the application's start.
void StartRemoteControl(receiver::CDevice& device);
// Moves the server to `port`; nothing before the server is started.
void MoveRemoteControlPort(std::uint32_t port);
// The server once started; none before.
CLanServer* RemoteControlServer();

}  // namespace remote
