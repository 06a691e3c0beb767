/*
 * Checks the block memory that nine pools share: 128 blocks in one area, with a quota for each
 * pool and room kept back for some of them. The plain tests call the memory functions directly and
 * compare addresses, free counts and answers. The recovery tests run inside the dispatcher loop,
 * because a request that has to wait is resumed from there after another call frees blocks. The
 * last tests cover semaphores and nested interrupt locks.
 */
#include <map>

#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

class MemoryBlocksTest : public FrameworkTest {
protected:
    // Gives the address of the new block's data, or 0 if the pool was refused. Callers that need
    // the block must check for 0.
    static std::intptr_t take(Instance pool) {
        RamRequest request{7, 3, 0};
        return ram_alloc(pool, argumentOf(&request)) == kHandedBack ? request.data : 0;
    }

    // Gives the answer instead of the address. A block it gets stays taken, since nobody learns
    // where it is.
    static Result tryTake(Instance pool) {
        RamRequest request{7, 3, 0};
        return ram_alloc(pool, argumentOf(&request));
    }

    // Freeing goes through the whole module and not through a pool; ram_free refuses a pool
    // number.
    static Result release(std::intptr_t data) { return ram_free(kWholeModule, data); }

    static std::intptr_t blockSize() { return static_cast<std::intptr_t>(sizeof(MemoryBlock)); }

    // Takes blocks of every pool until none is left to any.
    static void fillArea() {
        for (Instance pool = 0; pool < 9; ++pool) {
            while (tryTake(pool) == kHandedBack) {
            }
        }
    }
};

// In a fresh area the ten blocks lie side by side, one block size apart. After the fourth is
// freed, the next request gets that same address and not the one behind the tenth.
TEST_F(MemoryBlocksTest, AllocationWritesTheHeaderAndHandsOutTheLowestFreeBlock) {
    std::vector<std::intptr_t> blocks;
    for (int i = 0; i < 10; ++i) {
        blocks.push_back(take(2));
    }
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)] - blocks[0], i * blockSize());
    }
    const MemoryBlock& block = blockOf(blocks[0]);
    EXPECT_EQ(block.pool, 2);
    EXPECT_EQ(block.kind, 7);
    EXPECT_EQ(block.value, 3);
    EXPECT_EQ(block.marker, kIntactMarker);
    EXPECT_EQ(block.length, 0);

    ASSERT_EQ(release(blocks[3]), kDone);
    EXPECT_EQ(take(2), blocks[3]);
}

// Pool 2 stops at its own limit of 70 while pool 3 is still served. With 70 + 1 + 51 = 122 blocks
// taken, six are left for fillArea, and after that each pool is refused whatever its quota.
// Running out of blocks is an ordinary answer and stores no error.
TEST_F(MemoryBlocksTest, The129thBlockIsRefusedToEveryPoolAndAFullPoolToItself) {
    for (int i = 0; i < 70; ++i) {
        ASSERT_NE(take(2), 0);
    }
    EXPECT_EQ(tryTake(2), RamCode::noBlock);
    EXPECT_EQ(tryTake(3), kHandedBack);
    for (int i = 0; i < 51; ++i) {
        ASSERT_NE(take(6), 0);
    }
    fillArea();
    EXPECT_EQ(freeBlocks(), 0);
    for (Instance pool = 0; pool < 9; ++pool) {
        EXPECT_EQ(tryTake(pool), RamCode::noBlock) << pool;
    }
    EXPECT_TRUE(storedCodes().empty());
}

