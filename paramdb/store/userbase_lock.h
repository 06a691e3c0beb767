#pragma once
// Keeps the two processes that enter the parameter store (the framework
// process and the receiver's event-loop process, both of priority 4) from
// working in it at the same time. On one CPU a process only loses the CPU
// when it blocks, so the store is shared safely as long as nobody blocks
// inside it; the hold makes that so for the one place where the store may
// block (posting into a full reply queue) and for any drain that blocks:
// the other process then waits at the store's door until the holder has
// left. The holder re-enters freely, since drains call back into the store.

#include "platform/ose/ose.h"

namespace paramdb {

// Makes the store's lock anew; Init calls it.
void userbase_createLock();

// Holds the store for the calling process for a scope.
class UserbaseHold {
public:
    UserbaseHold();
    // Gives the store back: a kill of the process may start its unwind in
    // that kernel call, so the destructor may throw.
    ~UserbaseHold() noexcept(false);
    UserbaseHold(const UserbaseHold&) = delete;
    UserbaseHold& operator=(const UserbaseHold&) = delete;
};

// Leaves the store open to the other process for a scope in which the
// holder blocks, and holds it again at the scope's end.
class UserbaseGap {
public:
    UserbaseGap();
    // Takes the store back, waiting for it: a process killed meanwhile
    // unwinds from here, so the destructor may throw.
    ~UserbaseGap() noexcept(false);
    UserbaseGap(const UserbaseGap&) = delete;
    UserbaseGap& operator=(const UserbaseGap&) = delete;

private:
    unsigned depth_;
};

}  // namespace paramdb
