#pragma once
// Keeps a firmware booted by a test off the host's SCPI port 5555, its web
// ports 80 and 81 and the outside network: its servers listen on the
// loopback address, on host ports that nothing else holds, so tests can
// run side by side. The SCPI port is the one the host picks as the
// firmware binds it: a port chosen beforehand could be taken meanwhile by
// a firmware of a test running beside this one, whose SCPI server this
// test's client would then talk to.

#include <netinet/in.h>

#include <cstdint>

#include "platform/net/host_binding.h"
#include "tests/platform/net/tcp_client.h"

namespace programs::testing {

inline constexpr std::uint16_t kReceiverScpiPort = 5555;
inline constexpr std::uint16_t kReceiverWebPort = 80;
inline constexpr std::uint16_t kReceiverPicturePort = 81;

class LoopbackScpiPort {
public:
    LoopbackScpiPort()
        : webPort(net::testing::freeHostPort()), picturePort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPortToAFreeOne(kReceiverScpiPort);
        net::host::MapPort(kReceiverWebPort, webPort);
        net::host::MapPort(kReceiverPicturePort, picturePort);
    }
    ~LoopbackScpiPort() { net::host::ResetBindings(); }
    LoopbackScpiPort(const LoopbackScpiPort&) = delete;
    LoopbackScpiPort& operator=(const LoopbackScpiPort&) = delete;

    const std::uint16_t webPort;
    const std::uint16_t picturePort;
};

}  // namespace programs::testing
