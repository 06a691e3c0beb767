/*
 * Runs the dispatcher loop with small handlers placed in method slots and checks the order in
 * which queued entries are served. A typical test posts its calls in the callback given to
 * runLoop, lets the handlers write into notes, and ends with an entry whose handler asks for exit.
 * The notes then show the serving order, while the loop's result and the error lists show how it
 * ended. Tests that depend on time use a second fixture, which turns the tick process on and
 * measures in virtual ticks.
 */
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Notes = std::vector<std::string>;

class DispatcherLoopTest : public FrameworkTest {
protected:
    explicit DispatcherLoopTest(bool tickProcess = false) : FrameworkTest(tickProcess) {}

    // Builds a handler that notes its name and passes the exit request's answer back as its own.
    // The name is captured by value because the handler runs long after this call has returned.
    Behaviour exitLoop(std::string name = "exit") {
        return [this, name](Instance, Argument) {
            notes.push_back(name);
            return dispatcher_exitLoop(kWholeModule, kNoArgument);
        };
    }

    static Result setPriority(Instance association, std::int16_t priority) {
        return dispatcher_setPriority(association, argumentOf(&priority));
    }
};

// The posting order is 3, 1, 7 but the serving order is 1, 3, 7, so urgency decides and not
// arrival. Exit sits on queue 7 because that one is served after the other two.
TEST_F(DispatcherLoopTest, MoreUrgentAssociationIsServedFirst) {
    method(1) = noting("queue 3");
    method(2) = noting("queue 1");
    method(9) = exitLoop();
    EXPECT_EQ(runLoop([this] {
                  postCall(3, 1);
                  postCall(1, 2);
                  postCall(7, 9);
              }),
              kDone);
    EXPECT_EQ(notes, (Notes{"queue 1", "queue 3", "exit"}));
}

// Associations 0 and 3 share a priority. Two entries wait for 0 and one for 3, and the result 0,
// 3, 0 shows that an association just served lets its equal go first, even with more entries
// waiting.
TEST_F(DispatcherLoopTest, EqualPrioritiesTakeTurns) {
    method(1) = noting("queue 0");
    method(2) = noting("queue 3");
    method(9) = exitLoop();
    runLoop([this] {
        postCall(0, 1);
        postCall(0, 1);
        postCall(3, 2);
        postCall(7, 9);
    });
    EXPECT_EQ(notes, (Notes{"queue 0", "queue 3", "queue 0", "exit"}));
}

struct WorkOrderCase {
    Instance queue;
    Notes expected;
};

