// The trace sender's destination table: subscriptions added, changed and
// removed, the stored default destination, and who may be a destination.

#include <cstring>

#include "receiver/device/device.h"
#include "receiver/front_panel/display_refresh.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace remote {

namespace {

constexpr receiver::StatusRecord kExecutionError{32, 0, 0};  // -200
constexpr receiver::StatusRecord kTooMuchData{36, 0, 0};     // -223
constexpr receiver::StatusRecord kOutOfRange{35, 0, 0};      // -222
constexpr std::int32_t kNone = -1;
constexpr std::int32_t kTableFull = 4;
// Kinds whose values start with the level: IFPan, FASTlevcw, LIST and bit 0x400.
constexpr std::uint32_t kLevelTags = 0x470;
constexpr std::uint32_t kValueOrLevelKinds = 0xE3;

bool broadcastAllowed = false;
void (*destinationReporter)(std::size_t, std::uint32_t, std::uint16_t) = nullptr;

// The limited broadcast and every multicast group.
bool reachesMany(std::uint32_t address) { return address == 0xFFFFFFFF || (address >> 28) == 0xE; }

}  // namespace

// Read when a request or the stored default comes in, so a later change leaves destinations
// already in the table alone.
void AllowBroadcastTraceDestinations(bool allowed) { broadcastAllowed = allowed; }

void SetTraceDestinationReporter(void (*report)(std::size_t, std::uint32_t, std::uint16_t)) {
    destinationReporter = report;
}

void CUdpTraceSender::setMasks(std::size_t i, std::uint32_t tagMask, std::uint32_t flagMask) {
    // StoreDestination takes a whole entry, so the address and port are read back and stored
    // unchanged.
    table_.StoreDestination(i, table_.Address(i), table_.Port(i), tagMask, flagMask);
    findValueTargets();
}

// Port 0 frees the entry, but its address and both masks stay, so SetDestination clears the masks
// in a call of its own.
void CUdpTraceSender::ConfigureDestination(std::size_t i, std::uint16_t port) {
    table_.StoreDestination(i, table_.Address(i), port, tags(i), flags(i));
    Destination& d = destinations_[i];
    if (port == 0) {
        // The records still unsent were the last subscriber's: none of
        // them may reach whoever takes the destination next.
        d.valuePacket.reset();
        // Packets and blocks go together, as a packet may hold a plain pointer to its pending
        // block.
        d.audioPacket.reset();
        d.audioBlock.reset();
        d.valueBlock.reset();
        d.isValueBlock = false;
    } else {
        // Made only when missing, so a renewed subscription keeps what its packets already hold.
        if (d.valuePacket == nullptr) d.valuePacket = std::make_unique<CUdpPacket>();
        if (d.audioPacket == nullptr) d.audioPacket = std::make_unique<CUdpPacket>();
        if (d.audioBlock == nullptr) d.audioBlock = std::make_unique<CUdpAudioBlock>();
    }
    findValueTargets();
}

std::int32_t CUdpTraceSender::SetDestination(const UdpTraceRequest& request, receiver::StatusRecord& status) {
    const auto matches = [&](std::size_t i) {
        return table_.Port(i) == request.port && table_.Address(i) == request.address;
    };
    if (request.deleteDestination != 0) {
        if (request.all != 0) {
            for (std::size_t i = 0; i < kDestinations; ++i) {
                ConfigureDestination(i, 0);
                setMasks(i, 0, 0);
            }
            return kNone;
        }
        // Starts at 0, so the default destination can also be removed by its address and port.
        for (std::size_t i = 0; i < kDestinations; ++i) {
            if (!matches(i)) continue;
            ConfigureDestination(i, 0);
            setMasks(i, 0, 0);
            return static_cast<std::int32_t>(i);
        }
        status = kExecutionError;
        return kNone;
    }
    // Index 0 is the default destination; a default request takes it over whoever holds it.
    std::size_t chosen = 0;
    if (request.defaultDestination == 0) {
        chosen = kDestinations;
        // A match is sought in the whole range before a free entry is taken. If entry 1 is free
        // and entry 3 already has this address and port, 3 is chosen and no duplicate arises.
        for (std::size_t i = 1; i < kDestinations && chosen == kDestinations; ++i) {
            if (matches(i)) chosen = i;
        }
        for (std::size_t i = 1; i < kDestinations && chosen == kDestinations; ++i) {
            if (table_.Port(i) == 0) chosen = i;
        }
        if (chosen == kDestinations) {
            status = kTooMuchData;
            return kTableFull;
        }
    }
    // Must be worked out before the store below, which overwrites the address it compares.
    const bool added = table_.Port(chosen) == 0 || !matches(chosen);
    // The address goes in with the old port first, since ConfigureDestination reads the address
    // back from the table when it stores the new port.
    table_.StoreDestination(chosen, request.address, table_.Port(chosen), tags(chosen), flags(chosen));
    ConfigureDestination(chosen, request.port);
    std::uint32_t tagMask = tags(chosen);
    std::uint32_t flagMask = flags(chosen);
    if (request.tagRequest != 0) {
        // The request changes single bits and keeps the others: a mask of 0x30 with tags 0x20
        // stays 0x30 when on and becomes 0x10 when off.
        tagMask = request.on != 0 ? tagMask | request.tags : tagMask & ~std::uint32_t{request.tags};
        // Turning the tag off again leaves the level flag set.
        if (request.on != 0 && (request.tags & kLevelTags) != 0) flagMask |= UdpSelector::level;
    } else {
        flagMask = request.on != 0 ? flagMask | request.flags : flagMask & ~request.flags;
    }
    setMasks(chosen, tagMask, flagMask);
    if (added && request.port != 0 && destinationReporter != nullptr) {
        destinationReporter(chosen, request.address, request.port);
    }
    return static_cast<std::int32_t>(chosen);
}

