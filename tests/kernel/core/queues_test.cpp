/*
 * Checks the kernel's queues: the order of entries, the room kept in reserve, the search and
 * combining operations, and what happens to a producer when a queue is full. Most tests call the
 * operations directly and then empty the queue to compare what is left. Operations that find an
 * entry answer kHandedBack, while kDone often means that there was nothing to find. The waiting
 * tests run processes or the dispatcher loop and write into notes, whose order is the order in
 * which things happened.
 */
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Entries = std::vector<QueueEntry>;

class QueuesTest : public FrameworkTest {
protected:
    // The entry is taken by value so that a test can pass a literal, although queue_jam needs an
    // address.
    static Result jam(Instance queue, QueueEntry entry) { return queue_jam(queue, argumentOf(&entry)); }

    // Takes entries until the answer is no longer kHandedBack, so the queue is empty afterwards.
    // The refused last take leaves no code in the error store.
    static Entries takeAll(Instance queue) {
        Entries taken;
        QueueEntry entry = 0;
        while (queue_accept(queue, argumentOf(&entry)) == kHandedBack) {
            taken.push_back(entry);
        }
        return taken;
    }

    // The answer of queue_inquiry is not checked; the record starts zeroed so that no field is
    // read uninitialised.
    static QueueInquiry inquire(Instance queue) {
        QueueInquiry inquiry{};
        queue_inquiry(queue, argumentOf(&inquiry));
        return inquiry;
    }
};

TEST_F(QueuesTest, ReserveIsLeftToJamAndJammedEntriesAreTakenFirstLastJammedFirst) {
    // Queue 3 has 20 places with 3 in reserve, so 17 posts fit and the next is refused, while Jam
    // may still use the last 3.
    for (QueueEntry e = 1; e <= 17; ++e) {
        ASSERT_EQ(post(3, e), kDone);
    }
    EXPECT_EQ(post(3, 18), QueueCode::full);
    EXPECT_TRUE(storedCodes().empty());
    EXPECT_EQ(jam(3, 101), kDone);
    EXPECT_EQ(jam(3, 102), kDone);
    EXPECT_EQ(jam(3, 103), kDone);
    EXPECT_EQ(jam(3, 104), QueueCode::full);
    // Both operations met a full queue, but only Jam reports it.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Queue - Jam"}));

    // Jam puts an entry at the front, so the last one jammed, 103, comes out first and the posted
    // ones follow in their order.
    Entries expected{103, 102, 101};
    for (QueueEntry e = 1; e <= 17; ++e) {
        expected.push_back(e);
    }
    EXPECT_EQ(takeAll(3), expected);
}

TEST_F(QueuesTest, CapacitiesAndReservesOfTheTable) {
    struct Case {
        Instance queue;
        int posts;
    };
    // capacity - reserve posts fit; value queues have no reserve.
    for (const Case c : {Case{0, 47}, Case{1, 2}, Case{5, 8}, Case{14, 200}, Case{16, 30}}) {
        for (int i = 0; i < c.posts; ++i) {
            ASSERT_EQ(post(c.queue, i), kDone) << c.queue;
        }
        // One more post has to fail, which proves that the number in the table is the limit and
        // not merely a number that fits.
        EXPECT_EQ(post(c.queue, 0), QueueCode::full) << c.queue;
        // What is still free when a post is refused is the reserve, which is 0 for the value
        // queues.
        EXPECT_EQ(inquire(c.queue).freeEntries, QueueDefinitions[static_cast<std::size_t>(c.queue)].reserve);
    }
}

// Two posts raise the count by one together. The take that leaves an entry behind raises it once
// more, and the take that empties the queue does not. That makes one signal for each entry over
// the whole run, and nobody waits on the semaphore here to lower it.
TEST_F(QueuesTest, ConsumerSemaphoreCountsTheWaitingEntries) {
    const std::int16_t before = semaphoreCount(kDispatcherSemaphore);
    post(0, 1);
    post(0, 2);
    EXPECT_EQ(semaphoreCount(kDispatcherSemaphore), before + 1);
    QueueEntry entry = 0;
    queue_accept(0, argumentOf(&entry));
    EXPECT_EQ(semaphoreCount(kDispatcherSemaphore), before + 2);
    queue_accept(0, argumentOf(&entry));
    EXPECT_EQ(semaphoreCount(kDispatcherSemaphore), before + 2);
}

