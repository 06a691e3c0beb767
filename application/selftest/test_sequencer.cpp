/*
 * Tests the receiver by feeding it the test generator and comparing the levels it measures with
 * those the preselector's test points promise. Each measurement takes the same path: settings go
 * to the application and the receiver object, a refresh carries them on, the IF signal processor
 * measures afresh, and the level is read. The full test gathers its measurements in one shared
 * result table, which the modules judge first and the sequencer itself reports on only if they
 * find no fault. SetParts must come before everything else. The start-up test saves and restores
 * the settings itself; the signal-path and full tests leave that to their caller.
 */
#include "application/selftest/test_sequencer.h"

#include "application/app/receiver_app.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace application {
namespace {

using receiver::CReceiverListener;
using receiver::StatusRecord;

constexpr std::int32_t kPassWindow = 60;            // 0.1 dB around the expected level
// Counted from the expected level in the signal-path test, but from a result's lower limit in
// FailureText, where it therefore ends 34 dB above the expected level.
constexpr std::int32_t kStrongSignalMargin = 400;   // 0.1 dB above the expected level
constexpr std::int32_t kPanoramaWideOffset = 30;    // 0.1 dB
constexpr std::int32_t kWideBandwidth = 6000;       // Hz
constexpr std::uint32_t kTestMeasureTimeUs = 500;
constexpr std::int32_t kTestSpan = 25'000;
constexpr std::uint32_t kStartUpBandwidth = 9000;
constexpr std::int16_t kPanoramaType = 6;
constexpr std::int32_t kNotFitted = 3;
constexpr std::int32_t kModuleOk = 1;
constexpr std::int32_t kReportedFrequencies = 4;

namespace Text {
enum : std::uint8_t {
    sensitivity = 23,
    panoramaSensitivity = 24,
    generatorDefective = 49,
    levelTooLow = 52,
    levelTooHigh = 53,
    moreThanFour = 54,
    unlocked = 61,
    signalTooStrong = 62,
};
}

namespace Detector {
enum : std::int16_t { average = 0, peak = 1 };
}
namespace Demodulation {
enum : std::int16_t { am = 1, cw = 3 };
}

constexpr StatusRecord hardwareError(std::uint8_t text, std::uint32_t value = 0) {
    return {receiver::kHardwareError, text, value};
}

bool outside(std::int32_t level, std::int32_t expected) {
    // Both limits still pass: with 500 expected, 440 and 560 are inside, 439 and 561 outside.
    return level < expected - kPassWindow || level > expected + kPassWindow;
}

}  // namespace

void CTestSequencer::SetParts(CReceiverApp& application, receiver::CDevice& device, TestHardware& hardware) {
    // Only the addresses are kept, so the three objects must outlive the sequencer; the tests use
    // them without a null check.
    application_ = &application;
    device_ = &device;
    hardware_ = &hardware;
}

// Value is deduced from the setter and from the argument, and the two must agree exactly. That is
// why the callers write std::int16_t{0} or a cast: a plain 0 would be an int and would not compile
// with a 16-bit setter.
template <typename Value>
void CTestSequencer::apply(void (CReceiverListener::*setter)(Value, CReceiverListener*), Value value) {
    (static_cast<CReceiverListener*>(application_)->*setter)(value, nullptr);
    (static_cast<CReceiverListener*>(device_)->*setter)(value, application_);
}

bool CTestSequencer::PanoramaAbsent() const {
    StatusRecord ignored{};
    // Only the status for a module that is not fitted counts as absent; a panorama that is fitted
    // but faulty is still set up and measured.
    return device_->GetModuleStatus(kPanoramaType, &ignored) == kNotFitted;
}

// ---- Settings ----

