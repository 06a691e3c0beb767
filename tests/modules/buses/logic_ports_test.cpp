// The byte bus, the host port and the bit-serial port of the programmable
// logic against the simulated board.

#include <ctime>

#include "board_fixture.h"

namespace modules::testing {
namespace {

// Checks the three ports that run through the programmable logic: the byte bus, the host port and
// the bit-serial port to the clock chip. Each fixture publishes the shadow record after its port
// is constructed and then opens the port. The byte-bus tests compare the cycles this device
// records, while the others read the simulated logic's registers and write history or the clock
// chip. Refused calls are checked for leaving the hardware state alone, as well as for their
// codes.
class RecordingDevice final : public board::ByteBusDevice {
public:
    std::uint8_t transfer(std::uint8_t out, bool endMark) override {
        cycles.push_back({out, endMark});
        // The cycle is stored first, so replies count from 0xC1 and tell which transfer a byte
        // came from.
        return static_cast<std::uint8_t>(0xC0 + cycles.size());
    }
    struct Cycle {
        std::uint8_t out;
        bool endMark;
        bool operator==(const Cycle&) const = default;
    };
    std::vector<Cycle> cycles;
};

class ByteBusTest : public BoardTest {
protected:
    ByteBusTest() {
        publishShadow();
        port_.Open();
        // Plugged in after opening, so the device's record starts empty whatever Open did on the
        // bus.
        board_.byteBus().plug(0x25, device_);
    }

