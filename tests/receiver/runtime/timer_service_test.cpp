// The internal timer service on the simulated RISC timers: the period
// conversion and how a period is armed, expiries at their exact virtual
// times, handles and the record modes, and timers of active objects and
// callbacks. The time server's register accesses pass through a recorder,
// so the armed counts can be read from the timer commands.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/board/bus/recording_register_space.h"
#include "platform/board/processor/cpm/risc_timer_table.h"
#include "receiver/runtime/timer_service.h"
#include "tests/receiver/runtime/active_object_fixture.h"

namespace receiver::testing {
namespace timer_service_test {

// Runs the timer service in a simulated process and compares expiries with virtual time computed
// from tick counts. The driver writes through a recorder in front of the register block, so a test
// can read back the command words that armed a timer, while the timer table behind it does the
// counting. A test body starts a timer for its own process, waits for the time server's expiry
// signal and checks handle and time. The driver has to be published before the static helpers are
// used, and initialised before any timer starts.
constexpr board::Address kTimerCommand = board::InternalRegisterBlock::kBase + board::RiscTimerTable::kTimerCommand;

constexpr ose::SIGSELECT kExpiry = 0x4711;

// Microseconds of a number of ticks of 1024 clocks at 25,788 kHz, rounded
// up to the clock's whole microseconds.
std::uint64_t ticksToUs(std::uint64_t ticks) { return (ticks * 1'024'000 + 25'787) / 25'788; }

class TimerServiceTest : public ActiveObjectTest {
protected:
    // Runs `body` in a process that has just initialised the service, at
    // virtual time 0, so the timers' tick grid starts there.
    void runWithTimers(std::function<void()> body) {
        spawn("user", 5, [this, body] {
            driver.InitTimeServer();
            // Drops the register writes of the initialisation, so the first look at the commands
            // shows only what the body caused.
            recorder.forget_accesses();
            body();
            // A failed ASSERT in the body returns only from the body, so this is reached and the
            // run ends in that case too.
            ose::host::request_exit(0);
        });
        runToEnd();
    }

    // The timer command words written since the last look.
    std::vector<std::uint32_t> takeCommands() {
        std::vector<std::uint32_t> commands;
        for (const board::Access& access : recorder.accesses()) {
            if (access.kind == board::AccessKind::write && access.address == kTimerCommand) {
                commands.push_back(access.value);
            }
        }
        // Each look starts afresh, so comparing with a single word also proves that no second
        // command was written.
        recorder.forget_accesses();
        return commands;
    }

    // Waits for the expiry of `handle` and answers when it came.
    static std::uint64_t awaitExpiry(TimerHandle handle, ose::SIGSELECT number = kExpiry) {
        // The selection begins with its count, one signal number. Only a signal sent by the time
        // server is taken.
        const ose::SIGSELECT selection[] = {1, number};
        ose::Signal* signal = ose::receive_from(0x7FFFFFFF, selection, TimeServerProcess());
        auto* expiry = reinterpret_cast<TimerExpiry*>(signal);
        EXPECT_EQ(expiry->handle, handle);
        // The receiver owns the expiry message and has to delete it.
        DeleteMessage(expiry);
        return ose::host::now_us();
    }

    static TimerHandle startOneShot(std::uint32_t periodUs, TimerMode mode = TimerMode::oneShot) {
        TimerHandle handle = 0;
        // The expiry goes to the calling process, so the process that starts the timer must be the
        // one that waits. The mode may also be one that keeps the record.
        EXPECT_EQ(StartTimer(*PublishedTimerDriver(), &handle, periodUs, mode, ose::current_process(), kExpiry), 0u);
        return handle;
    }

    // Each of these members is built on the ones before it, and members are constructed in
    // declaration order, so the order must stay. The driver gets the recorder, not the registers,
    // or its writes would go unseen.
    board::InternalRegisterBlock registers;
    board::CpmInterruptController interrupts{registers};
    board::RiscTimerTable timers{registers, interrupts};
    board::RecordingRegisterSpace recorder{&registers};
    TimerDriver driver{recorder};

    void SetUp() override { PublishTimerDriver(&driver); }
    // Takes the pointer back before the fixture destroys the driver, so no later test finds a
    // dangling one.
    void TearDown() override { PublishTimerDriver(nullptr); }
};

struct Conversion {
    std::uint32_t periodUs;
    std::optional<std::uint32_t> ticks;
    // The low 16 bits carry the count: 25 is 0x19, and 65,536 does not fit and appears as 0. 0xC
    // instead of 0x8 at the top marks the repeating chunks.
    std::uint32_t firstCommand;  // timer 0: one count, or periodic chunks
};

TEST_F(TimerServiceTest, APeriodConvertsToTicksAndIsArmedInOneCountOrInChunks) {
    // Ticks are rounded down: 1000 us are 25.18 ticks and give 25. The pairs of neighbouring
    // periods sit on either side of a limit. For the last one, 170,546,243 x 25,788 / 1,024 is
    // 4,294,967,299, just over 32 bits.
    const std::vector<Conversion> conversions{
        {1000, 25, 0x80000019},
        {900, 22, 0x80000016},
        {2'602'329, 65'535, 0x8000FFFF},
        {2'602'330, 65'536, 0x80000000},  // one full count
        {2'602'369, 65'537, 0xC0000000},  // chunks
        {30'000'000, 755'507, 0xC0000000},
        {170'546'242, 4'294'967, 0xC0000000},
        {170'546'243, std::nullopt, 0},  // beyond the conversion's range
    };
    runWithTimers([&] {
        for (const Conversion& c : conversions) {
            EXPECT_EQ(TimerTicks(c.periodUs), c.ticks) << c.periodUs;
            TimerHandle handle = 0;
            const std::uint32_t started = StartTimer(driver, &handle, c.periodUs, TimerMode::oneShot, ose::current_process(), kExpiry);
            // A period out of range gets the same code as a full timer table, a handle of
            // kNoTimer, and no register write.
            if (!c.ticks) {
                EXPECT_EQ(started, TimerCode::noFreeTimer) << "refused rather than wrapped";
                EXPECT_EQ(handle, kNoTimer);
                EXPECT_TRUE(takeCommands().empty());
                continue;
            }
            EXPECT_EQ(takeCommands(), std::vector<std::uint32_t>{c.firstCommand}) << c.periodUs;
            // Cancelling frees the record, so each round is armed on timer 0 again. The commands
            // of the cancel are then thrown away.
            EXPECT_EQ(CancelTimer(driver, handle), 0u);
            takeCommands();
        }
    });
}

TEST_F(TimerServiceTest, TheResolutionRoundsToWholeTicksAndUp) {
    // 500 us are 12.59 ticks, cut to 12; these last 476.5 us, rounded up to 477. 480 us also hold
    // 12 whole ticks and give the same result.
    EXPECT_EQ(RoundToTimerResolution(500), 477u);
    EXPECT_EQ(RoundToTimerResolution(80'000'000), 79'999'981u);
    EXPECT_EQ(RoundToTimerResolution(100'000), 99'986u);
    EXPECT_EQ(RoundToTimerResolution(480), 477u);
}

TEST_F(TimerServiceTest, AShortOneShotExpiresOnceAtItsTicks) {
    runWithTimers([&] {
        const TimerHandle handle = startOneShot(1000);
        // Because the ticks are cut, the timer fires after 993 us, a little before the 1000 asked
        // for.
        EXPECT_EQ(awaitExpiry(handle), ticksToUs(25));
        EXPECT_EQ(TimerRecordAt(0).inUse, 0) << "a one-shot frees its record";
        // A selection with a count of 0 accepts any signal, so an expiry under another number
        // would be noticed too.
        const ose::SIGSELECT any[] = {0};
        EXPECT_EQ(ose::receive_w_tmo(5000, any), nullptr) << "expired once only";
    });
}

// 30 s are eleven chunks of 65,536 ticks and a last count of 34,611.
TEST_F(TimerServiceTest, ALongPeriodIsCountedInChunksAndDeliveredOnceAtItsEnd) {
    runWithTimers([&] {
        const TimerHandle handle = startOneShot(30'000'000);
        EXPECT_EQ(awaitExpiry(handle), ticksToUs(755'507));
        // Eleven chunks take one command, because the timer repeats by itself; the second command
        // arms the remaining count.
        EXPECT_EQ(takeCommands(), (std::vector<std::uint32_t>{0xC0000000, 0x80000000 | 34'611}));
    });
}

// The last chunk of a whole number of chunks is one full count: armed at
// the previous chunk's end, not after it, it adds no further chunk.
TEST_F(TimerServiceTest, APeriodOfAWholeNumberOfChunksLastsExactlyThatLong) {
    runWithTimers([&] {
        // The test rests on this being exactly two chunks of 65,536, so it stops if the conversion
        // gives anything else.
        ASSERT_EQ(TimerTicks(5'204'659), 131'072u);
        const TimerHandle handle = startOneShot(5'204'659);
        EXPECT_EQ(awaitExpiry(handle), ticksToUs(131'072));
    });
}

TEST_F(TimerServiceTest, APeriodicTimerDeliversEveryPeriodWithTheSameHandle) {
    runWithTimers([&] {
        TimerHandle handle = 0;
        ASSERT_EQ(StartTimerSignal(driver, &handle, 1000, true, ose::current_process(), kExpiry), 0u);
        // Times are compared from the start, not from the previous expiry: 993, 1,986 and 2,979
        // us. A drift from one period to the next would show.
        for (std::uint64_t n = 1; n <= 3; ++n) EXPECT_EQ(awaitExpiry(handle), ticksToUs(25 * n));
        EXPECT_EQ(CancelTimer(driver, handle), 0u);
    });
}

TEST_F(TimerServiceTest, ALongPeriodicTimerStartsItsChunksAgainAfterEveryExpiry) {
    runWithTimers([&] {
        TimerHandle handle = 0;
        ASSERT_EQ(StartTimerSignal(driver, &handle, 5'204'659, true, ose::current_process(), kExpiry), 0u);
        EXPECT_EQ(awaitExpiry(handle), ticksToUs(131'072));
        EXPECT_EQ(awaitExpiry(handle), ticksToUs(2 * 131'072));
        EXPECT_EQ(CancelTimer(driver, handle), 0u);
    });
}

TEST_F(TimerServiceTest, TheSeventeenthTimerIsRefusedWithNoTimer) {
    runWithTimers([&] {
        std::vector<TimerHandle> handles;
        for (unsigned n = 0; n < kTimerRecords; ++n) handles.push_back(startOneShot(1'000'000));
        // The upper half of a handle is the index of its record. The lower half tells one use of a
        // record from the next.
        EXPECT_EQ(handles[3], (3u << 16) | 3u);
        TimerHandle refused = 0;
        EXPECT_EQ(StartTimer(driver, &refused, 1000, TimerMode::oneShot, ose::current_process(), kExpiry),
                  TimerCode::noFreeTimer);
        EXPECT_EQ(refused, kNoTimer);
        for (const TimerHandle handle : handles) EXPECT_EQ(CancelTimer(driver, handle), 0u);
        EXPECT_EQ(CancelTimer(driver, kNoTimer), TimerCode::badHandle);
        EXPECT_EQ(RestartTimer(driver, kNoTimer, 0), TimerCode::badHandle);
    });
}

TEST_F(TimerServiceTest, AStaleHandleNeitherCancelsNorRestartsTheTimerThatReusedItsRecord) {
    runWithTimers([&] {
        const TimerHandle old = startOneShot(1000);
        awaitExpiry(old);
        const TimerHandle reused = startOneShot(2000);
        // Without the reused record the old handle would not be stale in the sense meant here; the
        // two handles now differ only in their lower half.
        ASSERT_EQ(reused >> 16, old >> 16);
        EXPECT_EQ(CancelTimer(driver, old), TimerCode::badHandle);
        EXPECT_EQ(RestartTimer(driver, old, 0), TimerCode::badHandle);
        // 2000 us are 50 ticks, started at the first expiry, so the end is at tick 75. The refused
        // calls neither stopped nor rearmed it.
        EXPECT_EQ(awaitExpiry(reused), ticksToUs(25 + 50)) << "still running";
    });
}

TEST_F(TimerServiceTest, AKeptOneShotRestartsWithItsHandleAndAFreedOneDoesNot) {
    runWithTimers([&] {
        const TimerHandle kept = startOneShot(1000, TimerMode::keepRecord);
        awaitExpiry(kept);
        EXPECT_EQ(TimerRecordAt(kept >> 16).fired, 1);
        EXPECT_EQ(RestartTimer(driver, kept, 0), 0u);
        const std::uint64_t restartedAt = ose::host::now_us();
        // The restart falls inside a tick, so up to one of the 25 ticks may be lost.
        EXPECT_GE(awaitExpiry(kept) - restartedAt, ticksToUs(24));

        const TimerHandle freed = startOneShot(1000);
        awaitExpiry(freed);
        // A freed record cannot be restarted, but cancelling still succeeds until another timer
        // takes the record over.
        EXPECT_EQ(RestartTimer(driver, freed, 0), TimerCode::badHandle);
        EXPECT_EQ(CancelTimer(driver, freed), 0u) << "its record still carries the handle";
        EXPECT_EQ(CancelTimer(driver, kept), 0u);
    });
}

TEST_F(TimerServiceTest, AnIdleKeptTimerWaitsForItsFirstRestart) {
    runWithTimers([&] {
        const TimerHandle idle = startOneShot(1000, TimerMode::keepIdle);
        // The record is taken but nothing is armed. It is stored as keepRecord, so after its first
        // restart it acts like any kept timer.
        EXPECT_TRUE(takeCommands().empty());
        EXPECT_EQ(TimerRecordAt(idle >> 16).mode, TimerMode::keepRecord);
        ose::delay(10);
        EXPECT_EQ(RestartTimer(driver, idle, 2000), 0u);
        const std::uint64_t restartedAt = ose::host::now_us();
        // The restart brings its own period: 2000 us are 50 ticks, and the bound leaves one over.
        EXPECT_LE(awaitExpiry(idle) - restartedAt, ticksToUs(51));
        EXPECT_EQ(CancelTimer(driver, idle), 0u);
    });
}

TEST_F(TimerServiceTest, AnObjectTimerReachesTheObjectsHandlerInItsProcess) {
    Recorder object;
    const ose::PROCESS server = CGeneric::StartProcess(2000, 6, &object, "server");
    ose::start(server);
    runWithTimers([&] {
        TimerHandle handle = 0;
        ASSERT_EQ(StartObjectTimer(driver, &handle, 50'000, TimerMode::periodic, object, 0xE0000), 0u);
        // 50,000 us are 1,259 ticks, so expiries come at about 50, 100 and 150 ms; the fourth,
        // near 200 ms, lies past the delay.
        ose::delay(160);
        EXPECT_EQ(CancelTimer(driver, handle), 0u);
    });
    EXPECT_EQ(object.served, (std::vector<Served>(3, {0xE0000, server})));
}

// The callback is a lambda without captures, so it can leave its results only in variables like
// these.
int callbacks = 0;
ose::PROCESS calledIn = ose::no_process;

TEST_F(TimerServiceTest, ACallbackTimerCallsItsFunctionInTheTimeServer) {
    callbacks = 0;
    runWithTimers([&] {
        TimerHandle handle = 0;
        ASSERT_EQ(StartTimerCallback(driver, &handle, 1000, TimerMode::oneShot,
                                     [] {
                                         ++callbacks;
                                         calledIn = ose::current_process();
                                     }),
                  0u);
        // Five milliseconds cover several periods, so a one-shot that repeated would be counted
        // more than once.
        ose::delay(5);
    });
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(calledIn, TimeServerProcess());
}

}  // namespace timer_service_test
}  // namespace receiver::testing