void CTestSequencer::SaveSettings(CReceiverListener*) {
    receiver::CDevice& device = *device_;
    // There is one set of saved settings, so saving again while a test's settings are in force
    // would replace the user's values with the test's.
    saved_.frequency = device.GetFrequency();
    saved_.detector = device.GetDetector();
    saved_.gainControlMode = device.GetGainControlMode();
    saved_.demodulation = device.GetDemodulation();
    saved_.toneState = device.GetToneState();
    saved_.speaker = device.GetSpeaker();
    saved_.bandwidthIndex = device.GetBandwidthIndex();
    saved_.squelchState = device.GetSquelchState();
    saved_.attenuator = device.GetAttenuator();
    saved_.squelchLineState = static_cast<std::uint32_t>(application_->squelchLineEnabled());
    saved_.span = static_cast<std::uint32_t>(device.GetSpan());
    saved_.measureTime = static_cast<std::uint32_t>(device.GetMeasureTime());
    saved_.measureTimeFlag = static_cast<std::uint16_t>(device.GetMeasureTimeFlag());
    saved_.measureMode = static_cast<std::uint16_t>(device.GetMeasureMode());
}

void CTestSequencer::RestoreSettings() {
    const SavedSettings& s = saved_;
    apply(&CReceiverListener::SetFrequency, s.frequency);
    apply(&CReceiverListener::SetDetector, static_cast<std::int16_t>(s.detector));
    apply(&CReceiverListener::SetGainControlMode, static_cast<std::int16_t>(s.gainControlMode));
    apply(&CReceiverListener::SetDemodulation, static_cast<std::int16_t>(s.demodulation));
    apply(&CReceiverListener::SetToneState, static_cast<std::int16_t>(s.toneState));
    device_->SetSpeaker(static_cast<std::int16_t>(s.speaker), application_);
    apply(&CReceiverListener::SetBandwidthIndex, static_cast<std::int16_t>(s.bandwidthIndex));
    apply(&CReceiverListener::SetSquelchState, static_cast<std::int16_t>(s.squelchState));
    apply(&CReceiverListener::SetAttenuator, static_cast<std::int16_t>(s.attenuator));
    application_->SetSquelchLineEnable(static_cast<std::int32_t>(s.squelchLineState));
    const auto time = static_cast<std::int32_t>(s.measureTime);
    // The application is given either the saved time or, with a flag of 0, the default. The
    // receiver object gets both the time and the flag in either case, as both were read from it.
    if (s.measureTimeFlag != 0) {
        application_->SetMeasureTime(time, nullptr);
    } else {
        application_->SetAverageTime(0, nullptr);
    }
    device_->SetMeasureTime(time, application_);
    device_->SetAverageTime(static_cast<std::int16_t>(s.measureTimeFlag), application_);
    // The periodic mode has the application measure at once, in the way the
    // receiver object's mode says: told first, the application would find
    // the test's continuous mode there and wait within the call for a
    // measurement of the whole measure time just put back (up to 900 s),
    // with the receiver object and every remote session waiting behind it.
    const auto mode = static_cast<std::int16_t>(s.measureMode);
    device_->SetMeasureMode(mode, application_);
    application_->SetMeasureMode(mode, nullptr);
    if (!PanoramaAbsent()) apply(&CReceiverListener::SetSpan, static_cast<std::int32_t>(s.span));
    device_->RefreshTick(1);
}

std::int32_t CTestSequencer::PrepareSettings(std::uint64_t frequency) {
    // A frequency of 0 means stay where the receiver is tuned.
    if (frequency != 0) apply(&CReceiverListener::SetFrequency, static_cast<std::uint32_t>(frequency));
    application_->SetAverageTime(0, nullptr);
    device_->SetMeasureTime(static_cast<std::int32_t>(kTestMeasureTimeUs), application_);
    device_->SetAverageTime(0, application_);
    apply(&CReceiverListener::SetMeasureMode, std::int16_t{0});
    apply(&CReceiverListener::SetDetector, std::int16_t{Detector::peak});
    apply(&CReceiverListener::SetGainControlMode, std::int16_t{0});
    const std::int32_t bandwidth = device_->GetBandwidth();
    // The present bandwidth is only read here, so a caller that wants another must set the
    // demodulation itself afterwards. Exactly 6000 Hz still counts as narrow: it gives CW and the
    // answer 0, while 9000 Hz gives AM and 1.
    const bool wide = bandwidth > kWideBandwidth;
    apply(&CReceiverListener::SetDemodulation, std::int16_t{wide ? Demodulation::am : Demodulation::cw});
    apply(&CReceiverListener::SetToneState, std::int16_t{0});
    apply(&CReceiverListener::SetSquelchState, std::int16_t{0});
    application_->SetSquelchLineEnable(0);
    if (!PanoramaAbsent()) apply(&CReceiverListener::SetSpan, kTestSpan);
    device_->SetSpeaker(1, application_);
    return wide ? 1 : 0;
}

