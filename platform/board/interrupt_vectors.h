#pragma once
// The processor's interrupt vectors as the kernel binds them to interrupt
// processes. The kernel stand-in creates interrupt processes without a
// vector table of its own, so whoever creates an interrupt process for a
// vector connects it here; a device model raises the vector when its
// interrupt line goes active, which makes the connected process due.

#include <cstdint>
#include <map>

#include "platform/ose/ose.h"

namespace board {

using InterruptVector = std::uint32_t;

class InterruptVectors {
public:
    // A later connection of the same vector replaces the earlier one.
    void connect(InterruptVector vector, ose::PROCESS process);
    // A vector that no process serves is ignored, as the kernel ignores
    // an interrupt without a handler.
    void raise(InterruptVector vector) const;

private:
    std::map<InterruptVector, ose::PROCESS> processes_;
};

}  // namespace board