// Keys and other dropped requests leave room for the store's replies and
// for the requests the framework awaits, and the replies leave room for
// those: the room each pool's wake threshold asks for, at least a block.
TEST_F(MemoryBlocksTest, PoolsLeaveRoomForThePoolsThatFreeTheirBlocks) {
    // The number counts at the next init, so it is set before init and put back to 0 afterwards to
    // leave later inits alone. Here 128 - 12 = 116 blocks can be used.
    ram_takeBlocksAtInit(12);
    ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(ram_install(kWholeModule, kNoArgument), kDone);
    ram_takeBlocksAtInit(0);
    for (const Instance pool : {Instance{2}, Instance{3}, Instance{4}, Instance{7}}) {
        while (tryTake(pool) == kHandedBack) {
        }
    }
    EXPECT_EQ(freeBlocks(), 7);  // pool 6: 5; pools 1 and 8: 1 each
    FreeBlockCount counts{};
    ram_getFree(7, argumentOf(&counts));
    // Pool 7 still has two blocks of quota left, so it was the room kept for other pools that
    // stopped it, not its limit.
    EXPECT_EQ(counts.pool, 2);
    // Pool 6 may use its five blocks but not the last two. Those are refused to pool 0 and go to
    // pools 1 and 8, one each.
    while (tryTake(6) == kHandedBack) {
    }
    EXPECT_EQ(freeBlocks(), 2);
    EXPECT_EQ(tryTake(0), RamCode::noBlock);
    EXPECT_EQ(tryTake(1), kHandedBack);
    EXPECT_EQ(tryTake(8), kHandedBack);
    EXPECT_EQ(freeBlocks(), 0);
    EXPECT_TRUE(storedCodes().empty());
}

// Beside 60 blocks of pool 2 held for good, as the panel's request machines
// hold them, a key gets a block with the fewest free blocks a dropped
// request needs, and none with one fewer.
TEST_F(MemoryBlocksTest, ADroppedRequestIsServedWithTheBlocksItNeedsFreeAndNoFewer) {
    constexpr std::size_t kHeld = 60;
    for (const std::size_t missing : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(missing);
        // Once the 60 blocks are held, exactly the needed number stays free in the first pass and
        // one fewer in the second. The sum is unsigned, so held and needed blocks together must
        // not exceed the area.
        ram_takeBlocksAtInit(kBlockCount - kHeld - ram_blocksForADroppedRequest() + missing);
        ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(ram_install(kWholeModule, kNoArgument), kDone);
        ram_takeBlocksAtInit(0);
        for (std::size_t i = 0; i < kHeld; ++i) {
            ASSERT_NE(take(2), 0);
        }
        EXPECT_EQ(tryTake(0), missing == 0 ? kHandedBack : Result{RamCode::noBlock});
    }
}

// The address 100 bytes into the data still finds its block. The second free of the same block is
// refused, as is an address outside the area; neither changes the count or stores an error.
TEST_F(MemoryBlocksTest, AnyAddressInsideABlockFreesItOnceAndOutsideAddressesChangeNothing) {
    take(4);
    const std::intptr_t data = take(4);
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(release(data + 100), kDone);
    EXPECT_EQ(freeBlocks(), before + 1);
    EXPECT_EQ(release(data), RamCode::blockNotTaken);

    const std::int16_t taken = freeBlocks();
    std::uint8_t outside[4]{};
    EXPECT_EQ(release(argumentOf(outside)), RamCode::outsideArea);
    EXPECT_EQ(freeBlocks(), taken);
    EXPECT_TRUE(storedCodes().empty());
}

TEST_F(MemoryBlocksTest, RequestChecksAnswerTheirCodes) {
    RamRequest request{0, 0, 0};
    EXPECT_EQ(ram_alloc(kWholeModule, argumentOf(&request)), RamCode::wholeModuleInstance);
    EXPECT_EQ(ram_alloc(9, argumentOf(&request)), RamCode::badPool);
    EXPECT_EQ(ram_alloc(2, kNoArgument), RamCode::noArgument);
    EXPECT_EQ(ram_free(2, argumentOf(&request)), RamCode::badFreeInstance);
    // Pool 2 has to be removed before the next request, which expects poolNotInstalled. Eight
    // calls in this test are refused, but just three of their codes reach the error store.
    EXPECT_EQ(ram_remove(2, kNoArgument), kDone);
    EXPECT_EQ(ram_alloc(2, argumentOf(&request)), RamCode::poolNotInstalled);
    EXPECT_EQ(ram_install(3, kNoArgument), RamCode::poolInstalled);
    EXPECT_EQ(ram_allocOrWait(0, argumentOf(&request)), RamCode::wrongWakerKind);
    EXPECT_EQ(ramDescriptor.slots[4](kWholeModule, kNoArgument), RamCode::noOperation);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1403, 1414, 1423}));
}

