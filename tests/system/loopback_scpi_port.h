#pragma once
// Keeps a firmware booted by a test off the host's SCPI port 5555 and off
// the outside network: its SCPI server listens on the loopback address, on
// a host port that nothing else holds, so tests can run side by side.

#include <netinet/in.h>

#include <cstdint>

#include "platform/net/host_binding.h"
#include "tests/platform/net/tcp_client.h"

namespace programs::testing {

inline constexpr std::uint16_t kReceiverScpiPort = 5555;

class LoopbackScpiPort {
public:
    LoopbackScpiPort() : hostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kReceiverScpiPort, hostPort);
    }
    ~LoopbackScpiPort() { net::host::ResetBindings(); }
    LoopbackScpiPort(const LoopbackScpiPort&) = delete;
    LoopbackScpiPort& operator=(const LoopbackScpiPort&) = delete;

    const std::uint16_t hostPort;
};

}  // namespace programs::testing
