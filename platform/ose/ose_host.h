#pragma once
// The host side of the kernel stand-in: creating and running a system, the
// simulated interrupt sources and timers that device models use, waiting for
// host descriptors, and the reports a test or the program reads afterwards.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ose.h"

namespace ose::host {

// In both modes every scheduling decision (each kernel call that can make a
// process ready or block the caller, and the idle path) first fires the
// timers that are due by the virtual clock, in the order they fell due; a
// process that runs without kernel calls is not interrupted.
enum class ClockMode {
    real_time,  // the virtual clock follows the wall clock
    // The virtual clock jumps to the next due timer when nothing is ready.
    // While a host connection is open (a process waits on, or an interrupt
    // process watches, a connected socket or a terminal), it follows the
    // wall clock instead, never faster, up to the next due timer: a peer that
    // answers promptly is never outrun by the program's own time-outs.
    fast,
};

struct KernelOptions {
    ClockMode clock = ClockMode::fast;
    // Host stack of every process; the firmware's own stack sizes are far
    // too small for host code, so they are only recorded.
    std::size_t host_stack_bytes = 1024 * 1024;
    // The deadlock watchdog, for systems driven by a periodic interrupt (a
    // tick keeps them busy for ever): when for this much virtual time no
    // process has run but interrupt processes and the tick's consumers
    // (processes made ready by a timer interrupt process's invocation),
    // while some process waits for another (a receive, a semaphore or a fast
    // semaphore), run() ends with a deadlock report. 0 turns it off.
    std::uint64_t deadlock_watchdog_us = 0;
};

enum class RunOutcome {
    exit_requested,  // request_exit was called
    all_ended,       // no process is left
    deadlock,        // nothing can ever run again, or the watchdog saw none run
    fatal_error,     // a fatal error was reported
};

struct RunResult {
    RunOutcome outcome;
    int exit_code;
    std::string report;  // deadlock or fatal-error description: who waits for what
};

struct ErrorReport {
    OSERRCODE code;
    OSERRCODE extra;
    bool has_extra;
    PROCESS process;
    std::string process_name;
    std::string text;  // what the kernel itself detected, if it reported
};

// Answers true when the error was handled; a fatal error ends the system
// whatever the answer.
using ErrorHandler = std::function<bool(const ErrorReport&)>;

// One system at a time. Constructing it makes the kernel calls available;
// destroying it kills every remaining process. Every process runs on a stack
// of its own, all of them on the host thread inside run(), one at a time;
// the stacks of processes that have ended are freed as the system goes on.
class Kernel {
public:
    explicit Kernel(KernelOptions options = {});
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Runs the processes created so far (and those they create) until one of
    // the outcomes above, on the calling thread, which serves the idle path
    // between them. After an exit request every process has unwound when it
    // returns.
    RunResult run();
};

// Ends run() with exit_requested at the next scheduling decision: a process
// that calls it runs on to its next kernel call that can switch processes.
// Async-signal-safe: callable from any thread and from a host signal handler.
void request_exit(int exit_code);

// The virtual clock in microseconds since the kernel was constructed.
std::uint64_t now_us();

// Makes an interrupt or timer-interrupt process due. Callable from a process
// (a device model reacting to a register write) or from a host timer action.
void raise_interrupt(PROCESS interrupt_process);

// The running process has kept the CPU busy for `us` microseconds (a busy
// wait polling a clock). In fast mode the virtual clock moves on by that
// much; in real-time mode the wall clock already has. It is a scheduling
// decision: what fell due meanwhile fires, and interrupt processes run now,
// ahead of the caller, as the processor's interrupts break into a busy wait.
void spend_us(std::uint64_t us);
// The clock as now_us reads it, and then spend_us: one kernel call for a
// busy wait's every reading of the clock.
std::uint64_t now_then_spend_us(std::uint64_t us);
// A busy wait until the clock reads `until_us`, before the caller reads the
// clock to see it ended. In real-time mode the host sleeps meanwhile rather
// than spin: the interrupts that fall due before then still break in at
// their time, ahead of the caller, and a process they make ready that
// outranks it runs. In fast mode, and while the clock catches up with the
// wall clock, it returns at once: the busy wait's readings of the clock
// move it on.
void busy_wait_until(std::uint64_t until_us);

// The host's memory never runs out: the next `allocations` calls of
// try_alloc find the signal pool exhausted, as the board's pools can be.
void exhaust_signal_pool(unsigned allocations);

// The consumer of the tick (the periodic interrupt of the shortest period)
// answers how many of the coming ticks, from the next one on, bring it no
// work: ticks at which nothing it serves falls due. In real-time mode the
// host sleeps through those when nothing else is due by them (a tick that
// brings work waits, as a timer of a tick or more does, for a wake within
// the tick after it: see add_timer); they are still served, each at its own
// time and in order, as soon as the host wakes, and before any host input
// that woke it. The answer is asked in the idle path,
// as the host, while no process runs: it must not make kernel calls, and it
// must not change while processes wait but through a kernel call or
// wake_host. None (the default) has the host wake for every tick.
using QuietTicks = std::function<std::uint64_t()>;
void set_quiet_ticks(QuietTicks quiet_ticks);

// Wakes the host from its sleep at once, so that it asks the tick's
// consumer again (see set_quiet_ticks). Async-signal-safe, like
// request_exit.
void wake_host();

// Raises every interrupt process created with this interrupt vector: the
// board's interrupt input wired to that vector became active.
void raise_vector(OSVECTOR vector);

// Runs `action` at the first scheduling decision at which the virtual clock
// has reached `due_us`: in the idle path, or inside the kernel call of the
// process that holds the CPU, as the host rather than as that process. It may
// raise interrupts (they run once it is done), post to device models and add
// timers, but must not block. Answers a handle for cancel_timer.
//
// In real-time mode the host wakes for a timer on time, unless the timer
// lasts a tick (the shortest periodic interrupt) or more: then it wakes with
// the tick that comes due at or after it, or when the host wakes anyway
// within the tick after that, with that wake. A device whose timing no host
// peer watches to the millisecond (the front panel's serial link) asks to
// wait for the tick however short its timers are. Either way the action runs
// at its own virtual time.
enum class HostWake { on_time, with_tick };
using TimerAction = std::function<void()>;
std::uint64_t add_timer(std::uint64_t due_us, TimerAction action, HostWake wake = HostWake::on_time);
void cancel_timer(std::uint64_t handle);

// Blocks the calling process until `fd` is ready for `events` (poll flags)
// or the time-out passes; answers the ready events (only those asked for,
// and POLLERR, POLLHUP or POLLNVAL), 0 at the time-out. A negative time-out
// waits for ever.
short wait_fd(int fd, short events, std::int64_t timeout_ms);
// As wait_fd, for a reader whose peer may keep it busy for ever (a client
// that never stops sending): the wait ends once `fd` is ready and no process
// can run, so that the reader takes only the time the others leave, however
// urgent it is.
short wait_fd_when_idle(int fd, short events, std::int64_t timeout_ms);
// Blocks the calling process until no other process can run: for a process
// with work of its own that must take only the time the others leave (a
// reader with input in hand from a client that never stops sending).
void wait_until_idle();
// As wait_fd without a time-out, for input that may never come and that
// nothing waits on with a time-out (a terminal the program serves): the wait
// does not hold the fast clock to the wall clock.
short wait_input(int fd, short events);

// Raises `interrupt_process` whenever `fd` is ready for `events`, until
// unwatch_fd. Used by device models fed from host descriptors. Several
// interrupt processes may watch one descriptor, each for its own events;
// watching again replaces the process's own watch. unwatch_fd ends every
// watch on the descriptor.
void watch_fd(int fd, short events, PROCESS interrupt_process);
void unwatch_fd(int fd);

// `fd`, which a process may wait on or watch, is about to be closed: the
// kernel lets go of it while the number still names its file, and a wait
// on it then ends with POLLNVAL. A descriptor closed without it is set
// right within a second.
void closing_fd(int fd);

void set_error_handler(ErrorHandler handler);

// The internet stack's error number, which the stack keeps for each process:
// the calling process's own (0 when it is created), or outside a process the
// calling host thread's.
int& stack_error_number();

// Runs `action` when the system ends (its Kernel is destroyed), after every
// process has been killed: for a layer that holds host resources on behalf
// of the system's processes, such as their sockets. Without a system it
// does nothing.
void at_system_end(std::function<void()> action);

// What extend_pool and add_heap_memory were given, in call order.
struct MemoryExtension {
    enum class Kind { pool, heap } kind;
    PROCESS pool;  // the pool's process block; no_process for the heap
    std::uint32_t base;
    std::uint32_t size;
};
std::vector<MemoryExtension> memory_extensions();

// One line per process: name, id, priority, state, what it waits for and
// since when, and the signals in its queue that no receive has taken.
std::string process_report();

// Until the system ends, whenever the host signal `signal_number` reaches
// the program, writes `heading`, the kernel's clock and the process report
// to `fd`: a look at what every process waits for while the system runs on.
// A host thread of its own writes it, so it comes even while a process keeps
// the CPU without kernel calls. At the system's end the signal is ignored.
void report_processes_on_signal(int signal_number, int fd, const std::string& heading);

// Signal buffers still owned by a process or in a queue.
std::string buffer_leak_report();

}  // namespace ose::host
