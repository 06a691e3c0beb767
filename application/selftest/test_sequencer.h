#pragma once
// The built-in test sequencer: it drives the receiver through the
// preselector's test points with the ordinary settings, measures the level
// the test generator gives at each, keeps the results and errors, and lets
// the modules decide which of them is at fault. Three tests:
//
// - the start-up test, run once as the application starts (unless the IF
//   panorama carries its gain calibration already): the first test point
//   measured with the generator on, and the IF panorama's gain checked;
// - the signal-path test at the present frequency, which first makes sure
//   no strong antenna signal stands there, then measures with the
//   generator on in the IF path and the panorama path; it leaves the
//   generator on until StopTestGenerator;
// - the full test over every test point at every test bandwidth, then with
//   the attenuator in, then the signal-path test.
//
// A setting is applied as a scan applies one: the application hears it
// first, then the receiver object with the application as sender, so the
// application hears it once; only the measure mode put back reaches the
// receiver object first, since the application measures by the receiver
// object's mode as soon as it hears of it. The settings a test changes are saved before
// and put back afterwards, the start-up test's included, so that a
// power-on leaves the user's settings as they were. Everything runs in the
// application's process. A test that the firmware's stop overtakes ends
// after the point it measures, unjudged, and its settings are put back.

#include <cstdint>

#include "application/selftest/test_hardware.h"
#include "modules/base/test_results.h"
#include "receiver/listener/receiver_listener.h"
#include "receiver/status_record.h"

namespace receiver {
class CDevice;
}

namespace application {

class CReceiverApp;

class CTestSequencer {
public:
    // The settings a test changes, as SaveSettings found them.
    struct SavedSettings {
        std::uint32_t frequency = 0;
        std::int32_t detector = 0;
        std::int32_t gainControlMode = 0;
        std::int32_t demodulation = 0;
        std::int32_t toneState = 0;
        std::int32_t speaker = 0;
        std::int32_t bandwidthIndex = 0;
        std::int32_t squelchState = 0;
        std::int32_t attenuator = 0;
        std::uint32_t squelchLineState = 0;
        std::uint32_t span = 0;
        std::uint32_t measureTime = 0;
        std::uint16_t measureTimeFlag = 0;  // 0: the default measuring time applies
        std::uint16_t measureMode = 0;
    };

    void SetParts(CReceiverApp& application, receiver::CDevice& device, TestHardware& hardware);

    void SaveSettings(receiver::CReceiverListener* requester);
    void RestoreSettings();
    // The start-up test's outcome; empty when it passed or was skipped.
    receiver::StatusRecord RunStartUpTest();
    // 0 when no test is possible (no test point), else 1 with the outcome
    // in `outcome` (empty when passed). The generator stays on.
    std::int32_t RunSignalPathTest(receiver::StatusRecord& outcome);
    void StopTestGenerator();
    // 0 when no test is possible, else 1 with the errors read by
    // FirstError and NextError (an empty record ends them).
    std::int32_t RunFullTest();
    receiver::StatusRecord FirstError() { return results_.FirstError(); }
    receiver::StatusRecord NextError() { return results_.NextError(); }

    // The test settings, tuned to `frequency` unless it is 0; answers 1
    // when the present bandwidth is above 6 kHz.
    std::int32_t PrepareSettings(std::uint64_t frequency);
    // Measures every test point at the present settings into `results`;
    // a full table ends the run.
    void MeasureFrequencies(modules::CTestResults& results, std::uint32_t bandwidth);
    // The failed test points as errors: at most four frequencies, then
    // "More than 4 frequencies out of range".
    void ReportFailures(modules::CTestResults& results);

    const SavedSettings& saved() const { return saved_; }
    const modules::CTestResults& results() const { return results_; }

private:
    template <typename Value>
    void apply(void (receiver::CReceiverListener::*setter)(Value, receiver::CReceiverListener*), Value value);
    bool PanoramaAbsent() const;
    // Retunes, lets the settings reach the hardware and the IF signal
    // processor measure afresh; answers the level.
    std::int32_t MeasureAt(std::uint32_t frequency, bool* unlocked);
    std::int32_t MeasureHere(bool* unlocked);
    std::int16_t BandwidthIndexOf(std::uint32_t bandwidth) const;
    // A failed result's report text, or 0 for none.
    std::uint8_t FailureText(const modules::TestResult& result);
    // The full test after its first pass: the modules judge the failed
    // points, or the passes with the attenuator out and on the signal path
    // follow. A stop leaves the results unjudged.
    void JudgeFullTest();

    SavedSettings saved_{};
    modules::CTestResults results_{};
    CReceiverApp* application_ = nullptr;
    receiver::CDevice* device_ = nullptr;
    TestHardware* hardware_ = nullptr;
};

}  // namespace application