// One pool cannot be removed while it holds a block. Removing the whole module succeeds all the
// same and makes all 128 blocks free again.
TEST_F(MemoryBlocksTest, RemoveRefusesAPoolThatHoldsBlocks) {
    take(5);
    EXPECT_EQ(ram_remove(5, kNoArgument), RamCode::poolHoldsBlocks);
    EXPECT_EQ(ram_remove(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), 128);
}

// With 40 blocks set aside, 128 - 40 = 88 are free. Setting the number back to 0 has no effect
// until the following init, which also frees what fillArea took.
TEST_F(MemoryBlocksTest, BlocksTakenForATestStayOutOfUseUntilTheNextInit) {
    ram_takeBlocksAtInit(40);
    ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(ram_install(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), 88);
    fillArea();
    EXPECT_EQ(freeBlocks(), 0);
    ram_takeBlocksAtInit(0);
    ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), 128);
}

// Two blocks lower both counts: 128 - 2 = 126 for the area and 70 - 2 = 68 for the pool.
TEST_F(MemoryBlocksTest, GetFreeGivesTheAreaAndThePoolQuota) {
    take(2);
    take(2);
    FreeBlockCount counts{};
    EXPECT_EQ(ram_getFree(2, argumentOf(&counts)), kHandedBack);
    EXPECT_EQ(counts.area, 126);
    EXPECT_EQ(counts.pool, 68);
}

// A request that ran out of memory waits on its pool's work list; freed
// blocks wake it through the Agency, and the dispatcher loop runs its
// recovery call in the context of the call that asked.
class MemoryRecoveryTest : public FrameworkTest {
protected:
    static constexpr Instance kPool = 4;  // limit 10, wake threshold 1
    // Data addresses of the blocks one handler takes, kept so that a later handler can free them.
    std::vector<std::intptr_t> held;
    // The wait goes on after the handler that asked has returned, so the request is kept in the
    // fixture and not in that handler's frame.
    RamRecoveryRequest request{};

    // The recovery call of a request of `pool`: it allocates again.
    static Result recovered(Instance pool, Argument argument) {
        RamRequest again{9, 0, 0};
        const Result result = ram_alloc(pool, argumentOf(&again));
        recordAt<std::vector<std::string>>(argument).push_back(
            (result == kHandedBack ? "recovered " : "short ") + std::to_string(pool));
        return kDone;
    }

    // Fills the request anew and asks for a block. The answer is kGoesOnLater when the request has
    // to wait, and the handler must pass that on as its own result.
    Result waitFor(Instance pool, RamRecoveryRequest& r) {
        r = RamRecoveryRequest{{1, 0, 0}, {recovered, pool, argumentOf(&notes), {}}};
        return ram_allocOrRecover(pool, argumentOf(&r));
    }
};

// The first call uses up pool 4's ten blocks and waits, which keeps association 1 locked and the
// exit call behind it. The call on queue 0 frees one block, the recovery takes it, and association
// 1 opens again. "exit" as the last note proves that the lock was given up.
TEST_F(MemoryRecoveryTest, ExhaustedPoolRecoversWhenABlockIsFreedAndTheWaitingCallGoesOn) {
    method(1) = [this](Instance, Argument) {
        for (int i = 0; i < 10; ++i) {
            RamRequest r{1, 0, 0};
            ram_alloc(kPool, argumentOf(&r));
            held.push_back(r.data);
        }
        const Result answer = waitFor(kPool, request);
        notes.push_back(answer == kGoesOnLater ? "waits" : "refused");
        return answer;
    };
    method(2) = [this](Instance, Argument) {
        notes.push_back("frees");
        return ram_free(kWholeModule, held.back());
    };
    method(3) = [this](Instance, Argument) {
        notes.push_back("exit");
        return dispatcher_exitLoop(kWholeModule, kNoArgument);
    };
    const std::int16_t freeBefore = freeBlocks();
    const Result result = runLoop([this] {
        postCall(1, 1);
        postCall(1, 3);  // waits behind the locked association 1
        postCall(0, 2);
    });
    EXPECT_EQ(result, kDone);
    // The recovery runs from the loop after the freeing handler has returned, so "frees" comes
    // first.
    EXPECT_EQ(notes, (std::vector<std::string>{"waits", "frees", "recovered 4", "exit"}));
    // Nine held blocks and the recovered one; every call message is freed.
    EXPECT_EQ(freeBlocks(), freeBefore - 10);
    EXPECT_TRUE(storedCodes().empty());
    EXPECT_TRUE(systemErrors.empty());
}

