/*
 * Runs small sets of processes under the host kernel and checks the order in which they got the
 * CPU, along with how they end when killed, stopped or left waiting. Processes are created and
 * started first, but their bodies execute on the test's own thread inside run(). Each body appends
 * to a vector of events, which the test compares with the expected order afterwards. A smaller
 * priority number is more urgent. Guards on the processes' stacks record from their destructors
 * when a killed process unwinds, so the place of their entries shows when the kill took effect.
 */
#include <sched.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "tests/platform/ose/kernel_fixture.h"

namespace ose::testing {
namespace {

using Strings = std::vector<std::string>;

// The starter has priority 0, so none of the processes it starts preempts it and all four are
// ready when it ends. Priority 5 then goes first although it was started third, the two of
// priority 10 follow in the order they were started, and 20 comes last.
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

// Started first, a gets the CPU first, and b, ready at the same priority, has to wait until a
// blocks. After its delay a queues behind b, hence a2 comes last.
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
    // Also becomes the suffix of the test's name, so it has to be unique in the suite and made of
    // characters googletest accepts there.
    const char* name;
    OSPRIORITY receiverPriority;
    Strings expected;
    // Found by googletest through argument-dependent lookup; without it a failure would print the
    // case as raw bytes.
    friend void PrintTo(const SendCase& c, std::ostream* out) { *out << c.name; }
};

class SendTest : public KernelTest, public ::testing::WithParamInterface<SendCase> {};

// The receiver is spawned first so that it is already blocked in receive when the sender sends,
// also at equal priority, where the order of starting decides who runs first.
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

// At priority 5 the receiver takes the CPU inside send, so its note falls between the sender's
// two. At 10 it merely becomes ready and runs once the sender has ended.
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
        // The waiter took the first signal's count as it woke, which leaves 0. By the second
        // signal it has ended, so nobody takes that count and it stays at 1.
        EXPECT_EQ(get_sem(semaphore), 0);
        signal_sem(semaphore);
        EXPECT_EQ(get_sem(semaphore), 1);
    });
    run();
    EXPECT_EQ(events, (Strings{"signalling", "woken", "signalled"}));
}

