#pragma once
// The pieces a UDP trace datagram is made of: the datagram buffer of a
// destination (CUdpPacket), an attribute block under construction
// (CUdpBlock) and the value block of the scans and the fixed-frequency
// measurement (CUdpDatagram), which keeps its records field by field.
//
// Every byte that goes out is written through the endian helpers: the
// datagram header and the attribute header big-endian always, the
// optional header and the data little-endian when the block's selector
// holds SWAP.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byteorder/byte_order.h"

namespace remote {

inline constexpr std::uint32_t kDatagramMagic = 0x0007C3A5;
inline constexpr std::uint32_t kDatagramBytes = 7400;
inline constexpr std::uint32_t kDatagramHeaderBytes = 16;
inline constexpr std::uint32_t kAttributeHeaderBytes = 12;
inline constexpr std::uint32_t kOptionalHeaderLimit = 24;
// The payload a value or level block is laid out for.
inline constexpr std::uint32_t kValuePayloadBytes = 1456;
inline constexpr std::uint16_t kLevelBlockCapacity = (kValuePayloadBytes - kAttributeHeaderBytes) / 2;

// Selector bits (and the flag bits of a destination).
namespace UdpSelector {
inline constexpr std::uint32_t level = 0x00000001;
inline constexpr std::uint32_t fieldStrength = 0x00000004;
inline constexpr std::uint32_t functions = 0x000007FF;
inline constexpr std::uint32_t channel = 0x00010000;
inline constexpr std::uint32_t frequency = 0x00020000;
inline constexpr std::uint32_t audio = 0x00040000;
inline constexpr std::uint32_t swap = 0x20000000;
inline constexpr std::uint32_t squelch = 0x40000000;
inline constexpr std::uint32_t optional = 0x80000000;
inline constexpr std::uint32_t options = 0xFFFF0000;
}  // namespace UdpSelector

// Writes values in a block's byte order.
class FieldWriter {
public:
    FieldWriter(std::uint8_t* at, bool little) : at_(at), little_(little) {}
    void Put16(std::uint16_t value);
    void Put32(std::uint32_t value);
    void PutBytes(const char* bytes, std::size_t count);
    std::uint8_t* Position() const { return at_; }

private:
    std::uint8_t* at_;
    bool little_;
};

class CUdpBlock {
public:
    virtual ~CUdpBlock() = default;

    // A new header: the tag, count 0, the selector, no optional header.
    void Reset(std::uint16_t tag, std::uint32_t selector);
    // The optional header's bytes follow the selector's byte order.
    FieldWriter OptionalWriter(std::uint8_t length);
    // The attribute header and the optional header as sent.
    std::uint32_t HeaderBytes() const { return kAttributeHeaderBytes + optionalLength_; }
    void WriteHeader(std::uint8_t* at) const;
    // Counts `items` more, with `bytes` more data.
    void Grow(std::uint16_t items, std::uint32_t bytes);