TEST_F(MemoryRecoveryTest, PoolWithAWakeThresholdWakesOneRequestPerThresholdOfFreeBlocks) {
    constexpr Instance kBigPool = 2;  // limit 70, wake threshold 5
    // Sized before the loop starts and never resized, so the waiting requests keep their
    // addresses.
    std::vector<RamRecoveryRequest> requests(2);
    method(1) = [&](Instance, Argument) {
        for (int i = 0; i < 70; ++i) {
            RamRequest r{1, 0, 0};
            ram_alloc(kBigPool, argumentOf(&r));
            held.push_back(r.data);
        }
        for (RamRecoveryRequest& r : requests) {
            EXPECT_EQ(waitFor(kBigPool, r), kGoesOnLater);
        }
        return kGoesOnLater;
    };
    method(2) = [&](Instance, Argument) {
        for (int i = 0; i < 4; ++i) {
            ram_free(kWholeModule, held[static_cast<std::size_t>(i)]);
        }
        notes.push_back("four freed");
        return kDone;
    };
    // The fifth block is freed by a separate entry, so a wake that came too early would show
    // between the two notes. Five free blocks meet the threshold once and wake one request; the
    // other is still waiting when the loop ends.
    method(3) = [&](Instance, Argument) {
        ram_free(kWholeModule, held[4]);
        notes.push_back("fifth freed");
        return kDone;
    };
    method(4) = [this](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
    runLoop([this] {
        postCall(1, 1);
        postCall(0, 2);
        postCall(7, 3);
        postCall(7, 4);
    });
    EXPECT_EQ(notes, (std::vector<std::string>{"four freed", "fifth freed", "recovered 2"}));
}

// Requests refused because the whole area was in use, although their pools
// had quota left, wake whichever pool's block comes back; a request that
// waits for its own pool's quota still waits for a block of its own pool.
struct AreaWaitCase {
    const char* name;
    std::vector<Instance> waiting;  // pools whose requests wait, in this order
    std::vector<Instance> freed;    // pools of the blocks freed, one by one
    std::vector<std::string> notes;
};

class AreaWaitTest : public MemoryRecoveryTest, public ::testing::WithParamInterface<AreaWaitCase> {
protected:
    // Held blocks sorted by pool, so that a case can free a block of exactly the pool it names.
    std::map<Instance, std::vector<std::intptr_t>> heldByPool;

    // Fills the area; pools 1 and 8 keep quota left.
    void fillArea() {
        // The order matters: earlier pools leave room for 6, 1 and 8, so the last blocks go only
        // when these ask. Pools 1 and 8 take one block each and keep quota, which makes a later
        // refusal the area's doing and not their own limit's.
        for (const Instance pool : std::initializer_list<Instance>{2, 0, 3, 4, 5, 7, 6, 1, 8}) {
            const int most = pool == 1 || pool == 8 ? 1 : 128;
            RamRequest r{1, 0, 0};
            // The request is made new on each pass because the allocation writes the block's
            // address into it.
            for (int n = 0; n < most && ram_alloc(pool, argumentOf(&r)) == kHandedBack; ++n, r = RamRequest{1, 0, 0}) {
                heldByPool[pool].push_back(r.data);
            }
        }
    }
};

// The first call fills the area and lets the requests of the case wait; the call on queue 0 then
// frees the listed blocks one by one. The exit call sits behind the waiting association, so the
// loop cannot end before that association goes on.
TEST_P(AreaWaitTest, ABlockOfAnyPoolWakesARequestTheFullAreaRefused) {
    const AreaWaitCase& c = GetParam();
    std::vector<RamRecoveryRequest> requests(c.waiting.size());
    method(1) = [&](Instance, Argument) {
        fillArea();
        EXPECT_EQ(freeBlocks(), 0);
        for (std::size_t i = 0; i < c.waiting.size(); ++i) {
            EXPECT_EQ(waitFor(c.waiting[i], requests[i]), kGoesOnLater);
        }
        return kGoesOnLater;
    };
    method(2) = [&](Instance, Argument) {
        for (const Instance pool : c.freed) {
            notes.push_back("freed " + std::to_string(pool));
            EXPECT_EQ(ram_free(kWholeModule, heldByPool[pool].back()), kDone);
            heldByPool[pool].pop_back();
        }
        return kDone;
    };
    method(3) = [this](Instance, Argument) { return dispatcher_exitLoop(kWholeModule, kNoArgument); };
    runLoop([this] {
        postCall(1, 1);
        postCall(1, 3);  // behind the association that waits
        postCall(0, 2);
    });
    EXPECT_EQ(notes, c.notes);
    EXPECT_TRUE(storedCodes().empty());
}

// In the second case both frees are noted before either recovery, because recoveries run after the
// freeing handler returns. In the third, the block of pool 6 does not help pool 2, which has used
// up its quota; five blocks of its own reach its threshold of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaWaitTest,
    ::testing::Values(
        AreaWaitCase{"onePoolWokenByAnother", {1}, {6}, {"freed 6", "recovered 1"}},
        AreaWaitCase{"twoPoolsWokenByAThird", {1, 8}, {6, 6}, {"freed 6", "freed 6", "recovered 1", "recovered 8"}},
        AreaWaitCase{"aFullPoolWaitsForItsOwnThreshold",
                     {2},
                     {6, 2, 2, 2, 2, 2},
                     {"freed 6", "freed 2", "freed 2", "freed 2", "freed 2", "freed 2", "recovered 2"}}),
    [](const ::testing::TestParamInfo<AreaWaitCase>& param) { return std::string(param.param.name); });

