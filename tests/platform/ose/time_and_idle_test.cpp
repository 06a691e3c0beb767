#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/platform/ose/kernel_fixture.h"

namespace ose::testing {
namespace {

TEST_F(KernelTest, TimedReceiveInFastModeEndsAtExactlyTheVirtualTimeOut) {
    const auto wall_start = std::chrono::steady_clock::now();
    spawn("waiter", 5, [this] {
        const std::uint64_t before = host::now_us();
        EXPECT_EQ(receive_w_tmo(40000, any_signal), nullptr);
        EXPECT_EQ(host::now_us() - before, 40'000'000u);
        OSTICK micro = 0;
        EXPECT_EQ(get_systime(&micro), 40000u);
        EXPECT_EQ(micro, 0u);
        note("timed out");
    });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"timed out"}));
    EXPECT_LT(std::chrono::steady_clock::now() - wall_start, std::chrono::seconds(1));
}

TEST_F(KernelTest, SignalBeforeTheTimeOutCancelsIt) {
    const PROCESS waiter = spawn("waiter", 5, [this] {
        Signal* sig = receive_w_tmo(5000, any_signal);
        ASSERT_NE(sig, nullptr);
        note("got it at " + std::to_string(host::now_us()));
        free_buf(&sig);
        delay(1);
        note("delay ended at " + std::to_string(host::now_us()));
    });
    spawn("late_sender", 6, [waiter] {
        delay(1200);
        Signal* sig = alloc(8, 1);
        send(&sig, waiter);
    });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"got it at 1200000", "delay ended at 1201000"}));
}

TEST_F(KernelTest, TimerInterruptProcessRunsEveryPeriod) {
    int invocations = 0;
    const PROCESS ticker = create_process(ProcessType::timer_interrupt, "ticker", [&] { ++invocations; }, 1024, 0, 10);
    start(ticker);
    spawn("observer", 5, [&] {
        delay(1000);
        EXPECT_EQ(invocations, 100);
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

TEST_F(KernelTest, HostTimerActionsRunInTheIdlePath) {
    PROCESS irq = create_process(ProcessType::interrupt, "irq", [this] { note("irq at " + std::to_string(host::now_us())); }, 1024, 0);
    start(irq);
    host::add_timer(2500, [irq] { host::raise_interrupt(irq); });
    const std::uint64_t cancelled = host::add_timer(3000, [irq] { host::raise_interrupt(irq); });
    host::cancel_timer(cancelled);
    spawn("sleeper", 5, [] { delay(5); });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"irq at 2500"}));
}

class RealTimeKernelTest : public KernelTest {
protected:
    RealTimeKernelTest() : KernelTest(host::ClockMode::real_time) {}
};

TEST_F(RealTimeKernelTest, DataOnASocketWakesTheProcessBlockedOnIt) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    spawn("reader", 5, [&] {
        const short ready = host::wait_fd(sockets[0], POLLIN, 5000);
        ASSERT_NE(ready & POLLIN, 0);
        char byte = 0;
        ASSERT_EQ(::read(sockets[0], &byte, 1), 1);
        note(std::string("read ") + byte);
        EXPECT_GE(host::now_us(), 20'000u);
    });
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(::write(sockets[1], "z", 1), 1);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    peer.join();
    EXPECT_EQ(events, (std::vector<std::string>{"read z"}));
    ::close(sockets[0]);
    ::close(sockets[1]);
}

TEST_F(RealTimeKernelTest, WaitOnASilentDescriptorTimesOut) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    spawn("reader", 5, [&] { EXPECT_EQ(host::wait_fd(sockets[0], POLLIN, 30), 0); });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    ::close(sockets[0]);
    ::close(sockets[1]);
}

}  // namespace
}  // namespace ose::testing
