// The built-in test sequencer on scripted hardware, in the booted receiver:
// the settings go through the real receiver object and application, the
// test points, the generator and the levels are the script's. What the
// full test reports for a set of faults, what the signal-path test does
// with a strong antenna signal, the test settings, and that every setting
// a test touches comes back.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "application/selftest/test_sequencer.h"
#include "tests/application/app/receiver_app_fixture.h"

namespace application::testing {
namespace test_sequencer_test {

using receiver::StatusRecord;

constexpr std::int32_t kExpected = 340;  // 0.1 dB
constexpr std::int32_t kNoise = -100;
constexpr std::int16_t kCw = 3;
constexpr std::int16_t kAm = 1;

constexpr StatusRecord tooLow(std::uint32_t f) { return {37, 52, f}; }
constexpr StatusRecord tooHigh(std::uint32_t f) { return {37, 53, f}; }
constexpr StatusRecord kMoreThanFour{37, 54, 0};

// The receiver as the script has it when a level is read.
struct Reading {
    std::uint32_t frequency;
    std::int32_t bandwidth;
    bool generatorOn;
    std::int32_t attenuator;
};

// Test points every 64 MHz, two test bandwidths; the generator gives the
// expected level wherever it is on, and `level` may change what is read.
class ScriptedHardware final : public TestHardware {
public:
    explicit ScriptedHardware(receiver::CDevice& device, std::size_t pointCount = 10) : device_(device) {
        for (std::size_t i = 1; i <= pointCount; ++i) points.push_back(64'000'000u * static_cast<std::uint32_t>(i));
    }

    std::uint64_t FirstTestPoint(std::int32_t* expected) override {
        cursor_ = 0;
        return NextTestPoint(expected);
    }
    std::uint64_t NextTestPoint(std::int32_t* expected) override {
        *expected = kExpected;
        return cursor_ < points.size() ? points[cursor_++] : 0;
    }
    std::uint64_t TestPointHere(std::int32_t* expected) override {
        *expected = kExpected;
        if (points.empty()) return 0;
        const std::uint32_t here = device_.GetFrequency();
        return *std::min_element(points.begin(), points.end(), [here](std::uint32_t a, std::uint32_t b) {
            return std::llabs(std::int64_t{a} - here) < std::llabs(std::int64_t{b} - here);
        });
    }
    std::uint32_t FirstTestBandwidth() override {
        bandwidthCursor_ = 0;
        return NextTestBandwidth();
    }
    std::uint32_t NextTestBandwidth() override {
        return bandwidthCursor_ < bandwidths.size() ? bandwidths[bandwidthCursor_++] : 0;
    }
    void SettleIfDsp() override {}
    std::int32_t SynthesizerUnlocked() override { return unlockedAt.count(device_.GetFrequency()) != 0 ? 1 : 0; }
    std::int32_t ReadLevel() override {
        ++levelsRead;
        const Reading now{device_.GetFrequency(), device_.GetBandwidth(), generatorOn,
                          static_cast<std::int32_t>(device_.GetAttenuator())};
        const std::int32_t sound = generatorOn ? kExpected : kNoise;
        return level ? level(now, sound) : sound;
    }
    std::int32_t ReadPanoramaLevel() override { return ReadLevel(); }
    std::int32_t TestGeneratorOn(std::int32_t mode) override {
        generatorModes.push_back(mode);
        generatorOn = generatorWorks;
        return generatorWorks ? 1 : 0;
    }
    void TestGeneratorOff() override { generatorOn = false; }
    std::int32_t CheckTestResults(modules::CTestResults&) override { return 0; }
    std::int32_t CheckTestResultsAttenuated(modules::CTestResults&) override { return 0; }
    StatusRecord CheckIfGain() override { return {}; }
    bool PanoramaCalibrated() override { return false; }

