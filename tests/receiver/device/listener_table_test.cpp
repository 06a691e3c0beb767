// The listener table: iteration past empty slots and the sender, the
// application in slot 0, and remote sessions made, entered, started and
// removed as connections come and go, from the receiver object's process
// and from others.

#include <gtest/gtest.h>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// The first three words differ from each other and from 0, so a connection passed on with words
// lost or exchanged fails the comparison with startedWith.
constexpr std::array<std::uint32_t, 6> kConnection{7, 0xC0A80001, 5025, 0, 0, 0};

class ListenerTableTest : public DeviceTest {
protected:
    // Collects the listeners in the order of their slots. An iterator of 0 means the end;
    // NextListenerExcept answers the current listener and moves the iterator on, which is why the
    // loop has no step of its own.
    std::vector<CReceiverListener*> iterated(const CReceiverListener* excluded) {
        std::vector<CReceiverListener*> listeners;
        const ListenerTable& table = GetListenerTable();
        for (ListenerIterator it = FirstListenerExcept(table, excluded); it != 0;) {
            listeners.push_back(NextListenerExcept(table, it, excluded));
        }
        return listeners;
    }
};

TEST_F(ListenerTableTest, AnEmptyTableEndsItsIterationAtOnce) {
    const ListenerTable& table = GetListenerTable();
    // Capacity counts slots and includes the application's, so 3 leaves room for two remote
    // sessions.
    EXPECT_EQ(table.capacity, 3u);
    EXPECT_EQ(FirstListener(table), 0u);
    EXPECT_EQ(FirstListenerExcept(table, nullptr), 0u);
}

TEST_F(ListenerTableTest, TheApplicationTakesSlotZeroOnce) {
    runDevice([&] {
        RecordingApplication another;
        // The application is already in slot 0, so a second one is refused and the first stays in
        // place.
        EXPECT_EQ(device.SetMainListener(&another), -1);
        EXPECT_EQ(GetListenerTable().slots[0], &application);
        EXPECT_EQ(GetListenerTable().used, 1);
    });
}

TEST_F(ListenerTableTest, SessionsFillTheFreeSlotsUpToTheCapacityAndStartWithTheirConnection) {
    runDevice([&] {
        EXPECT_EQ(device.AddSession(SessionKind::network, kConnection), 1);
        EXPECT_EQ(device.AddSession(SessionKind::serial, {}), 2);
        EXPECT_EQ(device.AddSession(SessionKind::network, kConnection), -1) << "two sessions at capacity 3";
        // Room is checked before the factory is called; otherwise the refused connection would
        // leave a session that no slot refers to.
        ASSERT_EQ(sessionsMade.size(), 2u) << "no session made for a refused connection";
        EXPECT_EQ(sessionsMade[0]->startedInSlot, 1);
        EXPECT_EQ(sessionsMade[0]->startedWith, kConnection);
        EXPECT_EQ(GetListenerTable().used, 3);

        EXPECT_EQ(iterated(sessionsMade[0]), (std::vector<CReceiverListener*>{&application, sessionsMade[1]}));
        // The device is not in the table, so excluding it passes over nobody and the three
        // listeners appear in slot order.
        EXPECT_EQ(iterated(&device), (std::vector<CReceiverListener*>{&application, sessionsMade[0], sessionsMade[1]}));

        // Raised by hand to the full table. The loop then fills slots 3 to 10, which makes ten
        // sessions together with the two above.
        GetListenerTable().capacity = kListenerSlots;
        for (std::int32_t slot = 3; slot < 11; ++slot) EXPECT_EQ(device.AddSession(SessionKind::network, {}), slot);
        EXPECT_EQ(device.AddSession(SessionKind::network, {}), -1) << "the eleventh connection";
    });
}

// The session factory makes no session for a kind it does not know; the
// receiver object must not enter or start an absent session.
TEST_F(ListenerTableTest, AKindTheFactoryDoesNotKnowMakesNoSession) {
    runDevice([&] {
        // Kind 2 is neither network nor serial. Slot 1 stays empty and the used count does not
        // move, so the next good connection still gets slot 1.
        EXPECT_EQ(device.AddSession(2, kConnection), -1);
        EXPECT_EQ(GetListenerTable().slots[1], nullptr);
        EXPECT_EQ(GetListenerTable().used, 1);
        EXPECT_EQ(device.AddSession(SessionKind::network, kConnection), 1);
    });
}

TEST_F(ListenerTableTest, NoSessionBeforeTheStoreHasStarted) {
    // The false keeps the store from starting. The connection is refused before the factory is
    // reached, as the empty sessionsMade shows after the run.
    runDevice([&] { EXPECT_EQ(device.AcceptConnection(SessionKind::network, kConnection), -1); }, false);
    EXPECT_TRUE(sessionsMade.empty());
}

TEST_F(ListenerTableTest, RemovingSessionsTrimsTheUsedSlotsAndFreesTheirPlace) {
    runDevice([&] {
        device.AddSession(SessionKind::network, {});
        device.AddSession(SessionKind::network, {});
        EXPECT_EQ(device.RemoveSession(1), 0);
        // The used count is one more than the highest taken slot, not the number of listeners:
        // with slots 0 and 2 taken it stays 3.
        EXPECT_EQ(GetListenerTable().used, 3) << "slot 2 is still taken";
        EXPECT_EQ(device.AddSession(SessionKind::network, {}), 1) << "the free slot is taken again";
        EXPECT_EQ(device.RemoveSession(2), 0);
        // With slot 2 gone the highest taken slot is 1, so the count falls to 2. Iteration can
        // then stop earlier.
        EXPECT_EQ(GetListenerTable().used, 2);
        EXPECT_EQ(device.RemoveSession(2), -1) << "an empty slot";
        EXPECT_EQ(device.RemoveSession(11), -1) << "no such slot";
        EXPECT_EQ(device.RemoveSession(1), 0);
        EXPECT_EQ(GetListenerTable().used, 1);
    });
}

TEST_F(ListenerTableTest, OtherProcessesAddAndReleaseSessionsByMessage) {
    runDevice([&] {
        std::int32_t slot = 0;
        // The client waits for the answer, so the slot number is valid as soon as the client
        // process has ended.
        inClientProcess([&] { slot = device.AcceptConnection(SessionKind::network, kConnection); });
        EXPECT_EQ(slot, 1);
        ASSERT_EQ(sessionsMade.size(), 1u);
        EXPECT_EQ(sessionsMade[0]->startedWith, kConnection);

        inClientProcess([&] { device.ReleaseSession(1); });
        // The client may end before its release has been served, so serving goes on here until the
        // slot is empty; checking at once could still find the session.
        serveUntil([] { return GetListenerTable().slots[1] == nullptr; });
        EXPECT_EQ(GetListenerTable().used, 1);
    });
}

}  // namespace
}  // namespace receiver::testing
