#include "links/web/connection_slots.h"

#include <algorithm>

namespace links::web {

namespace {

bool holdsUnreadBytes(net::Socket socket) {
    int unread = 0;
    return net::ioctl(socket, net::kIoctlBytesToRead, &unread) != 0 || unread > 0;
}

}  // namespace

ConnectionSlots::ConnectionSlots() : free_(ose::create_sem(static_cast<ose::OSSEMVAL>(kMaxConnections))) {}

ConnectionSlots::Slot& ConnectionSlots::Take(net::Socket socket) {
    if (ose::get_sem(free_) <= 0) closeLongestIdle();
    ose::wait_sem(free_);
    Slot& slot = *std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.used; });
    slot = Slot{socket, ose::get_ticks(), true, true};
    return slot;
}

void ConnectionSlots::Release(Slot& slot) {
    slot = Slot{};
    ose::signal_sem(free_);
}

// The closed connection's own process sees the end of its input and
// ends, which frees its slot.
void ConnectionSlots::closeLongestIdle() {
    Slot* longest = nullptr;
    for (Slot& slot : slots_) {
        if (!slot.used || !slot.awaitingHead || holdsUnreadBytes(slot.socket)) continue;
        if (longest == nullptr || static_cast<std::int32_t>(slot.takenAt - longest->takenAt) < 0) longest = &slot;
    }
    if (longest == nullptr) return;
    longest->awaitingHead = false;
    net::shutdown(longest->socket, net::kShutdownBoth);
}

}  // namespace links::web
