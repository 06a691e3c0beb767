#pragma once
// The real-time kernel the firmware runs on, as a host-side stand-in.
//
// Processes run on stacks of their own, one at a time, all on one host
// thread: the ready process of highest priority (0 is the most urgent) runs, equal
// priorities run first come, first served, and a process keeps the CPU until
// it blocks or until one of its kernel calls makes a more urgent process
// ready. Interrupt processes run ahead of every other process when their
// source fires, but never while the running process has interrupts disabled.
// Time is a virtual microsecond clock that follows the wall clock or, in fast
// mode, jumps to the next due timer whenever nothing is ready.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ose {

using PROCESS = std::uint32_t;
using SIGSELECT = std::uint32_t;
using OSBUFSIZE = std::uint32_t;
using OSTIME = std::uint32_t;      // milliseconds
using OSTICK = std::uint32_t;      // kernel ticks
using OSPRIORITY = std::uint8_t;   // 0 most urgent .. 31
using OSSEMVAL = std::int32_t;
using OSFSEMVAL = std::int32_t;
using OSERRCODE = std::uint32_t;
using OSVECTOR = std::uint32_t;
using OSUSER = std::uint32_t;

inline constexpr PROCESS no_process = 0;
inline constexpr OSPRIORITY lowest_priority = 31;
inline constexpr std::uint32_t microseconds_per_tick = 1000;

// The first word of every signal buffer is its number; the rest is the
// sender's own record, which begins with that word.
struct Signal {
    SIGSELECT sig_no;
};

// Selection lists: {count, numbers...}; a count of 0 takes any signal.
inline constexpr SIGSELECT any_signal[] = {0};

enum class ProcessType : std::uint32_t {
    prioritized = 0,
    background = 0x40,
    interrupt = 0x80,
    timer_interrupt = 0x100,  // invoked every `timeslice` milliseconds
};

using ProcessEntry = std::function<void()>;

// Processes. Interrupt processes are invoked ahead of every other process
// and run each invocation to its end: what they make ready, kill, stop or
// start takes effect when they return.
PROCESS create_process(ProcessType type, const char* name, ProcessEntry entry,
                       std::size_t stack_size, OSPRIORITY priority,
                       OSTIME timeslice = 0, PROCESS block = 0,
                       const void* redirection = nullptr, OSVECTOR vector = 0,
                       OSUSER user = 0);
void start(PROCESS pid);
void stop(PROCESS pid);
// A killed process is gone at once: hunts no longer find it and signals sent
// to it are freed. Code on its stack unwinds (destructors run) before any
// process but interrupt processes runs again; while it unwinds it may make
// kernel calls, but waits only for a semaphore's count (so that a lock taken
// back in a destructor never has two holders): any other call that would
// block returns at once as at a time-out (receive answers nullptr). Killing
// it again does nothing.
void kill_proc(PROCESS pid);
PROCESS current_process();
OSPRIORITY get_pri(PROCESS pid);
void set_pri_for(PROCESS pid, OSPRIORITY priority);
ProcessType get_ptype(PROCESS pid);
PROCESS get_bid(PROCESS pid);
// Finds a process by name. When it does not exist yet and `hunt_signal` is
// given, that signal is sent back to the caller, with the process as its
// sender, as soon as a process of that name is created. The signal leaves
// the caller's hands at the call, as with send.
bool hunt(const char* name, OSUSER user, PROCESS* pid, Signal** hunt_signal);
// In an interrupt process: nonzero when this invocation was caused by a
// signal sent to it rather than by its interrupt source or timer.
std::uint32_t wake_up();

// Signals.
Signal* alloc(OSBUFSIZE size, SIGSELECT signo);
// The same for callers that can go on without the buffer: none when the
// signal pool has nothing left.
Signal* try_alloc(OSBUFSIZE size, SIGSELECT signo);
void free_buf(Signal** sig);
void send(Signal** sig, PROCESS to);
void send_w_s(Signal** sig, PROCESS from, PROCESS to);
Signal* receive(const SIGSELECT* selection);
Signal* receive_w_tmo(OSTIME timeout, const SIGSELECT* selection);
Signal* receive_from(OSTIME timeout, const SIGSELECT* selection, PROCESS from);
PROCESS sender(Signal** sig);
PROCESS addressee(Signal** sig);
OSBUFSIZE sigsize(Signal** sig);
// The calling process becomes the owner of a buffer allocated elsewhere.
void restore(Signal* sig);

template <typename Record>
Record* alloc_record(SIGSELECT signo) {
    return reinterpret_cast<Record*>(alloc(sizeof(Record), signo));
}

// Counting semaphores.
struct SEMAPHORE;
SEMAPHORE* create_sem(OSSEMVAL initial);
void kill_sem(SEMAPHORE* sem);
void signal_sem(SEMAPHORE* sem);
void wait_sem(SEMAPHORE* sem);
OSSEMVAL get_sem(SEMAPHORE* sem);

// Fast semaphores: one per process, waited for only by its owner.
void set_fsem(OSFSEMVAL value, PROCESS pid);
void signal_fsem(PROCESS pid);
void wait_fsem(OSFSEMVAL count);
OSFSEMVAL get_fsem(PROCESS pid);

// Time.
OSTICK get_ticks();
// Answers the tick count and writes the microseconds within the tick.
OSTICK get_systime(OSTICK* microseconds);
void delay(OSTIME milliseconds);

// Memory handed to the kernel at run time: board RAM (bus addresses) added
// to the signal pool of a process block, or to the heap. The host kernel
// allocates from host memory, so it only keeps account of what was given.
void extend_pool(PROCESS pool, std::uint32_t base, std::uint32_t size);
void add_heap_memory(std::uint32_t base, std::uint32_t size);

// Interrupt lock of the processor: disabling answers whether interrupts were
// enabled, restoring puts back that state. Interrupt processes that become
// due while interrupts are disabled run when they are enabled again.
bool disable_interrupts();
void restore_interrupts(bool were_enabled);

// Error reporting. Bit 31 of a code marks a fatal error, which ends the
// system after the handler has seen it.
inline constexpr OSERRCODE fatal_error_flag = 0x80000000u;
void error(OSERRCODE code);
void error2(OSERRCODE code, OSERRCODE extra);

}  // namespace ose
