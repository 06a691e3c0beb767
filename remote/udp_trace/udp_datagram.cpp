// The datagram buffer, the attribute blocks and the value block's records.

#include "remote/udp_trace/udp_datagram.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace remote {

namespace {

constexpr std::uint8_t kBlockMark = 0x77;
constexpr std::uint16_t kHeaderWord1 = 0x0026;
constexpr std::uint16_t kHeaderWord2 = 0x0002;
constexpr std::size_t kSequenceByte = 8;

}  // namespace

void FieldWriter::Put16(std::uint16_t value) {
    little_ ? byteorder::store_le16(at_, value) : byteorder::store_be16(at_, value);
    at_ += 2;
}

void FieldWriter::Put32(std::uint32_t value) {
    little_ ? byteorder::store_le32(at_, value) : byteorder::store_be32(at_, value);
    at_ += 4;
}

void FieldWriter::PutBytes(const char* bytes, std::size_t count) {
    std::memcpy(at_, bytes, count);
    at_ += count;
}

// ---- Attribute blocks ----

void CUdpBlock::Reset(std::uint16_t tag, std::uint32_t selector) {
    tag_ = tag;
    selector_ = selector;
    optionalLength_ = 0;
    count_ = 0;
    // The length leaves out the tag and itself: of the 12 header bytes, count, mark, optional
    // length and selector remain, 2 + 1 + 1 + 4 = 8.
    length_ = 8;
    copyPosition = -1;
}

// Call this before any data are counted, because length_ restarts at 8 plus the optional bytes. A
// length above 24 is cut to 24, and the writer does not watch the end itself.
FieldWriter CUdpBlock::OptionalWriter(std::uint8_t length) {
    optionalLength_ = std::min<std::uint8_t>(length, kOptionalHeaderLimit);
    optional_.fill(0);
    length_ = static_cast<std::uint16_t>(8 + optionalLength_);
    return FieldWriter(optional_.data(), Swapped());
}

// Needs HeaderBytes() bytes at `at`, at most 12 + 24 = 36. The optional bytes are copied as they
// stand, already in the order OptionalWriter's writer gave them.
void CUdpBlock::WriteHeader(std::uint8_t* at) const {
    byteorder::store_be16(at, tag_);
    byteorder::store_be16(at + 2, length_);
    byteorder::store_be16(at + 4, count_);
    at[6] = kBlockMark;
    at[7] = optionalLength_;
    byteorder::store_be32(at + 8, selector_);
    std::memcpy(at + kAttributeHeaderBytes, optional_.data(), optionalLength_);
}

void CUdpBlock::Grow(std::uint16_t items, std::uint32_t bytes) {
    count_ = static_cast<std::uint16_t>(count_ + items);
    length_ = static_cast<std::uint16_t>(length_ + bytes);
}

// ---- The datagram buffer ----

CUdpPacket::CUdpPacket() {
    // Written once for the packet's life: Empty only moves used_ back to 16, and Seal touches just
    // bytes 8 and 9 of the datagram header.
    byteorder::store_be32(buffer_.data(), kDatagramMagic);
    byteorder::store_be16(buffer_.data() + 4, kHeaderWord1);
    byteorder::store_be16(buffer_.data() + 6, kHeaderWord2);
}

std::uint32_t CUdpPacket::Append(const std::uint8_t* bytes, std::uint32_t count) {
    const std::uint32_t taken = std::min(count, Room());
    std::memcpy(Tail(), bytes, taken);
    used_ += taken;
    return taken;
}

void CUdpPacket::AppendHeader(const CUdpBlock& block) {
    std::array<std::uint8_t, kAttributeHeaderBytes + kOptionalHeaderLimit> header{};
    block.WriteHeader(header.data());
    Append(header.data(), block.HeaderBytes());
}

void CUdpPacket::AppendPending(CUdpBlock& block) {
    // Taken before AppendHeader moves used_. The packet keeps a plain pointer, so the block must
    // stay alive until Empty or until another pending block replaces it.
    block.copyPosition = static_cast<std::int32_t>(used_);
    AppendHeader(block);
    pending_ = &block;
}

// Count and length may have grown since the header was copied, so it is written again in the same
// place. The optional header must keep its length meanwhile, or the new header would run over the
// data behind it.
void CUdpPacket::Seal(std::uint16_t sequence) {
    if (pending_ != nullptr && pending_->copyPosition >= 0) {
        std::array<std::uint8_t, kAttributeHeaderBytes + kOptionalHeaderLimit> header{};
        pending_->WriteHeader(header.data());
        const auto at = static_cast<std::uint32_t>(pending_->copyPosition);
        std::memcpy(buffer_.data() + at, header.data(), std::min(pending_->HeaderBytes(), kDatagramBytes - at));
    }
    byteorder::store_be16(buffer_.data() + kSequenceByte, sequence);
}

void CUdpPacket::Empty() {
    used_ = kDatagramHeaderBytes;
    pending_ = nullptr;
}

// ---- The value block ----

std::uint32_t CUdpDatagram::FieldBit(std::size_t field) {
    if (field == kChannelField) return UdpSelector::channel;
    if (field == kFrequencyField) return UdpSelector::frequency;
    return 1u << field;
}

std::uint32_t CUdpDatagram::FieldWidth(std::size_t field) { return kWidths[field]; }

std::uint32_t CUdpDatagram::RecordSize(std::uint32_t selector) {
    std::uint32_t size = 0;
    // Selector 0x00020001 picks fields 0 and 12, giving 2 + 4 = 6 bytes a record.
    for (std::size_t field = 0; field < kFields; ++field) {
        if ((selector & FieldBit(field)) != 0) size += kWidths[field];
    }
    return size;
}

void CUdpDatagram::Layout() {
    recordSize_ = RecordSize(Selector());
    // The optional header must be set before Layout, as it takes its share of the room. Without
    // one, 1456 - 12 = 1444 bytes hold 240 records of 6 bytes. A selector without fields gives
    // capacity 0 instead of a division by zero.
    const std::uint32_t room = kValuePayloadBytes - HeaderBytes();
    SetCapacity(static_cast<std::uint16_t>(recordSize_ == 0 ? 0 : room / recordSize_));
    for (std::size_t field = 0; field < kFields; ++field) {
        arrays_[field].assign(Selects(field) ? std::size_t{Capacity()} * kWidths[field] : 0, 0);
        // Taken after assign, which may move the storage; the pointer holds until the next Layout.
        fieldArrays_[field] = Selects(field) ? arrays_[field].data() : nullptr;
    }
    setCount(0, 0);
    openRecordEmpty_ = true;
}

// Every selected field goes out, so that the data always hold what the
// header's length counts. A begun open record moves to index 0 and is
// kept whole for the next datagram.
void CUdpDatagram::Serialise(CUdpPacket& packet) {
    packet.AppendHeader(*this);
    const std::size_t count = Count();
    for (std::size_t field = 0; field < kFields; ++field) {
        if (!Selects(field)) continue;
        const std::size_t width = kWidths[field];
        std::vector<std::uint8_t>& array = arrays_[field];
        packet.Append(array.data(), static_cast<std::uint32_t>(count * width));
        // A full block has no slot for an open record. With count 3 and width 4, bytes 12 to 15
        // move to 0 to 3.
        if (!openRecordEmpty_ && count < Capacity()) {
            std::memmove(array.data(), array.data() + count * width, width);
        }
    }
    setCount(0, 0);
}

}  // namespace remote
