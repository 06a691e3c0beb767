// The RISC timer table and the communication processor's interrupt
// controller on the internal register block: the command register takes a
// SET TIMER command and clears its flag, the event and in-service registers
// clear the bits written as 1, and the timers count on their tick grid and
// raise the timer vector through the controller's mask and in-service
// logic.

#include "platform/board/processor/cpm/risc_timer_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ose/kernel_fixture.h"

namespace board {
namespace {

constexpr std::uint32_t kSetTimer0 = 0x0851;
constexpr Address kCipr = InternalRegisterBlock::kBase + CpmInterruptController::kCipr;
constexpr Address kCimr = InternalRegisterBlock::kBase + CpmInterruptController::kCimr;
constexpr Address kCisr = InternalRegisterBlock::kBase + CpmInterruptController::kCisr;
constexpr Address kCpcr = InternalRegisterBlock::kBase + RiscTimerTable::kCpcr;
constexpr Address kRccr = InternalRegisterBlock::kBase + RiscTimerTable::kRccr;
constexpr Address kRter = InternalRegisterBlock::kBase + RiscTimerTable::kRter;
constexpr Address kRtmr = InternalRegisterBlock::kBase + RiscTimerTable::kRtmr;
constexpr Address kTimerCommand = InternalRegisterBlock::kBase + RiscTimerTable::kTimerCommand;
constexpr std::uint32_t kSource = RiscTimerTable::kInterruptSource;
constexpr ose::OSVECTOR kTimerVector = 113;

class RiscTimerTableTest : public ose::testing::KernelTest {
protected:
    // An interrupt process on the RISC timers' vector that notes the time
    // and the events it finds, and ends its service as the handler does.
    void connectHandler(bool endService) {
        handler = ose::create_process(
            ose::ProcessType::interrupt, "handler",
            [this, endService] {
                const std::uint16_t pending = registers.read16(kRter);
                seen.push_back({ose::host::now_us(), pending});
                registers.write16(kRter, pending);
                if (endService) registers.write32(kCisr, kSource);
            },
            1024, 3, 0, 0, nullptr, kTimerVector);
        ose::start(handler);
    }

    void armTimer0(std::uint32_t command) {
        registers.write32(kTimerCommand, command);
        registers.write16(kCpcr, kSetTimer0);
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

    InternalRegisterBlock registers;
    CpmInterruptController interrupts{registers};
    RiscTimerTable timers{registers, interrupts};
    ose::PROCESS handler = ose::no_process;
    std::vector<Seen> seen;
};

TEST_F(RiscTimerTableTest, TheCommandFlagClearsWhenASetTimerCommandIsTaken) {
    registers.write16(kCpcr, kSetTimer0);
    EXPECT_EQ(registers.read16(kCpcr), kSetTimer0 & ~1u);
    registers.write16(kCpcr, 0x0111);
    EXPECT_EQ(registers.read16(kCpcr), 0x0111) << "another channel's command is not this model's";
}

TEST_F(RiscTimerTableTest, TimersCountOnTheirTickGridOnlyWhileSwitchedOn) {
    connectHandler(true);
    registers.write16(kRtmr, 0x0001);
    registers.write32(kCimr, kSource);
    armTimer0(0xC0000000 | 25);  // periodic, 25 ticks of 1024 clocks
    ose::host::add_timer(2000, [this] { registers.write16(kRccr, 0x8000); });
    runFor(2000 + 2000);
    EXPECT_EQ(seen, (std::vector<Seen>{{2000 + 993, 0x0001}, {2000 + 1986, 0x0001}}));
}

TEST_F(RiscTimerTableTest, TheTimePrescaleLengthensTheTick) {
    connectHandler(true);
    registers.write16(kRtmr, 0x0001);
    registers.write32(kCimr, kSource);
    registers.write16(kRccr, 0x8100);  // ticks of 2048 clocks
    armTimer0(0x80000000 | 25);
    runFor(5000);
    EXPECT_EQ(seen, (std::vector<Seen>{{1986, 0x0001}}));
}

// Masked, the expiry only sets its event; unmasking raises the vector.
// While in service the source raises nothing more until the handler ends
// its service.
TEST_F(RiscTimerTableTest, TheInterruptFollowsTheEventsTheMasksAndTheServiceEnd) {
    connectHandler(false);
    registers.write32(kCimr, kSource);
    registers.write16(kRccr, 0x8000);
    armTimer0(0xC0000000 | 25);
    ose::host::add_timer(1500, [this] {
        EXPECT_EQ(registers.read16(kRter), 0x0001);
        EXPECT_EQ(registers.read32(kCipr) & kSource, 0u);
        registers.write16(kRtmr, 0x0001);
    });
    ose::host::add_timer(4500, [this] { registers.write32(kCisr, kSource); });
    runFor(5000);
    EXPECT_EQ(seen, (std::vector<Seen>{{1500, 0x0001}, {4500, 0x0001}}));
    EXPECT_EQ(registers.read32(kCisr), kSource) << "in service again";
}

}  // namespace
}  // namespace board
