#pragma once
// The digital IF section's program (both generations), as a behavioural
// model: it takes the settings the host sends as (vector, word) pairs,
// measures level, frequency offset and modulation on the signal path when
// commanded (and, between commands, continuously: a query reads the last
// measurement time's results), acknowledges each command with its sequence number, answers
// the query host commands, streams the levels of a digital-scan trace and,
// in the second generation, audio and level samples.
//
// Host commands: 0 filter code; 1 demodulation, trace start and stop,
// low-frequency mode; 2 measurement commands (with the sequence number in
// bits 23..16), stop, restart, detector, offset format; 3 gain, tone,
// squelch, audio, restart; 4 offset resolution; 5 tagged values (the
// measurement time among them); 6 audio format and stream mode. Queries: 7
// level, 8 offset, 9 FM deviation, 10 AM depth, 11 phase deviation, 12 all
// of them, 13 a block of samples, 14 version and date.
//
// A trace starts with seven set-up words after (1, 0x100); the program
// answers with a word of three 0xFF marks and then streams blocks of level
// bytes (0xFE ends a block, 0xFF the trace), one point for every half
// bandwidth the oscillator sweeps up from where it stood at the start (in a
// digital scan's sweep, the start of FRONTEND 1's ramp). Stopping a running
// trace sends the 0xFF marks again.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/board/dsp/dsp_program.h"
#include "platform/board/dsp/model_timer.h"

namespace board {

class IfProgram final : public DspProgram {
public:
    enum class Generation { first, second };

    IfProgram(ProcessorPort& port, Generation generation);

    void start() override;
    void onWord(std::uint32_t word) override;
    void onHostCommand(std::uint32_t vector) override;
    void onHostFlag0(bool flag) override;
    // The measurement in progress and the next measurement command are
    // never acknowledged.
    void stall() override;

    double bandwidthHz() const { return bandwidthHz_; }
    std::uint32_t measureTimeUs() const;
    std::uint32_t demodulationWord() const { return demodulation_; }
    std::uint32_t detectorWord() const { return detector_; }
    std::uint32_t gainWord() const { return gainMode_; }
    std::uint32_t mgcWord() const { return mgc_; }
    bool lowFrequencyMode() const { return lowFrequency_; }
    bool tracing() const { return traceTimer_.pending() || traceSetupLeft_ > 0; }
    int streamMode() const { return streamMode_; }
    // The trace's setup words as the host sent them.
    const std::vector<std::uint32_t>& traceSetup() const { return traceSetup_; }

private:
    void filter(std::uint32_t code);
    void control(std::uint32_t word);
    void command(std::uint32_t word);
    void tagged(std::uint32_t word);
    void audioControl(std::uint32_t word);
    void startMeasurement(std::uint32_t sequence);
    void measure();
    void acknowledge();
    void takeResults();
    void restartDetector();
    void refreshResults();
    std::uint32_t offsetWord(double offsetHz) const;
    std::uint32_t wideband(double ifLevel) const;
    void sendTraceBlock();
    std::uint64_t blockTimeUs() const;
    void endTrace();
    void sendSampleBlock();
    std::vector<std::uint16_t> takeAudio();
    std::vector<std::uint16_t> takeLevels();
    // The level at the processor, `offsetHz` from the tuned frequency, and
    // the IF SECTION's input level with it.
    struct Measured {
        double level;
        double ifLevel;
    };
    Measured measuredLevel(Detector detector, double offsetHz = 0);
    double currentLevel();

    Generation generation_;
    std::uint32_t argument_ = 0;
    // The words before the first command: the level table and the IF
    // SECTION's variant.
    bool commanded_ = false;
    std::uint32_t wordsBeforeCommands_ = 0;
    std::uint32_t sectionVariant_ = 0;
    double bandwidthHz_ = 150'000;
    std::uint32_t demodulation_ = 2;
    std::uint32_t detector_ = 1;
    std::uint32_t offsetFormat_ = 0x20;
    std::uint32_t resolution_ = 0x10000;
    std::uint32_t gainMode_ = 1;
    std::uint32_t mgc_ = 0x400000;
    std::uint32_t measureWord_ = 0x40000;
    bool lowFrequency_ = false;
    // The measurement in progress and the results of the last one. A
    // command is acknowledged once: by its end or by a stop, whichever
    // comes first; a stop after the end adds no second acknowledgement.
    std::uint32_t sequence_ = 0;
    bool commandOpen_ = false;
    bool swallowNext_ = false;
    // A stalled program's detector stands until a measurement starts.
    bool stalled_ = false;
    ModelTimer measureTimer_;
    std::uint64_t detectorFromUs_ = 0;
    std::uint32_t levelWord_ = 0;
    std::uint32_t offsetWord_ = 0;
    std::uint32_t upperWord_ = 0;
    std::uint32_t lowerWord_ = 0;
    std::uint32_t amWord_ = 0;
    std::uint32_t phaseWord_ = 0;
    // The trace: setup words still to come, then the points to stream.
    int traceSetupLeft_ = 0;
    std::vector<std::uint32_t> traceSetup_;
    std::uint32_t tracePoint_ = 0;
    std::uint32_t tracePoints_ = 0;
    double traceStartHz_ = 0;
    ModelTimer traceTimer_;
    // Sample streams.
    int streamMode_ = 0;
    std::uint32_t channelCode_ = 2;
    std::uint32_t rateCode_ = 0x10;
    std::uint64_t samplesFromUs_ = 0;
    std::deque<std::uint16_t> triggeredLevels_;
};

}  // namespace board
