// The second generation of the digital IF section.

#include <algorithm>

#include "data/modules/dsp_program_images.h"
#include "modules/board/board_access.h"
#include "modules/dsp/if_section_variants.h"

namespace modules {
namespace {

// Adapts the shared IF section to the second-generation processor, with its own filter tables,
// sample streaming and a reading of level, offset and modulation in one query. When a measurement
// with a sink is acknowledged, OnMeasurementDone has ReadAll fetch six words, the Convert methods
// decode them, and one message carries them to the receiver. lastFilterCodeSent ties SelectFilter,
// StartTrace and StopTrace together, because a trace may run on another filter than the one in
// filterCode. Measuring time and audio format set during a trace are only stored until StopTrace
// sends them.
constexpr std::uint32_t kMeasureAll = 0x100;
constexpr std::uint32_t kFmQuery = 9;
constexpr std::uint32_t kAmQuery = 10;
constexpr std::uint32_t kPhaseQuery = 11;
constexpr std::uint32_t kAllQuery = 12;
constexpr std::uint32_t kOffsetQuery = 8;
constexpr std::uint32_t kSampleQuery = 13;
constexpr std::uint32_t kMgc = 2;
constexpr std::uint32_t kDefaultTimeoutMs = 5000;
constexpr std::uint32_t kMeasureTimeTag = 0x40000;
constexpr std::uint32_t kWideTraceCode = 0x200001;  // the 30 kHz filter
constexpr std::uint32_t kWideTraceStep = 5000;
constexpr std::uint32_t kMaximumSamples = 4095;

// Sign-extends a 12-bit field: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes -1. Higher
// bits are masked off, so a packed word may be passed as it is.
std::int32_t signed12(std::uint32_t field) {
    const auto value = static_cast<std::int32_t>(field & 0xFFF);
    return value >= 0x800 ? value - 0x1000 : value;
}

}  // namespace

// The word packs b in bits 11..0 and a in bits 23..12. With a = 2048 and b = 1024 the total is
// 1000 * 3072 / 5120 = 600, the positive value 1000 and the negative one 500, each before the cap
// at kNoModulationValue.
void CIfSectionC::ConvertAm(std::uint32_t word, std::int32_t* total, std::int32_t* positive, std::int32_t* negative) {
    const std::int32_t b = static_cast<std::int32_t>(word & 0xFFF);
    const std::int32_t a = static_cast<std::int32_t>((word >> 12) & 0xFFF);
    *total = std::min(1000 * (4096 - b) / (4096 + b), kNoModulationValue);
    // Both peak values divide by a; the total divides by at least 4096 and needs no such case.
    if (a == 0) {
        *positive = kNoModulationValue;
        *negative = kNoModulationValue;
        return;
    }
    *positive = std::min(1000 * (4096 - a) / a, kNoModulationValue);
    *negative = std::min(1000 * (a - b) / a, kNoModulationValue);
}

std::int32_t CIfSectionC::ConvertPhase(std::uint32_t word) {
    const std::int32_t swing = signed12(word >> 12) - signed12(word);
    // Adding 51,200, half the divisor, rounds to nearest: a swing of 1000 gives 31,467,200 /
    // 102,400 = 307, where truncation alone would give 306. The swing is at most 4095, so the
    // product fits 32 bits.
    return swing < 0 ? 0 : (swing * 31'416 + 51'200) / 102'400;
}

namespace {

std::uint32_t rateCodeOf(std::uint32_t rate) {
    if (rate == 8000) return 8;
    return rate == 16'000 ? 4 : 0x10;
}

}  // namespace

CIfSectionC::CIfSectionC() {
    filterCode = 0x800001;
    // Both tables start at the same speed index and must stay paired, because StartTrace looks
    // filterCode up in the second one.
    filterTable = &romdata::kIfFilterTablesC[1];
    traceWordTable = &romdata::kIfFilterTablesCLow[1];
    offsetResolution = 0x40000;
    offsetFormat = 0x10;
}

// The low-frequency mode follows the tuned frequency against the band
// limit.
std::int32_t CIfSectionC::Tune(std::uint64_t frequency) {
    // A frequency equal to the limit counts as below it. A command goes out only when the side
    // changes, and the stored flag later selects the scaling in StartTrace.
    const bool below = frequency <= bandLimit;
    if (below == (atOrBelowLimit != 0)) return 0;
    atOrBelowLimit = below ? 1 : 0;
    if (WaitWhileBusy() == 0) SendCommandWord(1, below ? 0x200000 : 0x100000);
    return 0;
}

std::int32_t CIfSectionC::Restart() {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    return SendCommandWord(2, 0x400);
}

// One kMeasureOffset command serves both values, where the base class runs two measurements in
// turn. With a sink the call leaves level and frequencyOffset untouched; both sink fields hold the
// same receiver, and OnMeasurementDone posts to it once.
std::int32_t CIfSectionC::MeasureLevelAndOffset(std::int32_t* level, std::int32_t* frequencyOffset, receiver::CGeneric* sink) {
    ClearSinks();
    if (sink != nullptr) return CommandToSink(kMeasureOffset, {&combinedSink, &levelSink}, sink);
    if (const std::int32_t status = CommandAndWait(kMeasureOffset); status != 0) return status;
    if (const std::int32_t status = ReadLevel(level); status != 0) return status;
    return ReadOffset(frequencyOffset);
}

void CIfSectionC::Abort() {
    CDspIfSection::Abort();
    // ClearSinks does not cover this field, so it is reset here, whatever state the section was
    // in.
    extendedSink = nullptr;
}

void CIfSectionC::PostExtendedTo(receiver::CGeneric* sink) {
    ExtendedLevelResultMsg* result = receiver::NewMessage<ExtendedLevelResultMsg>();
    // A failed read still produces a message, with the error as its status, so that the receiver
    // is not left without an answer.
    if (const std::int32_t status = ReadAll(result); status != 0) result->status = status;
    if (sink != nullptr) {
        sink->Post(result);
    } else {
        receiver::DeleteMessage(result);
    }
}

void CIfSectionC::DeliverExtended() { PostExtendedTo(extendedSink); }

// Every completion delivers the whole result, to the first sink set.
void CIfSectionC::OnMeasurementDone() {
    // extendedSink stands last because the level and offset measurements do not clear it: a
    // receiver left there by MeasureAll cannot take their result, since their own sink is found
    // first.
    receiver::CGeneric* const sinks[] = {levelSink, offsetSink, combinedSink, extendedSink};
    const auto first = std::find_if(std::begin(sinks), std::end(sinks), [](receiver::CGeneric* s) { return s != nullptr; });
    PostExtendedTo(first != std::end(sinks) ? *first : nullptr);
}

std::int32_t CIfSectionC::SelectFilter(std::uint32_t row) {
    const std::int32_t status = CDspIfSection::SelectFilter(row);
    lastFilterCodeSent = filterCode;
    return status;
}

std::int32_t CIfSectionC::SetDemodulation(std::uint32_t mode) {
    if (mode != 0 && mode != 6) return CDspIfSection::SetDemodulation(mode);
    // The base class would pair mode 0 with the offset format 0x20, while this section uses 0x10.
    // Both words are therefore stored here, and mode 7 makes the base send its whole block without
    // choosing words itself.
    const std::uint32_t code = mode == 0 ? 2 : 0x20000;
    offsetFormat = 0x10;
    if (code == demodulation) return 0;
    demodulation = code;
    return CDspIfSection::SetDemodulation(7);
}

// The time goes to the processor in units of 250 us as a 12-bit mantissa
// with a decimal exponent in bits 15..12; a synchronous measurement waits
// twice the time, at least 5 s.
std::int32_t CIfSectionC::SetMeasureTime(std::uint32_t microseconds, bool useDefault) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    measurementTimeout = kDefaultTimeoutMs;
    measureTimeWord = kMeasureTimeTag;
    if (!useDefault) {
        measurementTimeout = std::max(kDefaultTimeoutMs, 2 * (microseconds / 1000));
        std::uint32_t mantissa = microseconds / 250;
        std::uint32_t exponent = 0;
        // For 4,000,000 us the count is 16,000, above 4095, so the mantissa becomes 1600 (0x640)
        // with exponent 1 and the word 0x41640. Each division drops the last decimal digit of the
        // count.
        while (mantissa > 0xFFF) {
            mantissa /= 10;
            exponent += 0x1000;
        }
        measureTimeWord = kMeasureTimeTag | exponent | mantissa;
    }
    // During a trace the word is only stored; StopTrace sends it.
    return state == IfDspState::tracing ? 0 : SendCommandWord(5, measureTimeWord);
}

