/*
 * Operates a signal processor that delivers spectra block by block and passes them on to a
 * consumer as messages. RequestBlock asks for one block, the host interrupt turns its arrival into
 * a mailbox event, and ReadPanoramaBlock unpacks it, fetches the result value and asks for the
 * next. All of these steps steer by streamState, which decides whether another request follows.
 * Settings go through WithRestart, which halts the stream, sends the words and resumes it. A
 * watchdog timer marks the processor as hung, and Recover brings it back before the next command.
 * Initialize has to come first, since it supplies the partner and loads the program.
 */
#include "modules/dsp/panorama_ddc.h"

#include <algorithm>
#include <optional>

#include "data/modules/dsp_program_images.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/analog/settle_timer.h"

namespace modules {
namespace {

std::optional<CIfPanoramaDdc> ifPanoramaDdc;

constexpr std::uint32_t kStartComputing = 0x100;
constexpr std::uint32_t kStartStream = 0x10000;
constexpr std::uint32_t kStopStream = 0x20000;
constexpr std::uint32_t kWatchdogExpired = 0x80000;
constexpr std::uint32_t kMarkSink = 0x40000;
// Tag and count share one command word, as in 0x800000 | 5 = 0x800005; the two maxima below keep a
// count from running into the tag bits.
constexpr std::uint32_t kSpectraPerMeasurementTag = 0x800000;
constexpr std::uint32_t kSpectraPerTraceTag = 0x100000;
constexpr std::uint32_t kMostSpectraPerMeasurement = 0xFFFFF;
constexpr std::uint32_t kMostSpectraPerTrace = 0xFFF;
// Indexed by trace mode. Modes 2 and 3 send the same word and differ in the spectra per
// measurement, which mode 3 fixes at 1.
constexpr std::uint32_t kTraceModeWords[] = {0x10, 8, 2, 2};
constexpr std::uint32_t kClearWrite = 3;
constexpr std::uint32_t kLevelQuery = 7;
constexpr std::uint32_t kWordQuery = 8;
constexpr std::uint32_t kResultQuery = 12;
constexpr std::uint32_t kBlockRequest = 13;
constexpr std::uint32_t kInvalidBit = 0x800000;
constexpr std::uint32_t kValueBits = 0x7FFFFF;
constexpr std::uint32_t kHighestResult = 999'999;
constexpr std::int32_t kLongestSpanSearch = 50;
constexpr std::uint32_t kRecoverySettleUs = 1000;
constexpr std::uint32_t kStartSettleUs = 10'000;
// The level measurement waits up to 5 s for the first block of a newly
// started stream, then up to 100 s for each of the next ones.
constexpr std::int32_t kFirstBlockTimeoutMs = 5000;
constexpr std::int32_t kNextBlockTimeoutMs = 100'000;
constexpr int kBlocksBeforeLevel = 3;
constexpr std::int32_t kBadArgument = -1;

// The upper value of a data word is its top byte widened to 12 bits.
std::int16_t upperValue(std::uint8_t high) { return static_cast<std::int16_t>(high << 4 | high >> 4); }

}  // namespace

CModule* CreateIfPanoramaDdcModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                   ModuleIdentity* identity) {
    // A further call destroys the module built before and constructs a new one in the same
    // storage, so all its settings return to their defaults.
    CIfPanoramaDdc& module = ifPanoramaDdc.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "IF PANORAMA");
    return &module;
}

std::int32_t CDdcMailbox::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
        // The block is read here and not in the interrupt routine, which does no more than post
        // the event.
        case SIG_DDC_EVENT: module_.ReadPanoramaBlock(); break;
        case SIG_DDC_TIMER: module_.OnWatchdog(); break;
        default: break;
    }
    return CGeneric::HandleSignal(message);
}

CIfPanoramaDdc::CIfPanoramaDdc() = default;

void CIfPanoramaDdc::Start() {
    // The mailbox is bound to the process that calls Start, so Start has to run in the process
    // that is to handle the blocks and the time-out.
    mailbox.Attach(ose::current_process());
    CModuleAdc::Start();
    traceMode = kClearWrite;
}

receiver::StatusRecord CIfPanoramaDdc::GetStatus() { return StatusWithText(47); }

