#pragma once
// The web server's connection slots: at most kMaxConnections connections
// are served at a time, each in a process of its own. A connection that
// holds a slot without sending its request must not keep other clients
// out: when every slot is taken and another client's whole request waits
// in the listener's queue (connection_queue.h), a connection that has
// shown it is no prompt client is closed to make room, while none of its
// bytes wait to be read. A prompt client sends its
// whole head at once; one held up on a busy host, or whose request the host
// dropped and that sends it again, sends it well within a second. So a
// connection is taken for no prompt client only once its head has stopped
// for kHeadPauseMs after it began, or is still not whole kPromptHeadMs
// after the connection was handed over. The host may hand a connection
// over before any of its bytes have come (one it took on a SYN cookie,
// while as many connections as the listen backlog wait for their first
// bytes), and a request sent along with the handshake can then be lost
// and come again a few hundred milliseconds later: a silent connection is
// never taken for a stopped one. Of those that may go, one that has sent
// part of its head goes before one that has sent nothing, then the one
// handed over first. One whose head is complete, or whose bytes wait to be
// read, is never closed for room; the next client waits until one can be
// closed or a slot is freed.
//
// The listener and the connection processes share the slots without a
// lock: they run at one priority on one processor, and none blocks while
// it changes a slot. A waiting listener is woken as soon as a slot is
// freed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace links::web {

inline constexpr std::size_t kMaxConnections = 16;
// See above: how long a begun head may pause, and how long after its
// handover a connection's head may take to be whole, before it may be
// closed for room.
inline constexpr std::int32_t kHeadPauseMs = 1000;
inline constexpr std::int32_t kPromptHeadMs = 2000;
// How soon the listener looks again at a connection whose bytes wait to
// be read: its process is about to read them.
inline constexpr std::int32_t kUnreadLookAgainMs = 200;

class ConnectionSlots {
public:
    struct Slot {
        net::Socket socket = net::kNoSocket;
        ose::OSTICK takenAt = 0;
        bool used = false;
        bool awaitingHead = false;
        bool headBegun = false;     // some of its head has been read
        ose::OSTICK lastReadAt = 0;  // when its head's latest bytes were read
        bool closedForRoom = false;
    };

    // What the listener does for room when every slot is taken: close the
    // slot's connection, or else look again after lookAgainMs (none: only
    // the end of an answer frees a slot).
    struct Room {
        std::optional<std::size_t> close;
        std::optional<std::int32_t> lookAgainMs;
    };
    static Room FindRoom(std::span<const Slot> slots, ose::OSTICK now,
                         const std::function<bool(net::Socket)>& holdsUnreadBytes);

    // The signal that tells a listener waiting for it that a slot is free.
    static constexpr ose::SIGSELECT kSlotFreed = 0x7D01;

    // Made by the listener, in its own process.
    ConnectionSlots();
    ConnectionSlots(const ConnectionSlots&) = delete;
    ConnectionSlots& operator=(const ConnectionSlots&) = delete;

    // For the listener.
    bool HasFreeSlot() const { return ose::get_sem(free_) > 0; }
    // A free slot for the accepted socket; there must be one.
    Slot& Take(net::Socket socket);
    // When every slot is taken and a client waits: closes a connection
    // that has shown it is no prompt client and answers 0, or answers when
    // to look again (none: only the end of an answer frees a slot).
    std::optional<std::int32_t> MakeRoom();
    // Connections closed for room whose slots are not yet free.
    std::size_t Closing() const;
    // Whether the listener is to be sent kSlotFreed when a slot is freed.
    void SetListenerWaits(bool waits) { listenerWaits_ = waits; }

    // For the connection's process: more bytes of its head are read.
    static void HeadRead(Slot& slot, ose::OSTICK now) {
        slot.headBegun = true;
        slot.lastReadAt = now;
    }
    // For the connection's process: its head is read (or will never be),
    // so it is not closed for room.
    static void HeadDone(Slot& slot) { slot.awaitingHead = false; }
    // For the connection's process, as it ends.
    void Release(Slot& slot);

private:
    std::array<Slot, kMaxConnections> slots_{};
    ose::SEMAPHORE* free_;
    ose::PROCESS listener_;
    bool listenerWaits_ = false;
};

}  // namespace links::web
