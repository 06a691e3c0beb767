#pragma once
// Shared state of the kernel stand-in. Everything here is guarded by
// System::mutex; the process that holds the CPU token (System::running) is the
// only one running firmware code, and the host's own context inside
// Kernel::run() holds the token whenever System::running is null (the idle
// path).

#include <poll.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ose/descriptor_set.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "platform/ose/process_stacks.h"

namespace ose::detail {

// The kernel's lock. The thread that runs the processes takes it at every
// kernel call, dozens of times a tick, and all but never finds it taken: a
// flag it sets and clears costs that thread less than a mutex. Another host
// thread that finds it taken (a test's helper, a host action's peer) yields
// the processor until it is free; the kernel never waits for the host with
// it taken.
class KernelMutex {
public:
    void lock() {
        while (taken_.exchange(true, std::memory_order_acquire)) {
            while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    bool try_lock() { return !taken_.exchange(true, std::memory_order_acquire); }
    void unlock() { taken_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken_{false};
};

// Thrown on a killed process's stack to unwind it; never escapes.
struct ProcessKilled {};

enum class RunState { created, ready, running, blocked, ended };

enum class WaitKind {
    none,
    receive,
    semaphore,
    fast_semaphore,
    delay,
    descriptor,
    interrupt,  // an interrupt process between invocations
    halted,     // stopped for good after a fatal error
};

struct alignas(16) Buffer {
    PROCESS owner = no_process;
    PROCESS sender = no_process;
    PROCESS addressee = no_process;
    OSBUFSIZE size = 0;
    // In the kernel's hands: in a process's queue or held by a pending hunt.
    bool queued = false;
    Buffer* next_queued = nullptr;
    Signal* signal() { return reinterpret_cast<Signal*>(this + 1); }
    const Signal* signal() const { return reinterpret_cast<const Signal*>(this + 1); }
    static Buffer* of(Signal* sig) { return reinterpret_cast<Buffer*>(sig) - 1; }
};

// A process's signal queue in arrival order, linked through the buffers.
class SignalQueue {
public:
    void push_back(Buffer* buffer);
    // Takes out the oldest buffer that `wanted` accepts, or answers nullptr.
    template <typename Wanted>
    Buffer* take_first(Wanted wanted) {
        for (Buffer** link = &head_; *link != nullptr; link = &(*link)->next_queued) {
            Buffer* buffer = *link;
            if (!wanted(buffer)) continue;
            *link = buffer->next_queued;
            if (tail_ == &buffer->next_queued) tail_ = link;
            buffer->next_queued = nullptr;
            return buffer;
        }
        return nullptr;
    }
    void clear() {
        head_ = nullptr;
        tail_ = &head_;
    }
    template <typename Visit>
    void for_each(Visit visit) const {
        for (const Buffer* buffer = head_; buffer != nullptr; buffer = buffer->next_queued) visit(buffer);
    }

private:
    Buffer* head_ = nullptr;
    Buffer** tail_ = &head_;
};

// Freed signal buffers, kept by size class for the next allocation as the
// board's pools keep theirs: the host's allocator costs more per signal than
// all the kernel's own work, most of all under AddressSanitizer, which gives
// every allocation fresh memory. A kept buffer is unusable memory to the
// sanitizer until it is handed out again.
class BufferPool {
public:
    BufferPool() = default;
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Memory for a buffer whose signal has `payload` bytes.
    void* take(std::size_t payload);
    // The memory of a destroyed buffer whose signal had `payload` bytes.
    void give(void* memory, std::size_t payload);

private:
    static constexpr std::size_t smallest_class_bytes = 32;
    static constexpr std::size_t classes = 16;  // up to 1 MiB of signal
    static constexpr std::size_t kept_per_class = 64;
    std::array<std::vector<void*>, classes> kept_;
};

struct Process;

// A queue of processes linked through the processes themselves: adding,
// removing and finding the first take constant time. A process is in at most
// one queue at a time: a ready queue, the due interrupt processes, the
// unwinding processes, a semaphore's waiters or the descriptor waiters.
class ProcessQueue {
public:
    bool empty() const { return head_ == nullptr; }
    Process* front() const { return head_; }
    void push_back(Process* p);
    void push_front(Process* p);
    // Takes `p` out of whatever queue holds it, if any.
    static void remove(Process* p);
    template <typename Visit>
    void for_each(Visit visit) const;
    // Counts every process that came or went: the same count, the same queue.
    std::uint64_t changes() const { return changes_; }

private:
    Process* head_ = nullptr;
    Process* tail_ = nullptr;
    std::uint64_t changes_ = 0;
};

// Queues by rank, 0 the most urgent, with a bitmap of the ranks that may hold
// a process, so that the most urgent process is found in constant time.
template <std::size_t Ranks>
class RankedQueues {
    static_assert(Ranks <= 64);

public:
    void push_back(Process* p, std::size_t rank) {
        queues_[rank].push_back(p);
        occupied_ |= std::uint64_t{1} << rank;
    }
    void push_front(Process* p, std::size_t rank) {
        queues_[rank].push_front(p);
        occupied_ |= std::uint64_t{1} << rank;
    }
    // Bits of ranks that emptied through ProcessQueue::remove are cleared
    // here, when they are first found empty.
    Process* first() {
        while (occupied_ != 0) {
            const auto rank = static_cast<std::size_t>(std::countr_zero(occupied_));
            if (!queues_[rank].empty()) return queues_[rank].front();
            occupied_ &= ~(std::uint64_t{1} << rank);
        }
        return nullptr;
    }

private:
    std::array<ProcessQueue, Ranks> queues_{};
    std::uint64_t occupied_ = 0;
};

struct Process {
    PROCESS id = no_process;
    std::string name;
    ProcessType type = ProcessType::prioritized;
    OSPRIORITY priority = 0;
    OSTIME period_ms = 0;
    OSVECTOR vector = 0;  // interrupt processes: the vector that raises them
    ProcessEntry entry;
    ProcessStack stack;
    Context context;

    RunState state = RunState::created;
    WaitKind wait = WaitKind::none;
    // The clock as the kernel last read it when the process began to wait or
    // took the CPU: how long it has stood so, for the process report.
    std::uint64_t state_since_us = 0;
    int stop_count = 1;  // processes are created stopped
    bool killed = false;
    bool unwinding = false;  // ProcessKilled is on its way up the stack
    bool has_run = false;
    bool interrupts_enabled = true;
    // Made ready by an invocation of a timer interrupt process, as the
    // consumer of a tick is: the deadlock watchdog counts its run as the
    // tick's, not as progress.
    bool serves_tick = false;

    // The queue this process is in, and its neighbours there.
    ProcessQueue* queue = nullptr;
    Process* previous = nullptr;
    Process* next = nullptr;

    SignalQueue signals;
    const SIGSELECT* selection = nullptr;  // the waiting receive's own list
    PROCESS selection_from = no_process;
    Buffer* received = nullptr;

    std::uint64_t wait_timer = 0;
    bool timed_out = false;
    OSFSEMVAL fast_semaphore = 0;
    int stack_error_number = 0;
    int fd = -1;
    short fd_events = 0;
    short fd_ready = 0;
    bool fd_is_connection = false;
    bool fd_when_idle = false;  // woken only by the idle path's poll

    // Interrupt processes: invocations owed to the source (each timer period
    // counts; a raised source counts once until it is served) and to signals.
    std::uint32_t pending_sources = 0;
    std::uint32_t signal_wakeups = 0;
    bool invoked_by_signal = false;
    std::uint64_t period_timer = 0;

    bool is_interrupt() const {
        return type == ProcessType::interrupt || type == ProcessType::timer_interrupt;
    }
    // Background processes rank below every prioritised process.
    std::size_t rank() const { return type == ProcessType::background ? lowest_priority + 1u : priority; }
    // An interrupt process parked between invocations runs no code of its
    // own when it is ended, and neither does a process that never ran.
    bool has_frames_to_unwind() const {
        return has_run && !(is_interrupt() && wait == WaitKind::interrupt);
    }
};

template <typename Visit>
void ProcessQueue::for_each(Visit visit) const {
    for (Process* p = head_; p != nullptr; p = p->next) visit(p);
}

struct Semaphore {
    OSSEMVAL count = 0;
    ProcessQueue waiters;
};

enum class TimerKind { wake_process, periodic_interrupt, host_action };

struct Timer {
    std::uint64_t id;
    TimerKind kind;
    Process* process;
    std::uint64_t period_us;
    host::TimerAction action;
    // From its start to when it is due (set by start_timer).
    std::uint64_t length_us = 0;
    host::HostWake wake = host::HostWake::on_time;
};

struct PendingHunt {
    std::string name;
    PROCESS hunter;
    Buffer* signal;
};

// One interrupt process's watch on a host descriptor; several processes may
// watch the same descriptor, each for its own events.
struct WatchedDescriptor {
    int fd;
    short events;
    PROCESS interrupt_process;
    bool is_connection;
};

// What stands behind an entry of the idle path's poll set: a process waiting
// on the descriptor, or an interrupt process watching it.
struct PollTarget {
    Process* waiter;
    PROCESS watcher;
    bool when_idle;  // the waiter takes its input only when nothing else can run
};

// While processes keep the CPU busy, the host descriptors are looked at
// after this many kernel calls that leave the caller running, or this much
// virtual time, at the latest.
inline constexpr std::uint32_t host_look_calls = 64;
inline constexpr std::uint64_t host_look_interval_us = 1000;

// Real-time mode: how much further than at the host's wake the clock may
// fall behind the wall clock while it serves, one after the other at their
// own times, the timers that came due while the host slept (see clock_now).
inline constexpr std::uint64_t most_catch_up_lag_us = 20'000;

struct System {
    explicit System(host::KernelOptions opts);
    ~System();

    host::KernelOptions options;
    KernelMutex mutex;
    Process* running = nullptr;
    Context host;                // the idle path's, inside Kernel::run()
    Context* current = &host;    // the context whose stack runs

    std::map<PROCESS, std::unique_ptr<Process>> processes;
    // Interrupt processes in the order they were made: those that a vector
    // raises, and the timer interrupt processes, whose shortest period is
    // the tick (see host_wake_due).
    std::vector<Process*> vectored;
    std::vector<Process*> timer_interrupts;
    std::vector<std::unique_ptr<Process>> ended;  // stacks still to be freed
    PROCESS next_pid = 0x10001;
    RankedQueues<lowest_priority + 2> ready;          // priorities, then background
    RankedQueues<lowest_priority + 1> due_interrupts;  // by priority
    ProcessQueue unwinding;                            // killed, with code to unwind
    ProcessQueue descriptor_waiters;
    // Hand-overs the deadlock watchdog counts as progress: to processes that
    // are neither interrupt processes nor serving the tick.
    std::uint64_t progress_runs = 0;

    std::unordered_set<Buffer*> buffers;
    // Nodes of `buffers` kept for reuse, which spares an allocation per signal.
    std::vector<std::unordered_set<Buffer*>::node_type> spare_buffer_nodes;
    BufferPool buffer_pool;
    unsigned exhausted_allocations = 0;  // try_alloc calls still to find no buffer
    std::unordered_map<SEMAPHORE*, std::unique_ptr<Semaphore>> semaphores;
    std::vector<PendingHunt> hunts;

    using TimerTable = std::multimap<std::uint64_t, Timer>;
    using TimerIndex = std::unordered_map<std::uint64_t, TimerTable::iterator>;
    TimerTable timers;
    TimerIndex timer_index;
    // Nodes of both kept for the next timer: a tick's timer and every wait
    // with a time-out would otherwise cost allocations.
    std::vector<TimerTable::node_type> spare_timer_nodes;
    std::vector<TimerIndex::node_type> spare_index_nodes;
    std::uint64_t next_timer_id = 1;
    std::uint64_t virtual_now = 0;
    std::int64_t wall_epoch_ns = 0;
    // Real-time mode: the host slept past a due timer to wake with the tick,
    // and the clock catches up with the wall clock timer by timer.
    bool catching_up = false;
    std::uint64_t catch_up_lag_us = 0;  // the most the clock may trail then
    std::uint64_t wall_read_us = 0;     // the wall clock as clock_now last read it

    host::QuietTicks quiet_ticks;  // see host::set_quiet_ticks

    std::vector<WatchedDescriptor> watched;
    std::uint64_t watch_changes = 0;  // counts every change of `watched`
    std::vector<host::MemoryExtension> memory_extensions;
    int wake_pipe[2] = {-1, -1};
    // Each waiter's and watcher's descriptor and events, and who stands
    // behind each entry; the descriptors, each once for all its events, are
    // what the host holds in `descriptors`.
    std::vector<pollfd> poll_set;
    std::vector<PollTarget> poll_targets;
    std::vector<pollfd> wanted_descriptors;
    DescriptorSet descriptors;
    // The changes of the waiters and watches the poll set was collected at:
    // while they stand, so does the set.
    std::uint64_t collected_waiter_changes = ~std::uint64_t{0};
    std::uint64_t collected_watch_changes = 0;
    // Since the descriptors were last polled (see look_at_host_events).
    std::uint32_t calls_since_poll = 0;
    std::uint64_t last_poll_us = 0;

    // The deadlock watchdog: when it last saw progress_runs grow.
    std::uint64_t watched_runs = 0;
    std::uint64_t last_progress_us = 0;

    bool exit_requested = false;
    std::atomic<bool> host_exit{false};  // set by request_exit, any thread or handler
    std::atomic<int> host_exit_code{0};
    int exit_code = 0;
    bool fatal = false;
    std::string fatal_report;
    host::ErrorHandler error_handler;
    std::vector<std::function<void()>> end_actions;
};

extern System* the_system;
// The process whose kernel call runs on this thread; none on any other host
// thread. The kernel is linked into programs only, so the variable sits at a
// fixed place in the thread's block (the initial-exec model's access through
// the GOT, which the linker rewrites, defeats the sanitizer's check of the
// address when the kernel is optimised).
extern thread_local Process* self __attribute__((tls_model("local-exec")));

// Ends the program: a kernel call came while no kernel exists.
[[noreturn]] void no_kernel();
// Inline: every kernel call asks for it, most several times.
inline System& system() {
    if (the_system == nullptr) no_kernel();
    return *the_system;
}
using Lock = std::unique_lock<KernelMutex>;

// Scheduling (processes.cpp).
Process* find_process(PROCESS pid);
Process& require_process(Lock& lock, const char* call);
// Inline too: every scheduling decision asks it.
inline bool shutting_down() {
    System& s = system();
    if (s.host_exit.load(std::memory_order_acquire) && !s.exit_requested) {
        s.exit_requested = true;
        s.exit_code = s.host_exit_code.load(std::memory_order_relaxed);
    }
    return s.exit_requested || s.fatal;
}
void make_ready(Process* p);
void make_due(Process* p);
void raise_source(Process* p);
Process* pick_next(const Process* current);
void pass_token(Lock& lock, Process* next);
void switch_away(Lock& lock, Process* me);
// Whether the due timers are judged by a fresh reading of the clock, or by
// the one the kernel call has just made.
enum class ClockReading { take, in_hand };
void reschedule(Lock& lock, ClockReading reading = ClockReading::take);
void preempt_if_needed(Lock& lock);
// Blocks the caller in `kind`, in `wait_queue` when given, for at most
// `timeout_us` (negative: no time-out). A killed process does not wait: the
// call returns at once as at a time-out; only a semaphore wait waits for its
// count even then, so that no lock admits two holders.
void block(Lock& lock, Process* me, WaitKind kind, std::int64_t timeout_us, ProcessQueue* wait_queue = nullptr);
void wake(Process* p);
void reap_ended(Lock& lock);
void fatal_error(Lock& lock, const std::string& text);
// Reports a misuse the kernel detected and ends the system; never returns.
[[noreturn]] void kernel_fault(Lock& lock, const std::string& text);
std::string describe_processes();

// Signals (signals.cpp).
// Answers the buffer behind a signal pointer the caller must own; anything
// else is a fatal error.
Buffer* owned_buffer(Lock& lock, Signal** sig, const char* call);
void deliver(Buffer* buffer, PROCESS to);
void free_owned_by(PROCESS pid);
void free_buffer(Buffer* buffer);

// Time (time_and_idle.cpp).
std::uint64_t clock_now();
std::uint64_t start_timer(std::uint64_t due_us, Timer timer);
void stop_timer(std::uint64_t& id);
void fire_due_timers(Lock& lock, ClockReading reading = ClockReading::take);
// In a kernel call that leaves the caller running: polls the host
// descriptors, now and then, without waiting.
void look_at_host_events(Lock& lock);

}  // namespace ose::detail