std::int32_t CIfSectionC::StartTrace(std::uint64_t word, std::uint64_t ramp, std::uint32_t points,
                                     std::uint32_t divider, std::uint32_t highPart, std::uint32_t traceWord) {
    traceGroup = 1;
    skipPoints = 2;
    std::uint32_t code = filterCode;
    if (atOrBelowLimit != 0) {
        // At or below the limit, word and ramp are rescaled to a divider of 1: a divider of 16
        // gives the factor 4. The max keeps a divider of 0 from dividing by zero.
        const double scale = 64.0 / std::max<std::uint32_t>(divider, 1);
        word = static_cast<std::uint64_t>(static_cast<double>(word) * scale);
        ramp = static_cast<std::uint64_t>(static_cast<double>(ramp) * scale);
        divider = 1;
        const std::uint32_t bandwidth = GetFilterBandwidth();
        if (bandwidth > 30'000) {
            // Wider filters are traced with the 30 kHz one in steps of 5000. For a bandwidth of
            // 120,000 the group is 60,000 / 5000 = 12, so 100 points become 1200. filterCode keeps
            // the chosen filter.
            code = kWideTraceCode;
            highPart = kWideTraceStep;
            traceWord = 0x32;
            skipPoints = 0;
            traceGroup = (bandwidth / 2) / kWideTraceStep;
            points *= traceGroup;
        } else {
            traceWord = 0;
            for (const romdata::IfFilterRow& row : *traceWordTable) {
                if (row.code == filterCode) {
                    traceWord = row.traceWord;
                    break;
                }
            }
        }
    }
    if (code != lastFilterCodeSent) {
        if (WaitWhileBusy() != 0) return DspStatus::busy;
        SendCommandWord(0, code);
        SendCommandWord(3, gainMode);
        if (gainMode == kMgc) SendCommandWord(5, mgcLevel);
        // Recording the code actually sent lets StopTrace see that it differs from filterCode and
        // restore the chosen filter.
        lastFilterCodeSent = code;
    }
    return CDspIfSection::StartTrace(word, ramp, points, divider, highPart, traceWord);
}

