#pragma once
// The hardware as the built-in test drives it: the preselector's test
// generator and test points, the IF section's test bandwidths, the level
// as the IF signal processor and the panorama measure it (referred to the
// antenna, the preselector's own gain left in), FRONTEND 1's lock, and the
// modules' judgement of a filled result table. CRxTestHardware is the
// receiver's own; tests put a scripted one in its place.

#include <cstdint>

#include "modules/base/test_results.h"
#include "receiver/status_record.h"

namespace modules {
class CModuleRegistry;
class CRxHardware;
}  // namespace modules

namespace application {

class TestHardware {
public:
    virtual ~TestHardware() = default;

    // The preselector's test points in order (Hz; 0 at the end or without
    // a preselector), with the expected level (0.1 dB) of each.
    virtual std::uint64_t FirstTestPoint(std::int32_t* expected) = 0;
    virtual std::uint64_t NextTestPoint(std::int32_t* expected) = 0;
    // The test point that belongs to the present tuning; 0 without one.
    virtual std::uint64_t TestPointHere(std::int32_t* expected) = 0;
    // The IF section's bandwidths to test (Hz), 0 at the end.
    virtual std::uint32_t FirstTestBandwidth() = 0;
    virtual std::uint32_t NextTestBandwidth() = 0;
    // Has the IF signal processor take a fresh measurement.
    virtual void SettleIfDsp() = 0;
    // Non-zero when FRONTEND 1's synthesizer is unlocked.
    virtual std::int32_t SynthesizerUnlocked() = 0;
    // Levels in 0.1 dB; 2000 without a value.
    virtual std::int32_t ReadLevel() = 0;
    virtual std::int32_t ReadPanoramaLevel() = 0;
    // Switches the generator on (mode 1 above 6 kHz of bandwidth); 0 when
    // it failed.
    virtual std::int32_t TestGeneratorOn(std::int32_t mode) = 0;
    virtual void TestGeneratorOff() = 0;
    // 1 when the modules found the fault and recorded it in the results.
    virtual std::int32_t CheckTestResults(modules::CTestResults& results) = 0;
    virtual std::int32_t CheckTestResultsAttenuated(modules::CTestResults& results) = 0;
    virtual receiver::StatusRecord CheckIfGain() = 0;
    // The IF panorama carries its stored gain calibration: the start-up
    // test is not needed.
    virtual bool PanoramaCalibrated() = 0;
};

class CRxTestHardware final : public TestHardware {
public:
    CRxTestHardware(modules::CRxHardware& hardware, modules::CModuleRegistry& registry);

    std::uint64_t FirstTestPoint(std::int32_t* expected) override;
    std::uint64_t NextTestPoint(std::int32_t* expected) override;
    std::uint64_t TestPointHere(std::int32_t* expected) override;
    std::uint32_t FirstTestBandwidth() override;
    std::uint32_t NextTestBandwidth() override;
    void SettleIfDsp() override;
    std::int32_t SynthesizerUnlocked() override;
    std::int32_t ReadLevel() override;
    std::int32_t ReadPanoramaLevel() override;
    std::int32_t TestGeneratorOn(std::int32_t mode) override;
    void TestGeneratorOff() override;
    std::int32_t CheckTestResults(modules::CTestResults& results) override;
    std::int32_t CheckTestResultsAttenuated(modules::CTestResults& results) override;
    receiver::StatusRecord CheckIfGain() override;
    bool PanoramaCalibrated() override;

private:
    modules::CRxHardware& hardware_;
    modules::CModuleRegistry& registry_;
};

}  // namespace application
