#pragma once
// The digital IF SECTION (module type 0x12), the signal processor behind
// the analog IF SECTION, so far as its analog partner uses it: the level
// table it is initialised with, the bandwidth of its current filter, the
// last level with its auxiliary value, and the gain control read from the
// settings' shadows. The module's own driver (host interface, settings,
// measurements, traces) grows this class.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

class CDspIfSection : public CSignalModule {
public:
    // Called once by the analog IF SECTION's start with its level table (43
    // values), the count, its identity's variant byte and the lower limit of
    // its bandwidth range 1.
    virtual void Initialize(const std::uint32_t* table, std::uint32_t count, std::uint32_t word1,
                            std::uint32_t word2) = 0;
    // Bits 23 to 12 of the last level word.
    virtual std::uint32_t GetLevelAux() { return levelAux; }
    // The last level, 0.1 dB.
    virtual std::int32_t GetLastLevel() { return lastLevel; }
    // The bandwidth (Hz) of the filter selected now.
    virtual std::uint32_t GetFilterBandwidth() = 0;

    // 1 in manual gain control, 0 in automatic; the MGC level in dB.
    std::int32_t GetGainControl(std::int32_t* level) const {
        *level = static_cast<std::int32_t>(mgcLevel & 0xFFF) - 30;
        return gainMode == 2 ? 1 : 0;
    }

    // The shadows of the gain-control settings: the mode word (AGC 1, MGC
    // 2) and the MGC level word (0x400000 OR (level in dB + 30)).
    std::uint32_t gainMode = 1;
    std::uint32_t mgcLevel = 0x400000;
    std::uint32_t levelAux = 0;
    std::int32_t lastLevel = 0;
};

}  // namespace modules