std::uint64_t CIfSectionC::GetSegmentSpan(std::uint64_t frequency) {
    const std::uint32_t bandwidth = GetFilterBandwidth();
    // The factors 2 and 0 are those StartTrace puts in skipPoints, but chosen from the given
    // frequency, so the answer does not depend on an earlier trace.
    if (frequency >= bandLimit || bandwidth <= 30'000) return 2 * std::uint64_t{bandwidth / 2};
    return 0;
}

void CIfSectionC::SelectFilterTable(std::uint32_t speed) {
    // An index out of range leaves both tables as they were. Only the pointers change; the
    // processor keeps its filter until another is selected.
    if (speed >= romdata::kScanSpeeds) return;
    filterTable = &romdata::kIfFilterTablesC[speed];
    traceWordTable = &romdata::kIfFilterTablesCLow[speed];
}

std::int32_t CIfSectionC::StopTrace() {
    const std::int32_t stopped = CDspIfSection::StopTrace();
    std::int32_t status = stopped;
    if (filterCode != lastFilterCodeSent) {
        status = SendCommandWord(0, filterCode);
        if (status != 0) return status;
        lastFilterCodeSent = filterCode;
    }
    // Sends what SetMeasureTime may have stored during the trace. The audio words below follow
    // only in stream mode 0; for the other modes SetStreamMode sends them on the return to 0.
    if (stopped == 0) status = SendCommandWord(5, measureTimeWord);
    if (streamMode == 0) {
        status = SendCommandWord(6, channelCode);
        if (status == 0) status = SendCommandWord(6, rateCode);
    }
    return status;
}

std::int32_t CIfSectionC::SetAudioFormat(std::uint32_t rate, std::uint32_t channels) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    channelCode = channels == 2 ? 1 : 2;
    rateCode = rateCodeOf(rate);
    if (state == IfDspState::tracing) return 0;
    const std::int32_t status = SendCommandWord(6, channelCode);
    return status != 0 ? status : SendCommandWord(6, rateCode);
}

