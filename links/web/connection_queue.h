#pragma once
// The web server's queue of accepted connections that wait for a slot
// (connection_slots.h). The listener takes every connection the host hands
// over into the queue, so that a client whose request is whole never waits
// in the host's listen backlog behind connections that drip their heads or
// send nothing: a connection whose head is whole (or refused, or whose
// client has closed) gets the next free slot first, then the one queued
// longest. Room is made in the slots for a connection that has waited
// whole for kRoomPatienceMs (a slot is often freed by itself sooner, and a
// crowd that asks at once sends its requests within moments, some of them
// on connections that hold slots). A queued connection is closed only when
// the queue is full and the host has more, and only once it has shown it
// is no prompt client, by the slots' rule.
//
// The queue looks at its connections' bytes without taking them: the
// connection's process reads them as it would have read them at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "links/web/connection_slots.h"
#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace links::web {

// Connections queued beside the slots' own, at most.
inline constexpr std::size_t kMaxQueued = 256;
inline constexpr std::int32_t kRoomPatienceMs = 100;

class ConnectionQueue {
public:
    struct Queued {
        ConnectionSlots::Slot slot;  // when it was queued, and what came of its head
        int unread = 0;              // bytes that waited at the last look
        bool ready = false;          // its head is whole or refused, or its client closed
        ose::OSTICK readyAt = 0;
    };

    // Which queued connection gets the next free slot: a ready one first,
    // then the one queued longest.
    static std::size_t Next(std::span<const Queued> queued);

    ConnectionQueue();
    // The connections still queued are closed.
    ~ConnectionQueue();
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    bool Empty() const { return queued_.empty(); }
    bool Full() const { return queued_.size() >= kMaxQueued; }
    void Add(net::Socket socket, ose::OSTICK now);
    // Looks at every queued connection's bytes. A connection whose socket
    // failed is closed and leaves the queue.
    void Look(ose::OSTICK now);
    // How many ready connections have waited kRoomPatienceMs.
    std::size_t AwaitingRoom(ose::OSTICK now) const;
    // Takes the connection that goes next out of the queue.
    Queued TakeNext();
    // When the queue is full: closes a connection that has shown it is no
    // prompt client and answers 0, or answers when to look again (none:
    // every queued connection is ready).
    std::optional<std::int32_t> CloseForRoom(ose::OSTICK now);

private:
    std::vector<Queued> queued_;
    std::vector<char> peeked_;  // room for a whole head and a byte more
};

}  // namespace links::web
