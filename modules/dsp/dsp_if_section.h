#pragma once
// The digital IF SECTION, the signal processor behind the analog IF SECTION,
// so far as its analog partner uses it: the level table it is initialised
// with, its current filter bandwidth, the last level and its auxiliary
// value, and the gain control. Its driver (host interface, settings,
// measurements, traces) builds on this class.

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
    virtual std::uint32_t GetLevelAux() = 0;
    // The last level, 0.1 dB.
    virtual std::int32_t GetLastLevel() = 0;
    // The bandwidth (Hz) of the filter selected now.
    virtual std::uint32_t GetFilterBandwidth() = 0;

    // 1 in manual gain control with its level in dB, 0 in automatic gain
    // control.
    std::int32_t GetGainControl(std::int32_t* level) const;

    // The shadows of the gain-control settings: the mode word (AGC 1, MGC
    // 2) and the MGC level word (0x400000 OR (level in dB + 30)).
    std::uint32_t gainModeWord = 1;
    std::uint32_t mgcLevelWord = 0x400000;
};

}  // namespace modules
