/*
 * Tests the agency, which calls handlers when a timer expires and runs lists of work items as
 * macros. The timer tests set a pending tick count, call agency_tick directly and record at which
 * call a handler fired. The work tests run the dispatcher loop: a posted method puts items on a
 * list, ticking the list makes them due, and the steps leave notes whose order is the result.
 * Handlers are plain functions without captures, so what they share with a test is held in static
 * members that SetUp prepares again. A last group drives the due stamps to the end of their range.
 */
#include <limits>

#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Notes = std::vector<std::string>;

// Timers are driven here by calling agency_tick with the ticks that the
// Timer driver counted since the last call.
class AgencyTimerTest : public FrameworkTest {
protected:
    // Counts calls of tick() and not elapsed timer ticks: after a single tick(7) it is 1. The
    // numbers in firings are therefore call numbers too.
    static inline std::uint32_t ticks = 0;
    static inline std::vector<std::uint32_t> firings;
    // What fired() returns. A test sets it to an error code to make the timer's call fail.
    static inline Result answer = kDone;
    static inline Method restarting = nullptr;  // a handler that names its own timer

    // Static members outlive the fixture object, so without this the firings of one test would
    // show up in the next.
    void SetUp() override {
        FrameworkTest::SetUp();
        ticks = 0;
        firings.clear();
        answer = kDone;
    }

    // Starts the agency and the test's own count from 0 together; expirations aligned to multiples
    // of 20 could not be compared with ticks otherwise. The recorded firings stay, so callers
    // clear them themselves.
    static void restartAgency() {
        ticks = 0;
        agency_init(kWholeModule, kNoArgument);
        agency_install(kTimerList, kNoArgument);
    }

    // The pending count has to be in place before agency_tick reads it, and ticks has to be raised
    // first so that a handler records the number of the call it runs in.
    static Result tick(std::uint32_t elapsed = 1) {
        FakeTimer::pendingTicks = elapsed;
        ++ticks;
        return agency_tick(0, kNoArgument);
    }

    static Result fired(Instance, Argument) {
        firings.push_back(ticks);
        return answer;
    }

    // Alignment is 0 for timers on the common 20-tick grid or kUnalignedTimers; other tests show
    // that 1 is refused. It shifts only periodic timers: a single timer of period 3 set with 0
    // fires at tick 3.
    static Result setTimer(Instance alignment, std::uint16_t period, TimerKind kind, Method handler = fired,
                           Instance instance = 0, Argument argument = kNoArgument) {
        AgencyTimerRequest request{period, kind, handler, instance, argument};
        return agency_setTime(alignment, argumentOf(&request));
    }

    // A timer has no number of its own. Handler, instance and argument together identify it, so
    // they must be the same as when it was set.
    static Result removeTimer(Method handler, Instance instance = 0, Argument argument = kNoArgument) {
        AgencyTimerKey key{handler, instance, argument};
        return agency_removeTime(0, argumentOf(&key));
    }
};

struct AlignmentCase {
    std::uint32_t setAt;
    std::uint16_t period;
    Instance instance;
    std::uint32_t firstFiring;
};

// The first firing is the set time plus the period, rounded up to the next multiple of 20: 3 + 5 =
// 8 gives 20, 7 + 40 = 47 gives 60, and 20 + 20 = 40 stays. Unaligned, the first case fires at 8.
TEST_F(AgencyTimerTest, PeriodicTimersExpireOnMultiplesOf20TicksUnlessUnaligned) {
    const AlignmentCase cases[] = {
        {3, 5, 0, 20}, {3, 5, kUnalignedTimers, 8}, {0, 20, 0, 20}, {19, 1, 0, 20}, {7, 40, 0, 60}, {20, 20, 0, 40},
    };
    for (const AlignmentCase& c : cases) {
        restartAgency();
        firings.clear();
        while (ticks < c.setAt) {
            tick();
        }
        ASSERT_EQ(setTimer(c.instance, c.period, TimerKind::periodicCall), kDone);
        // The limit of 100 ends the case with a failed comparison if the timer does not fire at
        // all.
        while (firings.empty() && ticks < 100) {
            tick();
        }
        EXPECT_EQ(firings, (std::vector<std::uint32_t>{c.firstFiring})) << c.setAt << "/" << c.period;
    }
}

