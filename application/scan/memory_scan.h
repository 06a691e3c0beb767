#pragma once
// The memory scan of operating mode MSCAN: it steps through the memory
// channels marked for the scan, in the scan direction, and tunes each
// one's settings into the receiver; only the settings that differ from the
// receiver's present ones are tuned again (the frequency always). With
// PAR_SQUELCH_CONTROL 1 each channel brings its own squelch.

#include <cstdint>
#include <optional>

#include "application/scan/memory_channel.h"
#include "application/scan/scan_base.h"

namespace application {

// The memory scan's channel: Apply tunes only what changes.
class CMemScanChannel final : public CMemoryChannel {
public:
    using CMemoryChannel::CMemoryChannel;
    receiver::StatusRecord Apply() override;
};

class CMemScan : public CScanBase {
public:
    bool Begin() override;
    bool NextStep() override;
    bool IsRestartNeeded() override;
    std::uint8_t OnSignalFound(std::int32_t level) override;
    virtual void Tune();

private:
    CMemScanChannel& Channel();
    void ReadSettings();
    // The next marked channel after `channel` (-1: from the end the scan
    // starts at) in the scan direction, or -1.
    std::int16_t NextMarked(std::int16_t channel) const;
    // Loads the channel of the present step and the squelch it scans with.
    void LoadStep();

    std::optional<CMemScanChannel> channel_;
};

}  // namespace application
