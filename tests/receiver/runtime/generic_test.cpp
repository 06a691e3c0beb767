// Active objects on kernel processes: the registry, posting and calling
// within and across processes, waiting for one message while the urgent
// ones of the other objects are served, discarding, and what becomes of a
// message that no object takes.

#include <gtest/gtest.h>

#include <memory>

#include "tests/receiver/runtime/active_object_fixture.h"

namespace receiver::testing {
namespace {

constexpr ose::SIGSELECT kWork = 0x0E1234;
constexpr ose::SIGSELECT kAwaited = 0x0E0020;
constexpr ose::SIGSELECT kUrgent = 0x0E0010;
constexpr ose::SIGSELECT kOrdinary = 0x0E0011;
constexpr ose::SIGSELECT kOther = 0x0E0099;

class GenericTest : public ActiveObjectTest {
protected:
    // The process that serves `first` (and every object attached to it
    // later), running the ordinary receive loop.
    ose::PROCESS startServer(CGeneric& first, ose::OSPRIORITY priority = 5) {
        const ose::PROCESS server = CGeneric::StartProcess(2000, priority, &first, "server");
        ose::start(server);
        return server;
    }

    Recorder a;
    Recorder b;
    Recorder c;
};

TEST_F(GenericTest, APostInTheOwnerProcessIsServedBeforePostReturnsAndDeleted) {
    spawn("owner", 5, [this] {
        a.Attach(ose::current_process());
        EXPECT_EQ(a.Post(NewMessage<Note>(kWork)), 1);
        EXPECT_EQ(a.served, (std::vector<Served>{{kWork, ose::current_process()}}));
        ose::host::request_exit(0);
    });
    runToEnd();
}

// A message left with its synchronous flag set by an earlier call is
// posted as a plain message: the handler deletes it instead of sending it
// back to a sender who does not wait.
TEST_F(GenericTest, APostFromAnotherProcessIsServedInTheOwnerProcessAndDeleted) {
    const ose::PROCESS server = startServer(a);
    spawn("client", 4, [this] {
        Note* note = NewMessage<Note>(kWork);
        note->synchronous = 1;
        EXPECT_EQ(a.Post(note), 1);
        EXPECT_TRUE(a.served.empty()) << "served before the client blocked";
        ose::delay(1);
        ose::host::request_exit(0);
    });
    runToEnd();
    EXPECT_EQ(a.served, (std::vector<Served>{{kWork, server}}));
}

TEST_F(GenericTest, ACallAcrossProcessesComesBackAsTheSameBufferWithTheResults) {
    const ose::PROCESS server = startServer(a);
    spawn("client", 4, [&] {
        Note* note = NewMessage<Note>(kWork, 21);
        EXPECT_EQ(a.Call(note), 1);
        EXPECT_EQ(note->result, 42);
        EXPECT_EQ(note->synchronous, 0);
        EXPECT_EQ(note->signalNumber, stampedWith(kWork, a.ObjectIndex()));
        ose::Signal* signal = signalOf(note);
        EXPECT_EQ(ose::sender(&signal), server);
        DeleteMessage(note);
        ose::host::request_exit(0);
    });
    runToEnd();
}

TEST_F(GenericTest, ACallInTheOwnerProcessRunsTheHandlerAndLeavesTheBufferWithTheCaller) {
    spawn("owner", 5, [this] {
        a.Attach(ose::current_process());
        Note* note = NewMessage<Note>(kWork, 5);
        EXPECT_EQ(a.Call(note), 1);
        EXPECT_EQ(note->result, 10);
        DeleteMessage(note);
        ose::host::request_exit(0);
    });
    runToEnd();
}

TEST_F(GenericTest, ASignalWithoutObjectIndexGoesToTheLowestObjectOfTheProcessOnly) {
    const ose::PROCESS server = startServer(b);
    a.Attach(server);
    c.Attach(server);
    ASSERT_LT(b.ObjectIndex(), a.ObjectIndex());
    spawn("client", 4, [server] {
        ose::Signal* plain = ose::alloc(sizeof(Note), kWork);
        ose::send(&plain, server);
        ose::delay(1);
        ose::host::request_exit(0);
    });
    runToEnd();
    EXPECT_EQ(b.numbersServed(), std::vector<ose::SIGSELECT>{kWork});
    EXPECT_TRUE(a.served.empty());
    EXPECT_TRUE(c.served.empty());
}

// `a` waits for its reply while `b`, of the same process, gets an urgent
// and an ordinary message: the urgent one is served during the wait, the
// ordinary one only afterwards.
TEST_F(GenericTest, WaitingForOneMessageServesTheUrgentOnesAndKeepsTheRestQueued) {
    b.urgent = {kUrgent};
    spawn("owner", 5, [this] {
        const ose::PROCESS self = ose::current_process();
        a.Attach(self);
        b.Attach(self);
        sendTo(b, kOrdinary, self);
        sendTo(b, kUrgent, self);
        EXPECT_EQ(a.ReceiveTimeout(kAwaited, 0), 0) << "polling finds no reply";
        EXPECT_EQ(b.numbersServed(), std::vector<ose::SIGSELECT>{kUrgent});

        EXPECT_EQ(a.ReceiveTimeout(kAwaited, -1), 1);
        EXPECT_EQ(a.numbersServed(), std::vector<ose::SIGSELECT>{kAwaited});
        EXPECT_EQ(b.numbersServed(), std::vector<ose::SIGSELECT>{kUrgent}) << "the ordinary message waited";

        DispatchSignal(ose::receive(ose::any_signal));
        EXPECT_EQ(b.numbersServed(), (std::vector<ose::SIGSELECT>{kUrgent, kOrdinary}));
        ose::host::request_exit(0);
    });
    spawn("replier", 6, [this] {
        ose::delay(5);
        sendTo(a, kAwaited, a.OwnerProcess());
    });
    runToEnd();
}

// Urgent messages come once (at 20 ms) or every 1.7 ms, as a timer's do
// while a process waits for a measurement: however many are served, and
// at whatever fractions of a millisecond, the wait ends at its time-out.
class UrgentDuringAWaitTest : public GenericTest, public ::testing::WithParamInterface<int> {};

TEST_P(UrgentDuringAWaitTest, WaitingEndsAtItsTimeOutWithWhatArrivedMeanwhileServed) {
    const int urgentCount = GetParam();
    b.urgent = {kUrgent};
    spawn("owner", 5, [this, urgentCount] {
        const ose::PROCESS self = ose::current_process();
        a.Attach(self);
        b.Attach(self);
        const std::uint64_t start = ose::host::now_us();
        EXPECT_EQ(a.ReceiveTimeout(kAwaited, 30), 0);
        const std::uint64_t waited = ose::host::now_us() - start;
        EXPECT_GE(waited, 30'000u);
        EXPECT_LT(waited, 32'000u) << "the urgent messages did not stretch the wait";
        EXPECT_EQ(b.numbersServed(), std::vector<ose::SIGSELECT>(urgentCount, kUrgent));
        ose::host::request_exit(0);
    });
    spawn("sender", 6, [this, urgentCount] {
        if (urgentCount == 1) {
            ose::delay(20);
            sendTo(b, kUrgent, b.OwnerProcess());
            return;
        }
        for (int sent = 0; sent < urgentCount; ++sent) {
            ose::delay(1);
            ose::host::spend_us(700);
            sendTo(b, kUrgent, b.OwnerProcess());
        }
    });
    runToEnd();
}

INSTANTIATE_TEST_SUITE_P(OneOrMany, UrgentDuringAWaitTest, ::testing::Values(1, 17));

TEST_F(GenericTest, DiscardingRemovesEveryPendingMessageOfTheNumberAndReturnsAWaitingCallersOne) {
    bool callReturned = false;
    spawn("owner", 5, [&] {
        const ose::PROCESS self = ose::current_process();
        a.Attach(self);
        EXPECT_EQ(a.DiscardPending(kWork), 0) << "nothing is queued";
        sendTo(a, kWork, self);
        sendTo(a, kOther, self);
        sendTo(a, kWork, self);
        ose::delay(10);  // the caller's message arrives meanwhile
        int discarded = 0;
        while (a.DiscardPending(kWork) == 1) ++discarded;
        EXPECT_EQ(discarded, 3);
        ose::delay(1);
        EXPECT_TRUE(callReturned);
        DispatchSignal(ose::receive(ose::any_signal));
        EXPECT_EQ(a.numbersServed(), std::vector<ose::SIGSELECT>{kOther}) << "only the other number was left";
        ose::host::request_exit(0);
    });
    spawn("caller", 4, [&] {
        ose::delay(5);
        Note* note = NewMessage<Note>(kWork, 1);
        a.Call(note);
        EXPECT_EQ(note->synchronous, 0);
        EXPECT_EQ(note->result, 0) << "discarded, not served";
        DeleteMessage(note);
        callReturned = true;
    });
    runToEnd();
}

TEST_F(GenericTest, TheRegistryTakesTheLowestFreeEntryAndHoldsNinetyNineObjects) {
    const std::uint32_t before = AttachedObjectCount();
    auto first = std::make_unique<Recorder>();
    auto second = std::make_unique<Recorder>();
    first->Attach(1);
    second->Attach(1);
    const std::uint32_t freed = first->ObjectIndex();
    first.reset();
    EXPECT_EQ(GenericRegistryEntryAt(freed).object, nullptr);
    EXPECT_EQ(AttachedObjectCount(), before + 1);
    a.Attach(1);
    EXPECT_EQ(a.ObjectIndex(), freed);
    CGeneric::Detach(&b);
    EXPECT_EQ(AttachedObjectCount(), before + 2) << "detaching an unregistered object changes nothing";

    std::vector<std::unique_ptr<Recorder>> more;
    while (AttachedObjectCount() < kGenericRegistryEntries - 1) {
        more.push_back(std::make_unique<Recorder>());
        more.back()->Attach(1);
    }
    b.Attach(1);
    EXPECT_EQ(b.ObjectIndex(), 0u) << "the hundredth object stays unattached";
    EXPECT_EQ(AttachedObjectCount(), kGenericRegistryEntries - 1);
}

// A module's mailbox is attached again at each start of the module: it
// keeps one entry, in its new owner, and takes no other object's room.
TEST_F(GenericTest, AnObjectAttachedAgainKeepsOneEntry) {
    const std::uint32_t before = AttachedObjectCount();
    a.Attach(1);
    const std::uint32_t first = a.ObjectIndex();
    for (int start = 0; start < static_cast<int>(kGenericRegistryEntries); ++start) a.Attach(2);
    EXPECT_EQ(AttachedObjectCount(), before + 1);
    EXPECT_EQ(a.ObjectIndex(), first);
    EXPECT_EQ(GenericRegistryEntryAt(first).owner, 2);
    EXPECT_EQ(a.OwnerProcess(), 2);
    b.Attach(1);
    EXPECT_NE(b.ObjectIndex(), 0u) << "room is left for another object";
}

// A plain handler refuses what it does not know; neither that nor a
// message for an entry that has lost its object may be lost or leak, and
// a caller waiting for such a message gets it back.
class Refuser : public CGeneric {
public:
    std::int32_t HandleSignal(CGenericMessage*) override { return 0; }
};

TEST_F(GenericTest, AMessageThatNoObjectTakesIsDisposedOfAndACallerGetsItsMessageBack) {
    Refuser refuser;
    auto gone = std::make_unique<Recorder>();
    const ose::PROCESS server = startServer(refuser, 6);
    gone->Attach(server);
    spawn("caller", 4, [&] {
        sendTo(refuser, kWork, server);
        ose::Signal* plain = ose::alloc(sizeof(Note), kWork);
        ose::send(&plain, server);
        Note* note = NewMessage<Note>(kWork, 3);
        gone->Call(note);
        EXPECT_EQ(note->result, 0);
        DeleteMessage(note);
        ose::host::request_exit(0);
    });
    spawn("detacher", 5, [&] { gone.reset(); });
    runToEnd();
}

}  // namespace
}  // namespace receiver::testing