// The timer is due at elapsed times 5, 10, 15 and so on, however late a call comes. The first call
// reaches 7 and fires, which leaves 3 ticks to 10, so the fourth call fires next.
TEST_F(AgencyTimerTest, LatePeriodicTimerKeepsItsPhase) {
    setTimer(kUnalignedTimers, 5, TimerKind::periodicCall);
    tick(7);  // two ticks late
    EXPECT_EQ(firings, (std::vector<std::uint32_t>{1}));
    tick();
    tick();
    tick();
    EXPECT_EQ(firings, (std::vector<std::uint32_t>{1, 4}));
    // Elapsed time goes from 10 to 23. The timer was due at 15 and at 20 but fires only once; the
    // missed expiration is not made up. The next one is at 25, two calls later, which is the
    // seventh.
    tick(13);  // late by 8: 8 modulo 5 = 3
    tick();
    tick();
    EXPECT_EQ(firings, (std::vector<std::uint32_t>{1, 4, 5, 7}));
}

// The ticks the agency calls quiet are the ones before the next firing,
// whatever timer fires then; the timer it is told to leave out fires at
// every tick and does not count.
TEST_F(AgencyTimerTest, QuietTicksLastUntilTheTickAtWhichTheNextTimerFires) {
    const Method watch = [](Instance, Argument) { return kDone; };
    // This timer stands for the one that is left out. Its key must use the same function pointer,
    // hence the variable for the handler.
    ASSERT_EQ(setTimer(kUnalignedTimers, 1, TimerKind::periodicCall, watch), kDone);
    const AgencyTimerKey besides{watch, 0, kNoArgument};
    // Where no other timer is waiting, the answer is the largest value and not 0, so a caller must
    // not add to it without a check.
    EXPECT_EQ(agency_quietTicks(besides), std::numeric_limits<std::uint64_t>::max());
    ASSERT_EQ(setTimer(kUnalignedTimers, 5, TimerKind::periodicCall), kDone);
    ASSERT_EQ(setTimer(0, 3, TimerKind::singleCall, fired, 1), kDone);
    ASSERT_EQ(setTimer(0, 12, TimerKind::singleCall, fired, 2), kDone);
    std::vector<std::uint32_t> predicted;
    while (ticks < 20) {
        // Quiet ticks exclude the firing tick itself, hence the 1: at tick 0 there are 2 quiet
        // ticks and the timer of period 3 fires at 3; at tick 3 there is 1, and the periodic one
        // fires at 5.
        predicted.push_back(ticks + static_cast<std::uint32_t>(agency_quietTicks(besides)) + 1);
        const std::size_t before = firings.size();
        while (firings.size() == before) tick();
        EXPECT_EQ(firings.back(), predicted.back());
    }
    EXPECT_EQ(predicted, (std::vector<std::uint32_t>{3, 5, 10, 12, 15, 20}));
    restartAgency();
    agency_remove(kTimerList, kNoArgument);
    // With the timer list removed the answer is 0, in contrast to the largest value for an
    // installed list with nothing else to fire.
    EXPECT_EQ(agency_quietTicks(besides), 0u);
}

// A call that covers three ticks still gives one firing, as for any late timer.
TEST_F(AgencyTimerTest, PeriodicTimerOfPeriod0FiresAtEveryTick) {
    setTimer(kUnalignedTimers, 0, TimerKind::periodicCall);
    tick();
    tick(3);
    tick();
    EXPECT_EQ(firings, (std::vector<std::uint32_t>{1, 2, 3}));
}

// A timer of period 0 whose handler starts it again, as a new timer or by
// resetting itself, fires once per tick; the tick does not spin on it. (The
// handler gives up after 50 firings so that a spinning tick ends.)
TEST_F(AgencyTimerTest, TimerOfPeriod0ThatStartsItselfAgainFiresOncePerTick) {
    struct Restart {
        const char* how;
        Method handler;
    };
    // Static, so that the handlers below can use it without a capture; with one they would no
    // longer convert to a plain function pointer.
    static auto firedOftenEnough = [] {
        firings.push_back(ticks);
        return firings.size() >= 50;
    };
    const Restart restarts[] = {
        {"set anew",
         [](Instance, Argument) {
             if (firedOftenEnough()) return kDone;
             // The new timer has the same key as the one now firing and is due at once, which is
             // what could keep a tick going round.
             AgencyTimerRequest again{0, TimerKind::singleCall, restarting, 0, kNoArgument};
             return agency_setTime(0, argumentOf(&again));
         }},
        {"reset",
         [](Instance, Argument) {
             if (firedOftenEnough()) return kDone;
             // The key names the timer whose handler is running. A successful single timer would
             // end here, but the reset keeps it alive for the next tick.
             AgencyTimerKey key{restarting, 0, kNoArgument};
             return agency_resetTime(0, argumentOf(&key));
         }},
    };
    for (const Restart& restart : restarts) {
        SCOPED_TRACE(restart.how);
        restartAgency();
        firings.clear();
        restarting = restart.handler;
        ASSERT_EQ(setTimer(0, 0, TimerKind::singleCall, restarting), kDone);
        tick();
        tick();
        tick();
        EXPECT_EQ(firings, (std::vector<std::uint32_t>{1, 2, 3}));
    }
}

