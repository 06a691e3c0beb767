#include <sys/socket.h>

#include "tests/platform/ose/kernel_fixture.h"

namespace ose::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(KernelTest, MostUrgentReadyProcessRunsFirstAndEqualsInArrivalOrder) {
    spawn("starter", 0, [this] {
        spawn("low", 20, [this] { note("low"); });
        spawn("first_of_ten", 10, [this] { note("first_of_ten"); });
        spawn("urgent", 5, [this] { note("urgent"); });
        spawn("second_of_ten", 10, [this] { note("second_of_ten"); });
        note("starter done");
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"starter done", "urgent", "first_of_ten", "second_of_ten", "low"}));
}

TEST_F(KernelTest, ProcessKeepsTheCpuUntilItBlocksWithoutTimeSlicing) {
    spawn("a", 10, [this] {
        note("a1");
        delay(0);
        note("a2");
    });
    spawn("b", 10, [this] { note("b"); });
    run();
    // A delay of 0 still blocks, so b gets its turn in between.
    EXPECT_EQ(events, (Strings{"a1", "b", "a2"}));
}

// A sender of priority 10 sends to a waiting receiver of the case's
// priority.
struct SendCase {
    const char* name;
    OSPRIORITY receiverPriority;
    Strings expected;
    friend void PrintTo(const SendCase& c, std::ostream* out) { *out << c.name; }
};

class SendTest : public KernelTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, OnlyAMoreUrgentReceiverPreemptsTheSender) {
    const PROCESS receiver = spawn("receiver", GetParam().receiverPriority, [this] {
        Signal* sig = receive(any_signal);
        note("received");
        free_buf(&sig);
    });
    spawn("sender", 10, [this, receiver] {
        Signal* sig = alloc(sizeof(Signal), 7);
        note("before send");
        send(&sig, receiver);
        note("after send");
    });
    run();
    EXPECT_EQ(events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, SendTest,
    ::testing::Values(SendCase{"MoreUrgentReceiver", 5, {"before send", "received", "after send"}},
                      SendCase{"ReceiverOfEqualPriority", 10, {"before send", "after send", "received"}}),
    [](const ::testing::TestParamInfo<SendCase>& each) { return std::string(each.param.name); });

TEST_F(KernelTest, SemaphoreSignalWakesMoreUrgentWaiterAtOnce) {
    SEMAPHORE* semaphore = create_sem(0);
    spawn("waiter", 5, [this, semaphore] {
        wait_sem(semaphore);
        note("woken");
    });
    spawn("signaller", 10, [this, semaphore] {
        note("signalling");
        signal_sem(semaphore);
        note("signalled");
        EXPECT_EQ(get_sem(semaphore), 0);
        signal_sem(semaphore);
        EXPECT_EQ(get_sem(semaphore), 1);
    });
    run();
    EXPECT_EQ(events, (Strings{"signalling", "woken", "signalled"}));
}

TEST_F(KernelTest, FastSemaphoreBlocksItsOwnerUntilSignalled) {
    PROCESS owner = no_process;
    owner = spawn("owner", 5, [this] {
        wait_fsem(1);
        note("owner released");
    });
    spawn("helper", 10, [this, &owner] {
        EXPECT_EQ(get_fsem(owner), -1);
        signal_fsem(owner);
        note("helper done");
    });
    run();
    EXPECT_EQ(events, (Strings{"owner released", "helper done"}));
}

TEST_F(KernelTest, InterruptProcessWaitsWhileInterruptsAreDisabled) {
    const PROCESS irq =
        create_process(ProcessType::interrupt, "irq", [this] { note("interrupt"); }, 1024, 0);
    start(irq);
    spawn("worker", 10, [this, irq] {
        const bool were_enabled = disable_interrupts();
        host::raise_interrupt(irq);
        note("locked");
        const bool nested = disable_interrupts();
        restore_interrupts(nested);
        note("still locked");
        restore_interrupts(were_enabled);
        note("unlocked");
        host::raise_interrupt(irq);
        note("after second interrupt");
    });
    run();
    EXPECT_EQ(events, (Strings{"locked", "still locked", "interrupt", "unlocked", "interrupt",
                               "after second interrupt"}));
}

TEST_F(KernelTest, InterruptProcessTellsASignalWakeUpFromItsSource) {
    PROCESS irq = no_process;
    irq = create_process(
        ProcessType::interrupt, "irq",
        [this] {
            if (wake_up() != 0) {
                Signal* sig = receive_w_tmo(0, any_signal);
                note("by signal " + std::to_string(sig->sig_no));
                free_buf(&sig);
            } else {
                note("by source");
            }
        },
        1024, 0);
    start(irq);
    spawn("worker", 10, [irq] {
        Signal* sig = alloc(sizeof(Signal), 42);
        send(&sig, irq);
        host::raise_interrupt(irq);
    });
    run();
    EXPECT_EQ(events, (Strings{"by signal 42", "by source"}));
}

TEST_F(KernelTest, StoppedProcessRunsOnlyAfterStart) {
    const PROCESS late = create_process(ProcessType::prioritized, "late", [this] { note("late"); }, 1024, 1);
    spawn("main", 5, [this, late] {
        note("main");
        start(late);
        note("main after start");
    });
    run();
    EXPECT_EQ(events, (Strings{"main", "late", "main after start"}));
}

struct Unwound {
    std::vector<std::string>* events;
    std::string name;
    ~Unwound() { events->push_back(name + " unwound"); }
};

TEST_F(KernelTest, KillingBlockedProcessesUnwindsThemWhereverTheyWait) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    SEMAPHORE* semaphore = create_sem(0);
    std::vector<PROCESS> victims;
    auto victim = [&](const char* name, std::function<void()> wait) {
        victims.push_back(spawn(name, 5, [this, name, wait] {
            Unwound guard{&events, name};
            Signal* owned = alloc(64, 1);  // freed by the kill
            static_cast<void>(owned);
            wait();
            note(std::string(name) + " returned");
        }));
    };
    victim("receiver", [] { receive(any_signal); });
    victim("semaphore", [semaphore] { wait_sem(semaphore); });
    victim("sleeper", [] { delay(60000); });
    victim("socket", [&] { host::wait_fd(sockets[0], POLLIN, -1); });
    spawn("killer", 10, [&] {
        for (PROCESS pid : victims) kill_proc(pid);
        note("all killed");
        PROCESS found = no_process;
        EXPECT_FALSE(hunt("receiver", 0, &found, nullptr));
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"receiver unwound", "semaphore unwound", "sleeper unwound", "socket unwound",
                               "all killed"}));
    EXPECT_EQ(host::buffer_leak_report(), "");
    ::close(sockets[0]);
    ::close(sockets[1]);
}

