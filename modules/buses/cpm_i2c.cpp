/*
 * Runs the I2C controller of the communication processor as bus master, through one receive and
 * three transmit descriptors in its internal memory. SetUpCpm loads a patch and moves the
 * parameter area; it has to run before Open, which fills the area the port then points to. A
 * transfer fills descriptors, starts the controller, polls until their ready bits clear or a
 * time-out passes, and turns the status bits into a PortResult. The polls and pauses count
 * time-base ticks, so the time-base scale must be set first. All instances share one open flag.
 */
#include "modules/buses/cpm_i2c.h"

#include "data/modules/cpm_patch_table.h"
#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/processor/cpm/dma_memory.h"
#include "platform/board/time_base.h"

namespace modules {

std::uint8_t I2cOpenFlag = 0;

namespace {

constexpr std::uint32_t kI2mod = kInternalRegisters + 0x860;
constexpr std::uint32_t kI2add = kInternalRegisters + 0x864;
constexpr std::uint32_t kI2brg = kInternalRegisters + 0x868;
constexpr std::uint32_t kI2com = kInternalRegisters + 0x86C;
constexpr std::uint32_t kI2cer = kInternalRegisters + 0x870;
constexpr std::uint32_t kCpcr = kInternalRegisters + 0x9C0;
constexpr std::uint32_t kRccr = kInternalRegisters + 0x9C4;
constexpr std::uint32_t kRctr[4] = {kInternalRegisters + 0x9CC, kInternalRegisters + 0x9CE, kInternalRegisters + 0x9D0,
                                    kInternalRegisters + 0x9D2};
constexpr std::uint32_t kPbdir = kInternalRegisters + 0xAB8;
constexpr std::uint32_t kPbpar = kInternalRegisters + 0xABC;
constexpr std::uint32_t kPbodr = kInternalRegisters + 0xAC2;

// Offsets are counted from the internal registers. A descriptor takes 8 bytes (status, length,
// buffer address), so the four fill 0x2800 to 0x281F and the relocated parameter area follows
// directly at 0x2820.
constexpr std::uint32_t kReceiveDescriptor = 0x2800;
constexpr std::uint32_t kTransmitDescriptor[3] = {0x2808, 0x2810, 0x2818};
constexpr std::uint32_t kDefaultParameterArea = 0x3C80;
constexpr std::uint32_t kRelocatedParameterArea = 0x2820;
constexpr std::uint32_t kRelocationPointer = 0x3CAC;

constexpr std::uint8_t kEnable = 0x01;
constexpr std::uint8_t kPrescalerField = 0x06;
constexpr std::uint8_t kGeneralCallDisable = 0x10;
constexpr std::uint8_t kMaster = 0x01;
constexpr std::uint8_t kStart = 0x80;
constexpr std::uint16_t kCommandBusy = 0x0001;
constexpr std::uint16_t kInitRxTxI2c = 0x0011;
constexpr std::uint32_t kI2cPins = 0x30;

constexpr std::uint16_t kReady = 0x8000;  // transmit R, receive E
constexpr std::uint16_t kNakOrUnderrun = 0x0006;
constexpr std::uint16_t kCollision = 0x0001;
constexpr std::uint16_t kOverrun = 0x0002;
constexpr std::uint16_t kSendLastWithStart = 0xAC00;  // R, W, L, S
constexpr std::uint16_t kSendWithStart = 0x8400;      // R, S
constexpr std::uint16_t kSendLast = 0xA800;           // R, W, L
constexpr std::uint16_t kReceiveEmpty = 0xA000;       // E, W

auto& bus() { return BoardBus(); }

// The buffer is lent to the bus for `lent` bytes: the data length, or one
// address byte, or the room a reception may fill.
void setDescriptor(std::uint32_t offset, std::uint16_t status, std::uint32_t length, const void* buffer,
                   std::uint32_t lent) {
    // The status goes last because its ready bit hands the descriptor to the communication
    // processor, which must then find the buffer address and length already in place.
    bus().write32(kInternalRegisters + offset + 4, board::LendToBus(buffer, lent));
    bus().write16(kInternalRegisters + offset + 2, static_cast<std::uint16_t>(length));
    bus().write16(kInternalRegisters + offset, status);
}

std::uint16_t statusOf(std::uint32_t offset) { return bus().read16(kInternalRegisters + offset); }

void startTransfer() {
    // The start bit is added to the register's present value, which keeps the master bit that Open
    // wrote.
    bus().write8(kI2com, static_cast<std::uint8_t>(bus().read8(kI2com) | kStart));
}

// Polls until none of the descriptors has its ready bit; false after the
// I2C time-out.
template <std::size_t N>
bool waitUntilDone(const std::uint32_t (&offsets)[N], std::size_t count) {
    // The ready bit sits in the same place in transmit and receive descriptors, so one loop serves
    // both. On a time-out the descriptors are left as they are, possibly still ready.
    const std::uint64_t start = board::readTimeBase();
    const std::uint64_t limit = TicksIn(kI2cTimeoutUs);
    for (;;) {
        bool ready = false;
        for (std::size_t i = 0; i < count; ++i) ready = ready || (statusOf(offsets[i]) & kReady) != 0;
        if (!ready) return true;
        if (board::readTimeBase() - start >= limit) return false;
    }
}

// The command register's busy flag, bounded like every other poll of the
// hardware: a communication processor that never takes the command would
// otherwise hold the start-up for ever.
bool waitForCommandRegister() {
    const std::uint64_t start = board::readTimeBase();
    const std::uint64_t limit = TicksIn(kI2cTimeoutUs);
    while ((bus().read16(kCpcr) & kCommandBusy) != 0) {
        if (board::readTimeBase() - start >= limit) return false;
    }
    return true;
}

}  // namespace

CCpmI2c::CCpmI2c() : CBusPort(0), parameterArea_(kDefaultParameterArea) { PortCpldShadow = nullptr; }

CCpmI2c::~CCpmI2c() {
    if (open_ != 0) CCpmI2c::Close();
}

std::uint32_t SetUpCpm(CCpmI2c& port) {
    // Refused while a port is open, since the controller would be working with the parameter area
    // that is moved here.
    if (I2cOpenFlag != 0) return PortResult::i2cAlreadyOpen;
    const auto table = romdata::CpmPatchTable();
    std::size_t index = 0;
    std::size_t words = 0;
    // Each block holds a length in bytes, a target address and the words themselves; a length of 0
    // ends the table. A length of 16 at index 0 means four words at indexes 2 to 5, with the next
    // block at index 6. The word limit caps the total across blocks.
    while (index + 1 < table.size() && table[index] != 0 && words < romdata::kPatchWordLimit) {
        const std::uint32_t count = table[index] / 4;
        // Table addresses count from the patch's own register base and are moved to where this
        // board has its internal registers.
        std::uint32_t target = table[index + 1] - romdata::kPatchRegisterBase + kInternalRegisters;
        for (std::uint32_t i = 0; i < count && words < romdata::kPatchWordLimit; ++i, ++words, target += 4) {
            bus().write32(target, table[index + 2 + i]);
        }
        index += 2 + count;
    }
    // Trap registers and the enable bit come after the patch words, so that the processor cannot
    // jump into a patch that is only partly loaded.
    const std::uint16_t traps[4] = {0x802A, 0x8028, 0x802E, 0x802C};
    for (int i = 0; i < 4; ++i) bus().write16(kRctr[i], traps[i]);
    bus().write16(kRccr, static_cast<std::uint16_t>(bus().read16(kRccr) | 0x0001));
    // The port and the communication processor must agree on the area's place: Open writes through
    // the port's copy, while the processor follows the relocation pointer.
    port.parameterArea_ = kRelocatedParameterArea;
    bus().write16(kInternalRegisters + kRelocationPointer, kRelocatedParameterArea);
    return PortResult::ok;
}

std::uint32_t CCpmI2c::Open() {
    if (I2cOpenFlag != 0) return PortResult::i2cAlreadyOpen;
    I2cOpenFlag = 1;
    open_ = 1;
    receiveDescriptor_ = kReceiveDescriptor;
    for (int i = 0; i < 3; ++i) transmitDescriptors_[i] = kTransmitDescriptor[i];
    bus().write32(kPbpar, bus().read32(kPbpar) | kI2cPins);
    bus().write32(kPbdir, bus().read32(kPbdir) | kI2cPins);
    bus().write16(kPbodr, static_cast<std::uint16_t>(bus().read16(kPbodr) | kI2cPins));
    const std::uint32_t area = kInternalRegisters + parameterArea_;
    bus().write16(area + 0, kReceiveDescriptor);
    bus().write16(area + 2, kTransmitDescriptor[0]);
    // The command register must be free before a command is written, and the second wait lets the
    // initialisation finish before the parameters below are filled in. After a time-out the port
    // stays claimed, so it must be closed before another Open can succeed.
    if (!waitForCommandRegister()) return PortResult::i2cTimeout;
    bus().write16(kCpcr, kInitRxTxI2c);
    if (!waitForCommandRegister()) return PortResult::i2cTimeout;
    bus().write8(area + 4, 0x18);
    bus().write8(area + 5, 0x18);
    bus().write16(area + 6, 0x2000);
    bus().write32(area + 8, 0);
    // The entries at 0x10 and 0x20 get the same offsets as those at 0 and 2, so both directions
    // start at their first descriptor.
    bus().write16(area + 0x10, kReceiveDescriptor);
    bus().write32(area + 0x18, 0);
    bus().write16(area + 0x20, kTransmitDescriptor[0]);
    // Status 0 leaves the ready bit clear, so nothing is sent or received until a transfer fills
    // the descriptors. The middle transmit descriptor gets no buffer here because its data comes
    // from the caller each time.
    setDescriptor(receiveDescriptor_, 0, 0, nullptr, 0);
    setDescriptor(transmitDescriptors_[0], 0, 1, &addressBytes_[0], 1);
    bus().write16(kInternalRegisters + transmitDescriptors_[1], 0);
    setDescriptor(transmitDescriptors_[2], 0, 1, &addressBytes_[1], 1);
    // Event bits are cleared by writing ones to them.
    bus().write8(kI2cer, 0xFF);
    bus().write8(kI2com, kMaster);
    bus().write8(kI2mod, 0);
    SetClock(100'000);
    bus().write8(kI2mod, static_cast<std::uint8_t>(bus().read8(kI2mod) | kGeneralCallDisable));
    // The controller is enabled last, once pins, parameters and descriptors are in place.
    bus().write8(kI2mod, static_cast<std::uint8_t>(bus().read8(kI2mod) | kEnable));
    return PortResult::ok;
}

std::uint32_t CCpmI2c::Close() {
    if (open_ == 0) return PortResult::i2cNotOpen;
    open_ = 0;
    I2cOpenFlag = 0;
    bus().write8(kI2mod, static_cast<std::uint8_t>(bus().read8(kI2mod) & ~kEnable));
    return PortResult::ok;
}

std::uint32_t CCpmI2c::Reset() { return PortResult::ok; }

std::uint32_t CCpmI2c::SetClock(std::uint32_t frequency) {
    if (frequency == clock_) return PortResult::ok;
    if (frequency == 0) return PortResult::i2cClockNotAchievable;
    // The smallest shift whose divider stays below 255 wins. With d = 400, 400 / 8 - 3 = 47 is
    // used with code 0x06; with d = 4000, 497 is too large and the next shift gives 247 with code
    // 0x04.
    const std::uint32_t d = static_cast<std::uint32_t>(board::kSystemClockHz) / frequency;
    struct Prescaler {
        unsigned shift;
        std::uint8_t code;
    };
    static constexpr Prescaler prescalers[] = {{3, 0x06}, {4, 0x04}, {5, 0x02}, {6, 0x00}};
    for (const Prescaler& prescaler : prescalers) {
        const std::uint32_t divider = (d >> prescaler.shift) - 3;
        // For a very small d the subtraction wraps to a huge number, which is skipped here at
        // every shift, so the frequency is refused after the loop.
        if (divider >= 255) continue;
        // With d = 64 the divider would be 5. Larger shifts only make it smaller, so the search
        // ends here.
        if (divider < 6) return PortResult::i2cClockNotAchievable;
        clock_ = frequency;
        bus().write8(kI2mod, static_cast<std::uint8_t>((bus().read8(kI2mod) & ~kPrescalerField) | prescaler.code));
        bus().write8(kI2brg, static_cast<std::uint8_t>(divider));
        return PortResult::ok;
    }
    return PortResult::i2cClockNotAchievable;
}

void CCpmI2c::addressing(std::int32_t device) {
    // The controller's own address is set to the complement of the device's, so that it cannot
    // answer its own call: device 0xA0 gives 0x5E.
    bus().write8(kI2add, static_cast<std::uint8_t>(~device & 0xFE));
}

std::uint32_t CCpmI2c::transmitResult(std::uint32_t descriptor) {
    const std::uint16_t status = statusOf(descriptor);
    if ((status & kNakOrUnderrun) != 0) return PortResult::i2cNoAcknowledge;
    if ((status & kCollision) != 0) return PortResult::i2cCollision;
    return PortResult::ok;
}

std::uint32_t CCpmI2c::receiveResult(std::int32_t count) const {
    const std::uint32_t receive[] = {receiveDescriptor_};
    // The receive descriptor can finish after the transmit ones, so it gets a time-out of its own.
    if (!waitUntilDone(receive, 1)) return PortResult::i2cTimeout;
    if ((statusOf(receiveDescriptor_) & kOverrun) != 0) return PortResult::i2cOverrun;
    // The length was set to 0 before the start; the controller stores the number of bytes it
    // received there.
    if (bus().read16(kInternalRegisters + receiveDescriptor_ + 2) != count) return PortResult::i2cShortReception;
    return PortResult::ok;
}

std::uint32_t CCpmI2c::Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) {
    addressing(device);
    addressBytes_[0] = static_cast<std::uint8_t>(device | 1);
    const auto n = static_cast<std::uint32_t>(count);
    // The length covers the address byte plus one byte time for each byte to be received, so
    // reading 4 bytes takes 5. Only the address byte is lent, as the rest carries no data of ours.
    setDescriptor(transmitDescriptors_[0], kSendLastWithStart, n + 1, &addressBytes_[0], 1);
    setDescriptor(receiveDescriptor_, kReceiveEmpty, 0, buffer, n);
    startTransfer();
    if (!waitUntilDone(transmitDescriptors_, 1)) return PortResult::i2cTimeout;
    if (const std::uint32_t result = transmitResult(transmitDescriptors_[0])) return result;
    return receiveResult(count);
}

std::uint32_t CCpmI2c::Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) {
    addressing(device);
    addressBytes_[0] = static_cast<std::uint8_t>(device);
    // Address and data are separate descriptors, so the caller's buffer is sent without copying.
    // The wrap bit in the last one used brings the controller back to the first descriptor for the
    // next transfer.
    setDescriptor(transmitDescriptors_[0], kSendWithStart, 1, &addressBytes_[0], 1);
    setDescriptor(transmitDescriptors_[1], kSendLast, static_cast<std::uint32_t>(count), buffer,
                  static_cast<std::uint32_t>(count));
    startTransfer();
    std::uint32_t result = PortResult::i2cTimeout;
    if (waitUntilDone(transmitDescriptors_, 2)) {
        // The address is judged first, so a device that does not answer is reported before any
        // fault in the data.
        result = transmitResult(transmitDescriptors_[0]);
        if (result == PortResult::ok) result = transmitResult(transmitDescriptors_[1]);
    }
    // The pause follows failed writes as well as good ones.
    SpinFor(50);
    return result;
}