std::int16_t CTestSequencer::BandwidthIndexOf(std::uint32_t bandwidth) const {
    StatusRecord status{};
    // The status is dropped: a bandwidth that is not in the table is simply tested at the entry
    // the search answers.
    return static_cast<std::int16_t>(
        receiver::IfBandwidthTable->FindNearest(&status, static_cast<std::int32_t>(bandwidth)));
}

// ---- Measuring ----

std::int32_t CTestSequencer::MeasureHere(bool* unlocked) {
    *unlocked = hardware_->SynthesizerUnlocked() != 0;
    device_->RefreshTick(1);
    // The fresh measurement must lie between the refresh and the reading, or the level could still
    // belong to the previous settings.
    hardware_->SettleIfDsp();
    return hardware_->ReadLevel();
}

std::int32_t CTestSequencer::MeasureAt(std::uint32_t frequency, bool* unlocked) {
    apply(&CReceiverListener::SetFrequency, frequency);
    return MeasureHere(unlocked);
}

void CTestSequencer::MeasureFrequencies(modules::CTestResults& results, std::uint32_t bandwidth) {
    std::int32_t expected = 0;
    // Numbers the points within one call, so it starts from 0 again for each bandwidth, while the
    // results are appended to whatever the table already holds.
    std::uint16_t index = 0;
    // The table's limit holds for all bandwidths together: once it is full, later calls add
    // nothing. A stop is noticed between two points, so the point being measured is still
    // completed and recorded.
    for (std::uint64_t f = hardware_->FirstTestPoint(&expected);
         f != 0 && results.resultCount < modules::CTestResults::kMaxResults && !application_->stopNoticed();
         f = hardware_->NextTestPoint(&expected)) {
        bool unlocked = false;
        const std::int32_t level = MeasureAt(static_cast<std::uint32_t>(f), &unlocked);
        // The frequency is stored in two 32-bit halves, though only the lower one was tuned. The
        // limits travel with the result, so it can be judged later without asking for the expected
        // level again: 500 expected is stored as 440 to 560.
        results.AddResult(static_cast<std::uint32_t>(f >> 32), static_cast<std::uint32_t>(f), bandwidth, index++,
                          static_cast<std::int16_t>(expected - kPassWindow),
                          static_cast<std::int16_t>(expected + kPassWindow), static_cast<std::int16_t>(level),
                          unlocked ? 1 : 0);
    }
}

// ---- The tests ----

StatusRecord CTestSequencer::RunStartUpTest() {
    if (hardware_->PanoramaCalibrated()) return {};
    std::int32_t expected = 0;
    const std::uint64_t f = hardware_->FirstTestPoint(&expected);
    // Nothing has been changed yet, so this return needs no restoring. From SaveSettings on, every
    // path must run through the generator's switch-off and RestoreSettings at the end.
    if (f == 0) return hardwareError(Text::generatorDefective);
    SaveSettings(nullptr);
    PrepareSettings(0);
    // Set beforehand so that a generator that fails to start falls straight through to the
    // clean-up with this error.
    StatusRecord outcome = hardwareError(Text::generatorDefective);
    if (hardware_->TestGeneratorOn(0) != 0) {
        // Replaces the peak detector and the bandwidth-dependent demodulation that PrepareSettings
        // has just chosen.
        apply(&CReceiverListener::SetDetector, std::int16_t{Detector::average});
        apply(&CReceiverListener::SetDemodulation, std::int16_t{Demodulation::am});
        apply(&CReceiverListener::SetAttenuator, std::int16_t{0});
        apply(&CReceiverListener::SetBandwidthIndex, BandwidthIndexOf(kStartUpBandwidth));
        bool unlocked = false;
        const std::int32_t level = MeasureAt(static_cast<std::uint32_t>(f), &unlocked);
        StatusRecord ignored{};
        // The level is judged before the lock, so an unlocked synthesizer is reported only when
        // the level is within the window. The signal-path test does it the other way round.
        if (outside(level, expected)) {
            outcome = hardwareError(Text::sensitivity);
        } else if (unlocked) {
            outcome = hardwareError(Text::unlocked);
        } else if (device_->GetModuleStatus(kPanoramaType, &ignored) == kModuleOk) {
            outcome = hardware_->CheckIfGain();
        } else {
            outcome = {};
        }
    }
    hardware_->TestGeneratorOff();
    RestoreSettings();
    return outcome;
}

