/*
 * Models a signal processor as its host sees it, through byte-wide registers. Words written by the
 * host pass through receive, whose phase decides their meaning: bootstrap block, check word,
 * program image, then input to the running program. The image's kind word selects the program
 * object, which from then on gets the words, host commands and flag changes. Answers queue in
 * output_ until the host reads them, and updateRequest keeps the interrupt request in step with
 * that queue. A malformed block or an unknown kind halts the processor until reset.
 */
#include "platform/board/dsp/signal_processor.h"

#include <utility>

#include "platform/board/dsp/if_program.h"
#include "platform/board/dsp/panorama_program.h"
#include "platform/board/dsp/program_layout.h"

namespace board {
namespace {

namespace Register {
// Offset 4 has no register here: it reads as 0 and writes to it do nothing.
enum : int { icr = 0, cvr = 1, isr = 2, ivr = 3, high = 5, middle = 6, low = 7 };
}

// The first two masks belong to the icr, the pending bit to the cvr and the rest to the isr, so
// equal values such as 0x01 do not clash.
constexpr std::uint8_t kReceiveRequest = 0x01;
constexpr std::uint8_t kHostFlag0 = 0x08;
constexpr std::uint8_t kCommandPending = 0x80;
constexpr std::uint8_t kWordWaiting = 0x01;
constexpr std::uint8_t kTransmitEmpty = 0x02;
constexpr std::uint8_t kBothEmpty = 0x04;
constexpr std::uint8_t kHostFlag3 = 0x10;
constexpr std::uint8_t kRequest = 0x80;
// Host command v runs the vector at program address 0x64 + 2v, which the
// vector register names as v + 0x32.
constexpr std::uint8_t kFirstHostCommand = 0x32;
constexpr std::size_t kCommandHistory = 4096;

std::uint8_t byteOf(std::uint32_t word, int shift) { return static_cast<std::uint8_t>(word >> shift); }

std::unique_ptr<DspProgram> programOfKind(std::uint32_t kind, ProcessorPort& port) {
    switch (kind) {
        case dsp::ifProgramA: return std::make_unique<IfProgram>(port, IfProgram::Generation::first);
        case dsp::ifProgramB: return std::make_unique<IfProgram>(port, IfProgram::Generation::second);
        case dsp::panoramaProgram: return std::make_unique<PanoramaProgram>(port);
        // Null makes startProgram halt the processor.
        default: return nullptr;
    }
}

}  // namespace

SignalProcessor::SignalProcessor(SignalPath& path, std::function<void()> interruptRequest)
    : path_(path), interruptRequest_(std::move(interruptRequest)) {}

SignalProcessor::~SignalProcessor() = default;

// Puts the host port and both word parsers back to the start, so the host must send bootstrap and
// image again. The stuck conditions are not touched here, and the request drops without a call to
// interruptRequest_.
void SignalProcessor::reset() {
    program_.reset();
    phase_ = Phase::bootstrap;
    output_.clear();
    icr_ = 0;
    cvr_ = 0;
    ivr_ = 0x0F;
    busy_ = false;
    request_ = false;
    wordsReceived_ = 0;
    commands_.clear();
    headerWords_ = 0;
    dataLeft_ = 0;
    programWords_ = 0;
    data_[0].clear();
    data_[1].clear();
}

// Worked out afresh from the current state at each read, and reading changes nothing. The stuck
// conditions override what the model would otherwise show.
std::uint8_t SignalProcessor::status() const {
    std::uint8_t isr = 0;
    if (!output_.empty()) isr |= kWordWaiting;
    if (!transmitterStuck_) isr |= kTransmitEmpty | kBothEmpty;
    if (busy_ || busyStuck_) isr |= kHostFlag3;
    if (request_) isr |= kRequest;
    return isr;
}

std::uint8_t SignalProcessor::readRegister(int offset) {
    // With nothing queued, the data registers repeat the last word taken.
    const std::uint32_t word = output_.empty() ? lastRead_ : output_.front();
    switch (offset) {
        case Register::icr: return icr_;
        case Register::cvr: return cvr_;
        case Register::isr: return status();
        case Register::ivr: return ivr_;
        case Register::high: return byteOf(word, 16);
        case Register::middle: return byteOf(word, 8);
        case Register::low:
            // Reading the low byte takes the word off the queue, so the host must read high and
            // middle first. The byte returned still comes from the word copied above, not from the
            // next one.
            if (!output_.empty()) {
                lastRead_ = output_.front();
                output_.pop_front();
                updateRequest();
            }
            return byteOf(word, 0);
        default: return 0;
    }
}

void SignalProcessor::writeRegister(int offset, std::uint8_t value) {
    switch (offset) {
        case Register::icr: {
            // The program hears of host flag 0 only when it changes, not at each write to the
            // register.
            const bool flagChanged = ((icr_ ^ value) & kHostFlag0) != 0;
            icr_ = value;
            if (flagChanged && program_) program_->onHostFlag0((value & kHostFlag0) != 0);
            // Switching the receive request on while words already wait raises the interrupt at
            // once.
            updateRequest();
            break;
        }
        case Register::cvr:
            hostCommand(value);
            break;
        case Register::ivr:
            ivr_ = value;
            break;
        case Register::high:
            transmit_[0] = value;
            break;
        case Register::middle:
            transmit_[1] = value;
            break;
        case Register::low:
            // The low byte completes the word, so it must be written last: 0x12, 0x34, 0x56 arrive
            // as 0x123456. A stuck transmitter drops the word.
            if (!transmitterStuck_) receive(std::uint32_t{transmit_[0]} << 16 | std::uint32_t{transmit_[1]} << 8 | value);
            break;
        default:
            break;
    }
}

void SignalProcessor::hostCommand(std::uint8_t command) {
    // A stuck command keeps its pending bit, so the host sees it as never accepted.
    if ((command & kCommandPending) == 0 || commandStuck_) {
        cvr_ = command;
        return;
    }
    // The pending bit clears at once. Writing 0xB5 leaves 0x35 in the register and gives the
    // program command 0x35 - 0x32 = 3.
    cvr_ = command & static_cast<std::uint8_t>(~kCommandPending);
    const std::uint8_t vector = cvr_ & 0x7F;
    if (phase_ != Phase::running || vector < kFirstHostCommand) return;
    // A long run keeps the newer half of its history.
    if (commands_.size() == kCommandHistory) commands_.erase(commands_.begin(), commands_.begin() + kCommandHistory / 2);
    // The last word received is kept with the command, so the history shows what the host sent
    // before it.
    commands_.push_back({static_cast<std::uint32_t>(vector - kFirstHostCommand), lastWord_});
    program_->onHostCommand(vector - kFirstHostCommand);
}

void SignalProcessor::receive(std::uint32_t word) {
    // Words count in every phase, even when the processor has halted and ignores them.
    ++wordsReceived_;
    lastWord_ = word;
    switch (phase_) {
        case Phase::bootstrap:
            takeBootWord(word);
            break;
        case Phase::loader:
            send(word);  // the bootstrap loader answers the check word with itself
            phase_ = Phase::image;
            break;
        case Phase::image:
            takeImageWord(word);
            break;
        case Phase::running:
            program_->onWord(word);
            break;
        case Phase::halted:
            break;
    }
}

// Count, load address, then the loader's words into program memory.
void SignalProcessor::takeBootWord(std::uint32_t word) {
    if (headerWords_ < 2) {
        header_[headerWords_++] = word;
        if (headerWords_ < 2) return;
        // A count of 0 would make the countdown below wrap. The block must also end within memory:
        // 206 words at 0xF00 end before 0xFCE.
        if (header_[0] == 0 || header_[1] + header_[0] > dsp::kMemoryWords) {
            phase_ = Phase::halted;
            return;
        }
        dataLeft_ = header_[0];
        return;
    }
    // The loader's words are only counted, not stored, as the model does its work itself.
    if (--dataLeft_ == 0) {
        headerWords_ = 0;
        phase_ = Phase::loader;
    }
}

// Takes records of space, count, start address and words. The sequence 1, 2, 0, a, b puts a at X:0
// and b at X:1; the next word then begins a new record.
void SignalProcessor::takeImageWord(std::uint32_t word) {
    if (dataLeft_ > 0) {
        const std::uint32_t space = header_[0];
        if (space == dsp::kSpaceProgram) {
            ++programWords_;
        } else {
            // X is space 1 and Y is space 2, so they use maps 0 and 1. The header check has
            // already refused other data spaces.
            data_[space - dsp::kSpaceX][nextAddress_] = word;
        }
        ++nextAddress_;
        if (--dataLeft_ == 0) headerWords_ = 0;
        return;
    }
    header_[headerWords_++] = word;
    if (headerWords_ == 1) {
        // A 0 in place of a memory space ends the image.
        if (word == 0) {
            startProgram();
        } else if (word != dsp::kSpaceX && word != dsp::kSpaceY && word != dsp::kSpaceProgram) {
            phase_ = Phase::halted;
        }
        return;
    }
    if (headerWords_ < 3) return;
    // The same limits as for the bootstrap block, with a cap on the record's length.
    if (header_[1] == 0 || header_[1] > dsp::kMaximumRecordWords || header_[2] + header_[1] > dsp::kMemoryWords) {
        phase_ = Phase::halted;
        return;
    }
    dataLeft_ = header_[1];
    nextAddress_ = header_[2];
}

void SignalProcessor::startProgram() {
    headerWords_ = 0;
    // The kind comes from the data just loaded. An image that never wrote that word reads as 0,
    // which is no known kind, and halts.
    program_ = programOfKind(dataWord(dsp::kSpaceX, dsp::kKindAddress), *this);
    if (!program_) {
        phase_ = Phase::halted;
        return;
    }
    // Set only once program_ exists, because receive and hostCommand use it in this phase without
    // a test.
    phase_ = Phase::running;
    program_->start();
}

void SignalProcessor::stallProgram() {
    if (program_) program_->stall();
}

std::uint32_t SignalProcessor::dataWord(std::uint32_t space, std::uint32_t address) const {
    if (space != dsp::kSpaceX && space != dsp::kSpaceY) return 0;
    const auto& memory = data_[space - dsp::kSpaceX];
    const auto found = memory.find(address);
    // Memory that was never written reads as 0.
    return found == memory.end() ? 0 : found->second;
}

void SignalProcessor::send(std::uint32_t word) {
    // Words are 24 bits wide, and the host can read only three bytes of each.
    output_.push_back(word & 0xFFFFFF);
    updateRequest();
}

void SignalProcessor::discardOutput() {
    output_.clear();
    updateRequest();
}

// The request follows its two inputs; the logic latches its rising edge.
void SignalProcessor::updateRequest() {
    const bool rising = !request_;
    request_ = (icr_ & kReceiveRequest) != 0 && !output_.empty();
    // Called only when the request goes from off to on. A second word queued while the first still
    // waits gives no new call; one queued after the host has emptied the queue does.
    if (request_ && rising && interruptRequest_) interruptRequest_();
}

}  // namespace board
