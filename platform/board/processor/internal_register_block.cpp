/*
 * Keeps the block as plain bytes, most significant first, and routes each access by its offset to
 * the attached peripherals. A write is stored and then told, while a read is told and then taken
 * from memory, so peripherals and bus work on the same bytes. Every change of the attachments
 * rebuilds two bitmaps and an index from offset to attachments, which single accesses use to find
 * whom to tell. Block transfers consult the bitmap and copy straight to or from memory when no
 * peripheral serves a byte of them.
 */
#include "platform/board/processor/internal_register_block.h"

#include <algorithm>

#include "platform/byteorder/byte_order.h"

namespace board {

void InternalRegisterBlock::attach(std::uint32_t first, std::uint32_t last, Peripheral& peripheral) {
    // The overlap flag is a placeholder here; markAttended works it out for each attachment.
    attachments_.push_back({first, last, &peripheral, false});
    markAttended();
}

// In place, so that the walk over the attachments that tells of an access
// goes on unharmed.
void InternalRegisterBlock::moveAttachment(Peripheral& peripheral, std::uint32_t first, std::uint32_t last,
                                           std::uint32_t newFirst, std::uint32_t newLast) {
    for (Attachment& attachment : attachments_) {
        // Only the first attachment that matches peripheral and range exactly moves; without a
        // match nothing changes.
        if (attachment.peripheral != &peripheral || attachment.first != first || attachment.last != last) continue;
        attachment.first = newFirst;
        attachment.last = newLast;
        return markAttended();
    }
}

// Rebuilds all that is derived from the attachments. The index comes last because toldBefore,
// which it uses, reads the overlap flags set in this loop.
void InternalRegisterBlock::markAttended() {
    attended_.fill(0);
    answered_.fill(0);
    for (auto it = attachments_.begin(); it != attachments_.end(); ++it) {
        const bool answers = it->peripheral->answersReads();
        for (std::uint32_t offset = it->first; offset <= it->last && offset < kSize; ++offset) {
            // One bit per byte: offset 0x9C4 is 2500, so its mark is bit 4 of word 39.
            attended_[offset / 64] |= std::uint64_t{1} << (offset % 64);
            if (answers) answered_[offset / 64] |= std::uint64_t{1} << (offset % 64);
        }
        // Inclusive ranges overlap when each begins no later than the other ends. Only earlier
        // attachments are searched, so the first of an overlapping group keeps its flag clear and
        // is the one told.
        it->overlapsEarlier = std::any_of(attachments_.begin(), it, [it](const Attachment& earlier) {
            return earlier.peripheral == it->peripheral && earlier.first <= it->last && it->first <= earlier.last;
        });
    }
    indexAttachments();
}

// A peripheral whose attachments overlap at `offset` is told once, through
// the first of them.
bool InternalRegisterBlock::toldBefore(std::size_t index, std::uint32_t offset) const {
    const auto at = attachments_.begin() + static_cast<std::ptrdiff_t>(index);
    if (!at->overlapsEarlier) return false;
    return std::any_of(attachments_.begin(), at, [&](const Attachment& earlier) {
        return earlier.peripheral == at->peripheral && offset >= earlier.first && offset <= earlier.last;
    });
}

// An access is told to the attachments at its offset, found without a walk
// over all of them.
void InternalRegisterBlock::indexAttachments() {
    // tellPeripheralsAt compares this count to notice that the index it is walking has been
    // rebuilt.
    ++attachmentChanges_;
    std::vector<std::uint32_t> counts(kSize + 1, 0);
    const auto eachTold = [this](auto visit) {
        for (std::size_t i = 0; i < attachments_.size(); ++i) {
            const Attachment& attachment = attachments_[i];
            for (std::uint32_t offset = attachment.first; offset <= attachment.last && offset < kSize; ++offset) {
                if (!toldBefore(i, offset)) visit(i, offset);
            }
        }
    };
    // A counting sort: the first pass counts the attachments of each offset one place up, and the
    // running sum turns the counts into start positions. Counts of 2, 0 and 1 at the first three
    // offsets give the starts 0, 2, 2 and 3.
    eachTold([&counts](std::size_t, std::uint32_t offset) { ++counts[offset + 1]; });
    for (std::uint32_t offset = 0; offset < kSize; ++offset) counts[offset + 1] += counts[offset];
    tellFrom_ = counts;
    tellAt_.assign(tellFrom_[kSize], 0);
    // Here counts serves as the write cursor of each offset and moves on, which is why tellFrom_
    // took its copy before. Visiting by attachment index keeps the entries of one offset in the
    // order of attaching.
    eachTold([this, &counts](std::size_t index, std::uint32_t offset) {
        tellAt_[counts[offset]++] = static_cast<std::uint32_t>(index);
    });
}

bool InternalRegisterBlock::marked(const ByteMarks& marks, std::uint32_t offset) {
    return (marks[offset / 64] >> (offset % 64) & 1) != 0;
}

// Whole words of the map at a time: block transfers ask this of every block.
bool InternalRegisterBlock::anyAttended(std::uint32_t offset, std::uint32_t bytes) const {
    const std::uint32_t end = offset + bytes;
    while (offset < end) {
        const std::uint32_t bit = offset % 64;
        const std::uint32_t here = std::min(64 - bit, end - offset);
        // A shift by 64 is undefined, so a full word gets its own mask. For 8 bytes from offset 60
        // the first round tests bits 60 to 63 of one word, the second bits 0 to 3 of the next.
        const std::uint64_t mask = here == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << here) - 1) << bit;
        if ((attended_[offset / 64] & mask) != 0) return true;
        offset += here;
    }
    return false;
}

