/*
 * Keeps a channel attached to the bytes of its descriptor ring and no more of the ring's RAM: the
 * range is worked out from the base word, and followBase moves it once that word has changed.
 */
#include "platform/board/processor/channels/descriptor_ring_attachment.h"

namespace board {

// The initialisers build on one another (last_ needs first_ and bytes_), so the members must stay
// declared in this order.
DescriptorRingAttachment::DescriptorRingAttachment(InternalRegisterBlock& registers,
                                                   InternalRegisterBlock::Peripheral& channel,
                                                   std::uint32_t baseParameter, std::uint32_t descriptors)
    : registers_(registers),
      channel_(channel),
      baseParameter_(baseParameter),
      bytes_(descriptors * kDescriptorBytes),
      first_(firstFromBase()),
      last_(first_ + bytes_ - 1) {
    registers_.attach(first_, last_, channel_);
}

std::uint32_t DescriptorRingAttachment::firstFromBase() const {
    return kDualPortRam + registers_.peek(baseParameter_, 16);
}

void DescriptorRingAttachment::followBase() {
    const std::uint32_t first = firstFromBase();
    if (first == first_) return;
    registers_.moveAttachment(channel_, first_, last_, first, first + bytes_ - 1);
    first_ = first;
    last_ = first + bytes_ - 1;
}

}  // namespace board
