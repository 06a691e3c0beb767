// Ring buffer geometry, moves, the fill events and byte-order swaps.

#include "receiver/runtime/ring_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace receiver {

// Takes the owner's area empty, keeping the geometry as far as it fits and
// the watermark unconfigured.
void CRingBuffer::SetArea(std::uint8_t* data, std::uint32_t size) {
    data_ = data;
    areaSize_ = data != nullptr ? size : 0;
    write_ = 0;
    read_ = 0;
    empty_ = 1;
    full_ = 0;
    above_ = 0;
    // The count can only shrink here: a new ring, 1 element of 1 byte, holds 1 byte until
    // Reconfigure sets its geometry. A null area gives capacity 0, and nothing can then be
    // written.
    elementCount_ = std::min(elementCount_, areaSize_ / elementSize_);
    capacity_ = elementSize_ * elementCount_;
}

void CRingBuffer::Reconfigure(std::uint32_t elementSize, std::uint32_t elementCount) {
    elementSize = std::max<std::uint32_t>(elementSize, 1);
    // Worked out before the old geometry is replaced: 1600 bytes in 100 elements of 32 are 50
    // percent. The new watermark is rounded up to whole elements, so 50 percent of 5 elements of 2
    // bytes is 3 elements, or 6 bytes.
    const std::uint64_t percent =
        watermark_ < 0 ? 50
                       : static_cast<std::uint64_t>(watermark_) * 100 / std::max<std::uint32_t>(elementCount_, 1) /
                             elementSize_;
    write_ = 0;
    read_ = 0;
    // The event runs while the old geometry and flags are still set, so an override that asks for
    // them gets the former values.
    OnEmpty();
    elementSize_ = elementSize;
    elementCount_ = std::min(elementCount, areaSize_ / elementSize);
    empty_ = 1;
    above_ = 0;
    full_ = 0;
    capacity_ = elementSize_ * elementCount_;
    const std::uint64_t elements = (std::uint64_t{elementCount_} * percent + 99) / 100;
    watermark_ = static_cast<std::int32_t>(elements * elementSize_);
    if (watermark_ <= 0) {
        OnAboveWatermark();
        above_ = 1;
    }
}

// Equal positions mean either empty or full, and full_ tells which. Otherwise the distance is
// taken round the end: capacity 10, read 8 and write 3 give 5.
std::uint32_t CRingBuffer::Fill() const {
    if (full_ != 0) {
        return capacity_;
    }
    return capacity_ == 0 ? 0 : (write_ + capacity_ - read_) % capacity_;
}

void CRingBuffer::copyOut(std::uint8_t* data, std::uint32_t bytes) const {
    const std::uint32_t first = std::min(bytes, capacity_ - read_);
    std::memcpy(data, data_ + read_, first);
    std::memcpy(data + first, data_, bytes - first);
}

// Needs bytes above 0, which also implies a capacity above 0 for the modulo. full_ is cleared
// before Fill is asked, as Fill would otherwise still answer the whole capacity.
void CRingBuffer::afterRead(std::uint32_t bytes) {
    const bool wasFull = full_ != 0;
    read_ = (read_ + bytes) % capacity_;
    full_ = 0;
    if (Fill() == 0) {
        OnEmpty();
        empty_ = 1;
        above_ = 0;
    }
    if (above_ != 0 && watermark_ > static_cast<std::int32_t>(Fill())) {
        OnBelowWatermark();
        above_ = 0;
    }
    if (wasFull) {
        OnNotFull();
    }
}

void CRingBuffer::afterWrite(std::uint32_t bytes) {
    write_ = (write_ + bytes) % capacity_;
    // Positions that meet after a write mean full, not empty, since the callers pass at least 1
    // byte.
    if (write_ == read_) {
        OnFull();
        full_ = 1;
        above_ = 1;
        empty_ = 0;
    }
    if (above_ == 0 && watermark_ <= static_cast<std::int32_t>(Fill())) {
        OnAboveWatermark();
        above_ = 1;
    }
    if (empty_ != 0) {
        OnNotEmpty();
        empty_ = 0;
    }
}

