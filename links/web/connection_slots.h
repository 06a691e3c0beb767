#pragma once
// The web server's connection slots: at most kMaxConnections connections
// are served at a time, each in a process of its own. A connection that
// holds a slot while it sends nothing, or its head a line at a time, must
// not keep other clients out: when every slot is taken and another client
// is waiting, the connection that has waited longest for its request head
// and has nothing unread is closed to make room. A connection whose head
// is complete, or whose bytes wait to be read, is never closed for room;
// when none can be closed, the next client waits for a slot to be freed.
//
// The listener and the connection processes share the slots without a
// lock: they run at one priority on one processor, and none blocks while
// it changes a slot.

#include <array>
#include <cstddef>

#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace links::web {

inline constexpr std::size_t kMaxConnections = 16;

class ConnectionSlots {
public:
    struct Slot {
        net::Socket socket = net::kNoSocket;
        ose::OSTICK takenAt = 0;
        bool used = false;
        bool awaitingHead = false;
    };

    ConnectionSlots();
    ConnectionSlots(const ConnectionSlots&) = delete;
    ConnectionSlots& operator=(const ConnectionSlots&) = delete;

    // For the listener: a slot for the accepted socket, waiting until one
    // is free and closing an idle connection first when all are taken.
    Slot& Take(net::Socket socket);
    // For the connection's process: its head is read (or will never be),
    // so it is not closed for room.
    static void HeadRead(Slot& slot) { slot.awaitingHead = false; }
    // For the connection's process, as it ends.
    void Release(Slot& slot);

private:
    void closeLongestIdle();

    std::array<Slot, kMaxConnections> slots_{};
    ose::SEMAPHORE* free_;
};

}  // namespace links::web
