#pragma once
// The processor's LCD controller with the one-bit panel it drives, as far
// as the host shows the panel to a person: whether the controller runs,
// which page it shows, and its sixteen-entry colour RAM. The firmware
// writes the registers in the user-interface process; the host's view of
// the panel reads panel() from a thread of its own, so the model keeps a
// copy of what it needs under a lock.
//
// A one-bit panel takes the lowest bit of a colour RAM entry: a pixel of
// value v shows light when bit 0 of entry v is set. The firmware's
// ascending and descending entries (p, or 0xFFF - p) thus show a set frame
// bit dark on a light background and light on a dark one.

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/board/processor/internal_register_block.h"

namespace board {

class LcdController final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kLccr = 0x840;
    static constexpr std::uint32_t kLcfaa = 0x850;
    static constexpr std::uint32_t kColourRam = 0xE00;
    static constexpr std::uint32_t kEnable = 0x01;

    struct Panel {
        bool enabled;         // LCCR's enable bit
        Address frameAddress;  // LCFAA: the physical address of the page shown
        std::array<std::uint16_t, 16> colourRam;

        bool lit(unsigned pixelValue) const { return (colourRam[pixelValue & 0xF] & 1) != 0; }
    };

    explicit LcdController(InternalRegisterBlock& registers);

    // The panel as the last register write left it. Safe from any thread.
    Panel panel() const;

    void afterWrite(Address address) override;

private:
    InternalRegisterBlock& registers_;
    mutable std::mutex lock_;
    Panel panel_{};
};

}  // namespace board
