// Signal buffers: allocation with an owner, sending, selective receiving,
// and the ownership checks that catch use of a buffer one no longer owns.

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <sstream>

#include "platform/ose/address_sanitizer.h"
#include "platform/ose/kernel_state.h"

namespace ose::detail {

namespace {

// Memory from the aligned operator new must go back through the delete of the same alignment, so
// allocation and release in the pool both pass this value.
constexpr std::align_val_t buffer_alignment{alignof(Buffer)};

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

// The first element of a selection is the count of signal numbers after it: {2, 10, 11} accepts 10
// and 11. A null list or a count of zero accepts any number, but the sender must still match
// unless `from` is no_process.
bool selected(const SIGSELECT* selection, PROCESS from, const Buffer* buffer) {
    if (from != no_process && buffer->sender != from) return false;
    if (selection == nullptr || selection[0] == 0) return true;
    const SIGSELECT* first = selection + 1;
    const SIGSELECT* last = first + selection[0];
    return std::find(first, last, buffer->signal()->sig_no) != last;
}

Buffer* take_selected(Process& p, const SIGSELECT* selection, PROCESS from) {
    Buffer* buffer = p.signals.take_first([&](const Buffer* b) { return selected(selection, from, b); });
    if (buffer != nullptr) {
        // Once this flag is clear, owned_buffer() accepts the buffer from its receiver.
        buffer->queued = false;
        buffer->owner = p.id;
    }
    return buffer;
}

// The selection list is the caller's own: it stays valid while the caller
// waits, so the kernel keeps a pointer to it.
Signal* receive_selected(std::int64_t timeout_us, const SIGSELECT* selection, PROCESS from) {
    Lock lock(system().mutex);
    Process& me = require_process(lock, "receive");
    if (Buffer* buffer = take_selected(me, selection, from)) return buffer->signal();
    if (timeout_us == 0) return nullptr;
    // deliver() tests these fields while the process waits, so they must be set before block(). A
    // match then skips the queue and arrives in `received`, which stays null when the wait ends
    // without a signal.
    me.selection = selection;
    me.selection_from = from;
    me.received = nullptr;
    block(lock, &me, WaitKind::receive, timeout_us);
    Buffer* buffer = me.received;
    me.received = nullptr;
    me.selection = nullptr;
    me.selection_from = no_process;
    return buffer ? buffer->signal() : nullptr;
}

}  // namespace

// The order of the checks matters: the address is first looked up among the live buffers, and only
// then are the buffer's fields read, as a freed one may lie in memory that is marked unusable.
Buffer* owned_buffer(Lock& lock, Signal** sig, const char* call) {
    if (sig == nullptr || *sig == nullptr) {
        kernel_fault(lock, std::string(call) + ": null signal");
    }
    Buffer* buffer = Buffer::of(*sig);
    // Code that runs outside any process counts as no_process, the same value alloc() records as
    // owner there.
    const PROCESS caller = self ? self->id : no_process;
    if (!system().buffers.contains(buffer)) {
        kernel_fault(lock, std::string(call) + ": " + hex(reinterpret_cast<std::uintptr_t>(*sig)) +
                              " is not a signal buffer (freed already?)");
    }
    if (buffer->queued) {
        kernel_fault(lock, std::string(call) + ": signal " + hex((*sig)->sig_no) +
                              " is in the kernel's hands on its way to process " + hex(buffer->owner) +
                              ", not the caller's");
    }
    if (buffer->owner != caller) {
        kernel_fault(lock, std::string(call) + ": signal " + hex((*sig)->sig_no) + " is owned by process " +
                              hex(buffer->owner) + ", not by the caller " + hex(caller));
    }
    return buffer;
}

namespace {

// A smaller request is raised to hold at least the signal number. Allocation and release both
// compute the payload here, so they arrive at the same pool class.
std::size_t payload_of(OSBUFSIZE size) { return std::max<std::size_t>(size, sizeof(Signal)); }

// The class of a payload: its size rounded up to a power of two; past the
// last class a buffer is not kept.
std::size_t class_of(std::size_t payload, std::size_t smallest) {
    // Subtracting one keeps an exact power in its own class. With a smallest class of 64, a
    // payload of 64 gives class 0, 65 gives 1, and 200 gives 199 / 64 = 3, whose bit width is 2: a
    // block for 256 bytes.
    return static_cast<std::size_t>(std::bit_width((std::max(payload, smallest) - 1) / smallest));
}

}  // namespace

BufferPool::~BufferPool() {
    for (std::vector<void*>& kept : kept_) {
        for (void* memory : kept) ::operator delete(memory, buffer_alignment);
    }
}

void* BufferPool::take(std::size_t payload) {
    const std::size_t size_class = class_of(payload, smallest_class_bytes);
    if (size_class >= classes) return ::operator new(sizeof(Buffer) + payload, buffer_alignment);
    // A new block gets the full size of its class, not just the payload asked for, so that it can
    // later serve any payload of that class.
    const std::size_t bytes = sizeof(Buffer) + (smallest_class_bytes << size_class);
    std::vector<void*>& kept = kept_[size_class];
    if (kept.empty()) return ::operator new(bytes, buffer_alignment);
    void* memory = kept.back();
    kept.pop_back();
    mark_usable(memory, bytes);
    return memory;
}

// The payload must be the one passed to take(), or the block would be filed under a class whose
// size it doesn't have. Blocks past the last class, or beyond the number kept per class, go back
// to the heap.
void BufferPool::give(void* memory, std::size_t payload) {
    const std::size_t size_class = class_of(payload, smallest_class_bytes);
    if (size_class >= classes || kept_[size_class].size() == kept_per_class) {
        ::operator delete(memory, buffer_alignment);
        return;
    }
    kept_[size_class].push_back(memory);
    // The mark covers the header too and lasts until take() lifts it over the same number of
    // bytes.
    mark_unusable(memory, sizeof(Buffer) + (smallest_class_bytes << size_class));
}

namespace {

constexpr std::size_t kept_buffer_nodes = 256;

// Reuses a set node that forget() kept, so that registering a buffer needs no heap allocation for
// the node while spares last.
void remember(Buffer* buffer) {
    System& s = system();
    if (s.spare_buffer_nodes.empty()) {
        s.buffers.insert(buffer);
        return;
    }
    auto node = std::move(s.spare_buffer_nodes.back());
    s.spare_buffer_nodes.pop_back();
    node.value() = buffer;
    s.buffers.insert(std::move(node));
}

void forget(Buffer* buffer) {
    System& s = system();
    auto node = s.buffers.extract(buffer);
    if (!node.empty() && s.spare_buffer_nodes.size() < kept_buffer_nodes) s.spare_buffer_nodes.push_back(std::move(node));
}

}  // namespace

void free_buffer(Buffer* buffer) {
    if (buffer == nullptr) return;
    System& s = system();
    forget(buffer);
    // The size is read before the destructor ends the buffer's life; give() needs it to find the
    // class.
    const std::size_t payload = payload_of(buffer->size);
    buffer->~Buffer();
    s.buffer_pool.give(buffer, payload);
}

void SignalQueue::push_back(Buffer* buffer) {
    // `tail_` points to the link that the next buffer goes into, so appending needs neither a walk
    // nor a case for an empty queue.
    buffer->next_queued = nullptr;
    *tail_ = buffer;
    tail_ = &buffer->next_queued;
}

// A killed process receives nothing more: what is sent to it is freed.
void deliver(Buffer* buffer, PROCESS to) {
    Process* p = find_process(to);
    if (p == nullptr || p->killed) {
        free_buffer(buffer);
        return;
    }
    buffer->addressee = to;
    // The receiver owns the buffer even while it is queued, which is how free_owned_by() finds it.
    // Until it is received, the queued flag keeps owned_buffer() from accepting it.
    buffer->owner = to;
    if (p->wait == WaitKind::receive && selected(p->selection, p->selection_from, buffer)) {
        buffer->queued = false;
        p->received = buffer;
        wake(p);
        return;
    }
    buffer->queued = true;
    p->signals.push_back(buffer);
    if (p->is_interrupt()) {
        ++p->signal_wakeups;
        make_due(p);
    }
}

// Frees the buffers the process owns, those queued for it and the signals
// of its pending hunts.
void free_owned_by(PROCESS pid) {
    // Collected first, because free_buffer() removes entries from the very set this loop walks.
    std::vector<Buffer*> owned;
    for (Buffer* buffer : system().buffers) {
        if (buffer->owner == pid) owned.push_back(buffer);
    }
    for (Buffer* buffer : owned) free_buffer(buffer);
    if (Process* p = find_process(pid)) {
        // The queue and `received` may still point to buffers just freed, so both are emptied.
        p->signals.clear();
        p->received = nullptr;
    }
}

}  // namespace ose::detail