TEST_F(DispatcherLoopTest, DueAgencyWorkRunsBetweenPriority128And129) {
    // The work function is a lambda without captures, so it reaches the notes through this static
    // pointer. The initialiser runs just the first time; the assignment inside the loop keeps the
    // pointer right if the test runs again with a new fixture object.
    static Notes* log = &notes;
    const WorkOrderCase cases[] = {{2, {"work", "entry"}}, {8, {"entry", "work"}}};
    for (const WorkOrderCase& c : cases) {
        notes.clear();
        log = &notes;
        // Association 1's call puts due work and an entry for `c.queue`.
        method(1) = [this, &c](Instance, Argument) {
            AgencyWorkItem work{[](Instance, Argument) {
                                    log->push_back("work");
                                    return kDone;
                                },
                                0, 0, {kTestModule, 0, 0}};
            // The item goes onto list 1 before that list is ticked, so it is due by the time this
            // handler returns. The entry for c.queue is posted in the same handler, so both are
            // ready together and the loop has to choose: work first against queue 2, entry first
            // against queue 8.
            agency_putList(1, argumentOf(&work));
            agency_tickList(1, kNoArgument);
            postCall(c.queue, 2);
            return kDone;
        };
        method(2) = noting("entry");
        method(9) = [](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
        spawn("BswProcess", 4, [this] {
            postCall(1, 1);
            postCall(7, 9);
            dispatcher_start(kWholeModule, kNoArgument);
        });
        run();
        EXPECT_EQ(notes, c.expected) << c.queue;
    }
}

// Asking for exit does not stop the loop at once. Both entries posted after the request are still
// served, and the loop ends with kDone when nothing is left.
TEST_F(DispatcherLoopTest, ExitEndsTheLoopWhenNoEntryIsSignalledAndRemovesTheExitTimer) {
    method(1) = [this](Instance, Argument) {
        notes.emplace_back("exit asked");
        dispatcher_exitLoop(kWholeModule, kNoArgument);
        postCall(7, 2);
        postCall(0, 2);
        return kDone;
    };
    method(2) = noting("still served");
    EXPECT_EQ(runLoop([this] { postCall(3, 1); }), kDone);
    EXPECT_EQ(notes, (Notes{"exit asked", "still served", "still served"}));
    // The key names the stop callback with its instance and argument. The answer noTimers shows
    // that the loop took the exit timer away when it ended by itself.
    AgencyTimerKey stopTimer{dispatcher_stopCallback, kWholeModule, kNoArgument};
    EXPECT_EQ(agency_removeTime(0, argumentOf(&stopTimer)), AgencyCode::noTimers);
}

TEST_F(DispatcherLoopTest, HandlerFailureEndsTheLoop) {
    // Queue 14's handler is Userbase's slot 15; the test module stands in.
    constexpr std::uint8_t kUserbase = 66;
    registerModule(kUserbase, &probeDescriptor<testProbe>);
    // The answer 2 counts as a failure, so the loop stops before it serves the entry on queue 7
    // and "never" stays out of the notes.
    method(15) = noting("answers 2", 2);
    method(2) = noting("never");
    EXPECT_EQ(runLoop([this] {
                  post(kUserbaseTimerQueue, 7);
                  postCall(7, 2);
              }),
              DispatcherCode::handlerFailed);
    registerModule(kUserbase, nullptr);
    EXPECT_EQ(notes, (Notes{"answers 2"}));
    // The failure is reported twice on its way out, first under the loop's label and then under
    // that of the start call.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Dispatcher - Loop", "Dispatcher - Start"}));
}

// A handler may answer kGoesOnLater if it has locked its association first, as the lock test
// further down does. Without the lock the loop ends as for a failed handler, and a system error 4
// is raised as well.
TEST_F(DispatcherLoopTest, CallAnsweringLaterWithoutALockStopsTheFramework) {
    method(1) = noting("answers 4", kGoesOnLater);
    EXPECT_EQ(runLoop([this] { postCall(0, 1); }), DispatcherCode::handlerFailed);
    EXPECT_EQ(systemErrors, (std::vector<Result>{4}));
}

// Two disables hold queue 3 back until the second enable. Queue 0 delivers enable, note, enable in
// that order. Since 0 and 3 take turns, a single enable that opened the input would put "key"
// before "after first enable".
TEST_F(DispatcherLoopTest, KeyInputNeedsAsManyEnablesAsDisables) {
    method(1) = noting("key");
    method(2) = [](Instance, Argument) { return dispatcher_enable(kSpecialInstance, kNoArgument); };
    method(3) = noting("after first enable");
    method(9) = exitLoop();
    runLoop([this] {
        dispatcher_disable(kSpecialInstance, kNoArgument);
        dispatcher_disable(kSpecialInstance, kNoArgument);
        postCall(3, 1);
        postCall(0, 2);
        postCall(0, 3);
        postCall(0, 2);
        postCall(7, 9);
    });
    EXPECT_EQ(notes, (Notes{"after first enable", "key", "exit"}));
}

// Association 5 gets two calls. The first locks it and stays open, so the second must wait
// although 5 is served before 7. The first call on queue 7 unlocks it, and "queue 5" then comes
// ahead of "exit".
TEST_F(DispatcherLoopTest, LockedAssociationHoldsItsEntriesAndItsCallUntilUnlocked) {
    method(1) = [this](Instance, Argument) {
        notes.emplace_back("locks");
        AssociationLock lock{{kTestModule, 0, 0}, kNone};
        // kCurrentInstance means the association being served. The answer writes its number, here
        // 5, into the lock.
        EXPECT_EQ(dispatcher_lock(kCurrentInstance, argumentOf(&lock)), kHandedBack);
        EXPECT_EQ(lock.association, 5);
        return kGoesOnLater;
    };
    method(2) = noting("queue 5");
    method(3) = [this](Instance, Argument) {
        notes.emplace_back("unlocks");
        AssociationLock lock{{kTestModule, 0, 0}, kNone};
        // This handler is served for association 7, so it has to name 5 itself. The result kept
        // for 5 is still the kGoesOnLater its first handler gave.
        const Result unlocked = dispatcher_unlock(5, argumentOf(&lock));
        Result kept = -1;
        translator_getResult(5, argumentOf(&kept));
        EXPECT_EQ(kept, kGoesOnLater);
        return unlocked;
    };
    method(9) = exitLoop();
    // Counted before the calls are posted. The same count at the end proves that the message of
    // the call held by the lock was freed too, not just those of the calls that finished at once.
    const std::int16_t before = freeBlocks();
    runLoop([this] {
        postCall(5, 1);
        postCall(5, 2);
        postCall(7, 3);
        postCall(7, 9);
    });
    EXPECT_EQ(notes, (Notes{"locks", "unlocks", "queue 5", "exit"}));
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_TRUE(storedCodes().empty());
}

// Outside a handler there is no current association to lock, and an association that is not locked
// cannot be unlocked. Inside a handler, a lock under the identity of the served queue itself is
// refused; that answer leaves through ownQueue because the handler's own result belongs to the
// exit request.
TEST_F(DispatcherLoopTest, LockRulesForOwnQueueAndOutsideAHandler) {
    AssociationLock lock{{kTestModule, 0, 0}, kNone};
    EXPECT_EQ(dispatcher_lock(kCurrentInstance, argumentOf(&lock)), DispatcherCode::nothingServed);
    EXPECT_EQ(dispatcher_unlock(2, argumentOf(&lock)), DispatcherCode::notLocked);
    Result ownQueue = 0;
    method(1) = [&](Instance, Argument) {
        AssociationLock own{{kTestModule, 4, kOwnQueueIdentity}, kNone};
        ownQueue = dispatcher_lock(kCurrentInstance, argumentOf(&own));
        return dispatcher_exitLoop(kWholeModule, kNoArgument);
    };
    runLoop([this] { postCall(4, 1); });
    EXPECT_EQ(ownQueue, DispatcherCode::ownQueueLock);
}

TEST_F(DispatcherLoopTest, PriorityCanBeChangedAndRestored) {
    method(1) = noting("queue 2");
    method(2) = noting("queue 3");
    method(9) = exitLoop();
    // Each call runs a fresh loop with the same entries and returns a copy of the notes.
    // Association 3 is posted first, so seeing queue 2 ahead of it can only come from the
    // priorities.
    const auto serve = [this] {
        notes.clear();
        spawn("BswProcess", 4, [this] {
            postCall(3, 2);
            postCall(2, 1);
            postCall(7, 9);
            dispatcher_start(kWholeModule, kNoArgument);
        });
        run();
        return notes;
    };
    ASSERT_EQ(setPriority(3, 100), kDone);
    EXPECT_EQ(serve(), (Notes{"queue 3", "queue 2", "exit"}));
    // The value -1 brings back the original priority. With 100, association 3 overtakes 2, so a
    // smaller number is more urgent; 256 is refused.
    ASSERT_EQ(setPriority(3, -1), kDone);
    EXPECT_EQ(serve(), (Notes{"queue 2", "queue 3", "exit"}));
    EXPECT_EQ(setPriority(3, 256), DispatcherCode::badPriority);
}

// The call answers badAssociation for each of the 13 associations, yet it has filled in the first
// half of the info by then.
TEST_F(DispatcherLoopTest, GetAssociationFindsNoPartnerForAnyAssociation) {
    for (Instance association = 0; association < 13; ++association) {
        AssociationInfo info{};
        EXPECT_EQ(dispatcher_getAssociation(association, argumentOf(&info)), DispatcherCode::badAssociation);
        EXPECT_EQ(info.first.association, association);
        EXPECT_EQ(info.first.queue, Associations[static_cast<std::size_t>(association)].queue);
    }
}

TEST_F(DispatcherLoopTest, ClearQueueFreesTheWaitingMessages) {
    const std::int16_t before = freeBlocks();
    postCall(3, 1);
    postCall(3, 1);
    EXPECT_EQ(dispatcher_clearQueue(kSpecialInstance, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), before);
    // This entry is the plain number 99, not the address of a message. Clearing must still succeed
    // on a queue that holds such a value.
    post(kPrcsimQueue, 99);
    EXPECT_EQ(dispatcher_clearQueue(11, kNoArgument), kDone);
}

TEST_F(DispatcherLoopTest, RemoveRefusesAnAssociationWithWaitingEntries) {
    postCall(6, 1);
    EXPECT_EQ(dispatcher_remove(6, kNoArgument), DispatcherCode::queueBusy);
    EXPECT_EQ(dispatcher_clearQueue(6, kNoArgument), kDone);
    // Once queue 6 is empty the whole module can be removed, and installing it again must work
    // after that.
    EXPECT_EQ(dispatcher_remove(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(dispatcher_install(kWholeModule, kNoArgument), kDone);
}

TEST_F(DispatcherLoopTest, EntryWithoutHandlerEndsTheLoop) {
    // Queue 13 signals semaphore 1; the entry of queue 7 wakes the loop.
    method(1) = noting("never");
    EXPECT_EQ(runLoop([this] {
                  postCall(13, 1);
                  postCall(7, 1);
              }),
              DispatcherCode::handlerFailed);
    // The missing handler ends the loop before the entry on queue 7 is served, although that entry
    // is what woke it.
    EXPECT_TRUE(notes.empty());
}

// The loop with the Timer driver's tick process posting to queue 16 every
// 10 ms of virtual time.
class DispatcherTimeTest : public DispatcherLoopTest {
protected:
    DispatcherTimeTest() : DispatcherLoopTest(true) {}
};

// The message is due 10 ticks after the request. A second request is refused while the first runs,
// and the first still fires on time, between ticks 10 and 12. A single time-out is over once it
// has fired, so deleting it afterwards finds none.
TEST_F(DispatcherTimeTest, SingleTimeOutPutsItsMessageIntoTheEmptyQueue) {
    std::uint32_t firedAt = 0;
    method(1) = [&](Instance, Argument) {
        firedAt = FakeTimer::tickCount;
        return dispatcher_exitLoop(kWholeModule, kNoArgument);
    };
    const std::intptr_t message = callMessage(kMessagePool, 1, 0);
    runLoop([&] {
        TimeoutRequest request{10, message};
        EXPECT_EQ(dispatcher_setTimeout(4, argumentOf(&request)), kDone);
        EXPECT_EQ(dispatcher_setTimeout(4, argumentOf(&request)), DispatcherCode::timeoutRunning);
    });
    EXPECT_GE(firedAt, 10u);
    EXPECT_LE(firedAt, 12u);
    EXPECT_EQ(dispatcher_delTimeout(4, kNoArgument), DispatcherCode::noTimeout);
}

TEST_F(DispatcherTimeTest, WatchdogFiresWhileNoEntryArrivesAndEveryEntryRestartsIt) {
    // One message in the test's own frame serves both barks, so it has to outlive the loop.
    MemoryBlock watchdog = staticBlock(kTestModule, 0);
    writeCall(watchdog, 0, {kTestModule, 1}, 0);
    int barks = 0;
    method(1) = [&](Instance, Argument) {
        notes.push_back("bark at " + std::to_string(FakeTimer::tickCount));
        if (++barks == 2) {
            // The second bark deletes the time-out before it asks for exit, so no more barks are
            // put into the queue while the loop ends.
            dispatcher_delTimeout(4, kNoArgument);
            return dispatcher_exitLoop(kWholeModule, kNoArgument);
        }
        return kDone;
    };
    method(2) = [this](Instance, Argument) {
        notes.push_back("entry at " + std::to_string(FakeTimer::tickCount));
        return kDone;
    };
    spawn("producer", 10, [this] {
        ose::delay(35);
        postCall(4, 2);
    });
    runLoop([&] {
        TimeoutRequest request{5, dataAddressOf(watchdog)};
        EXPECT_EQ(dispatcher_withTimeout(4, argumentOf(&request)), kDone);
    });
    // The producer posts after 35 ms, which is tick 3 at 10 ms a tick. That entry restarts the 5
    // ticks, so the first bark comes at 3 + 5 = 8 and not at 5. The bark is an entry as well and
    // restarts them again: 8 + 5 = 13.
    EXPECT_EQ(notes, (Notes{"entry at 3", "bark at 8", "bark at 13"}));
}

// Each call posts the next one, so the loop never finds its queues empty and cannot end that way.
// Exit is asked in the first call, before any delay, and the limit of 200 ticks ends the loop,
// still with kDone. The upper bound of 230 leaves some room for the last calls.
TEST_F(DispatcherTimeTest, LoopThatNeverIdlesEndsAfter200TicksOnceExitWasAsked) {
    int calls = 0;
    method(1) = [&](Instance, Argument) {
        if (++calls == 1) {
            dispatcher_exitLoop(kWholeModule, kNoArgument);
        }
        ose::delay(10);
        postCall(7, 1);
        return kDone;
    };
    EXPECT_EQ(runLoop([this] { postCall(7, 1); }), kDone);
    EXPECT_GE(FakeTimer::tickCount, 200u);
    EXPECT_LE(FakeTimer::tickCount, 230u);
}

}  // namespace
}  // namespace kernel::testing