std::int32_t CIfSectionC::SetStreamMode(std::int32_t mode) {
    static constexpr std::uint32_t kModeWords[] = {0x800, 0x20, 0x400};
    if (mode < 0 || mode > 2) return IfDspStatus::badArgument;
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    // Mode 0 is entered with 0x40 from mode 1 and with 0x800 otherwise; its channel and rate words
    // follow.
    const std::uint32_t word = mode == 0 && streamMode == 1 ? 0x40 : kModeWords[mode];
    std::int32_t status = SendCommandWord(6, word);
    streamMode = static_cast<std::int16_t>(mode);
    if (status == 0 && mode == 0) status = SendCommandWord(6, channelCode);
    if (status == 0 && mode == 0) status = SendCommandWord(6, rateCode);
    return status;
}

// Host flag 0 is the processor's trigger input; called from the trigger's
// interrupt path, with one read and one write of the control register.
void CIfSectionC::ToggleTrigger() {
    WriteRegister(HostRegister::icr, static_cast<std::uint8_t>(ReadRegister(HostRegister::icr) ^ HostBits::hostFlag0));
}

// The count word's 12 bits bound the samples to 4095; whatever lies beyond
// `capacity` is read from the processor but not stored.
std::int32_t CIfSectionC::ReadSampleBlock(std::uint16_t* samples, std::uint32_t capacity, std::uint32_t* count) {
    *count = 0;
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = HostCommand(kSampleQuery, true); status != 0) return status;
    std::uint32_t word = 0;
    if (const std::int32_t status = ReadWord(&word); status != 0) return status;
    const std::uint32_t announced = word & 0xFFF;
    // Samples that are not stored must be read too: another word follows them, and stopping early
    // would make the closing ReadWord return a sample in its place.
    for (std::uint32_t i = 0; i < announced; ++i) {
        const std::uint32_t high = ReadDataRegister(HostRegister::middle);
        const std::uint32_t low = ReadDataRegister(HostRegister::low);
        if (i < capacity) samples[i] = static_cast<std::uint16_t>(high << 8 | low);
    }
    *count = std::min(announced, capacity);
    return ReadWord(&word);
}

