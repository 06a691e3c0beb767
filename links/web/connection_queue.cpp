/*
 * Holds accepted sockets until a slot is free and decides which goes next or is closed for room.
 * Look refreshes what is known of each connection, and the other methods judge by its last result,
 * so it has to run before them. The queue owns its sockets until TakeNext hands one out.
 */
#include "links/web/connection_queue.h"

#include <algorithm>

#include "links/web/http_request.h"

namespace links::web {

namespace {

bool queuedBefore(const ConnectionQueue::Queued& a, const ConnectionQueue::Queued& b) {
    if (a.ready != b.ready) return a.ready;
    // The signed difference keeps the order when the tick counter wraps: 0xFFFFFFF0 minus 0x10
    // gives -32, so the first is the older.
    return static_cast<std::int32_t>(a.slot.takenAt - b.slot.takenAt) < 0;
}

}  // namespace

std::size_t ConnectionQueue::Next(std::span<const Queued> queued) {
    return static_cast<std::size_t>(std::min_element(queued.begin(), queued.end(), queuedBefore) - queued.begin());
}

// The byte beyond kHeadLimit lets a head that is too long show itself as such.
ConnectionQueue::ConnectionQueue() : peeked_(HttpRequestHead::kHeadLimit + 1) { queued_.reserve(kMaxQueued); }

ConnectionQueue::~ConnectionQueue() {
    for (const Queued& queued : queued_) net::close(queued.slot.socket);
}

void ConnectionQueue::Add(net::Socket socket, ose::OSTICK now) {
    Queued queued;
    queued.slot = {socket, now, true, true};
    queued_.push_back(queued);
}

// A head is judged as the connection's process will read it; bytes that
// came since the last look count as its head going on.
void ConnectionQueue::Look(ose::OSTICK now) {
    for (auto entry = queued_.begin(); entry != queued_.end();) {
        const int got = net::recv(entry->slot.socket, peeked_.data(), static_cast<int>(peeked_.size()), net::kReceivePeek);
        if (got < 0 && net::errno_of_process() != net::kErrorWouldBlock) {
            net::close(entry->slot.socket);
            entry = queued_.erase(entry);
            continue;
        }
        const int unread = std::max(got, 0);
        // Peeking leaves the bytes in the socket, so each look sees them again from the start;
        // only a higher count means that more arrived.
        if (unread > entry->unread) ConnectionSlots::HeadRead(entry->slot, now);
        entry->unread = unread;
        HttpRequestHead head;
        const bool ready = got == 0 || head.Feed(peeked_.data(), static_cast<std::size_t>(unread)) !=
                                           HttpRequestHead::State::incomplete;
        // Set only when the connection turns ready, so that repeated looks do not restart its
        // wait. Ready at 1000, it counts in AwaitingRoom from 1100 on.
        if (ready && !entry->ready) entry->readyAt = now;
        entry->ready = ready;
        ++entry;
    }
}

std::size_t ConnectionQueue::AwaitingRoom(ose::OSTICK now) const {
    return static_cast<std::size_t>(std::count_if(queued_.begin(), queued_.end(), [now](const Queued& queued) {
        return queued.ready && static_cast<std::int32_t>(now - queued.readyAt) >= kRoomPatienceMs;
    }));
}

ConnectionQueue::Queued ConnectionQueue::TakeNext() {
    // The queue must not be empty: Next would answer 0 and there would be no entry to take.
    const auto next = queued_.begin() + static_cast<std::ptrdiff_t>(Next(queued_));
    const Queued taken = *next;
    queued_.erase(next);
    return taken;
}

std::optional<std::int32_t> ConnectionQueue::CloseForRoom(ose::OSTICK now) {
    std::vector<ConnectionSlots::Slot> waiting;
    for (const Queued& queued : queued_) {
        // A copy is changed, not the queued slot. The copies keep the queue's order, so the index
        // FindRoom answers is also valid in queued_.
        ConnectionSlots::Slot slot = queued.slot;
        slot.awaitingHead = !queued.ready;
        waiting.push_back(slot);
    }
    // The queue's bytes are its own to judge: none is taken for a
    // connection's process about to read them.
    const ConnectionSlots::Room room = ConnectionSlots::FindRoom(waiting, now, [](net::Socket) { return false; });
    if (!room.close) return room.lookAgainMs;
    const auto closed = queued_.begin() + static_cast<std::ptrdiff_t>(*room.close);
    net::close(closed->slot.socket);
    queued_.erase(closed);
    return 0;
}

}  // namespace links::web
