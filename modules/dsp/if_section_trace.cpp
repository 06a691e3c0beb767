// The digital IF section's trace: the digital scan's sweep points stream
// from the processor as level bytes, three to a word (the low byte first),
// in blocks ended by 0xFE; 0xFF ends the trace.

#include <algorithm>

#include "modules/board/time_base_scale.h"
#include "modules/dsp/if_section.h"
#include "platform/board/time_base.h"

namespace modules {
namespace {

constexpr std::uint8_t kBlockEnd = 0xFE;
constexpr std::uint8_t kTraceEnd = 0xFF;
constexpr std::uint32_t kStartTrace = 0x100;
constexpr std::uint32_t kStopTrace = 0x200;
constexpr std::uint32_t kReadyMark = 0xFFFFFF;
constexpr std::uint32_t kDrainUs = 2'000'000;
constexpr std::uint32_t kBytesPerWord = 3;
constexpr std::uint32_t kValuesPerGroupOfWords = 300;

// The capacity counts values and is rounded down to whole groups: a group of 1 gives 900, a group
// of 7 gives 3 * 7 * 42 = 882.
TraceDataMsg* newTraceMessage(std::uint32_t group) {
    TraceDataMsg* message = receiver::NewMessage<TraceDataMsg>();
    message->capacity = static_cast<std::int32_t>(kBytesPerWord * group * (kValuesPerGroupOfWords / group));
    return message;
}

}  // namespace

std::int32_t CDspIfSection::StartTrace(std::uint64_t word, std::uint64_t ramp, std::uint32_t points,
                                       std::uint32_t divider, std::uint32_t highPart, std::uint32_t traceWord) {
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    const std::int32_t status = SendCommandWord(1, kStartTrace);
    if (status == 0) {
        // A trace word of 0 asks for the one in the current filter row; without such a row 0 is
        // sent.
        if (traceWord == 0) {
            const romdata::IfFilterRow* row = CurrentRow();
            traceWord = row != nullptr ? row->traceWord : 0;
        }
        // The processor takes 24-bit words in this fixed order, so wider values are split. The
        // ramp goes out as bits 47..24 and 23..0; the tuning word as bits 39..16, then its low 16
        // bits shifted up by eight: 0x123456789A becomes 0x123456 and 0x789A00. The point count is
        // raised by skipPoints because ReadTrace throws that many leading bytes away.
        const std::uint32_t setup[] = {highPart << 8 | (divider & 0xFF),
                                       points + skipPoints,
                                       static_cast<std::uint32_t>(ramp >> 24) & 0xFFFFFF,
                                       static_cast<std::uint32_t>(ramp) & 0xFFFFFF,
                                       static_cast<std::uint32_t>(word >> 16) & 0xFFFFFF,
                                       (static_cast<std::uint32_t>(word) & 0xFFFF) << 8,
                                       traceWord};
        for (std::uint32_t setupWord : setup) WriteWord(setupWord);
        state = IfDspState::tracing;
    }
    // The group state lives in members because a group may begin in one ReadTrace call and end in
    // the next; a new trace must not inherit a half-filled group.
    groupCount = 0;
    groupMaximum = 0;
    skipCount = static_cast<std::int32_t>(skipPoints);
    return status;
}

std::int32_t CDspIfSection::ResumeTrace(receiver::CGeneric* sink) {
    levelSink = sink;
    std::uint32_t word = 0;
    std::int32_t status = 0;
    // Words ahead of the ready mark are discarded. The mark itself must be consumed here: its
    // bytes are all 0xFF, which ReadTrace would take for the end of the trace.
    do {
        status = ReadWord(&word);
    } while (status == 0 && word != kReadyMark);
    EnableHostInterrupt();
    return status;
}

// Every group of n level bytes becomes one value, the group's highest
// byte (0.5 dB steps from -40 dB). A message holds at most its capacity of
// values; a full one is posted and the reading goes on into a new one.
std::int32_t CDspIfSection::ReadTrace(receiver::CGeneric* sink) {
    // A group of 0 counts as 1, which also keeps newTraceMessage from dividing by zero.
    const std::uint32_t group = std::max<std::uint32_t>(traceGroup, 1);
    TraceDataMsg* message = sink != nullptr ? newTraceMessage(group) : nullptr;
    std::int32_t ended = 0;
    bool stop = false;
    while (!stop && (ReadRegister(HostRegister::isr) & HostBits::wordWaiting) != 0) {
        const std::uint8_t high = ReadDataRegister(HostRegister::high);
        const std::uint8_t middle = ReadDataRegister(HostRegister::middle);
        const std::uint8_t low = ReadDataRegister(HostRegister::low);
        // The registers are read from the high byte down, but the bytes are evaluated in the order
        // they were packed. A mark drops the bytes after it in the same word.
        for (std::uint8_t byte : {low, middle, high}) {
            if (byte == kBlockEnd) {
                stop = true;
                break;
            }
            // The end flag goes on the message being filled, which is posted below even when it
            // holds no values, so the sink learns of the end in any case.
            if (byte == kTraceEnd) {
                if (message != nullptr) message->endFlag = 1;
                ended = 1;
                state = IfDspState::traceEnded;
                stop = true;
                break;
            }
            // Marks are tested before this, so they act among the skipped bytes too. Without a
            // sink nothing is skipped.
            if (sink != nullptr && skipCount > 0) {
                --skipCount;
                continue;
            }
            groupMaximum = std::max<std::int32_t>(groupMaximum, byte);
            if (static_cast<std::uint32_t>(++groupCount) < group) continue;
            if (message != nullptr && message->count < static_cast<std::int32_t>(kTraceValues)) {
                // Values are in 0.1 dB: with a group of 3, the bytes 80, 100 and 90 give 100 * 5 -
                // 400 = 100, which is 10.0 dB.
                message->values[message->count++] = static_cast<std::int16_t>(groupMaximum * 5 - 400);
                if (message->count >= message->capacity) {
                    sink->Post(message);
                    message = newTraceMessage(group);
                }
            }
            groupCount = 0;
            groupMaximum = 0;
        }
    }
    if (message != nullptr) sink->Post(message);
    return ended;
}

// Reads what the processor still sends of the stopped trace, until its
// end mark or for at most 2 s.
std::int32_t CDspIfSection::DrainTrace() {
    const std::uint64_t start = board::readTimeBase();
    const std::uint64_t limit = TicksIn(kDrainUs);
    // Without a sink ReadTrace allocates and posts nothing. The unsigned difference stays right
    // when the time base wraps.
    while (ReadTrace(nullptr) == 0 && board::readTimeBase() - start < limit) {
    }
    // Events still queued belong to blocks that the loop has already read.
    mailbox.DiscardPending(SIG_IF_DSP_EVENT);
    return 0;
}

std::int32_t CDspIfSection::StopTrace() {
    // The state is noted first because draining changes it to traceEnded when the end mark
    // arrives. The interrupt goes off before the stop command, so that the polling in DrainTrace
    // is the one reader of the port.
    const bool tracing = state == IfDspState::tracing;
    if (tracing) DisableHostInterrupt();
    if (WaitWhileBusy() != 0) return DspStatus::busy;
    if (const std::int32_t status = SendCommandWord(1, kStopTrace); status != 0) return status;
    if (tracing) DrainTrace();
    // The stored receiver settings are sent again after each accepted stop, whether or not a trace
    // was running.
    std::int32_t status = SendSettings({{2, &detector},
                                        {3, &levelTone},
                                        {5, &tonePitch},
                                        {5, &toneThreshold},
                                        {3, &squelch},
                                        {5, &squelchThreshold},
                                        {3, &audio},
                                        {5, &toneMix},
                                        {3, &gainMode},
                                        {5, &mgcLevel}});
    return status;
}

}  // namespace modules