std::uint32_t InternalRegisterBlock::peekBytes(std::uint32_t offset, unsigned width) const {
    std::uint32_t value = 0;
    // The offset wraps at the end of the block, so an access by a model stays inside memory_.
    for (unsigned i = 0; i < width / 8; ++i) value = (value << 8) | memory_[(offset + i) % kSize];
    return value;
}

void InternalRegisterBlock::pokeBytes(std::uint32_t offset, unsigned width, std::uint32_t value) {
    // Goes from the last byte to the first, taking the low eight bits each time: 0x1234 at width
    // 16 stores 0x34 at offset + 1, then 0x12 at offset.
    for (unsigned i = width / 8; i-- > 0;) {
        memory_[(offset + i) % kSize] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

std::uint32_t InternalRegisterBlock::offsetOf(Address address, unsigned width) const {
    const std::uint32_t offset = address - kBase;
    // The access must lie wholly inside the block and be aligned to its own width; a 32-bit access
    // at offset 2 is refused.
    if (address < kBase || offset + width / 8 > kSize || address % (width / 8) != 0) {
        throw BusError("internal registers", address, width);
    }
    return offset;
}

// The walk goes by index over the attachments as they stand: a peripheral
// told of the access may attach or move.
template <typename Tell>
void InternalRegisterBlock::tellAttachmentsFrom(std::size_t from, std::uint32_t offset, Tell tell) const {
    for (std::size_t i = from; i < attachments_.size(); ++i) {
        const Attachment& attachment = attachments_[i];
        if (offset < attachment.first || offset > attachment.last || toldBefore(i, offset)) continue;
        tell(*attachment.peripheral);
    }
}

// Through the index while the attachments stand; once a peripheral told of
// the access changed them, on over the attachments as they stand then.
template <typename Tell>
void InternalRegisterBlock::tellPeripheralsAt(std::uint32_t offset, Tell tell) const {
    if (!marked(attended_, offset)) return;
    const std::uint64_t changes = attachmentChanges_;
    for (std::uint32_t k = tellFrom_[offset]; k < tellFrom_[offset + 1]; ++k) {
        // Copied before the call, since a peripheral that attaches or moves makes tellAt_ be
        // rebuilt, and k then no longer points at the same entry.
        const std::uint32_t index = tellAt_[k];
        tell(*attachments_[index].peripheral);
        // Resuming after this attachment's index avoids telling it again, and still reaches one
        // attached during the call, as new ones go to the end of the list.
        if (attachmentChanges_ != changes) return tellAttachmentsFrom(index + 1, offset, tell);
    }
}

std::uint32_t InternalRegisterBlock::read(Address address, unsigned width) {
    const std::uint32_t offset = offsetOf(address, width);
    // The offset of the first byte alone decides who is told, for reads and writes of every width.
    // The peek comes after the telling so that it picks up a value poked by beforeRead.
    if (marked(answered_, offset)) {
        tellPeripheralsAt(offset, [address](Peripheral& peripheral) { peripheral.beforeRead(address); });
    }
    return peek(offset, width);
}

void InternalRegisterBlock::write(Address address, unsigned width, std::uint32_t value) {
    const std::uint32_t offset = offsetOf(address, width);
    // Stored first, because afterWrite receives only the address and has to peek the value.
    poke(offset, width, value);
    tellPeripheralsAt(offset, [address](Peripheral& peripheral) { peripheral.afterWrite(address); });
}

std::uint8_t InternalRegisterBlock::read8(Address address) { return static_cast<std::uint8_t>(read(address, 8)); }
std::uint16_t InternalRegisterBlock::read16(Address address) {
    return static_cast<std::uint16_t>(read(address, 16));
}
std::uint32_t InternalRegisterBlock::read32(Address address) { return read(address, 32); }
void InternalRegisterBlock::write8(Address address, std::uint8_t value) { write(address, 8, value); }
void InternalRegisterBlock::write16(Address address, std::uint16_t value) { write(address, 16, value); }
void InternalRegisterBlock::write32(Address address, std::uint32_t value) { write(address, 32, value); }

std::optional<std::uint32_t> InternalRegisterBlock::unattendedBlock(Address address, std::size_t count) const {
    const std::uint32_t offset = address - kBase;
    // The count is widened to 64 bits so that a huge one cannot wrap past the size test; once that
    // test holds, the cast to 32 bits below loses nothing.
    if (address < kBase || address % 2 != 0 || offset + 2 * std::uint64_t{count} > kSize) return std::nullopt;
    if (anyAttended(offset, static_cast<std::uint32_t>(2 * count))) return std::nullopt;
    return offset;
}

void InternalRegisterBlock::readBlock16(Address address, std::uint16_t* words, std::size_t count) {
    const std::optional<std::uint32_t> offset = unattendedBlock(address, count);
    // One attended byte is enough to send the whole block through the base class.
    if (!offset) return RegisterSpace::readBlock16(address, words, count);
    const std::uint8_t* bytes = memory_.data() + *offset;
    for (std::size_t i = 0; i < count; ++i) words[i] = byteorder::load_be16(bytes + 2 * i);
}

void InternalRegisterBlock::writeBlock16(Address address, const std::uint16_t* words, std::size_t count) {
    const std::optional<std::uint32_t> offset = unattendedBlock(address, count);
    if (!offset) return RegisterSpace::writeBlock16(address, words, count);
    std::uint8_t* bytes = memory_.data() + *offset;
    for (std::size_t i = 0; i < count; ++i) byteorder::store_be16(bytes + 2 * i, words[i]);
}

}  // namespace board
