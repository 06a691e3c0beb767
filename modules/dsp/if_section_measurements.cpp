// The digital IF section's start, initialisation and measurements.

#include "modules/board/board_access.h"
#include "modules/board/time_base_scale.h"
#include "modules/dsp/if_section.h"
#include "platform/board/time_base.h"

namespace modules {
namespace {

constexpr std::uint32_t kSequenceMask = 0x7FFFFF;
constexpr std::uint32_t kHighestSequence = 255;
constexpr std::uint32_t kStopReadUs = 100'000;
constexpr std::uint32_t kLevelQuery = 7;
constexpr std::uint32_t kOffsetQuery = 8;
constexpr std::uint32_t kMgc = 2;

}  // namespace

std::int32_t CIfDspMailbox::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) == SIG_IF_DSP_EVENT) module_.HandleEvent();
    return CGeneric::HandleSignal(message);
}

CDspIfSection::CDspIfSection() { temperature = -40; }

void CDspIfSection::Start() {
    mailbox.Attach(ose::current_process());
    CModuleAdc::Start();
    state = IfDspState::idle;
    sequence = 0;
    measurementsEnded = false;
    resultsCutShort = false;
    ClearSinks();
}

receiver::StatusRecord CDspIfSection::GetStatus() { return StatusWithText(46); }

// Load results and the first answers are not acted on: a processor that
// failed to load shows later as failing measurements. They are reported
// to the operator all the same.
void CDspIfSection::Initialize(const std::uint32_t* table, std::uint32_t count, std::uint32_t word1,
                               std::uint32_t word2) {
    CDspModule::Attach(kHostWindow);
    hostPort->SetClock(kProcessorClockHz);
    ResetDsp();
    if (const std::int32_t status = LoadFirmware(); status != 0) ReportFault("loading the program failed", status);
    if (const std::int32_t status = ReadWord(&firmwareWord); status != 0) {
        ReportFault("the program does not answer", status);
        return;
    }
    if (const std::int32_t status = LoadProgram(table, count); status != 0) {
        ReportFault("the level table did not reach the program", status);
        return;
    }
    WriteWord(word1);
    WriteWord(word2);
    std::int32_t status = SendSettings({{0, &filterCode},
                                        {1, &demodulation},
                                        {2, &detector},
                                        {2, &offsetFormat},
                                        {3, &gainMode},
                                        {3, &levelTone},
                                        {3, &squelch},
                                        {3, &audio},
                                        {4, &offsetResolution},
                                        {5, &squelchThreshold}});
    if (status == 0 && gainMode == kMgc) status = SendSettings({{5, &mgcLevel}});
    if (status == 0) status = SendSettings({{5, &tonePitch}, {5, &toneThreshold}, {5, &toneMix}});
    if (status != 0) {
        ReportFault("the settings did not reach the program", status);
        return;
    }
    SetDemodulation(1);
    SetDemodulation(0);
}

void CDspIfSection::ClearSinks() {
    offsetSink = nullptr;
    levelSink = nullptr;
    combinedSink = nullptr;
}

// A word that waits before a command goes out answers nothing the host can
// still await: an acknowledgement that came after its measurement timed
// out, with the interrupt left off. Left there, it would keep the interrupt
// off for the next command (whose acknowledgement then never raises it, so
// that every measurement waits out its time-out) and be read in place of
// the next answer: it is read and dropped, with its pending event.
void CDspIfSection::DiscardWaitingWords() {
    for (int words = 0; words < kMostWaitingWords && (ReadRegister(HostRegister::isr) & HostBits::wordWaiting) != 0;
         ++words) {
        std::uint32_t stale = 0;
        ReadWord(&stale);
    }
    mailbox.DiscardPending(SIG_IF_DSP_EVENT);
}

