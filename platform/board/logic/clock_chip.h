#pragma once
// The real-time clock chip of the EXPANSION RAM module on the bit-serial
// port. Its lines: data on the processor's port B pin 0x8000 (open drain,
// shared with the controller), its reset on port B pin 0x4000 (active low),
// clock (0x01) and select (0x02) on the board logic's latch.
//
// While selected it takes a command of 8 bits, least significant first, on
// the rising clock edges: the register number in bits 4 to 7 and the
// operation in bits 0 to 3 (0xC read, 3 write). Then each register moves as
// four bits, least significant first, the register number counting up:
// when reading, the chip drives the next bit after each rising edge; when
// writing, it samples the data line on each rising edge.
//
// Registers, one decimal digit each (this board's map):
//   0 seconds units   1 seconds tens   2 minutes units   3 minutes tens
//   4 hours units     5 hours tens (24-hour)   6 day units   7 day tens
//   8 month units     9 month tens    10 year units      11 year tens (2000-2099)
//   12 day of the week (0 Sunday)
// The chip keeps real time: it follows the host's calendar clock, and a
// write sets it to the time written (kept as an offset to the host clock).

#include <array>
#include <cstdint>
#include <ctime>

#include "platform/board/processor/internal_register_block.h"

namespace board {

class ClockChip final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kPortBData = 0xAC4;
    static constexpr std::uint32_t kDataPin = 0x8000;
    static constexpr std::uint32_t kResetPin = 0x4000;
    static constexpr std::uint8_t kClock = 0x01;
    static constexpr std::uint8_t kSelect = 0x02;
    static constexpr int kRegisters = 13;

    explicit ClockChip(InternalRegisterBlock& registers);

    // The latch of the board logic was written.
    void latchWritten(std::uint8_t latch);
    // The calendar time the chip shows now.
    std::time_t now() const;
    unsigned resets() const { return resets_; }

    void beforeRead(Address address) override;
    bool answersReads() const override { return true; }
    void afterWrite(Address address) override;

private:
    enum class Operation { none, read, write };

    void risingEdge();
    void endTransfer();
    std::array<std::uint8_t, kRegisters> digitsOf(std::time_t time) const;

    InternalRegisterBlock& registers_;
    std::uint8_t latch_ = 0;
    bool driverData_ = true;
    bool chipData_ = true;
    bool resetLow_ = false;
    unsigned resets_ = 0;

    unsigned bit_ = 0;
    std::uint8_t command_ = 0;
    Operation operation_ = Operation::none;
    int register_ = 0;
    std::array<std::uint8_t, kRegisters> digits_{};
    bool written_ = false;
    std::time_t offset_ = 0;
};

}  // namespace board
