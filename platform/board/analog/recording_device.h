#pragma once
// A write-only device on the byte bus (a synthesizer's registers, a DAC, a
// control register, a latch): it keeps every write, the bytes up to the one
// with the end mark, and counts its selections (a latch is pulsed by a write
// of no bytes, which is a selection alone). Whoever models the module behind
// it is told of each write.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/board/logic/byte_bus.h"

namespace board {

class RecordingDevice final : public ByteBusDevice {
public:
    std::function<void(const std::vector<std::uint8_t>&)> onWrite;

    void select() override { ++selections_; }
    std::uint8_t transfer(std::uint8_t out, bool endMark) override;

    const std::vector<std::vector<std::uint8_t>>& writes() const { return writes_; }
    // The bytes of the last write whose last byte is `last` (a register
    // number), or none.
    const std::vector<std::uint8_t>* lastWriteEndingWith(std::uint8_t last) const;
    unsigned selections() const { return selections_; }
    void clear() { writes_.clear(); }

private:
    std::vector<std::uint8_t> pending_;
    std::vector<std::vector<std::uint8_t>> writes_;
    unsigned selections_ = 0;
};

}  // namespace board
