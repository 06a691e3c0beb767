#include "platform/board/dsp/panorama_program.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/board/dsp/program_layout.h"

namespace board {
namespace {

constexpr std::uint32_t kHeader = 0xFFC000;
constexpr std::uint32_t kInvalid = 0x800000;

std::uint32_t valueOf(double dbuv) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(dbuv * 10) + PanoramaProgram::kValueOffset, 0L, 0xFFFL));
}

}  // namespace

void PanoramaProgram::start() { port_.send(port_.dataWord(dsp::kSpaceX, dsp::kVersionAddress)); }

void PanoramaProgram::onHostCommand(std::uint32_t vector) {
    switch (vector) {
        case 0: selectSpan(argument_); break;
        case 1: control(argument_); break;
        case 5:
            if ((argument_ & 0xF00000) == 0x800000) spectraPerMeasurement_ = std::max(1u, argument_ & 0xFFFFF);
            if ((argument_ & 0xF00000) == 0x100000) spectraPerTrace_ = std::max(1u, argument_ & 0xFFF);
            break;
        case 7: port_.send(levelWord()); break;
        case 8: port_.send(0); break;
        case 12: port_.send(result_); break;
        case 13:
            if (computing_ && !stalled_) {
                blockTimer_.start(std::uint64_t{spectraPerTrace_} * spectrumTimeUs_, [this] { sendBlock(); });
            }
            break;
        case 14:
            port_.send(port_.dataWord(dsp::kSpaceX, dsp::kVersionAddress));
            port_.send(port_.dataWord(dsp::kSpaceX, dsp::kDateAddress));
            break;
        default: break;
    }
}

void PanoramaProgram::stall() {
    stalled_ = true;
    blockTimer_.cancel();
}

// The program's own span table, loaded with the image.
void PanoramaProgram::selectSpan(std::uint32_t code) {
    const std::uint32_t rows = port_.dataWord(dsp::kSpaceY, dsp::kTableAddress);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t at = dsp::kTableAddress + 1 + row * dsp::kPanoramaRowWords;
        if (port_.dataWord(dsp::kSpaceY, at) == code) {
            spanHz_ = port_.dataWord(dsp::kSpaceY, at + 1);
            spectrumTimeUs_ = std::max(1u, port_.dataWord(dsp::kSpaceY, at + 2));
            return;
        }
    }
}

void PanoramaProgram::control(std::uint32_t word) {
    switch (word) {
        case 0x10:
        case 8:
        case 2:
            traceMode_ = word;
            break;
        case 0x10000:
            computing_ = true;
            break;
        case 0x80000:  // the host's watchdog gave up on the stream: start afresh
            stalled_ = false;
            computing_ = false;
            blockTimer_.cancel();
            break;
        case 0x20000:
            computing_ = false;
            blockTimer_.cancel();
            break;
        default:
            break;
    }
}

// The first data word carries one value (its upper one), every further
// word two: the lower in bits 11..0 and the upper in the top byte (with
// its low four bits in bits 15..12).
void PanoramaProgram::sendBlock() {
    const int count = 2 * kDataWords - 1;
    const double bias = traceMode_ == 0x10 ? -1.5 : traceMode_ == 8 ? 1.5 : 0;
    const int averaged = traceMode_ == 2 ? static_cast<int>(spectraPerTrace_) : 1;
    std::vector<double> spectrum = port_.path().spectrum(spanHz_, count, averaged, bias);
    const double gain = pathGain();
    for (double& value : spectrum) value += gain;
    const auto strongest = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    result_ = static_cast<std::uint32_t>(static_cast<double>(strongest) * spanHz_ / (count - 1));
    port_.send(kHeader | 2 * kDataWords);
    for (int word = 0; word < kDataWords; ++word) {
        const std::uint32_t upper = valueOf(spectrum[static_cast<std::size_t>(2 * word)]);
        const std::uint32_t lower = word == 0 ? 0 : valueOf(spectrum[static_cast<std::size_t>(2 * word - 1)]);
        port_.send((upper >> 4) << 16 | (upper & 0xF) << 12 | lower);
    }
    port_.send(0);
    ++blocksSent_;
}

std::uint32_t PanoramaProgram::levelWord() {
    if (!computing_) return kInvalid;
    return valueOf(port_.path().level(spanHz_, Detector::average) + pathGain());
}

// The modules' gains between the antenna and the panorama, at the tuned
// frequency: the attenuator lowers the panorama's levels as it lowers the
// IF signal processor's.
double PanoramaProgram::pathGain() {
    SignalPath& path = port_.path();
    return path.gains().toPanorama(static_cast<double>(path.tunedFrequency()));
}

}  // namespace board