// The load results are not acted on (a processor that does not run
// delivers no blocks and the watchdog marks it hung); they are reported to
// the operator all the same.
void CIfPanoramaDdc::Initialize(CIfPanorama* partnerModule) {
    // The partner must be stored before Recover: streamState starts out as hung, so this first
    // Recover switches the board on through the partner and starts the watchdog.
    partner = partnerModule;
    Recover();
    CDspModule::Attach(kHostWindow);
    hostPort->SetClock(kProcessorClockHz);
    ResetDsp();
    if (const std::int32_t status = LoadBoot(romdata::kDspBootBlock.data(), romdata::kDspBootBlockCells); status != 0) {
        ReportFault("the bootstrap loader did not start", status);
    }
    if (const std::int32_t status = LoadProgram(romdata::kPanoramaProgram.data(), romdata::kPanoramaProgramCells);
        status != 0) {
        ReportFault("loading the program failed", status);
    }
    SettleTimer wait;
    wait.Wait(kStartSettleUs);
    // One word is taken off the port after the start, so that no later read takes it for its own
    // answer.
    std::uint32_t discarded = 0;
    ReadWord(&discarded);
}

const romdata::SpanTableRow& CIfPanoramaDdc::CurrentSpanRow() const {
    std::int32_t row = 0;
    // The search ends at a match, at the end mark -1 or at row 50, whichever comes first; the
    // caller is not told which.
    while (row < kLongestSpanSearch && romdata::kPanoramaSpanTable[static_cast<std::size_t>(row)].index != -1 &&
           romdata::kPanoramaSpanTable[static_cast<std::size_t>(row)].index != spanIndex) {
        ++row;
    }
    return romdata::kPanoramaSpanTable[static_cast<std::size_t>(row)];
}

template <typename Setting>
std::int32_t CIfPanoramaDdc::WithRestart(Setting send) {
    // Recover comes before the state is noted, so a hung stream counts as stopped and is not
    // restarted. Nested use is intended: a setting sent from within another finds the stream
    // already stopped and just sends its word.
    Recover();
    const std::uint8_t was = streamState;
    StopFlow();
    std::int32_t status = send();
    // After a failed setting the stream stays stopped. Otherwise it returns to its former state,
    // with a block requested if one was outstanding before.
    if (status == 0 && was != StreamState::stopped) {
        status = StartFlow(panoramaSink, traceRate);
        if (status == 0 && was == StreamState::streaming) RequestBlock();
    }
    return status;
}

std::int32_t CIfPanoramaDdc::SetSpan(std::int32_t index) {
    // The index is stored first because CurrentSpanRow looks it up.
    spanIndex = index;
    const romdata::SpanTableRow& row = CurrentSpanRow();
    span = row.span;
    return WithRestart([&] {
        std::int32_t status = SendCommandWord(0, row.code);
        // Both spectrum counts are derived from the span's spectrum time, so a new span makes the
        // old ones wrong and they are computed and sent again.
        if (status == 0) status = SetTraceRate(traceRate);
        if (status == 0) status = SetMeasureTime(measureTime);
        return status;
    });
}

// Spectra per measurement: the time over the span's spectrum time, 1 to
// 0xFFFFF (1 when every spectrum is shown as it comes).
std::int32_t CIfPanoramaDdc::SendSpectraPerMeasurement() {
    // The division rounds down: 50,000 us at a spectrum time of 800 us gives 62 spectra, sent as
    // 0x80003E.
    const std::int64_t spectra = measureTime / static_cast<std::int64_t>(CurrentSpanRow().spectrumTime);
    std::uint32_t n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(spectra, 1, kMostSpectraPerMeasurement));
    if (traceMode == kClearWrite) n = 1;
    return SendCommandWord(5, kSpectraPerMeasurementTag | n);
}

std::int32_t CIfPanoramaDdc::SetMeasureTime(std::int32_t microseconds) {
    measureTime = microseconds;
    return WithRestart([&] { return SendSpectraPerMeasurement(); });
}

std::int32_t CIfPanoramaDdc::SetTraceRate(std::int32_t tracesPerSecond) {
    // At least one trace per second is assumed, which also keeps the divisor below from being
    // zero.
    const std::uint32_t rate = static_cast<std::uint32_t>(std::max(tracesPerSecond, 1));
    // Rounded to the nearest count, unlike the spectra per measurement: at a spectrum time of 800
    // us and 20 traces per second, (1250 + 10) / 20 = 63 spectra are combined into a trace.
    const std::uint32_t spectra = (1'000'000 / CurrentSpanRow().spectrumTime + rate / 2) / rate;
    const std::uint32_t n = std::clamp<std::uint32_t>(spectra, 1, kMostSpectraPerTrace);
    return WithRestart([&] { return SendCommandWord(5, kSpectraPerTraceTag | n); });
}

