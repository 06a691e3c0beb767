// Processes and the CPU token: creation, start and stop, killing, the
// scheduling decision, and the kernel's error reporting.

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/ose/kernel_state.h"

namespace ose::detail {

System* the_system = nullptr;
thread_local Process* self = nullptr;

System& system() {
    if (the_system == nullptr) {
        std::fputs("kernel call without a kernel\n", stderr);
        std::abort();
    }
    return *the_system;
}

Process* find_process(PROCESS pid) {
    auto it = system().processes.find(pid);
    return it == system().processes.end() ? nullptr : it->second.get();
}

Process& require_process(Lock& lock, const char* call) {
    if (self == nullptr) kernel_fault(lock, std::string(call) + " called outside a process");
    return *self;
}

namespace {

std::deque<Process*>& ready_list(const Process* p) { return system().ready[static_cast<std::size_t>(p->rank())]; }

void remove_from_ready(Process* p) {
    auto& list = ready_list(p);
    list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

bool interrupts_allowed(const Process* current) {
    return current == nullptr || (!current->is_interrupt() && current->interrupts_enabled);
}

Process* due_interrupt_process() {
    Process* best = nullptr;
    for (auto& [pid, p] : system().processes) {
        if (p->interrupt_due() && (best == nullptr || p->priority < best->priority)) best = p.get();
    }
    return best;
}

// Waits until this thread holds the CPU token; a killed process unwinds.
void wait_for_cpu(Lock& lock, Process* me) {
    me->cpu_granted.wait(lock, [me] { return system().running == me; });
    me->state = RunState::running;
    if (me->killed) throw ProcessKilled{};
}

void end_process(Lock& lock, Process* p);

void invoke_interrupts(Lock& lock, Process* me) {
    for (;;) {
        me->invoked_by_signal = me->signal_wakeups > 0;
        if (me->invoked_by_signal) {
            --me->signal_wakeups;
        } else {
            me->source_pending = false;
        }
        lock.unlock();
        me->entry();
        lock.lock();
        me->state = RunState::blocked;
        me->wait = WaitKind::interrupt;
        switch_away(lock, me);
    }
}

void* process_thread(void* argument) {
    auto* me = static_cast<Process*>(argument);
    self = me;
    Lock lock(system().mutex);
    try {
        wait_for_cpu(lock, me);
        me->has_run = true;
        if (me->is_interrupt()) {
            invoke_interrupts(lock, me);
        } else {
            lock.unlock();
            me->entry();
            lock.lock();
        }
    } catch (ProcessKilled&) {
        if (!lock.owns_lock()) lock.lock();
    }
    end_process(lock, me);
    return nullptr;
}

// Lets a process that is not running unwind its thread now, then takes the
// CPU back: the caller (a process or the host thread) waits meanwhile.
void unwind_now(Lock& lock, Process* victim) {
    Process* me = self;
    if (me != nullptr) {
        me->state = RunState::ready;
        ready_list(me).push_front(me);
    }
    remove_from_ready(victim);
    system().running = victim;
    victim->cpu_granted.notify_one();
    if (me != nullptr) {
        wait_for_cpu(lock, me);
        remove_from_ready(me);
    } else {
        system().idle_granted.wait(lock, [] { return system().running == nullptr; });
    }
}

void end_process(Lock& lock, Process* p) {
    (void)lock;
    System& s = system();
    p->state = RunState::ended;
    remove_from_ready(p);
    forget_waiter(p);
    stop_timer(p->wait_timer);
    stop_timer(p->period_timer);
    for (auto it = s.watched.begin(); it != s.watched.end();) {
        it = it->second.interrupt_process == p->id ? s.watched.erase(it) : std::next(it);
    }
    for (auto it = s.hunts.begin(); it != s.hunts.end();) {
        if (it->hunter == p->id) {
            free_buffer(it->signal);
            it = s.hunts.erase(it);
        } else {
            ++it;
        }
    }
    free_owned_by(p->id);
    auto node = s.processes.extract(p->id);
    if (!node.empty()) s.ended.push_back(std::move(node.mapped()));
    hand_over(pick_next(nullptr));
}

void answer_pending_hunts(Process* created) {
    System& s = system();
    for (auto it = s.hunts.begin(); it != s.hunts.end();) {
        if (it->name == created->name) {
            it->signal->sender = created->id;
            deliver(it->signal, it->hunter);
            it = s.hunts.erase(it);
        } else {
            ++it;
        }
    }
}

const char* state_name(const Process& p) {
    switch (p.state) {
        case RunState::created: return "created";
        case RunState::ready: return p.stop_count > 0 ? "stopped" : "ready";
        case RunState::running: return "running";
        case RunState::blocked: return "blocked";
        case RunState::ended: return "ended";
    }
    return "?";
}

std::string wait_description(const Process& p) {
    std::ostringstream out;
    switch (p.wait) {
        case WaitKind::none: break;
        case WaitKind::receive:
            out << "receive";
            if (!p.selection.empty() && p.selection[0] > 0) {
                out << " {";
                for (std::size_t i = 1; i < p.selection.size(); ++i) out << (i > 1 ? "," : "") << "0x" << std::hex << p.selection[i] << std::dec;
                out << "}";
            }
            if (p.selection_from != no_process) out << " from 0x" << std::hex << p.selection_from << std::dec;
            break;
        case WaitKind::semaphore: out << "semaphore"; break;
        case WaitKind::fast_semaphore: out << "fast semaphore"; break;
        case WaitKind::delay: out << "delay"; break;
        case WaitKind::descriptor: out << "descriptor " << p.fd; break;
        case WaitKind::interrupt: out << "interrupt"; break;
        case WaitKind::halted: out << "halted"; break;
    }
    if (p.wait_timer != 0) out << " with time-out";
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

}  // namespace

void make_ready(Process* p) {
    p->state = RunState::ready;
    if (!p->is_interrupt() && p->stop_count == 0) {
        ready_list(p).push_back(p);
    }
}

Process* pick_next(const Process* current) {
    System& s = system();
    if (s.exit_requested || s.fatal) return nullptr;
    if (interrupts_allowed(current)) {
        if (Process* p = due_interrupt_process()) return p;
    }
    for (auto& list : s.ready) {
        if (!list.empty()) return list.front();
    }
    return nullptr;
}

void hand_over(Process* next) {
    System& s = system();
    if (next != nullptr) remove_from_ready(next);
    s.running = next;
    if (next != nullptr) {
        next->cpu_granted.notify_one();
    } else {
        s.idle_granted.notify_one();
    }
}

void switch_away(Lock& lock, Process* me) {
    hand_over(pick_next(nullptr));
    wait_for_cpu(lock, me);
}

void reschedule(Lock& lock) {
    Process* me = self;
    if (me == nullptr || me->is_interrupt()) return;
    if (system().options.clock == host::ClockMode::real_time) fire_due_timers(lock, false);
    Process* next = pick_next(me);
    const bool preempt = next == nullptr ? (system().exit_requested || system().fatal)
                                         : (next->is_interrupt() || next->rank() < me->rank());
    if (!preempt) return;
    me->state = RunState::ready;
    ready_list(me).push_front(me);
    switch_away(lock, me);
}

void block(Lock& lock, Process* me, WaitKind kind, std::int64_t timeout_us) {
    if (me->is_interrupt()) {
        kernel_fault(lock, "interrupt process " + me->name + " tried to block");
    }
    me->state = RunState::blocked;
    me->wait = kind;
    me->timed_out = false;
    if (timeout_us >= 0) {
        me->wait_timer = start_timer(clock_now() + static_cast<std::uint64_t>(timeout_us),
                                     Timer{0, TimerKind::wake_process, me, 0, {}});
    }
    switch_away(lock, me);
}

void wake(Process* p) {
    stop_timer(p->wait_timer);
    p->wait_timer = 0;
    p->wait = WaitKind::none;
    make_ready(p);
}

void fatal_error(Lock& lock, const std::string& text) {
    System& s = system();
    if (!s.fatal) {
        s.fatal = true;
        s.fatal_report = text + "\n" + describe_processes();
    }
    Process* me = self;
    if (me == nullptr || me->state == RunState::ended) return;
    me->state = RunState::blocked;
    me->wait = WaitKind::halted;
    switch_away(lock, me);
}

void kernel_fault(Lock& lock, const std::string& text) {
    report_error(lock, fatal_error_flag, 0, false, text);
    fatal_error(lock, text);
    // Only the host thread gets here: a process halts inside fatal_error
    // until it is killed.
    std::fprintf(stderr, "kernel fault on the host thread: %s\n", text.c_str());
    std::abort();
}

std::string describe_processes() {
    std::ostringstream out;
    for (auto& [pid, p] : system().processes) {
        out << "  " << p->name << " (0x" << std::hex << pid << std::dec << ", priority " << int(p->priority)
            << "): " << state_name(*p);
        const std::string waiting = wait_description(*p);
        if (!waiting.empty()) out << ", waits for " << waiting;
        out << "\n";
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
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::max(stack_size, s.options.host_stack_bytes));
    const int failed = pthread_create(&p->thread, &attributes, process_thread, p);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        fatal_error(lock, std::string("cannot create a thread for ") + name);
        return no_process;
    }
    s.processes.emplace(p->id, std::move(process));
    answer_pending_hunts(p);
    reschedule(lock);
    return p->id;
}

void start(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr || p->stop_count == 0) return;
    if (--p->stop_count > 0) return;
    if (p->state == RunState::created) {
        make_ready(p);
    } else if (p->state == RunState::ready) {
        ready_list(p).push_back(p);
    }
    if (p->type == ProcessType::timer_interrupt && p->period_timer == 0 && p->period_ms > 0) {
        const std::uint64_t period = std::uint64_t{p->period_ms} * 1000;
        p->period_timer = start_timer(clock_now() + period, Timer{0, TimerKind::periodic_interrupt, p, period, {}});
    }
    reschedule(lock);
}

void stop(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr) return;
    ++p->stop_count;
    if (p->period_timer != 0) {
        stop_timer(p->period_timer);
        p->period_timer = 0;
    }
    if (p == self) {
        p->state = RunState::ready;
        switch_away(lock, p);
    } else if (p->state == RunState::ready) {
        remove_from_ready(p);
    }
}

