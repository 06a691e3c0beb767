// Processes and the CPU token: creation, start and stop, killing and
// reaping, the scheduling decision, the hand-over from one process's stack to
// the next, and the kernel's error reporting.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <thread>

#include "platform/ose/kernel_state.h"

namespace ose::detail {

System* the_system = nullptr;
thread_local Process* self __attribute__((tls_model("local-exec"))) = nullptr;

void no_kernel() {
    std::fputs("kernel call without a kernel\n", stderr);
    std::abort();
}

Process* find_process(PROCESS pid) {
    auto it = system().processes.find(pid);
    return it == system().processes.end() ? nullptr : it->second.get();
}

Process& require_process(Lock& lock, const char* call) {
    if (self == nullptr) kernel_fault(lock, std::string(call) + " called outside a process");
    return *self;
}

// --- Queues ---

void ProcessQueue::push_back(Process* p) {
    ++changes_;
    p->queue = this;
    p->previous = tail_;
    p->next = nullptr;
    (tail_ != nullptr ? tail_->next : head_) = p;
    tail_ = p;
}

void ProcessQueue::push_front(Process* p) {
    ++changes_;
    p->queue = this;
    p->previous = nullptr;
    p->next = head_;
    (head_ != nullptr ? head_->previous : tail_) = p;
    head_ = p;
}

void ProcessQueue::remove(Process* p) {
    ProcessQueue* queue = p->queue;
    if (queue == nullptr) return;
    ++queue->changes_;
    (p->previous != nullptr ? p->previous->next : queue->head_) = p->next;
    (p->next != nullptr ? p->next->previous : queue->tail_) = p->previous;
    p->queue = nullptr;
    p->previous = nullptr;
    p->next = nullptr;
}

namespace {

bool interrupts_allowed(const Process* current) {
    return current == nullptr || (!current->is_interrupt() && current->interrupts_enabled);
}

// Whether `next`, which the scheduler picked, takes the CPU from the running
// process `me`. Interrupt processes always do; a process unwinding a kill
// gives way only to them.
bool outranks(const Process* next, const Process* me) {
    if (next->is_interrupt()) return true;
    if (me->killed) return false;
    return next->killed || next->rank() < me->rank();
}

// Starts to unwind the calling process's stack, once, when it was killed.
void unwind_if_killed(Process* me) {
    if (!me->killed || me->unwinding) return;
    me->unwinding = true;
    throw ProcessKilled{};
}

void requeue_preempted(Process* me) {
    me->state = RunState::ready;
    if (me->killed) {
        system().unwinding.push_front(me);
    } else {
        system().ready.push_front(me, me->rank());
    }
}

// Makes `next` (or, when null, the host's context) the one that runs, and
// answers its context.
Context& hand_cpu_to(Process* next) {
    System& s = system();
    s.running = next;
    if (next != nullptr) {
        ProcessQueue::remove(next);
        next->state = RunState::running;
        next->state_since_us = s.virtual_now;
        if (!next->is_interrupt() && !next->serves_tick) ++s.progress_runs;
    }
    s.current = next != nullptr ? &next->context : &s.host;
    return *s.current;
}

// Takes the mutex back once this process has the CPU again; a killed process
// starts to unwind.
void await_cpu(Lock& lock, Process* me) {
    lock.lock();
    unwind_if_killed(me);
}

// Destroys the entry of a process whose stack will not run again, with the
// mutex released: what the entry holds may make kernel calls as it goes.
void discard_entry(Lock& lock, ProcessEntry entry) {
    lock.unlock();
    entry = nullptr;
    lock.lock();
}

// The bookkeeping of a process that has ended: it leaves every queue, timer,
// watch and hunt, its buffers are freed, and its stack waits to be freed.
void retire(Process* p) {
    System& s = system();
    p->state = RunState::ended;
    ProcessQueue::remove(p);
    stop_timer(p->wait_timer);
    stop_timer(p->period_timer);
    std::erase_if(s.watched, [p](const WatchedDescriptor& watch) { return watch.interrupt_process == p->id; });
    ++s.watch_changes;
    std::erase(s.vectored, p);
    std::erase(s.timer_interrupts, p);
    std::erase_if(s.hunts, [p](const PendingHunt& hunt) { return hunt.hunter == p->id; });
    free_owned_by(p->id);
    auto node = s.processes.extract(p->id);
    if (!node.empty()) s.ended.push_back(std::move(node.mapped()));
}

[[noreturn]] void end_process(Lock& lock, Process* me) {
    retire(me);
    fire_due_timers(lock);
    Context& from = *system().current;
    Context& to = hand_cpu_to(pick_next(nullptr));
    lock.unlock();
    leave_context(from, to);
}

// Marks `p` killed. A process with code of its own on its stack unwinds it
// when the scheduler next picks it, ahead of every process that is not an
// interrupt process; any other is ended here, and its stack never runs again.
// The running process itself, killed by a host action inside one of its
// kernel calls, starts to unwind when that call next decides whether it
// gives way.
void kill(Lock& lock, Process* p) {
    if (p->killed) return;
    p->killed = true;
    if (p->state == RunState::running) return;
    if (!p->has_frames_to_unwind()) {
        ProcessEntry entry = std::move(p->entry);
        retire(p);
        discard_entry(lock, std::move(entry));
        return;
    }
    ProcessQueue::remove(p);
    stop_timer(p->wait_timer);
    stop_timer(p->period_timer);
    p->wait = WaitKind::none;
    p->state = RunState::ready;
    system().unwinding.push_back(p);
}

// Runs the invocations of an interrupt process, one whenever it is due,
// each to its end.
[[noreturn]] void serve_interrupts(Lock& lock, Process* me) {
    for (;;) {
        me->wait = WaitKind::none;
        me->invoked_by_signal = me->signal_wakeups > 0;
        if (me->invoked_by_signal) {
            --me->signal_wakeups;
        } else if (me->pending_sources > 0) {
            --me->pending_sources;
        }
        lock.unlock();
        me->entry();
        lock.lock();
        me->state = RunState::blocked;
        me->wait = WaitKind::interrupt;
        make_due(me);
        switch_away(lock, me);
    }
}

// The first code on every process's stack.
void process_main(void* argument) {
    auto* me = static_cast<Process*>(argument);
    self = me;
    Lock lock(system().mutex, std::defer_lock);
    try {
        await_cpu(lock, me);
        me->has_run = true;
        if (me->is_interrupt()) serve_interrupts(lock, me);
        lock.unlock();
        me->entry();
    } catch (ProcessKilled&) {
    }
    if (lock.owns_lock()) lock.unlock();
    // What the entry holds goes while the process still has the CPU.
    me->entry = nullptr;
    lock.lock();
    end_process(lock, me);
}

void answer_pending_hunts(Process* created) {
    System& s = system();
    std::erase_if(s.hunts, [created](const PendingHunt& hunt) {
        if (hunt.name != created->name) return false;
        hunt.signal->sender = created->id;
        deliver(hunt.signal, hunt.hunter);
        return true;
    });
}

const char* state_name(const Process& p) {
    if (p.killed) return "unwinding a kill";
    switch (p.state) {
        case RunState::created: return "created";
        case RunState::ready: return p.stop_count > 0 ? "stopped" : "ready";
        case RunState::running: return "running";
        case RunState::blocked: return "blocked";
        case RunState::ended: return "ended";
    }
    return "?";
}

// The semaphore whose waiters hold `p`, and its count.
std::string semaphore_description(const Process& p) {
    for (const auto& [handle, semaphore] : system().semaphores) {
        if (&semaphore->waiters != p.queue) continue;
        std::ostringstream out;
        out << " " << static_cast<const void*>(handle) << " (count " << semaphore->count << ")";
        return out.str();
    }
    return "";
}

// The signals in the process's queue that no receive has taken yet, the
// oldest first: what a waiting receive passes over.
std::string queued_signals(const Process& p) {
    constexpr int shown = 8;
    int count = 0;
    std::ostringstream numbers;
    p.signals.for_each([&](const Buffer* buffer) {
        if (count < shown) numbers << (count > 0 ? "," : "") << "0x" << std::hex << buffer->signal()->sig_no;
        ++count;
    });
    if (count == 0) return "";
    std::ostringstream out;
    out << "; " << count << (count == 1 ? " signal" : " signals") << " queued {" << numbers.str()
        << (count > shown ? ",..." : "") << "}";
    return out.str();
}

std::string wait_description(const Process& p) {
    std::ostringstream out;
    switch (p.wait) {
        case WaitKind::none: break;
        case WaitKind::receive:
            out << "receive";
            if (p.selection != nullptr && p.selection[0] > 0) {
                out << " {";
                for (SIGSELECT i = 1; i <= p.selection[0]; ++i) {
                    out << (i > 1 ? "," : "") << "0x" << std::hex << p.selection[i] << std::dec;
                }
                out << "}";
            }
            if (p.selection_from != no_process) out << " from 0x" << std::hex << p.selection_from << std::dec;
            break;
        case WaitKind::semaphore: out << "semaphore" << semaphore_description(p); break;
        case WaitKind::fast_semaphore: out << "fast semaphore"; break;
        case WaitKind::delay: out << "delay"; break;
        case WaitKind::descriptor: out << "descriptor " << p.fd; break;
        case WaitKind::interrupt: out << "interrupt"; break;
        case WaitKind::halted: out << "halted"; break;
    }
    if (p.wait_timer != 0) {
        out << " with time-out";
        const auto timer = system().timer_index.find(p.wait_timer);
        if (timer != system().timer_index.end()) {
            out << " at " << std::fixed << std::setprecision(3) << static_cast<double>(timer->second->first) / 1e6
                << " s";
        }
    }
    return out.str();
}

bool default_error_handler(const host::ErrorReport& report) {
    std::fprintf(stderr, "kernel error 0x%08X", report.code);
    if (report.has_extra) std::fprintf(stderr, " (0x%08X)", report.extra);
    std::fprintf(stderr, " in %s%s%s\n", report.process_name.empty() ? "host" : report.process_name.c_str(),
                 report.text.empty() ? "" : ": ", report.text.c_str());
    return true;
}

void report_error(Lock& lock, OSERRCODE code, OSERRCODE extra, bool has_extra, const std::string& text) {
    host::ErrorReport report{code, extra, has_extra, self ? self->id : no_process, self ? self->name : "", text};
    host::ErrorHandler handler = system().error_handler;
    lock.unlock();
    const bool handled = handler ? handler(report) : default_error_handler(report);
    lock.lock();
    if ((code & fatal_error_flag) != 0 || !handled) {
        fatal_error(lock, text.empty() ? "fatal error reported" : text);
    }
}

// At the system's end: a killed process that waits for a semaphore that no
// process is left to signal goes on unwinding without the count. Answers it,
// or none.
Process* give_up_semaphore_wait(Lock& lock) {
    for (auto& [pid, p] : system().processes) {
        if (!p->killed || p->wait != WaitKind::semaphore) continue;
        Process* const waiter = p.get();
        report_error(lock, 0, 0, false,
                     "wait_sem: " + waiter->name + " goes on unwinding without the semaphore's count");
        wake(waiter);
        return pick_next(nullptr);
    }
    return nullptr;
}

}  // namespace

// --- Scheduling ---

// Only processes that are not interrupt processes come here.
void make_ready(Process* p) {
    p->state = RunState::ready;
    if (p->killed) {
        system().unwinding.push_back(p);
    } else if (p->stop_count == 0) {
        system().ready.push_back(p, p->rank());
    }
}

// An interrupt process parked between invocations is due when its source or
// a signal owes it an invocation and it is not stopped.
void make_due(Process* p) {
    if (p->queue != nullptr || p->killed || p->stop_count > 0 || p->wait != WaitKind::interrupt) return;
    if (p->pending_sources == 0 && p->signal_wakeups == 0) return;
    system().due_interrupts.push_back(p, p->priority);
}

void raise_source(Process* p) {
    p->pending_sources = std::max(p->pending_sources, 1u);
    make_due(p);
}

// After an exit request or a fatal error only killed processes run, to
// unwind.
Process* pick_next(const Process* current) {
    System& s = system();
    if (shutting_down()) return s.unwinding.front();
    if (interrupts_allowed(current)) {
        if (Process* p = s.due_interrupts.first()) return p;
    }
    if (!s.unwinding.empty()) return s.unwinding.front();
    return s.ready.first();
}

// Gives the CPU to `next`, or to the host's context, which serves the idle
// path, when null, and continues on its stack, with the mutex released;
// returns when a hand-over comes back to the caller's context.
void pass_token(Lock& lock, Process* next) {
    Process* const me = self;
    Context& from = *system().current;
    Context& to = hand_cpu_to(next);
    lock.unlock();
    if (&to == &from) return;
    switch_context(from, to);
    self = me;
}

void switch_away(Lock& lock, Process* me) {
    fire_due_timers(lock);
    pass_token(lock, pick_next(nullptr));
    await_cpu(lock, me);
}

// Every kernel call that can make another process ready ends here: what the
// host brought and the due timers are served, and the running process gives
// way to one that outranks it. Interrupt processes run to their end whatever
// they make ready.
void reschedule(Lock& lock, ClockReading reading) {
    Process* me = self;
    if (me == nullptr || me->is_interrupt()) return;
    look_at_host_events(lock);
    fire_due_timers(lock, reading);
    preempt_if_needed(lock);
}

void preempt_if_needed(Lock& lock) {
    Process* me = self;
    if (me == nullptr || me->is_interrupt()) return;
    unwind_if_killed(me);
    Process* next = pick_next(me);
    const bool yield = next != nullptr ? outranks(next, me) : shutting_down() && !me->killed;
    if (!yield) return;
    requeue_preempted(me);
    switch_away(lock, me);
}

void block(Lock& lock, Process* me, WaitKind kind, std::int64_t timeout_us, ProcessQueue* wait_queue) {
    if (me->is_interrupt()) {
        kernel_fault(lock, "interrupt process " + me->name + " tried to block");
    }
    me->timed_out = me->unwinding && kind != WaitKind::semaphore;
    if (me->timed_out) return;
    me->state = RunState::blocked;
    me->wait = kind;
    me->state_since_us = system().virtual_now;
    if (wait_queue != nullptr) wait_queue->push_back(me);
    if (timeout_us >= 0) {
        me->wait_timer = start_timer(clock_now() + static_cast<std::uint64_t>(timeout_us),
                                     Timer{0, TimerKind::wake_process, me, 0, {}});
    }
    switch_away(lock, me);
}

void wake(Process* p) {
    p->serves_tick = self != nullptr && self->type == ProcessType::timer_interrupt;
    stop_timer(p->wait_timer);
    ProcessQueue::remove(p);
    p->wait = WaitKind::none;
    make_ready(p);
}

// The stack in use stays until the process that ended on it has left it.
void reap_ended(Lock&) {
    System& s = system();
    std::erase_if(s.ended, [&s](const std::unique_ptr<Process>& p) { return &p->context != s.current; });
}

void fatal_error(Lock& lock, const std::string& text) {
    System& s = system();
    if (!s.fatal) {
        s.fatal = true;
        s.fatal_report = text + "\n" + describe_processes();
    }
    Process* me = self;
    if (me == nullptr || me->state == RunState::ended) return;
    if (me->unwinding) {
        // The process unwinds a kill already and cannot be unwound again.
        std::fprintf(stderr, "kernel fault while %s unwinds a kill: %s\n", me->name.c_str(), text.c_str());
        std::abort();
    }
    me->state = RunState::blocked;
    me->wait = WaitKind::halted;
    switch_away(lock, me);
}

void kernel_fault(Lock& lock, const std::string& text) {
    report_error(lock, fatal_error_flag, 0, false, text);
    fatal_error(lock, text);
    // Only the host gets here: a process halts inside fatal_error until it is
    // killed.
    std::fprintf(stderr, "kernel fault on the host thread: %s\n", text.c_str());
    std::abort();
}

std::string describe_processes() {
    std::ostringstream out;
    out.precision(3);
    out << std::fixed;
    for (auto& [pid, p] : system().processes) {
        out << "  " << p->name << " (0x" << std::hex << pid << std::dec << ", priority " << int(p->priority)
            << "): " << state_name(*p);
        const std::string waiting = wait_description(*p);
        if (!waiting.empty()) out << ", waits for " << waiting;
        if (p->state == RunState::running || p->state == RunState::blocked) {
            out << " since " << static_cast<double>(p->state_since_us) / 1e6 << " s";
        }
        out << queued_signals(*p) << "\n";
    }
    return out.str();
}

}  // namespace ose::detail

