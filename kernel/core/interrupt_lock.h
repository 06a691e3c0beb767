#pragma once
// The framework's one critical section: external interrupts off, with the
// processor state of every level kept on a small stack so that locked
// regions nest. While it is held no interrupt process and no other process
// runs; locked regions are short and never wait.

#include <array>
#include <cstdint>

namespace kernel {

struct InterruptLock {
    // Byte offset into the save stack, 4 per level, 0 when no lock is held.
    std::uint32_t nestingOffset;
    // The machine state word as it was before each level was taken.
    std::array<std::uint32_t, 20> saveStack;
};

// The external-interrupt enable bit of the machine state word.
inline constexpr std::uint32_t kExternalInterruptEnable = 0x8000;

void interruptLock_take();
void interruptLock_release();
// BswProcess clears the nesting before it does anything else.
void interruptLock_reset();

// Holds the lock for a scope, so that every take has exactly one release on
// every path out of the region. The release is a kernel call in which a kill
// of the process may start its unwind, so the destructor may throw.
class InterruptLockHold {
public:
    InterruptLockHold() { interruptLock_take(); }
    ~InterruptLockHold() noexcept(false) { interruptLock_release(); }
    InterruptLockHold(const InterruptLockHold&) = delete;
    InterruptLockHold& operator=(const InterruptLockHold&) = delete;
};

// Gives a held lock back for a scope (around a call that may wake or block
// another process) and takes it again at the scope's end.
class InterruptLockGap {
public:
    InterruptLockGap() { interruptLock_release(); }
    ~InterruptLockGap() { interruptLock_take(); }
    InterruptLockGap(const InterruptLockGap&) = delete;
    InterruptLockGap& operator=(const InterruptLockGap&) = delete;
};

}  // namespace kernel
