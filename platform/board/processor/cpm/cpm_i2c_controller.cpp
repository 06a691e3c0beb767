/*
 * Runs I2C frames from buffer descriptors as soon as the firmware writes the start bit. afterWrite
 * reads the written register back, clears the command bit, and calls runFrame, which completes the
 * frame before afterWrite returns. runFrame hands ready descriptors to sendDescriptor, which
 * writes to the buses or passes a read on to receiveInto, and close gives a descriptor back by
 * clearing its ready bit.
 */
#include "platform/board/processor/cpm/cpm_i2c_controller.h"

#include "platform/board/processor/cpm/dma_memory.h"

namespace board {
namespace {

constexpr std::uint8_t kEnable = 0x01;
constexpr std::uint8_t kStartTransmit = 0x80;
constexpr std::uint16_t kCommandBusy = 0x0001;

constexpr std::uint16_t kReady = 0x8000;  // transmit R, receive E
constexpr std::uint16_t kWrap = 0x2000;
constexpr std::uint16_t kLast = 0x0800;
constexpr std::uint16_t kStart = 0x0400;
constexpr std::uint16_t kNak = 0x0004;

constexpr std::uint32_t kBufferDescriptorBytes = 8;

}  // namespace

CpmI2cController::CpmI2cController(InternalRegisterBlock& registers, ModuleI2cBuses& buses)
    : registers_(registers), buses_(buses) {
    registers_.attach(kI2mod, kI2cer + 3, *this);
    registers_.attach(kCpcr, kCpcr + 1, *this);
}

void CpmI2cController::afterWrite(Address address) {
    const std::uint32_t offset = address - InternalRegisterBlock::kBase;
    if (offset == kCpcr) {
        const std::uint32_t command = registers_.peek(kCpcr, 16);
        // While commands are stalled the busy flag stays set, so firmware polling it keeps seeing
        // the command as unfinished.
        if ((command & kCommandBusy) != 0 && !commandsStalled_) {
            ++commands_;
            registers_.poke(kCpcr, 16, command & ~kCommandBusy);
        }
    } else if (offset == kI2com) {
        const std::uint32_t command = registers_.peek(kI2com, 8);
        if ((command & kStartTransmit) == 0) return;
        // The start bit is cleared before the enable check, so a start on a disabled or stalled
        // controller is used up without a frame.
        registers_.poke(kI2com, 8, command & ~kStartTransmit);
        if ((registers_.peek(kI2mod, 8) & kEnable) != 0 && !transfersStalled_) runFrame();
    }
}

CpmI2cController::Descriptor CpmI2cController::descriptorAt(std::uint32_t offset) const {
    return {offset, static_cast<std::uint16_t>(registers_.peek(offset, 16)),
            static_cast<std::uint16_t>(registers_.peek(offset + 2, 16)), registers_.peek(offset + 4, 32)};
}

void CpmI2cController::close(const Descriptor& descriptor, std::uint16_t errorBits) {
    registers_.poke(descriptor.offset, 16, (descriptor.status & ~kReady) | errorBits);
}

std::uint32_t CpmI2cController::parameterArea() const {
    // Zero stands for not relocated, so the area cannot be moved to offset 0.
    const std::uint32_t relocated = registers_.peek(kRelocationPointer, 16);
    return relocated != 0 ? relocated : kDefaultParameterArea;
}

// One frame: the ready transmit descriptors from TBASE up to the one marked
// last. After a missing acknowledge the remaining descriptors of the frame
// are closed as they are.
void CpmI2cController::runFrame() {
    ++transfers_;
    const std::uint32_t area = parameterArea();
    const std::uint32_t receiveOffset = registers_.peek(area, 16);
    std::uint32_t offset = registers_.peek(area + 2, 16);
    bool failed = false;
    for (;;) {
        const Descriptor descriptor = descriptorAt(offset);
        if ((descriptor.status & kReady) == 0) break;
        if (failed) {
            close(descriptor, 0);
        } else if (!sendDescriptor(descriptor, receiveOffset)) {
            close(descriptor, kNak);
            failed = true;
        } else {
            close(descriptor, 0);
        }
        // The status read before close still carries these bits; wrap ends the frame too, instead
        // of going back to the first descriptor.
        if ((descriptor.status & (kLast | kWrap)) != 0) break;
        offset += kBufferDescriptorBytes;
    }
    buses_.stop();
}

bool CpmI2cController::sendDescriptor(const Descriptor& descriptor, std::uint32_t receiveOffset) {
    // An empty descriptor counts as sent without touching its buffer, which also keeps length - 1
    // below from wrapping around.
    if (descriptor.length == 0) return true;
    std::uint16_t first = 0;
    if ((descriptor.status & kStart) != 0) {
        const std::uint8_t address = *BytesAtBusAddress(descriptor.buffer, 1);
        if (!buses_.start(address)) return false;
        if ((address & 1) != 0) {
            // The address byte is part of the length: a length of 5 reads 4 bytes.
            receiveInto(receiveOffset, descriptor.length - 1u);
            return true;
        }
        first = 1;
    }
    // A start descriptor of length 1 just addresses the device; the acknowledge alone decides its
    // result.
    if (descriptor.length <= first) return true;
    const std::uint8_t* bytes = BytesAtBusAddress(descriptor.buffer, descriptor.length);
    for (std::uint16_t i = first; i < descriptor.length; ++i) {
        if (!buses_.writeByte(bytes[i])) return false;
    }
    return true;
}

void CpmI2cController::receiveInto(std::uint32_t receiveOffset, unsigned count) {
    const Descriptor receive = descriptorAt(receiveOffset);
    std::uint8_t* bytes = count > 0 ? BytesAtBusAddress(receive.buffer, count) : nullptr;
    for (unsigned i = 0; i < count; ++i) bytes[i] = buses_.readByte();
    registers_.poke(receiveOffset + 2, 16, count);
    close(receive, 0);
}

}  // namespace board