TEST_F(KernelTest, ProcessCanKillItself) {
    spawn("suicidal", 5, [this] {
        Unwound guard{&events, "suicidal"};
        kill_proc(current_process());
        note("unreachable");
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"suicidal unwound"}));
}

TEST_F(KernelTest, HuntAnswersAtOnceOrWhenTheProcessIsCreated) {
    spawn("hunter", 5, [this] {
        PROCESS pid = no_process;
        Signal* hunt_signal = alloc(sizeof(Signal), 99);
        EXPECT_FALSE(hunt("server", 0, &pid, &hunt_signal));
        EXPECT_EQ(hunt_signal, nullptr);
        spawn("server", 20, [] {});
        Signal* answer = receive(any_signal);
        EXPECT_EQ(answer->sig_no, 99u);
        EXPECT_TRUE(hunt("server", 0, &pid, nullptr));
        EXPECT_EQ(sender(&answer), pid);
        note("found");
        free_buf(&answer);
    });
    run();
    EXPECT_EQ(events, (Strings{"found"}));
}

TEST_F(KernelTest, DeadlockIsReportedWithEveryProcessAndWhatItWaitsFor) {
    const SIGSELECT only_five[] = {1, 5};
    spawn("alpha", 5, [&] { receive(only_five); });
    spawn("beta", 6, [] { delay(10); stop(current_process()); });
    const host::RunResult result = run();
    ASSERT_EQ(result.outcome, host::RunOutcome::deadlock);
    EXPECT_NE(result.report.find("alpha"), std::string::npos);
    EXPECT_NE(result.report.find("receive {0x5}"), std::string::npos);
    EXPECT_NE(result.report.find("beta"), std::string::npos);
    EXPECT_NE(result.report.find("stopped"), std::string::npos);
}

TEST_F(KernelTest, ExitRequestEndsTheRunAtOnce) {
    spawn("busy", 5, [this] {
        host::request_exit(3);
        note("not reached before exit");
    });
    spawn("other", 6, [this] { note("other"); });
    const host::RunResult result = run();
    EXPECT_EQ(result.outcome, host::RunOutcome::exit_requested);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace ose::testing
