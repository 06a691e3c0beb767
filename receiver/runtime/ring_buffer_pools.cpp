// The pools of the remote sessions' staging messages. Each pool is counted
// by a semaphore that the first caller creates.

#include "receiver/runtime/ring_buffer.h"

namespace receiver {

namespace {

constexpr ose::SIGSELECT kStagingMessage = 0;

// Runs the rings' destructors before the buffer goes back.
template <typename M>
void destroyStaging(CGenericMessage* message) {
    static_cast<M*>(message)->~M();
    ose::Signal* signal = signalOf(message);
    ose::free_buf(&signal);
}

const MessageClass kStreamBufferClass{destroyStaging<StreamBufferMessage>};
const MessageClass kBlockBufferClass{destroyStaging<BlockBufferMessage>};

struct Pool {
    ose::OSSEMVAL places;
    ose::SEMAPHORE* semaphore = nullptr;

    bool take(bool wait) {
        if (semaphore == nullptr) semaphore = ose::create_sem(places);
        if (ose::get_sem(semaphore) <= 0 && !wait) return false;
        ose::wait_sem(semaphore);
        return true;
    }
    void giveBack() {
        if (semaphore != nullptr) ose::signal_sem(semaphore);
    }
};

constexpr ose::OSSEMVAL kStreamPlaces = 20;
constexpr ose::OSSEMVAL kBlockPlaces = 10;
Pool streamPool{kStreamPlaces};
Pool blockPool{kBlockPlaces};

template <typename M>
M* makeStaging(Pool& pool, bool wait) {
    if (!pool.take(wait)) return nullptr;
    void* buffer = ose::alloc(sizeof(M), kStagingMessage);
    return new (buffer) M();
}

}  // namespace

StreamBufferMessage::StreamBufferMessage() : CGenericMessage(kStagingMessage, kStreamBufferClass) {
    stream.SetArea(streamArea.data(), kStreamBytes);
    pairs.SetArea(pairArea.data(), kPairBytes);
}

BlockBufferMessage::BlockBufferMessage() : CGenericMessage(kStagingMessage, kBlockBufferClass) {
    block.SetArea(blockArea.data(), kBlockBytes);
}

StreamBufferMessage* CreateStreamBuffer(bool wait) { return makeStaging<StreamBufferMessage>(streamPool, wait); }
void ReleaseStreamBuffer() { streamPool.giveBack(); }
BlockBufferMessage* CreateBlockBuffer(bool wait) { return makeStaging<BlockBufferMessage>(blockPool, wait); }
void ReleaseBlockBuffer() { blockPool.giveBack(); }

// A semaphore belongs to the kernel that runs: a new receiver side counts
// its places anew.
void ResetStagingPools() {
    streamPool = Pool{kStreamPlaces};
    blockPool = Pool{kBlockPlaces};
}

}  // namespace receiver
