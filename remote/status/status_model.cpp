// The register tree's propagation, the error queue and the clear, preset
// and reset rules.

#include "remote/status/status_model.h"

#include <cstring>

#include "data/scpi/scpi_error_texts.h"

namespace remote {

namespace {

// Condition changes enter through setCondition, which latches events through the transition
// filters, works out the register's summary and, when that changes, repeats the step on the
// parent, up to the status byte. There setStatusByte updates the master summary and the
// parallel-poll register and informs the derived class through the virtual hooks. The error queue
// uses the same path for its not-empty bit and for the standard event bits. Clearing and reset
// write many fields directly, so they must keep summaries and parent bits consistent themselves.
constexpr std::int16_t kQueueOverflowRow = 48;
constexpr std::int16_t kDeviceSpecificRow = 47;

// The standard event bit an error of table row `row` pulses.
constexpr std::uint16_t standardEventBit(std::int16_t row) {
    if (row >= 1 && row <= 31) {
        return 0x20;  // command error
    }
    if (row >= 32 && row <= 46) {
        return 0x10;  // execution error
    }
    if (row >= 53 && row <= 56) {
        return 0x04;  // query error
    }
    // Rows 47 to 52 and those above 56 end here, among them the row that replaces an unknown error
    // and the overflow row.
    return 0x08;  // device-dependent error
}

// Stores `text` as an entry's detail: without one trailing carriage return,
// with every double quote doubled so that the detail stays one string in
// the answer, cut after 45 characters (whole quote pairs) with "...".
void storeDetail(ErrorQueueEntry& entry, const char* text) {
    entry.text[0] = '\0';
    if (text == nullptr) {
        return;
    }
    std::size_t length = std::strlen(text);
    if (length == 0) {
        std::strcpy(entry.text, "\"\"");
        return;
    }
    if (text[length - 1] == '\r') {
        --length;
    }
    std::size_t written = 0;
    std::size_t read = 0;
    for (; read < length; ++read) {
        const std::size_t width = text[read] == '"' ? 2 : 1;
        // With 44 characters written, a quote would need 46, so the copy stops and the detail is
        // 44 characters plus the dots. At most 45 + 3 + 1 bytes are used, the size of the entry's
        // text.
        if (written + width > kErrorDetailLength) {
            break;
        }
        for (std::size_t i = 0; i < width; ++i) {
            entry.text[written++] = text[read];
        }
    }
    if (read < length) {
        std::memcpy(entry.text + written, "...", 3);
        written += 3;
    }
    entry.text[written] = '\0';
}

}  // namespace

CStatusModel::CStatusModel() {
    const auto link = [this](std::uint32_t number, std::uint32_t parent, std::uint16_t bit) {
        // Parents are pointers into this object's own arrays, so a copied or moved model would
        // still point at the old one.
        registers_[number].parent = &registers_[parent];
        registers_[number].parentBit = bit;
    };
    // The status byte is its own parent, but setCondition and ReadRegister handle it before they
    // follow a parent, so this makes no loop.
    link(kStatusByteRegister, kStatusByteRegister, kRequestService);
    link(kStandardEventRegister, kStatusByteRegister, 0x20);
    link(kOperationRegister, kStatusByteRegister, 0x80);
    link(kQuestionableRegister, kStatusByteRegister, 0x08);
    link(5, kOperationRegister, 0x2000);
    link(6, kQuestionableRegister, 0x2000);
}

std::int32_t CStatusModel::AddRegister(std::uint16_t bit, std::uint32_t parentNumber) {
    StatusRegister* parent = find(parentNumber);
    if (addedCount_ >= kAddedRegisterLimit || parent == nullptr) {
        return -1;
    }
    StatusRegister& reg = added_[addedCount_];
    // A new register starts with zero filters and a zero enable, so it latches and passes on
    // nothing until PresetStatus or a write opens them.
    reg = StatusRegister{};
    reg.parent = parent;
    reg.parentBit = bit;
    ++addedCount_;
    return static_cast<std::int32_t>(kFixedRegisterCount + addedCount_ - 1);
}

const StatusRegister* CStatusModel::Register(std::uint32_t number) const {
    return const_cast<CStatusModel*>(this)->find(number);
}

StatusRegister* CStatusModel::find(std::uint32_t number) {
    if (number < kFixedRegisterCount) {
        return &registers_[number];
    }
    if (number - kFixedRegisterCount < addedCount_) {
        return &added_[number - kFixedRegisterCount];
    }
    return nullptr;
}

template <typename Visit>
void CStatusModel::forAddedRegisters(Visit visit) {
    for (std::uint32_t i = 0; i < addedCount_; ++i) {
        visit(added_[i]);
    }
}

void CStatusModel::SetCondition(std::uint32_t number, std::uint16_t bits, bool set) {
    if (StatusRegister* reg = find(number)) {
        setCondition(*reg, bits, set);
    }
}

void CStatusModel::setCondition(StatusRegister& reg, std::uint16_t bits, bool set) {
    const std::uint16_t old = reg.condition;
    reg.condition = static_cast<std::uint16_t>(set ? old | bits : old & ~bits);
    if (&reg == &registers_[kStatusByteRegister]) {
        setStatusByte(bits);
        return;
    }
    if (&reg == &registers_[kParallelPollRegister]) {
        reg.event = reg.condition;
    } else {
        // Just the bits that really change can latch: with condition 0x01, setting 0x03 gives a
        // rising edge of 0x02 alone.
        const auto rising = static_cast<std::uint16_t>(~old & reg.condition);
        const auto falling = static_cast<std::uint16_t>(old & ~reg.condition);
        reg.event = static_cast<std::uint16_t>(reg.event | (rising & reg.positive) | (falling & reg.negative));
    }
    const std::uint16_t summary = (reg.event & reg.enable) != 0 ? 1 : 0;
    const bool changed = summary != reg.summary;
    reg.summary = summary;
    // The summary enters the parent as an ordinary condition bit, subject to the parent's own
    // filters. Without a change the climb ends here, so a second event under an already set
    // summary isn't passed on again.
    if (changed && reg.parent != nullptr) {
        setCondition(*reg.parent, reg.parentBit, summary != 0);
        return;
    }
    if (&reg == &registers_[kParallelPollRegister]) {
        IstChanged(summary);
    }
}

// The status byte's own rule: its master summary is bit 6 of its condition,
// its event follows its condition, and the parallel-poll register mirrors
// its low byte.
void CStatusModel::setStatusByte(std::uint16_t bits) {
    StatusRegister& statusByte = registers_[kStatusByteRegister];
    const std::uint16_t summary = (statusByte.condition & statusByte.enable) != 0 ? 1 : 0;
    // With enable 0x20, setting 0x20 makes the summary 1 and the condition 0x60, and bit 6 joins
    // the touched bits, so ServiceRequest gets 0x60. With enable 0, setting 0x04 ends in
    // StatusByteChanged(0x04).
    if (summary != statusByte.summary) {
        statusByte.summary = summary;
        statusByte.condition = static_cast<std::uint16_t>(summary != 0 ? statusByte.condition | kRequestService
                                                                       : statusByte.condition & ~kRequestService);
        bits |= kRequestService;
    }
    statusByte.event = statusByte.condition;
    StatusRegister& poll = registers_[kParallelPollRegister];
    poll.condition = static_cast<std::uint16_t>((poll.condition & 0xFF00) | (statusByte.condition & 0x00FF));
    poll.event = poll.condition;
    poll.summary = (poll.condition & poll.enable) != 0 ? 1 : 0;
    IstChanged(poll.summary);
    if ((bits & (statusByte.enable | kRequestService)) != 0) {
        ServiceRequest(statusByte.condition);
    } else {
        StatusByteChanged(statusByte.condition);
    }
}

std::uint16_t CStatusModel::ReadRegister(std::uint32_t number, std::uint32_t part) {
    StatusRegister* reg = find(number);
    if (reg == nullptr) {
        return 0;
    }
    switch (part) {
    case kPartCondition:
        return reg->condition;
    case kPartPositive:
        return reg->positive;
    case kPartNegative:
        return reg->negative;
    case kPartEnable:
        return reg->enable;
    case kPartEvent: {
        const std::uint16_t event = reg->event;
        // The status byte's event is a copy of its condition, so reading leaves it. Elsewhere the
        // read clears the latch and withdraws the summary bit from the parent's condition; an
        // event the parent has already latched stays.
        if (number != kStatusByteRegister) {
            const bool summarised = reg->summary != 0;
            reg->event = 0;
            reg->summary = 0;
            if (summarised && reg->parent != nullptr) {
                setCondition(*reg->parent, reg->parentBit, false);
            }
        }
        return event;
    }
    default:
        return 0xFFFF;
    }
}

std::int32_t CStatusModel::WriteRegister(std::uint32_t number, std::uint32_t part, std::uint16_t value) {
    StatusRegister* reg = find(number);
    if (reg == nullptr) {
        return 0;
    }
    switch (part) {
    case kPartCondition:
        reg->condition = 0;
        return 0;
    case kPartPositive:
        reg->positive = value;
        return 0;
    case kPartNegative:
        reg->negative = value;
        return 0;
    case kPartEvent:
        reg->event = 0;
        reg->summary = 0;
        // The event here mirrors the condition, so both are cleared along with the parallel-poll
        // copy, and the hooks report the zero state.
        if (number == kStatusByteRegister) {
            reg->condition = 0;
            StatusRegister& poll = registers_[kParallelPollRegister];
            poll.condition = 0;
            poll.event = 0;
            poll.summary = 0;
            IstChanged(0);
            ServiceRequest(0);
        }
        return 0;
    case kPartEnable:
        reg->enable = value;
        // Changes no bit but works the summary out again, so an event latched earlier is passed on
        // as soon as its enable opens.
        setCondition(*reg, 0, true);
        return 0;
    default:
        return -1;
    }
}

std::int16_t CStatusModel::PushError(std::int16_t error, const char* text) {
    if (error < 0 || static_cast<std::size_t>(error) >= remote::kScpiErrorCount) {
        error = kDeviceSpecificRow;
    }
    std::int16_t full = 0;
    std::int16_t stored = error;
    // Equal indices mean empty or full; an occupied slot there means full. The write index then
    // steps back to the newest entry, from 0 to 19 for example, and the overflow row replaces that
    // entry.
    if (writeIndex_ == readIndex_ && queue_[writeIndex_].error != 0) {
        full = 1;
        writeIndex_ = static_cast<std::uint16_t>((writeIndex_ + kErrorQueueLength - 1) % kErrorQueueLength);
        stored = kQueueOverflowRow;
        text = nullptr;
    }
    ErrorQueueEntry& entry = queue_[writeIndex_];
    entry.error = stored;
    storeDetail(entry, text);
    writeIndex_ = static_cast<std::uint16_t>((writeIndex_ + 1) % kErrorQueueLength);
    setCondition(registers_[kStatusByteRegister], kErrorQueueNotEmpty, true);
    if (error != 0) {
        // Uses the error as reported, not the stored row, so its event bit is pulsed even when the
        // queue had no room for it.
        pulseStandardEvent(error);
    }
    return full;
}

void CStatusModel::pulseStandardEvent(std::int16_t error) {
    const std::uint16_t bit = standardEventBit(error);
    // Clearing the condition right away lets the next error of the same class make a rising edge
    // again, while the latched event stays.
    setCondition(registers_[kStandardEventRegister], bit, true);
    setCondition(registers_[kStandardEventRegister], bit, false);
}

bool CStatusModel::queueEmptyAfterRead() const {
    // Expects the slot at the read index to be free already. The next slot then tells an empty
    // ring from a full one whose oldest entry was just taken, as both have equal indices.
    return readIndex_ == writeIndex_ && queue_[(readIndex_ + 1) % kErrorQueueLength].error == 0;
}

std::int16_t CStatusModel::PopError(char* buffer, std::size_t size, bool& tooSmall) {
    ErrorQueueEntry& entry = queue_[readIndex_];
    const char* row = romdata::kScpiErrorTable[static_cast<std::size_t>(entry.error)];
    const std::size_t rowLength = std::strlen(row);
    const std::size_t textLength = std::strlen(entry.text);
    // The size asked for is two bytes more than gets written: a 20-character row with 5 characters
    // of detail asks for 29 and uses 27 with the NUL. On refusal the entry stays queued.
    tooSmall = size < (textLength != 0 ? rowLength + textLength + 4 : rowLength + 3);
    if (tooSmall) {
        return 0;
    }
    std::size_t length = rowLength;
    std::memcpy(buffer, row, rowLength);
    if (textLength != 0) {
        // The semicolon overwrites the row's last character and a closing quote follows the
        // detail, which keeps both in one string.
        buffer[rowLength - 1] = ';';
        std::memcpy(buffer + rowLength, entry.text, textLength);
        length += textLength;
        buffer[length++] = '"';
    }
    buffer[length] = '\0';
    entry = ErrorQueueEntry{};
    // On an empty queue the read index must stay with the write index; moving it would skip the
    // next entry to be stored.
    if (!queueEmptyAfterRead()) {
        readIndex_ = static_cast<std::uint16_t>((readIndex_ + 1) % kErrorQueueLength);
    }
    if (queueEmptyAfterRead()) {
        setCondition(registers_[kStatusByteRegister], kErrorQueueNotEmpty, false);
    }
    return static_cast<std::int16_t>(length);
}

void CStatusModel::ClearStatus() {
    // Clearing doesn't take a waiting message away, so its bit is remembered and set again at the
    // end, where it can raise a new service request if enabled.
    const bool messageAvailable = (registers_[kStatusByteRegister].condition & kMessageAvailable) != 0;
    queue_.fill(ErrorQueueEntry{});
    writeIndex_ = 0;
    readIndex_ = 0;
    StatusRegister* const statusByte = &registers_[kStatusByteRegister];
    const auto clearSummaryBit = [statusByte](StatusRegister& reg) {
        if (reg.parent != statusByte) {
            // Written directly, so no falling edge latches in the parent. The parent's other
            // condition bits stay; the status byte is left out because its whole condition is
            // cleared below.
            reg.parent->condition = static_cast<std::uint16_t>(reg.parent->condition & ~reg.parentBit);
        }
    };
    forAddedRegisters(clearSummaryBit);
    clearSummaryBit(registers_[5]);
    clearSummaryBit(registers_[6]);
    for (std::uint32_t number : {kStandardEventRegister, kStatusByteRegister, kParallelPollRegister}) {
        registers_[number].condition = 0;
    }
    // A cleared event leaves no summary behind: a stale summary would stop
    // the register's next event from reaching its parent.
    const auto clearEvent = [](StatusRegister& reg) {
        reg.event = 0;
        reg.summary = 0;
    };
    clearEvent(registers_[kOperationRegister]);
    clearEvent(registers_[kQuestionableRegister]);
    forAddedRegisters(clearEvent);
    clearEvent(registers_[5]);
    clearEvent(registers_[6]);
    clearEvent(registers_[kStandardEventRegister]);
    WriteRegister(kStatusByteRegister, kPartEvent, 0);
    if (messageAvailable) {
        setCondition(*statusByte, kMessageAvailable, true);
    }
}

void CStatusModel::PresetStatus() {
    const auto preset = [](StatusRegister& reg, std::uint16_t enable) {
        reg.enable = enable;
        reg.positive = 0xFFFF;
        reg.negative = 0;
    };
    preset(registers_[5], 0xFFFF);
    preset(registers_[6], 0xFFFF);
    // With these enables at 0 nothing climbs from here to the status byte, although the inner
    // registers pass everything on.
    preset(registers_[kOperationRegister], 0);
    preset(registers_[kQuestionableRegister], 0);
    forAddedRegisters([this, &preset](StatusRegister& reg) {
        const bool inner = reg.parent == &registers_[5] || reg.parent == &registers_[6];
        preset(reg, inner ? 0 : 0xFFFF);
    });
    refreshSummaries();
}

// New enables pass on what is latched, as an enable setting does: a
// register whose enable now lets its event through sets its summary bit,
// one whose enable now holds it back withdraws it. Each register comes
// after those that summarise into it (a register is added after its
// parent), so every summary is worked out from its children's final bits.
void CStatusModel::refreshSummaries() {
    for (std::uint32_t i = addedCount_; i > 0; --i) {
        setCondition(added_[i - 1], 0, true);
    }
    for (std::uint32_t number : {5u, 6u, kOperationRegister, kQuestionableRegister}) {
        setCondition(registers_[number], 0, true);
    }
}

void CStatusModel::Reset() {
    ServiceRequest(0);
    const auto clearCondition = [](StatusRegister& reg) { reg.condition = 0; };
    clearCondition(registers_[kOperationRegister]);
    clearCondition(registers_[kQuestionableRegister]);
    forAddedRegisters(clearCondition);
    for (std::uint32_t number : {5u, 6u, kStandardEventRegister, kStatusByteRegister, kParallelPollRegister}) {
        clearCondition(registers_[number]);
    }
    // Runs after the conditions are zeroed, so it finds no message-available bit to restore.
    ClearStatus();
    // Without power-on clear, enables and filters keep their settings through a reset. Direct
    // writes are enough here because no event or condition is left to summarise.
    if (powerOnClear_) {
        PresetStatus();
        registers_[kStatusByteRegister].enable = 0;
        StatusRegister& standardEvent = registers_[kStandardEventRegister];
        standardEvent.enable = 0;
        standardEvent.positive = 0xFFFF;
        standardEvent.negative = 0;
        registers_[kParallelPollRegister].enable = 0;
    }
}

void CStatusModel::IstChanged(std::uint16_t) {}
void CStatusModel::ServiceRequest(std::uint16_t) {}
void CStatusModel::StatusByteChanged(std::uint16_t) {}

}  // namespace remote