void CRingBuffer::MoveTo(CRingBuffer& source) {
    if (&source == this) {
        return;
    }
    if (source.elementSize_ != elementSize_) {
        // Taking over the element size empties this ring, so data still queued in it is dropped.
        Reconfigure(source.elementSize_, elementCount_);
    }
    std::uint32_t bytes = std::min(source.Fill() / source.elementSize_ * elementSize_, FreeSpace());
    // A copy that passes the end of this ring's area is done in two steps,
    // each with its events.
    while (bytes > 0) {
        const std::uint32_t step = std::min(bytes, capacity_ - write_);
        source.copyOut(data_ + write_, step);
        source.afterRead(step);
        afterWrite(step);
        bytes -= step;
    }
    tag_ = source.tag_;
}

std::uint32_t CRingBuffer::Write(const std::uint8_t* data, std::uint32_t bytes) {
    // Cut to whole elements before the free space is applied: 20 bytes of 6-byte elements become
    // 18.
    const std::uint32_t taken = std::min(bytes / elementSize_ * elementSize_, FreeSpace());
    std::uint32_t left = taken;
    while (left > 0) {
        const std::uint32_t step = std::min(left, capacity_ - write_);
        std::memcpy(data_ + write_, data + (taken - left), step);
        afterWrite(step);
        left -= step;
    }
    return taken;
}

std::uint32_t CRingBuffer::Read(std::uint8_t* data, std::uint32_t bytes) {
    const std::uint32_t taken = std::min(bytes, Fill());
    if (taken > 0) {
        copyOut(data, taken);
        afterRead(taken);
    }
    return taken;
}

void CRingBuffer::Clear() {
    write_ = 0;
    read_ = 0;
    OnEmpty();
    above_ = 0;
    empty_ = 1;
    full_ = 0;
}

void CRingBuffer::SetWatermark(std::uint32_t bytes) {
    watermark_ = static_cast<std::int32_t>(bytes);
    const std::uint32_t fill = Fill();
    if (above_ == 0 && bytes <= fill) {
        OnAboveWatermark();
        above_ = 1;
    } else if (above_ != 0 && bytes > fill) {
        OnBelowWatermark();
        above_ = 0;
    }
}

// Needs bytes of at least 1, as bytes - 1 would wrap. With capacity 10, position 8 and 4 bytes,
// offsets 8 and 1, then 9 and 0, change places, and the answer is 2.
std::uint32_t CRingBuffer::swapAt(std::uint32_t position, std::uint32_t bytes) {
    for (std::uint32_t low = 0, high = bytes - 1; low < high; ++low, --high) {
        std::swap(data_[(position + low) % capacity_], data_[(position + high) % capacity_]);
    }
    return (position + bytes) % capacity_;
}

void CRingBuffer::Swap16(std::uint32_t count) {
    std::uint32_t position = read_;
    for (std::uint32_t i = 0; i < count && capacity_ != 0; ++i) position = swapAt(position, 2);
}

void CRingBuffer::SwapPairs(std::uint32_t count) {
    std::uint32_t position = read_;
    // The inner call turns the u16 and answers where the u32 begins, so each pair moves the
    // position on by 6 bytes.
    for (std::uint32_t i = 0; i < count && capacity_ != 0; ++i) position = swapAt(swapAt(position, 2), 4);
}

namespace {

constexpr std::array<std::uint8_t, 11> kFieldBytes{2, 4, 2, 2, 2, 2, 4, 4, 4, 2, 4};

}  // namespace

std::uint32_t CStreamBuffer::FieldBytes(std::uint32_t function) {
    return function < kFieldBytes.size() ? kFieldBytes[function] : 0;
}

std::uint32_t CStreamBuffer::RecordBytes(std::uint32_t mask) {
    std::uint32_t bytes = 0;
    // Bit b selects entry b of the table: mask 0x5 gives 2 + 2 = 4 bytes, all 11 bits give 32, and
    // higher bits add nothing.
    for (std::uint32_t b = 0; b < kFieldBytes.size(); ++b) {
        if ((mask >> b & 1u) != 0) bytes += kFieldBytes[b];
    }
    return bytes;
}

void CStreamBuffer::SwapRecords(std::uint32_t count) {
    // Fields are taken as packed in bit order without gaps, so the position after one record is
    // the start of the next. The capacity test keeps swapAt from a modulo by 0.
    std::uint32_t position = ReadPosition();
    for (std::uint32_t r = 0; r < count && Capacity() != 0; ++r) {
        for (std::uint32_t b = 0; b < kFieldBytes.size(); ++b) {
            if ((functionMask_ >> b & 1u) != 0) position = swapAt(position, kFieldBytes[b]);
        }
    }
}

}  // namespace receiver
