#pragma once
// The buffer frames and datagrams travel in between the PPP link and the
// IP stack: the stack's own layout, so that a datagram passes between them
// without a copy, with room in front of the data for the 4-byte PPP
// header. The link keeps a pool of them for its frames, the stack one for
// the datagrams it sends; each gives back to the pool of the buffer's
// kind (the link's release sends a datagram buffer back to the stack).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ose/ose.h"

namespace links::ppp {

inline constexpr std::uint32_t kPoolMark = 0x03775390;
inline constexpr std::uint32_t kForeignMark = 0x48656354;
inline constexpr std::uint32_t kHeadroom = 64;
inline constexpr std::size_t kDataAreaBytes = 1504;

struct PppLink;

struct PppBuffer {
    std::uint32_t typeMark;
    PppBuffer* next;
    std::int32_t linkId;
    std::uint32_t poolSize;
    std::uint32_t length;
    std::uint32_t broadcast;
    std::uint32_t headroom;
    std::uintptr_t owner;
    PppLink* link;
    std::uint8_t* data;
    PppBuffer* source;
    std::array<std::uint8_t, kHeadroom + kDataAreaBytes> area;
};

// A free list over buffers that are never given back to the heap; taken
// and given by processes and by a driver's callbacks alike.
template <typename Buffer>
class BufferPool {
public:
    Buffer* take() {
        const bool were = ose::disable_interrupts();
        Buffer* buffer = free_;
        if (buffer != nullptr) {
            free_ = buffer->next;
        } else {
            store_.push_back(std::make_unique<Buffer>());
            buffer = store_.back().get();
        }
        ose::restore_interrupts(were);
        return buffer;
    }
    void give(Buffer* buffer) {
        const bool were = ose::disable_interrupts();
        buffer->next = free_;
        free_ = buffer;
        ose::restore_interrupts(were);
    }

private:
    std::vector<std::unique_ptr<Buffer>> store_;
    Buffer* free_ = nullptr;
};

// A buffer of the pool's kind, empty, its data after the headroom.
template <typename Pool>
PppBuffer* TakeEmptyBuffer(Pool& pool, std::uint32_t mark) {
    PppBuffer* buffer = pool.take();
    buffer->typeMark = mark;
    buffer->next = nullptr;
    buffer->linkId = 0;
    buffer->poolSize = sizeof(PppBuffer);
    buffer->length = 0;
    buffer->broadcast = 0;
    buffer->headroom = kHeadroom;
    buffer->owner = 0;
    buffer->link = nullptr;
    buffer->data = buffer->area.data() + kHeadroom;
    buffer->source = nullptr;
    return buffer;
}

}  // namespace links::ppp
