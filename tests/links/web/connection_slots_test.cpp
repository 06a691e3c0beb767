// Which connection the web servers close to make room when every slot is
// taken, and when they look again: slots made for the purpose, with the
// sockets whose bytes wait to be read named.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "links/web/connection_queue.h"
#include "links/web/connection_slots.h"

namespace links::web {
namespace connection_slots_test {

using Slot = ConnectionSlots::Slot;

constexpr ose::OSTICK kNow = 50'000;

// A connection that still awaits its head and has sent nothing, handed
// over `waitedMs` before kNow.
Slot awaiting(net::Socket socket, std::int32_t waitedMs) {
    return {socket, kNow - static_cast<ose::OSTICK>(waitedMs), true, true};
}

// One handed over `waitedMs` before kNow that has sent part of its head,
// the latest bytes `pausedMs` before kNow.
Slot begun(net::Socket socket, std::int32_t waitedMs, std::int32_t pausedMs) {
    Slot slot = awaiting(socket, waitedMs);
    slot.headBegun = true;
    slot.lastReadAt = kNow - static_cast<ose::OSTICK>(pausedMs);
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

TEST(ConnectionSlotsTest, OnlyAConnectionThatHasShownItIsNoPromptClientMakesRoom) {
    const Case cases[] = {
        {"handed over moments ago, its head maybe on its way", {awaiting(3, 0), answering(4)}, {}, {}, kPromptHeadMs},
        {"silent for more than a second: its request, lost with the handshake, may be sent again",
         {awaiting(3, 1200), answering(4)}, {}, {}, kPromptHeadMs - 1200},
        {"silent for as long as a prompt client's head takes", {answering(4), awaiting(3, kPromptHeadMs)}, {}, 3, {}},
        {"the one handed over first goes first", {awaiting(5, 2400), awaiting(6, 9000), awaiting(7, 2300)}, {}, 6, {}},
        {"its bytes wait to be read", {awaiting(3, 9000), answering(4)}, {3}, {}, kUnreadLookAgainMs},
        {"another's bytes wait", {awaiting(3, 9000), awaiting(5, 2800)}, {3}, 5, {}},
        {"a young one beside unread bytes", {awaiting(3, 9000), awaiting(5, kPromptHeadMs - 10)}, {3}, {}, 10},
        {"a head that began and stopped goes before one that has sent nothing",
         {awaiting(3, 9000), begun(5, 1300, kHeadPauseMs + 300), begun(6, 1250, kHeadPauseMs + 250)}, {}, 5, {}},
        {"a head that paused for less than a prompt client may",
         {awaiting(3, 1500), begun(5, 900, kHeadPauseMs - 100)}, {}, {}, 100},
        {"a head that keeps coming a byte at a time, until a prompt client's would be whole",
         {begun(5, 1500, 50)}, {}, {}, kPromptHeadMs - 1500},
        {"a head that keeps coming a byte at a time for longer", {begun(5, kPromptHeadMs, 50)}, {}, 5, {}},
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
    slots[1] = {4, static_cast<ose::OSTICK>(kJustAfterWrap - kPromptHeadMs - 600), true, true};
    const ConnectionSlots::Room room =
        ConnectionSlots::FindRoom(slots, kJustAfterWrap, [](net::Socket) { return false; });
    ASSERT_TRUE(room.close.has_value());
    EXPECT_EQ(*room.close, 1u);
}

// Which queued connection gets the next free slot.
TEST(ConnectionQueueTest, AWholeHeadGoesFirstThenTheConnectionQueuedLongest) {
    const auto queued = [](net::Socket socket, std::int32_t waitedMs, bool ready) {
        ConnectionQueue::Queued entry;
        entry.slot = awaiting(socket, waitedMs);
        entry.ready = ready;
        return entry;
    };
    const struct {
        const char* what;
        std::vector<ConnectionQueue::Queued> queue;
        std::size_t next;
    } cases[] = {
        {"one alone", {queued(3, 0, false)}, 0},
        {"the one queued longest", {queued(3, 100, false), queued(4, 900, false), queued(5, 400, false)}, 1},
        {"a whole head before drippers queued long before it",
         {queued(3, 9000, false), queued(4, 10, true), queued(5, 8000, false)}, 1},
        {"of whole heads, the one queued longest", {queued(3, 10, true), queued(4, 30, true), queued(5, 9000, false)}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionQueue::Next(c.queue), c.next) << c.what;
}

}  // namespace connection_slots_test
}  // namespace links::web