// The first call and ten repetitions, one per tick, make 11. Fifteen ticks leave room for more, so
// the count shows that the agency itself gives up.
TEST_F(AgencyTimerTest, SingleTimerIsRepeatedTenTimesWhileItsCallFails) {
    setTimer(0, 2, TimerKind::periodicCall, [](Instance, Argument) { return kDone; });  // keeps list 0 busy
    answer = 1500;
    setTimer(0, 1, TimerKind::singleCall);
    for (int i = 0; i < 15; ++i) {
        tick();
    }
    EXPECT_EQ(firings.size(), 11u);
    // The other timer is still there, so the code is the one for a missing key; on an empty list
    // it would be AgencyCode::noTimers.
    EXPECT_EQ(removeTimer(fired), AgencyCode::noSuchTimerToRemove);
}

TEST_F(AgencyTimerTest, SingleTimerWhoseCallSucceedsEndsAfterOneFiring) {
    setTimer(0, 3, TimerKind::singleCall);
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    EXPECT_EQ(firings, (std::vector<std::uint32_t>{3}));
}

// Removal happens while the agency is going through the due timers. The other timer, due in the
// same tick, must be neither skipped nor called twice. Both are due at ticks 2 and 4, and the
// second time only the other one is left.
TEST_F(AgencyTimerTest, TimerThatRemovesItselfEndsAndTheOtherDueTimersFireOnce) {
    // Hides the fixture's handler of the same name. Being static, it needs the clear() below to
    // start empty when the test is repeated in one process.
    static Notes fired;
    fired.clear();
    static Method self = nullptr;
    self = [](Instance, Argument) {
        fired.push_back("self");
        return removeTimer(self);
    };
    setTimer(kUnalignedTimers, 2, TimerKind::periodicCall, self);
    setTimer(kUnalignedTimers, 2, TimerKind::periodicCall, [](Instance, Argument) {
        fired.push_back("other");
        return kDone;
    });
    for (int i = 0; i < 4; ++i) {
        tick();
    }
    EXPECT_EQ(fired, (Notes{"self", "other", "other"}));
}

// Two situations are kept apart. A key that matches none of the waiting timers gives a code but
// leaves no entry in the error store. Once the list is empty, the same requests give other codes,
// and these are stored.
TEST_F(AgencyTimerTest, StoppingATimerThatIsNotThereIsNormalOperation) {
    setTimer(0, 5, TimerKind::singleCall);
    EXPECT_EQ(removeTimer(fired, 1), AgencyCode::noSuchTimerToRemove);
    AgencyTimerKey key{fired, 1, kNoArgument};
    EXPECT_EQ(agency_resetTime(0, argumentOf(&key)), AgencyCode::noSuchTimerToReset);
    EXPECT_TRUE(storedCodes().empty());
    EXPECT_EQ(removeTimer(fired), kDone);
    EXPECT_EQ(removeTimer(fired), AgencyCode::noTimers);
    EXPECT_EQ(agency_resetTime(0, argumentOf(&key)), AgencyCode::noTimersToReset);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1721, 1723}));
}