std::int32_t CTestSequencer::RunSignalPathTest(StatusRecord& outcome) {
    std::int32_t expected = 0;
    const std::uint64_t f = hardware_->TestPointHere(&expected);
    outcome = {};
    // With no test point the settings are still untouched and the outcome is empty.
    if (f == 0) return 0;
    std::int32_t wide = PrepareSettings(0);
    bool unlocked = false;
    // With 300 expected, a level of 700 lets the test go on and 701 ends it, before the generator
    // is switched on here. The return value is still 1, because the test was made and has an
    // outcome.
    if (MeasureAt(static_cast<std::uint32_t>(f), &unlocked) > expected + kStrongSignalMargin) {
        outcome = hardwareError(Text::signalTooStrong);
        return 1;
    }
    hardware_->TestGeneratorOn(wide);
    wide = PrepareSettings(f);
    device_->RefreshTick(1);
    // Only the expected level is wanted here, looked up again now that the receiver is tuned to
    // the test point; the frequency answered is dropped.
    hardware_->TestPointHere(&expected);
    const std::int32_t level = MeasureHere(&unlocked);
    if (outside(level, expected)) {
        outcome = hardwareError(Text::sensitivity);
    } else if (!PanoramaAbsent()) {
        // Above 6 kHz the panorama's reading is raised by 3 dB before it is judged. With 500
        // expected, a reading of 420 becomes 450 and passes, while at a narrow bandwidth the same
        // 420 fails.
        const std::int32_t panorama = hardware_->ReadPanoramaLevel() + (wide != 0 ? kPanoramaWideOffset : 0);
        if (outside(panorama, expected)) outcome = hardwareError(Text::panoramaSensitivity);
    }
    // Comes last so that it replaces a level error found above. The lock state is that of the
    // second measurement, as MeasureHere overwrote the first.
    if (unlocked) outcome = hardwareError(Text::unlocked, static_cast<std::uint32_t>(f));
    return 1;
}

void CTestSequencer::StopTestGenerator() { hardware_->TestGeneratorOff(); }

std::int32_t CTestSequencer::RunFullTest() {
    std::int32_t expected = 0;
    // Asks only whether there is a test point at all, before any setting is changed;
    // MeasureFrequencies starts the sequence again for each bandwidth.
    if (hardware_->FirstTestPoint(&expected) == 0) return 0;
    PrepareSettings(0);
    results_.Clear();
    if (hardware_->TestGeneratorOn(0) == 0) {
        results_.AddError(hardwareError(Text::generatorDefective));
    } else {
        // Fixed to AM for the whole run, because PrepareSettings chose by the bandwidth found at
        // the start and the loop below changes it.
        apply(&CReceiverListener::SetDemodulation, std::int16_t{Demodulation::am});
        apply(&CReceiverListener::SetAttenuator, std::int16_t{1});
        for (std::uint32_t b = hardware_->FirstTestBandwidth(); b != 0 && !application_->stopNoticed();
             b = hardware_->NextTestBandwidth()) {
            apply(&CReceiverListener::SetBandwidthIndex, BandwidthIndexOf(b));
            MeasureFrequencies(results_, b);
        }
        // A table cut short by a stop must not be judged; the generator is switched off all the
        // same.
        if (!application_->stopNoticed()) JudgeFullTest();
    }
    hardware_->TestGeneratorOff();
    return 1;
}

