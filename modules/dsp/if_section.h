#pragma once
// The digital IF SECTION (module type 0x12): a signal processor that
// filters and demodulates the last IF, measures level and frequency
// frequency offset, drives the audio path and measures the sweep points of the
// digital scan. The part common to both generations:
//
// - Settings go to the processor as (vector, word) pairs; the module keeps
//   the last word of each (its shadow) and sends a word only when it
//   changes. While a trace runs, settings are only stored; the trace's
//   end sends them.
// - Measurements are command words with an 8-bit sequence number; the
//   processor acknowledges a finished command with a host interrupt and
//   the number in its output register. The interrupt reaches the module's
//   mailbox as SIG_IF_DSP_EVENT, served in the process that started the
//   module; the results are then fetched with query host commands. A
//   synchronous measurement waits in the mailbox; an asynchronous one
//   posts SIG_LEVEL_RESULT to its sink.
// - A trace streams level bytes, block by block, each block announced by
//   a host interrupt, into SIG_TRACE_DATA messages for its sink.

#include <cstdint>
#include <initializer_list>

#include "data/modules/dsp_tables.h"
#include "modules/dsp/dsp_host.h"
#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"

namespace modules {

namespace IfDspStatus {
enum : std::int32_t {
    levelFailed = 0x380000,   // stopping the measurement failed, or no level
    offsetFailed = 0x380001,  // stopping the measurement failed
    noAcknowledge = 0x380002,
    modulationFailed = 0x380003,
    badArgument = -1,
};
}

namespace IfDspState {
enum : std::int32_t { idle = 0, measuring = 1, measuringToSink = 2, tracing = 3, traceEnded = 4 };
}

class CDspIfSection;

// The module's mailbox: an active object whose only message is the host
// interrupt's SIG_IF_DSP_EVENT.
class CIfDspMailbox final : public receiver::CGeneric {
public:
    explicit CIfDspMailbox(CDspIfSection& module) : module_(module) {}
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

private:
    CDspIfSection& module_;
};

class CDspIfSection : public CDspModule {
public:
    static constexpr std::int32_t kHostWindow = 0x38;
    static constexpr std::uint32_t kStopWord = 0x200;
    static constexpr std::uint32_t kMeasureLevel = 0x40;
    static constexpr std::uint32_t kMeasureOffset = 0x80;

    CDspIfSection();

    void Start() override;
    receiver::StatusRecord GetStatus() override;
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection(std::int32_t* out) override { return *out = 0; }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return *out = 0; }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }
    void OnHostInterrupt() override;

    virtual void Initialize(const std::uint32_t* table, std::uint32_t count, std::uint32_t word1,
                            std::uint32_t word2);
    virtual std::int32_t Restart();
    virtual std::int32_t MeasureLevel(std::int32_t* level, receiver::CGeneric* sink);
    virtual std::int32_t MeasureLevelAndOffset(std::int32_t* level, std::int32_t* frequencyOffset, receiver::CGeneric* sink);
    virtual void Abort();
    // Ends the synchronous measurement in progress at once and has every
    // later one end without measuring, until the module starts again: the
    // receiver is stopping, and nothing may hold its process for a measure
    // time (up to 900 s). Once the stop word has cut a measurement short,
    // no result is read from the processor either (see resultsCutShort).
    void EndMeasurements();
    virtual void HandleEvent();
    virtual void DeliverExtended() {}
    virtual void OnMeasurementDone();
    virtual std::int32_t SelectFilter(std::uint32_t row);
    virtual std::int32_t SetDemodulation(std::uint32_t mode);
    virtual std::int32_t SetGainControl(std::uint32_t mode, std::int32_t levelDb);
    virtual std::int32_t SetDetector(std::uint32_t mode);
    virtual std::int32_t SetLevelTone(std::uint32_t on, std::uint32_t pitch, std::int32_t threshold);
    virtual std::int32_t SetSquelch(std::uint32_t on, std::int32_t threshold);
    virtual std::int32_t SetAudioMute(std::uint32_t mute);
    virtual std::int32_t SetToneMix(std::int32_t value);
    virtual std::int32_t SetAuxSwitch();
    virtual std::int32_t SetMeasureTime(std::uint32_t, bool) { return 0; }
    virtual std::int32_t ReadLevel(std::int32_t* level);
    virtual std::uint32_t GetLevelAux() { return levelAux; }
    virtual std::int32_t GetLastLevel() { return lastLevel; }
    virtual std::int32_t ReadOffset(std::int32_t* frequencyOffset);
    virtual std::uint32_t GetHalfBandwidth();
    virtual std::uint32_t GetFilterBandwidth();
    virtual std::uint64_t GetSweepRateFactor();
    virtual std::int32_t StartTrace(std::uint64_t word, std::uint64_t ramp, std::uint32_t points, std::uint32_t divider,
                                    std::uint32_t highPart, std::uint32_t traceWord);
    virtual std::uint64_t GetSegmentSpan(std::uint64_t frequency);
    virtual std::int32_t ResumeTrace(receiver::CGeneric* sink);
    virtual std::int32_t ReadResultWord(std::uint32_t* word);
    virtual void SelectFilterTable(std::uint32_t speed) = 0;
    virtual std::int32_t ReadAudioBlock(std::uint8_t*, std::uint32_t* count);
    virtual std::int32_t SetAudioFormat(std::uint32_t, std::uint32_t) { return 0; }
    virtual void ToggleTrigger() {}
    virtual std::int32_t SetStreamMode(std::int32_t) { return 0; }
    virtual std::int32_t ReadLevelBlock(std::int16_t*, std::uint32_t* count);
    virtual std::int32_t LoadFirmware() = 0;
    virtual std::uint32_t ResolutionForBandwidth(std::uint32_t bandwidth) = 0;
    virtual std::int32_t ConvertOffset(std::uint32_t word) = 0;
    virtual std::int32_t StopTrace();
    virtual std::int32_t Stop();

    std::int32_t MeasureOffset(std::int32_t* frequencyOffset, receiver::CGeneric* sink);
    std::int32_t RestartAfterTuning();
    // 1 in MGC mode, 0 in AGC mode; the MGC level in dB.
    std::int32_t GetGainControl(std::int32_t* level) const;
    std::int32_t SendCommand(std::uint32_t command);
    // Reads the waiting trace words into messages for the sink (none:
    // drains); answers 1 when the trace's end mark came.
    std::int32_t ReadTrace(receiver::CGeneric* sink);
    // The row of the current table whose code is the filter code, or none.
    const romdata::IfFilterRow* CurrentRow() const;

    // The settings' shadows: the words last sent (or to be sent).
    std::uint32_t filterCode = 0;
    std::uint32_t demodulation = 2;
    std::uint32_t detector = 1;
    std::uint32_t gainMode = 1;
    std::uint32_t levelTone = 0x20;
    std::uint32_t squelch = 0x80;
    std::uint32_t audio = 0x200;
    std::uint32_t offsetResolution = 0x10000;
    std::uint32_t squelchThreshold = 0x800000;
    std::uint32_t mgcLevel = 0x400000;
    std::uint32_t tonePitch = 0x2001F4;
    std::uint32_t toneThreshold = 0x100000;
    std::uint32_t offsetFormat = 0x20;
    std::uint32_t toneMix = 0x80000;

    std::uint32_t firmwareWord = 0;
    CIfDspMailbox mailbox{*this};
    std::int32_t state = IfDspState::idle;
    std::uint32_t measurementTimeout = 5000;  // milliseconds
    bool measurementsEnded = false;
    // Set when EndMeasurements stopped a measurement: until the module starts
    // again, the processor's results are what the stop cut short, and every
    // reading of them fails instead of passing for a result.
    bool resultsCutShort = false;
    std::uint32_t sequence = 0;
    receiver::CGeneric* offsetSink = nullptr;
    receiver::CGeneric* levelSink = nullptr;
    receiver::CGeneric* combinedSink = nullptr;
    std::uint32_t lastCommand = 0;
    const romdata::IfFilterTable* filterTable = nullptr;
    std::uint32_t traceGroup = 1;
    std::int32_t groupCount = 0;
    std::int32_t groupMaximum = 0;
    std::int32_t skipCount = 0;
    std::uint32_t skipPoints = 6;
    std::uint32_t levelAux = 0;
    std::int32_t lastLevel = 0;
    std::int32_t savedLevel = 0;

