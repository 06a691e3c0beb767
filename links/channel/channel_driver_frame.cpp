/*
 * Common ground for the channel drivers: access to the processor's internal registers and buffer
 * descriptors, and the unpacking of BIOS requests. Register access goes through the board bus at
 * an offset from the internal memory base, and the descriptor helpers build on it within the
 * dual-port RAM. On the request side, ServeDriverRequest turns untyped words into typed calls of a
 * driver's function table, and the two attribute answerers fill in a caller's tagged list through
 * WalkAttributes. Nothing is cached here; state lives in the registers, the descriptors and the
 * caller's structures.
 */
#include "links/channel/channel_driver_frame.h"

#include <atomic>
#include <cstring>

#include "modules/board/board_access.h"
#include "platform/board/processor/cpm/dma_memory.h"

namespace links::channel {
namespace {

namespace Result = ose::bios::DriverResult;
namespace Request = ose::bios::Request;
namespace Tag = ose::bios::AttributeTag;

constexpr std::uint32_t kCpcr = 0x9C0;
constexpr std::uint16_t kCommandBusy = 0x0001;

// Only the upper half of the register is the base; the lower half must be masked off. With
// 0xFF000041 read and offset 0x9C0 the address is 0xFF0009C0.
board::Address addressOf(std::uint32_t offset) { return (modules::ReadImmr() & 0xFFFF0000u) + offset; }

template <typename T>
T* pointerOf(BiosWord word) {
    // The word carries a plain host address, so BiosWord must be as wide as a pointer.
    return reinterpret_cast<T*>(word);
}

// Polls until the communication processor clears the flag that IssueCpmCommand sets with each
// command; there is no time limit.
void waitWhileCommandBusy() {
    while ((ReadRegister16(kCpcr) & kCommandBusy) != 0) {
    }
}

}  // namespace

std::uint8_t ReadRegister8(std::uint32_t offset) { return modules::BoardBus().read8(addressOf(offset)); }
void WriteRegister8(std::uint32_t offset, std::uint8_t value) { modules::BoardBus().write8(addressOf(offset), value); }
std::uint16_t ReadRegister16(std::uint32_t offset) { return modules::BoardBus().read16(addressOf(offset)); }
std::uint32_t ReadRegister32(std::uint32_t offset) { return modules::BoardBus().read32(addressOf(offset)); }
void WriteRegister16(std::uint32_t offset, std::uint16_t value) { modules::BoardBus().write16(addressOf(offset), value); }
void WriteRegister32(std::uint32_t offset, std::uint32_t value) { modules::BoardBus().write32(addressOf(offset), value); }
// A read followed by a write, not one atomic access: a change made to the register in between is
// overwritten. Callers sharing a register must keep each other out; the same holds for the three
// methods below.
void SetBits16(std::uint32_t offset, std::uint16_t bits) {
    WriteRegister16(offset, static_cast<std::uint16_t>(ReadRegister16(offset) | bits));
}
void ClearBits16(std::uint32_t offset, std::uint16_t bits) {
    WriteRegister16(offset, static_cast<std::uint16_t>(ReadRegister16(offset) & ~bits));
}
void SetBits32(std::uint32_t offset, std::uint32_t bits) { WriteRegister32(offset, ReadRegister32(offset) | bits); }
void ClearBits32(std::uint32_t offset, std::uint32_t bits) { WriteRegister32(offset, ReadRegister32(offset) & ~bits); }

// Keeps memory accesses before the call from being reordered with those after it, by the compiler
// or the host's processor.
void OrderInputOutput() { std::atomic_thread_fence(std::memory_order_seq_cst); }

void IssueCpmCommand(std::uint32_t opcode, std::uint32_t channel, bool waitForCompletion) {
    // The command register holds one command at a time, so an earlier one, perhaps issued without
    // waiting, must have been taken first.
    waitWhileCommandBusy();
    // Opcode 1 for channel 4 gives 0x0141. A channel above 15 would run into the opcode's bits.
    WriteRegister16(kCpcr, static_cast<std::uint16_t>((opcode << 8) | (channel << 4) | kCommandBusy));
    if (waitForCompletion) waitWhileCommandBusy();
}

std::uint32_t BaudRateGeneratorValue(std::uint32_t speed) {
    constexpr std::uint32_t kEnable = 0x10000;
    const bool divideBy16 = speed < 600;
    const std::uint32_t clock = divideBy16 ? 100736 : 1611776;
    // Taking off half the speed rounds to the nearest divider and subtracts one, because the
    // generator divides by the field plus one. For 9600: (1611776 - 4800) / 9600 = 167, giving
    // 0x1014E. For 300, with the clock divided by 16: (100736 - 150) / 300 = 335, giving 0x1029F.
    // The speed must not be 0, and the divider must fit the field's 12 bits, which holds from 25
    // baud up.
    const std::uint32_t divider = (clock - speed / 2) / speed;
    return kEnable | ((divider << 1) & 0x1FFE) | (divideBy16 ? 1u : 0u);
}

// On this host the write-back is the loan of the buffer to the processor
// through the descriptor's own window.
void ArmDescriptor(std::uint32_t descriptorOffset, const std::uint8_t* buffer, std::uint32_t bufferBytes,
                   std::uint16_t length) {
    // Fills in the length at +2 and the buffer address at +4 but leaves the status at +0 alone.
    // The status hands the descriptor to the processor, so it has to be set after this call. The
    // loan covers all of bufferBytes, whatever length says; without a buffer nothing is lent and
    // the address is 0.
    const std::uint32_t at = kDualPortRam + descriptorOffset;
    const board::Address busAddress =
        buffer == nullptr ? 0 : board::LendThroughDescriptor(descriptorOffset, buffer, bufferBytes);
    WriteRegister16(at + 2, length);
    WriteRegister32(at + 4, busAddress);
}

std::uint8_t* DescriptorBuffer(std::uint32_t descriptorOffset) {
    const std::uint32_t busAddress = ReadRegister32(kDualPortRam + descriptorOffset + 4);
    // Address 0 marks a descriptor without a buffer, as ArmDescriptor and ClearDescriptorBuffer
    // leave it, and must not be translated.
    return busAddress == 0 ? nullptr : board::HostAddressOfDescriptorBuffer(busAddress);
}
std::uint16_t DescriptorStatus(std::uint32_t descriptorOffset) { return ReadRegister16(kDualPortRam + descriptorOffset); }
std::uint16_t DescriptorLength(std::uint32_t descriptorOffset) {
    return ReadRegister16(kDualPortRam + descriptorOffset + 2);
}
void SetDescriptorStatus(std::uint32_t descriptorOffset, std::uint16_t status) {
    WriteRegister16(kDualPortRam + descriptorOffset, status);
}
void SetDescriptorLength(std::uint32_t descriptorOffset, std::uint16_t length) {
    WriteRegister16(kDualPortRam + descriptorOffset + 2, length);
}
// Clears the address only; status and length keep their values.
void ClearDescriptorBuffer(std::uint32_t descriptorOffset) { WriteRegister32(kDualPortRam + descriptorOffset + 4, 0); }

BiosWord WalkAttributes(AttributeEntry* list, const std::function<BiosWord(AttributeEntry&)>& entry) {
    BiosWord scratch = 0;
    // Points at a throwaway word until the list names a place for the refused entry's address, so
    // the store below needs no test. That naming entry takes effect only for entries after it and
    // is not passed to the callback.
    BiosWord* refused = &scratch;
    for (AttributeEntry* at = list; at->tag != ose::bios::kEndOfList; ++at) {
        if (at->tag == ose::bios::kRefusedEntryAddress) {
            refused = pointerOf<BiosWord>(at->value);
            continue;
        }
        // The first refusal ends the walk. Entries before it keep the values already filled in,
        // and those after it stay untouched.
        if (const BiosWord answer = entry(*at); answer != Result::done) {
            *refused = reinterpret_cast<BiosWord>(at);
            return answer;
        }
    }
    return Result::done;
}

BiosWord AnswerDeviceAttributes(AttributeEntry* list, const DeviceAttributes& device) {
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        switch (entry.tag) {
            case Tag::firstUnit:
                entry.value = 1;
                return Result::done;
            case Tag::lastUnit:
                entry.value = device.lastUnit;
                return Result::done;
            case Tag::device258:
                entry.value = 0;
                return Result::done;
            case Tag::deviceName:
                // Here the value is not replaced: it is the address of the caller's buffer, which
                // must have room for the name and its terminating zero.
                std::strcpy(pointerOf<char>(entry.value), device.deviceName);
                return Result::done;
            case Tag::device260:
                entry.value = 2;
                return Result::done;
            default:
                return Result::unrecognisedTag;
        }
    });
}

