// The Timer driver: the 10 ms tick in fast virtual time, its one entry in
// queue 16, and the elapsed ticks and microseconds its Input hands out.

#include <vector>

#include "kernel/drivers/timer_driver.h"
#include "kernel/drivers/timer_reading.h"
#include "tests/kernel/driver_fixture.h"

namespace kernel::testing {
namespace timer_driver_test {

namespace Code = TimerCode;

// A tick consumer whose posts fail as the test says, and that counts them.
int posts = 0;
// The number of coming posts to refuse. A test sets it before starting the timer.
int failingPosts = 0;

// Counts refused posts as well as accepted ones. With failingPosts at 2, the first two calls
// answer full, the third answers kDone, and `posts` stands at 3.
Result countPost(Instance instance, Argument) {
    EXPECT_EQ(instance, kTickQueue);
    ++posts;
    if (failingPosts == 0) return kDone;
    --failingPosts;
    return QueueCode::full;
}

// At the default clock of 1 MHz one count lasts 1 us, so the period in microseconds is also the
// number of clock counts.
TimerConfig configWith(std::uint32_t periodUs, std::uint16_t enable = 1, std::uint32_t clockHz = 1'000'000) {
    TimerConfig config = kDefaultTimerConfig;
    config.periodUs = periodUs;
    config.enable = enable;
    config.clockHz = clockHz;
    return config;
}

class TimerDriverTest : public DriverTest {
protected:
    TimerDriverTest() {
        posts = 0;
        failingPosts = 0;
    }

    // Init has to come before install. Without a config the driver runs at its 10 ms default. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    static void startTimer(const TimerConfig* config = nullptr) {
        std::int16_t listIndex = 1;
        ASSERT_EQ(timer_init(kWholeModule, argumentOf(&listIndex)), kDone);
        ASSERT_EQ(timer_installDriver(0, config == nullptr ? kNoArgument : argumentOf(config)), kDone);
    }

    // The same record carries the mode in and the reading out, so success is kHandedBack and not
    // kDone.
    static TimerReading read(std::uint32_t mode) {
        TimerReading reading{0, 0, mode};
        EXPECT_EQ(timer_inputDriver(0, argumentOf(&reading)), kHandedBack);
        return reading;
    }

