#pragma once
// Signal processors as the analog IF modules see them: a DSP IF SECTION
// (of the first generation) whose bandwidth, levels and gain control a
// test sets, and an IF PANORAMA DDC whose measured level (or error) a test
// sets; both note what they are handed and touch no host interface.

#include <vector>

#include "modules/dsp/if_section_variants.h"
#include "modules/dsp/panorama_ddc.h"

namespace modules::testing {

// The module slots a signal processor's fake leaves as they are.
template <typename Processor>
class ProcessorModule : public Processor {
public:
    void Start() override {}
    receiver::StatusRecord GetStatus() override { return {}; }
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection(std::int32_t* out) override {
        *out = 0;
        return 0;
    }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return GetLevelCorrection(out); }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }
};

class FakeDspIfSection final : public ProcessorModule<CIfSectionB> {
public:
    void Initialize(const std::uint32_t* table, std::uint32_t count, std::uint32_t word1,
                    std::uint32_t word2) override {
        levelTable.assign(table, table + count);
        initialisedWith = {word1, word2};
    }
    std::uint32_t GetFilterBandwidth() override { return bandwidth; }

    std::uint32_t bandwidth = 30'000;
    std::vector<std::uint32_t> levelTable;
    std::vector<std::uint32_t> initialisedWith;
};

class FakeIfPanoramaDdc final : public ProcessorModule<CIfPanoramaDdc> {
public:
    void Initialize(CIfPanorama* partnerModule) override { partner = partnerModule; }
    std::int32_t MeasureLevel(std::uint32_t* value) override {
        ++measurements;
        *value = static_cast<std::uint32_t>(level);
        return error;
    }

    CIfPanorama* partner = nullptr;
    std::int32_t level = 0;
    std::int32_t error = 0;
    int measurements = 0;
};

}  // namespace modules::testing
