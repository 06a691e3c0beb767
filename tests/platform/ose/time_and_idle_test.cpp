#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <limits>
#include <thread>

#include "tests/platform/ose/kernel_fixture.h"

namespace ose::testing {
namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

TEST_F(KernelTest, TimedReceiveInFastModeEndsAtExactlyTheVirtualTimeOut) {
    const auto wall_start = std::chrono::steady_clock::now();
    spawn("waiter", 5, [this] {
        const std::uint64_t before = host::now_us();
        EXPECT_EQ(receive_w_tmo(3'600'000, any_signal), nullptr);
        EXPECT_EQ(host::now_us() - before, 3'600'000'000u);
        OSTICK micro = 0;
        EXPECT_EQ(get_systime(&micro), 3'600'000u);
        EXPECT_EQ(micro, 0u);
        note("timed out");
    });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"timed out"}));
    // An hour's time-out: the run did not wait it out, however slowly a
    // loaded host ran it.
    EXPECT_LT(std::chrono::steady_clock::now() - wall_start, test_support::kPatience);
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

PROCESS start_ticker(std::function<void()> tick = [] {}) {
    const PROCESS ticker = create_process(ProcessType::timer_interrupt, "ticker", std::move(tick), 1024, 0, 10);
    start(ticker);
    return ticker;
}

TEST_F(KernelTest, TimerInterruptProcessRunsEveryPeriod) {
    int invocations = 0;
    start_ticker([&] { ++invocations; });
    spawn("observer", 5, [&] {
        delay(1000);
        EXPECT_EQ(invocations, 100);
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

TEST_F(KernelTest, HostTimerActionsRunWhenTheirTimeComes) {
    PROCESS irq = create_process(ProcessType::interrupt, "irq", [this] { note("irq at " + std::to_string(host::now_us())); }, 1024, 0);
    start(irq);
    host::add_timer(2500, [irq] { host::raise_interrupt(irq); });
    const std::uint64_t cancelled = host::add_timer(3000, [irq] { host::raise_interrupt(irq); });
    host::cancel_timer(cancelled);
    spawn("sleeper", 5, [] { delay(5); });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"irq at 2500"}));
}

// Timers in both clock modes: beside a process that is busy, making kernel
// calls without ever blocking, what falls due happens at its next kernel
// call.
class DueTimerTest : public ClockModeTest {};

TEST_P(DueTimerTest, AnUrgentZeroDelayEndsAtOnceBesideABusyProcess) {
    SEMAPHORE* semaphore = create_sem(0);
    spawn("urgent", 5, [this] {
        note("urgent sleeps");
        delay(0);
        note("urgent wakes");
    });
    spawn("busy", 10, [this, semaphore] {
        for (int i = 0; i < 3; ++i) {
            note("busy " + std::to_string(i));
            signal_sem(semaphore);
        }
    });
    run();
    EXPECT_EQ(events, (Strings{"urgent sleeps", "urgent wakes", "busy 0", "busy 1", "busy 2"}));
}

TEST_P(DueTimerTest, ADeviceTimerFiresAtTheBusyProcessNextKernelCall) {
    const PROCESS irq = create_process(ProcessType::interrupt, "irq", [this] { note("interrupt"); }, 1024, 0);
    start(irq);
    SEMAPHORE* semaphore = create_sem(0);
    spawn("busy", 10, [this, semaphore, irq] {
        host::add_timer(host::now_us(), [irq] { host::raise_interrupt(irq); });
        for (int i = 0; i < 3; ++i) {
            note("busy " + std::to_string(i));
            signal_sem(semaphore);
        }
    });
    run();
    EXPECT_EQ(events, (Strings{"busy 0", "interrupt", "busy 1", "busy 2"}));
}

// Two device events fall due while a process is busy: the interrupt the first
// raises is served before the second happens, as it breaks in on the board.
TEST_P(DueTimerTest, ADeviceEventWaitsForTheInterruptRaisedBeforeIt) {
    const PROCESS irq = create_process(ProcessType::interrupt, "irq", [this] { note("interrupt"); }, 1024, 0);
    start(irq);
    SEMAPHORE* semaphore = create_sem(0);
    spawn("busy", 10, [this, semaphore, irq] {
        const std::uint64_t now = host::now_us();
        host::add_timer(now, [irq] { host::raise_interrupt(irq); });
        host::add_timer(now, [this] { note("next device event"); });
        for (int i = 0; i < 3; ++i) {
            note("busy " + std::to_string(i));
            signal_sem(semaphore);
        }
    });
    run();
    EXPECT_EQ(events, (Strings{"busy 0", "interrupt", "next device event", "busy 1", "busy 2"}));
}

