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

enum class ClockMode {
    real_time,  // the virtual clock follows the wall clock
    fast,       // the virtual clock jumps to the next due timer when idle
};

struct KernelOptions {
    ClockMode clock = ClockMode::fast;
    // Host stack of every process thread; the firmware's own stack sizes
    // are far too small for host code, so they are only recorded.
    std::size_t host_stack_bytes = 1024 * 1024;
};

enum class RunOutcome {
    exit_requested,  // request_exit was called
    all_ended,       // no process is left
    deadlock,        // nothing can ever run again
    fatal_error,     // a fatal error was reported
};

struct RunResult {
    RunOutcome outcome;
    int exit_code;
    std::string report;  // deadlock or fatal-error description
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
// destroying it kills every remaining process.
class Kernel {
public:
    explicit Kernel(KernelOptions options = {});
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Runs the processes created so far (and those they create) until one of
    // the outcomes above. The calling thread is not a process; it serves the
    // idle path while the system runs.
    RunResult run();
};

// Ends run() with exit_requested. Safe from any process and from a host
// signal handler.
void request_exit(int exit_code);

// The virtual clock in microseconds since the kernel was constructed.
std::uint64_t now_us();

// Makes an interrupt or timer-interrupt process due. Callable from a process
// (a device model reacting to a register write) or from a host timer action.
void raise_interrupt(PROCESS interrupt_process);

// The running process has kept the CPU busy for `us` microseconds (a busy
// wait polling a clock). In fast mode the virtual clock moves on by that
// much; in real-time mode the wall clock already has. Interrupt and timer
// processes that fell due meanwhile run now, ahead of the caller, as the
// processor's interrupts break into a busy wait; device models' timer
// actions wait for the next idle moment.
void spend_us(std::uint64_t us);

// Raises every interrupt process created with this interrupt vector: the
// board's interrupt input wired to that vector became active.
void raise_vector(OSVECTOR vector);

// Runs `action` in the idle path once the virtual clock reaches `due_us`.
// The action runs while no process holds the CPU: it may raise interrupts,
// post to device models and add timers, but must not block. Answers a
// handle for cancel_timer.
using TimerAction = std::function<void()>;
std::uint64_t add_timer(std::uint64_t due_us, TimerAction action);
void cancel_timer(std::uint64_t handle);

// Blocks the calling process until `fd` is ready for `events` (poll flags)
// or the time-out passes; answers the ready events, 0 at the time-out.
// A negative time-out waits for ever.
short wait_fd(int fd, short events, std::int64_t timeout_ms);

// Raises `interrupt_process` whenever `fd` is ready for `events`, until
// unwatch_fd. Used by device models fed from host descriptors.
void watch_fd(int fd, short events, PROCESS interrupt_process);
void unwatch_fd(int fd);

void set_error_handler(ErrorHandler handler);

// What extend_pool and add_heap_memory were given, in call order.
struct MemoryExtension {
    enum class Kind { pool, heap } kind;
    PROCESS pool;  // the pool's process block; no_process for the heap
    std::uint32_t base;
    std::uint32_t size;
};
std::vector<MemoryExtension> memory_extensions();

// One line per process: name, id, priority, state and what it waits for.
std::string process_report();

// Signal buffers still owned by a process or in a queue.
std::string buffer_leak_report();

}  // namespace ose::host