// A mode outside 0 to 3 sends no mode word and answers 0x2F0007; it is
// stored all the same, and the measurement time applied again.
std::int32_t CIfPanoramaDdc::SetTraceMode(std::uint32_t mode) {
    return WithRestart([&] {
        // The low 16 bits alone select the mode, so 0x10003 acts as mode 3.
        const std::uint32_t selected = mode & 0xFFFF;
        const std::int32_t status = selected < std::size(kTraceModeWords) ? SendCommandWord(1, kTraceModeWords[selected])
                                                                           : DspStatus::badVector;
        // The mode must be stored before the measurement time is applied, because
        // SendSpectraPerMeasurement tests it.
        traceMode = selected;
        SetMeasureTime(measureTime);
        return status;
    });
}

std::int32_t CIfPanoramaDdc::SetLimitA(std::uint32_t value) {
    // A value out of range is refused before the stream is disturbed. The largest one, 1000, is
    // sent as 0x2003E8.
    if (value > 1000) return kBadArgument;
    return WithRestart([&] {
        limitA = 0x200000 | value;
        return SendCommandWord(5, limitA);
    });
}

std::int32_t CIfPanoramaDdc::SetLimitB(std::uint32_t value) {
    // The range here excludes both 0 and 1000; 999 is sent as 0x4003E7.
    if (value < 1 || value > 999) return kBadArgument;
    return WithRestart([&] {
        limitB = 0x400000 | value;
        return SendCommandWord(5, limitB);
    });
}

std::int32_t CIfPanoramaDdc::SetDisplayMode(std::uint32_t mode) {
    return WithRestart([&] { return SendCommandWord(1, mode == 0 ? 0x2000 : 0x1000); });
}

std::int32_t CIfPanoramaDdc::Tune(std::uint64_t frequency) {
    const bool below = frequency <= bandLimit;
    // A command goes out when the frequency changes sides of the limit, with the limit itself
    // counted as below. Tuning within one side leaves the stream running undisturbed.
    if (below == (atOrBelowLimit != 0)) return 0;
    atOrBelowLimit = below ? 1 : 0;
    WithRestart([&] { return SendCommandWord(1, below ? 0x200000 : 0x100000); });
    return 0;
}

std::int32_t CIfPanoramaDdc::StartFlow(receiver::CGeneric* sink, std::int32_t tracesPerSecond) {
    panoramaSink = sink;
    traceRate = tracesPerSecond;
    std::int32_t status = SetTraceRate(tracesPerSecond);
    // If the stream was already started, SetTraceRate has stopped and restarted it through
    // WithRestart, so the start commands are not sent a second time.
    if (status == 0 && streamState != StreamState::started) {
        status = SendCommandWord(1, kStartComputing);
        if (status == 0) status = SendCommandWord(1, kStartStream);
    }
    streamState = StreamState::started;
    return status;
}

std::int32_t CIfPanoramaDdc::RequestBlock() {
    // Nothing is requested while stopped or hung, nor while a block is still outstanding, which
    // holds the number of open requests to one.
    if (streamState != StreamState::started) return 0;
    // The interrupt is enabled before the request, so that a quick answer is not missed.
    EnableHostInterrupt();
    const std::int32_t status = HostCommand(kBlockRequest, true);
    streamState = StreamState::streaming;
    return status;
}

// A block already requested is still read and delivered.
std::int32_t CIfPanoramaDdc::StopFlow() {
    Recover();
    if (streamState == StreamState::stopped) return 0;
    const std::int32_t status = SendCommandWord(1, kStopStream);
    if (status != 0) return status;
    if (streamState == StreamState::streaming) {
        // The outstanding block is fetched by hand. With the state already at stopped,
        // ReadPanoramaBlock delivers it without asking for another; the event the interrupt may
        // have posted for it is then discarded, or the handler would later try to read a block
        // that is gone.
        DisableHostInterrupt();
        streamState = StreamState::stopped;
        ReadPanoramaBlock();
        mailbox.DiscardPending(SIG_DDC_EVENT);
    } else {
        streamState = StreamState::stopped;
    }
    return 0;
}

void CIfPanoramaDdc::OnHostInterrupt() {
    if (streamState == StreamState::hung) return;
    if ((ReadRegister(HostRegister::isr) & HostBits::request) == 0) return;
    // The interrupt stays off until RequestBlock enables it again, so each request leads to one
    // event.
    DisableHostInterrupt();
    mailbox.Post(receiver::NewMessage<receiver::CGenericMessage>(SIG_DDC_EVENT));
}

