/*
 * Decodes accesses to the logic's registers by address and, where it matters, by width, and throws
 * BusError for those it does not serve. Host registers lead to the device plugged into their
 * window or, without one, to a stored byte, and leave no history. Other accepted writes are
 * recorded in writes_ first and then acted on. Interrupt requests collect in pending_, are gated
 * by enable_ and are taken by a status read.
 */
#include "platform/board/logic/board_logic.h"

#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint8_t kSourceBits = 0x07;
constexpr std::uint8_t kByteBusReady = 0x20;
constexpr std::uint8_t kProcessorReset = 0x01;
// A long run keeps the newer half of a register's history.
constexpr std::size_t kHistoryLimit = 4096;

// writes() returns a reference, so the empty answer needs an object that outlives the call.
const std::vector<std::uint32_t> kNoWrites;

}  // namespace

void BoardLogic::raiseSource(int source) {
    // A request is latched even while its source is disabled. Source 3 gives bit 0x08, which lies
    // outside kSourceBits: it shows in the status but raises no interrupt.
    pending_ |= static_cast<std::uint8_t>(1u << (source & 3));
    driveInterruptLine();
}

// Runs when a request arrives and when the enable register is written, so a request latched while
// disabled raises the vector once it is enabled.
void BoardLogic::driveInterruptLine() {
    if ((pending_ & enable_ & kSourceBits) != 0) ose::host::raise_vector(kInterruptVector);
}

const std::vector<std::uint32_t>& BoardLogic::writes(Address address) const {
    const auto found = writes_.find(address);
    return found == writes_.end() ? kNoWrites : found->second;
}

// A result of 0 can also mean that the register was never written.
std::uint32_t BoardLogic::lastWrite(Address address) const {
    const std::vector<std::uint32_t>& values = writes(address);
    return values.empty() ? 0 : values.back();
}

void BoardLogic::plugHostDevice(int first, HostWindowDevice& device) {
    // The argument is a register number, divided down to its window; at() throws for a window that
    // does not exist. Only a pointer is kept, so the device must outlive its use here.
    hostDevices_.at(static_cast<std::size_t>(first / HostWindowDevice::kRegisters)) = &device;
}

HostWindowDevice* BoardLogic::hostDeviceAt(int n) {
    // Each host access, read or write, also selects the window whose device a later reset through
    // the host control register reaches.
    lastHostWindow_ = n / HostWindowDevice::kRegisters;
    return hostDevices_[static_cast<std::size_t>(lastHostWindow_)];
}

void BoardLogic::hostControlWritten(std::uint8_t control) {
    // Only a rising reset bit counts: 0x00 to 0x01 resets the device, while writing 0x01 again
    // does not.
    const bool resetRises = (control & ~hostControl_ & kProcessorReset) != 0;
    hostControl_ = control;
    HostWindowDevice* device = hostDevices_[static_cast<std::size_t>(lastHostWindow_)];
    if (resetRises && device != nullptr) device->reset();
}

bool BoardLogic::isHostRegister(Address address) {
    return address >= kHostRegisters && address < kHostRegisters + 4 * kHostRegisterCount && address % 4 == 0;
}

std::uint8_t BoardLogic::read8(Address address) {
    switch (address) {
        case kStatus: {
            ++statusReads_;
            // The ready bit is taken live from the byte bus, so clearing the latched requests does
            // not affect it.
            const std::uint8_t status =
                static_cast<std::uint8_t>(pending_ | (byteBus_.ready() ? kByteBusReady : 0));
            pending_ = 0;  // reading takes the latched requests
            return status;
        }
        case kByteBusRead:
        case kByteBusReadSecond:
            return byteBus_.readData();
        default:
            throw BusError("board logic", address, 8);
    }
}

std::uint16_t BoardLogic::read16(Address address) { throw BusError("board logic", address, 16); }

std::uint32_t BoardLogic::read32(Address address) {
    // Reading this address gives the status word, not the last control value written.
    if (address == kControl) return statusWord_;
    if (isHostRegister(address)) {
        const int n = static_cast<int>((address - kHostRegisters) / 4);
        HostWindowDevice* device = hostDeviceAt(n);
        const std::uint8_t value = device != nullptr ? device->readRegister(n % HostWindowDevice::kRegisters)
                                                     : host_[static_cast<std::size_t>(n)];
        return static_cast<std::uint32_t>(value) << 24;
    }
    throw BusError("board logic", address, 32);
}

void BoardLogic::write8(Address address, std::uint8_t value) { write(address, 8, value); }
void BoardLogic::write16(Address address, std::uint16_t value) { write(address, 16, value); }
void BoardLogic::write32(Address address, std::uint32_t value) { write(address, 32, value); }

void BoardLogic::write(Address address, unsigned width, std::uint32_t value) {
    if (isHostRegister(address) && width == 32) {
        const int n = static_cast<int>((address - kHostRegisters) / 4);
        // A host register occupies the top byte of its word: 0x5A000000 writes 0x5A, and read32
        // shifts it back up.
        const auto byte = static_cast<std::uint8_t>(value >> 24);
        if (HostWindowDevice* device = hostDeviceAt(n); device != nullptr) {
            device->writeRegister(n % HostWindowDevice::kRegisters, byte);
        } else {
            host_[static_cast<std::size_t>(n)] = byte;
        }
        return;
    }
    // The address is checked before anything is recorded, so a rejected write leaves no history.
    switch (address) {
        case kControl:
        case kStrobe:
        case kApplicationRegister:
        case kLatch:
        case kByteBusData:
        case kByteBusControl:
        case kHostControl:
        case kProcessorRegisterA:
        case kProcessorRegisterB:
        case kInterruptEnable:
            break;
        default:
            throw BusError("board logic", address, width);
    }
    std::vector<std::uint32_t>& history = writes_[address];
    // At 4096 entries the oldest 2048 go, so positions in a history are not stable over a long
    // run.
    if (history.size() == kHistoryLimit) history.erase(history.begin(), history.begin() + kHistoryLimit / 2);
    // Recorded before the callbacks run, so lastWrite already returns this value inside them.
    history.push_back(value);
    const auto byte = static_cast<std::uint8_t>(value);
    switch (address) {
        case kControl:
            if (onControl) onControl(static_cast<std::uint16_t>(value));
            break;
        case kLatch:
            if (onLatch) onLatch(byte);
            break;
        case kProcessorRegisterB:
            if (onProcessorRegisterB) onProcessorRegisterB(byte);
            break;
        case kByteBusData:
            byteBus_.writeData(byte);
            break;
        case kByteBusControl:
            byteBus_.writeControl(byte);
            break;
        case kHostControl:
            hostControlWritten(byte);
            break;
        case kInterruptEnable:
            enable_ = byte;
            driveInterruptLine();
            break;
        default:
            break;
    }
}

}  // namespace board
