/*
 * Maps each vector to at most one process, so a raise leads to one host interrupt or none.
 */
#include "platform/board/interrupt_vectors.h"

#include "platform/ose/ose_host.h"

namespace board {

void InterruptVectors::connect(InterruptVector vector, ose::PROCESS process) { processes_[vector] = process; }

void InterruptVectors::raise(InterruptVector vector) const {
    const auto connected = processes_.find(vector);
    if (connected != processes_.end()) ose::host::raise_interrupt(connected->second);
}

}  // namespace board
