// The power-fail detector on IRQ0: it leaves the line's bit pending in
// SIPEND and raises vector 0; the handler clears the bit by writing it as 1.

#include "platform/board/processor/siu_interrupts.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ose/kernel_fixture.h"

namespace board {
namespace {

constexpr Address kSipend = InternalRegisterBlock::kBase + SiuInterrupts::kSipend;

class SiuInterruptsTest : public ose::testing::KernelTest {
protected:
    InternalRegisterBlock registers;
    SiuInterrupts interrupts{registers};
};

TEST_F(SiuInterruptsTest, APowerFailRaisesVectorZeroUntilTheHandlerClearsIt) {
    std::vector<std::uint32_t> seen;
    const ose::PROCESS handler = ose::create_process(
        ose::ProcessType::interrupt, "power fail",
        [&] {
            seen.push_back(registers.read32(kSipend));
            registers.write32(kSipend, SiuInterrupts::kIrq0);
            seen.push_back(registers.read32(kSipend));
        },
        1024, 0, 0, 0, nullptr, SiuInterrupts::kIrq0Vector);
    ose::start(handler);
    ose::host::add_timer(1000, [&] { interrupts.failPower(); });
    ose::host::add_timer(2000, [] { ose::host::request_exit(0); });
    run();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{SiuInterrupts::kIrq0, 0}));
}

}  // namespace
}  // namespace board