// Header: bits 23..14 set and bit 12 clear, the value count in bits 11..0;
// any other header announces an empty block.
std::int32_t CIfPanoramaDdc::ReadBlockHeader(std::uint32_t* count) {
    // For example, 0xFFC4CE announces 0x4CE = 1230 values, which is 615 words. A failed read gives
    // a count of 0.
    std::uint32_t header = 0;
    const std::int32_t status = ReadWord(&header);
    *count = status == 0 && (header & 0xFFD000) == 0xFFC000 ? header & 0xFFF : 0;
    return status;
}

std::int32_t CIfPanoramaDdc::ReadBlockTrailer() {
    std::uint32_t trailer = 0;
    return ReadWord(&trailer);
}

// The data words are read straight from the data registers. A header may
// announce more words than the block buffer holds: they are all read, so
// the stream stays in step, but only the first 615 are kept.
void CIfPanoramaDdc::ReadPanoramaBlock() {
    receiver::RestartTimer(*receiver::PublishedTimerDriver(), watchdog, kWatchdogUs);
    PanoramaDataMsg* message = receiver::NewMessage<PanoramaDataMsg>();
    message->span = span;
    std::uint32_t count = 0;
    const std::int32_t headerStatus = ReadBlockHeader(&count);
    // Each word carries two 12-bit values.
    const std::uint32_t words = count / 2;
    const std::uint32_t kept = std::min<std::uint32_t>(words, kBlockWords);
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint8_t high = ReadDataRegister(HostRegister::high);
        const std::uint8_t middle = ReadDataRegister(HostRegister::middle);
        const std::uint8_t low = ReadDataRegister(HostRegister::low);
        if (w >= kept) continue;
        blockBuffer[3 * w] = high;
        blockBuffer[3 * w + 1] = middle;
        blockBuffer[3 * w + 2] = low;
    }
    // The lower value of a word comes before its upper one, and that of the first word is left
    // out, so 615 words give 1229 values. The bytes 0x12, 0x34, 0x56 yield 0x456 and then 0x121;
    // the upper half of the middle byte is not used.
    for (std::uint32_t w = 0; w < kept; ++w) {
        if (w > 0) message->values[message->count++] = static_cast<std::int16_t>((blockBuffer[3 * w + 1] & 0x0F) << 8 | blockBuffer[3 * w + 2]);
        message->values[message->count++] = upperValue(blockBuffer[3 * w]);
    }
    for (std::int32_t i = 0; i < message->count; ++i) message->values[i] = std::max(message->values[i], kLowestValue);
    // The order of the tests matters: the trailer has to be read from the port even when no sink
    // is attached or the block is empty, so it comes before those two tests. After a failed header
    // it is not read.
    if (headerStatus != 0 || ReadBlockTrailer() != 0 || panoramaSink == nullptr || words == 0) {
        receiver::DeleteMessage(message);
    } else {
        panoramaSink->Post(message);
    }
    // StopFlow and MeasureLevel set the state to stopped to make the reading end here, with no
    // query and no new request.
    if (streamState != StreamState::streaming) return;
    // The result is queried between two blocks, while no request is open. The state must then go
    // back to started, or RequestBlock would do nothing.
    ReadResult();
    streamState = StreamState::started;
    RequestBlock();
    // The result sink is served once and then detached; while the result is invalid it stays
    // attached and waits for a later block.
    if (resultSink != nullptr && resultValid != 0) {
        resultSink->Post(receiver::NewMessage<DdcResultMsg>(resultValue));
        resultSink = nullptr;
    }
}

std::int32_t CIfPanoramaDdc::ReadResult() {
    // Cleared first, so that after a failed query the old value remains but is marked invalid.
    resultValid = 0;
    std::uint32_t word = 0;
    std::int32_t status = HostCommand(kResultQuery, true);
    if (status == 0) status = ReadWord(&word);
    if (status != 0) return status;
    // The top bit marks the value as invalid and the other 23 bits hold it; 1,000,000 is cut to
    // 999,999.
    resultValid = (word & kInvalidBit) == 0 ? 1 : 0;
    resultValue = std::min(word & kValueBits, kHighestResult);
    return 0;
}

bool CIfPanoramaDdc::AwaitBlock(std::int32_t timeoutMs) {
    return mailbox.ReceiveTimeout(SIG_DDC_EVENT, timeoutMs) != 0;
}

