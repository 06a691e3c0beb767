/*
 * Logs the special-purpose register writes and builds translation entries from them. EPN and TWC
 * writes are only latched; the RPN write stores the entry, so it has to come last. translate
 * searches the data entries in the order they were stored, and the first match wins.
 */
#include "platform/board/processor/processor_core.h"

namespace board {
namespace {

constexpr std::uint32_t kImmr = 638;
constexpr std::uint32_t kValid = 0x200;
constexpr std::uint32_t kPageSizeBits = 0x00C;

std::uint32_t pageBytes(std::uint32_t twc) {
    switch (twc & kPageSizeBits) {
        case 0x00C: return 8u << 20;
        case 0x004: return 512u << 10;
        default: return 4u << 10;
    }
}

}  // namespace

// Only the internal memory map register reads back a value; the others give 0 whatever was
// written.
std::uint32_t ProcessorCore::readSpr(std::uint32_t spr) const { return spr == kImmr ? immr_ : 0; }

void ProcessorCore::writeSpr(std::uint32_t spr, std::uint32_t value) {
    sprWrites_.push_back({spr, value});
    switch (spr) {
        case kMdEpn: mdEpn_ = value; break;
        case kMdTwc: mdTwc_ = value; break;
        case kMdRpn: dataEntries_.push_back({mdEpn_, mdTwc_, value}); break;
        case kMiEpn: miEpn_ = value; break;
        case kMiTwc: miTwc_ = value; break;
        case kMiRpn: instructionEntries_.push_back({miEpn_, miTwc_, value}); break;
        default: break;
    }
}

void ProcessorCore::invalidateTlb() {
    dataEntries_.clear();
    instructionEntries_.clear();
}

std::optional<std::uint32_t> ProcessorCore::translate(std::uint32_t effective) const {
    for (const TranslationEntry& entry : dataEntries_) {
        // An entry counts only with both valid bits set, the one in EPN and bit 0 of RPN.
        if ((entry.epn & kValid) == 0 || (entry.rpn & 1) == 0) continue;
        const std::uint32_t size = pageBytes(entry.twc);
        const std::uint32_t page = entry.epn & ~(size - 1);
        // For an 8 MB page with EPN 0x00800200 and RPN 0x01000001, the address 0x00812345 keeps
        // its low 23 bits and becomes 0x01012345.
        if ((effective & ~(size - 1)) == page) return (entry.rpn & ~(size - 1)) | (effective & (size - 1));
    }
    return std::nullopt;
}

}  // namespace board
