// The board's start: time-base factors, the start hooks' register set-up
// and memory map, InitBoardHardware and the kernel error hook.

#include "modules/board/board_startup.h"
#include "board_fixture.h"
#include "receiver/runtime/time_base.h"

namespace modules::testing {
namespace {

// Checks the board's start against simulated registers: conversion between time-base ticks and
// microseconds, the start hooks' register and memory-map writes, port registration, and the kernel
// error hook. The hook tests load registers with known patterns first, so that bits which must
// survive can be told from bits which must change. InitBoardHardware is then run with one port
// blocked to show that the rest of the set-up still completes.
TEST(TimeBaseScaleTest, FactorsForTheBoardsTimeBaseAndTheirEdges) {
    SetTimeBaseScale(kTimeBaseFrequencyHz);
    // Both factors are fixed-point numbers with 32 fraction bits: about 0.6204 microseconds per
    // tick and 1.6118 ticks per microsecond. The shift by 32 drops the fraction, so converting
    // there and back can lose one: 1'611'776 ticks give 999'999.
    EXPECT_EQ(receiver::MicrosecondsPerTick, 0x000000009ED4BCAAull);
    EXPECT_EQ(receiver::TicksPerMicrosecond, 0x000000019C9D5A18ull);
    EXPECT_EQ((1'000'000ull * receiver::TicksPerMicrosecond) >> 32, 1'611'775u);
    EXPECT_EQ((1'611'776ull * receiver::MicrosecondsPerTick) >> 32, 999'999u);
    // 50 microseconds are 80.59 ticks and 1 microsecond is 1.61, both rounded down.
    EXPECT_EQ(TicksIn(50), 80u);
    EXPECT_EQ(TicksIn(1), 1u);
}

class BoardStartupTest : public BoardTest {
protected:
    // The shadow record is published after the hardware objects exist, because constructing the
    // ports clears the pointer to it.
    BoardStartupTest() {
        ConstructHardwareObjects();
        publishShadow();
    }
    // Runs before the base class destroys the simulated board, so the hardware objects go while
    // the board still exists.
    ~BoardStartupTest() override { DestructHardwareObjects(); }
};

TEST_F(BoardStartupTest, StartHooksSetClocksStopScc2AndMapTheDisplayWindow) {
    board::InternalRegisterBlock& registers = board_.internalRegisters();
    registers.poke(0x284, 32, 0xABC12345);
    registers.poke(0x104, 32, 0xFFFFFFFF);
    registers.poke(0x948, 32, 0xFFFFFFFF);
    registers.poke(0xA20, 32, 0x30);
    RunStartHooks();
    // Only the top twelve bits change, from 0xABC to 0x312; the lower 0x12345 must survive. In the
    // same way 0x104 loses just 0xD0 and 0x948 just 0x20000000.
    EXPECT_EQ(registers.peek(0x284, 32), 0x31212345u);
    EXPECT_EQ(registers.peek(0x104, 32), 0xFFFFFF2Fu);
    EXPECT_EQ(registers.peek(0x10C, 32) & 0xF0, 0x10u);
    EXPECT_EQ(registers.peek(0x280, 32) & 0x1F, 0x14u);
    EXPECT_EQ(registers.peek(0x948, 32), 0xDFFFFFFFu);
    EXPECT_EQ(registers.peek(0xA20, 32), 0u);

    board::ProcessorCore& core = board_.core();
    // An assertion that stops the test, since entry 1 is indexed below.
    ASSERT_EQ(core.dataEntries().size(), kTlbEntries);
    EXPECT_EQ(core.translate(0x20000000), LcdFramePage());
    // The offset within the page passes through translation unchanged.
    EXPECT_EQ(core.translate(0x20000123), LcdFramePage() + 0x123);
    EXPECT_EQ(core.dataEntries()[1].rpn & 0x2, 0x2u) << "the logic's registers bypass the cache";
    EXPECT_EQ(core.translate(0xF8020000), 0xF8020000u);
    EXPECT_EQ(core.readMsr() & 0x30, 0x30u);
    // Collects the writes to the two cache control registers in the order they were made, so the
    // comparison fixes the sequence as well as the values: each command is written twice before
    // the next one follows.
    std::vector<std::uint32_t> cacheCommands;
    for (const auto& write : core.sprWrites()) {
        if (write.spr == 560 || write.spr == 568) cacheCommands.push_back(write.value);
    }
    EXPECT_EQ(cacheCommands, (std::vector<std::uint32_t>{0x0A000000, 0x0A000000, 0x0C000000, 0x0C000000, 0x02000000,
                                                         0x02000000}));
}

TEST_F(BoardStartupTest, InitBoardHardwareRegistersTheFourPortsEvenWhenOneDoesNotOpen) {
    HostPortOpenFlag = 1;  // the host port cannot open
    InitBoardHardware();
    CModuleRegistry& registry = Hardware().registry;
    for (std::int32_t id = 0; id < 4; ++id) {
        // Stops the test on a missing port, because the next line dereferences it.
        ASSERT_NE(registry.GetPort(id), nullptr);
        EXPECT_EQ(registry.GetPort(id)->id(), id);
    }
    EXPECT_EQ(CpldControlShadow, 0x1B20u);
    EXPECT_EQ(board_.vectorPage().read32(0x100), 0x48000502u);
    EXPECT_EQ(receiver::SystemClockKhz, 25'788u);
    EXPECT_TRUE(Hardware().i2cBus.isOpen());
    EXPECT_EQ(Hardware().i2cBus.parameterArea(), 0x2820u);
    EXPECT_EQ(board_.byteBus().control() & 0x78, 0x78u) << "clock code 0x18 and bits 0x60";
}

TEST_F(BoardStartupTest, OnlyTheFirstMemoryExhaustionTheKernelFindsIsSurvived) {
    // This refusal must not use up the reserve: the call with first argument 0 two lines on still
    // gets it.
    EXPECT_EQ(KernelErrorHook(1, 0x20, 7), 0u) << "reported by a user call";
    EXPECT_EQ(KernelErrorHook(0, 0x33, 7), 0u);
    // The top bit does not hide the error code: 0x80000020 is treated as 0x20.
    EXPECT_EQ(KernelErrorHook(0, 0x80000020, 7), 1u);
    EXPECT_EQ(KernelErrorHook(0, 0x12, 7), 0u) << "the reserve is given once";
    const auto extensions = ose::host::memory_extensions();
    ASSERT_EQ(extensions.size(), 1u);
    // The reserve goes to the pool named by the hook's third argument.
    EXPECT_EQ(extensions[0].pool, 7u);
    EXPECT_EQ(extensions[0].size, kMemoryReserveBytes);
}

}  // namespace
}  // namespace modules::testing