// The sequence number runs 0 to 255; the host interrupt is enabled before
// the command goes out (unless a word already waits), so that the
// acknowledgement cannot slip between the test and the enable.
std::int32_t CDspIfSection::SendCommand(std::uint32_t command) {
    sequence = sequence + 1 > kHighestSequence ? 0 : sequence + 1;
    if (state != IfDspState::tracing) DiscardWaitingWords();
    {
        ExternalInterruptsOff critical;
        if ((ReadRegister(HostRegister::isr) & HostBits::wordWaiting) == 0) EnableHostInterrupt();
    }
    const std::int32_t status = SendCommandWord(2, command | sequence << 16);
    lastCommand = command;
    if (status != 0) {
        ExternalInterruptsOff critical;
        DisableHostInterrupt();
    }
    return status;
}

// A measurement that EndMeasurements ended, or that comes after it, has no
// result, as one the program never acknowledged.
std::int32_t CDspIfSection::CommandAndWait(std::uint32_t command) {
    if (measurementsEnded) return IfDspStatus::noAcknowledge;
    if (const std::int32_t status = SendCommand(command); status != 0) return status;
    state = IfDspState::measuring;
    while (state != IfDspState::idle) {
        if (mailbox.ReceiveTimeout(SIG_IF_DSP_EVENT, static_cast<std::int32_t>(measurementTimeout)) == 0) {
            DisableHostInterrupt();
            state = IfDspState::idle;
            return IfDspStatus::noAcknowledge;
        }
    }
    return measurementsEnded ? IfDspStatus::noAcknowledge : 0;
}

// While a measurement waits (called from a message served meanwhile), the
// stop word has the program acknowledge the command at once, and that
// acknowledgement ends the wait as the measurement's own would have.
void CDspIfSection::EndMeasurements() {
    measurementsEnded = true;
    if (state != IfDspState::measuring) return;
    resultsCutShort = true;
    if (WaitWhileBusy() == 0) SendCommandWord(2, kStopWord);
}

std::int32_t CDspIfSection::CommandToSink(std::uint32_t command, std::initializer_list<receiver::CGeneric**> fields,
                                          receiver::CGeneric* sink) {
    const std::int32_t status = SendCommand(command);
    state = IfDspState::measuringToSink;
    for (receiver::CGeneric** field : fields) *field = sink;
    return status;
}

std::int32_t CDspIfSection::MeasureLevel(std::int32_t* level, receiver::CGeneric* sink) {
    ClearSinks();
    if (sink != nullptr) return CommandToSink(kMeasureLevel, {&levelSink}, sink);
    if (const std::int32_t status = CommandAndWait(kMeasureLevel); status != 0) return status;
    return ReadLevel(level);
}

std::int32_t CDspIfSection::MeasureOffset(std::int32_t* frequencyOffset, receiver::CGeneric* sink) {
    ClearSinks();
    if (sink != nullptr) return CommandToSink(kMeasureOffset, {&offsetSink}, sink);
    if (const std::int32_t status = CommandAndWait(kMeasureOffset); status != 0) return status;
    return ReadOffset(frequencyOffset);
}

std::int32_t CDspIfSection::MeasureLevelAndOffset(std::int32_t* level, std::int32_t* frequencyOffset,
                                                  receiver::CGeneric* sink) {
    if (sink == nullptr) {
        const std::int32_t status = MeasureLevel(level, nullptr);
        if (status != 0) return status;
        return MeasureOffset(frequencyOffset, nullptr);
    }
    ClearSinks();
    return CommandToSink(kMeasureLevel, {&combinedSink, &levelSink}, sink);
}

void CDspIfSection::OnHostInterrupt() {
    if ((ReadRegister(HostRegister::isr) & HostBits::request) == 0) return;
    DisableHostInterrupt();
    mailbox.Post(receiver::NewMessage<receiver::CGenericMessage>(SIG_IF_DSP_EVENT));
}

// An acknowledgement carries the number of the command it answers; one of
// an earlier command is stale and only re-enables the interrupt.
void CDspIfSection::HandleEvent() {
    if (state == IfDspState::tracing) {
        if (ReadTrace(levelSink) == 0) EnableHostInterrupt();
        return;
    }
    std::uint32_t word = 0;
    if (ReadWord(&word) == 0 && (word & kSequenceMask) == sequence) {
        const std::int32_t previous = state;
        state = IfDspState::idle;
        if (previous == IfDspState::measuringToSink) OnMeasurementDone();
        return;
    }
    EnableHostInterrupt();
}