namespace ose {

using namespace detail;

Signal* alloc(OSBUFSIZE size, SIGSELECT signo) {
    Lock lock(system().mutex);
    const std::size_t payload = payload_of(size);
    void* memory = system().buffer_pool.take(payload);
    auto* buffer = new (memory) Buffer{};
    buffer->owner = self ? self->id : no_process;
    buffer->size = size;
    // A block from the pool still holds what its last user wrote; clearing the whole payload gives
    // each new signal zeroed contents.
    std::memset(buffer->signal(), 0, payload);
    buffer->signal()->sig_no = signo;
    remember(buffer);
    return buffer->signal();
}

// The inner scope gives up the lock before alloc() takes it for itself. After
// exhaust_signal_pool(2), two calls answer null and the third allocates; plain alloc() ignores the
// count.
Signal* try_alloc(OSBUFSIZE size, SIGSELECT signo) {
    {
        Lock lock(system().mutex);
        if (system().exhausted_allocations > 0) {
            --system().exhausted_allocations;
            return nullptr;
        }
    }
    return alloc(size, signo);
}

void host::exhaust_signal_pool(unsigned allocations) {
    Lock lock(system().mutex);
    system().exhausted_allocations = allocations;
}

void free_buf(Signal** sig) {
    Lock lock(system().mutex);
    free_buffer(owned_buffer(lock, sig, "free_buf"));
    *sig = nullptr;
}

void send_w_s(Signal** sig, PROCESS from, PROCESS to) {
    Lock lock(system().mutex);
    Buffer* buffer = owned_buffer(lock, sig, "send");
    *sig = nullptr;
    // Set before deliver(), since a receiver waiting in receive_from() is matched by sender.
    buffer->sender = from;
    deliver(buffer, to);
    reschedule(lock);
}

void send(Signal** sig, PROCESS to) { send_w_s(sig, current_process(), to); }

Signal* receive(const SIGSELECT* selection) { return receive_selected(-1, selection, no_process); }

Signal* receive_w_tmo(OSTIME timeout, const SIGSELECT* selection) {
    // Widened to 64 bits before the milliseconds become microseconds, so a long time-out can't
    // overflow: 250 becomes 250000. Zero only looks at the queue and returns at once.
    return receive_selected(std::int64_t{timeout} * 1000, selection, no_process);
}

Signal* receive_from(OSTIME timeout, const SIGSELECT* selection, PROCESS from) {
    return receive_selected(std::int64_t{timeout} * 1000, selection, from);
}

PROCESS sender(Signal** sig) {
    Lock lock(system().mutex);
    return owned_buffer(lock, sig, "sender")->sender;
}

PROCESS addressee(Signal** sig) {
    Lock lock(system().mutex);
    return owned_buffer(lock, sig, "addressee")->addressee;
}

OSBUFSIZE sigsize(Signal** sig) {
    Lock lock(system().mutex);
    // The size as asked of alloc(), which may be less than the payload: a request for 1 byte
    // reports 1.
    return owned_buffer(lock, sig, "sigsize")->size;
}

// The caller becomes the owner whoever held the buffer before, so unlike the other calls this one
// doesn't compare owners. An unknown or still queued buffer is a kernel fault.
void restore(Signal* sig) {
    Lock lock(system().mutex);
    Buffer* buffer = Buffer::of(sig);
    if (!system().buffers.contains(buffer) || buffer->queued) {
        kernel_fault(lock, "restore: not a free-standing signal buffer");
    }
    buffer->owner = self ? self->id : no_process;
}

}  // namespace ose

namespace ose::host {

std::string buffer_leak_report() {
    using namespace ose::detail;
    Lock lock(system().mutex);
    std::ostringstream out;
    for (const Buffer* buffer : system().buffers) {
        // An owner that find_process() doesn't know is reported as the host.
        const Process* owner = find_process(buffer->owner);
        out << "  signal 0x" << std::hex << buffer->signal()->sig_no << std::dec << " ("
            << buffer->size << " bytes) " << (buffer->queued ? "queued for " : "owned by ")
            << (owner ? owner->name : std::string("host")) << "\n";
    }
    return out.str();
}

}  // namespace ose::host
