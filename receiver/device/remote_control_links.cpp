#include "receiver/device/remote_control_links.h"

namespace receiver {

namespace {

RemoteControlLinks links{};

}  // namespace

void SetRemoteControlLinks(const RemoteControlLinks& given) { links = given; }

const RemoteControlLinks& GetRemoteControlLinks() { return links; }

CRemoteSession* CreateRemoteSession(std::uint32_t kind) {
    return links.createSession != nullptr ? links.createSession(kind) : nullptr;
}

}  // namespace receiver
