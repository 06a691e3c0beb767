// The processor's internal registers: plain registers keep what is
// written, the command register takes a command and clears its flag, the
// event and in-service registers clear the bits written as 1, and the RISC
// timers count on their tick grid and raise the communication processor's
// interrupt through its mask and in-service logic.

#include "platform/board/processor_registers.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ose/kernel_fixture.h"

namespace board {
namespace {

using Registers = ProcessorRegisters;

constexpr std::uint32_t kSetTimer0 = 0x0851;

class ProcessorRegistersTest : public ose::testing::KernelTest {
protected:
    // An interrupt process on the RISC timers' vector that notes the time
    // and the events it finds, and ends its service as the handler does.
    void connectHandler(bool endService) {
        handler = ose::create_process(
            ose::ProcessType::interrupt, "handler",
            [this, endService] {
                const std::uint16_t pending = registers.read16(Registers::kRter);
                seen.push_back({ose::host::now_us(), pending});
                registers.write16(Registers::kRter, pending);
                if (endService) registers.write32(Registers::kCisr, Registers::kRiscTimerSource);
            },
            1024, 3);
        ose::start(handler);
        vectors.connect(Registers::kRiscTimerVector, handler);
    }

    void armTimer0(std::uint32_t command) {
        registers.write32(Registers::kTimerCommand, command);
        registers.write16(Registers::kCpcr, kSetTimer0);
    }

    void runFor(std::uint64_t microseconds) {
        ose::host::add_timer(microseconds, [] { ose::host::request_exit(0); });
        run();
    }

    struct Seen {
        std::uint64_t at;
        std::uint16_t events;
        bool operator==(const Seen&) const = default;
    };

    InterruptVectors vectors;
    Registers registers{vectors};
    ose::PROCESS handler = ose::no_process;
    std::vector<Seen> seen;
};

TEST_F(ProcessorRegistersTest, RegistersKeepTheirValueAndTheCommandFlagClearsWhenTaken) {
    registers.write32(Registers::base + 0x100, 0x12345678);
    EXPECT_EQ(registers.read16(Registers::base + 0x102), 0x5678);
    registers.write16(Registers::kCpcr, kSetTimer0);
    EXPECT_EQ(registers.read16(Registers::kCpcr), kSetTimer0 & ~1u);
    EXPECT_THROW(registers.read32(Registers::base + Registers::size - 2), BusError);
}

TEST_F(ProcessorRegistersTest, TimersCountOnTheirTickGridOnlyWhileSwitchedOn) {
    connectHandler(true);
    registers.write16(Registers::kRtmr, 0x0001);
    registers.write32(Registers::kCimr, Registers::kRiscTimerSource);
    armTimer0(0xC0000000 | 25);  // periodic, 25 ticks of 1024 clocks
    ose::host::add_timer(2000, [this] { registers.write16(Registers::kRccr, 0x8000); });
    runFor(2000 + 2000);
    EXPECT_EQ(seen, (std::vector<Seen>{{2000 + 993, 0x0001}, {2000 + 1986, 0x0001}}));
}

TEST_F(ProcessorRegistersTest, TheTimePrescaleLengthensTheTick) {
    connectHandler(true);
    registers.write16(Registers::kRtmr, 0x0001);
    registers.write32(Registers::kCimr, Registers::kRiscTimerSource);
    registers.write16(Registers::kRccr, 0x8100);  // ticks of 2048 clocks
    armTimer0(0x80000000 | 25);
    runFor(5000);
    EXPECT_EQ(seen, (std::vector<Seen>{{1986, 0x0001}}));
}

// Masked, the expiry only sets its event; unmasking raises the vector.
// While in service the source raises nothing more until the handler ends
// its service.
TEST_F(ProcessorRegistersTest, TheInterruptFollowsTheEventsTheMasksAndTheServiceEnd) {
    connectHandler(false);
    registers.write32(Registers::kCimr, Registers::kRiscTimerSource);
    registers.write16(Registers::kRccr, 0x8000);
    armTimer0(0xC0000000 | 25);
    ose::host::add_timer(1500, [this] {
        EXPECT_EQ(registers.read16(Registers::kRter), 0x0001);
        EXPECT_EQ(registers.read32(Registers::kCipr) & Registers::kRiscTimerSource, 0u);
        registers.write16(Registers::kRtmr, 0x0001);
    });
    ose::host::add_timer(4500, [this] { registers.write32(Registers::kCisr, Registers::kRiscTimerSource); });
    runFor(5000);
    EXPECT_EQ(seen, (std::vector<Seen>{{1500, 0x0001}, {4500, 0x0001}}));
    EXPECT_EQ(registers.read32(Registers::kCisr), Registers::kRiscTimerSource) << "in service again";
}

}  // namespace
}  // namespace board
