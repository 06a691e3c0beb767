// The digital IF section's settings: every setter waits for the program's
// busy flag to clear, compares the new word with its shadow and sends it
// when it changed, unless a trace runs.

#include <algorithm>

#include "modules/dsp/if_section.h"

namespace modules {
namespace {

// Turns settings into the words the processor takes and remembers each in a field, from which the
// set can be sent again. Single values go through SendSetting; SetDemodulation, in which
// SelectFilter also ends, sends filter, demodulation, gain, squelch and detector words as one
// block. Gain, detector and demodulation changes then restart a measurement that reports to a
// sink. The getters at the end find the current filter's row by its code and derive bandwidth,
// sweep rate factor and segment span from it.
constexpr std::uint32_t kDemodulationCodes[] = {2, 1, 0x10000, 4, 8, 0x10, 0x20000};
// One past the last index of kDemodulationCodes, so it is accepted as a mode but must not index
// the table.
constexpr std::uint32_t kResendAll = 7;
constexpr std::uint32_t kDetectorWords[] = {1, 2, 4};
constexpr std::uint32_t kResendDetector = 3;
constexpr std::uint32_t kAgc = 1;
constexpr std::uint32_t kMgc = 2;
constexpr std::uint32_t kMgcTag = 0x400000;
constexpr std::uint32_t kTonePitchTag = 0x200000;
constexpr std::uint32_t kToneThresholdTag = 0x100000;
constexpr std::uint32_t kSquelchThresholdTag = 0x800000;
constexpr std::uint32_t kToneMixTag = 0x80000;

// Thresholds go to the processor as (threshold in 0.1 dB + 300), 0 to 1200.
std::uint32_t thresholdValue(std::int32_t threshold) {
    // -50 (-5.0 dB) becomes 250; anything below -300 becomes 0 and anything above 900 becomes
    // 1200.
    return static_cast<std::uint32_t>(std::clamp(threshold + 300, 0, 1200));
}

}  // namespace

std::int32_t CDspIfSection::SendSetting(std::uint32_t& shadow, std::uint32_t vector, std::uint32_t word, bool* sent) {
    // An unchanged word and a running trace both return 0, so only this flag tells the caller
    // whether a command went out.
    if (sent != nullptr) *sent = false;
    if (word == shadow) return 0;
    shadow = word;
    if (state == IfDspState::tracing) return 0;
    if (sent != nullptr) *sent = true;
    return SendCommandWord(vector, word);
}

std::int32_t CDspIfSection::SendSettings(std::initializer_list<Setting> settings) {
    // Sends without comparing or checking for a trace, which is left to the caller, and stops at
    // the first failure. Each word is read from its field at the moment it is sent.
    for (const Setting& setting : settings) {
        if (const std::int32_t status = SendCommandWord(setting.vector, *setting.word); status != 0) return status;
    }
    return 0;
}

std::int32_t CDspIfSection::ReissueIfMeasuring(std::int32_t status) {
    // A synchronous measurement is not restarted. SendCommand gives the new command its own
    // sequence number, so HandleEvent ignores a late acknowledgement of the old one.
    if (status != 0 || state != IfDspState::measuringToSink) return status;
    return SendCommand(lastCommand);
}

std::int32_t CDspIfSection::SetDemodulation(std::uint32_t mode) {
    if (mode > kResendAll) return IfDspStatus::badArgument;
    bool changed = mode == kResendAll;
    if (mode < kResendAll) {
        const std::uint32_t format = mode == 0 ? 0x20 : 0x10;
        // Mode 0 differs from the others in its offset format too, so a change in either word
        // causes the whole block to be sent.
        changed = demodulation != kDemodulationCodes[mode] || offsetFormat != format;
        demodulation = kDemodulationCodes[mode];
        offsetFormat = format;
    }
    if (!changed) return 0;
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (state == IfDspState::tracing) return 0;
    std::int32_t status = SendSettings({{0, &filterCode}, {1, &demodulation}, {2, &offsetFormat}, {3, &gainMode}});
    if (status == 0 && gainMode == kMgc) status = SendSettings({{5, &mgcLevel}});
    if (status == 0) status = SendSettings({{3, &squelch}, {2, &detector}, {4, &offsetResolution}});
    return ReissueIfMeasuring(status);
}

std::int32_t CDspIfSection::SetGainControl(std::uint32_t mode, std::int32_t levelDb) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    std::int32_t status = 0;
    bool anything = false;
    if (mode == 0) {
        if (gainMode == kAgc) return 0;
        status = SendSetting(gainMode, 3, kAgc);
        anything = true;
    } else if (mode == 1) {
        // 25 dB becomes 55 and the word 0x400037; the range is -30 to 90 dB.
        const std::uint32_t word = kMgcTag | static_cast<std::uint32_t>(std::clamp(levelDb + 30, 0, 120));
        if (gainMode != kMgc) {
            anything = true;
            status = SendSetting(gainMode, 3, kMgc);
            if (status == 0) {
                // Stored and sent directly, because SendSetting would skip a level equal to the
                // last manual one, and the level has to follow the switch to MGC.
                mgcLevel = word;
                if (state != IfDspState::tracing) status = SendCommandWord(5, mgcLevel);
            }
        } else {
            status = SendSetting(mgcLevel, 5, word, &anything);
        }
    } else {
        return IfDspStatus::badArgument;
    }
    return anything ? ReissueIfMeasuring(status) : status;
}