void kill_proc(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr) return;
    p->killed = true;
    if (p == self) throw ProcessKilled{};
    unwind_now(lock, p);
}

PROCESS current_process() { return self ? self->id : no_process; }

OSPRIORITY get_pri(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    return p ? p->priority : OSPRIORITY{0};
}

void set_pri_for(PROCESS pid, OSPRIORITY priority) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr) return;
    const bool queued = p->state == RunState::ready && p->stop_count == 0 && p != self;
    if (queued) remove_from_ready(p);
    p->priority = std::min(priority, lowest_priority);
    if (queued) ready_list(p).push_back(p);
    reschedule(lock);
}

ProcessType get_ptype(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    return p ? p->type : ProcessType::prioritized;
}

PROCESS get_bid(PROCESS pid) { return pid; }

bool hunt(const char* name, OSUSER, PROCESS* pid, Signal** hunt_signal) {
    Lock lock(system().mutex);
    System& s = system();
    Buffer* signal = nullptr;
    if (hunt_signal != nullptr && *hunt_signal != nullptr) {
        signal = Buffer::of(*hunt_signal);
        *hunt_signal = nullptr;
    }
    for (auto& [id, p] : s.processes) {
        if (p->name == name) {
            if (pid != nullptr) *pid = id;
            if (signal != nullptr) {
                signal->sender = id;
                deliver(signal, current_process());
                reschedule(lock);
            }
            return true;
        }
    }
    if (signal != nullptr) s.hunts.push_back(PendingHunt{name, current_process(), signal});
    return false;
}