    std::vector<std::uint32_t> points;
    std::vector<std::uint32_t> bandwidths{120'000, 9'000};
    std::function<std::int32_t(const Reading&, std::int32_t sound)> level;
    std::set<std::uint32_t> unlockedAt;
    bool generatorWorks = true;
    bool generatorOn = false;
    std::vector<std::int32_t> generatorModes;
    int levelsRead = 0;

private:
    receiver::CDevice& device_;
    std::size_t cursor_ = 0;
    std::size_t bandwidthCursor_ = 0;
};

// Runs `body` with the sequencer on `hardware`, and puts the receiver's
// own hardware back afterwards.
void withScript(CReceiverApp& app, receiver::CDevice& device, TestHardware& hardware,
                const std::function<void(CTestSequencer&)>& body) {
    CTestSequencer& sequencer = *app.testSequencer();
    sequencer.SetParts(app, device, hardware);
    body(sequencer);
    sequencer.SetParts(app, device, *app.testHardware());
}

// The errors the full test reports to a remote requester.
std::vector<StatusRecord> fullTestReports(CReceiverApp& app, receiver::CDevice& device, ScriptedHardware& hardware) {
    Requester requester;
    withScript(app, device, hardware, [&](CTestSequencer&) {
        std::int16_t result = -1;
        app.SetTestStart(1, &requester, &result);
        EXPECT_EQ(result, requester.reports.empty() ? 0 : 1);
    });
    return requester.reports;
}

using TestSequencerTest = ReceiverAppTest;

TEST_F(TestSequencerTest, TheFullTestReportsEachFailingFrequencyOnceAndAtMostFour) {
    struct Case {
        const char* name;
        std::function<void(ScriptedHardware&)> fault;
        std::vector<StatusRecord> reports;
    };
    const std::vector<Case> cases = {
        {"sound", [](ScriptedHardware&) {}, {}},
        {"7 dB low at one frequency, every bandwidth",
         [](ScriptedHardware& h) {
             h.level = [](const Reading& r, std::int32_t sound) { return r.frequency == 192'000'000 ? sound - 70 : sound; };
         },
         {tooLow(192'000'000)}},
        {"six frequencies low",
         [](ScriptedHardware& h) {
             h.level = [](const Reading& r, std::int32_t sound) { return r.frequency >= 320'000'000 ? sound - 100 : sound; };
         },
         {tooLow(320'000'000), tooLow(384'000'000), tooLow(448'000'000), tooLow(512'000'000), kMoreThanFour}},
        {"too high with the generator on only",
         [](ScriptedHardware& h) {
             h.level = [](const Reading& r, std::int32_t sound) {
                 return r.frequency == 256'000'000 && r.generatorOn ? sound + 100 : sound;
             };
         },
         {tooHigh(256'000'000)}},
        {"too high, and high with the generator off too",
         [](ScriptedHardware& h) {
             h.level = [](const Reading& r, std::int32_t sound) { return r.frequency == 256'000'000 ? kExpected + 500 : sound; };
         },
         {}},
        {"unlocked at one frequency", [](ScriptedHardware& h) { h.unlockedAt = {128'000'000}; },
         {{37, 61, 128'000'000}}},
        {"only the attenuated pass fails",
         [](ScriptedHardware& h) {
             h.level = [](const Reading& r, std::int32_t sound) {
                 return r.attenuator == 0 && r.frequency == 64'000'000 && r.generatorOn ? sound - 100 : sound;
             };
         },
         {tooLow(64'000'000)}},
        {"the generator does not come on", [](ScriptedHardware& h) { h.generatorWorks = false; }, {{37, 49, 0}}},
    };
    inApplication([&](CReceiverApp& app, receiver::CDevice& device) {
        for (const Case& c : cases) {
            ScriptedHardware hardware(device);
            c.fault(hardware);
            EXPECT_EQ(fullTestReports(app, device, hardware), c.reports) << c.name;
            EXPECT_FALSE(hardware.generatorOn) << c.name << ": the generator is off at the end";
            EXPECT_EQ(device.GetScanStatus(), 0) << c.name;
        }
    });
}

// A signal far above the test level at the test frequency makes the test
// impossible before the generator is switched on; the test demodulation
// follows the bandwidth; the generator's mode tells a wide bandwidth.
TEST_F(TestSequencerTest, TheSignalPathTestLooksForAStrongSignalFirst) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        ScriptedHardware strong(device);
        strong.level = [](const Reading&, std::int32_t) { return kExpected + 450; };
        withScript(app, device, strong, [&](CTestSequencer& sequencer) {
            StatusRecord outcome{};
            EXPECT_EQ(sequencer.RunSignalPathTest(outcome), 1);
            EXPECT_EQ(outcome, (StatusRecord{37, 62, 0}));
            EXPECT_TRUE(strong.generatorModes.empty()) << "the generator stays off";
        });