// The owner, being more urgent, runs first and blocks on its own fast semaphore, which the helper
// then reads as -1: one wait outstanding. The signal brings it to 0 and the owner preempts the
// helper before "helper done".
TEST_F(KernelTest, FastSemaphoreBlocksItsOwnerUntilSignalled) {
    PROCESS owner = no_process;
    // The helper captures this variable by reference, so it reads the pid when it runs, after
    // spawn has returned it.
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

// An interrupt raised while interrupts are disabled is kept, not lost, and runs inside the call
// that enables them again. With interrupts enabled, the second one runs inside raise_interrupt
// itself.
TEST_F(KernelTest, InterruptProcessWaitsWhileInterruptsAreDisabled) {
    const PROCESS irq =
        create_process(ProcessType::interrupt, "irq", [this] { note("interrupt"); }, 1024, 0);
    start(irq);
    spawn("worker", 10, [this, irq] {
        const bool were_enabled = disable_interrupts();
        host::raise_interrupt(irq);
        note("locked");
        // The inner pair saves and restores the disabled state, so the kept interrupt still waits
        // after it. Enabling unconditionally there would let the interrupt in before "still
        // locked".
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

// The entry of an interrupt process is called anew for each wake-up, and wake_up() tells the two
// causes apart: nonzero for the signal sent to it, 0 for the raised source.
TEST_F(KernelTest, InterruptProcessTellsASignalWakeUpFromItsSource) {
    PROCESS irq = no_process;
    irq = create_process(
        ProcessType::interrupt, "irq",
        [this] {
            if (wake_up() != 0) {
                // The signal has already arrived when wake_up() is nonzero, so a time-out of 0 is
                // enough to fetch it.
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

// Put on a process's stack to record that its destructors ran. The vector it points to has to
// outlive the process, including one that is unwound as the kernel is destroyed.
struct Unwound {
    std::vector<std::string>* events;
    std::string name;
    ~Unwound() { events->push_back(name + " unwound"); }
};

// An interrupt process of lower priority than the worker that raised it
// makes a kernel call in its invocation; the invocation runs to its end
// before any other process, and what the call does takes effect after it.
struct InterruptCallCase {
    const char* name;
    // Made by the interrupt process in the middle of its invocation, between its two notes; the
    // argument is a process blocked in receive.
    std::function<void(PROCESS victim)> call;
    Strings expected;
    friend void PrintTo(const InterruptCallCase& c, std::ostream* out) { *out << c.name; }
};

class InterruptCallTest : public KernelTest, public ::testing::WithParamInterface<InterruptCallCase> {};

// The interrupt process has priority 20 and the worker 10, yet the worker's next note comes after
// the whole invocation: an interrupt process runs ahead of prioritized ones whatever their
// numbers.
TEST_P(InterruptCallTest, AnInterruptInvocationRunsToItsEndWhateverItCalls) {
    const PROCESS victim = spawn("victim", 20, [this] {
        Unwound guard{&events, "victim"};
        receive(any_signal);
    });
    const PROCESS irq = create_process(
        ProcessType::interrupt, "irq",
        [this, victim] {
            note("irq begins");
            GetParam().call(victim);
            note("irq ends");
        },
        1024, 20);
    start(irq);
    spawn("worker", 10, [this, irq] {
        // Lets the less urgent victim run first, so that its guard exists and it is blocked in
        // receive before the interrupt can kill it.
        delay(1);
        host::raise_interrupt(irq);
        note("worker goes on");
    });
    run();
    EXPECT_EQ(events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, InterruptCallTest,
    ::testing::Values(InterruptCallCase{"KillsAnotherProcess", [](PROCESS victim) { kill_proc(victim); },
                                        {"irq begins", "irq ends", "victim unwound", "worker goes on"}},
                      InterruptCallCase{"StopsAndStartsItself",
                                        [](PROCESS) {
                                            // The stop does not suspend the invocation at this
                                            // point. If it did, the start that follows would not
                                            // be reached and "irq ends" would be missing.
                                            stop(current_process());
                                            start(current_process());
                                        },
                                        {"irq begins", "irq ends", "worker goes on"}}),
    [](const ::testing::TestParamInfo<InterruptCallCase>& each) { return std::string(each.param.name); });

// Priority 1 is more urgent than main's 5, but a created process is not ready until it is started.
// Then it preempts main inside the call to start.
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

// The four victims are more urgent than the killer, so each is blocked in its own kind of wait
// before the first kill. Each unwinds before its kill_proc returns, which puts "all killed" last,
// and no wait returns normally, so no "returned" is noted.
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
    // Nothing is written to the other end of the pair, so the descriptor does not become readable
    // and the kill is what ends this wait.
    victim("socket", [&] { host::wait_fd(sockets[0], POLLIN, -1); });
    spawn("killer", 10, [&] {
        for (PROCESS pid : victims) kill_proc(pid);
        note("all killed");
        PROCESS found = no_process;
        // A killed process can no longer be found by its name. With no hunt signal given, the hunt
        // just answers and leaves nothing to be sent later.
        EXPECT_FALSE(hunt("receiver", 0, &found, nullptr));
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"receiver unwound", "semaphore unwound", "sleeper unwound", "socket unwound",
                               "all killed"}));
    EXPECT_EQ(host::buffer_leak_report(), "");
    ::close(sockets[0]);
    ::close(sockets[1]);
}

// The call does not return: the process unwinds from inside it, so the guard's note is recorded
// and the one after the call is not.
TEST_F(KernelTest, ProcessCanKillItself) {
    spawn("suicidal", 5, [this] {
        Unwound guard{&events, "suicidal"};
        kill_proc(current_process());
        note("unreachable");
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"suicidal unwound"}));
}

// A device model's timer action runs inside the kernel call of the process
// that holds the CPU; when it kills that process, the process unwinds from
// that call on, never waits again and gives way only to interrupts.
struct RaisesWhenUnwound {
    PROCESS irq;
    std::vector<std::string>* events;
    ~RaisesWhenUnwound() {
        // Raised in the middle of the unwinding, the interrupt gets in at once, so its note comes
        // before "victim unwound".
        host::raise_interrupt(irq);
        events->push_back("victim unwound");
    }
};

TEST_F(KernelTest, AHostActionKillsTheProcessInWhoseKernelCallItRuns) {
    const PROCESS irq = create_process(ProcessType::interrupt, "irq", [this] { note("interrupt"); }, 1024, 0);
    start(irq);
    SEMAPHORE* semaphore = create_sem(0);
    // The pid is known only after spawn returns, while the lambda is built before that. The shared
    // holder lets the timer's action read it later, and the action's own copy keeps the holder
    // alive when the victim's stack is gone.
    const auto victim = std::make_shared<PROCESS>(no_process);
    *victim = spawn("victim", 5, [this, semaphore, victim, irq] {
        RaisesWhenUnwound guard{irq, &events};
        // Due at the current time, so the action runs no later than in signal_sem below, on the
        // victim's own stack. That is why "victim runs on" is missing from the expected events.
        host::add_timer(host::now_us(), [victim] { kill_proc(*victim); });
        signal_sem(semaphore);
        note("victim runs on");
        wait_sem(semaphore);
        wait_sem(semaphore);
    });
    spawn("bystander", 10, [this] { note("bystander"); });
    // Has to stand before run(): if the killed process were to wait on and hang the run, this ends
    // the program with a message.
    const Deadline deadline(test_support::kPatience, "a run with a process killed by a host action");
    run();
    EXPECT_EQ(events, (Strings{"interrupt", "victim unwound", "bystander"}));
    EXPECT_EQ(host::process_report().find("victim"), std::string::npos) << host::process_report();
}

// A victim whose destructor, as it unwinds, sends to a more urgent witness,
// signals a semaphore a more urgent waiter waits on, and calls delay, which
// returns at once for a killed process.
struct CallsTheKernelWhenUnwound {
    PROCESS witness;
    SEMAPHORE* semaphore;
    std::vector<std::string>* events;
    ~CallsTheKernelWhenUnwound() {
        Signal* sig = alloc(sizeof(Signal), 7);
        send(&sig, witness);
        signal_sem(semaphore);
        delay(60000);
        events->push_back("victim unwound");
    }
};

// Shared by a test that kills the victim during the run and one that leaves it to the kernel's
// destruction. It needs an existing kernel, and the events have to outlive that kernel.
PROCESS start_victim_with_witnesses(std::vector<std::string>& events) {
    auto spawn = [](const char* name, OSPRIORITY priority, ProcessEntry entry) {
        const PROCESS pid = create_process(ProcessType::prioritized, name, std::move(entry), 4096, priority);
        start(pid);
        return pid;
    };
    SEMAPHORE* semaphore = create_sem(0);
    const auto witness = std::make_shared<PROCESS>(no_process);
    const PROCESS victim = spawn("victim", 20, [&events, semaphore, witness] {
        // The witness's pid is filled in after this lambda is made but before the run starts.
        // Witness and waiter, at 1 and 2, are already blocked when the victim at 20 gets here.
        CallsTheKernelWhenUnwound guard{*witness, semaphore, &events};
        receive(any_signal);
    });
    *witness = spawn("witness", 1, [&events] {
        Signal* sig = receive(any_signal);
        events.push_back("witness got " + std::to_string(sig->sig_no));
        free_buf(&sig);
    });
    spawn("waiter", 2, [&events, semaphore] {
        wait_sem(semaphore);
        events.push_back("waiter woken");
    });
    return victim;
}

// The victim's send and semaphore signal make two processes ready that are more urgent than
// everyone else, yet they run only after the victim has unwound. They still precede the killer,
// which has priority 10.
TEST_F(KernelTest, AKilledProcessUnwindsThroughKernelCallsBeforeTheKillerGoesOn) {
    const PROCESS victim = start_victim_with_witnesses(events);
    spawn("killer", 10, [this, victim] {
        delay(1);
        kill_proc(victim);
        // The victim has ended by now, so this second kill adds no event: a process unwinds once.
        kill_proc(victim);
        note("killer goes on");
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"victim unwound", "witness got 7", "waiter woken", "killer goes on"}));
    EXPECT_EQ(host::buffer_leak_report(), "");
}

// With all three processes blocked the run ends in deadlock, and leaving the scope destroys the
// kernel, which unwinds the victim. Its send and signal no longer get the witness or the waiter to
// run, so one event remains.
TEST(KernelShutdownTest, ProcessesKilledAtShutdownUnwindThroughKernelCallsOnce) {
    std::vector<std::string> events;
    {
        host::Kernel kernel;
        start_victim_with_witnesses(events);
        EXPECT_EQ(kernel.run().outcome, host::RunOutcome::deadlock);
    }
    EXPECT_EQ(events, (Strings{"victim unwound"}));
}

// A lock on a semaphore of count 1, as the parameter store's: the holder
// count must never pass one. A gap gives the lock up for a while and takes it
// back when it closes, also when its process unwinds a kill.
struct LockSemaphore {
    SEMAPHORE* free = create_sem(1);
    int holders = 0;
    int most_holders = 0;
    void take() {
        wait_sem(free);
        most_holders = std::max(most_holders, ++holders);
    }
    // The holder is counted out before the signal, because a more urgent waiter can run inside
    // signal_sem and count itself in; the other order would show two holders where there is one.
    void give() {
        --holders;
        signal_sem(free);
    }
};

// Must be made by the process that holds the lock. The destructor waits for the lock again and
// then gives it up for good, so the owner must not give it once more.
struct LockGap {
    LockSemaphore* lock;
    std::vector<std::string>* events;
    explicit LockGap(LockSemaphore* l, std::vector<std::string>* e) : lock(l), events(e) { lock->give(); }
    ~LockGap() {
        lock->take();
        events->push_back("victim holds the lock again");
        lock->give();
    }
};

// The victim opens its gap and the holder takes the lock, so the killed victim finds no count as
// it unwinds and waits. Hence kill_proc returns with the victim still unwinding. The killer's
// signal then lets the holder give the lock up, and only that allows the victim to finish.
TEST_F(KernelTest, AKilledProcessWaitsForTheSemaphoreCountItTakesAsItUnwinds) {
    LockSemaphore lock;
    const PROCESS victim = spawn("victim", 5, [this, &lock] {
        lock.take();
        const LockGap gap(&lock, &events);
        receive(any_signal);
    });
    const PROCESS holder = spawn("holder", 6, [this, &lock] {
        lock.take();
        Signal* go_on = receive(any_signal);
        free_buf(&go_on);
        note("holder gives the lock up");
        lock.give();
    });
    spawn("killer", 7, [this, victim, holder] {
        kill_proc(victim);
        note("victim killed");
        Signal* go_on = alloc(sizeof(Signal), 1);
        send(&go_on, holder);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
    EXPECT_EQ(events, (Strings{"victim killed", "holder gives the lock up", "victim holds the lock again"}));
    // Two here would mean that the unwinding victim passed wait_sem without getting the count.
    EXPECT_EQ(lock.most_holders, 1);
    EXPECT_TRUE(errors.empty());
}

// At the system's end no process is left to give the lock up: the victim
// goes on unwinding without the count, and the kernel says so.
TEST(KernelShutdownTest, AnUnwindingProcessThatCanNeverHaveTheSemaphoreIsReported) {
    std::vector<std::string> events;
    std::vector<std::string> reports;
    {
        host::Kernel kernel;
        host::set_error_handler([&reports](const host::ErrorReport& report) {
            reports.push_back(report.text);
            return true;
        });
        // Made with count 0 and signalled by nobody, so the wait in the guard's destructor cannot
        // be met.
        SEMAPHORE* taken = create_sem(0);
        start(create_process(
            ProcessType::prioritized, "victim",
            [&events, taken] {
                struct RetakesWhenUnwound {
                    SEMAPHORE* semaphore;
                    std::vector<std::string>* events;
                    ~RetakesWhenUnwound() {
                        wait_sem(semaphore);
                        events->push_back("victim unwound");
                    }
                } guard{taken, &events};
                receive(any_signal);
            },
            4096, 5));
        EXPECT_EQ(kernel.run().outcome, host::RunOutcome::deadlock);
    }
    EXPECT_EQ(events, (Strings{"victim unwound"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("victim goes on unwinding without the semaphore's count"), std::string::npos)
        << reports[0];
}

// Every process runs on the thread inside run(), one at a time, and the host
// places that thread where it likes: the kernel sets no affinity.
TEST(KernelThreadTest, ProcessesRunOnTheThreadInsideRunWithItsAffinity) {
    cpu_set_t before;
    CPU_ZERO(&before);
    // A pid of 0 asks for the calling thread, the same one that goes on to call run().
    sched_getaffinity(0, sizeof before, &before);
    std::vector<std::thread::id> threads;
    std::vector<int> cpu_counts;
    {
        host::Kernel kernel;
        for (const char* name : {"first", "second"}) {
            start(create_process(
                ProcessType::prioritized, name,
                [&threads, &cpu_counts] {
                    cpu_set_t cpus;
                    CPU_ZERO(&cpus);
                    sched_getaffinity(0, sizeof cpus, &cpus);
                    threads.push_back(std::this_thread::get_id());
                    cpu_counts.push_back(CPU_COUNT(&cpus));
                    // Keeps the first process alive, blocked, while the second runs, so both exist
                    // on the one thread at the same time.
                    delay(1);
                },
                4096, 5));
        }
        kernel.run();
    }
    EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
    EXPECT_EQ(cpu_counts, (std::vector<int>{CPU_COUNT(&before), CPU_COUNT(&before)}));
}

// The program's address space in MiB.
std::size_t address_space_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives the value in kB after the seven characters of "VmSize:"; stoul skips
        // the blanks before it and stops at the unit. "VmSize:  204800 kB" gives 200.
        if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) / 1024;
    }
    return 0;
}

// Each process's stack is 1 MiB; kept, 200 of them would keep 200 MiB.
TEST_F(KernelTest, StacksOfEndedProcessesAreFreedAsTheSystemGoesOn) {
    spawn("creator", 10, [this] {
        const std::size_t before = address_space_mib();
        // At priority 5 each brief process runs to its end inside spawn, before the creator at 10
        // goes on, so the stacks can be freed one by one. Growth below 50 MiB leaves room for
        // other allocations yet stays far from 200.
        for (int i = 0; i < 200; ++i) spawn("brief", 5, [] {});
        EXPECT_LT(address_space_mib(), before + 50);
    });
    EXPECT_EQ(run().outcome, host::RunOutcome::all_ended);
}

TEST_F(KernelTest, HuntAnswersAtOnceOrWhenTheProcessIsCreated) {
    spawn("hunter", 5, [this] {
        PROCESS pid = no_process;
        Signal* hunt_signal = alloc(sizeof(Signal), 99);
        // No such process exists yet, so the kernel keeps the hunt signal, as the cleared pointer
        // shows, and sends it once the process is created.
        EXPECT_FALSE(hunt("server", 0, &pid, &hunt_signal));
        EXPECT_EQ(hunt_signal, nullptr);
        // Less urgent than the hunter, so it has not run and ended by the time of the second hunt,
        // which therefore finds it.
        spawn("server", 20, [] {});
        Signal* answer = receive(any_signal);
        EXPECT_EQ(answer->sig_no, 99u);
        EXPECT_TRUE(hunt("server", 0, &pid, nullptr));
        // The hunt signal arrives as if sent by the process that was found, which is how a hunter
        // learns the pid.
        EXPECT_EQ(sender(&answer), pid);
        note("found");
        free_buf(&answer);
    });
    run();
    EXPECT_EQ(events, (Strings{"found"}));
}

TEST_P(ClockModeTest, DeadlockIsReportedWithEveryProcessAndWhatItWaitsFor) {
    // The first element counts the signal numbers that follow: one, number 5. The report shows the
    // selection in hexadecimal as {0x5}.
    const SIGSELECT only_five[] = {1, 5};
    spawn("alpha", 5, [&] { receive(only_five); });
    // While beta sleeps, time can still make a process ready, so the run goes on. Once it has
    // stopped itself nobody is left to start it, and the run ends in deadlock.
    spawn("beta", 6, [] { delay(10); stop(current_process()); });
    const Deadline deadline(test_support::kPatience, "a run with nothing left to run");
    const host::RunResult result = run();
    ASSERT_EQ(result.outcome, host::RunOutcome::deadlock);
    EXPECT_NE(result.report.find("alpha"), std::string::npos);
    EXPECT_NE(result.report.find("receive {0x5}"), std::string::npos);
    EXPECT_NE(result.report.find("beta"), std::string::npos);
    EXPECT_NE(result.report.find("stopped"), std::string::npos);
}

// Runs the deadlock test once per clock mode, under names ending in Fast and RealTime.
INSTANTIATE_TEST_SUITE_P(BothClocks, ClockModeTest,
                         ::testing::Values(host::ClockMode::fast, host::ClockMode::real_time), clock_mode_name);

// The request itself returns and the caller keeps the CPU until it calls send. The receiver at 6
// is less urgent than busy at 5 and would not preempt it, so it is the exit request that keeps
// "not reached" from being noted.
TEST_F(KernelTest, ExitRequestEndsTheRunAtTheNextSchedulingDecision) {
    const PROCESS other = spawn("other", 6, [this] { note("other"); });
    spawn("busy", 5, [this, other] {
        host::request_exit(3);
        note("runs on to its next kernel call");
        Signal* sig = alloc(sizeof(Signal), 1);
        send(&sig, other);
        note("not reached");
    });
    const host::RunResult result = run();
    EXPECT_EQ(result.outcome, host::RunOutcome::exit_requested);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(events, (Strings{"runs on to its next kernel call"}));
}

}  // namespace
}  // namespace ose::testing
