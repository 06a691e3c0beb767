// The virtual clock, timers, host descriptors, the deadlock watchdog and the
// idle path that the host's context inside Kernel::run() serves whenever no
// process is ready.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/ose/kernel_state.h"

namespace ose::detail {

namespace {

// The host's monotonic clock, the steady clock's, read straight from the
// C library: the clock is read dozens of times a tick.
std::int64_t wall_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Real-time mode: the wall clock in microseconds since the kernel was made.
std::uint64_t wall_us() {
    return static_cast<std::uint64_t>((wall_ns() - system().wall_epoch_ns) / 1000);
}

// A host action belongs to the board, not to the process in whose kernel
// call it happens to run: it runs as the host, and what it raises waits until
// it is done.
void run_host_action(Lock& lock, const host::TimerAction& action) {
    Process* const caller = self;
    self = nullptr;
    lock.unlock();
    action();
    lock.lock();
    self = caller;
}

// A periodic timer is re-armed from the time it was due, not from when it
// fired, and every period that passed counts one invocation, so that the
// period is kept on average however late the timer fires.
void fire(Lock& lock, std::uint64_t due, Timer timer) {
    switch (timer.kind) {
        case TimerKind::wake_process:
            timer.process->wait_timer = 0;
            timer.process->timed_out = true;
            wake(timer.process);
            break;
        case TimerKind::periodic_interrupt: {
            Process* p = timer.process;
            ++p->pending_sources;
            p->period_timer = start_timer(due + timer.period_us, std::move(timer));
            make_due(p);
            break;
        }
        case TimerKind::host_action:
            run_host_action(lock, timer.action);
            break;
    }
}

// A connected socket or a terminal: a peer at its far end may be about to
// answer. Listening sockets and pipes are not connections.
bool is_connection(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    if (S_ISCHR(status.st_mode)) return ::isatty(fd) != 0;
    if (!S_ISSOCK(status.st_mode)) return false;
    int listening = 0;
    socklen_t length = sizeof listening;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening == 0;
}

// Only fast mode asks whether a connection is open: it spares the real-time
// mode's waits the host calls.
bool is_watched_connection(int fd) { return system().options.clock == host::ClockMode::fast && is_connection(fd); }

bool waits_on_descriptors() { return !system().descriptor_waiters.empty() || !system().watched.empty(); }

bool connection_open() {
    System& s = system();
    bool open = false;
    s.descriptor_waiters.for_each([&open](const Process* p) { open = open || p->fd_is_connection; });
    for (const WatchedDescriptor& watch : s.watched) open = open || watch.is_connection;
    return open;
}

void drain_wake_pipe() {
    char bytes[64];
    while (::read(system().wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The waiters that take their input only when nothing else can run come
// last, so that they are woken, and made ready, after the others.
void collect_poll_set() {
    System& s = system();
    s.poll_set.clear();
    s.poll_targets.clear();
    s.poll_set.push_back({s.wake_pipe[0], POLLIN, 0});
    s.poll_targets.push_back({nullptr, no_process, false});
    for (const bool when_idle : {false, true}) {
        s.descriptor_waiters.for_each([&s, when_idle](Process* p) {
            if (p->fd_when_idle != when_idle) return;
            s.poll_set.push_back({p->fd, p->fd_events, 0});
            s.poll_targets.push_back({p, no_process, when_idle});
        });
    }
    for (const WatchedDescriptor& watch : s.watched) {
        s.poll_set.push_back({watch.fd, watch.events, 0});
        s.poll_targets.push_back({nullptr, watch.interrupt_process, false});
    }
}

// The wake pipe's writing end always takes a byte more (see
// wait_until_idle): the host need not be asked.
bool always_writable(const pollfd& entry) { return entry.fd == system().wake_pipe[1] && entry.events == POLLOUT; }

// Each descriptor of the poll set once, for all the events asked of it. A
// negative one is never ready, as poll has it.
void collect_wanted_descriptors() {
    System& s = system();
    s.wanted_descriptors.clear();
    for (const pollfd& entry : s.poll_set) {
        if (always_writable(entry) || entry.fd < 0) continue;
        const auto same = std::find_if(s.wanted_descriptors.begin(), s.wanted_descriptors.end(),
                                       [&entry](const pollfd& wanted) { return wanted.fd == entry.fd; });
        if (same == s.wanted_descriptors.end()) {
            s.wanted_descriptors.push_back({entry.fd, entry.events, 0});
        } else {
            same->events = static_cast<short>(same->events | entry.events);
        }
    }
}

// A wait that ends as soon as the idle path looks, where the idle waiters
// count.
bool waits_for_an_idle_look(bool while_busy) {
    if (while_busy) return false;
    const System& s = system();
    return std::any_of(s.poll_set.begin(), s.poll_set.end(), always_writable);
}

// A watch on a descriptor that was closed would raise its interrupt process
// for ever: the process is raised once more, finds the descriptor gone, and
// the watch ends.
void end_watch_of_closed(int fd, PROCESS watcher) {
    std::erase_if(system().watched, [fd, watcher](const WatchedDescriptor& watch) {
        return watch.fd == fd && watch.interrupt_process == watcher;
    });
    ++system().watch_changes;
}

// What the last wait found for one entry of the poll set: only the events
// it asked for, and those that are always reported.
short ready_events_of(const pollfd& entry) {
    const short found = always_writable(entry) ? short{POLLOUT} : system().descriptors.ready_events(entry.fd);
    return static_cast<short>(found & (entry.events | POLLERR | POLLHUP | POLLNVAL));
}

// Wakes the waiters and raises the watchers whose descriptors are ready; a
// look while processes run leaves the idle waiters out.
void serve_ready_descriptors(bool while_busy) {
    System& s = system();
    if (ready_events_of(s.poll_set[0]) != 0) drain_wake_pipe();
    // The entries stand as they were collected, while waking changes the
    // waiters and watches behind them.
    for (std::size_t i = 1; i < s.poll_set.size(); ++i) {
        const PollTarget& target = s.poll_targets[i];
        if (target.when_idle && while_busy) continue;
        const short events = ready_events_of(s.poll_set[i]);
        if (events == 0) continue;
        if (target.waiter != nullptr) {
            target.waiter->fd_ready = events;
            wake(target.waiter);
        } else if (Process* watcher = find_process(target.watcher)) {
            raise_source(watcher);
            if ((events & POLLNVAL) != 0) end_watch_of_closed(s.poll_set[i].fd, target.watcher);
        }
    }
}

// No timer is due by then: input is served as soon as it is found.
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

// Polls the host descriptors for up to `timeout_ns` (negative: for ever; the
// mutex is released meanwhile, and no process runs; 0: a look without
// waiting, under the mutex). Each waiter is woken with its own events only,
// though others wait on the same descriptor. Input found once the wall clock
// has reached `timers_due_us` is held: the descriptors stay ready for the
// next look, which comes once the timers due by then have been served.
// Answers false when the time ran out with nothing arriving.
bool poll_descriptors(Lock& lock, std::int64_t timeout_ns, bool while_busy = false,
                      std::uint64_t timers_due_us = never) {
    System& s = system();
    if (s.descriptor_waiters.changes() != s.collected_waiter_changes || s.watch_changes != s.collected_watch_changes) {
        collect_poll_set();
        collect_wanted_descriptors();
        s.collected_waiter_changes = s.descriptor_waiters.changes();
        s.collected_watch_changes = s.watch_changes;
    }
    s.descriptors.update(s.wanted_descriptors);
    const bool idle_look = waits_for_an_idle_look(while_busy);
    int ready = 0;
    if (timeout_ns == 0 || idle_look) {
        ready = s.descriptors.wait(0);
    } else {
        lock.unlock();
        ready = s.descriptors.wait(timeout_ns);
        lock.lock();
    }
    s.calls_since_poll = 0;
    // While the clock catches up, it trails the moment of this look.
    s.last_poll_us = std::max(clock_now(), s.catching_up ? wall_us() : 0);
    if (ready < 0) return true;
    if (ready == 0 && !idle_look) return false;
    if (s.wall_read_us < timers_due_us) serve_ready_descriptors(while_busy);
    return true;
}

// The due time of the first timer, if any.
std::optional<std::uint64_t> next_timer_due() {
    System& s = system();
    if (s.timers.empty()) return std::nullopt;
    return s.timers.begin()->first;
}

std::int64_t nanoseconds_until(std::optional<std::uint64_t> due, std::uint64_t now) {
    constexpr std::uint64_t longest_us = std::numeric_limits<std::int64_t>::max() / 1000;
    if (!due) return -1;
    if (*due <= now) return 0;
    return *due - now > longest_us ? -1 : static_cast<std::int64_t>(*due - now) * 1000;
}

// The first tick at or after `due`, of a tick that comes due next at
// `tick_due` and then every `period`.
std::uint64_t tick_at_or_after(std::uint64_t due, std::uint64_t tick_due, std::uint64_t period) {
    if (due <= tick_due) return tick_due;
    return tick_due + (due - tick_due + period - 1) / period * period;
}

// The first tick, of a tick that comes due next at `tick_due` and then every
// `period`, that brings its consumer work (see host::set_quiet_ticks).
std::uint64_t first_busy_tick(std::uint64_t tick_due, std::uint64_t period) {
    const System& s = system();
    const std::uint64_t quiet = s.quiet_ticks ? s.quiet_ticks() : 0;
    if (quiet > (never - tick_due) / period) return never;
    return tick_due + quiet * period;
}

// The wakes the timers ask of the host: the first, whether every timer that
// asks for it may wait for a later tick, and the next wake after it.
class HostWakes {
public:
    void ask(std::uint64_t at, bool may_wait) {
        if (at < first_) {
            next_ = first_;
            first_ = at;
            first_may_wait_ = may_wait;
        } else if (at == first_) {
            first_may_wait_ = first_may_wait_ && may_wait;
        } else {
            next_ = std::min(next_, at);
        }
    }
    // A timer due at or after `due` asks for no wake before it: none from
    // there on changes the wake.
    bool settled(std::uint64_t due, std::uint64_t period) const {
        return due >= next_ || (first_ != never && due > first_ + period);
    }
    // The first wake, or the next one when that comes within a tick and
    // every timer of the first may wait for it.
    std::uint64_t wake(std::uint64_t period) const {
        const bool share = first_may_wait_ && first_ != never && next_ <= first_ + period;
        return share ? next_ : first_;
    }

private:
    std::uint64_t first_ = never;
    bool first_may_wait_ = true;
    std::uint64_t next_ = never;
};

// Real-time mode: when the host wakes for the timers. The host wakes for
// the tick (the periodic interrupt of the shortest period) anyway, so a
// timer that lasts a tick or more waits for the tick that comes due at or
// after it; shorter timers wake the host on time. The tick itself wakes it
// only when it brings its consumer work. What waits for a tick waits one
// tick more when the host wakes within it anyway, so that timers of
// periods that are not multiples of one another share wakes instead of
// each waking the host on its own phase. A timer or a tick served so is
// still served at its own time: the clock catches up (see clock_now).
std::optional<std::uint64_t> host_wake_due() {
    System& s = system();
    if (s.timers.empty()) return std::nullopt;
    const Timer* tick = nullptr;
    std::uint64_t tick_due = 0;
    for (const Process* p : s.timer_interrupts) {
        const auto period = s.timer_index.find(p->period_timer);
        if (p->period_timer == 0 || period == s.timer_index.end()) continue;
        const auto& [due, timer] = *period->second;
        // Of equal periods, the one that comes due first.
        const bool shorter = tick == nullptr || timer.period_us < tick->period_us ||
                             (timer.period_us == tick->period_us && due < tick_due);
        if (!shorter) continue;
        tick = &timer;
        tick_due = due;
    }
    if (tick == nullptr) return s.timers.begin()->first;
    const std::uint64_t period = tick->period_us;
    HostWakes wakes;
    for (const auto& [due, timer] : s.timers) {
        if (wakes.settled(due, period)) break;
        if (&timer == tick) {
            wakes.ask(first_busy_tick(tick_due, period), true);
            continue;
        }
        const bool waits_for_tick = timer.length_us >= period || timer.wake == host::HostWake::with_tick;
        wakes.ask(waits_for_tick ? tick_at_or_after(due, tick_due, period) : due, waits_for_tick);
    }
    return wakes.wake(period);
}

// Real-time mode with nothing ready. While the clock catches up, it moves on
// to the next due timer at once, as in fast mode; otherwise the host sleeps
// until the next wake for the timers or host input, whichever comes first.
void sleep_in_real_time(Lock& lock) {
    System& s = system();
    const std::uint64_t now = clock_now();
    const std::optional<std::uint64_t> first_due = next_timer_due();
    if (s.catching_up) {
        s.virtual_now = std::max(s.virtual_now, *first_due);
        return;
    }
    const std::optional<std::uint64_t> wake = host_wake_due();
    const std::int64_t timeout_ns = nanoseconds_until(wake, now);
    s.catching_up = wake && *wake > *first_due;
    s.catch_up_lag_us = never;
    // Input that wakes the host after timers it was to sleep through fell
    // due waits until they have been served, each at its own time, as they
    // would have been on time.
    poll_descriptors(lock, timeout_ns, false, s.catching_up ? *first_due : never);
    // However late the host woke, the timers it slept through are served at
    // their own times; from here the clock trails by no more than it does now
    // and most_catch_up_lag_us.
    if (!s.catching_up) return;
    const std::uint64_t wall = wall_us();
    s.catch_up_lag_us = (wall > *first_due ? wall - *first_due : 0) + most_catch_up_lag_us;
}

// Fast mode while a host connection is open: virtual time follows the wall
// clock, never faster, up to the next due timer, so that a peer that answers
// promptly is never outrun by the program's own time-outs.
// The first timer is read before the poll: the waiter that the poll wakes
// may take the timer of its own time-out with it.
void wait_in_wall_time(Lock& lock) {
    System& s = system();
    const std::optional<std::uint64_t> due = next_timer_due();
    const std::int64_t start = wall_ns();
    const bool arrived = poll_descriptors(lock, nanoseconds_until(due, clock_now()));
    const auto waited_us = static_cast<std::uint64_t>((wall_ns() - start) / 1000);
    const std::uint64_t followed = s.virtual_now + waited_us;
    if (!due) {
        s.virtual_now = followed;
    } else {
        s.virtual_now = std::max(s.virtual_now, arrived ? std::min(followed, *due) : *due);
    }
}

// With or without a time-out: the firmware waits "for ever" with long ones.
bool processes_wait_on_one_another() {
    for (const auto& [pid, p] : system().processes) {
        if (p->wait == WaitKind::receive || p->wait == WaitKind::semaphore || p->wait == WaitKind::fast_semaphore) {
            return true;
        }
    }
    return false;
}

host::RunResult deadlock(const std::string& why) {
    return {host::RunOutcome::deadlock, 0, "deadlock: " + why + "\n" + describe_processes()};
}

// The deadlock watchdog: a periodic interrupt (the tick) and the process it
// hands each tick to keep a system busy for ever even when the others wait
// on one another, so it watches whether anything else still runs.
std::optional<host::RunResult> watchdog_verdict() {
    System& s = system();
    const std::uint64_t limit = s.options.deadlock_watchdog_us;
    if (limit == 0) return std::nullopt;
    // The clock as the decision before this one read it: the limit is
    // seconds long.
    const std::uint64_t now = s.virtual_now;
    if (s.progress_runs != s.watched_runs) {
        s.watched_runs = s.progress_runs;
        s.last_progress_us = now;
        return std::nullopt;
    }
    if (now - s.last_progress_us < limit || !processes_wait_on_one_another()) return std::nullopt;
    char why[160];
    std::snprintf(why, sizeof why,
                  "for %.3f s only interrupt processes and the tick's consumers have run while processes wait for "
                  "one another",
                  static_cast<double>(now - s.last_progress_us) / 1e6);
    return deadlock(why);
}

// Waits for the next event when nothing is ready. Answers a result when the
// run is over.
std::optional<host::RunResult> idle(Lock& lock) {
    System& s = system();
    if (!waits_on_descriptors() && s.timers.empty()) return deadlock("no process can run again");
    if (s.options.clock == host::ClockMode::real_time) {
        sleep_in_real_time(lock);
    } else if (connection_open()) {
        wait_in_wall_time(lock);
    } else if (waits_on_descriptors() && poll_descriptors(lock, 0)) {
        // Host input first: it is handled at the virtual time it arrived.
    } else if (!s.timers.empty()) {
        s.virtual_now = std::max(s.virtual_now, s.timers.begin()->first);
    } else {
        poll_descriptors(lock, -1);
    }
    return std::nullopt;
}

}  // namespace

// In real-time mode the clock is the wall clock's, but for one thing: a timer
// the host slept through to wake with the tick is served at its own time, as
// in fast mode, so that what its handler starts counts from there, not from
// when the host woke. Until every timer the wall clock has passed has fired,
// the clock moves on only as the idle path takes it from one due timer to the
// next, and trails the wall clock by no more than it did when the host woke
// and most_catch_up_lag_us.
std::uint64_t clock_now() {
    System& s = system();
    if (s.options.clock == host::ClockMode::real_time) {
        const std::uint64_t wall = wall_us();
        s.wall_read_us = wall;
        if (s.catching_up && (s.timers.empty() || s.timers.begin()->first > wall)) s.catching_up = false;
        const std::uint64_t lag = s.catching_up ? std::min(wall, s.catch_up_lag_us) : 0;
        s.virtual_now = std::max(s.virtual_now, wall - lag);
    }
    return s.virtual_now;
}

std::uint64_t start_timer(std::uint64_t due_us, Timer timer) {
    System& s = system();
    timer.id = s.next_timer_id++;
    timer.length_us = due_us > s.virtual_now ? due_us - s.virtual_now : 0;
    const std::uint64_t id = timer.id;
    System::TimerTable::iterator entry;
    if (s.spare_timer_nodes.empty()) {
        entry = s.timers.emplace(due_us, std::move(timer));
    } else {
        System::TimerTable::node_type node = std::move(s.spare_timer_nodes.back());
        s.spare_timer_nodes.pop_back();
        node.key() = due_us;
        node.mapped() = std::move(timer);
        entry = s.timers.insert(std::move(node));
    }
    if (s.spare_index_nodes.empty()) {
        s.timer_index.emplace(id, entry);
    } else {
        System::TimerIndex::node_type node = std::move(s.spare_index_nodes.back());
        s.spare_index_nodes.pop_back();
        node.key() = id;
        node.mapped() = entry;
        s.timer_index.insert(std::move(node));
    }
    return id;
}

namespace {

constexpr std::size_t kept_timer_nodes = 64;

// Takes a timer out of the table and the index, keeping their nodes.
Timer take_out(System::TimerIndex::iterator indexed) {
    System& s = system();
    System::TimerIndex::node_type index_node = s.timer_index.extract(indexed);
    System::TimerTable::node_type node = s.timers.extract(index_node.mapped());
    Timer timer = std::move(node.mapped());
    node.mapped().action = nullptr;
    if (s.spare_timer_nodes.size() < kept_timer_nodes) s.spare_timer_nodes.push_back(std::move(node));
    if (s.spare_index_nodes.size() < kept_timer_nodes) s.spare_index_nodes.push_back(std::move(index_node));
    return timer;
}

}  // namespace

void stop_timer(std::uint64_t& id) {
    if (id == 0) return;
    const auto it = system().timer_index.find(id);
    id = 0;
    if (it == system().timer_index.end()) return;
    static_cast<void>(take_out(it));
}

// A process that always has work keeps the idle path from running, and with
// it the look at the host descriptors: every other connection and listening
// socket would go unseen. So a kernel call that leaves its caller running
// looks at them too, without waiting, once every few such calls or once per
// interval of virtual time, whichever comes first. Both measures are the
// same in every fast-mode run, and a look finds nothing unless a host peer
// did something, so a run without host input goes the same way as without
// the looks. The interval is measured on the clock as it was last read
// (see fire_due_timers): in real-time mode a reading of the host's clock can
// cost more than the look itself. In real-time mode the count of calls only
// has the clock read, and the look waits for the interval: the host is asked
// once per interval however many calls a short stretch of work makes, where
// a look costs a host call and a reading of the clock a fraction of it.
void look_at_host_events(Lock& lock) {
    System& s = system();
    if (!waits_on_descriptors()) return;
    if (++s.calls_since_poll < host_look_calls && s.virtual_now < s.last_poll_us + host_look_interval_us) return;
    if (s.options.clock == host::ClockMode::real_time && clock_now() < s.last_poll_us + host_look_interval_us) {
        s.calls_since_poll = 0;
        return;
    }
    poll_descriptors(lock, 0, true);
}

// The one rule for timers in both clock modes: every scheduling decision
// first fires the timers that are due by the virtual clock, in the order they
// are due, host actions included. A host action waits, though, while an
// interrupt is still to be served: on the board the handler breaks in as soon
// as its device raises it, before the devices' next events, and however late
// the host comes to serve them both, the order stays the board's (a receiver
// is not overrun because the host was slow). In real-time mode a reading of
// the clock costs more than the rest of a decision: a timer due by the last
// reading needs none, and a kernel call that has just read the clock judges
// by that reading.
void fire_due_timers(Lock& lock, ClockReading reading) {
    System& s = system();
    while (!s.timers.empty() && !shutting_down()) {
        const auto first = s.timers.begin();
        const std::uint64_t due = first->first;
        if (due > s.virtual_now && (reading == ClockReading::in_hand || due > clock_now())) return;
        if (first->second.kind == TimerKind::host_action && s.due_interrupts.first() != nullptr) return;
        fire(lock, due, take_out(s.timer_index.find(first->second.id)));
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
    for (const auto& action : the_system->end_actions) action();
    for (Buffer* buffer : std::vector<Buffer*>(the_system->buffers.begin(), the_system->buffers.end())) {
        free_buffer(buffer);
    }
    ::close(the_system->wake_pipe[0]);
    ::close(the_system->wake_pipe[1]);
    delete the_system;
    the_system = nullptr;
}

namespace {

// Real-time mode: the host wakes the thread that runs the system to the
// microsecond (its timer slack), not up to 50 µs late, as a busy wait of
// tens of microseconds sleeps (see busy_wait_until). The thread's own
// slack is back when the run ends.
class PreciseWakes {
public:
    explicit PreciseWakes(ClockMode clock)
        : previous_(clock == ClockMode::real_time ? ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0) : -1) {
        if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, precise_ns, 0, 0, 0);
    }
    ~PreciseWakes() {
        if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, previous_, 0, 0, 0);
    }
    PreciseWakes(const PreciseWakes&) = delete;
    PreciseWakes& operator=(const PreciseWakes&) = delete;

private:
    static constexpr unsigned long precise_ns = 1000;
    int previous_;
};

}  // namespace

RunResult Kernel::run() {
    System& s = system();
    const PreciseWakes precise(s.options.clock);
    Lock lock(s.mutex);
    for (;;) {
        if (shutting_down()) {
            if (s.fatal) return {RunOutcome::fatal_error, 1, s.fatal_report};
            // The processes unwind while what they use (the board, the
            // host's objects) still stands.
            lock.unlock();
            kill_all_processes();
            return {RunOutcome::exit_requested, s.exit_code, ""};
        }
        reap_ended(lock);
        fire_due_timers(lock);
        if (Process* next = pick_next(nullptr)) {
            pass_token(lock, next);
            lock.lock();
            continue;
        }
        if (s.processes.empty()) return {RunOutcome::all_ended, 0, ""};
        if (auto verdict = watchdog_verdict()) return *verdict;
        if (auto result = idle(lock)) return *result;
    }
}

// Only async-signal-safe work: a host signal handler may call this on any
// thread, even while that thread is inside a kernel call.
void request_exit(int exit_code) {
    System* s = the_system;
    if (s == nullptr) return;
    s->host_exit_code.store(exit_code, std::memory_order_relaxed);
    s->host_exit.store(true, std::memory_order_release);
    wake_host();
}

void wake_host() {
    System* s = the_system;
    if (s == nullptr) return;
    const int saved_errno = errno;
    static_cast<void>(::write(s->wake_pipe[1], "x", 1));
    errno = saved_errno;
}

void set_quiet_ticks(QuietTicks quiet_ticks) {
    Lock lock(system().mutex);
    system().quiet_ticks = std::move(quiet_ticks);
}

std::uint64_t now_us() {
    Lock lock(system().mutex);
    return clock_now();
}

void raise_interrupt(PROCESS interrupt_process) {
    Lock lock(system().mutex);
    Process* p = find_process(interrupt_process);
    if (p == nullptr || !p->is_interrupt()) return;
    raise_source(p);
    preempt_if_needed(lock);
}

namespace {

void spend(Lock& lock, std::uint64_t us, ClockReading reading) {
    System& s = system();
    if (s.options.clock == ClockMode::fast) {
        s.virtual_now += us;
    } else if (s.catching_up) {
        // The clock trails the wall clock; a busy wait moves it on as far,
        // as the wall clock was read with the clock in hand.
        const std::uint64_t wall = reading == ClockReading::in_hand ? s.wall_read_us : wall_us();
        s.virtual_now = std::max(s.virtual_now, std::min(s.virtual_now + us, wall));
    }
    reschedule(lock, reading);
}

}  // namespace

void spend_us(std::uint64_t us) {
    Lock lock(system().mutex);
    spend(lock, us, ClockReading::take);
}

std::uint64_t now_then_spend_us(std::uint64_t us) {
    Lock lock(system().mutex);
    const std::uint64_t now = clock_now();
    spend(lock, us, ClockReading::in_hand);
    return now;
}

namespace {

void sleep_until_wall_us(std::uint64_t us) {
    const std::int64_t until_ns = system().wall_epoch_ns + static_cast<std::int64_t>(us) * 1000;
    const timespec until{static_cast<time_t>(until_ns / 1'000'000'000), static_cast<long>(until_ns % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

void busy_wait_until(std::uint64_t until_us) {
    Lock lock(system().mutex);
    System& s = system();
    if (s.options.clock != ClockMode::real_time) return;
    // Interrupts break into a process's busy wait, not into an interrupt
    // process's or the host's own.
    const bool interruptible = self != nullptr && !self->is_interrupt();
    while (!shutting_down()) {
        const std::uint64_t now = clock_now();
        if (now >= until_us) return;
        const bool timer_first = interruptible && !s.timers.empty() && s.timers.begin()->first < until_us;
        const std::uint64_t wake = timer_first ? s.timers.begin()->first : until_us;
        // A clock that trails the wall clock moves on at once, as far as the
        // wall clock, as the busy wait's readings would move it (see spend).
        if (s.catching_up) s.virtual_now = std::max(s.virtual_now, std::min(wake, s.wall_read_us));
        if (s.virtual_now < wake && s.wall_read_us < wake) {
            lock.unlock();
            sleep_until_wall_us(wake);
            lock.lock();
        }
        if (interruptible) reschedule(lock);
    }
}

void raise_vector(OSVECTOR vector) {
    Lock lock(system().mutex);
    for (Process* p : system().vectored) {
        if (p->vector == vector) raise_source(p);
    }
    preempt_if_needed(lock);
}

std::uint64_t add_timer(std::uint64_t due_us, TimerAction action, HostWake wake) {
    Lock lock(system().mutex);
    return start_timer(due_us, Timer{0, TimerKind::host_action, nullptr, 0, std::move(action), 0, wake});
}

void cancel_timer(std::uint64_t handle) {
    Lock lock(system().mutex);
    stop_timer(handle);
}

namespace {

struct DescriptorWait {
    bool connection;  // a socket whose peer's end the idle path looks for
    bool when_idle;   // see wait_fd_when_idle
    const char* call;
};

short wait_descriptor(int fd, short events, std::int64_t timeout_ms, DescriptorWait how) {
    Lock lock(system().mutex);
    Process& me = require_process(lock, how.call);
    me.fd = fd;
    me.fd_events = events;
    me.fd_ready = 0;
    me.fd_when_idle = how.when_idle;
    me.fd_is_connection = how.connection;
    block(lock, &me, WaitKind::descriptor, timeout_ms < 0 ? -1 : timeout_ms * 1000, &system().descriptor_waiters);
    me.fd = -1;
    return me.fd_ready;
}

}  // namespace

short wait_fd(int fd, short events, std::int64_t timeout_ms) {
    return wait_descriptor(fd, events, timeout_ms, {is_watched_connection(fd), false, "wait_fd"});
}

short wait_fd_when_idle(int fd, short events, std::int64_t timeout_ms) {
    return wait_descriptor(fd, events, timeout_ms, {is_watched_connection(fd), true, "wait_fd_when_idle"});
}

// The wake pipe's writing end always takes a byte more: a wait for that
// ends as soon as the idle path looks.
void wait_until_idle() {
    wait_descriptor(system().wake_pipe[1], POLLOUT, -1, {false, true, "wait_until_idle"});
}

short wait_input(int fd, short events) { return wait_descriptor(fd, events, -1, {false, false, "wait_input"}); }

void at_system_end(std::function<void()> action) {
    if (the_system == nullptr) return;
    Lock lock(the_system->mutex);
    the_system->end_actions.push_back(std::move(action));
}

void watch_fd(int fd, short events, PROCESS interrupt_process) {
    Lock lock(system().mutex);
    auto& watched = system().watched;
    std::erase_if(watched, [&](const WatchedDescriptor& watch) {
        return watch.fd == fd && watch.interrupt_process == interrupt_process;
    });
    watched.push_back(WatchedDescriptor{fd, events, interrupt_process, is_connection(fd)});
    ++system().watch_changes;
    static_cast<void>(::write(system().wake_pipe[1], "x", 1));
}

void unwatch_fd(int fd) {
    Lock lock(system().mutex);
    std::erase_if(system().watched, [fd](const WatchedDescriptor& watch) { return watch.fd == fd; });
    ++system().watch_changes;
}

void closing_fd(int fd) {
    if (the_system == nullptr) return;
    Lock lock(the_system->mutex);
    the_system->descriptors.forget(fd);
}

}  // namespace ose::host
