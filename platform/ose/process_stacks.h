#pragma once
// The processes' own stacks, and the switch from one to the next.
//
// Every process runs on a stack of its own, and all of them on the one host
// thread inside Kernel::run(): handing the CPU from one process to the next
// saves the registers that a call must keep and loads the next process's, in
// user space. That costs nanoseconds, where waking one host thread and putting
// another to sleep costs microseconds, and the host places the one thread on
// whatever CPU is free. The host's errno and the C++ runtime's record of the
// exceptions being handled belong to the thread, so every context keeps its
// own across a switch.

#include <cstddef>

namespace ose::detail {

// What the C++ runtime keeps per thread about exceptions (the Itanium C++
// ABI's __cxa_eh_globals): those being handled, and those thrown and not yet
// caught.
struct ExceptionsInHand {
    void* caught = nullptr;
    unsigned int uncaught = 0;
};

// Where a context stands while another runs. The host's own context (the
// thread inside run()) has no stack of ours; its bounds are learnt at the
// first switch away from it.
struct Context {
    void* stack_pointer = nullptr;
    int host_errno = 0;
    ExceptionsInHand exceptions;
    // The stack's bounds and the sanitizer's own stack for it, for
    // AddressSanitizer, which must be told of every switch.
    const void* stack_bottom = nullptr;
    std::size_t stack_size = 0;
    void* sanitizer_stack = nullptr;
};

// A process's stack: host memory with a guard page below it, so that an
// overflow faults instead of overwriting the memory beneath. The mappings
// of stacks that are done with are kept, a few, for the next processes: a
// mapping made and unmade costs the host more than the whole life of a
// short process (a remote session that answers one query).
class ProcessStack {
public:
    // Answers false when the host has no memory for it.
    bool allocate(std::size_t bytes);
    ~ProcessStack();
    ProcessStack() = default;
    ProcessStack(const ProcessStack&) = delete;
    ProcessStack& operator=(const ProcessStack&) = delete;

    // Prepares `context` so that the first switch to it calls
    // `entry(argument)` on this stack. The entry never returns: it leaves its
    // context for good with leave_context.
    void prepare(Context& context, void (*entry)(void*), void* argument);

private:
    void* mapping_ = nullptr;
    std::size_t mapping_bytes_ = 0;
};

// Saves the calling context in `from` and continues `to`; returns when a
// switch comes back to `from`.
void switch_context(Context& from, Context& to);
// The last switch away from `from`, which never runs again.
[[noreturn]] void leave_context(Context& from, Context& to);

}  // namespace ose::detail