TEST_F(AgencyTimerTest, QueueTimersAcceptOnlyQueueRoutinesAndKindsAreChecked) {
    // The post kinds take only a queue routine as handler; fired is an ordinary method, so the
    // request is refused when it is set and not when it expires.
    EXPECT_EQ(setTimer(0, 5, TimerKind::singlePost, fired), AgencyCode::notAQueueRoutine);
    EXPECT_EQ(setTimer(0, 5, static_cast<TimerKind>(3)), AgencyCode::badTimerKind);
    EXPECT_EQ(setTimer(1, 5, TimerKind::singleCall), AgencyCode::badTimerInstance);
    QueueEntry value = 77;
    // The argument is the queue entry itself and not an address of it, and the instance names the
    // queue that receives it.
    EXPECT_EQ(setTimer(0, 2, TimerKind::singlePost, queue_post, kPrcsimQueue, value), kDone);
    tick();
    tick();
    QueueEntry entry = 0;
    EXPECT_EQ(queue_accept(kPrcsimQueue, argumentOf(&entry)), kHandedBack);
    EXPECT_EQ(entry, 77);
}

// A periodic timer keeps its message and posts a new copy each time, since a receiver may release
// what it gets. A single timer needs its message just once and hands over the block itself, so the
// third entry has the very address of the static block.
TEST_F(AgencyTimerTest, PeriodicMessageTimerSendsAFreshCopyAtEveryFiring) {
    const std::intptr_t message = callMessage(kMessagePool, 3, 9);
    setTimer(kUnalignedTimers, 1, TimerKind::periodicCall, queue_post, 0, message);
    MemoryBlock once = staticBlock(1, 2);
    writeCall(once, 0, {kTestModule, 4}, 5);
    setTimer(kUnalignedTimers, 2, TimerKind::singleCall, queue_post, 0, dataAddressOf(once));
    tick();
    // At the second tick both timers are due. The periodic one was set first and posts first, so
    // the single timer's block comes last in the queue.
    tick();
    std::vector<QueueEntry> posted;
    QueueEntry entry = 0;
    while (queue_accept(0, argumentOf(&entry)) == kHandedBack) {
        posted.push_back(entry);
    }
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_NE(posted[0], message);
    EXPECT_NE(posted[0], posted[1]);
    EXPECT_EQ(posted[2], dataAddressOf(once));
    for (const QueueEntry copy : {posted[0], posted[1]}) {
        EXPECT_EQ(blockOf(copy).pool, kMessagePool);
        EXPECT_EQ(blockOf(copy).length, blockOf(message).length);
        EXPECT_EQ(callMessageAt(copy).instance, 9);
    }
}

// The timer has to copy its message from the message's own pool. With the pool used up, the firing
// cannot be completed; it is put off and not lost.
TEST_F(AgencyTimerTest, MessageTimerWithoutMemoryFiresAtTheNextTick) {
    std::vector<std::intptr_t> hogs;
    const std::intptr_t message = callMessage(5, 3, 9);
    // Together with the timer's message these take the blocks of pool 5, so no copy can be made
    // until one is released.
    for (int i = 0; i < 4; ++i) {
        hogs.push_back(callMessage(5, 3, 9));
    }
    setTimer(kUnalignedTimers, 1, TimerKind::periodicCall, queue_post, 0, message);
    EXPECT_EQ(tick(), kGoesOnLater);
    // One block is enough: the next tick makes the copy, and the queue holds exactly one entry
    // afterwards.
    ram_free(kWholeModule, hogs.back());
    EXPECT_EQ(tick(), kDone);
    QueueInquiry inquiry{};
    queue_inquiry(0, argumentOf(&inquiry));
    EXPECT_EQ(inquiry.count, 1);
}

// Timers and work items draw on the same hundred entries, so timers alone can keep work from being
// put. The missing entry is noticed before the association is checked: the same put with entries
// free gives AgencyCode::lockRefused in the last test.
TEST_F(AgencyTimerTest, AllHundredEntriesInUseRefuseFurtherTimersAndWork) {
    for (int i = 0; i < 100; ++i) {
        // A different instance for each timer keeps the keys distinct.
        ASSERT_EQ(setTimer(0, 50, TimerKind::singleCall, fired, static_cast<Instance>(i)), kDone);
    }
    EXPECT_EQ(setTimer(0, 50, TimerKind::singleCall), AgencyCode::noFreeEntry);
    AgencyWorkItem item{fired, 0, 0, {kTestModule, 0, 0}};
    EXPECT_EQ(agency_putList(1, argumentOf(&item)), AgencyCode::noFreeEntry);
    EXPECT_EQ(agency_addList(kCurrentInstance, argumentOf(&item)), AgencyCode::noFreeEntry);
}

