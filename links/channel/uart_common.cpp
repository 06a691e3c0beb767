/*
 * Checks and answers line settings for asynchronous serial drivers and runs their transmit ring.
 * Configuration lists are handled entry by entry, one function storing values and the other
 * filling in the current ones. For sending, a buffer enters the ring at the fill position and is
 * reported back from the done position. A descriptor counts as occupied from QueueTransmit until
 * CompleteTransmissions clears its buffer pointer, so a free descriptor must hold null.
 */
#include "links/channel/uart_common.h"

#include "modules/board/board_access.h"

namespace links::channel {
namespace {

namespace Result = ose::bios::DriverResult;
namespace Tag = ose::bios::UartTag;

bool validSpeed(BiosWord speed) {
    return (speed >= 1 && speed <= 9600) || speed == 19200 || speed == 38400 || speed == 57600 || speed == 115200;
}

}  // namespace

// Speed 0 is refused: the baud-rate generator's divider would divide by it.
BiosWord CheckUartEntry(UartConfiguration& c, bool& firstTermination, AttributeEntry& entry) {
    const BiosWord v = entry.value;
    auto accept = [](bool valid) { return valid ? Result::done : Result::valueOutOfRange; };
    switch (entry.tag) {
        case Tag::speed:
            c.speed = static_cast<std::uint32_t>(v);
            return accept(validSpeed(v));
        case Tag::maximumWriteLength:
            c.maximumWriteLength = static_cast<std::uint32_t>(v);
            return accept(v >= 1 && v <= kLongestUartTransfer);
        case Tag::maximumReadLength:
            c.maximumReadLength = static_cast<std::uint32_t>(v);
            return accept(v >= 1 && v <= kLongestUartTransfer);
        case Tag::handshake:
            c.handshake = static_cast<std::uint32_t>(v);
            return accept(v <= 3);
        case Tag::dataBits:
            // As with the other fields, the value is stored before it is judged, so a refused
            // entry has already changed c. The check uses the full word: 263 is stored as 7 but
            // still refused.
            c.dataBits = static_cast<std::uint8_t>(v);
            return accept(v == 7 || v == 8);
        case Tag::stopBits:
            c.stopBits = static_cast<std::uint8_t>(v);
            return accept(v == 1 || v == 2);
        case Tag::parity:
            c.parity = static_cast<std::uint8_t>(v);
            return accept(v == 'O' || v == 'E' || v == 'N');
        case Tag::terminationCharacter:
            // The old set is emptied once per list; later entries add to it. A list whose only
            // termination entry is the end marker leaves no termination characters.
            if (firstTermination) c.terminationCount = 0;
            firstTermination = false;
            if (v == ose::bios::kEndOfList) return Result::done;
            if (v > 255) return Result::valueOutOfRange;
            if (c.terminationCount == c.terminations.size()) return Result::unrecognisedTag;
            c.terminations[c.terminationCount++] = static_cast<std::uint8_t>(v);
            return Result::done;
        default:
            return Result::unrecognisedTag;
    }
}

BiosWord AnswerUartConfiguration(AttributeEntry* list, const UartConfiguration& c, bool polled, bool withHandshake) {
    // Lives through the whole walk, so each termination entry gets the next character. With two
    // characters set, three such entries receive the first, the second and the end marker.
    std::uint8_t nextTermination = 0;
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        switch (entry.tag) {
            case Tag::interruptMode: entry.value = polled ? 0 : 1; break;
            case Tag::speed: entry.value = c.speed; break;
            case Tag::maximumWriteLength: entry.value = c.maximumWriteLength; break;
            case Tag::maximumReadLength: entry.value = c.maximumReadLength; break;
            case Tag::handshake:
                if (!withHandshake) return Result::unrecognisedTag;
                entry.value = c.handshake;
                break;
            case Tag::dataBits: entry.value = c.dataBits; break;
            case Tag::stopBits: entry.value = c.stopBits; break;
            case Tag::parity: entry.value = c.parity; break;
            case Tag::terminationCharacter:
                entry.value = nextTermination < c.terminationCount ? c.terminations[nextTermination] : ose::bios::kEndOfList;
                ++nextTermination;
                break;
            default:
                return Result::unrecognisedTag;
        }
        return Result::done;
    });
}

std::uint32_t NextDescriptor(std::uint32_t position, std::uint32_t base) {
    constexpr std::uint32_t kDescriptorBytes = 8;
    return (DescriptorStatus(position) & kDescriptorWrap) != 0 ? base : position + kDescriptorBytes;
}

BiosWord QueueTransmit(TransmitRing& ring, std::uint8_t* buffer, std::uint32_t length) {
    modules::ExternalInterruptsOff masked;
    const std::uint32_t position = ring.fillPosition;
    if (DescriptorBuffer(position) != nullptr) {
        ++ring.refusedWrites;
        return Result::busy;
    }
    ArmDescriptor(position, buffer, length, static_cast<std::uint16_t>(length));
    // The descriptor's address and length must be in place before the ready bit hands it to the
    // channel. Or-ing that bit in keeps the wrap bit, which NextDescriptor reads.
    OrderInputOutput();
    SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) | kDescriptorReady));
    ring.fillPosition = NextDescriptor(position, ring.transmitBase);
    return Result::done;
}

void CompleteTransmissions(TransmitRing& ring, const ose::bios::DriverCallbacks& callbacks, BiosWord context) {
    for (;;) {
        const std::uint32_t position = ring.donePosition;
        std::uint8_t* buffer = DescriptorBuffer(position);
        if (buffer == nullptr || (DescriptorStatus(position) & kDescriptorReady) != 0) return;
        const std::uint16_t length = DescriptorLength(position);
        // The slot is freed and the done position moved before the callback, so a callback may
        // queue another buffer. In a ring of one descriptor the loop then meets the same slot
        // again and stops on its ready bit, or on null.
        ClearDescriptorBuffer(position);
        ++ring.completedTransmitDescriptors;
        ring.sentBytes += length;
        ++ring.sentBuffers;
        // Refusals are passed on once: after 3 of them and two finished buffers, the first report
        // says 3 and the second 0.
        const BiosWord refused = ring.refusedWrites;
        ring.refusedWrites = 0;
        ring.donePosition = NextDescriptor(position, ring.transmitBase);
        callbacks.transmitDone(context, buffer, length, refused);
    }
}

}  // namespace links::channel