    CCpldBusPort port_;
    RecordingDevice device_;
};

TEST_F(ByteBusTest, OpeningAddressesEveryDeviceAndLeavesTheBusReady) {
    EXPECT_EQ(port_.Open(), PortResult::byteBusAlreadyOpen);
    EXPECT_EQ(port_.currentDevice(), 255);
    // Opening selects addresses 0 to 255 in turn, which also leaves 255 as the current device.
    EXPECT_EQ(board_.byteBus().selections(), 256u);
    EXPECT_EQ(board_.byteBus().control(), 0x78) << "clock code 0x18, bits 0x60, end mark clear";
    EXPECT_EQ(port_.Close(), PortResult::ok);
    EXPECT_EQ(port_.Close(), PortResult::byteBusNotOpen);
}

TEST_F(ByteBusTest, ADeviceIsSelectedOnceAndOnlyItsLowByteCounts) {
    const unsigned before = board_.byteBus().selections();
    std::uint8_t byte = 0;
    port_.ReadByte(0x25, &byte);
    // 0x125 has the low byte 0x25, so the device already selected is used again. The reply 0xC2
    // shows that the second read still reached it.
    port_.ReadByte(0x125, &byte);
    EXPECT_EQ(board_.byteBus().selections(), before + 1);
    EXPECT_EQ(board_.byteBus().selected(), 0x25);
    EXPECT_EQ(byte, 0xC2);
}

TEST_F(ByteBusTest, TheEndMarkIsSetBeforeTheLastByteOfAWriteOnly) {
    const std::uint8_t one[] = {0x11};
    // A single byte is also the last one, so it carries the end mark.
    port_.Write(0x25, one, 1);
    const std::uint8_t three[] = {0x21, 0x22, 0x23};
    port_.Write(0x25, three, 3);
    EXPECT_EQ(device_.cycles, (std::vector<RecordingDevice::Cycle>{
                                  {0x11, true}, {0x21, false}, {0x22, false}, {0x23, true}}));
}

TEST_F(ByteBusTest, WriteReadMarksTheLastReadCycle) {
    const std::uint8_t command[] = {0x31, 0x32};
    std::uint8_t reply[2] = {};
    port_.WriteRead(0x25, command, 2, reply, 2);
    // Read cycles send 0x00, and the mark moves from the last written byte to the last read one.
    // The two writes used up replies 0xC1 and 0xC2, so reading starts at 0xC3.
    EXPECT_EQ(device_.cycles, (std::vector<RecordingDevice::Cycle>{
                                  {0x31, false}, {0x32, false}, {0x00, false}, {0x00, true}}));
    EXPECT_EQ(reply[0], 0xC3);
    EXPECT_EQ(reply[1], 0xC4);
}

TEST_F(ByteBusTest, ClockCodesByDivider) {
    struct Case {
        std::uint32_t hertz;
        std::uint32_t result;
        std::uint8_t code;
    };
    // The last case is refused, and the code stays at the 0x18 left by the case before it.
    for (const Case c : {Case{10'000'000, 0, 0x00}, Case{6'000'000, 0, 0x08}, Case{3'000'000, 0, 0x10},
                         Case{1'600'000, 0, 0x18}, Case{1'000'000, 0, 0x18}, Case{500'000, 0x1A0002, 0x18}}) {
        EXPECT_EQ(port_.SetClock(c.hertz), c.result) << c.hertz;
        EXPECT_EQ(board_.byteBus().control() & 0x18, c.code) << c.hertz;
    }
}

// Fault mended: a refused clock is not remembered as the port's clock, so
// asking for it again is refused again instead of answered with success.
TEST_F(ByteBusTest, ARefusedClockStaysRefused) {
    EXPECT_EQ(port_.SetClock(500'000), PortResult::byteBusClockNotAchievable);
    EXPECT_EQ(port_.SetClock(500'000), PortResult::byteBusClockNotAchievable);
}

// Fault mended: a bus whose ready flag never comes does not hold the
// caller for ever.
TEST_F(ByteBusTest, ABusThatNeverGetsReadyDoesNotHangTheCaller) {
    board_.byteBus().holdReady(true);
    std::uint8_t byte = 0;
    // The read ends with ok even though ready never came; the poll count below shows that the wait
    // ran to its bound.
    EXPECT_EQ(port_.ReadByte(0x30, &byte), PortResult::ok);
    EXPECT_GE(board_.logic().statusReads(), kByteBusReadyPolls);
}

class HostPortTest : public BoardTest {
protected:
    HostPortTest() {
        publishShadow();
        port_.Open();
    }
    std::uint32_t control() { return board_.logic().lastWrite(board::BoardLogic::kHostControl); }

    CDspHostPort port_;
};

TEST_F(HostPortTest, OpeningResetsEveryWindowAndSelectsTheSlowClock) {
    const auto& writes = board_.logic().writes(board::BoardLogic::kHostControl);
    // Bit 0 marks a reset write, so the count shows eight of them, one for each window.
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](std::uint32_t v) { return (v & 1) != 0; }), 8);
    EXPECT_EQ(control(), 0x02u);
    EXPECT_EQ(port_.Open(), PortResult::hostPortAlreadyOpen);
}

TEST_F(HostPortTest, ClockSelectionByFrequency) {
    EXPECT_EQ(port_.SetClock(26'000'000), 0u);
    EXPECT_EQ(control() & 0x08, 0u);
    // 26 MHz itself still gets the slow clock; one hertz more sets bit 0x08. Above 52 MHz the
    // request is refused and the fast selection stays.
    EXPECT_EQ(port_.SetClock(26'000'001), 0u);
    EXPECT_EQ(control() & 0x08, 0x08u);
    EXPECT_EQ(port_.SetClock(52'000'001), PortResult::hostPortClockNotAchievable);
    EXPECT_EQ(control() & 0x08, 0x08u);
}

TEST_F(HostPortTest, RegistersMoveOneByteWhateverTheCount) {
    const std::uint8_t bytes[5] = {0x5A, 1, 2, 3, 4};
    // Only 0x5A arrives: the other four bytes neither overwrite register 9 nor run on into
    // register 10.
    port_.Write(9, bytes, 5);
    EXPECT_EQ(board_.logic().hostRegister(9), 0x5A);
    EXPECT_EQ(board_.logic().hostRegister(10), 0);
    std::uint8_t back = 0;
    port_.Read(9, &back, 5);
    EXPECT_EQ(back, 0x5A);
    EXPECT_EQ(port_.WriteRead(9, bytes, 1, &back, 1), PortResult::notSupported);
}

// Kept outside the test so that the callback below can count without capturing anything.
int callbacks = 0;

TEST_F(HostPortTest, AnInterruptWithoutCallbackLeavesTheSourceDisabled) {
    port_.EnableInterrupt(1);
    CpldInstallIrqHandler2(shadow_, HostPortInterrupt);
    board_.logic().raiseSource(2);
    // Dispatch switches source 2 off before calling the handler, and with no callback set the
    // handler does not switch it on again.
    CpldInterruptProcessBody();
    EXPECT_EQ(CpldIrqEnableShadow & 4, 0u);
    callbacks = 0;
    port_.SetInterruptCallback([] { ++callbacks; });
    // Needed because the first interrupt left the source off. This time the callback runs and the
    // source is enabled again afterwards.
    port_.EnableInterrupt(1);
    board_.logic().raiseSource(2);
    CpldInterruptProcessBody();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(CpldIrqEnableShadow & 4, 4u);
}

class BitSerialTest : public BoardTest {
protected:
    BitSerialTest() {
        publishShadow();
        port_.Open();
    }
    CBitSerialPort port_;
};

TEST_F(BitSerialTest, ReadingTheClockGivesItsThirteenDigits) {
    std::uint8_t digits[13];
    // Filled with 0xFF so that a digit the read leaves out fails the check against 15.
    std::fill(std::begin(digits), std::end(digits), 0xFF);
    const std::time_t before = board_.clockChip().now();
    EXPECT_EQ(port_.Read(0x0C, digits, 13), 0u);
    for (std::uint8_t digit : digits) EXPECT_LE(digit, 15);
    std::tm calendar{};
    gmtime_r(&before, &calendar);
    // Each pair holds the units digit first, then the tens. The chip's month counts from 1 and
    // tm_mon from 0, hence the added 1 below.
    EXPECT_EQ(digits[10] + 10 * digits[11], calendar.tm_year % 100);
    EXPECT_EQ(digits[8] + 10 * digits[9], calendar.tm_mon + 1);
    EXPECT_EQ(digits[12], calendar.tm_wday);
}

TEST_F(BitSerialTest, AWrittenTimeIsKeptAndRunsOn) {
    // 2031-07-04 12:34:56, register 0 on.
    const std::uint8_t digits[12] = {6, 5, 4, 3, 2, 1, 4, 0, 7, 0, 1, 3};
    // The digits go in from the seconds units upwards: 6 and 5 are 56 seconds, and the final 1 and
    // 3 are the year 31.
    port_.Write(0x03, digits, 12);
    std::uint8_t back[13] = {};
    port_.Read(0x0C, back, 13);
    // Seconds and minutes are not compared, because the clock keeps running between the write and
    // the read.
    EXPECT_EQ(back[11], 3);
    EXPECT_EQ(back[10], 1);
    EXPECT_EQ(back[6], 4);
    EXPECT_EQ(back[4] + 10 * back[5], 12);
}

TEST_F(BitSerialTest, OnlyTheLowNibbleOfADataByteIsSentAndWriteReadIsRefused) {
    const auto latchWrites = board_.logic().writes(board::BoardLogic::kLatch).size();
    EXPECT_EQ(port_.WriteRead(0, nullptr, 0, nullptr, 0), PortResult::notSupported);
    // An unchanged number of latch writes shows that the call was refused before any line was
    // moved.
    EXPECT_EQ(board_.logic().writes(board::BoardLogic::kLatch).size(), latchWrites);
    const unsigned resets = board_.clockChip().resets();
    EXPECT_EQ(port_.Open(), PortResult::bitSerialAlreadyOpen);
    // A second Open is refused without resetting the clock chip again.
    EXPECT_EQ(board_.clockChip().resets(), resets);
    port_.WriteByte(0x03, 0xA7);  // seconds units := 7
    std::uint8_t second = 0;
    port_.ReadByte(0x0C, &second);
    EXPECT_TRUE(second == 7 || second == 8) << "the clock runs on: " << int{second};
}

}  // namespace
}  // namespace modules::testing