// A process that waits until the system is idle goes on, however urgent,
// only once every other process has run out of work: here the busy one
// blocks in the end.
TEST_P(DueTimerTest, AWaitUntilIdleEndsOnlyWhenNoOtherProcessCanRun) {
    SEMAPHORE* semaphore = create_sem(0);
    spawn("patient", 5, [this] {
        note("patient waits");
        host::wait_until_idle();
        note("patient goes on");
    });
    spawn("busy", 10, [this, semaphore] {
        for (int i = 0; i < 3; ++i) {
            note("busy " + std::to_string(i));
            signal_sem(semaphore);
        }
        delay(1);
        note("busy again");
    });
    run();
    EXPECT_EQ(events, (Strings{"patient waits", "busy 0", "busy 1", "busy 2", "patient goes on", "busy again"}));
}

INSTANTIATE_TEST_SUITE_P(BothClocks, DueTimerTest,
                         ::testing::Values(host::ClockMode::fast, host::ClockMode::real_time), clock_mode_name);

TEST_F(KernelTest, WaitersOnOneDescriptorGetOnlyTheirOwnEvents) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    spawn("reader", 5, [&] { note("reader got " + std::to_string(host::wait_fd(sockets[0], POLLIN, -1))); });
    spawn("writer", 6, [&] {
        note("writer got " + std::to_string(host::wait_fd(sockets[0], POLLOUT, -1)));
        ASSERT_EQ(::write(sockets[1], "x", 1), 1);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"writer got " + std::to_string(POLLOUT), "reader got " + std::to_string(POLLIN)}));
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// A device model with one interrupt process for input and one for output on
// the same descriptor: each is raised for its own events. The output side
// stops itself once it has written, as the descriptor stays writable.
TEST_F(KernelTest, InterruptProcessesWatchingOneDescriptorAreEachRaisedForTheirOwnEvents) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const PROCESS input = create_process(
        ProcessType::interrupt, "input",
        [&] {
            char byte = 0;
            ASSERT_EQ(::read(sockets[0], &byte, 1), 1);
            note(std::string("read ") + byte);
            host::request_exit(0);
        },
        1024, 0);
    const PROCESS output = create_process(
        ProcessType::interrupt, "output",
        [&] {
            note("writable");
            ASSERT_EQ(::write(sockets[0], "x", 1), 1);
            stop(current_process());
        },
        1024, 0);
    start(input);
    start(output);
    host::watch_fd(sockets[0], POLLIN, input);
    host::watch_fd(sockets[0], POLLOUT, output);
    // The peer echoes what the output side wrote.
    const HostThread peer([&](HostThread& thread) {
        char byte = 0;
        pollfd written{sockets[1], POLLIN, 0};
        while (::poll(&written, 1, 0) == 0) {
            if (!thread.wait_for(1ms)) return;
        }
        ASSERT_EQ(::read(sockets[1], &byte, 1), 1);
        EXPECT_EQ(::write(sockets[1], &byte, 1), 1);
    });
    const Deadline deadline(test_support::kPatience, "a run with two watches on one descriptor");
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
    EXPECT_EQ(events, (Strings{"writable", "read x"}));
    host::unwatch_fd(sockets[0]);
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// A host peer writes to a process that waits on a socket while another
// process keeps the CPU busy with kernel calls and never blocks: the waiter,
// more urgent, runs as soon as the kernel has looked at the host, not when
// the busy process would first leave the CPU idle.
class BusyHostLookTest : public ClockModeTest {};

