#include "platform/board/dsp/if_program.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/board/dsp/program_layout.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint32_t kAcknowledge = 0x800000;
constexpr std::uint32_t kTraceEnd = 0xFF;
constexpr std::uint32_t kBlockEnd = 0xFE;
// Three trace marks: the trace is ready to stream, or has been stopped.
constexpr std::uint32_t kReadyMark = 0xFFFFFF;
constexpr std::uint32_t kHighestLevelByte = 0xFD;
constexpr std::uint32_t kBlockBytes = 60;
constexpr int kTraceSetupWords = 7;
// The host loads the IF SECTION's level table (43 words) and then names
// the IF SECTION's variant before its first command.
constexpr std::uint32_t kVariantWord = 44;
constexpr std::size_t kMaximumSamples = 4095;
constexpr double kAudioScale = 24000;

// The demodulation words of vector 1, in the receiver's demodulation order.
constexpr std::uint32_t kDemodulationWords[] = {2, 1, 0x10000, 4, 8, 0x10, 0x20000};

std::int32_t clamp(double value, std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(std::clamp(std::lround(value), long{low}, long{high}));
}

std::uint32_t field12(std::int32_t value) { return static_cast<std::uint32_t>(value) & 0xFFF; }

// Raw level = level in 0.1 dB + 400; 0 would mean no level.
std::uint32_t rawLevel(double dbuv) { return static_cast<std::uint32_t>(clamp(dbuv * 10 + 400, 1, 0xFFF)); }

Detector detectorOf(std::uint32_t word) {
    switch (word) {
        case 2: return Detector::peak;
        case 4: return Detector::fast;
        default: return Detector::average;
    }
}

double now() { return static_cast<double>(ose::host::now_us()); }

}  // namespace

IfProgram::IfProgram(ProcessorPort& port, Generation generation) : DspProgram(port), generation_(generation) {}

// The first word after loading; the host reads it before it sends the
// level table and the two set-up words.
void IfProgram::start() {
    port_.send(port_.dataWord(dsp::kSpaceX, dsp::kVersionAddress));
    samplesFromUs_ = ose::host::now_us();
}

void IfProgram::onWord(std::uint32_t word) {
    argument_ = word;
    if (!commanded_ && ++wordsBeforeCommands_ == kVariantWord) sectionVariant_ = word;
    if (traceSetupLeft_ == 0) return;
    traceSetup_.push_back(word);
    if (--traceSetupLeft_ > 0) return;
    tracePoints_ = traceSetup_[1];
    tracePoint_ = 0;
    traceStartHz_ = static_cast<double>(port_.path().tunedFrequency());
    port_.send(kReadyMark);
    traceTimer_.start(blockTimeUs(), [this] { sendTraceBlock(); });
}

// A block's points take a time that grows as the bandwidth narrows.
std::uint64_t IfProgram::blockTimeUs() const {
    return static_cast<std::uint64_t>(std::max(20.0, 1e6 / bandwidthHz_) * (kBlockBytes - 1));
}

void IfProgram::onHostCommand(std::uint32_t vector) {
    commanded_ = true;
    const std::uint32_t word = argument_;
    const bool second = generation_ == Generation::second;
    switch (vector) {
        case 0: filter(word); break;
        case 1: control(word); break;
        case 2: command(word); break;
        case 3:
            if (word == 1 || word == 2) gainMode_ = word;
            if (word == 0x800) restartDetector();
            if (word == 0x800 && measureTimer_.pending()) startMeasurement(sequence_);
            break;
        case 4: resolution_ = word; break;
        case 5: tagged(word); break;
        case 6: if (second) audioControl(word); break;
        case 7:
            refreshResults();
            port_.send(levelWord_);
            break;
        case 8:
            refreshResults();
            port_.send(offsetWord_);
            break;
        case 9:
            if (second) {
                port_.send(upperWord_);
                port_.send(lowerWord_);
            }
            break;
        case 10: if (second) port_.send(amWord_); break;
        case 11: if (second) port_.send(phaseWord_); break;
        case 12:
            if (second) {
                refreshResults();
                for (std::uint32_t result : {levelWord_, offsetWord_, upperWord_, lowerWord_, amWord_, phaseWord_}) {
                    port_.send(result);
                }
            }
            break;
        case 13: if (second) sendSampleBlock(); break;
        case 14:
            port_.send(port_.dataWord(dsp::kSpaceX, dsp::kVersionAddress));
            port_.send(port_.dataWord(dsp::kSpaceX, dsp::kDateAddress));
            break;
        default: break;
    }
}