std::int32_t CDspIfSection::SetDetector(std::uint32_t mode) {
    if (mode > kResendDetector) return IfDspStatus::badArgument;
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    std::int32_t status = 0;
    if (mode == kResendDetector) {
        if (state != IfDspState::tracing) status = SendCommandWord(2, detector);
    } else {
        bool sent = false;
        status = SendSetting(detector, 2, kDetectorWords[mode], &sent);
        // An unchanged detector, or one only stored during a trace, gives no reason to restart the
        // measurement.
        if (!sent) return status;
    }
    return ReissueIfMeasuring(status);
}

std::int32_t CDspIfSection::SetLevelTone(std::uint32_t on, std::uint32_t pitch, std::int32_t threshold) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    // Switching off leaves pitch and threshold in their fields. Vector 3 is shared by gain mode,
    // tone, squelch and audio, each with bits of its own.
    if (on == 0) return SendSetting(levelTone, 3, 0x20);
    std::int32_t status = SendSetting(levelTone, 3, 0x10);
    if (status == 0) status = SendSetting(tonePitch, 5, kTonePitchTag | (pitch & 0xFFF));
    if (status == 0) status = SendSetting(toneThreshold, 5, kToneThresholdTag | thresholdValue(threshold));
    return status;
}

std::int32_t CDspIfSection::SetSquelch(std::uint32_t on, std::int32_t threshold) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (on == 0) return SendSetting(squelch, 3, 0x80);
    const std::int32_t status = SendSetting(squelch, 3, 0x40);
    if (status != 0) return status;
    return SendSetting(squelchThreshold, 5, kSquelchThresholdTag | thresholdValue(threshold));
}

std::int32_t CDspIfSection::SetAudioMute(std::uint32_t mute) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    return SendSetting(audio, 3, mute == 0 ? 0x200 : 0x100);
}

std::int32_t CDspIfSection::SetToneMix(std::int32_t value) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    return SendSetting(toneMix, 5, kToneMixTag | static_cast<std::uint32_t>(std::clamp(value, 0, 0x7FF)));
}

std::int32_t CDspIfSection::SetAuxSwitch() {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    // This word has no shadow: it goes out on each call, and a call during a trace is dropped, not
    // kept for later.
    return state == IfDspState::tracing ? 0 : SendCommandWord(3, 0x400);
}

// The caller passes an index of the current table; anything beyond its
// twelve rows is refused rather than read past the table.
std::int32_t CDspIfSection::SelectFilter(std::uint32_t row) {
    if (filterTable == nullptr || row >= romdata::kIfFilterRows) return IfDspStatus::badArgument;
    const romdata::IfFilterRow& selected = (*filterTable)[row];
    if (selected.code == filterCode) return 0;
    filterCode = selected.code;
    // Must be set before the call below, which sends it along with the filter code.
    offsetResolution = ResolutionForBandwidth(selected.bandwidth);
    return SetDemodulation(kResendAll);
}

std::int32_t CDspIfSection::Restart() { return RestartAfterTuning(); }

std::int32_t CDspIfSection::RestartAfterTuning() { return SendCommandWord(3, 0x800); }

std::int32_t CDspIfSection::GetGainControl(std::int32_t* level) const {
    *level = static_cast<std::int32_t>(mgcLevel & 0xFFF) - 30;
    // The level is the last manual one even under AGC, so the return value tells whether it is in
    // force.
    return gainMode == kMgc ? 1 : 0;
}

// The result is null without a table, and also when the table holds no row with the current code;
// the callers then answer 0.
const romdata::IfFilterRow* CDspIfSection::CurrentRow() const {
    if (filterTable == nullptr) return nullptr;
    for (const romdata::IfFilterRow& row : *filterTable) {
        if (row.code == filterCode) return &row;
    }
    return nullptr;
}

std::uint32_t CDspIfSection::GetFilterBandwidth() {
    const romdata::IfFilterRow* row = CurrentRow();
    return row != nullptr ? row->bandwidth : 0;
}

std::uint32_t CDspIfSection::GetHalfBandwidth() { return GetFilterBandwidth() / 2; }

std::uint64_t CDspIfSection::GetSweepRateFactor() {
    const romdata::IfFilterRow* row = CurrentRow();
    if (row == nullptr || row->divisor == 0) return 0;
    // The product is formed in 64 bits: a bandwidth of 120,000 squared is 14,400,000,000, beyond
    // 32 bits.
    return std::uint64_t{row->bandwidth} * row->bandwidth / row->divisor;
}

std::uint64_t CDspIfSection::GetSegmentSpan(std::uint64_t) { return std::uint64_t{GetHalfBandwidth()} * skipPoints; }

}  // namespace modules