namespace ose {

using namespace detail;

PROCESS create_process(ProcessType type, const char* name, ProcessEntry entry, std::size_t stack_size,
                       OSPRIORITY priority, OSTIME timeslice, PROCESS, const void*, OSVECTOR vector, OSUSER) {
    Lock lock(system().mutex);
    System& s = system();
    reap_ended(lock);
    auto process = std::make_unique<Process>();
    Process* p = process.get();
    p->id = s.next_pid++;
    p->name = name;
    p->type = type;
    p->priority = std::min(priority, lowest_priority);
    p->period_ms = timeslice;
    p->vector = vector;
    p->entry = std::move(entry);
    if (p->is_interrupt()) {
        p->state = RunState::blocked;
        p->wait = WaitKind::interrupt;
    }
    if (!p->stack.allocate(std::max(stack_size, s.options.host_stack_bytes))) {
        fatal_error(lock, std::string("cannot allocate a stack for ") + name);
        return no_process;
    }
    p->stack.prepare(p->context, process_main, p);
    s.processes.emplace(p->id, std::move(process));
    if (type == ProcessType::interrupt) s.vectored.push_back(p);
    if (type == ProcessType::timer_interrupt) s.timer_interrupts.push_back(p);
    answer_pending_hunts(p);
    reschedule(lock);
    return p->id;
}

void start(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr || p->killed || p->stop_count == 0) return;
    if (--p->stop_count > 0) return;
    if (p->is_interrupt()) {
        if (p->type == ProcessType::timer_interrupt && p->period_timer == 0 && p->period_ms > 0) {
            const std::uint64_t period = std::uint64_t{p->period_ms} * 1000;
            p->period_timer =
                start_timer(clock_now() + period, Timer{0, TimerKind::periodic_interrupt, p, period, {}});
        }
        make_due(p);
    } else if (p->state == RunState::created || p->state == RunState::ready) {
        make_ready(p);
    }
    reschedule(lock);
}