// The program's own filter table, loaded with the image.
void IfProgram::filter(std::uint32_t code) {
    const std::uint32_t rows = port_.dataWord(dsp::kSpaceY, dsp::kTableAddress);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t at = dsp::kTableAddress + 1 + row * dsp::kIfRowWords;
        if (port_.dataWord(dsp::kSpaceY, at) == code) {
            bandwidthHz_ = port_.dataWord(dsp::kSpaceY, at + 1);
            restartDetector();
            return;
        }
    }
}

void IfProgram::control(std::uint32_t word) {
    switch (word) {
        case 0x100:
            traceSetupLeft_ = kTraceSetupWords;
            traceSetup_.clear();
            break;
        case 0x200:
            endTrace();
            break;
        case 0x100000: lowFrequency_ = false; break;
        case 0x200000: lowFrequency_ = true; break;
        default:
            if (std::find(std::begin(kDemodulationWords), std::end(kDemodulationWords), word) !=
                std::end(kDemodulationWords)) {
                demodulation_ = word;
                restartDetector();
            }
            break;
    }
}

void IfProgram::command(std::uint32_t word) {
    switch (word & 0xFFFF) {
        case 0x40:
        case 0x80:
        case 0x100:
            startMeasurement((word >> 16) & 0xFF);
            break;
        case 0x200:  // stop: the command in progress is acknowledged at once
            measureTimer_.cancel();
            if (commandOpen_) acknowledge();
            break;
        case 0x400:
            restartDetector();
            if (measureTimer_.pending()) startMeasurement(sequence_);
            break;
        case 1:
        case 2:
        case 4:
            detector_ = word;
            restartDetector();
            break;
        case 0x10:
        case 0x20:
            offsetFormat_ = word;
            break;
        default:
            break;
    }
}

void IfProgram::tagged(std::uint32_t word) {
    if ((word & 0xFC0000) == 0x400000) mgc_ = word;
    if ((word & 0xFC0000) == 0x040000 && generation_ == Generation::second) measureWord_ = word;
}