        ScriptedHardware sound(device);
        for (const auto& [index, demodulation, mode] :
             {std::tuple{std::int16_t{5}, kCw, 0}, std::tuple{std::int16_t{6}, kAm, 1}}) {
            SCOPED_TRACE(::testing::Message() << "bandwidth index " << index);
            device.SetBandwidthIndex(index, &device);
            sound.generatorModes.clear();
            withScript(app, device, sound, [&](CTestSequencer& sequencer) {
                EXPECT_EQ(sequencer.PrepareSettings(0), mode);
                EXPECT_EQ(device.GetDemodulation(), demodulation);
                StatusRecord outcome{37, 1, 0};
                EXPECT_EQ(sequencer.RunSignalPathTest(outcome), 1);
                EXPECT_EQ(outcome, StatusRecord{});
                EXPECT_EQ(sound.generatorModes, std::vector<std::int32_t>{mode});
                EXPECT_TRUE(sound.generatorOn) << "left on until the test is switched off";
                sequencer.StopTestGenerator();
            });
        }

        ScriptedHardware none(device, 0);
        withScript(app, device, none, [&](CTestSequencer& sequencer) {
            StatusRecord outcome{};
            EXPECT_EQ(sequencer.RunSignalPathTest(outcome), 0) << "no test point, no test";
            EXPECT_EQ(sequencer.RunFullTest(), 0);
        });
    });
}

// The settings every test changes are those it finds again afterwards,
// the start-up test's included: a power-on must not leave the receiver
// tuned to a test point with the test's bandwidth and detector.
TEST_F(TestSequencerTest, EveryTestPutsTheSettingsBack) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        device.SetFrequency(145'500'000, &device);
        device.SetDetector(2, &device);
        device.SetGainControlMode(1, &device);
        device.SetDemodulation(4, &device);
        device.SetToneState(1, &device);
        device.SetSpeaker(0, &device);
        device.SetBandwidthIndex(3, &device);
        device.SetSquelchState(1, &device);
        device.SetAttenuator(1, &device);
        device.SetMeasureTime(20'000, &device);
        device.SetAverageTime(1, &device);
        device.SetMeasureMode(1, &device);
        device.SetSpan(100'000, &device);
        app.SetSquelchLineEnable(0);
        ScriptedHardware hardware(device);
        const std::vector<std::pair<const char*, std::function<void(CTestSequencer&)>>> tests = {
            {"start-up", [](CTestSequencer& s) { s.RunStartUpTest(); }},
            {"full", [](CTestSequencer& s) {
                 s.SaveSettings(nullptr);
                 s.RunFullTest();
                 s.RestoreSettings();
             }},
            {"signal path", [](CTestSequencer& s) {
                 StatusRecord outcome{};
                 s.SaveSettings(nullptr);
                 s.RunSignalPathTest(outcome);
                 s.StopTestGenerator();
                 s.RestoreSettings();
             }},
        };
        withScript(app, device, hardware, [&](CTestSequencer& sequencer) {
            sequencer.SaveSettings(nullptr);
            const CTestSequencer::SavedSettings before = sequencer.saved();
            for (const auto& [name, run] : tests) {
                run(sequencer);
                sequencer.SaveSettings(nullptr);
                const CTestSequencer::SavedSettings& after = sequencer.saved();
                EXPECT_EQ(after.frequency, before.frequency) << name;
                EXPECT_EQ(after.detector, before.detector) << name;
                EXPECT_EQ(after.gainControlMode, before.gainControlMode) << name;
                EXPECT_EQ(after.demodulation, before.demodulation) << name;
                EXPECT_EQ(after.toneState, before.toneState) << name;
                EXPECT_EQ(after.speaker, before.speaker) << name;
                EXPECT_EQ(after.bandwidthIndex, before.bandwidthIndex) << name;
                EXPECT_EQ(after.squelchState, before.squelchState) << name;
                EXPECT_EQ(after.attenuator, before.attenuator) << name;
                EXPECT_EQ(after.squelchLineState, before.squelchLineState) << name;
                EXPECT_EQ(after.span, before.span) << name;
                EXPECT_EQ(after.measureTime, before.measureTime) << name;
                EXPECT_EQ(after.measureTimeFlag, before.measureTimeFlag) << name;
                EXPECT_EQ(after.measureMode, before.measureMode) << name;
            }
        });
        EXPECT_EQ(device.GetFrequency(), 145'500'000u);
    });
}

