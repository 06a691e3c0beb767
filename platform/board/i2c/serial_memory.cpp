/*
 * Models six memory types with one state machine: start settles whether the memory is addressed
 * and in which direction, phase_ tells what the next written byte means, and pointer_ is the
 * offset that reads and writes share. Written data waits in pending_ and reaches content_ only
 * through commitWrite, which stop calls for types 0 to 4 and the deselect start calls for type 5.
 * Busy time is measured against the host clock, so a write cycle ends without any further call.
 */
#include "platform/board/i2c/serial_memory.h"

#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint8_t kType4Command = 0x17;
constexpr std::uint8_t kSpiRead = 0x03;
constexpr std::uint8_t kSpiWrite = 0x02;
constexpr std::uint8_t kSpiWriteEnable = 0x06;
constexpr std::uint8_t kSpiStatus = 0x05;
constexpr std::uint8_t kWriteProtectOpen = 0x02;

}  // namespace

SerialMemory::SerialMemory(int type, std::uint8_t addressByte, std::vector<std::uint8_t> content)
    : type_(type), addressByte_(addressByte), content_(std::move(content)) {
    // Short content is padded with 0xFF and long content is cut, because offsets are reduced
    // modulo sizeOf before they index content_.
    content_.resize(sizeOf(type_), 0xFF);
}

// The type indexes the table unchecked here and in pageOf, so it must be 0 to 5.
std::uint32_t SerialMemory::sizeOf(int type) {
    static constexpr std::uint32_t sizes[] = {256, 2048, 8192, 2048, 256, 16384};
    return sizes[type];
}

std::uint32_t SerialMemory::pageOf(int type) {
    static constexpr std::uint32_t pages[] = {4, 16, 32, 16, 8, 32};
    return pages[type];
}

bool SerialMemory::busy() const { return stuckBusy_ || ose::host::now_us() < busyUntilUs_; }

std::uint8_t SerialMemory::addressMask() const {
    if (type_ == 1 || type_ == 3) return 0x0E;
    if (type_ == 2) return 0x3E;
    return 0;
}

// Offset bits and the read bit are ignored in the comparison: a type 1 memory at 0xA0 takes 0xA0
// to 0xAF.
bool SerialMemory::takesAddress(std::uint8_t addressByte) const {
    return (addressByte & 0xFE & static_cast<std::uint8_t>(~addressMask())) == addressByte_;
}

bool SerialMemory::start(std::uint8_t addressByte) {
    addressed_ = false;
    if (type_ == 5 && (addressByte & 0xFE) == 0) {
        // The deselect: the command in progress ends here.
        if (command_ == kSpiWrite) commitWrite();
        phase_ = Phase::idle;
        command_ = 0;
        return true;
    }
    if (!takesAddress(addressByte)) return false;
    // Type 5 must still answer while busy, or its status could not be read.
    if (type_ != 5 && busy()) return false;
    addressed_ = true;
    reading_ = (addressByte & 1) != 0;
    // A read start leaves pointer_ alone, so a master writes the offset, repeats the start and
    // reads from there.
    if (type_ != 5 && !reading_) beginWord(addressByte);
    return true;
}

void SerialMemory::beginWord(std::uint8_t addressByte) {
    // Address bit 1 becomes offset bit 8: for type 1, address byte 0xA6 gives 0x300, and offset
    // byte 0x12 then makes it 0x312.
    pointer_ = static_cast<std::uint32_t>(addressByte & addressMask()) << 7;
    phase_ = type_ == 4 ? Phase::command : Phase::offsetLow;
    pending_.clear();
}

bool SerialMemory::writeByte(std::uint8_t byte) {
    if (!addressed_ || reading_) return false;
    if (type_ == 5) return writeCommandByte(byte);
    switch (phase_) {
        case Phase::command:
            if (byte != kType4Command) return false;
            phase_ = Phase::offsetLow;
            return true;
        case Phase::offsetLow:
            pointer_ = (pointer_ | byte) % sizeOf(type_);
            phase_ = Phase::data;
            return true;
        case Phase::data:
            // A refused byte is not acknowledged and does not move the pointer; bytes latched
            // before it are still stored at the stop.
            if (!writeAllowed(pointer_)) return false;
            latchWrite(byte);
            return true;
        default:
            return false;
    }
}

// Type 5: the first byte after the select is the command; read and write
// take a two-byte offset, high byte first; the status command takes one
// dummy byte.
bool SerialMemory::writeCommandByte(std::uint8_t byte) {
    switch (phase_) {
        case Phase::idle:
            command_ = byte;
            pending_.clear();
            // The latch is set at once, without waiting for the deselect, and commitWrite clears
            // it, so every stored write needs a new enable.
            if (byte == kSpiWriteEnable && !busy()) writeEnabled_ = true;
            phase_ = byte == kSpiRead || byte == kSpiWrite ? Phase::offsetHigh
                     : byte == kSpiStatus                  ? Phase::status
                                                           : Phase::command;
            return true;
        case Phase::offsetHigh:
            pointer_ = static_cast<std::uint32_t>(byte) << 8;
            phase_ = Phase::offsetLow;
            return true;
        case Phase::offsetLow:
            pointer_ = (pointer_ | byte) % sizeOf(type_);
            phase_ = Phase::data;
            return true;
        case Phase::data:
            // Data that cannot be stored is dropped but still acknowledged.
            if (command_ == kSpiWrite && writeEnabled_ && !busy()) latchWrite(byte);
            return true;
        default:
            return true;
    }
}

// Bytes of one write stay within their page: past its end the offset wraps
// to the page's start.
void SerialMemory::latchWrite(std::uint8_t byte) {
    pending_.emplace_back(pointer_, byte);
    const std::uint32_t page = pageOf(type_);
    // With a page of 16, offset 31 is followed by 16 + 32 % 16 = 16.
    pointer_ = (pointer_ / page) * page + (pointer_ + 1) % page;
}

bool SerialMemory::writeAllowed(std::uint32_t offset) const {
    if (!writeProtection_ || (type_ != 2 && type_ != 3)) return true;
    const std::uint32_t last = sizeOf(type_) - 1;
    // The last byte stays writable so that protection can be opened. The check reads stored
    // content, so an opening byte counts only after its own write is committed.
    return offset == last || content_[last] == kWriteProtectOpen;
}

std::uint8_t SerialMemory::readByte() {
    if (!addressed_ || !reading_) return 0xFF;
    if (type_ == 5 && phase_ == Phase::status) return busy() ? 0x01 : 0x00;
    if (type_ == 5 && command_ != kSpiRead) return 0xFF;
    const std::uint8_t byte = content_[pointer_];
    pointer_ = (pointer_ + 1) % sizeOf(type_);
    return byte;
}

void SerialMemory::stop() {
    // Type 5 keeps its command and pending bytes across a stop, because only the deselect ends
    // them.
    if (type_ != 5 && addressed_ && !reading_) commitWrite();
    addressed_ = false;
}

void SerialMemory::commitWrite() {
    if (pending_.empty()) return;
    // Bytes are stored in the order of arrival, so after a wrap within the page the later byte
    // wins.
    for (const auto& [offset, byte] : pending_) content_[offset] = byte;
    pending_.clear();
    writeEnabled_ = false;
    busyUntilUs_ = ose::host::now_us() + writeCycleUs_;
}

}  // namespace board
