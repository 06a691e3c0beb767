// The programmable logic's register shadows, bus selection, interrupt
// enables and the dispatch of its three interrupt sources.

#include <string>
#include <vector>

#include "board_fixture.h"

namespace modules::testing {
namespace {

// Checks the control and interrupt-enable words written to the programmable logic and the order in
// which its three interrupt sources are served. The tests compare the shadow variables with the
// last value the simulated logic received. For dispatch, they raise sources and call the interrupt
// process body directly, and the handlers write to this shared log, which the fixture clears for
// each test.
std::vector<std::string> dispatchLog;

// One plain function per source number. It records the three source enables as they stand on
// entry, which shows whether its source was already off when the handler ran.
template <int Source>
void recordHandler() {
    dispatchLog.push_back("handler " + std::to_string(Source) + " enables " + std::to_string(CpldIrqEnableShadow & 7));
}

class CpldTest : public BoardTest {
protected:
    CpldTest() {
        dispatchLog.clear();
        CpldInitInterrupts(shadow_);
    }

    std::uint32_t control() { return board_.logic().lastWrite(board::BoardLogic::kControl); }
};

TEST_F(CpldTest, StartUpWritesTheControlLinesTwiceAndLeavesEveryInterruptOff) {
    EXPECT_EQ(board_.logic().writes(board::BoardLogic::kControl), (std::vector<std::uint32_t>{0x1B18, 0x1B20}));
    EXPECT_EQ(board_.logic().lastWrite(board::BoardLogic::kInterruptEnable), 0u);
    EXPECT_EQ(CpldControlShadow, 0x1B20u);
    EXPECT_NE(shadow_.interruptProcess, 0u);
    EXPECT_EQ(board_.internalRegisters().peek(0x952, 16) & 0xFA00, 0xFA00u);
    EXPECT_EQ(board_.internalRegisters().peek(0x950, 16), 0xAA00u);
}

TEST_F(CpldTest, BusSelectionChangesOnlyTheBusField) {
    struct Case {
        std::int32_t bus;
        std::uint32_t field;
    };
    // Starting at bus 3 sets both field bits, so the next case shows that old bits are cleared.
    // The field is the bus number shifted left by 14, and 5 and -1 give 0; masking 5 to two bits
    // would have given 0x4000.
    for (const Case c : {Case{3, 0xC000}, Case{0, 0}, Case{2, 0x8000}, Case{5, 0}, Case{1, 0x4000}, Case{-1, 0}}) {
        CpldSelectI2cBus(shadow_, c.bus);
        EXPECT_EQ(control(), 0x1B20u | c.field) << "bus " << c.bus;
    }
}

TEST_F(CpldTest, TheEnableFieldKeepsTheSourceEnables) {
    CpldEnableIrqSource0(1);
    CpldEnableIrqSource2(1);
    CpldSetIrqEnableField(shadow_, 5);
    // The field sits above the source enables: 5 shifted left by 3 is 0x28, and sources 0 and 2
    // add 0x05.
    EXPECT_EQ(board_.logic().lastWrite(board::BoardLogic::kInterruptEnable), 0x2Du);
    CpldSetIrqEnableField(shadow_, 0);
    EXPECT_EQ(board_.logic().lastWrite(board::BoardLogic::kInterruptEnable), 0x05u);
}

TEST_F(CpldTest, ASecondHandlerForASourceIsRefusedAndTheFirstStays) {
    EXPECT_EQ(CpldInstallIrqHandler1(shadow_, recordHandler<1>), 1);
    EXPECT_EQ(CpldInstallIrqHandler1(shadow_, recordHandler<2>), 0);
    CpldEnableIrqSource1(1);
    board_.logic().raiseSource(1);
    CpldInterruptProcessBody();
    // The log names the first handler, and its enables read 0 because source 1, the only one
    // enabled, is switched off before the call.
    EXPECT_EQ(dispatchLog, (std::vector<std::string>{"handler 1 enables 0"}));
}

TEST_F(CpldTest, AllThreeSourcesAreServedInOrderEachDisabledBeforeItsHandler) {
    CpldInstallIrqHandler0(shadow_, recordHandler<0>);
    CpldInstallIrqHandler1(shadow_, recordHandler<1>);
    CpldInstallIrqHandler2(shadow_, recordHandler<2>);
    // All sources are enabled again in each round, so whichever one is raised is enabled at that
    // moment.
    for (int source = 0; source < 3; ++source) {
        CpldEnableIrqSource0(1);
        CpldEnableIrqSource1(1);
        CpldEnableIrqSource2(1);
        board_.logic().raiseSource(source);
    }
    // A single pass serves all three pending sources. The enables go from 7 to 6, 4 and 0, as
    // nothing here switches a source back on.
    CpldInterruptProcessBody();
    EXPECT_EQ(dispatchLog, (std::vector<std::string>{"handler 0 enables 6", "handler 1 enables 4", "handler 2 enables 0"}));
    EXPECT_EQ(CpldIrqEnableShadow & 7, 0u);
}

TEST_F(CpldTest, ASourceWithoutHandlerStaysDisabled) {
    CpldEnableIrqSource2(1);
    board_.logic().raiseSource(2);
    CpldInterruptProcessBody();
    EXPECT_EQ(CpldIrqEnableShadow & 4, 0u);
}

}  // namespace
}  // namespace modules::testing