std::int32_t CIfSectionC::ReadAudioBlock(std::uint8_t* buffer, std::uint32_t* count) {
    *count = 0;
    if (streamMode != 0) return 0;
    const bool measuring = state == IfDspState::measuring || state == IfDspState::measuringToSink;
    // Stop leaves state unchanged, so once the command is reissued below, a caller in
    // CommandAndWait goes on waiting and a sink still gets its result, both under a new sequence
    // number.
    if (measuring && Stop() != 0) return 0;
    std::uint16_t samples[kMaximumSamples];
    const std::int32_t status = ReadSampleBlock(samples, kMaximumSamples, count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // High byte first, whatever the host's byte order: 0x1234 becomes 0x12, 0x34. count is in
        // samples, so the buffer needs up to 2 * 4095 = 8190 bytes.
        buffer[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
        buffer[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
    }
    if (measuring && status == 0) SendCommand(lastCommand);
    return status;
}

std::int32_t CIfSectionC::ReadLevelBlock(std::int16_t* buffer, std::uint32_t* count) {
    *count = 0;
    if ((streamMode != 1 && streamMode != 2) || state != IfDspState::idle) return 0;
    std::uint16_t samples[kMaximumSamples];
    const std::int32_t status = ReadSampleBlock(samples, kMaximumSamples, count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Removes the same 400 as ReadLevelWord: 650 becomes 250, which is 25.0 dB. After a failed
        // read the words stay raw.
        buffer[i] = static_cast<std::int16_t>(status == 0 ? samples[i] - 400 : samples[i]);
    }
    return status;
}

std::int32_t CIfSectionC::LoadFirmware() {
    if (const std::int32_t status = LoadBoot(romdata::kDspBootBlock.data(), romdata::kDspBootBlockCells); status != 0) {
        return status;
    }
    return LoadProgram(romdata::kIfProgramB.data(), romdata::kIfProgramBCells);
}

// The same value as the constructor sets, so choosing a filter does not change offsetResolution.
std::uint32_t CIfSectionC::ResolutionForBandwidth(std::uint32_t) { return 0x40000; }

// Signed 24-bit Hz.
std::int32_t CIfSectionC::ConvertOffset(std::uint32_t word) {
    const auto value = static_cast<std::int32_t>(word & 0xFFFFFF);
    return value >= 0x800000 ? value - 0x1000000 : value;
}

void CIfSectionC::ConvertFm(std::uint32_t upper, std::uint32_t lower, std::int32_t centre, std::int32_t* total,
                            std::int32_t* positive, std::int32_t* negative) {
    // With peaks of 5000 and -3000 around a centre of 500 the total is 4000, the positive value
    // 4500 and the negative 3500; the centre does not affect the total.
    const std::int32_t u = ConvertOffset(upper);
    const std::int32_t l = ConvertOffset(lower);
    *total = (u - l) / 2;
    *positive = u - centre;
    *negative = centre - l;
    if (*total < 0) {
        *total = 0;
        *positive = 0;
        *negative = 0;
    }
}

std::int32_t CIfSectionC::ReadAll(ExtendedLevelResultMsg* result) {
    if (resultsCutShort) return IfDspStatus::levelFailed;
    std::uint32_t words[6] = {};
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = HostCommand(kAllQuery, true); status != 0) return status;
    for (std::uint32_t& word : words) {
        if (const std::int32_t status = ReadWord(&word); status != 0) return status;
    }
    // Conversion starts only after all six words are in, so a failed read leaves the result
    // untouched. A level word of 0 puts levelFailed into result->status, yet the call returns 0
    // and the other values are delivered.
    result->status = ReadLevelWord(words[0], &result->level);
    result->offset = ConvertOffset(words[1]);
    ConvertFm(words[2], words[3], result->offset, &result->fmTotal, &result->fmPositive, &result->fmNegative);
    ConvertAm(words[4], &result->amTotal, &result->amPositive, &result->amNegative);
    result->phaseDeviation = ConvertPhase(words[5]);
    return 0;
}

std::int32_t CIfSectionC::ReadModulation(std::uint32_t command, std::uint32_t* words, int count) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = HostCommand(command, true); status != 0) return status;
    for (int i = 0; i < count; ++i) {
        if (const std::int32_t status = ReadWord(&words[i]); status != 0) return status;
    }
    return 0;
}

std::int32_t CIfSectionC::ReadAmDepth(std::int32_t* total, std::int32_t* positive, std::int32_t* negative) {
    return ReadStopped(IfDspStatus::modulationFailed, [&] {
        std::uint32_t word = 0;
        const std::int32_t status = ReadModulation(kAmQuery, &word, 1);
        if (status == 0) ConvertAm(word, total, positive, negative);
        return status;
    });
}

// The centre comes from the frequencyOffset query after the two peak words.
std::int32_t CIfSectionC::ReadFmDeviation(std::int32_t* total, std::int32_t* positive, std::int32_t* negative) {
    return ReadStopped(IfDspStatus::modulationFailed, [&] {
        std::uint32_t words[2] = {};
        std::uint32_t centre = 0;
        std::int32_t status = ReadModulation(kFmQuery, words, 2);
        if (status == 0) status = ReadModulation(kOffsetQuery, &centre, 1);
        if (status == 0) ConvertFm(words[0], words[1], ConvertOffset(centre), total, positive, negative);
        return status;
    });
}

std::int32_t CIfSectionC::ReadPmDeviation(std::int32_t* deviation) {
    return ReadStopped(IfDspStatus::modulationFailed, [&] {
        std::uint32_t word = 0;
        const std::int32_t status = ReadModulation(kPhaseQuery, &word, 1);
        if (status == 0) *deviation = ConvertPhase(word);
        return status;
    });
}

std::int32_t CIfSectionC::MeasureAll(receiver::CGeneric* sink) {
    ClearSinks();
    extendedSink = nullptr;
    if (sink != nullptr) return CommandToSink(kMeasureAll, {&extendedSink}, sink);
    if (const std::int32_t status = CommandAndWait(kMeasureAll); status != 0) return status;
    ExtendedLevelResultMsg discarded;
    // The message is dropped, but ReadLevelWord, called on the way, keeps the level in lastLevel
    // and levelAux.
    ReadAll(&discarded);
    return 0;
}

}  // namespace modules
