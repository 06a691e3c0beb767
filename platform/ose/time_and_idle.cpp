// The virtual clock, timers, host descriptors and the idle path that the
// host thread inside Kernel::run() serves whenever no process is ready.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <optional>
#include <cstdio>

#include "platform/ose/kernel_state.h"

namespace ose::detail {

namespace {

std::int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void fire(Lock& lock, Timer timer) {
    switch (timer.kind) {
        case TimerKind::wake_process:
            timer.process->wait_timer = 0;
            timer.process->timed_out = true;
            wake(timer.process);
            break;
        case TimerKind::periodic_interrupt:
            timer.process->source_pending = true;
            timer.process->period_timer = start_timer(clock_now() + timer.period_us, timer);
            break;
        case TimerKind::host_action:
            lock.unlock();
            timer.action();
            lock.lock();
            break;
    }
}

bool has_live_process() { return !system().processes.empty(); }

bool has_descriptor_waiters() {
    if (!system().watched.empty()) return true;
    for (auto& [pid, p] : system().processes) {
        if (p->wait == WaitKind::descriptor) return true;
    }
    return false;
}

std::vector<pollfd> descriptors_to_poll() {
    std::vector<pollfd> fds{{system().wake_pipe[0], POLLIN, 0}};
    for (auto& [pid, p] : system().processes) {
        if (p->wait == WaitKind::descriptor) fds.push_back({p->fd, p->fd_events, 0});
    }
    for (auto& [fd, watch] : system().watched) fds.push_back({fd, watch.events, 0});
    return fds;
}

void drain_wake_pipe() {
    char bytes[64];
    while (::read(system().wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Polls the host descriptors for up to `timeout_ms` (the mutex is released
// meanwhile; no process runs) and wakes whatever became ready.
bool poll_descriptors(Lock& lock, int timeout_ms) {
    std::vector<pollfd> fds = descriptors_to_poll();
    lock.unlock();
    int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    lock.lock();
    if (ready <= 0) return false;
    drain_wake_pipe();
    bool woke = false;
    for (const pollfd& fd : fds) {
        if (fd.revents == 0 || fd.fd == system().wake_pipe[0]) continue;
        for (auto& [pid, p] : system().processes) {
            if (p->wait == WaitKind::descriptor && p->fd == fd.fd) {
                p->fd_ready = fd.revents;
                wake(p.get());
                woke = true;
            }
        }
        auto watch = system().watched.find(fd.fd);
        if (watch != system().watched.end()) {
            if (Process* p = find_process(watch->second.interrupt_process)) {
                p->source_pending = true;
                woke = true;
            }
        }
    }
    return woke || system().exit_requested;
}

int milliseconds_until_next_timer() {
    if (system().timers.empty()) return -1;
    const std::uint64_t due = system().timers.begin()->first;
    const std::uint64_t now = clock_now();
    if (due <= now) return 0;
    const std::uint64_t wait = (due - now + 999) / 1000;
    return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

host::RunResult deadlock() {
    return {host::RunOutcome::deadlock, 0, "deadlock: no process can run again\n" + describe_processes()};
}

// Waits for the next event when nothing is ready. Answers a result when the
// run is over.
std::optional<host::RunResult> idle(Lock& lock) {
    System& s = system();
    if (s.options.clock == host::ClockMode::real_time) {
        poll_descriptors(lock, milliseconds_until_next_timer());
        return std::nullopt;
    }
    if (has_descriptor_waiters() && poll_descriptors(lock, 0)) return std::nullopt;
    if (!s.timers.empty()) {
        s.virtual_now = std::max(s.virtual_now, s.timers.begin()->first);
        return std::nullopt;
    }
    if (!has_descriptor_waiters()) return deadlock();
    poll_descriptors(lock, -1);
    return std::nullopt;
}

}  // namespace

std::uint64_t clock_now() {
    System& s = system();
    if (s.options.clock == host::ClockMode::real_time) {
        s.virtual_now = static_cast<std::uint64_t>((wall_ns() - s.wall_epoch_ns) / 1000);
    }
    return s.virtual_now;
}

std::uint64_t start_timer(std::uint64_t due_us, Timer timer) {
    System& s = system();
    timer.id = s.next_timer_id++;
    const std::uint64_t id = timer.id;
    s.timer_index[id] = s.timers.emplace(due_us, std::move(timer));
    return id;
}

void stop_timer(std::uint64_t id) {
    if (id == 0) return;
    auto it = system().timer_index.find(id);
    if (it == system().timer_index.end()) return;
    system().timers.erase(it->second);
    system().timer_index.erase(it);
}

void fire_due_timers(Lock& lock, bool host_actions) {
    System& s = system();
    for (;;) {
        const std::uint64_t now = clock_now();
        auto it = std::find_if(s.timers.begin(), s.timers.upper_bound(now), [&](const auto& entry) {
            return host_actions || entry.second.kind != TimerKind::host_action;
        });
        if (it == s.timers.upper_bound(now)) return;
        Timer timer = std::move(it->second);
        s.timer_index.erase(timer.id);
        s.timers.erase(it);
        fire(lock, std::move(timer));
    }
}

}  // namespace ose::detail

namespace ose {

using namespace detail;

OSTICK get_ticks() {
    Lock lock(system().mutex);
    return static_cast<OSTICK>(clock_now() / microseconds_per_tick);
}

OSTICK get_systime(OSTICK* microseconds) {
    Lock lock(system().mutex);
    const std::uint64_t now = clock_now();
    if (microseconds != nullptr) *microseconds = static_cast<OSTICK>(now % microseconds_per_tick);
    return static_cast<OSTICK>(now / microseconds_per_tick);
}

void delay(OSTIME milliseconds) {
    Lock lock(system().mutex);
    Process& me = require_process(lock, "delay");
    block(lock, &me, WaitKind::delay, std::int64_t{milliseconds} * 1000);
}

}  // namespace ose

namespace ose::host {

using namespace ose::detail;

void kill_all_processes();

Kernel::Kernel(KernelOptions options) {
    if (the_system != nullptr) {
        std::fputs("only one kernel may exist at a time\n", stderr);
        std::abort();
    }
    the_system = new System(options);
    the_system->wall_epoch_ns = wall_ns();
    if (::pipe2(the_system->wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("kernel wake pipe");
        std::abort();
    }
}

Kernel::~Kernel() {
    kill_all_processes();
    for (Buffer* buffer : std::vector<Buffer*>(the_system->buffers.begin(), the_system->buffers.end())) {
        free_buffer(buffer);
    }
    ::close(the_system->wake_pipe[0]);
    ::close(the_system->wake_pipe[1]);
    delete the_system;
    the_system = nullptr;
}

RunResult Kernel::run() {
    System& s = system();
    Lock lock(s.mutex);
    for (;;) {
        if (s.host_exit) {
            s.exit_requested = true;
            s.exit_code = s.host_exit_code;
        }
        if (s.fatal) return {RunOutcome::fatal_error, 1, s.fatal_report};
        if (s.exit_requested) return {RunOutcome::exit_requested, s.exit_code, ""};
        fire_due_timers(lock, true);
        if (Process* next = pick_next(nullptr)) {
            hand_over(next);
            s.idle_granted.wait(lock, [&] { return s.running == nullptr; });
            continue;
        }
        if (!has_live_process()) return {RunOutcome::all_ended, 0, ""};
        if (auto result = idle(lock)) return *result;
    }
}

void request_exit(int exit_code) {
    // Only async-signal-safe work before the pipe write: a host signal
    // handler may call this while the kernel mutex is held.
    if (self == nullptr) {
        the_system->host_exit_code = exit_code;
        the_system->host_exit = true;
        static_cast<void>(::write(the_system->wake_pipe[1], "x", 1));
        return;
    }
    Lock lock(system().mutex);
    system().exit_code = exit_code;
    system().exit_requested = true;
    reschedule(lock);
}

std::uint64_t now_us() {
    Lock lock(system().mutex);
    return clock_now();
}

void raise_interrupt(PROCESS interrupt_process) {
    Lock lock(system().mutex);
    Process* p = find_process(interrupt_process);
    if (p == nullptr || !p->is_interrupt()) return;
    p->source_pending = true;
    reschedule(lock);
}

void spend_us(std::uint64_t us) {
    Lock lock(system().mutex);
    if (system().options.clock == ClockMode::fast) {
        system().virtual_now += us;
        fire_due_timers(lock, false);
    }
    reschedule(lock);
}

void raise_vector(OSVECTOR vector) {
    Lock lock(system().mutex);
    for (auto& [pid, p] : system().processes) {
        if (p->is_interrupt() && p->type == ProcessType::interrupt && p->vector == vector) p->source_pending = true;
    }
    reschedule(lock);
}

std::uint64_t add_timer(std::uint64_t due_us, TimerAction action) {
    Lock lock(system().mutex);
    return start_timer(due_us, Timer{0, TimerKind::host_action, nullptr, 0, std::move(action)});
}

void cancel_timer(std::uint64_t handle) {
    Lock lock(system().mutex);
    stop_timer(handle);
}

short wait_fd(int fd, short events, std::int64_t timeout_ms) {
    Lock lock(system().mutex);
    Process& me = require_process(lock, "wait_fd");
    me.fd = fd;
    me.fd_events = events;
    me.fd_ready = 0;
    block(lock, &me, WaitKind::descriptor, timeout_ms < 0 ? -1 : timeout_ms * 1000);
    me.fd = -1;
    return me.fd_ready;
}

void watch_fd(int fd, short events, PROCESS interrupt_process) {
    Lock lock(system().mutex);
    system().watched[fd] = WatchedDescriptor{events, interrupt_process};
    static_cast<void>(::write(system().wake_pipe[1], "x", 1));
}

void unwatch_fd(int fd) {
    Lock lock(system().mutex);
    system().watched.erase(fd);
}

}  // namespace ose::host
