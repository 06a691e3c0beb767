#pragma once
// The IF panorama's program, as a behavioural model: it computes spectra
// of the signal path over the selected span and hands one block of values
// to the host whenever the host asks for the next (host command 13), after
// the time its spectra take. It also measures the level over the span
// (host command 7) and keeps a result (host command 12: the offset of the
// strongest value from the span's lower edge, in Hz).
//
// Settings (vector, word): 0 the span's filter code; 1 the trace mode
// (0x10 MIN, 8 MAX, 2 AVG and CLRWRITE), start (0x100, then 0x10000),
// stop (0x20000), watchdog expired (0x80000); 5 spectra per measurement
// (tag 0x800000) and per trace (tag 0x100000).
//
// Its levels carry the modules' gains on the way to the panorama, which
// the firmware takes off again.
//
// A block: a header word (bits 23..14 set, value count in bits 11..0), the
// data words, a trailing word. A value is the level in 0.1 dB plus 1030,
// 12 bits wide.

#include <cstdint>

#include "platform/board/dsp/dsp_program.h"
#include "platform/board/dsp/model_timer.h"

namespace board {

class PanoramaProgram final : public DspProgram {
public:
    static constexpr int kDataWords = 615;
    static constexpr std::int32_t kValueOffset = 1030;

    explicit PanoramaProgram(ProcessorPort& port) : DspProgram(port) {}

    void start() override;
    void onWord(std::uint32_t word) override { argument_ = word; }
    void onHostCommand(std::uint32_t vector) override;
    // No block follows a request until the host tells the program that its
    // watchdog expired.
    void stall() override;

    bool computing() const { return computing_; }
    double spanHz() const { return spanHz_; }
    std::uint32_t spectraPerTrace() const { return spectraPerTrace_; }
    std::uint32_t spectraPerMeasurement() const { return spectraPerMeasurement_; }
    std::uint32_t traceModeWord() const { return traceMode_; }
    std::uint32_t blocksSent() const { return blocksSent_; }

private:
    void selectSpan(std::uint32_t code);
    void control(std::uint32_t word);
    void sendBlock();
    std::uint32_t levelWord();
    double pathGain();

    std::uint32_t argument_ = 0;
    double spanHz_ = 1'000'000;
    std::uint32_t spectrumTimeUs_ = 4000;
    std::uint32_t spectraPerTrace_ = 1;
    std::uint32_t spectraPerMeasurement_ = 1;
    std::uint32_t traceMode_ = 2;
    bool computing_ = false;
    bool stalled_ = false;
    std::uint32_t result_ = 0x800000;
    std::uint32_t blocksSent_ = 0;
    ModelTimer blockTimer_;
};

}  // namespace board