// The order of the calls matters, because the codes are compared in the order in which they were
// stored.
TEST_F(QueuesTest, FailuresOfTheOperations) {
    QueueEntry entry = 0;
    EXPECT_EQ(queue_accept(0, argumentOf(&entry)), QueueCode::empty);
    EXPECT_EQ(queue_postOrWait(11, argumentOf(&entry)), QueueCode::notInstalled);
    EXPECT_EQ(queue_post(17, argumentOf(&entry)), QueueCode::badQueue);
    EXPECT_EQ(queue_postOrWait(3, argumentOf(&entry)), QueueCode::waitNotAllowed);
    QueueRecovery recovery{1, nullptr};
    EXPECT_EQ(queue_postOrRecover(2, argumentOf(&recovery)), QueueCode::recoveryNotAllowed);
    EXPECT_EQ(queue_install(3, kNoArgument), QueueCode::alreadyInstalled);
    // Install hands out the address of one queue's count through the record, which has no meaning
    // for all queues at once.
    EXPECT_EQ(queue_install(kWholeModule, argumentOf(&entry)), QueueCode::installAllWithOutput);
    QueueOwnerSearch search{0, 0, 0};
    EXPECT_EQ(queue_deleteEntry(14, argumentOf(&search)), QueueCode::notAMessageQueue);
    EXPECT_EQ(queue_deleteData(0, argumentOf(&entry)), QueueCode::notAValueQueue);
    // Remove refuses only a queue that still holds an entry, so one is posted first.
    post(0, 5);
    EXPECT_EQ(queue_remove(0, kNoArgument), QueueCode::notEmpty);
    EXPECT_EQ(queueDescriptor.slots[3](0, kNoArgument), QueueCode::noOperation);
    // Posts report nothing; 1519 and 1508 are ignored by the error store.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1507, 1523, 1524, 1525, 1535, 1536, 1513, 1533}));
}

TEST_F(QueuesTest, ValueQueueCombinesIntoTheNewestEntryOrPostsTheValue) {
    QueueCalculation calculation{0x10, kOr, 0};
    // The queue is empty, so there is nothing to combine with: the value 0x10 is posted as it is
    // and done is set.
    EXPECT_EQ(queue_calculateData(14, argumentOf(&calculation)), kDone);
    EXPECT_EQ(calculation.done, 1);
    post(14, 0x01);
    calculation = QueueCalculation{0x06, kOr, 0};
    // Only the newest entry changes: 0x01 or 0x06 gives 0x07, which also comes back in value. The
    // exclusive or with 0x05 below then turns it into 0x02, and 0x10 stays untouched.
    EXPECT_EQ(queue_calculateData(14, argumentOf(&calculation)), kHandedBack);
    EXPECT_EQ(calculation.value, 0x07);
    calculation = QueueCalculation{0x05, kXor, 0};
    EXPECT_EQ(queue_calculateData(14, argumentOf(&calculation)), kHandedBack);
    // 3 is no known operation; the refusal must leave the entries as they were.
    calculation = QueueCalculation{1, 3, 0};
    EXPECT_EQ(queue_calculateData(14, argumentOf(&calculation)), QueueCode::badOperation);
    EXPECT_EQ(takeAll(14), (Entries{0x10, 0x02}));
}

TEST_F(QueuesTest, DeleteDataRemovesTheFirstEqualValueAndKeepsTheOrder) {
    QueueEntry value = 7;
    // An empty queue answers kDone, the same as a successful deletion.
    EXPECT_EQ(queue_deleteData(15, argumentOf(&value)), kDone);
    for (const QueueEntry e : {3, 7, 9, 7}) {
        post(15, e);
    }
    value = 8;
    // A value that is not found in a filled queue comes back as the answer itself, here 8.
    EXPECT_EQ(queue_deleteData(15, argumentOf(&value)), 8);
    value = 7;
    EXPECT_EQ(queue_deleteData(15, argumentOf(&value)), kDone);
    // The first 7 is gone and the later one remains, still behind the 9.
    EXPECT_EQ(takeAll(15), (Entries{3, 9, 7}));
}

