#pragma once
// Shared state of the kernel stand-in. Everything here is guarded by
// System::mutex; the process that holds the CPU token (System::running) is the
// only one running firmware code, and the host thread inside Kernel::run()
// holds the token whenever System::running is null (the idle path).

#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace ose::detail {

// Thrown inside a killed process's thread to unwind it; never escapes.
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
    bool queued = false;
    Signal* signal() { return reinterpret_cast<Signal*>(this + 1); }
    static Buffer* of(Signal* sig) { return reinterpret_cast<Buffer*>(sig) - 1; }
};

struct Process {
    PROCESS id = no_process;
    std::string name;
    ProcessType type = ProcessType::prioritized;
    OSPRIORITY priority = 0;
    OSTIME period_ms = 0;
    OSVECTOR vector = 0;  // interrupt processes: the vector that raises them
    ProcessEntry entry;
    pthread_t thread{};
    std::condition_variable cpu_granted;

    RunState state = RunState::created;
    WaitKind wait = WaitKind::none;
    int stop_count = 1;  // processes are created stopped
    bool killed = false;
    bool has_run = false;
    bool interrupts_enabled = true;

    std::deque<Buffer*> queue;
    std::vector<SIGSELECT> selection;
    PROCESS selection_from = no_process;
    Buffer* received = nullptr;

    std::uint64_t wait_timer = 0;
    bool timed_out = false;
    OSFSEMVAL fast_semaphore = 0;
    int fd = -1;
    short fd_events = 0;
    short fd_ready = 0;

    // Interrupt processes.
    bool source_pending = false;
    std::uint32_t signal_wakeups = 0;
    bool invoked_by_signal = false;
    std::uint64_t period_timer = 0;

    bool is_interrupt() const {
        return type == ProcessType::interrupt || type == ProcessType::timer_interrupt;
    }
    // Background processes rank below every prioritised process.
    int rank() const { return type == ProcessType::background ? lowest_priority + 1 : priority; }
    bool interrupt_due() const {
        return is_interrupt() && stop_count == 0 && !killed && state == RunState::blocked &&
               (source_pending || signal_wakeups > 0);
    }
};

struct Semaphore {
    OSSEMVAL count = 0;
    std::deque<Process*> waiters;
};

enum class TimerKind { wake_process, periodic_interrupt, host_action };

struct Timer {
    std::uint64_t id;
    TimerKind kind;
    Process* process;
    std::uint64_t period_us;
    host::TimerAction action;
};

struct PendingHunt {
    std::string name;
    PROCESS hunter;
    Buffer* signal;
};

struct WatchedDescriptor {
    short events;
    PROCESS interrupt_process;
};

struct System {
    explicit System(host::KernelOptions opts);
    ~System();

    host::KernelOptions options;
    std::mutex mutex;
    std::condition_variable idle_granted;
    Process* running = nullptr;

    std::map<PROCESS, std::unique_ptr<Process>> processes;
    std::vector<std::unique_ptr<Process>> ended;  // threads still to be joined
    PROCESS next_pid = 0x10001;
    std::array<std::deque<Process*>, lowest_priority + 2> ready;

    std::unordered_set<Buffer*> buffers;
    std::unordered_map<SEMAPHORE*, std::unique_ptr<Semaphore>> semaphores;
    std::vector<PendingHunt> hunts;

    std::multimap<std::uint64_t, Timer> timers;
    std::unordered_map<std::uint64_t, std::multimap<std::uint64_t, Timer>::iterator> timer_index;
    std::uint64_t next_timer_id = 1;
    std::uint64_t virtual_now = 0;
    std::int64_t wall_epoch_ns = 0;

    std::unordered_map<int, WatchedDescriptor> watched;
    std::vector<host::MemoryExtension> memory_extensions;
    int wake_pipe[2] = {-1, -1};

    bool exit_requested = false;
    std::atomic<bool> host_exit{false};  // set from host signal handlers
    std::atomic<int> host_exit_code{0};
    int exit_code = 0;
    bool fatal = false;
    std::string fatal_report;
    host::ErrorHandler error_handler;
};

extern System* the_system;
extern thread_local Process* self;

System& system();
using Lock = std::unique_lock<std::mutex>;

// Scheduling (processes.cpp).
Process* find_process(PROCESS pid);
Process& require_process(Lock& lock, const char* call);
void make_ready(Process* p);
Process* pick_next(const Process* current);
void hand_over(Process* next);
void switch_away(Lock& lock, Process* me);
void reschedule(Lock& lock);
void block(Lock& lock, Process* me, WaitKind kind, std::int64_t timeout_us);
void wake(Process* p);
void fatal_error(Lock& lock, const std::string& text);
// Reports a misuse the kernel detected and ends the system; never returns.
[[noreturn]] void kernel_fault(Lock& lock, const std::string& text);
std::string describe_processes();

// Signals (signals.cpp).
void deliver(Buffer* buffer, PROCESS to);
void free_owned_by(PROCESS pid);
void free_buffer(Buffer* buffer);

// Time (time_and_idle.cpp).
std::uint64_t clock_now();
std::uint64_t start_timer(std::uint64_t due_us, Timer timer);
void stop_timer(std::uint64_t id);
void fire_due_timers(Lock& lock, bool host_actions);

// Semaphores (semaphores.cpp).
void forget_waiter(Process* p);

}  // namespace ose::detail