void CTestSequencer::JudgeFullTest() {
    if (results_.AllPassed() == 0) {
        // An answer of 1 means the modules have already recorded the fault, so the single
        // frequencies are listed only when they could not name one.
        if (hardware_->CheckTestResults(results_) != 1) ReportFailures(results_);
        return;
    }
    apply(&CReceiverListener::SetAttenuator, std::int16_t{0});
    // The first pass has passed in full, so its results can go; the second pass gets the whole
    // table and is judged on its own.
    results_.Clear();
    MeasureFrequencies(results_, hardware_->FirstTestBandwidth());
    if (application_->stopNoticed()) return;
    if (results_.AllPassed() == 0) {
        if (hardware_->CheckTestResultsAttenuated(results_) != 1) ReportFailures(results_);
        return;
    }
    // The signal-path test starts from the present tuning and bandwidth, which the passes have
    // moved, so the saved ones are put back first. This relies on SaveSettings having run before
    // the full test.
    apply(&CReceiverListener::SetFrequency, saved_.frequency);
    apply(&CReceiverListener::SetBandwidthIndex, static_cast<std::int16_t>(saved_.bandwidthIndex));
    StatusRecord outcome{};
    RunSignalPathTest(outcome);
    // An error index of 0 is a pass, or no test point, and must not be entered as an error.
    if (outcome.errorIndex != 0) results_.AddError(outcome);
}

// A too high level is reported only when it stays within reach of the
// generator's level with the generator off: far above it, a strong signal
// at the antenna made it.
std::uint8_t CTestSequencer::FailureText(const modules::TestResult& result) {
    // A lost lock outranks the level, since a level measured without it says little about the
    // signal path.
    if (result.flag != 0) return Text::unlocked;
    if (result.measured < result.lower) return Text::levelTooLow;
    // Good results arrive here too, as ReportFailures walks the whole table, and 0 makes it pass
    // over them.
    if (result.measured <= result.upper) return 0;
    apply(&CReceiverListener::SetFrequency, result.frequencyLow);
    apply(&CReceiverListener::SetBandwidthIndex, BandwidthIndexOf(result.setting));
    bool unlocked = false;
    // Works only with the generator already off. With a lower limit of 440, a level up to 840 is
    // reported as too high; from 841 on it is put down to the antenna and yields no error.
    return MeasureHere(&unlocked) <= result.lower + kStrongSignalMargin ? Text::levelTooHigh : 0;
}

void CTestSequencer::ReportFailures(modules::CTestResults& results) {
    // Must come before the loop, because FailureText measures again to see what remains without
    // the generator.
    hardware_->TestGeneratorOff();
    std::int32_t reported = 0;
    std::uint64_t reportedFrequencies[kReportedFrequencies] = {};
    for (std::int32_t i = 0; i < results.resultCount; ++i) {
        const modules::TestResult& result = results.results[static_cast<std::size_t>(i)];
        const std::uint64_t f = result.frequency();
        bool seen = false;
        for (std::int32_t k = 0; k < reported; ++k) seen = seen || reportedFrequencies[k] == f;
        // The same frequency returns once for each bandwidth, but is reported only once, with the
        // first failure found. Skipping it here also saves FailureText's repeated measurement.
        if (seen) continue;
        const std::uint8_t text = FailureText(result);
        // The frequency is not marked as reported, so a result at another bandwidth can still
        // bring it up.
        if (text == 0) continue;
        // Reached only by a fifth different failing frequency: four failures give four errors,
        // five or more give those four and this closing one, and the rest of the table is left
        // unread.
        if (reported == kReportedFrequencies) {
            results.AddError(hardwareError(Text::moreThanFour));
            return;
        }
        results.AddError(hardwareError(text, result.frequencyLow));
        reportedFrequencies[reported++] = f;
    }
}

}  // namespace application