// An interrupt process that stops itself finishes its invocation; it is not
// invoked again until it is started.
void stop(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr || p->killed) return;
    ++p->stop_count;
    stop_timer(p->period_timer);
    if (p->is_interrupt()) {
        ProcessQueue::remove(p);
    } else if (p == self) {
        p->state = RunState::ready;
        switch_away(lock, p);
    } else if (p->state == RunState::ready) {
        ProcessQueue::remove(p);
    }
}

void kill_proc(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr) return;
    if (p == self) {
        p->killed = true;
        unwind_if_killed(p);
        return;
    }
    kill(lock, p);
    reschedule(lock);
}

PROCESS current_process() { return self ? self->id : no_process; }

OSPRIORITY get_pri(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    return p ? p->priority : OSPRIORITY{0};
}

void set_pri_for(PROCESS pid, OSPRIORITY priority) {
    Lock lock(system().mutex);
    System& s = system();
    Process* p = find_process(pid);
    if (p == nullptr) return;
    const bool ready = !p->is_interrupt() && !p->killed && p->state == RunState::ready && p->queue != nullptr;
    const bool due = p->is_interrupt() && p->queue != nullptr;
    if (ready || due) ProcessQueue::remove(p);
    p->priority = std::min(priority, lowest_priority);
    if (ready) s.ready.push_back(p, p->rank());
    if (due) s.due_interrupts.push_back(p, p->priority);
    reschedule(lock);
}