TEST_F(AgencyTimerTest, SearchFindsTimersByTheirFilteredFields) {
    setTimer(0, 5, TimerKind::singleCall, fired, 1);
    setTimer(0, 6, TimerKind::singleCall, fired, 2);
    setTimer(0, 7, TimerKind::singleCall, fired, 1);
    AgencyQuery query{};
    query.mode = kStartSearch;
    // Only the fields named in the filter are compared. The timer of period 6 has the right
    // handler but instance 2 and is passed over.
    query.filter = kMatchHandler | kMatchInstance;
    query.handler = fired;
    query.instance = 1;
    EXPECT_EQ(agency_getList(kTimerList, argumentOf(&query)), kHandedBack);
    EXPECT_EQ(query.period, 5);
    // A search is started with the list and continued with kCurrentInstance, in the same query
    // record. When there are no more matches, kDone is returned in place of kHandedBack; naming a
    // list while continuing is an error.
    query.mode = kContinueSearch;
    EXPECT_EQ(agency_getList(kCurrentInstance, argumentOf(&query)), kHandedBack);
    EXPECT_EQ(query.period, 7);
    EXPECT_EQ(agency_getList(kCurrentInstance, argumentOf(&query)), kDone);
    EXPECT_EQ(agency_getList(kTimerList, argumentOf(&query)), AgencyCode::searchContinuedWithList);
}

TEST_F(AgencyTimerTest, TimeStampCarriesMicrosecondsIntoTicks) {
    FakeTimer::tickCount = 41;
    TimeStamp stamp{};
    EXPECT_EQ(agency_getTime(kWholeModule, argumentOf(&stamp)), kHandedBack);
    EXPECT_EQ(stamp.whole, 41u);
    EXPECT_EQ(stamp.fraction, 0);
}

// Work lists run inside the dispatcher loop: a macro holds the association
// under which it was put, and its steps run as Agency work of the loop.
class AgencyWorkTest : public FrameworkTest {
protected:
    // Points to the notes of the running fixture, so that steps without captures can write there.
    // GoogleTest builds a new fixture object for each test, so SetUp has to set it every time.
    static inline Notes* log = nullptr;

    void SetUp() override {
        FrameworkTest::SetUp();
        log = &notes;
    }

    // Each N makes a separate function, so the steps differ in their address as well as in their
    // note. Naming one step of a macro by its handler depends on that.
    template <std::size_t N>
    static Result step(Instance, Argument) {
        log->push_back("step " + std::to_string(N));
        return kDone;
    }

    static AgencyWorkItem item(Method handler) { return AgencyWorkItem{handler, 0, 0, {kTestModule, 0, 0}}; }