// The measurement time word: a 12-bit mantissa in units of 250 us with a
// decimal exponent in bits 15..12; without one the program measures for a
// time that suits the bandwidth.
std::uint32_t IfProgram::measureTimeUs() const {
    const std::uint32_t mantissa = measureWord_ & 0xFFF;
    if (mantissa == 0) return static_cast<std::uint32_t>(std::clamp(2e6 / bandwidthHz_, 500.0, 100'000.0));
    std::uint32_t time = mantissa * 250;
    for (std::uint32_t e = (measureWord_ >> 12) & 0xF; e > 0; --e) time *= 10;
    return time;
}

void IfProgram::startMeasurement(std::uint32_t sequence) {
    sequence_ = sequence;
    commandOpen_ = true;
    restartDetector();
    if (swallowNext_) {
        swallowNext_ = false;
        measureTimer_.cancel();
        return;
    }
    stalled_ = false;
    measureTimer_.start(measureTimeUs(), [this] { measure(); });
}

void IfProgram::stall() {
    measureTimer_.cancel();
    swallowNext_ = true;
    stalled_ = true;
}

// The path's level at the antenna, through the modules' gains.
IfProgram::Measured IfProgram::measuredLevel(Detector detector, double offsetHz) {
    SignalPath& path = port_.path();
    const double antenna = path.level(bandwidthHz_, detector, offsetHz);
    const PathGain gain = path.gains().toIfProcessor(static_cast<double>(path.tunedFrequency()) + offsetHz, bandwidthHz_);
    return {antenna + gain.total(), antenna + gain.toIfSection};
}

void IfProgram::restartDetector() { detectorFromUs_ = ose::host::now_us(); }

// Between commanded measurements the detector runs on by itself: a query
// answers what it measured over the last measurement time, once it has
// run that long since its last restart (before, the earlier results).
void IfProgram::refreshResults() {
    if (stalled_ || measureTimer_.pending() || tracing()) return;
    if (ose::host::now_us() - detectorFromUs_ < measureTimeUs()) return;
    takeResults();
}

void IfProgram::measure() {
    takeResults();
    acknowledge();
}

void IfProgram::acknowledge() {
    commandOpen_ = false;
    port_.send(kAcknowledge | sequence_);
}

void IfProgram::takeResults() {
    SignalPath& path = port_.path();
    const Measured level = measuredLevel(detectorOf(detector_));
    levelWord_ = wideband(level.ifLevel) << 12 | rawLevel(level.level);
    const ModulationReading reading = path.modulation(bandwidthHz_);
    offsetWord_ = offsetWord(reading.offsetHz);
    upperWord_ = offsetWord(reading.offsetHz + reading.fmDeviationHz);
    lowerWord_ = offsetWord(reading.offsetHz - reading.fmDeviationHz);
    // AM: the envelope's mean (bits 23..12) and its minimum (bits 11..0)
    // against a maximum of 4096; no carrier leaves the mean 0.
    const double depth = reading.amDepth;
    const std::int32_t mean = reading.carrier ? clamp(4096 / (1 + depth), 1, 0xFFF) : 0;
    amWord_ = field12(mean) << 12 | field12(clamp(4096 * (1 - depth) / (1 + depth), 0, 0xFFF));
    // Phase: the positive and negative peaks, 1024 to pi radians.
    const std::int32_t peak = clamp(reading.phaseDeviation * 512 / std::numbers::pi, 0, 2047);
    phaseWord_ = field12(peak) << 12 | field12(-peak);
}

// The auxiliary value carries the IF SECTION's input level for its overload
// estimate and the automatic attenuator, in the scale its variant reads:
// variant 1 in steps of 0.409 dB from 24.5 dB, the others as an 8-bit
// reading in steps of 2045/255 x 40/90 tenths from 5 dB (95.8 dB at most).
std::uint32_t IfProgram::wideband(double ifLevel) const {
    const double tenths = ifLevel * 10;
    if (sectionVariant_ == 1) return field12(clamp((tenths - 245) * 100 / 409, 0, 0xFFF));
    return field12(clamp((tenths - 50) * 90 / 40 * 255 / 2045, 0, 0xFF));
}

// First generation: one or two signed 12-bit values in steps of 100, 10 or
// 1 Hz; second generation: signed 24-bit Hz.
std::uint32_t IfProgram::offsetWord(double offsetHz) const {
    if (generation_ == Generation::second) return static_cast<std::uint32_t>(clamp(offsetHz, -0x800000, 0x7FFFFF)) & 0xFFFFFF;
    const double step = resolution_ == 0x10000 ? 100 : resolution_ == 0x20000 ? 10 : 1;
    const std::uint32_t value = field12(clamp(offsetHz / step, -2048, 2047));
    return offsetFormat_ == 0x20 ? value << 12 | value : value;
}

double IfProgram::currentLevel() { return measuredLevel(detectorOf(detector_)).level; }

// A block of level bytes, three to a word with the low byte first, ended
// by the block mark (or the trace mark after the last point). The
// oscillator sweeps up from the trace's start, and each point is the level
// while it passes the next half bandwidth: the filter centred on the
// middle of that passage.
void IfProgram::sendTraceBlock() {
    std::vector<std::uint32_t> bytes;
    SignalPath& path = port_.path();
    while (bytes.size() + 1 < kBlockBytes && tracePoint_ < tracePoints_) {
        const double passage = (tracePoint_ + 0.5) * bandwidthHz_ / 2;
        const double offset = traceStartHz_ + passage - static_cast<double>(path.tunedFrequency());
        const double level = measuredLevel(Detector::average, offset).level;
        bytes.push_back(static_cast<std::uint32_t>(clamp((level * 10 + 400) / 5, 0, kHighestLevelByte)));
        ++tracePoint_;
    }
    const bool last = tracePoint_ >= tracePoints_;
    const std::uint32_t mark = last ? kTraceEnd : kBlockEnd;
    bytes.push_back(mark);
    while (bytes.size() % 3 != 0) bytes.push_back(mark);
    for (std::size_t i = 0; i < bytes.size(); i += 3) port_.send(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16);
    if (!last) traceTimer_.start(blockTimeUs(), [this] { sendTraceBlock(); });
}

void IfProgram::endTrace() {
    traceSetupLeft_ = 0;
    if (!traceTimer_.pending()) return;
    traceTimer_.cancel();
    port_.send(kReadyMark);
}

void IfProgram::audioControl(std::uint32_t word) {
    switch (word) {
        case 1:
        case 2: channelCode_ = word; break;
        case 4:
        case 8:
        case 0x10: rateCode_ = word; break;
        case 0x40:
        case 0x800: streamMode_ = 0; break;
        case 0x20: streamMode_ = 1; break;
        case 0x400: streamMode_ = 2; break;
        default: return;
    }
    triggeredLevels_.clear();
    samplesFromUs_ = ose::host::now_us();
}

void IfProgram::onHostFlag0(bool) {
    if (streamMode_ == 1 && triggeredLevels_.size() < kMaximumSamples) {
        triggeredLevels_.push_back(static_cast<std::uint16_t>(rawLevel(currentLevel())));
    }
}

// A count word, the samples (16 bits each, in bits 15..0) and a trailing word.
void IfProgram::sendSampleBlock() {
    const std::vector<std::uint16_t> samples = streamMode_ == 0 ? takeAudio() : takeLevels();
    port_.send(static_cast<std::uint32_t>(samples.size()));
    for (std::uint16_t sample : samples) port_.send(sample);
    port_.send(0);
}

// The demodulated audio since the last block, at the selected rate.
std::vector<std::uint16_t> IfProgram::takeAudio() {
    const double rate = rateCode_ == 8 ? 8000 : rateCode_ == 4 ? 16000 : 32000;
    const std::size_t channels = channelCode_ == 1 ? 2 : 1;
    const double elapsed = now() - static_cast<double>(samplesFromUs_);
    const std::size_t frames = std::min(static_cast<std::size_t>(elapsed * rate / 1e6), kMaximumSamples / channels);
    const auto demodulation = std::find(std::begin(kDemodulationWords), std::end(kDemodulationWords), demodulation_) -
                              std::begin(kDemodulationWords);
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto at = samplesFromUs_ + static_cast<std::uint64_t>(static_cast<double>(i) * 1e6 / rate);
        const double sample = port_.path().audioSample(bandwidthHz_, static_cast<int>(demodulation), at);
        samples.insert(samples.end(), channels, static_cast<std::uint16_t>(clamp(sample * kAudioScale, -32768, 32767)));
    }
    samplesFromUs_ = frames * channels == kMaximumSamples ? ose::host::now_us()
                                                            : samplesFromUs_ + static_cast<std::uint64_t>(
                                                                                   static_cast<double>(frames) * 1e6 / rate);
    return samples;
}

// Triggered levels as they came, or one level per measurement time.
std::vector<std::uint16_t> IfProgram::takeLevels() {
    std::vector<std::uint16_t> levels;
    if (streamMode_ == 1) {
        levels.assign(triggeredLevels_.begin(), triggeredLevels_.end());
        triggeredLevels_.clear();
        return levels;
    }
    const std::uint64_t period = measureTimeUs();
    const std::uint64_t due = std::min<std::uint64_t>((ose::host::now_us() - samplesFromUs_) / period, kMaximumSamples);
    for (std::uint64_t i = 0; i < due; ++i) levels.push_back(static_cast<std::uint16_t>(rawLevel(currentLevel())));
    samplesFromUs_ += due * period;
    return levels;
}

}  // namespace board