ProcessType get_ptype(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    return p ? p->type : ProcessType::prioritized;
}

PROCESS get_bid(PROCESS pid) { return pid; }

// The hunt signal is the kernel's from the call on, as a sent signal is: a
// pending hunt holds it until it is delivered.
bool hunt(const char* name, OSUSER, PROCESS* pid, Signal** hunt_signal) {
    Lock lock(system().mutex);
    System& s = system();
    Buffer* signal = nullptr;
    if (hunt_signal != nullptr && *hunt_signal != nullptr) {
        signal = owned_buffer(lock, hunt_signal, "hunt");
        *hunt_signal = nullptr;
    }
    for (auto& [id, p] : s.processes) {
        if (p->killed || p->name != name) continue;
        if (pid != nullptr) *pid = id;
        if (signal != nullptr) {
            signal->sender = id;
            deliver(signal, current_process());
            reschedule(lock);
        }
        return true;
    }
    if (signal != nullptr) {
        signal->queued = true;
        s.hunts.push_back(PendingHunt{name, current_process(), signal});
    }
    return false;
}

std::uint32_t wake_up() { return self != nullptr && self->invoked_by_signal ? 1u : 0u; }

// A process's interrupt lock is read only on the thread that runs it, where
// it is `self`: taking it, and putting back a lock that was held, need not
// take the kernel's mutex. Enabling interrupts is a scheduling decision.
bool disable_interrupts() {
    if (self == nullptr) return true;
    const bool were_enabled = self->interrupts_enabled;
    self->interrupts_enabled = false;
    return were_enabled;
}