protected:
    // Stores `word` in `shadow` and, unless a trace runs, sends it; a word
    // equal to its shadow is not sent. Answers the send's result; `sent`
    // (when given) tells whether it went out.
    std::int32_t SendSetting(std::uint32_t& shadow, std::uint32_t vector, std::uint32_t word, bool* sent = nullptr);
    // Sends the listed (vector, shadow) pairs in order, stopping at the
    // first error.
    struct Setting {
        std::uint32_t vector;
        const std::uint32_t* word;
    };
    std::int32_t SendSettings(std::initializer_list<Setting> settings);
    // Re-issues the last measurement command while an asynchronous
    // measurement runs, so that it restarts with the new setting.
    std::int32_t ReissueIfMeasuring(std::int32_t status);
    // Sends a measurement command and waits in the mailbox for its
    // acknowledgement (state 1); 0, the send's error or noAcknowledge.
    std::int32_t CommandAndWait(std::uint32_t command);
    // Sends a measurement command whose result goes to `sink` through the
    // given sink fields (state 2); answers the send's result.
    std::int32_t CommandToSink(std::uint32_t command, std::initializer_list<receiver::CGeneric**> fields,
                               receiver::CGeneric* sink);
    void ClearSinks();
    void PostLevelResult(receiver::CGeneric* sink, std::int32_t level, std::int32_t frequencyOffset, std::int32_t status);
    // Reads a query's answer word: the busy wait, the host command with
    // the transmitter wait, one word.
    std::int32_t Query(std::uint32_t command, std::uint32_t* word);
    std::int32_t ReadLevelWord(std::uint32_t word, std::int32_t* level);
    // A reading taken while an asynchronous measurement runs stops it
    // first (answering `failure` when that fails) and starts it again
    // afterwards; one after the results were cut short answers `failure`.
    template <typename Reading>
    std::int32_t ReadStopped(std::int32_t failure, Reading reading) {
        if (resultsCutShort) return failure;
        const bool running = state == IfDspState::measuringToSink;
        if (running && Stop() != 0) return failure;
        const std::int32_t status = reading();
        if (running) SendCommand(lastCommand);
        return status;
    }
    std::int32_t DrainTrace();
    void DiscardWaitingWords();
    // More words than the host interface holds: what stands beyond is a
    // stream the program still sends, not words left over.
    static constexpr int kMostWaitingWords = 64;
};

}  // namespace modules
