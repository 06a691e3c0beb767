#include "links/web/connection_slots.h"

#include <algorithm>

namespace links::web {

namespace {

bool holdsUnreadBytes(net::Socket socket) {
    int unread = 0;
    return net::ioctl(socket, net::kIoctlBytesToRead, &unread) != 0 || unread > 0;
}

// Of the connections that may go, one that has begun its head goes first,
// then the one handed over first.
bool goesBefore(const ConnectionSlots::Slot& a, const ConnectionSlots::Slot& b) {
    if (a.headBegun != b.headBegun) return a.headBegun;
    return static_cast<std::int32_t>(a.takenAt - b.takenAt) < 0;
}

std::int32_t since(ose::OSTICK then, ose::OSTICK now) { return static_cast<std::int32_t>(now - then); }

// How long until the connection has shown it is no prompt client (0: it
// has).
std::int32_t untilNotPrompt(const ConnectionSlots::Slot& slot, ose::OSTICK now) {
    std::int32_t until = kPromptHeadMs - since(slot.takenAt, now);
    if (slot.headBegun) until = std::min(until, kHeadPauseMs - since(slot.lastReadAt, now));
    return std::max(until, 0);
}

}  // namespace

// A connection whose bytes wait to be read is looked at again soon: once
// its process has read them, it may still await its head.
ConnectionSlots::Room ConnectionSlots::FindRoom(std::span<const Slot> slots, ose::OSTICK now,
                                                const std::function<bool(net::Socket)>& holdsUnreadBytes) {
    const Slot* chosen = nullptr;
    Room room;
    bool unreadBytes = false;
    for (const Slot& slot : slots) {
        if (!slot.used || !slot.awaitingHead) continue;
        if (holdsUnreadBytes(slot.socket)) {
            unreadBytes = true;
            continue;
        }
        if (const std::int32_t until = untilNotPrompt(slot, now); until > 0) {
            room.lookAgainMs = std::min(room.lookAgainMs.value_or(until), until);
        } else if (chosen == nullptr || goesBefore(slot, *chosen)) {
            chosen = &slot;
        }
    }
    if (chosen != nullptr) return {static_cast<std::size_t>(chosen - slots.data()), {}};
    if (unreadBytes) room.lookAgainMs = std::min(room.lookAgainMs.value_or(kUnreadLookAgainMs), kUnreadLookAgainMs);
    return room;
}

ConnectionSlots::ConnectionSlots()
    : free_(ose::create_sem(static_cast<ose::OSSEMVAL>(kMaxConnections))), listener_(ose::current_process()) {}

ConnectionSlots::Slot& ConnectionSlots::Take(net::Socket socket) {
    ose::wait_sem(free_);
    Slot& slot = *std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.used; });
    slot = Slot{socket, ose::get_ticks(), true, true};
    return slot;
}

void ConnectionSlots::Release(Slot& slot) {
    slot = Slot{};
    ose::signal_sem(free_);
    if (!listenerWaits_) return;
    listenerWaits_ = false;
    ose::Signal* freed = ose::alloc(sizeof(ose::Signal), kSlotFreed);
    ose::send(&freed, listener_);
}

std::size_t ConnectionSlots::Closing() const {
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.used && slot.closedForRoom; }));
}

// The closed connection's own process sees the end of its input and
// ends, which frees its slot.
std::optional<std::int32_t> ConnectionSlots::MakeRoom() {
    const Room room = FindRoom(slots_, ose::get_ticks(), holdsUnreadBytes);
    if (!room.close) return room.lookAgainMs;
    Slot& idle = slots_[*room.close];
    idle.awaitingHead = false;
    idle.closedForRoom = true;
    net::shutdown(idle.socket, net::kShutdownBoth);
    return 0;
}

}  // namespace links::web
