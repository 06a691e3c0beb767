#pragma once
// The processor core's registers that are not on the bus: the machine
// state register and the special-purpose registers of the memory
// management unit and the caches. The model keeps every write in order and
// builds the translation entries the MMU loads: a write of MD_RPN (or
// MI_RPN) stores an entry from the EPN and TWC written before it.

#include <cstdint>
#include <optional>
#include <vector>

namespace board {

class ProcessorCore {
public:
    static constexpr std::uint32_t kMdEpn = 795;
    static constexpr std::uint32_t kMdTwc = 797;
    static constexpr std::uint32_t kMdRpn = 798;
    static constexpr std::uint32_t kMiEpn = 787;
    static constexpr std::uint32_t kMiTwc = 789;
    static constexpr std::uint32_t kMiRpn = 790;

    struct SprWrite {
        std::uint32_t spr;
        std::uint32_t value;
        bool operator==(const SprWrite&) const = default;
    };

    struct TranslationEntry {
        std::uint32_t epn;
        std::uint32_t twc;
        std::uint32_t rpn;
    };

    std::uint32_t readMsr() const { return msr_; }
    void writeMsr(std::uint32_t value) { msr_ = value; }
    std::uint32_t readSpr(std::uint32_t spr) const;
    void writeSpr(std::uint32_t spr, std::uint32_t value);
    void invalidateTlb();

    const std::vector<SprWrite>& sprWrites() const { return sprWrites_; }
    const std::vector<TranslationEntry>& dataEntries() const { return dataEntries_; }
    // The physical address of an effective address, through the data TLB;
    // nothing when no valid entry maps it.
    std::optional<std::uint32_t> translate(std::uint32_t effective) const;

private:
    std::uint32_t msr_ = 0;
    std::uint32_t mdEpn_ = 0;
    std::uint32_t mdTwc_ = 0;
    std::uint32_t immr_ = 0xF0000000;
    std::vector<SprWrite> sprWrites_;
    std::vector<TranslationEntry> dataEntries_;
    std::vector<TranslationEntry> instructionEntries_;
    std::uint32_t miEpn_ = 0;
    std::uint32_t miTwc_ = 0;
};

}  // namespace board
