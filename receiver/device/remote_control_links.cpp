#include "receiver/device/remote_control_links.h"

#include <algorithm>

namespace receiver {

namespace {

RemoteControlLinks links{};

}  // namespace

void SetRemoteControlLinks(const RemoteControlLinks& given) { links = given; }

const RemoteControlLinks& GetRemoteControlLinks() { return links; }

void CUdpTraceTable::CopyDestinations(CUdpTraceTable& target, const CUdpTraceTable& source) {
    const auto first = static_cast<std::ptrdiff_t>(kFirstDestinationByte - kGenericMessageHeaderBytes);
    const auto end = static_cast<std::ptrdiff_t>(kEndOfDestinations - kGenericMessageHeaderBytes);
    std::copy(source.payload.begin() + first, source.payload.begin() + end, target.payload.begin() + first);
}

CRemoteSession* CreateRemoteSession(std::uint32_t kind) {
    return links.createSession != nullptr ? links.createSession(kind) : nullptr;
}

}  // namespace receiver
