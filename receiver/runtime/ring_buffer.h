#pragma once
// Ring buffers of fixed-size elements that remote sessions use between
// their processes (trace records, scan steps, panorama values). A ring
// counts in bytes but moves whole elements, keeps a fill watermark (50 %
// until configured otherwise) and calls a virtual operation whenever its
// state crosses an edge, so that a derived class can report its fill.
//
// What is built is what the remote sessions' trace buffers need: the
// geometry, moving elements from another ring, writing and reading, and
// clearing, with the six fill events. The pooled staging messages and the
// in-place byte-order conversions come with the sessions' trace output.
//
// The owner gives the ring its data area; a geometry that would not fit
// the area is cut to the whole elements that do.

#include <cstdint>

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
    std::uint32_t FunctionMask() const { return functionMask_; }
    void SetFunctionMask(std::uint32_t mask) { functionMask_ = mask; }
    // Moves the source's records in and takes its function mask.
    virtual void MoveWithMask(CStreamBuffer& source) {
        MoveTo(source);
        functionMask_ = source.functionMask_;
    }

private:
    std::uint32_t functionMask_ = 0;
};

}  // namespace receiver