// The periodic mode with the longest measure time: putting it back starts
// the next measurement without waiting for it, so the receiver object (and
// every remote session behind it) is free again at once, not after 900 s.
TEST_F(TestSequencerTest, PuttingThePeriodicModeBackWaitsForNoMeasurement) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        device.SetMeasureTime(900'000'000, &device);
        device.SetAverageTime(1, &device);
        device.SetMeasureMode(1, &device);
        ScriptedHardware hardware(device);
        std::uint64_t spentUs = 0;
        withScript(app, device, hardware, [&](CTestSequencer& sequencer) {
            StatusRecord outcome{};
            sequencer.SaveSettings(nullptr);
            sequencer.RunSignalPathTest(outcome);
            sequencer.StopTestGenerator();
            const std::uint64_t before = ose::host::now_us();
            sequencer.RestoreSettings();
            spentUs = ose::host::now_us() - before;
        });
        EXPECT_LT(spentUs, 1'000'000u);
        EXPECT_EQ(device.GetMeasureMode(), 1);
        EXPECT_EQ(device.GetMeasureTime(), 900'000'000);
    });
}

// A stop that overtakes a test: every point fails here, yet nothing is
// judged or reported, the test has not passed, the generator is off and
// the settings are back. The full test, the long one, measures no point
// after the stop; the signal-path test's two points are a moment.
TEST_F(TestSequencerTest, AStopEndsATestUnjudgedWithTheSettingsBack) {
    struct Case {
        const char* test;
        std::function<void(CReceiverApp&, Requester&, std::int16_t&)> run;
        int readings;
    };
    const std::vector<Case> cases = {
        {"full", [](CReceiverApp& app, Requester& requester, std::int16_t& result) {
             app.SetTestStart(1, &requester, &result);
         }, 1},
        {"signal path", [](CReceiverApp& app, Requester& requester, std::int16_t& result) {
             app.SetSelftest(1, 1, &requester, &result);
             app.SetSelftest(0, 0, &requester, nullptr);
         }, 2},
    };
    inApplication([&](CReceiverApp& app, receiver::CDevice& device) {
        device.SetFrequency(145'500'000, &device);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.test);
            ScriptedHardware hardware(device);
            hardware.level = [&](const Reading&, std::int32_t sound) {
                if (hardware.levelsRead == 1) app.PostStopNotice();
                return sound - 100;
            };
            Requester requester;
            std::int16_t result = -1;
            withScript(app, device, hardware, [&](CTestSequencer&) { c.run(app, requester, result); });
            EXPECT_EQ(hardware.levelsRead, c.readings);
            EXPECT_TRUE(requester.reports.empty());
            EXPECT_EQ(result, 1) << "an unfinished test has not passed";
            EXPECT_FALSE(hardware.generatorOn);
            EXPECT_EQ(device.GetFrequency(), 145'500'000u);
            EXPECT_EQ(device.GetScanStatus(), 0);
        }
    });
}

// More test points and bandwidths than the result table holds: measuring
// stops when the table is full.
TEST_F(TestSequencerTest, MeasuringStopsWhenTheResultTableIsFull) {
    inApplication([](CReceiverApp& app, receiver::CDevice& device) {
        ScriptedHardware hardware(device, 300);
        hardware.level = [](const Reading&, std::int32_t) { return kNoise; };
        withScript(app, device, hardware, [&](CTestSequencer& sequencer) {
            modules::CTestResults results;
            for (const std::uint32_t bandwidth : {120'000u, 9'000u}) sequencer.MeasureFrequencies(results, bandwidth);
            EXPECT_EQ(results.resultCount, modules::CTestResults::kMaxResults);
            EXPECT_EQ(hardware.levelsRead, modules::CTestResults::kMaxResults);
            EXPECT_EQ(results.results[499].setting, 9'000u);
            EXPECT_EQ(results.results[499].index, 199);
        });
    });
}

}  // namespace test_sequencer_test
}  // namespace application::testing
