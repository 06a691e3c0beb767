#pragma once
// What the operator is told about the firmware's servers on the host (its
// faces: SCPI, the web servers, the serial router): where each one can be
// reached, or that it cannot listen, with which host address and port, the
// host's own reason and the option that moves it. A face that cannot listen
// is noted, so that the line saying the receiver runs can name it.

#include <cstdint>

#include "platform/net/sockets.h"

namespace net::host {

struct Face {
    const char* name;           // "SCPI", as the messages name it
    const char* portOption;     // what gives it another port: "--scpi-port"
    const char* addressOption;  // what gives it another address: "--scpi-bind"
    // Whether its start line says so when it listens on the loopback
    // address alone, and how to open it to the network.
    bool tellsWhenLocal = false;
};

// On standard output: "firmware: SCPI at 127.0.0.1:5555", the address and
// port read from the listening socket itself; the scheme and the path
// frame them as a browser takes them ("http://", "/"). A server on every
// address is reached at the loopback address and says that it listens on
// every other one as well.
void TellListening(const Face& face, Socket listener, const char* scheme = "", const char* path = "");
// On standard error: "firmware: SCPI cannot listen on 127.0.0.1:5555:
// Address already in use; --scpi-port moves it", for a listening socket of
// firmware port `firmwarePort` that failed with the stack error given.
void TellCannotListen(const Face& face, std::uint16_t firmwarePort, int stackError);
// On standard error: the face listened, but its socket failed, and it
// stops serving.
void TellStopped(const Face& face, int stackError);

}  // namespace net::host
