#pragma once
// Ring buffers of fixed-size elements that remote sessions use between
// their processes (trace records, scan steps, panorama values). A ring
// counts in bytes but moves whole elements, keeps a fill watermark (50 %
// until configured otherwise) and calls a virtual operation whenever its
// state crosses an edge, so that a derived class can report its fill.
//
// The owner gives the ring its data area; a geometry that would not fit
// the area is cut to the whole elements that do. For controllers that
// want little-endian data the queued values are turned in place.

#include <array>
#include <cstdint>

#include "receiver/runtime/generic_message.h"

namespace receiver {

class CRingBuffer {
public:
    CRingBuffer() = default;
    virtual ~CRingBuffer() = default;
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    void SetArea(std::uint8_t* data, std::uint32_t size);
    // Clears the ring and sets a new geometry, keeping the watermark's
    // percentage.
    void Reconfigure(std::uint32_t elementSize, std::uint32_t elementCount);
    void SetElementCount(std::uint32_t count) { Reconfigure(elementSize_, count); }
    // Moves as many whole elements as fit from `source` into this ring,
    // taking the source's element size first when it differs.
    virtual void MoveTo(CRingBuffer& source);
    // Appends whole elements of `bytes` as far as they fit; answers the
    // bytes taken.
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t bytes);
    // Takes up to `bytes` of the oldest data out; answers the bytes read.
    std::uint32_t Read(std::uint8_t* data, std::uint32_t bytes);
    // Empties the ring: both positions 0, the empty event, flags reset.
    void Clear();
    // Sets the watermark in bytes; a fill that is now on the other side
    // of it is reported at once.
    void SetWatermark(std::uint32_t bytes);
    // Reverse the byte order, in place, of the first `count` values from
    // the oldest on: 16-bit values, or {u16, u32} pairs.
    void Swap16(std::uint32_t count);
    void SwapPairs(std::uint32_t count);
    // A number carried along with the data; a move takes the source's.
    std::int16_t Tag() const { return tag_; }
    void SetTag(std::int16_t tag) { tag_ = tag; }

    std::uint32_t Fill() const;
    std::uint32_t FreeSpace() const { return capacity_ - Fill(); }
    std::uint32_t ElementSize() const { return elementSize_; }
    std::uint32_t ElementCount() const { return elementCount_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::int32_t Watermark() const { return watermark_; }
    bool IsEmpty() const { return empty_ != 0; }
    bool IsFull() const { return full_ != 0; }
    bool IsAbove() const { return above_ != 0; }

protected:
    virtual void OnEmpty() {}
    virtual void OnNotEmpty() {}
    virtual void OnAboveWatermark() {}
    virtual void OnBelowWatermark() {}
    virtual void OnFull() {}
    virtual void OnNotFull() {}

    std::uint32_t ReadPosition() const { return read_; }
    // Reverses `bytes` bytes at byte offset `position` of the area,
    // wrapping at the capacity; answers the offset after them.
    std::uint32_t swapAt(std::uint32_t position, std::uint32_t bytes);

private:
    void copyOut(std::uint8_t* data, std::uint32_t bytes) const;
    void afterRead(std::uint32_t bytes);
    void afterWrite(std::uint32_t bytes);

    std::uint8_t* data_ = nullptr;
    std::uint32_t areaSize_ = 0;
    std::uint32_t write_ = 0;
    std::uint32_t read_ = 0;
    std::int32_t watermark_ = -1;  // bytes; -1 until configured (50 %)
    std::int16_t tag_ = 0;
    std::uint32_t elementSize_ = 1;
    std::uint32_t elementCount_ = 1;
    std::uint32_t capacity_ = 0;
    std::uint8_t empty_ = 1;
    std::uint8_t full_ = 0;
    std::uint8_t above_ = 0;
};

// The ring of a session's measurement records, with the measurement-
// function mask (bits 0 to 10) that tells which fields each record holds.
class CStreamBuffer : public CRingBuffer {
public:
    // Bytes of each function's field in a record, bits 0 to 10.
    static std::uint32_t FieldBytes(std::uint32_t function);
    // Bytes of a record of the functions of `mask`.
    static std::uint32_t RecordBytes(std::uint32_t mask);
    // Reverses the byte order of every field of the first `count`
    // records, in place.
    void SwapRecords(std::uint32_t count);
    std::uint32_t FunctionMask() const { return functionMask_; }
    void SetFunctionMask(std::uint32_t mask) { functionMask_ = mask; }
    // Moves the source's records in and takes its function mask.
    virtual void MoveWithMask(CStreamBuffer& source) {
        MoveTo(source);
        functionMask_ = source.functionMask_;
    }
    // Whatever the session keeps with its ring.
    std::array<std::uint8_t, 34> sessionData{};
    std::array<std::uint8_t, 7> flags{};

private:
    std::uint32_t functionMask_ = 0;
};

// The staging messages of a remote session's trace output: each session
// takes one of each when it is made and gives them back when it ends. A
// pool hands out at most 20 stream messages and 10 block messages at a
// time.
//
// The stream ring's area holds 100 records of every measurement function
// (32 bytes each), the most a session configures.
struct StreamBufferMessage : CGenericMessage {
    static constexpr std::uint32_t kRecords = 100;
    static constexpr std::uint32_t kStreamBytes = kRecords * 32;
    static constexpr std::uint32_t kPairBytes = 600;
    StreamBufferMessage();
    CStreamBuffer stream;
    std::array<std::uint8_t, kStreamBytes> streamArea{};
    CRingBuffer pairs;  // {u16, u32} pairs
    std::array<std::uint8_t, kPairBytes> pairArea{};
};

struct BlockBufferMessage : CGenericMessage {
    static constexpr std::uint32_t kBlockBytes = 2458;
    BlockBufferMessage();
    CRingBuffer block;  // 16-bit values
    std::array<std::uint8_t, 10> extra{};
    std::array<std::uint8_t, kBlockBytes> blockArea{};
};

// A new message from its pool, or null when the pool is used up and the
// caller does not wait; waiting blocks until a place is given back. The
// owner deletes the message (DeleteMessage) and gives its place back.
StreamBufferMessage* CreateStreamBuffer(bool wait);
void ReleaseStreamBuffer();
BlockBufferMessage* CreateBlockBuffer(bool wait);
void ReleaseBlockBuffer();
// Forgets the pools' semaphores, for a new run of the kernel.
void ResetStagingPools();

}  // namespace receiver