// Ticks nobody waits for add up, so three of them give a count of 3. A bad number and a second
// install are refused, and both are reported in the error store.
TEST_F(MemoryBlocksTest, SemaphoreTestGivesTheCountOfTicksNotWaitedFor) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(semaphor_tick(3, kNoArgument), kDone);
    }
    EXPECT_EQ(semaphoreCount(3), 3);
    EXPECT_EQ(semaphor_tick(5, kNoArgument), SemaphorCode::badSemaphore);
    EXPECT_EQ(semaphor_install(3, kNoArgument), SemaphorCode::alreadyInstalled);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Semaphor - Tick", "Semaphor - Install"}));
}

TEST_F(MemoryBlocksTest, SemaphoreSignalledFromAnotherProcessWakesItsWaiter) {
    spawn("waiter", 4, [this] {
        notes.push_back("waits");
        semaphor_pend(3, kNoArgument);
        notes.push_back("woken");
    });
    spawn("signaller", 10, [this] {
        ose::delay(30);
        // Noted before the tick, since the waiter may run as soon as the semaphore is signalled.
        notes.push_back("signals");
        semaphor_tick(3, kNoArgument);
    });
    EXPECT_EQ(run().outcome, ose::host::RunOutcome::all_ended);
    EXPECT_EQ(notes, (std::vector<std::string>{"waits", "signals", "woken"}));
}

TEST_F(MemoryBlocksTest, NestedInterruptLocksRestoreEachLevelAndOnlyTheLastReleaseEnables) {
    spawn("locker", 4, [this] {
        // Reads the interrupt state by disabling and then restoring what it found, so the check
        // itself changes nothing.
        const auto enabled = [] {
            const bool were = ose::disable_interrupts();
            ose::restore_interrupts(were);
            return were;
        };
        for (int i = 0; i < 19; ++i) {
            interruptLock_take();
        }
        // With 19 levels taken, interrupts must still be off after each of the first 18 releases.
        // The flag remembers a single failure, and just the nineteenth release may turn them on.
        bool stayedDisabled = true;
        for (int i = 0; i < 18; ++i) {
            interruptLock_release();
            stayedDisabled = stayedDisabled && !enabled();
        }
        interruptLock_release();
        notes.push_back(stayedDisabled && enabled() ? "restored" : "broken");
    });
    run();
    EXPECT_EQ(notes, (std::vector<std::string>{"restored"}));
}

}  // namespace
}  // namespace kernel::testing
