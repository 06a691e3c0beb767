/*
 * Moves bytes over the board logic's byte bus by writing a control register and a data register,
 * polling the ready flag between steps. Each transfer first goes through select, which sends the
 * device address only when it changes, and then marks the last byte where the transfer needs it.
 * Control bits are kept in the shadow behind PortCpldShadow, which the constructor sets to null
 * and which must be set before Open. One open flag is shared by all instances, so a second Open is
 * refused until the holder closes or is destroyed.
 */
#include "modules/buses/cpld_bus_port.h"

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"

namespace modules {

std::uint8_t ByteBusOpenFlag = 0;

namespace {

constexpr std::uint32_t kData = 0x10010300;
constexpr std::uint32_t kControl = 0x10010301;
constexpr std::uint32_t kReadData = 0x10010304;
constexpr std::uint32_t kReadSecond = 0x10010308;
constexpr std::uint8_t kReady = 0x20;

constexpr std::uint32_t kReset = 0x01;
constexpr std::uint32_t kEndMark = 0x02;
constexpr std::uint32_t kAddressPhase = 0x04;
constexpr std::uint32_t kClockCode = 0x18;
constexpr std::uint32_t kAlwaysOn = 0x60;
constexpr std::uint32_t kOpenClock = 1'611'776;

// The logic's ready flag, polled a bounded number of times: a bus that
// never gets ready must not stop the calling process for ever.
void waitReady() {
    for (unsigned poll = 0; poll < kByteBusReadyPolls; ++poll) {
        if ((BoardBus().read8(kCpldStatus) & kReady) != 0) return;
    }
}

// Clears and sets bits in the shadow, then writes the whole register, so every control bit not
// named keeps its state from one step to the next.
void control(std::uint32_t clear, std::uint32_t set) {
    CpldShadow& shadow = *PortCpldShadow;
    shadow.byteBusControl = (shadow.byteBusControl & ~clear) | set;
    WriteCpldByte(kControl, shadow.byteBusControl);
}

void writeData(std::uint8_t byte) { BoardBus().write8(kData, byte); }

}  // namespace

CCpldBusPort::CCpldBusPort() : CBusPort(1) { PortCpldShadow = nullptr; }

CCpldBusPort::~CCpldBusPort() { Close(); }

void CCpldBusPort::select(std::int32_t device) {
    // The initial -1 matches no masked device number, so the first selection is sent. Device 0x105
    // counts as 5.
    if ((device & 0xFF) == currentDevice_) return;
    waitReady();
    control(0, kAddressPhase);
    control(0, kEndMark);
    writeData(static_cast<std::uint8_t>(device));
    // The address byte must have been taken before the address phase ends, or it would count as
    // data.
    waitReady();
    control(kAddressPhase, 0);
    currentDevice_ = device & 0xFF;
}

std::uint32_t CCpldBusPort::Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) {
    select(device);
    // All bytes but the last go out with the end mark clear. For a count of 3, bytes 0 and 1 are
    // unmarked and byte 2 is marked; a count of 0 only selects the device.
    if (count > 1) {
        waitReady();
        control(kEndMark, 0);
        for (std::int32_t i = 0; i < count - 1; ++i) {
            waitReady();
            writeData(buffer[i]);
        }
    }
    if (count > 0) {
        waitReady();
        control(0, kEndMark);
        waitReady();
        writeData(buffer[count - 1]);
    }
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::WriteByte(std::int32_t device, std::uint8_t value) { return Write(device, &value, 1); }

void CCpldBusPort::readInto(std::uint32_t dataRegister, std::uint8_t* buffer, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        waitReady();
        // Writing a zero starts the exchange that brings in one byte, which is fetched once the
        // logic is ready again.
        writeData(0);
        waitReady();
        buffer[i] = BoardBus().read8(dataRegister);
    }
}

std::uint32_t CCpldBusPort::Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) {
    select(device);
    readInto(kReadData, buffer, count);
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::ReadSecond(std::int32_t device, std::uint8_t* buffer, std::int32_t count) {
    select(device);
    readInto(kReadSecond, buffer, count);
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::ReadByte(std::int32_t device, std::uint8_t* value) { return Read(device, value, 1); }

std::uint32_t CCpldBusPort::WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                                      std::uint8_t* readBuffer, std::int32_t readCount) {
    select(device);
    waitReady();
    control(kEndMark, 0);
    for (std::int32_t i = 0; i < writeCount; ++i) {
        waitReady();
        writeData(writeBuffer[i]);
    }
    // The last byte is read separately so that the end mark can be set just before it: a count of
    // 4 reads three bytes without the mark and one with it.
    if (readCount > 1) readInto(kReadSecond, readBuffer, readCount - 1);
    if (readCount > 0) {
        waitReady();
        control(0, kEndMark);
        readInto(kReadSecond, readBuffer + readCount - 1, 1);
    }
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::Reset() {
    control(0, kReset);
    SpinFor(1000);
    control(kReset, 0);
    SpinFor(1000);
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::SetClock(std::uint32_t frequency) {
    if (frequency == clock_) return PortResult::ok;
    // Frequency 0 becomes a ratio that the next check refuses. Otherwise the ratio is truncated: a
    // system clock 13 times the frequency gives 3 and code 0x10, while ratios 4 to 8 share code
    // 0x18.
    const std::uint32_t x = frequency == 0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(board::kSystemClockHz) / frequency / 4;
    if (x > 8) return PortResult::byteBusClockNotAchievable;
    const std::uint32_t code = x >= 4 ? 0x18 : x >= 2 ? 0x10 : x == 1 ? 0x08 : 0x00;
    clock_ = frequency;
    control(kClockCode, code);
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::Open() {
    if (ByteBusOpenFlag != 0) return PortResult::byteBusAlreadyOpen;
    ByteBusOpenFlag = 1;
    open_ = 1;
    Reset();
    for (std::uint32_t code : {0x18u, 0x10u, 0x08u, 0x00u}) control(kClockCode, code);
    waitReady();
    control(0, kEndMark);
    waitReady();
    control(kEndMark, 0);
    control(0, kAlwaysOn);
    SetClock(kOpenClock);
    // Walks through all the device numbers, leaving 255 as the current device and the end mark
    // clear.
    for (std::int32_t device = 0; device < 256; ++device) {
        select(device);
        waitReady();
        control(kEndMark, 0);
    }
    return PortResult::ok;
}

std::uint32_t CCpldBusPort::Close() {
    if (open_ == 0) return PortResult::byteBusNotOpen;
    open_ = 0;
    ByteBusOpenFlag = 0;
    return PortResult::ok;
}

}  // namespace modules