std::uint32_t CCpmI2c::WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                                 std::uint8_t* readBuffer, std::int32_t readCount) {
    addressing(device);
    addressBytes_[0] = static_cast<std::uint8_t>(device);
    addressBytes_[1] = static_cast<std::uint8_t>(device | 1);
    const auto m = static_cast<std::uint32_t>(writeCount);
    const auto n = static_cast<std::uint32_t>(readCount);
    // Only the third descriptor has the last bit, so the read begins with a repeated start and the
    // bus is not released in between. Writing 2 bytes and reading 4 uses lengths 1, 2 and 5.
    setDescriptor(transmitDescriptors_[0], kSendWithStart, 1, &addressBytes_[0], 1);
    setDescriptor(transmitDescriptors_[1], kReady, m, writeBuffer, m);
    setDescriptor(transmitDescriptors_[2], kSendLastWithStart, n + 1, &addressBytes_[1], 1);
    setDescriptor(receiveDescriptor_, kReceiveEmpty, 0, readBuffer, n);
    startTransfer();
    if (!waitUntilDone(transmitDescriptors_, 3)) return PortResult::i2cTimeout;
    // The first descriptor with an error decides the result, and the received bytes are checked
    // only when all three were sent without one.
    for (std::uint32_t descriptor : transmitDescriptors_) {
        if (const std::uint32_t result = transmitResult(descriptor)) return result;
    }
    return receiveResult(readCount);
}

std::uint32_t CCpmI2c::ReadByte(std::int32_t device, std::uint8_t* value) { return Read(device, value, 1); }

std::uint32_t CCpmI2c::WriteByte(std::int32_t device, std::uint8_t value) {
    const std::uint8_t copy = value;
    return Write(device, &copy, 1);
}

}  // namespace modules
