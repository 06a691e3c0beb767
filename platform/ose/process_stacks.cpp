#include "platform/ose/process_stacks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cxxabi.h>
#include <mutex>
#include <vector>

#include "platform/ose/address_sanitizer.h"

namespace ose::detail {

namespace {

// The runtime's record of the host thread's exceptions, found once: asking
// the runtime for it at every hand-over costs a lookup of its thread-local
// block.
thread_local ExceptionsInHand* exceptions_in_hand __attribute__((tls_model("local-exec"))) = nullptr;

ExceptionsInHand& exceptions_of_thread() {
    if (exceptions_in_hand == nullptr) {
        exceptions_in_hand = reinterpret_cast<ExceptionsInHand*>(abi::__cxa_get_globals());
    }
    return *exceptions_in_hand;
}

// The context being left: the sanitizer reports its stack's bounds once the
// next one runs (the host's are learnt so).
Context* leaving = nullptr;

void before_switch(Context& from, const Context& to, bool for_good) {
    from.host_errno = errno;
    from.exceptions = exceptions_of_thread();
    leaving = &from;
#if defined(OSE_ADDRESS_SANITIZER)
    __sanitizer_start_switch_fiber(for_good ? nullptr : &from.sanitizer_stack, to.stack_bottom, to.stack_size);
#else
    static_cast<void>(to);
    static_cast<void>(for_good);
#endif
}

void after_switch(Context& resumed) {
#if defined(OSE_ADDRESS_SANITIZER)
    __sanitizer_finish_switch_fiber(resumed.sanitizer_stack, &leaving->stack_bottom, &leaving->stack_size);
#endif
    exceptions_of_thread() = resumed.exceptions;
    errno = resumed.host_errno;
}

// What a new stack starts with, kept at its top.
struct Start {
    void (*entry)(void*);
    void* argument;
    Context* context;
};

[[noreturn]] void begin(void* start_record) {
    const Start* start = static_cast<const Start*>(start_record);
    after_switch(*start->context);
    start->entry(start->argument);
    __builtin_trap();  // entries leave their context for good instead
}

}  // namespace

}  // namespace ose::detail

// --- The switch itself ---

// Saves the registers a call must keep, and the floating-point control words,
// on the current stack, stores the stack pointer in *save and continues from
// the stack pointer `load`, where the same was saved (or prepared).
extern "C" void ose_switch_stacks(void** save, void* load);
// Where a new stack begins: calls begin(r12) and never returns.
extern "C" void ose_begin_stack();
extern "C" [[noreturn]] void ose_begin_process_stack(void* start) { ose::detail::begin(start); }

#if defined(__x86_64__)
asm(R"(
    .text
    .globl ose_switch_stacks
    .type ose_switch_stacks, @function
ose_switch_stacks:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size ose_switch_stacks, .-ose_switch_stacks

    .globl ose_begin_stack
    .type ose_begin_stack, @function
ose_begin_stack:
    movq %r12, %rdi
    call ose_begin_process_stack@PLT
    ud2
    .size ose_begin_stack, .-ose_begin_stack
)");
#else
#error "switching process stacks is written for x86-64 hosts only"
#endif

namespace ose::detail {

namespace {

// The frame that ose_switch_stacks pops, as a new stack holds it first.
struct FirstFrame {
    std::uint32_t mxcsr = 0x1F80;           // all exceptions masked, round to nearest
    std::uint16_t fpu_control = 0x037F;     // the same for the x87 unit
    std::uint16_t padding = 0;
    std::uint64_t r15 = 0, r14 = 0, r13 = 0, r12 = 0, rbx = 0, rbp = 0;
    void (*resume_at)() = ose_begin_stack;
};
static_assert(sizeof(FirstFrame) == 64);

std::size_t page_bytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// Mappings of stacks that are done with, guard page and all, for the next
// stacks of their size; beyond a few they go back to the host.
class KeptStacks {
public:
    void* take(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
            if (kept->bytes != bytes) continue;
            void* mapping = kept->mapping;
            kept_.erase(kept);
            return mapping;
        }
        return nullptr;
    }
    // False when no more are kept.
    bool keep(void* mapping, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        if (kept_.size() == kKept) return false;
        kept_.push_back({mapping, bytes});
        return true;
    }

private:
    static constexpr std::size_t kKept = 16;
    struct Mapping {
        void* mapping;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Mapping> kept_;
};

KeptStacks& keptStacks() {
    static KeptStacks kept;
    return kept;
}

}  // namespace

bool ProcessStack::allocate(std::size_t bytes) {
    const std::size_t page = page_bytes();
    mapping_bytes_ = (bytes + page - 1) / page * page + page;
    mapping_ = keptStacks().take(mapping_bytes_);
    if (mapping_ != nullptr) return true;
    void* mapping = ::mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return false;
    mapping_ = mapping;
    ::mprotect(mapping_, page, PROT_NONE);
    return true;
}

// Frames left on a stack that never ran to its end leave the sanitizer's
// marks behind; the memory may come back as another stack or as heap.
ProcessStack::~ProcessStack() {
    if (mapping_ == nullptr) return;
    const std::size_t page = page_bytes();
    mark_usable(static_cast<char*>(mapping_) + page, mapping_bytes_ - page);
    if (!keptStacks().keep(mapping_, mapping_bytes_)) ::munmap(mapping_, mapping_bytes_);
}

// The start record sits at the top; below it, 16-byte aligned as a call
// expects once ose_begin_stack calls, the first frame.
void ProcessStack::prepare(Context& context, void (*entry)(void*), void* argument) {
    const std::size_t page = page_bytes();
    char* const top = static_cast<char*>(mapping_) + mapping_bytes_;
    auto* start = reinterpret_cast<Start*>(top - 64);
    *start = Start{entry, argument, &context};
    auto* frame = reinterpret_cast<FirstFrame*>(reinterpret_cast<char*>(start) - 16 - sizeof(FirstFrame));
    *frame = FirstFrame{};
    frame->r12 = reinterpret_cast<std::uint64_t>(start);
    context.stack_pointer = frame;
    context.stack_bottom = static_cast<char*>(mapping_) + page;
    context.stack_size = mapping_bytes_ - page;
}

void switch_context(Context& from, Context& to) {
    before_switch(from, to, false);
    ose_switch_stacks(&from.stack_pointer, to.stack_pointer);
    after_switch(from);
}

void leave_context(Context& from, Context& to) {
    before_switch(from, to, true);
    ose_switch_stacks(&from.stack_pointer, to.stack_pointer);
    __builtin_trap();
}

}  // namespace ose::detail
