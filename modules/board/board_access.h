#pragma once
// The board as the drivers reach it: the bus with the memory-mapped
// registers (the board logic at 0x10000000, the processor's internal
// registers at 0xF0000000) and the processor core's own registers (machine
// state and special-purpose registers). The program attaches its simulated
// board before the start; tests attach theirs. Until one is attached, the
// drivers reach a processor without a board (its serial channels only).

#include <cstdint>

#include "platform/board/processor/processor_core.h"
#include "platform/board/bus/register_space.h"

namespace modules {

void AttachBoard(board::RegisterSpace& bus, board::ProcessorCore& core);
// Back to no board (a test's board is going away).
void DetachBoard();
board::RegisterSpace& BoardBus();
board::ProcessorCore& BoardCore();

inline constexpr std::uint32_t kInternalRegisters = 0xF0000000;

// The processor's IMMR (SPR 638): its upper 16 bits are the base of the
// internal register block.
std::uint32_t ReadImmr();

// A critical section against every process and interrupt process: external
// interrupts are disabled (MSR EE cleared) for the object's lifetime and the
// previous machine state is restored at its end.
class ExternalInterruptsOff {
public:
    ExternalInterruptsOff();
    ~ExternalInterruptsOff() noexcept(false);  // a kill may unwind the process from the restore
    ExternalInterruptsOff(const ExternalInterruptsOff&) = delete;
    ExternalInterruptsOff& operator=(const ExternalInterruptsOff&) = delete;

private:
    std::uint32_t savedMsr_;
    bool kernelInterruptsWereOn_;
};

}  // namespace modules