TEST_F(QueuesTest, DeleteEntryFindsAMessageByItsOwnerAcrossTheRingEnd) {
    // Move the ring position so that the entries wrap around its end.
    for (int i = 0; i < 6; ++i) {
        post(4, i);
    }
    takeAll(4);
    std::vector<std::intptr_t> messages;
    // Each message is a block whose owner is written by the allocation as module 21 with an
    // instance. The search compares this owner, not the entry itself.
    for (Instance owner = 0; owner < 6; ++owner) {
        RamRequest request{21, owner, 0};
        ram_alloc(6, argumentOf(&request));
        messages.push_back(request.data);
        post(4, request.data);
    }
    QueueOwnerSearch search{21, 4, 0};
    EXPECT_EQ(queue_deleteEntry(4, argumentOf(&search)), kHandedBack);
    EXPECT_EQ(search.found, messages[4]);
    // No message belongs to instance 9, so found must be overwritten with kNoEntryFound and the
    // queue left alone.
    search = QueueOwnerSearch{21, 9, 0};
    EXPECT_EQ(queue_deleteEntry(4, argumentOf(&search)), kDone);
    EXPECT_EQ(search.found, kNoEntryFound);
    // The gap of message 4 is closed without changing the order of the others, even across the
    // ring end.
    EXPECT_EQ(takeAll(4), (Entries{messages[0], messages[1], messages[2], messages[3], messages[5]}));
}

TEST_F(QueuesTest, CalculateBlockMergesIntoTheNewestMessageOfTheOwner) {
    // The merge routine captures nothing, so it leaves the entry it was given in a static
    // variable.
    static std::intptr_t merged = 0;
    const auto merge = [](Instance instance, Argument argument) {
        merged = recordAt<const QueueEntry>(argument);
        return instance;
    };
    RamRequest older{21, 1, 0};
    RamRequest newer{21, 1, 0};
    ram_alloc(6, argumentOf(&older));
    ram_alloc(6, argumentOf(&newer));
    post(6, older.data);
    post(6, newer.data);
    QueueBlockMerge request{21, 1, merge, 3};
    // The 3 is the last field of the request. It reaches merge as the instance, and what merge
    // returns becomes the answer.
    EXPECT_EQ(queue_calculateBlock(6, argumentOf(&request)), 3);
    EXPECT_EQ(merged, newer.data);
    request.ownerInstance = 2;
    // Owner 2 has no message in the queue, so the answer is kDone and not the 3 that merge would
    // give.
    EXPECT_EQ(queue_calculateBlock(6, argumentOf(&request)), kDone);
}

TEST_F(QueuesTest, RefusedRecoveryLeavesNoWaitingProducerBehind) {
    for (int i = 0; i < 8; ++i) {
        post(5, i);
    }
    AgencyWorkItem item{[](Instance, Argument) { return kDone; }, 0, 0, {}};
    QueueRecovery request{9, &item};
    // Outside a handler there is no served association to hold the request.
    EXPECT_EQ(queue_postOrRecover(5, argumentOf(&request)), QueueCode::recoveryRefused);
    // The refused producer must not stay counted, or a later take would try to wake a request that
    // was never kept. The takes below run the queue down to show that this does not happen.
    EXPECT_EQ(inquire(5).waitingProducers, 0);
    QueueEntry entry = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(queue_accept(5, argumentOf(&entry)), kHandedBack);
    }
}

// The 47 entries fill queue 2 and the producer waits. The first take wakes it, but entry 100 fills
// the room again, so it has to check anew and wait a second time. The second take lets it post
// 200, which brings the count back to 47.
TEST_F(QueuesTest, WokenWaitingProducerWaitsAgainWhenTheRoomWasTakenMeanwhile) {
    spawn("consumer", 4, [this] {
        for (int i = 0; i < 47; ++i) {
            post(2, i);
        }
        ose::delay(10);  // the producer now waits for room
        QueueEntry entry = 0;
        queue_accept(2, argumentOf(&entry));
        post(2, 100);  // takes the room before the woken producer runs
        ose::delay(10);
        // The count shows that 100 took the place, and the one waiting producer shows that it went
        // back to waiting instead of failing.
        notes.push_back("count " + std::to_string(inquire(2).count) + ", waiting " +
                        std::to_string(inquire(2).waitingProducers));
        queue_accept(2, argumentOf(&entry));
        ose::delay(10);
        notes.push_back("count " + std::to_string(inquire(2).count));
    });
    spawn("producer", 10, [this] {
        QueueEntry entry = 200;
        EXPECT_EQ(queue_postOrWait(2, argumentOf(&entry)), kDone);
        notes.emplace_back("posted");
    });
    run();
    EXPECT_EQ(notes, (std::vector<std::string>{"count 47, waiting 1", "posted", "count 47"}));
}

