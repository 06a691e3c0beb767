#include "links/web/connection_slots.h"

#include <algorithm>

namespace links::web {

ConnectionSlots::ConnectionSlots() : free_(ose::create_sem(static_cast<ose::OSSEMVAL>(kMaxConnections))) {}

ConnectionSlots::Slot& ConnectionSlots::Take(net::Socket socket) {
    makeRoom();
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
void ConnectionSlots::makeRoom() {
    while (ose::get_sem(free_) <= 0) {
        Slot* longest = longestAwaitingHead();
        if (longest == nullptr) return;
        const auto waited = static_cast<std::int32_t>(ose::get_ticks() - longest->acceptedAt);
        if (waited >= kHeadGraceMs) {
            longest->awaitingHead = false;
            net::shutdown(longest->socket, net::kShutdownBoth);
            return;
        }
        ose::delay(static_cast<ose::OSTIME>(kHeadGraceMs - waited));
    }
}

ConnectionSlots::Slot* ConnectionSlots::longestAwaitingHead() {
    Slot* longest = nullptr;
    for (Slot& slot : slots_) {
        if (!slot.used || !slot.awaitingHead) continue;
        if (longest == nullptr || static_cast<std::int32_t>(slot.acceptedAt - longest->acceptedAt) < 0) longest = &slot;
    }
    return longest;
}

}  // namespace links::web