BiosWord AnswerUnitAttributes(AttributeEntry* list, const UnitAttributes& unit) {
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        switch (entry.tag) {
            case Tag::openModes:
                entry.value = unit.openModes;
                return Result::done;
            case Tag::unitInUse:
                entry.value = unit.inUse ? 1 : 0;
                return Result::done;
            // Both tags are answered with the same limit.
            case Tag::unit514:
            case Tag::unit515:
                entry.value = unit.largest;
                return Result::done;
            case Tag::unit516:
                entry.value = 1;
                return Result::done;
            default:
                return Result::unrecognisedTag;
        }
    });
}

// What each word means depends on the request, so the casts must match what the caller packed for
// it. The driver's answer is passed back unchanged.
BiosWord ServeDriverRequest(const DriverFunctionTable& table, BiosWord request, const ose::BiosArguments& w) {
    switch (request) {
        case Request::identify:
            return ose::bios::kDriverIdentity;
        case Request::functionTable:
            // Hands out the table's own address, so the table must outlive every caller that keeps
            // it.
            return reinterpret_cast<BiosWord>(&table);
        case Request::deviceAttributes:
            return table.deviceAttributes(pointerOf<AttributeEntry>(w[0]));
        case Request::unitAttributes:
            return table.unitAttributes(w[0], pointerOf<AttributeEntry>(w[1]));
        case Request::open:
            return table.open(w[0], w[1], w[2], pointerOf<const ose::bios::DriverCallbacks>(w[3]),
                              pointerOf<ose::bios::InterruptProcessDescriptor>(w[4]));
        case Request::start:
            return table.start(w[0]);
        case Request::close:
            return table.close(w[0]);
        case Request::getConfiguration:
            return table.getConfiguration(w[0], pointerOf<AttributeEntry>(w[1]));
        case Request::setConfiguration:
            return table.setConfiguration(w[0], pointerOf<AttributeEntry>(w[1]));
        case Request::write:
            return table.write(w[0], pointerOf<std::uint8_t>(w[1]), pointerOf<std::uint32_t>(w[2]));
        case Request::read:
            return table.read(w[0], pointerOf<std::uint8_t>(w[1]), pointerOf<std::uint32_t>(w[2]));
        case Request::poll:
            return table.poll(w[0]);
        case Request::abortWrite:
            return table.abortWrite(w[0]);
        case Request::abortRead:
            return table.abortRead(w[0]);
        default:
            return ose::bios_unknown_request;
    }
}

}  // namespace links::channel