    std::uint16_t Tag() const { return tag_; }
    std::uint16_t Count() const { return count_; }
    std::uint16_t Length() const { return length_; }
    std::uint32_t Selector() const { return selector_; }
    bool Swapped() const { return (selector_ & UdpSelector::swap) != 0; }
    std::uint16_t Capacity() const { return capacity_; }
    void SetCapacity(std::uint16_t capacity) { capacity_ = capacity; }
    // Where the header lies in the packet that holds it, or -1.
    std::int32_t copyPosition = -1;

protected:
    void setCount(std::uint16_t count, std::uint32_t dataBytes) {
        count_ = count;
        length_ = static_cast<std::uint16_t>(8 + optionalLength_ + dataBytes);
    }

private:
    std::uint16_t tag_ = 0;
    std::uint16_t length_ = 8;
    std::uint16_t count_ = 0;
    std::uint8_t optionalLength_ = 0;
    std::uint32_t selector_ = 0;
    std::uint16_t capacity_ = 0;
    std::array<std::uint8_t, kOptionalHeaderLimit> optional_{};
};

// One outgoing datagram of a destination.
class CUdpPacket {
public:
    CUdpPacket();
    bool IsEmpty() const { return used_ == kDatagramHeaderBytes; }
    std::uint32_t Used() const { return used_; }
    std::uint32_t Room() const { return kDatagramBytes - used_; }
    // Appends the bytes that fit; answers how many did.
    std::uint32_t Append(const std::uint8_t* bytes, std::uint32_t count);
    // Appends a block's header and makes the block the pending one, whose
    // header is written again at transmission.
    void AppendPending(CUdpBlock& block);
    void AppendHeader(const CUdpBlock& block);
    // The free tail, which a writer fills before Advance.
    std::uint8_t* Tail() { return buffer_.data() + used_; }
    void Advance(std::uint32_t bytes) { used_ += bytes; }
    // Writes the pending block's header again and the sequence number.
    void Seal(std::uint16_t sequence);
    void Empty();
    CUdpBlock* Pending() const { return pending_; }
    const std::uint8_t* Data() const { return buffer_.data(); }

private:
    std::uint32_t used_ = kDatagramHeaderBytes;
    CUdpBlock* pending_ = nullptr;
    std::array<std::uint8_t, kDatagramBytes> buffer_{};
};

// The value block of a frequency scan, a memory scan or the fixed
// frequency: 13 fields (the measurement functions 0 to 10, CHANnel,
// FREQuency:RX), each an array of `capacity` values in the block's byte
// order. The open record is the one at index Count().
class CUdpDatagram : public CUdpBlock {
public:
    CUdpDatagram() = default;
    // The field arrays are found once, in this block's own storage.
    CUdpDatagram(const CUdpDatagram&) = delete;
    CUdpDatagram& operator=(const CUdpDatagram&) = delete;

    static constexpr std::size_t kFields = 13;
    static constexpr std::size_t kChannelField = 11;
    static constexpr std::size_t kFrequencyField = 12;
    // The selector bit and the width of each field.
    static std::uint32_t FieldBit(std::size_t field);
    static std::uint32_t FieldWidth(std::size_t field);
    static std::uint32_t RecordSize(std::uint32_t selector);

    // Record size, capacity and arrays from the selector; none filled.
    void Layout();
    std::uint32_t RecordBytes() const { return recordSize_; }
    bool Selects(std::size_t field) const { return (Selector() & FieldBit(field)) != 0; }
    // Stores a value of the open record. Called for every value of every
    // measurement, hence here, with the array of each field found once by
    // Layout.
    void PutField(std::size_t field, std::uint32_t value) {
        std::uint8_t* const array = fieldArrays_[field];
        if (array == nullptr || Count() >= Capacity()) return;
        std::uint8_t* const at = array + std::size_t{Count()} * kWidths[field];
        const bool little = Swapped();
        if (kWidths[field] == 2) {
            const auto half = static_cast<std::uint16_t>(value);
            little ? byteorder::store_le16(at, half) : byteorder::store_be16(at, half);
        } else {
            little ? byteorder::store_le32(at, value) : byteorder::store_be32(at, value);
        }
        openRecordEmpty_ = false;
    }
    // Closes the open record; answers true when the block is now full.
    bool CloseRecord() {
        if (Count() >= Capacity()) return true;
        const auto count = static_cast<std::uint16_t>(Count() + 1);
        setCount(count, count * recordSize_);
        openRecordEmpty_ = true;
        return count >= Capacity();
    }
    // Appends the header and every selected field's array to the packet,
    // then moves a begun open record to index 0 and counts 0.
    void Serialise(CUdpPacket& packet);

private:
    static constexpr std::uint32_t kWidths[kFields] = {2, 4, 2, 2, 2, 2, 4, 4, 4, 2, 4, 2, 4};

    std::array<std::vector<std::uint8_t>, kFields> arrays_{};
    // The array of each selected field; none for the others.
    std::array<std::uint8_t*, kFields> fieldArrays_{};
    std::uint32_t recordSize_ = 0;
    bool openRecordEmpty_ = true;
};

// The audio block of a destination, with the audio mode and sample size
// of the samples it holds.
class CUdpAudioBlock : public CUdpBlock {
public:
    std::int32_t mode = -1;  // -1 until the first audio
    std::int32_t sampleSize = 0;
};

}  // namespace remote
