// Counting semaphores and the per-process fast semaphores.

#include "platform/ose/kernel_state.h"

namespace ose::detail {

namespace {

Semaphore& semaphore_of(Lock& lock, SEMAPHORE* handle) {
    auto it = system().semaphores.find(handle);
    if (it == system().semaphores.end()) {
        kernel_fault(lock, "unknown semaphore");
    }
    return *it->second;
}

}  // namespace

}  // namespace ose::detail

namespace ose {

using namespace detail;

SEMAPHORE* create_sem(OSSEMVAL initial) {
    Lock lock(system().mutex);
    auto semaphore = std::make_unique<Semaphore>();
    semaphore->count = initial;
    auto* handle = reinterpret_cast<SEMAPHORE*>(semaphore.get());
    system().semaphores.emplace(handle, std::move(semaphore));
    return handle;
}

void kill_sem(SEMAPHORE* handle) {
    Lock lock(system().mutex);
    Semaphore& semaphore = semaphore_of(lock, handle);
    if (!semaphore.waiters.empty()) {
        kernel_fault(lock, "kill_sem: processes still wait on the semaphore");
    }
    system().semaphores.erase(handle);
}

// A signal goes straight to the most urgent waiter, first come first served
// among equals; with nobody waiting it is counted.
void signal_sem(SEMAPHORE* handle) {
    Lock lock(system().mutex);
    Semaphore& semaphore = semaphore_of(lock, handle);
    if (semaphore.waiters.empty()) {
        ++semaphore.count;
    } else {
        Process* most_urgent = semaphore.waiters.front();
        semaphore.waiters.for_each([&](Process* waiter) {
            if (waiter->rank() < most_urgent->rank()) most_urgent = waiter;
        });
        wake(most_urgent);
    }
    reschedule_after_release(lock);
}

// A process that unwinds a kill waits for the count too: a lock taken back
// in a destructor must not admit a second holder. Only at the system's end,
// when no process is left to signal, does it go on without it, and the kernel
// reports that it did.
void wait_sem(SEMAPHORE* handle) {
    Lock lock(system().mutex);
    Semaphore& semaphore = semaphore_of(lock, handle);
    if (semaphore.count > 0) {
        if (self != nullptr) unwind_if_killed(self);
        --semaphore.count;
        return;
    }
    Process& me = require_process(lock, "wait_sem");
    block(lock, &me, WaitKind::semaphore, -1, &semaphore.waiters);
}

OSSEMVAL get_sem(SEMAPHORE* handle) {
    Lock lock(system().mutex);
    return semaphore_of(lock, handle).count;
}

void set_fsem(OSFSEMVAL value, PROCESS pid) {
    Lock lock(system().mutex);
    if (Process* p = find_process(pid)) p->fast_semaphore = value;
}

void signal_fsem(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    if (p == nullptr) return;
    ++p->fast_semaphore;
    if (p->wait == WaitKind::fast_semaphore && p->fast_semaphore >= 0) wake(p);
    reschedule(lock);
}

void wait_fsem(OSFSEMVAL count) {
    Lock lock(system().mutex);
    Process& me = require_process(lock, "wait_fsem");
    me.fast_semaphore -= count;
    if (me.fast_semaphore < 0) block(lock, &me, WaitKind::fast_semaphore, -1);
}

OSFSEMVAL get_fsem(PROCESS pid) {
    Lock lock(system().mutex);
    Process* p = find_process(pid);
    return p ? p->fast_semaphore : 0;
}

}  // namespace ose