std::uint32_t wake_up() { return self != nullptr && self->invoked_by_signal ? 1u : 0u; }

bool disable_interrupts() {
    Lock lock(system().mutex);
    if (self == nullptr) return true;
    const bool were_enabled = self->interrupts_enabled;
    self->interrupts_enabled = false;
    return were_enabled;
}

void restore_interrupts(bool were_enabled) {
    Lock lock(system().mutex);
    if (self == nullptr) return;
    self->interrupts_enabled = were_enabled;
    if (were_enabled) reschedule(lock);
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

void request_exit(int exit_code);

std::vector<MemoryExtension> memory_extensions() {
    Lock lock(system().mutex);
    return system().memory_extensions;
}

void set_error_handler(ErrorHandler handler) {
    Lock lock(system().mutex);
    system().error_handler = std::move(handler);
}

std::string process_report() {
    Lock lock(system().mutex);
    return describe_processes();
}

// Kills every remaining process, one at a time, and joins the threads.
void kill_all_processes() {
    System& s = system();
    {
        Lock lock(s.mutex);
        s.exit_requested = true;
        while (!s.processes.empty()) {
            Process* p = s.processes.begin()->second.get();
            p->killed = true;
            unwind_now(lock, p);
        }
    }
    for (auto& p : s.ended) pthread_join(p->thread, nullptr);
    s.ended.clear();
}

}  // namespace ose::host
