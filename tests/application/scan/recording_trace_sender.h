#pragma once
// A trace sender that keeps copies of the spectra, digital-scan traces and
// level lists the receiver object hands it, for the scans' tests.

#include <array>
#include <cstdint>
#include <vector>

#include "tests/receiver/device/device_fixture.h"

namespace application::scantesting {

struct SentPanorama {
    std::vector<std::int16_t> values;
    std::int32_t span;
};

// One digital-scan block as the device passes it: every point, and the
// points that passed the squelch.
struct SentDscanBlock {
    std::vector<std::int16_t> levels, fieldStrengths, channels;
    std::vector<std::uint32_t> frequencies;
    std::vector<std::int16_t> squelchedLevels;
    std::vector<std::uint32_t> squelchedFrequencies;
    bool withFieldStrength = false;
};

class RecordingTraceSender final : public receiver::testing::QuietTraceSender {
public:
    void SendIfPanTrace(std::int32_t count, const std::int16_t* values, std::int32_t span) override {
        panoramas.push_back({std::vector<std::int16_t>(values, values + count), span});
    }
    void SendDscanTrace(const std::array<std::intptr_t, 10>& b) override {
        SentDscanBlock block;
        const auto all = static_cast<std::size_t>(b[0]);
        const auto squelched = static_cast<std::size_t>(b[5]);
        const auto* levels = reinterpret_cast<const std::int16_t*>(b[1]);
        const auto* fields = reinterpret_cast<const std::int16_t*>(b[2]);
        const auto* channels = reinterpret_cast<const std::int16_t*>(b[3]);
        const auto* frequencies = reinterpret_cast<const std::uint32_t*>(b[4]);
        block.levels.assign(levels, levels + all);
        if (fields != nullptr) block.fieldStrengths.assign(fields, fields + all);
        block.withFieldStrength = fields != nullptr;
        block.channels.assign(channels, channels + all);
        block.frequencies.assign(frequencies, frequencies + all);
        const auto* squelchedLevels = reinterpret_cast<const std::int16_t*>(b[6]);
        const auto* squelchedFrequencies = reinterpret_cast<const std::uint32_t*>(b[9]);
        block.squelchedLevels.assign(squelchedLevels, squelchedLevels + squelched);
        block.squelchedFrequencies.assign(squelchedFrequencies, squelchedFrequencies + squelched);
        dscanBlocks.push_back(std::move(block));
    }
    void PutLevelBlock(std::int32_t count, const std::int16_t* levels) override {
        levelLists.emplace_back(levels, levels + count);
    }
    void FlushLevelBlocks() override { ++levelFlushes; }
    void FlushValues() override { ++valueFlushes; }

    std::vector<SentPanorama> panoramas;
    std::vector<SentDscanBlock> dscanBlocks;
    std::vector<std::vector<std::int16_t>> levelLists;
    int levelFlushes = 0;
    int valueFlushes = 0;
};

// The one recording sender the receiver object of a test creates; the
// receiver object owns it and deletes it with itself.
inline RecordingTraceSender* recordingSender = nullptr;
inline receiver::CUdpTraceSender* CreateRecordingSender(receiver::CDevice&) {
    recordingSender = new RecordingTraceSender;
    return recordingSender;
}

}  // namespace application::scantesting