    // Needed before a timer can be started again, since installing over a running one answers
    // alreadyInstalled.
    static void stopTimer() { EXPECT_EQ(timer_removeDriver(0, kNoArgument), kDone); }
};

// However long the consumer leaves its entry waiting, queue 16 never holds
// a second one: the ticks are counted until it takes them.
TEST_F(TimerDriverTest, OneEntryWaitsInQueue16HoweverManyTicksPassAndInputTakesThemAll) {
    struct Wait {
        ose::OSTIME milliseconds;
        std::uint32_t ticks;
    };
    runFramework([&] {
        // At 10 ms a tick, 25 ms holds 2 ticks and 3005 ms holds 300. The odd 5 ms keep the
        // reading away from a tick boundary.
        for (const Wait wait : {Wait{25, 2}, Wait{3005, 300}}) {
            SCOPED_TRACE(wait.milliseconds);
            startTimer();
            ose::delay(wait.milliseconds);
            EXPECT_EQ(waiting(kTickQueue), 1u);
            kernel::QueueEntry entry = 0;
            ASSERT_EQ(queue_accept(kTickQueue, argumentOf(&entry)), kHandedBack);
            EXPECT_EQ(read(kTakePendingTicks).ticks, wait.ticks);
            EXPECT_EQ(read(kTakePendingTicks).ticks, 0u);
            // Now that the entry and the ticks have been taken, the next tick posts again: in the
            // first round the one at 30 ms, within the wait that ends at 35 ms.
            ose::delay(10);
            EXPECT_EQ(waiting(kTickQueue), 1u);
            stopTimer();
            // Removing the driver leaves its last entry in the queue. It is taken out here so that
            // the next round starts with an empty queue.
            ASSERT_EQ(queue_accept(kTickQueue, argumentOf(&entry)), kHandedBack);
        }
    });
}

TEST_F(TimerDriverTest, TheClockReadsTicksAndTheMicrosecondsSinceTheLastTick) {
    runFramework([&] {
        startTimer();
        ose::delay(35);
        const TimerReading reading = read(kReadClock);
        EXPECT_EQ(reading.ticks, 3u);
        // 35 ms is three whole ticks and 5 ms, and the remainder comes back as 5000 us.
        EXPECT_EQ(reading.microseconds, 5000u);
        stopTimer();
    });
}

TEST_F(TimerDriverTest, InstallChecksThePeriodAgainstTheClock) {
    struct Case {
        const char* what;
        TimerConfig config;
        Result result;
    };
    // The limits come from two sides. A period must be at least 1000 us, and its clock counts must
    // fit 16 bits: at 1 MHz 65,535 us just fits and 65,536 us does not. At 99 Hz, 10,000 us is
    // only 0.99 of a count, which leaves nothing to count.
    const std::vector<Case> cases{
        {"shortest period", configWith(1000), kDone},
        {"below the shortest period", configWith(999), Code::badPeriod},
        {"longest period at 1 MHz", configWith(65'535), kDone},
        {"beyond 16 bits of clock counts", configWith(65'536), Code::badPeriod},
        {"clock too slow to count", configWith(10'000, 1, 99), Code::badPeriod},
        {"enable neither 0 nor 1", configWith(10'000, 2), Code::badEnable},
    };
    runFramework([&] {
        std::int16_t listIndex = 1;
        ASSERT_EQ(timer_init(kWholeModule, argumentOf(&listIndex)), kDone);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(timer_installDriver(0, argumentOf(&c.config)), c.result);
            // Without this, the next case would meet an installed timer instead of having its
            // config checked.
            if (c.result == kDone) stopTimer();
        }
        const TimerConfig config = configWith(10'000);
        EXPECT_EQ(timer_installDriver(kWholeModule, argumentOf(&config)), Code::argumentGiven);
        // Installing the whole module takes no argument and may be repeated. It also installs
        // timer 0, so the separate install that follows is refused.
        EXPECT_EQ(timer_installDriver(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(timer_installDriver(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(timer_installDriver(0, kNoArgument), Code::alreadyInstalled);
        EXPECT_EQ(timer_testDriver(kCurrentInstance, kNoArgument), Code::badInstance);
        EXPECT_EQ(timer_testDriver(0, kNoArgument), kDone);
        stopTimer();
        EXPECT_EQ(timer_removeDriver(0, kNoArgument), Code::notInstalled);
    });
}

TEST_F(TimerDriverTest, SwitchedOffTimeStandsStillAndAnotherPeriodChangesTheRate) {
    runFramework([&] {
        startTimer();
        TimerControl off{10'000, 0};
        ASSERT_EQ(timer_inctlDriver(0, argumentOf(&off)), kDone);
        // Clears ticks counted before the switch-off, so the next reading covers only the 100 ms
        // with the timer off.
        read(kTakePendingTicks);
        ose::delay(100);
        EXPECT_EQ(read(kTakePendingTicks).ticks, 0u);
        TimerControl slower{20'000, 1};
        ASSERT_EQ(timer_inctlDriver(0, argumentOf(&slower)), kDone);
        ose::delay(100);
        // 100 ms at the new period of 20 ms gives 5 ticks. The time spent switched off adds none.
        EXPECT_EQ(read(kTakePendingTicks).ticks, 5u);
        TimerControl tooFast{999, 1};
        EXPECT_EQ(timer_inctlDriver(0, argumentOf(&tooFast)), Code::badPeriod);
        stopTimer();
    });
}

TEST_F(TimerDriverTest, AFailedPostIsMadeAgainAtTheNextTick) {
    TimerConfig config = kDefaultTimerConfig;
    config.callback = countPost;
    runFramework([&] {
        failingPosts = 2;
        startTimer(&config);
        ose::delay(35);
        // The ticks at 10 and 20 ms are refused and the one at 30 ms is accepted, which makes
        // three posts.
        EXPECT_EQ(posts, 3);
        ose::delay(100);
        EXPECT_EQ(posts, 3);
        // Ticks are counted whether or not their post succeeds, so 135 ms gives 13. Taking them is
        // what allows a new post: the tick at 140 ms makes the fourth.
        EXPECT_EQ(read(kTakePendingTicks).ticks, 13u);
        ose::delay(10);
        EXPECT_EQ(posts, 4);
        stopTimer();
    });
}

}  // namespace timer_driver_test
}  // namespace kernel::testing