void restore_interrupts(bool were_enabled) {
    if (self == nullptr) return;
    if (!were_enabled) {
        self->interrupts_enabled = false;
        return;
    }
    Lock lock(system().mutex);
    self->interrupts_enabled = true;
    reschedule(lock);
}

void extend_pool(PROCESS pool, std::uint32_t base, std::uint32_t size) {
    Lock lock(system().mutex);
    system().memory_extensions.push_back({host::MemoryExtension::Kind::pool, pool, base, size});
}

void add_heap_memory(std::uint32_t base, std::uint32_t size) {
    Lock lock(system().mutex);
    system().memory_extensions.push_back({host::MemoryExtension::Kind::heap, no_process, base, size});
}

void error(OSERRCODE code) {
    Lock lock(system().mutex);
    report_error(lock, code, 0, false, "");
}

void error2(OSERRCODE code, OSERRCODE extra) {
    Lock lock(system().mutex);
    report_error(lock, code, extra, true, "");
}

}  // namespace ose

namespace ose::detail {

System::System(host::KernelOptions opts) : options(opts) {}

System::~System() = default;

}  // namespace ose::detail

namespace ose::host {

using namespace ose::detail;

std::vector<MemoryExtension> memory_extensions() {
    Lock lock(system().mutex);
    return system().memory_extensions;
}

void set_error_handler(ErrorHandler handler) {
    Lock lock(system().mutex);
    system().error_handler = std::move(handler);
}

int& stack_error_number() {
    thread_local int of_host_thread = 0;
    return self != nullptr ? self->stack_error_number : of_host_thread;
}

std::string process_report() {
    Lock lock(system().mutex);
    return describe_processes();
}

namespace {

// The writing end of the reporter's request pipe, for the signal handler;
// -1 while no reporter runs.
std::atomic<int> report_requests{-1};

void request_report(int) {
    const int fd = report_requests.load(std::memory_order_acquire);
    if (fd < 0) return;
    const int saved_errno = errno;
    static_cast<void>(::write(fd, "r", 1));
    errno = saved_errno;
}

void write_whole(int fd, const std::string& text) {
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

std::string timed_report(const std::string& heading) {
    Lock lock(system().mutex);
    char head[200];
    std::snprintf(head, sizeof head, "%s at %.3f s of the kernel's clock:\n", heading.c_str(),
                  static_cast<double>(system().virtual_now) / 1e6);
    return head + describe_processes();
}

// Every request byte asks for a report; any other byte, or the end, stops.
void serve_report_requests(int requests, int out, const std::string& heading) {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(requests, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte != 'r') return;
        write_whole(out, timed_report(heading));
    }
}

}  // namespace

void report_processes_on_signal(int signal_number, int fd, const std::string& heading) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        std::perror("process report pipe");
        return;
    }
    auto reporter = std::make_shared<std::thread>(serve_report_requests, pipe_ends[0], fd, heading);
    report_requests.store(pipe_ends[1], std::memory_order_release);
    struct sigaction action {};
    action.sa_handler = request_report;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
    at_system_end([signal_number, pipe_ends, reporter] {
        ::signal(signal_number, SIG_IGN);
        report_requests.store(-1, std::memory_order_release);
        static_cast<void>(::write(pipe_ends[1], "q", 1));
        reporter->join();
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
    });
}

// Kills every remaining process, lets those with code on their stacks unwind
// it, and frees the stacks. Killed processes may create others as they
// unwind; those are killed in turn. One that waits, as it unwinds, for a
// semaphore that no process is left to signal goes on without the count, and
// the kernel reports it.
void kill_all_processes() {
    System& s = system();
    Lock lock(s.mutex);
    s.exit_requested = true;
    for (;;) {
        const auto alive = std::find_if(s.processes.begin(), s.processes.end(),
                                        [](const auto& entry) { return !entry.second->killed; });
        if (alive != s.processes.end()) {
            kill(lock, alive->second.get());
            continue;
        }
        Process* next = pick_next(nullptr);
        if (next == nullptr) next = give_up_semaphore_wait(lock);
        if (next == nullptr) break;
        pass_token(lock, next);
        lock.lock();
    }
    reap_ended(lock);
}

}  // namespace ose::host
