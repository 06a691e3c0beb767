#include "remote/server/remote_control_start.h"

#include "receiver/device/device.h"
#include "remote/server/lan_server.h"

namespace remote {

namespace {

// The server lives as long as the firmware runs; it is never destroyed.
CLanServer* server = nullptr;

}  // namespace

void StartRemoteControl(receiver::CDevice& device) {
    if (server == nullptr) {
        server = new CLanServer;
    }
    server->Start(static_cast<std::uint32_t>(device.GetLanPort()));
    server->SetDevice(&device);
}

void MoveRemoteControlPort(std::uint32_t port) {
    if (server != nullptr) {
        server->ChangePort(port);
    }
}

CLanServer* RemoteControlServer() { return server; }

}  // namespace remote
