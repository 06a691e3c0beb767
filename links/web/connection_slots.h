#pragma once
// The web server's connection slots: at most kMaxConnections connections
// are served at a time, each in a process of its own. A connection that
// holds a slot while it sends nothing, or its head a line at a time, must
// not keep other clients out: when every slot is taken and another client
// is waiting, the connection that has waited longest for its request head
// is closed to make room, once it has waited kIdleGraceMs and while none
// of its bytes wait to be read; one that has sent part of its head and
// stopped goes before one that has sent nothing yet, whose request may
// be one the host dropped and the client is about to send again. A
// connection accepted moments ago (its head may be on its way), one whose
// head is complete, and one whose bytes wait to be read are never closed
// for room; the next client waits until one can be closed or a slot is
// freed.
//
// The listener and the connection processes share the slots without a
// lock: they run at one priority on one processor, and none blocks while
// it changes a slot. A listener that waits for a young connection to have
// had its grace is woken as soon as a slot is freed meanwhile.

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
// A client's head follows its connection within moments, even from a busy
// host; one that has sent no whole head by then has had its chance.
inline constexpr std::int32_t kIdleGraceMs = 200;

class ConnectionSlots {
public:
    struct Slot {
        net::Socket socket = net::kNoSocket;
        ose::OSTICK takenAt = 0;
        bool used = false;
        bool awaitingHead = false;
        bool headBegun = false;  // some of its head has been read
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

    // Made by the listener, in its own process.
    ConnectionSlots();
    ConnectionSlots(const ConnectionSlots&) = delete;
    ConnectionSlots& operator=(const ConnectionSlots&) = delete;

    // For the listener: a slot for the accepted socket, waiting until one
    // is free and closing an idle connection first when all are taken.
    Slot& Take(net::Socket socket);
    // For the connection's process: the first bytes of its head are read.
    static void HeadBegun(Slot& slot) { slot.headBegun = true; }
    // For the connection's process: its head is read (or will never be),
    // so it is not closed for room.
    static void HeadRead(Slot& slot) { slot.awaitingHead = false; }
    // For the connection's process, as it ends.
    void Release(Slot& slot);

private:
    void makeRoom();
    // Until a slot is freed, or for `ms` at most.
    void awaitFreedSlot(std::int32_t ms);

    std::array<Slot, kMaxConnections> slots_{};
    ose::SEMAPHORE* free_;
    ose::PROCESS listener_;
    bool listenerAwaitsFreedSlot_ = false;
};

}  // namespace links::web