// The level comes after the stream has delivered a few blocks, with the
// next block not requested.
std::int32_t CIfPanoramaDdc::MeasureLevel(std::uint32_t* value) {
    Recover();
    const std::uint8_t was = streamState;
    // A stream started just for the measurement has no sink, so its blocks are read and dropped.
    if (was == StreamState::stopped && StartFlow(nullptr, traceRate) == 0) RequestBlock();
    std::int32_t status = 0;
    bool arrived = AwaitBlock(kFirstBlockTimeoutMs);
    for (int block = 0; arrived && block < kBlocksBeforeLevel; ++block) arrived = AwaitBlock(kNextBlockTimeoutMs);
    if (!arrived) {
        status = DspStatus::noWordReceived;
    } else {
        // Posing as stopped keeps the reading of the next block from requesting another, which
        // leaves the port free for the level query.
        streamState = StreamState::stopped;
        if (!AwaitBlock(kNextBlockTimeoutMs)) {
            status = DspStatus::noWordReceived;
            streamState = StreamState::started;
        } else {
            std::uint32_t word = 0;
            status = HostCommand(kLevelQuery, true);
            if (status == 0) status = ReadWord(&word);
            // An invalid level is still stored for the caller, but the status says so and no
            // further block is requested.
            if (status == 0) {
                *value = word & kValueBits;
                if ((word & kInvalidBit) != 0) status = PanoramaStatus::levelInvalid;
            }
            // Back to started, because both RequestBlock and StopFlow return at once when the
            // state is stopped.
            streamState = StreamState::started;
            if (status == 0) RequestBlock();
        }
    }
    if (was == StreamState::stopped) {
        const std::int32_t stopped = StopFlow();
        // The first error is the one reported; the status of stopping counts if the measurement
        // itself succeeded.
        if (status == 0) status = stopped;
    }
    return status;
}

// Answers from what ReadResult last stored, without asking the processor.
std::uint32_t CIfPanoramaDdc::GetResult(std::uint8_t* valid) {
    *valid = resultValid;
    return resultValue;
}

std::int32_t CIfPanoramaDdc::SetResultSink(receiver::CGeneric* sink) {
    resultSink = sink;
    return 0;
}

void CIfPanoramaDdc::ClearResultSink() { resultSink = nullptr; }

std::int32_t CIfPanoramaDdc::AttachAndMark(receiver::CGeneric* sink) {
    // The sink is exchanged without a restart, so a running stream simply goes on into the new
    // one.
    panoramaSink = sink;
    Recover();
    return SendCommandWord(1, kMarkSink);
}

std::int32_t CIfPanoramaDdc::ReadSamplePair(std::uint16_t* low, std::uint16_t* high) {
    std::uint32_t word = 0;
    // The packing is that of a panorama block: 0x123456 gives low 0x456 and high 0x121. A failed
    // read leaves both outputs untouched.
    if (const std::int32_t status = ReadWord(&word); status != 0) return status;
    *low = static_cast<std::uint16_t>(word & 0xFFF);
    *high = static_cast<std::uint16_t>(upperValue(static_cast<std::uint8_t>(word >> 16)));
    return 0;
}

std::int32_t CIfPanoramaDdc::ReapplyMeasureTime() { return SetMeasureTime(measureTime); }

std::int32_t CIfPanoramaDdc::ReadWord8(std::uint32_t* word) {
    if (const std::int32_t status = HostCommand(kWordQuery, true); status != 0) return status;
    const std::int32_t status = ReadWord(word);
    *word &= kValueBits;
    return status;
}

std::int32_t CIfPanoramaDdc::SignalTimeout() { return SendCommandWord(1, kWatchdogExpired); }

void CIfPanoramaDdc::OnWatchdog() {
    // The processor is told before the partner is set inactive. Once the state is hung, host
    // interrupts are ignored until Recover has run.
    SignalTimeout();
    if (partner != nullptr) partner->SetActive(0);
    streamState = StreamState::hung;
}

// Only a hung processor is recovered: the partner switches the board on
// and resets it, and the watchdog starts again.
void CIfPanoramaDdc::Recover() {
    if (streamState != StreamState::hung) return;
    if (partner != nullptr) {
        partner->SetActive(1);
        partner->PulseReset();
    }
    // The timer is started once per recovery and pushed back by each block read. It also runs
    // while the stream is stopped, so 40 s without a block end in the hung state even when idle,
    // and the next command recovers from it.
    receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &watchdog, kWatchdogUs, receiver::TimerMode::oneShot,
                               mailbox, SIG_DDC_TIMER);
    streamState = StreamState::stopped;
    SettleTimer wait;
    // The wait gives the processor time after its reset before the caller sends the next command.
    wait.Wait(kRecoverySettleUs);
}

}  // namespace modules
