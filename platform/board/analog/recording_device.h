#pragma once
// A write-only device on the byte bus (a synthesizer's registers, a DAC, a
// control register, a latch): it keeps its recent writes, the bytes up to
// the one with the end mark, and counts its selections (a latch is pulsed
// by a write of no bytes, which is a selection alone). Whoever models the
// module behind it is told of each write.
//
// The history is for looking back at what a driver wrote; it is bounded
// (the oldest half goes once it is full), so a firmware that retunes for
// days keeps no more than the last few thousand writes of a device.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/board/logic/byte_bus.h"

namespace board {

class RecordingDevice final : public ByteBusDevice {
public:
    static constexpr std::size_t kHistoryLimit = 4096;

    std::function<void(const std::vector<std::uint8_t>&)> onWrite;

    void select() override { ++selections_; }
    std::uint8_t transfer(std::uint8_t out, bool endMark) override;

    // The writes kept, oldest first.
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