    // Posted to queue 7 behind the work, this ends the loop. Due list work is served ahead of that
    // queue, so the steps have run by then.
    Behaviour exitLoop() {
        return [](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
    }
};

// The time of becoming due decides, and neither the time of putting nor the list number: list 1 is
// filled first, but list 2 is ticked first, so step 2 runs before step 1.
TEST_F(AgencyWorkTest, ListsAreServedInTheOrderTheyBecameDue) {
    method(1) = [](Instance, Argument) {
        AgencyWorkItem first = item(step<1>);
        AgencyWorkItem second = item(step<2>);
        agency_putList(1, argumentOf(&first));
        agency_putList(2, argumentOf(&second));
        agency_tickList(2, kNoArgument);
        agency_tickList(1, kNoArgument);
        return kDone;
    };
    method(9) = exitLoop();
    // Taken before the loop and compared after it, to show that calls and work items have given
    // back their blocks.
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(runLoop([this] {
                  postCall(1, 1);
                  postCall(7, 9);
              }),
              kDone);
    EXPECT_EQ(notes, (Notes{"step 2", "step 1"}));
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_TRUE(storedCodes().empty());
}

// Putting the macro does not start it. It takes association 1 and waits until the call on queue 7
// ticks list 3. Then the three steps follow one another without a further tick, and only after the
// last one can the second call on queue 1 be served.
TEST_F(AgencyWorkTest, MacroRunsItsStepsInARowAndHoldsItsAssociationUntilTheLast) {
    method(1) = [](Instance, Argument) {
        AgencyWorkItem first = item(step<1>);
        AgencyWorkItem second = item(step<2>);
        AgencyWorkItem third = item(step<3>);
        agency_putList(3, argumentOf(&first));
        // With kCurrentInstance the item goes to the macro that was just put, so these calls must
        // directly follow the put they belong to.
        agency_addList(kCurrentInstance, argumentOf(&second));
        agency_addList(kCurrentInstance, argumentOf(&third));
        return kDone;
    };
    method(2) = [this](Instance, Argument) {
        notes.emplace_back("queue 1");
        return dispatcher_exitLoop(kWholeModule, kNoArgument);
    };
    method(3) = [this](Instance, Argument) {
        notes.emplace_back("tick list 3");
        return agency_tickList(3, kNoArgument);
    };
    runLoop([this] {
        postCall(1, 1);
        postCall(1, 2);  // waits while the macro holds association 1
        postCall(7, 3);
    });
    EXPECT_EQ(notes, (Notes{"tick list 3", "step 1", "step 2", "step 3", "queue 1"}));
    EXPECT_TRUE(storedCodes().empty());
}

// The running step's new items go in front of what remains of its macro. Step 2 therefore waits
// behind steps 9 and 8, although list 3 was ticked long before, and the association is held
// throughout, so the call on queue 1 comes last.
TEST_F(AgencyWorkTest, AStepThatPutsWorkMakesItTheMacrosNextStepOnThatList) {
    method(1) = [](Instance, Argument) {
        AgencyWorkItem first = item([](Instance, Argument) {
            log->push_back("step 1 puts");
            AgencyWorkItem inserted = item(step<9>);
            AgencyWorkItem added = item(step<8>);
            // The macro now waits on list 4, and nothing goes on until that list is ticked, which
            // the call on queue 7 does.
            agency_putList(4, argumentOf(&inserted));
            return agency_addList(kCurrentInstance, argumentOf(&added));
        });
        AgencyWorkItem second = item(step<2>);
        agency_putList(3, argumentOf(&first));
        agency_addList(kCurrentInstance, argumentOf(&second));
        return agency_tickList(3, kNoArgument);
    };
    method(3) = [this](Instance, Argument) {
        notes.emplace_back("tick list 4");
        return agency_tickList(4, kNoArgument);
    };
    method(4) = [this](Instance, Argument) {
        notes.emplace_back("queue 1");
        return dispatcher_exitLoop(kWholeModule, kNoArgument);
    };
    runLoop([this] {
        postCall(1, 1);
        postCall(7, 3);
        postCall(1, 4);
    });
    EXPECT_EQ(notes, (Notes{"step 1 puts", "tick list 4", "step 9", "step 8", "step 2", "queue 1"}));
    EXPECT_TRUE(storedCodes().empty());
}

// Nothing ticks list 5 here. Finishing step 1 by name makes the rest of the macro due, and step 1
// itself does not run, so its note is absent.
TEST_F(AgencyWorkTest, FinishedFirstStepLetsTheMacroGoOnAtOnce) {
    method(1) = [](Instance, Argument) {
        AgencyWorkItem first = item(step<1>);
        AgencyWorkItem second = item(step<2>);
        agency_putList(5, argumentOf(&first));
        agency_addList(kCurrentInstance, argumentOf(&second));
        // The request names step 1 as the finished one and also gives step 3, which runs after the
        // steps that were already waiting.
        AgencyFinishRequest finish{step<1>, 0, 0, 1, step<3>, 0, 0, 0};
        const Result finished = agency_finishMacro(5, argumentOf(&finish));
        // The call answers in the request record: kHandedBack says that it was written, and goesOn
        // that the macro has further steps.
        log->push_back(finished == kHandedBack && finish.goesOn == 1 ? "finished" : "refused");
        return kDone;
    };
    method(9) = exitLoop();
    runLoop([this] {
        postCall(1, 1);
        postCall(7, 9);
    });
    EXPECT_EQ(notes, (Notes{"finished", "step 2", "step 3"}));
    EXPECT_TRUE(storedCodes().empty());
}

// A step that puts and ticks itself again, so that every run takes a stamp.
// The run whose new stamp is 32750 also makes list 4 (B) and then list 3 (A)
// due with the last stamps below the counter's limit; the next run's stamp
// halves every waiting stamp and the counter. B and A are then served in
// their order, before the runs that follow, and the work goes on far past
// the counter's old end.
class DueStampTest : public AgencyWorkTest {
protected:
    // More runs than a signed 16-bit stamp can count, whose maximum is 32767; without the halving
    // the chain could not get through.
    static constexpr int kRuns = 33000;
    static inline int runs = 0;
    static inline bool limitReached = false;
    static inline bool halved = false;
    static inline bool wentOn = false;
    static inline std::vector<std::int16_t> stampsAfterHalving;

