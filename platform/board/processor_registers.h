#pragma once
// The processor's internal register block at 0xF0000000 (16 KB, the
// communication processor's dual-port RAM in its upper half). Registers
// that no model stands behind keep what was last written, as a plain
// register file does; the models behind the others answer as the hardware
// would.
//
// Modelled so far: the communication processor's command register (its
// flag clears as soon as a command is taken), the RISC controller's
// configuration, and the RISC timer table with its event and mask
// registers, which raises the communication processor's interrupt for the
// RISC timer source. The communication processor's interrupt controller
// has the mask register CIMR, the pending register CIPR and the in-service
// register CISR; a source raises its vector (96 plus the source's bit
// number, so vector 113 for the RISC timers) when it is pending, unmasked
// and not in service, and the handler ends its service by writing the
// source's bit to CISR.

#include <array>
#include <cstdint>

#include "platform/board/interrupt_vectors.h"
#include "platform/board/register_space.h"
#include "platform/board/risc_timer_table.h"

namespace board {

class ProcessorRegisters final : public RegisterSpace {
public:
    static constexpr Address base = 0xF0000000;
    static constexpr std::size_t size = 0x4000;
    static constexpr std::uint32_t kSystemClockKhz = 25788;

    static constexpr Address kCipr = base + 0x944;
    static constexpr Address kCimr = base + 0x948;
    static constexpr Address kCisr = base + 0x94C;
    static constexpr Address kCpcr = base + 0x9C0;
    static constexpr Address kRccr = base + 0x9C4;
    static constexpr Address kRter = base + 0x9D6;
    static constexpr Address kRtmr = base + 0x9DA;
    static constexpr Address kTimerBase = base + 0x3DB0;
    static constexpr Address kTimerCommand = base + 0x3DB8;
    static constexpr Address kTimerCount = base + 0x3DBC;

    static constexpr std::uint32_t kRiscTimerSource = 0x00020000;
    static constexpr InterruptVector kRiscTimerVector = 113;

    // The vectors must outlive the registers.
    explicit ProcessorRegisters(InterruptVectors& vectors, std::uint32_t systemClockKhz = kSystemClockKhz);

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;

private:
    std::uint8_t* at(Address address, unsigned width);
    std::uint32_t load(Address address, unsigned width);
    void store(Address address, unsigned width, std::uint32_t value);
    void write(Address address, unsigned width, std::uint32_t value);
    void clearBits(Address address, unsigned width, std::uint32_t bits);
    void executeCommand();
    void configureRiscController();
    void riscTimerExpired(unsigned timer);
    void updateCpmInterrupt();

    std::array<std::uint8_t, size> memory_{};
    InterruptVectors& vectors_;
    RiscTimerTable riscTimers_;
};

}  // namespace board
