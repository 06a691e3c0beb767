#pragma once
// A communication channel's buffer-descriptor ring as the channel attends
// it: the channel is told of writes to the ring's descriptors (a driver
// hands one over by writing its status) and of nothing else in dual-port
// RAM, where the other buffers (the signal-processing functions') then move
// as plain memory. The ring lies where the base word in the channel's
// parameter RAM puts it, so the attachment follows that word.

#include <cstdint>

#include "platform/board/processor/internal_register_block.h"

namespace board {

class DescriptorRingAttachment {
public:
    static constexpr std::uint32_t kDualPortRam = 0x2000;
    static constexpr std::uint32_t kDescriptorBytes = 8;

    // `descriptors` descriptors from the dual-port RAM offset that the
    // parameter RAM word at `baseParameter` (an offset in the block) holds,
    // attended by `channel`.
    DescriptorRingAttachment(InternalRegisterBlock& registers, InternalRegisterBlock::Peripheral& channel,
                             std::uint32_t baseParameter, std::uint32_t descriptors);

    // After a write to the channel's parameter RAM: the attachment moves to
    // where the base word now puts the ring.
    void followBase();
    // Whether the block offset lies in the ring.
    bool holds(std::uint32_t offset) const { return offset >= first_ && offset <= last_; }

private:
    std::uint32_t firstFromBase() const;

    InternalRegisterBlock& registers_;
    InternalRegisterBlock::Peripheral& channel_;
    std::uint32_t baseParameter_;
    std::uint32_t bytes_;
    // Offsets in the block, both inclusive.
    std::uint32_t first_;
    std::uint32_t last_;
};

}  // namespace board