// The request's result goes into the status record whose address the
// argument carries.
void CUdpTraceSender::ApplyRequest(const std::uint8_t* record, std::intptr_t argument) {
    receiver::StatusRecord ignored{};
    receiver::StatusRecord& status =
        argument != 0 ? *reinterpret_cast<receiver::StatusRecord*>(argument) : ignored;
    const UdpTraceRequest request = DecodeUdpTraceRequest(record);
    // Deletes pass, so a group subscribed while this was allowed can still be removed afterwards.
    if (request.deleteDestination == 0 && reachesMany(request.address) && !broadcastAllowed) {
        status = kOutOfRange;
        return;
    }
    const std::int32_t result = SetDestination(request, status);
    // The caller must pass a record whose errorIndex is 0: a leftover value would end the call
    // here, after the table has changed.
    if (status.errorIndex != 0) return;
    // Deleting all answers kNone, which names no entry, so the request itself has to be asked.
    const bool everyDestination = request.deleteDestination != 0 && request.all != 0;
    if (everyDestination) {
        for (std::size_t i = 0; i < kDestinations; ++i) closeSocket(i);
    } else if (result >= 0 && result < static_cast<std::int32_t>(kDestinations)) {
        closeSocket(static_cast<std::size_t>(result));
    }
    if (everyDestination || result == 0) storeDefault(request.deleteDestination != 0);
    flushValues();
    for (std::size_t i = 0; i < kDestinations; ++i) {
        // Each destination in use with one of these kinds is rebuilt, not just the changed one.
        if (inUse(i) && (tags(i) & kValueOrLevelKinds) != 0) rebuildValueBlock(i);
    }
}

// Saved at once rather than a few refresh periods later, so that a
// subscription made just before the receiver is stopped is there at the
// next start.
void CUdpTraceSender::storeDefault(bool removed) {
    if (removed) {
        // Only the port is cleared; the stored address, tags and flags keep their last values.
        device_->StoreUdpTracePort(0);
    } else {
        const std::uint32_t address = table_.Address(0);
        for (std::int16_t octet = 0; octet < 4; ++octet) {
            // The most significant octet comes first: shifts 24, 16, 8 and 0 for octets 0 to 3.
            device_->StoreUdpTraceAddress(static_cast<std::int16_t>((address >> (24 - 8 * octet)) & 0xFF), octet);
        }
        // A port above 32767 is stored negative, 50000 as -15536, and the unsigned cast in
        // SetDefaultDestination brings it back.
        device_->StoreUdpTracePort(static_cast<std::int16_t>(table_.Port(0)));
        device_->StoreUdpTraceTags(static_cast<std::int32_t>(tags(0)));
        device_->StoreUdpTraceFlags(static_cast<std::int32_t>(flags(0)));
    }
    for (const std::int16_t parameter : {PAR_UDP_TRACE_ADDRESS, PAR_UDP_TRACE_PORT, PAR_UDP_TRACE_TAGS,
                                         PAR_UDP_TRACE_FLAGS}) {
        receiver::SavePendingParameter(parameter);
    }
}

// Restored at start: nothing is stored back and no block is built yet.
void CUdpTraceSender::SetDefaultDestination(std::uint32_t address, std::int16_t port, std::uint32_t tagMask,
                                            std::uint32_t flagMask) {
    if (reachesMany(address) && !broadcastAllowed) return;
    const auto portNumber = static_cast<std::uint16_t>(port);
    const bool added = portNumber != 0 && (table_.Port(0) != portNumber || table_.Address(0) != address);
    table_.StoreDestination(0, address, table_.Port(0), tags(0), flags(0));
    ConfigureDestination(0, portNumber);
    // The given masks replace the old ones here, while SetDestination merges its bits into them.
    setMasks(0, tagMask, flagMask);
    if (added && destinationReporter != nullptr) destinationReporter(0, address, portNumber);
}

}  // namespace remote