void CDspIfSection::PostLevelResult(receiver::CGeneric* sink, std::int32_t level, std::int32_t frequencyOffset,
                                    std::int32_t status) {
    LevelResultMsg* result = receiver::NewMessage<LevelResultMsg>();
    result->level = level;
    result->offset = frequencyOffset;
    result->status = status;
    sink->Post(result);
}

void CDspIfSection::OnMeasurementDone() {
    if (levelSink != nullptr) {
        std::int32_t level = 0;
        const std::int32_t status = ReadLevel(&level);
        if (combinedSink != nullptr) {
            savedLevel = level;
            SendCommand(kMeasureOffset);
            state = IfDspState::measuringToSink;
            offsetSink = combinedSink;
            levelSink = nullptr;
            return;
        }
        PostLevelResult(levelSink, level, 0, status);
    } else if (offsetSink != nullptr) {
        std::int32_t frequencyOffset = 0;
        const std::int32_t status = ReadOffset(&frequencyOffset);
        if (combinedSink != nullptr) {
            PostLevelResult(combinedSink, savedLevel, frequencyOffset, status);
        } else {
            PostLevelResult(offsetSink, 0, frequencyOffset, status);
        }
    } else {
        DeliverExtended();
    }
}

std::int32_t CDspIfSection::Query(std::uint32_t command, std::uint32_t* word) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = HostCommand(command, true); status != 0) return status;
    return ReadWord(word);
}

// Level word: bits 11..0 the level in 0.1 dB + 400 (0: no level), bits
// 23..12 the auxiliary value.
std::int32_t CDspIfSection::ReadLevelWord(std::uint32_t word, std::int32_t* level) {
    levelAux = (word >> 12) & 0xFFF;
    lastLevel = static_cast<std::int32_t>(word & 0xFFF) - 400;
    *level = lastLevel;
    return (word & 0xFFF) == 0 ? IfDspStatus::levelFailed : 0;
}

std::int32_t CDspIfSection::ReadLevel(std::int32_t* level) {
    return ReadStopped(IfDspStatus::levelFailed, [&] {
        std::uint32_t word = 0;
        const std::int32_t status = Query(kLevelQuery, &word);
        return status != 0 ? status : ReadLevelWord(word, level);
    });
}

std::int32_t CDspIfSection::ReadOffset(std::int32_t* frequencyOffset) {
    return ReadStopped(IfDspStatus::offsetFailed, [&] {
        std::uint32_t word = 0;
        const std::int32_t status = Query(kOffsetQuery, &word);
        if (status == 0) *frequencyOffset = ConvertOffset(word);
        return status;
    });
}

// The stop word makes the program acknowledge the running command; the
// acknowledgement is read here (for at most 100 ms) and its pending event
// dropped.
std::int32_t CDspIfSection::Stop() {
    DisableHostInterrupt();
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = SendCommandWord(2, kStopWord); status != 0) return status;
    const std::uint64_t start = board::readTimeBase();
    const std::uint64_t limit = TicksIn(kStopReadUs);
    std::uint32_t word = 0;
    while (board::readTimeBase() - start < limit) {
        if (ReadWord(&word) == 0 && (word & kSequenceMask) == sequence) break;
    }
    mailbox.DiscardPending(SIG_IF_DSP_EVENT);
    return 0;
}

void CDspIfSection::Abort() {
    switch (state) {
        case IfDspState::measuring:
            break;
        case IfDspState::measuringToSink:
            Stop();
            ClearSinks();
            break;
        case IfDspState::tracing:
        case IfDspState::traceEnded:
            StopTrace();
            break;
        default:
            return;
    }
    state = IfDspState::idle;
}

std::int32_t CDspIfSection::ReadResultWord(std::uint32_t* word) { return ReadWord(word); }

std::int32_t CDspIfSection::ReadAudioBlock(std::uint8_t*, std::uint32_t* count) {
    *count = 0;
    return 0;
}

std::int32_t CDspIfSection::ReadLevelBlock(std::int16_t*, std::uint32_t* count) {
    *count = 0;
    return 0;
}

}  // namespace modules