    void SetUp() override {
        AgencyWorkTest::SetUp();
        runs = 0;
        limitReached = halved = wentOn = false;
        stampsAfterHalving.clear();
    }

    // Starts a new search without restricting the fields, so the answer is the first entry of the
    // list. The list must not be empty.
    static std::int16_t firstStamp(Instance list) {
        AgencyQuery query{kStartSearch, 0, {}, 0, 0, 0, 0, {}, nullptr, 0, 0};
        EXPECT_EQ(agency_getList(list, argumentOf(&query)), kHandedBack);
        return query.stamp;
    }

    // Ticking gives the item its stamp, so one call uses up one run of the counter; ticking before
    // putting would meet an empty list.
    static void putAndTick(Instance list, Method handler) {
        AgencyWorkItem work = item(handler);
        EXPECT_EQ(agency_putList(list, argumentOf(&work)), kDone);
        EXPECT_EQ(agency_tickList(list, kNoArgument), kDone);
    }

    static Result chain(Instance, Argument) {
        // The last run does not put itself again. That leaves no work on list 2, and the call that
        // exits the loop gets its turn.
        if (++runs == kRuns) {
            log->push_back("last run");
            return kDone;
        }
        // Has to be settled before the next line, since that call takes the stamp that triggers
        // the halving.
        const bool halvesNow = limitReached && !halved;
        putAndTick(2, chain);
        if (halvesNow) {
            halved = true;
            log->push_back("run that halves");
            // Read in the same run, while B, A and the new chain item are all still waiting.
            stampsAfterHalving = {firstStamp(4), firstStamp(3), firstStamp(2)};
        } else if (halved && !wentOn) {
            wentOn = true;
            log->push_back("next run");
        }
        // The test for limitReached comes first so that B and A are put once only.
        if (!limitReached && firstStamp(2) == 32750) {
            limitReached = true;
            putAndTick(4, [](Instance, Argument) {
                log->push_back("B");
                return kDone;
            });
            putAndTick(3, [](Instance, Argument) {
                log->push_back("A");
                return kDone;
            });
        }
        return kDone;
    }
};

// The exit call is queued from the beginning, yet all runs are expected, because due work goes
// first. The notes show the order around the halving: the run that causes it, then B and A, and
// only then the chain again.
TEST_F(DueStampTest, StampsAreHalvedBeforeTheCounterRunsOutAndKeepTheirOrder) {
    method(1) = [](Instance, Argument) {
        putAndTick(2, chain);
        return kDone;
    };
    method(9) = exitLoop();
    runLoop([this] {
        postCall(1, 1);
        postCall(7, 9);
    });
    EXPECT_EQ(runs, kRuns);
    // Halving drops the last bit, so B and A end up with the same stamp and the stamp no longer
    // tells them apart. B must still come first, although it is on the higher list. The chain item
    // got the larger 16377 and so follows both.
    EXPECT_EQ(stampsAfterHalving, (std::vector<std::int16_t>{16376, 16376, 16377}));
    EXPECT_EQ(notes, (Notes{"run that halves", "B", "A", "next run", "last run"}));
    EXPECT_TRUE(storedCodes().empty());
}

// Work is put under the association being served. Outside the loop there is none, so the put is
// refused and list 1 stays empty, which the following tick confirms. Invalid list numbers have
// codes of their own, and kCurrentInstance is accepted for adding but not for putting.
TEST_F(AgencyWorkTest, PutOutsideAServedAssociationIsRefused) {
    AgencyWorkItem work = item(step<1>);
    EXPECT_EQ(agency_putList(1, argumentOf(&work)), AgencyCode::lockRefused);
    EXPECT_EQ(agency_tickList(1, kNoArgument), AgencyCode::tickOnEmptyList);
    EXPECT_EQ(agency_putList(kCurrentInstance, argumentOf(&work)), AgencyCode::listMinusOne);
    EXPECT_EQ(agency_putList(19, argumentOf(&work)), AgencyCode::badList);
}

}  // namespace
}  // namespace kernel::testing
