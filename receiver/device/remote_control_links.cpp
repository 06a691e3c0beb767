/*
 * Keeps the remote control's factories and name list in one process-wide record, and reads and
 * writes the UDP trace table in its big-endian message layout. CDevice::Init fetches the record
 * when it creates its trace sender, so the links must be set before that call; sessions look up
 * their factory each time one is requested.
 */
#include "receiver/device/remote_control_links.h"

#include <algorithm>
#include <cstdio>

#include "platform/byteorder/byte_order.h"

namespace receiver {

namespace {

RemoteControlLinks links{};

}  // namespace

// Copies the pointers only, so the demodulation name array must stay alive as long as the links
// are used.
void SetRemoteControlLinks(const RemoteControlLinks& given) { links = given; }

const RemoteControlLinks& GetRemoteControlLinks() { return links; }

// Offsets count from the start of the message, whose 9 header bytes are not in payload: bytes 25
// to 217 are payload indexes 16 to 208. The copy therefore includes the not-available byte.
void CUdpTraceTable::CopyDestinations(CUdpTraceTable& target, const CUdpTraceTable& source) {
    const auto first = static_cast<std::ptrdiff_t>(kFirstDestinationByte - kGenericMessageHeaderBytes);
    const auto end = static_cast<std::ptrdiff_t>(kEndOfDestinations - kGenericMessageHeaderBytes);
    std::copy(source.payload.begin() + first, source.payload.begin() + end, target.payload.begin() + first);
}

// The destination must be 0 to 3; destination 2 is read from message bytes 45 and 46.
std::uint16_t CUdpTraceTable::Port(std::size_t destination) const {
    return byteorder::load_be16(&payload[kPortByte + 2 * destination - kGenericMessageHeaderBytes]);
}

std::uint16_t CUdpTraceTable::Sequence(std::size_t destination) const {
    return byteorder::load_be16(&payload[kSequenceByte + 2 * destination - kGenericMessageHeaderBytes]);
}

void CUdpTraceTable::SetSequence(std::size_t destination, std::uint16_t sequence) {
    byteorder::store_be16(&At(kSequenceByte + 2 * destination), sequence);
}

std::uint32_t CUdpTraceTable::read32(std::size_t firstByte, std::size_t destination) const {
    return byteorder::load_be32(&payload[firstByte + 4 * destination - kGenericMessageHeaderBytes]);
}

// Leaves the destination's sequence number and resources as they were.
void CUdpTraceTable::StoreDestination(std::size_t destination, std::uint32_t address, std::uint16_t port,
                                    std::uint32_t tags, std::uint32_t flags) {
    byteorder::store_be32(&At(kAddressByte + 4 * destination), address);
    byteorder::store_be16(&At(kPortByte + 2 * destination), port);
    byteorder::store_be32(&At(kTagsByte + 4 * destination), tags);
    byteorder::store_be32(&At(kFlagsByte + 4 * destination), flags);
}

void CUdpTraceTable::Format(std::size_t destination, char* buffer, std::size_t size, std::int32_t tagFilter) const {
    constexpr std::size_t kSmallestBuffer = 240;
    if (buffer == nullptr) return;
    buffer[0] = '\0';
    if (size < kSmallestBuffer) return;
    int length = destination == 0 ? std::snprintf(buffer, size, "DEF")
                                  : std::snprintf(buffer, size, "%03d", static_cast<int>(destination));
    const std::uint16_t port = Port(destination);
    if (port == 0) return;
    // The test for -1 lets a destination with no tags through, which the mask alone would reject.
    // A filter of 4 matches tags 6; a filter of 0 matches nothing.
    if (tagFilter == -1 || (Tags(destination) & static_cast<std::uint32_t>(tagFilter)) != 0) {
        const std::uint32_t address = Address(destination);
        length += std::snprintf(buffer + length, size - static_cast<std::size_t>(length), " \"%u.%u.%u.%u\", %d, ",
                                address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF,
                                static_cast<int>(port));
    }
}

CRemoteSession* CreateRemoteSession(std::uint32_t kind) {
    return links.createSession != nullptr ? links.createSession(kind) : nullptr;
}

}  // namespace receiver