TEST_F(QueuesTest, InstallHandsOutTheAddressOfTheCount) {
    const std::uint16_t* count = nullptr;
    // The queue is already installed, and Install would refuse it, so it is removed first.
    queue_remove(9, kNoArgument);
    EXPECT_EQ(queue_install(9, argumentOf(&count)), kHandedBack);
    post(9, 1);
    post(9, 2);
    ASSERT_NE(count, nullptr);
    // The address leads to the live count: it was handed out before the two posts and still reads
    // 2.
    EXPECT_EQ(*count, 2);
}

// The recovery and waiting puts run inside the dispatcher loop, where a
// waiting producer's request holds the served association.
class QueueWaitTest : public QueuesTest {};

TEST_F(QueueWaitTest, FullQueueRegistersTheProducerAndATakeBelowLowWaterWakesIt) {
    // The routine of the work item captures nothing, so it reaches the notes of the running test
    // through this static pointer.
    static std::vector<std::string>* log = nullptr;
    log = &notes;
    AgencyWorkItem item{[](Instance, Argument) {
                            log->push_back("room");
                            return kDone;
                        },
                        0, 0, {}};
    method(1) = [&](Instance, Argument) {
        for (int i = 0; i < 6; ++i) {
            post(4, i);
        }
        QueueRecoveryN request{99, 1, &item};
        const Result answer = queue_postOrRecoverN(4, argumentOf(&request));
        notes.push_back(answer == kGoesOnLater ? "waits" : "refused");
        EXPECT_EQ(inquire(4).waitingProducers, 1);
        // The method passes the queue's answer on as its own, so the dispatcher learns that this
        // call goes on later.
        return answer;
    };
    // The test takes the entries of queue 4 itself; room for the reserve
    // and the low water (3 + 3 of 10) comes with the second take.
    int taken = 0;
    method(3) = [this](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
    // The entries of queue 4 are the plain numbers 0 to 5 and not messages, so the dispatcher must
    // not serve them as calls.
    dispatcher_disable(4, kNoArgument);
    method(4) = [&](Instance, Argument) {
        QueueEntry entry = 0;
        queue_accept(4, argumentOf(&entry));
        notes.push_back("take " + std::to_string(++taken));
        return kDone;
    };
    // Six entries leave 4 of the 10 places free. The first take makes it 5, which is not enough,
    // and the second makes it 6, so the work item runs before method 3 ends the loop.
    runLoop([this] {
        postCall(1, 1);
        postCall(0, 4);
        postCall(0, 4);
        postCall(7, 3);
    });
    EXPECT_EQ(notes, (std::vector<std::string>{"waits", "take 1", "take 2", "room"}));
}

// The 60 messages are more than the 47 entries that fit into queue 2 at once, so the producer
// depends on the dispatcher making room.
TEST_F(QueueWaitTest, AProducerInAnotherProcessWaitsForRoomAndAPostWakesTheDispatcher) {
    int handled = 0;
    method(5) = [&](Instance, Argument) {
        // The loop ends only with the 60th call, so a lost message would show as a loop that does
        // not come back.
        if (++handled == 60) {
            return dispatcher_exitLoop(kWholeModule, kNoArgument);
        }
        return kDone;
    };
    std::vector<std::intptr_t> messages;
    for (int i = 0; i < 60; ++i) {
        messages.push_back(callMessage(2, 5, 0));
    }
    spawn("producer", 4, [&] {
        ose::delay(20);  // the dispatcher is asleep by now
        for (const std::intptr_t message : messages) {
            QueueEntry entry = message;
            ASSERT_EQ(queue_postOrWait(2, argumentOf(&entry)), kDone);
        }
        notes.push_back("all posted");
    });
    EXPECT_EQ(runLoop(), kDone);
    EXPECT_EQ(handled, 60);
    EXPECT_EQ(notes, (std::vector<std::string>{"all posted"}));
    // Waiting for room is not a failure and must leave no report.
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace
}  // namespace kernel::testing
