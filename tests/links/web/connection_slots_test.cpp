// Which connection the web servers close to make room when every slot is
// taken, and when they look again: slots made for the purpose, with the
// sockets whose bytes wait to be read named.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "links/web/connection_slots.h"

namespace links::web {
namespace connection_slots_test {

using Slot = ConnectionSlots::Slot;

constexpr ose::OSTICK kNow = 50'000;

// A connection that still awaits its head, taken `waitedMs` before kNow.
Slot awaiting(net::Socket socket, std::int32_t waitedMs) {
    return {socket, kNow - static_cast<ose::OSTICK>(waitedMs), true, true};
}

// One that has sent part of its head, and nothing for `waitedMs`.
Slot begun(net::Socket socket, std::int32_t waitedMs) {
    Slot slot = awaiting(socket, waitedMs);
    slot.headBegun = true;
    return slot;
}

Slot answering(net::Socket socket) { return {socket, 0, true, false}; }

struct Case {
    const char* what;
    std::vector<Slot> slots;
    std::vector<net::Socket> unread;
    std::optional<net::Socket> closed;
    std::optional<std::int32_t> lookAgainMs;
};

TEST(ConnectionSlotsTest, OnlyAConnectionIdleForTheGraceWithNothingUnreadMakesRoom) {
    const Case cases[] = {
        {"accepted moments ago, its head maybe on its way", {awaiting(3, 0), answering(4)}, {}, {}, kIdleGraceMs},
        {"waited a while", {awaiting(3, kIdleGraceMs - 40), answering(4)}, {}, {}, 40},
        {"waited the grace", {answering(4), awaiting(3, kIdleGraceMs)}, {}, 3, {}},
        {"the longest waiting goes first", {awaiting(5, 400), awaiting(6, 9000), awaiting(7, 300)}, {}, 6, {}},
        {"its bytes wait to be read", {awaiting(3, 9000), answering(4)}, {3}, {}, kIdleGraceMs},
        {"another's bytes wait", {awaiting(3, 9000), awaiting(5, 800)}, {3}, 5, {}},
        {"a young one beside unread bytes", {awaiting(3, 9000), awaiting(5, kIdleGraceMs - 10)}, {3}, {}, 10},
        {"one that began its head goes before one that has sent nothing, whose request may come again",
         {awaiting(3, 9000), begun(5, 300), begun(6, 250)}, {}, 5, {}},
        {"one that began its head only once it has had the grace", {awaiting(3, 9000), begun(5, 100)}, {}, 3, {}},
        {"every slot answers", {answering(3), answering(4)}, {}, {}, {}},
        {"free slots are none of its business", {Slot{}, answering(4)}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::array<Slot, kMaxConnections> slots{};
        std::copy(c.slots.begin(), c.slots.end(), slots.begin());
        const auto holdsUnread = [&](net::Socket socket) {
            return std::find(c.unread.begin(), c.unread.end(), socket) != c.unread.end();
        };
        const ConnectionSlots::Room room = ConnectionSlots::FindRoom(slots, kNow, holdsUnread);
        EXPECT_EQ(room.close.has_value(), c.closed.has_value()) << c.what;
        if (room.close && c.closed) {
            EXPECT_EQ(slots[*room.close].socket, *c.closed) << c.what;
        }
        EXPECT_EQ(room.lookAgainMs, c.lookAgainMs) << c.what;
    }
}

// The tick count wraps; a connection taken just before the wrap has waited
// longer than one taken after it.
TEST(ConnectionSlotsTest, TheWaitIsCountedAcrossTheTickCountsWrap) {
    constexpr ose::OSTICK kJustAfterWrap = 100;
    std::array<Slot, kMaxConnections> slots{};
    slots[0] = {3, kJustAfterWrap - 50, true, true};
    slots[1] = {4, static_cast<ose::OSTICK>(kJustAfterWrap - 600), true, true};
    const ConnectionSlots::Room room =
        ConnectionSlots::FindRoom(slots, kJustAfterWrap, [](net::Socket) { return false; });
    ASSERT_TRUE(room.close.has_value());
    EXPECT_EQ(*room.close, 1u);
}

}  // namespace connection_slots_test
}  // namespace links::web