TEST_P(BusyHostLookTest, AProcessKeepingTheCpuBusyDoesNotHideHostInput) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    std::atomic<bool> answered{false};
    spawn("waiter", 5, [&] {
        EXPECT_NE(host::wait_fd(sockets[0], POLLIN, -1) & POLLIN, 0);
        answered = true;
    });
    // The busy process stops once the waiter has run, or else, much later,
    // on its own: the waiter must have run while it was still busy.
    bool gaveUp = false;
    spawn("busy", 10, [&] {
        SEMAPHORE* semaphore = create_sem(0);
        const auto give_up = std::chrono::steady_clock::now() + test_support::kPatience;
        while (!answered && !gaveUp) {
            signal_sem(semaphore);
            gaveUp = std::chrono::steady_clock::now() >= give_up;
        }
    });
    const HostThread peer([&](HostThread& thread) {
        if (thread.wait_for(20ms)) {
            EXPECT_EQ(::write(sockets[1], "x", 1), 1);
        }
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(gaveUp) << "the waiter ran only once the busy process had stopped";
    ::close(sockets[0]);
    ::close(sockets[1]);
}

INSTANTIATE_TEST_SUITE_P(BothClocks, BusyHostLookTest,
                         ::testing::Values(host::ClockMode::fast, host::ClockMode::real_time), clock_mode_name);

// In fast mode a process waits on a connection with a time-out that is the
// only timer; the peer answers before it. The clock follows the wall clock
// meanwhile and goes on from there, never back.
TEST_F(KernelTest, AnAnswerBeforeTheOnlyTimeOutKeepsTheClockGoingForward) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    spawn("asker", 5, [&] {
        delay(100);
        const std::uint64_t before = host::now_us();
        EXPECT_NE(host::wait_fd(sockets[0], POLLIN, 5000) & POLLIN, 0);
        const std::uint64_t after = host::now_us();
        EXPECT_GE(after, before);
        EXPECT_LT(after, before + 5'000'000);
    });
    const HostThread peer([&](HostThread& thread) {
        if (thread.wait_for(20ms)) {
            EXPECT_EQ(::write(sockets[1], "x", 1), 1);
        }
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// A device model closes a descriptor that its interrupt process watches: the
// process is raised once to find it gone, and the watch ends, so the run goes
// on with the virtual clock moving.
TEST_F(KernelTest, AClosedDescriptorEndsItsWatchWithOneReport) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    int invocations = 0;
    const PROCESS watcher = create_process(ProcessType::interrupt, "watcher", [&invocations] { ++invocations; }, 1024, 0);
    start(watcher);
    spawn("device", 5, [&] {
        host::watch_fd(sockets[0], POLLIN, watcher);
        ::close(sockets[0]);
        delay(50);
        note("delay ended at " + std::to_string(host::now_us()));
        host::request_exit(0);
    });
    const Deadline deadline(test_support::kPatience, "a run with a closed watched descriptor");
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
    EXPECT_EQ(events, (Strings{"delay ended at 50000"}));
    EXPECT_EQ(invocations, 1);
    ::close(sockets[1]);
}

// Another process closes the descriptor a process waits on, as a session's
// end closes its socket; its number may name a new file before the kernel
// looks again. The wait follows the number, as poll does: a closed one ends
// it with POLLNVAL, and one opened again with input ends it with that
// input, long before its time-out.
struct ClosedWhileWaitedOn {
    const char* name;
    bool opened_again;
    short expected;
};

class ClosedWhileWaitedOnTest : public KernelTest, public ::testing::WithParamInterface<ClosedWhileWaitedOn> {};

TEST_P(ClosedWhileWaitedOnTest, TheWaitFollowsTheNumber) {
    int first[2];
    ASSERT_EQ(::pipe(first), 0);
    const int number = first[0];
    int second[2] = {-1, -1};
    spawn("waiter", 5, [&] {
        const short ready = host::wait_fd(number, POLLIN, 5000);
        note("got " + std::to_string(ready) + " at " + std::to_string(host::now_us()));
    });
    spawn("closer", 6, [&] {
        delay(1);  // the kernel has looked at the waiter's descriptor
        host::closing_fd(number);
        ::close(number);
        if (!GetParam().opened_again) return;
        ASSERT_EQ(::pipe(second), 0);
        ASSERT_EQ(::dup2(second[0], number), number);
        ASSERT_EQ(::write(second[1], "x", 1), 1);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"got " + std::to_string(GetParam().expected) + " at 1000"}));
    ::close(first[1]);
    if (second[0] >= 0) {
        ::close(number);
        ::close(second[0]);
        ::close(second[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedWhileWaitedOnTest,
                         ::testing::Values(ClosedWhileWaitedOn{"Closed", false, POLLNVAL},
                                           ClosedWhileWaitedOn{"OpenedAgain", true, POLLIN}),
                         [](const auto& each) { return std::string(each.param.name); });

// A regular file is always ready, as poll answers for it, though the host
// cannot wait on one: a wait for its input ends at once.
TEST_F(KernelTest, AWaitOnARegularFileEndsAtOnce) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    spawn("reader", 5, [&] {
        const short ready = host::wait_fd(::fileno(file), POLLIN, 5000);
        note("got " + std::to_string(ready) + " at " + std::to_string(host::now_us()));
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"got " + std::to_string(POLLIN) + " at 0"}));
    std::fclose(file);
}

// A process asks a peer thread over a host channel and waits up to 2 s for
// the answer, while a 10 ms tick runs as in the firmware. Over a connection
// (a socket or a terminal) virtual time does not outrun the peer, which
// answers after 300 ms; a pipe is no connection, and virtual time jumps.
enum class ChannelKind { socket, terminal, pipe };

struct Channel {
    int process_read = -1;
    int process_write = -1;
    int peer_read = -1;
    int peer_write = -1;

    explicit Channel(ChannelKind kind) {
        switch (kind) {
            case ChannelKind::socket: {
                int ends[2];
                EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
                process_read = ends[0];
                process_write = ::dup(ends[0]);
                peer_read = ends[1];
                peer_write = ::dup(ends[1]);
                break;
            }
            case ChannelKind::terminal: {
                const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
                EXPECT_GE(master, 0);
                EXPECT_EQ(::grantpt(master), 0);
                EXPECT_EQ(::unlockpt(master), 0);
                const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
                termios raw{};
                ::tcgetattr(slave, &raw);
                ::cfmakeraw(&raw);
                ::tcsetattr(slave, TCSANOW, &raw);
                process_read = master;
                process_write = ::dup(master);
                peer_read = slave;
                peer_write = ::dup(slave);
                break;
            }
            case ChannelKind::pipe: {
                int question[2];
                int answer[2];
                EXPECT_EQ(::pipe(question), 0);
                EXPECT_EQ(::pipe(answer), 0);
                process_write = question[1];
                peer_read = question[0];
                peer_write = answer[1];
                process_read = answer[0];
                break;
            }
        }
    }
    ~Channel() {
        for (int fd : {process_read, process_write, peer_read, peer_write}) ::close(fd);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
};

// Answers one question `delay` after it came, unless told to stop first.
class Peer {
public:
    Peer(const Channel& channel, std::chrono::milliseconds delay)
        : thread_([&channel, delay](HostThread& peer) {
              pollfd question{channel.peer_read, POLLIN, 0};
              while (::poll(&question, 1, 0) == 0) {
                  if (!peer.wait_for(1ms)) return;
              }
              char byte = 0;
              if (::read(channel.peer_read, &byte, 1) != 1 || !peer.wait_for(delay)) return;
              EXPECT_EQ(::write(channel.peer_write, "!", 1), 1);
          }) {}

private:
    HostThread thread_;
};

struct PeerCase {
    const char* name;
    ChannelKind kind;
    std::chrono::milliseconds answer_delay;
    bool answered;
    friend void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.name; }
};

class PeerTest : public KernelTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerTest, VirtualTimeNeverOutrunsAPeerAtTheFarEndOfAConnection) {
    const Channel channel(GetParam().kind);
    const Peer peer(channel, GetParam().answer_delay);
    start_ticker();
    spawn("asker", 5, [&] {
        ASSERT_EQ(::write(channel.process_write, "?", 1), 1);
        const std::uint64_t virtual_start = host::now_us();
        const auto wall_start = std::chrono::steady_clock::now();
        const short ready = host::wait_fd(channel.process_read, POLLIN, 2000);
        const auto wall_us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - wall_start);
        const std::uint64_t virtual_us = host::now_us() - virtual_start;
        if (GetParam().answered) {
            EXPECT_NE(ready & POLLIN, 0) << "timed out after " << virtual_us << " us of virtual time";
            EXPECT_LE(virtual_us, static_cast<std::uint64_t>(wall_us.count()));
        } else {
            EXPECT_EQ(ready, 0);
            EXPECT_EQ(virtual_us, 2'000'000u);
        }
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

INSTANTIATE_TEST_SUITE_P(Channels, PeerTest,
                         ::testing::Values(PeerCase{"Socket", ChannelKind::socket, 300ms, true},
                                           PeerCase{"Terminal", ChannelKind::terminal, 300ms, true},
                                           PeerCase{"PipeIsNoConnection", ChannelKind::pipe, 60s, false}),
                         [](const ::testing::TestParamInfo<PeerCase>& each) { return std::string(each.param.name); });

// The deadlock watchdog beside a tick that keeps the system busy for ever:
// the tick's interrupt process hands every tick to a consumer, as the
// firmware's timer hands it to the framework's dispatcher. Two processes
// wait on each other, and a worker either waits too or runs on every tick,
// woken by the interrupt process or by the consumer. They wait as the
// firmware does "for ever", with a time-out of 24 days.
enum class WorkerWakes { never, by_interrupt, by_consumer };

struct WatchdogCase {
    const char* name;
    host::KernelOptions options;
    WorkerWakes worker;
    bool deadlock;
    friend void PrintTo(const WatchdogCase& c, std::ostream* out) { *out << c.name; }
};

class WatchdogTest : public KernelTest, public ::testing::WithParamInterface<WatchdogCase> {
protected:
    WatchdogTest() : KernelTest(GetParam().options) {}
};

// The worker ends the run itself once the watchdog had ample time: three of
// its limits where no verdict may come, and where one must, long enough for a
// host too busy to run the kernel for a while.
TEST_P(WatchdogTest, ReportsProcessesWaitingOnEachOtherWhenOnlyTheTickRuns) {
    constexpr OSTIME for_ever = 0x7FFFFFFF;
    const std::uint64_t limit = GetParam().options.deadlock_watchdog_us;
    const std::uint64_t worker_ends = (GetParam().deadlock ? 20 : 3) * limit;
    const WorkerWakes wakes = GetParam().worker;
    const SIGSELECT only_five[] = {1, 5};
    const PROCESS alpha = spawn("alpha", 5, [&only_five] { receive_w_tmo(for_ever, only_five); });
    spawn("beta", 6, [alpha] { receive_from(for_ever, any_signal, alpha); });
    PROCESS worker = no_process;
    PROCESS consumer = no_process;
    start_ticker([&] {
        signal_fsem(consumer);
        if (wakes == WorkerWakes::by_interrupt) signal_fsem(worker);
    });
    consumer = spawn("consumer", 4, [&] {
        for (;;) {
            wait_fsem(1);
            if (wakes == WorkerWakes::by_consumer) signal_fsem(worker);
        }
    });
    worker = spawn("worker", 7, [worker_ends, wakes] {
        if (wakes == WorkerWakes::never) receive_w_tmo(for_ever, any_signal);
        while (host::now_us() < worker_ends) wait_fsem(1);
        host::request_exit(0);
    });
    const Deadline deadline(test_support::kPatience, "a run beside a deadlock");
    const host::RunResult result = run();
    if (!GetParam().deadlock) {
        EXPECT_EQ(result.outcome, host::RunOutcome::exit_requested);
        return;
    }
    ASSERT_EQ(result.outcome, host::RunOutcome::deadlock);
    EXPECT_GE(host::now_us(), limit);
    EXPECT_LT(host::now_us(), worker_ends);
    for (const char* expected : {"only interrupt processes and the tick's consumers have run", "alpha",
                                 "waits for receive {0x5}", "beta", "waits for receive from 0x"}) {
        EXPECT_NE(result.report.find(expected), std::string::npos) << expected << " in\n" << result.report;
    }
}

constexpr host::KernelOptions fast_watchdog{.clock = host::ClockMode::fast, .deadlock_watchdog_us = 30'000'000};
constexpr host::KernelOptions real_time_watchdog{.clock = host::ClockMode::real_time,
                                                 .deadlock_watchdog_us = 300'000};

INSTANTIATE_TEST_SUITE_P(
    Modes, WatchdogTest,
    ::testing::Values(WatchdogCase{"FastDeadlock", fast_watchdog, WorkerWakes::never, true},
                      WatchdogCase{"FastWorkerServesTheTick", fast_watchdog, WorkerWakes::by_interrupt, true},
                      WatchdogCase{"FastWorkerWokenByTheConsumer", fast_watchdog, WorkerWakes::by_consumer, false},
                      WatchdogCase{"RealTimeDeadlock", real_time_watchdog, WorkerWakes::never, true},
                      WatchdogCase{"RealTimeWorkerServesTheTick", real_time_watchdog, WorkerWakes::by_interrupt,
                                   true},
                      WatchdogCase{"RealTimeWorkerWokenByTheConsumer", real_time_watchdog, WorkerWakes::by_consumer,
                                   false}),
    [](const ::testing::TestParamInfo<WatchdogCase>& each) { return std::string(each.param.name); });

extern "C" void request_exit_on_signal(int) { host::request_exit(5); }

// Installs a host signal handler and puts the one before it back.
class HandlerInstalled {
public:
    HandlerInstalled(int number, void (*handler)(int)) : number_(number) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(number_, &action, &before_);
    }
    ~HandlerInstalled() { ::sigaction(number_, &before_, nullptr); }
    HandlerInstalled(const HandlerInstalled&) = delete;
    HandlerInstalled& operator=(const HandlerInstalled&) = delete;

private:
    int number_;
    struct sigaction before_ {};
};

// Real signals land on the thread of a process that makes kernel calls
// without end, many of them while it holds the kernel's lock.
TEST(HostSignalTest, AnExitRequestFromASignalHandlerEndsTheRun) {
    const HandlerInstalled handler(SIGUSR1, request_exit_on_signal);
    host::RunResult result{};
    {
        host::Kernel kernel;
        std::atomic<pthread_t> target{};
        std::atomic<bool> running{false};
        start(create_process(
            ProcessType::prioritized, "busy",
            [&] {
                target = pthread_self();
                running = true;
                SEMAPHORE* semaphore = create_sem(0);
                for (;;) {
                    Signal* sig = alloc(64, 1);
                    free_buf(&sig);
                    signal_sem(semaphore);
                    wait_sem(semaphore);
                }
            },
            4096, 5));
        std::atomic<bool> run_over{false};
        std::thread signaller([&] {
            while (!running) std::this_thread::yield();
            while (!run_over) {
                ::pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(50us);
            }
        });
        {
            const Deadline deadline(test_support::kPatience, "a run asked to end from a signal handler");
            result = kernel.run();
        }
        run_over = true;
        signaller.join();
    }
    EXPECT_EQ(result.outcome, host::RunOutcome::exit_requested);
    EXPECT_EQ(result.exit_code, 5);
}

// What a pipe brought until it holds `text`; empty when it did not within 30 s.
std::string read_until_found(int fd, const std::string& text) {
    std::string heard;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (heard.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return {};
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        char bytes[4096];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) return {};
        heard.append(bytes, static_cast<std::size_t>(n));
    }
    return heard;
}

// The report comes from a thread of its own: a process that keeps the CPU
// without a kernel call is where a silent system most needs a look.
TEST(ProcessReportTest, ASignalHasEveryProcessAndWhatItWaitsForReportedWhileOneKeepsTheCpu) {
    const HandlerInstalled kept(SIGUSR1, SIG_DFL);
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    {
        host::Kernel kernel;
        host::report_processes_on_signal(SIGUSR1, report[1], "test: processes");
        std::atomic<bool> spinning{false};
        std::atomic<bool> released{false};
        const SIGSELECT only_seven[] = {1, 7};
        const PROCESS waiter = create_process(ProcessType::prioritized, "waiter",
                                              [&only_seven] { receive(only_seven); }, 4096, 5);
        SEMAPHORE* semaphore = create_sem(0);
        start(create_process(ProcessType::prioritized, "holder", [semaphore] { wait_sem(semaphore); }, 4096, 6));
        start(create_process(
            ProcessType::prioritized, "spinner",
            [&, waiter, semaphore] {
                Signal* passed_over = alloc(sizeof(Signal), 3);
                send(&passed_over, waiter);
                spinning = true;
                while (!released) std::this_thread::yield();
                signal_sem(semaphore);
                host::request_exit(0);
            },
            4096, 10));
        start(waiter);
        std::thread asker([&] {
            while (!spinning) std::this_thread::yield();
            ::kill(::getpid(), SIGUSR1);
            const std::string heard = read_until_found(report[0], "spinner");
            released = true;
            for (const char* expected :
                 {"test: processes at 0.000 s of the kernel's clock:\n", "spinner (0x", "running since 0.000 s",
                  "waiter (0x", "blocked, waits for receive {0x7} since 0.000 s; 1 signal queued {0x3}\n",
                  "holder (0x", "blocked, waits for semaphore 0x", "(count 0) since 0.000 s\n"}) {
                EXPECT_NE(heard.find(expected), std::string::npos) << expected << " in\n" << heard;
            }
        });
        const Deadline deadline(std::chrono::seconds(60), "a run that reports its processes");
        EXPECT_EQ(kernel.run().outcome, host::RunOutcome::exit_requested);
        asker.join();
    }
    // The system has ended: the signal is ignored, not the default's end of the program.
    ::kill(::getpid(), SIGUSR1);
    ::close(report[0]);
    ::close(report[1]);
}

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

// The hog holds the CPU for three and a half periods; every period that
// passed meanwhile is still served.
TEST_F(RealTimeKernelTest, PeriodicInterruptsKeepTheirPeriodOnAverage) {
    std::uint64_t invocations = 0;
    // The periods count from some moment between these two readings.
    const std::uint64_t before_start = host::now_us();
    start_ticker([&invocations] { ++invocations; });
    const std::uint64_t after_start = host::now_us();
    spawn("hog", 10, [] {
        delay(100);
        const std::uint64_t until = host::now_us() + 35'000;
        while (host::now_us() < until) {
        }
    });
    spawn("observer", 5, [&] {
        delay(2000);
        const std::uint64_t periods_due = (host::now_us() - after_start) / 10'000;
        // The interrupt process is served ahead of the observer at this
        // scheduling decision, for every period due by then.
        delay(0);
        EXPECT_GE(invocations, periods_due);
        EXPECT_LE(invocations, (host::now_us() - before_start) / 10'000);
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

// Beside a 10 ms tick, timers of a tick or more that are started again
// when they end (a process's delay, a board timer re-armed by its own
// action) wake the host with the tick, and are still served at their own
// time: each period counts from the moment the last one ended, not from when
// the host woke. (The first delay starts wherever the clock stands.)
struct ServedPeriods {
    std::vector<std::uint64_t> delays;
    std::vector<std::uint64_t> actions;
};

ServedPeriods servePeriods(std::uint64_t periodUs, std::size_t rounds) {
    host::Kernel kernel({.clock = host::ClockMode::real_time});
    ServedPeriods served;
    start_ticker();
    std::function<void()> rearm = [&] {
        served.actions.push_back(host::now_us());
        if (served.actions.size() < rounds) host::add_timer(host::now_us() + periodUs, rearm);
    };
    start(create_process(ProcessType::prioritized, "waiter", [&] {
        delay(5);  // off the tick's grid
        host::add_timer(host::now_us() + periodUs + 3'000, rearm);
        for (std::size_t round = 0; round < rounds; ++round) {
            delay(static_cast<OSTIME>(periodUs / 1000));
            served.delays.push_back(host::now_us());
        }
        host::request_exit(0);
    }, 4096, 5));
    EXPECT_EQ(kernel.run().outcome, host::RunOutcome::exit_requested);
    return served;
}

// Whether most periods of each series are exact: a host that stalls the
// run longer than the clock may trail stretches a period now and then,
// where a wake for each timer would stretch every one by the host's
// wake-up latency.
bool mostlyExact(const ServedPeriods& served, std::uint64_t periodUs) {
    for (const auto* series : {&served.delays, &served.actions}) {
        std::size_t exact = 0;
        for (std::size_t n = 1; n < series->size(); ++n) exact += (*series)[n] - (*series)[n - 1] == periodUs;
        if (series->size() < 5 || 2 * exact < series->size() - 1) return false;
    }
    return true;
}

// A loaded host stalls often enough to spoil a run now and then, so a run
// may be tried again; a kernel that stretches every period fails each one.
TEST(RealTimeKernelPeriods, TimersThatWaitForTheTickAreServedAtTheirOwnTime) {
    constexpr std::uint64_t kPeriodUs = 30'000;
    constexpr int kRuns = 5;
    ServedPeriods served;
    for (int run = 0; run < kRuns; ++run) {
        served = servePeriods(kPeriodUs, 12);
        if (mostlyExact(served, kPeriodUs)) break;
    }
    EXPECT_TRUE(mostlyExact(served, kPeriodUs)) << ::testing::PrintToString(served.delays) << " "
                                                << ::testing::PrintToString(served.actions);
}

// Timers that wait for the tick and fall due in neighbouring ticks share
// one wake of the host, each still served at its own time; one with no
// other wake within a tick after its own is not held back.
TEST_F(RealTimeKernelTest, TimersThatWaitForNeighbouringTicksShareOneWake) {
    start_ticker();
    host::set_quiet_ticks([] { return std::numeric_limits<std::uint64_t>::max(); });
    struct Served {
        std::uint64_t at_us = 0;
        std::chrono::steady_clock::time_point wall;
    };
    std::array<Served, 3> served{};
    const std::array<std::uint64_t, 3> due{25'000, 35'000, 65'000};
    for (std::size_t n = 0; n < due.size(); ++n) {
        host::add_timer(due[n], [&served, n] { served[n] = {host::now_us(), std::chrono::steady_clock::now()}; });
    }
    spawn("observer", 5, [] {
        delay(200);
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
    for (std::size_t n = 0; n < due.size(); ++n) EXPECT_EQ(served[n].at_us, due[n]) << "timer " << n;
    EXPECT_LT(served[1].wall - served[0].wall, 5ms) << "the first waits for the second's tick";
    EXPECT_LT(served[2].wall - served[1].wall, 100ms) << "the third waits for no later wake";
}

// The tick's consumer has work at every fifth tick: the host sleeps through
// the others, and still serves every one of them, in order, none before its
// time.
TEST_F(RealTimeKernelTest, TicksThatBringNoWorkAreStillAllServedInOrder) {
    std::vector<std::uint64_t> ticks;
    const std::uint64_t before_start = host::now_us();
    start_ticker([&ticks] { ticks.push_back(host::now_us()); });
    const std::uint64_t after_start = host::now_us();
    host::set_quiet_ticks([&ticks] { return std::uint64_t{4 - ticks.size() % 5}; });
    spawn("observer", 5, [&] {
        delay(300);
        delay(0);
        const std::uint64_t periods_due = (host::now_us() - after_start) / 10'000;
        EXPECT_GE(ticks.size(), periods_due);
        for (std::size_t n = 0; n < ticks.size(); ++n) {
            EXPECT_GE(ticks[n], before_start + (n + 1) * 10'000) << "tick " << n;
            if (n > 0) {
                EXPECT_GE(ticks[n], ticks[n - 1]) << "tick " << n;
            }
        }
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

// Input that wakes the host from a sleep through ticks that bring no work
// reaches its reader at the time it came, after every tick due by then.
TEST_F(RealTimeKernelTest, InputThatEndsASleepThroughQuietTicksFollowsTheTicksDueByThen) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    std::uint64_t ticks = 0;
    start_ticker([&ticks] { ++ticks; });
    const std::uint64_t ticks_from = host::now_us();
    host::set_quiet_ticks([] { return std::uint64_t{1000}; });
    std::atomic<std::int64_t> written_ns{0};
    std::int64_t reader_start_ns = 0;
    spawn("reader", 5, [&] {
        const std::uint64_t start_us = host::now_us();
        reader_start_ns = std::chrono::steady_clock::now().time_since_epoch().count();
        ASSERT_NE(host::wait_fd(sockets[0], POLLIN, 20'000) & POLLIN, 0);
        const std::uint64_t now = host::now_us();
        const auto written_us = static_cast<std::uint64_t>((written_ns - reader_start_ns) / 1000);
        EXPECT_GE(now + 1'000, start_us + written_us);
        EXPECT_GE(ticks, (now - ticks_from) / 10'000);
        host::request_exit(0);
    });
    std::thread peer([&] {
        std::this_thread::sleep_for(55ms);
        written_ns = std::chrono::steady_clock::now().time_since_epoch().count();
        ASSERT_EQ(::write(sockets[1], "z", 1), 1);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
    peer.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// The consumer that had no work for any tick gets some from outside the
// system (a stop request): a wake of the host has it asked again.
TEST_F(RealTimeKernelTest, AWakeOfTheHostEndsASleepThroughQuietTicks) {
    std::atomic<bool> work_came{false};
    start_ticker([&work_came] {
        if (work_came) host::request_exit(0);
    });
    host::set_quiet_ticks([&work_came] { return work_came ? 0 : std::numeric_limits<std::uint64_t>::max(); });
    const HostThread waker([&work_came](HostThread& self) {
        if (!self.wait_for(50ms)) return;
        work_came = true;
        host::wake_host();
    });
    const Deadline deadline(test_support::kPatience, "a sleep through quiet ticks that the host was woken from");
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
}

// A busy wait sleeps in real time, and an interrupt that falls due meanwhile
// breaks in at its time.
TEST_F(RealTimeKernelTest, AnInterruptBreaksIntoABusyWaitAtItsTime) {
    std::uint64_t irq_at = 0;
    const PROCESS irq =
        create_process(ProcessType::interrupt, "irq", [&irq_at] { irq_at = host::now_us(); }, 1024, 0);
    start(irq);
    spawn("waiter", 5, [&irq_at, irq] {
        const std::uint64_t start = host::now_us();
        host::add_timer(start + 10'000, [irq] { host::raise_interrupt(irq); });
        host::busy_wait_until(start + 200'000);
        EXPECT_GE(host::now_us(), start + 200'000);
        EXPECT_GE(irq_at, start + 10'000);
        EXPECT_LT(irq_at, start + 200'000);
        host::request_exit(0);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::exit_requested);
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
