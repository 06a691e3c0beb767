// Applying a parameter request record in the receiver object's process:
// the deferred operations first, then every present value in the order of
// its number, then the queued entries in the order they were queued, and
// the memory command last, so that a memory clear, copy or exchange sees
// the memory range, the channel and the memory contents already applied.
// The answers of the setters are not looked at: a setter that refuses a
// value (a limit changed since it was put in) leaves that one value
// unapplied while the rest go on.

#include <array>

#include "receiver/device/device.h"
#include "receiver/device/device_utilities.h"
#include "receiver/request/param_request.h"

namespace receiver {

namespace {

// Set by PreCheck when the channel search fails. It is in place before Apply tests hasError(), so
// nothing from the slots or the queue is applied.
constexpr StatusRecord kNoUsableChannelError{36, 0, 0};
// Set later than the record above, while the queue is replayed. It stops only the group that asked
// for a channel, and the replay goes on.
constexpr StatusRecord kMemoryIndexTooHigh{22, 18, 0};
// Index of the terminator in a blank name, so the name is 13 spaces at 0 to 12. It must stay below
// kRequestTextBytes.
constexpr std::size_t kBlankPathName = 13;

// Relies on the memory parameters being numbered without a gap between state and antenna. A number
// placed inside that range is diverted to applyMemoryEntry and does not reach the switch in
// applyEntry.
bool isMemoryField(std::int16_t number) { return number >= PAR_MEMORY_STATE && number <= PAR_MEMORY_ANTENNA; }

}  // namespace

// Turns the deferred bits into real values. What it finds goes into the ordinary slots, so the
// number loop in Apply picks it up like a value put in directly. Without a device the bits have no
// effect.
void CParamRequest::PreCheck() {
    if (deferred_ == 0 || device_ == nullptr) return;
    if ((deferred_ & (DeferredOperation::nextFreeChannel | DeferredOperation::nextFreeRangeEnd)) != 0) {
        // One search serves both bits: if it finds channel 5, the memory channel and the range end
        // both become 5. A failed search returns at once, so blanking and path lookup are left out
        // too.
        const std::int16_t channel = FindFreeMemoryChannel();
        if (channel == kNoUsableChannel) {
            error_ = kNoUsableChannelError;
            return;
        }
        if ((deferred_ & DeferredOperation::nextFreeChannel) != 0) {
            SetValue(static_cast<std::uint16_t>(channel), PAR_MEMORY_CHANNEL);
        }
        if ((deferred_ & DeferredOperation::nextFreeRangeEnd) != 0) {
            keepDeviceOnly(CDeviceBase::CheckMemoryRange(channel), RequestField::memoryRangeTo,
                           static_cast<std::uint16_t>(channel));
        }
    }
    if ((deferred_ & DeferredOperation::blankAllPaths) != 0) {
        for (std::int32_t i = device_->GetMinAntennaNumber(); i <= device_->GetMaxAntennaNumber(); ++i) {
            std::array<char, kRequestTextBytes> blanks{};
            blanks.fill(' ');
            blanks[kBlankPathName] = '\0';
            // Taken and dropped, so testResult_ stays untouched and a refused path does not end
            // the loop.
            std::int16_t refused = 0;
            device_->SetAntennaNames(blanks.data(), static_cast<std::int16_t>(i), sender_, &refused);
        }
    }
    // Runs after the blanking, so with both bits set the search meets the names as the blanking
    // left them. The result goes to pathLookup_, not into a slot, and selects no antenna here.
    if ((deferred_ & DeferredOperation::lookUpPath) != 0) pathLookup_ = FindAntennaByName(*device_, pathName_.data());
}

void CParamRequest::Apply(CReceiverListener* target) {
    target_ = target;
    PreCheck();
    if (hasError() || target == nullptr) return;
    // A group left open by an earlier Apply must not catch field entries at the head of this
    // queue.
    memoryGroup_ = kNoMemoryGroup;
    // Ascending numbers set the order between dependent values: the range start (195) goes before
    // the range end (196), and the operating mode (197) before the initiate (201).
    for (std::int16_t n = 0; n < kRequestNumbers; ++n) {
        if (n != PAR_MEMORY_COMMAND && present(n)) applyValue(*target, n);
    }
    // The position is a member, not a local, because ReplayEntry reads the current entry through
    // it.
    for (replayPosition_ = 0; replayPosition_ < entryCount_; ++replayPosition_) {
        applyEntry(*target, entries_[replayPosition_]);
    }
    if (present(PAR_MEMORY_COMMAND)) target->SetMemoryCommand(slots16_[PAR_MEMORY_COMMAND], sender_);
}

// Gives the channel for the entry at replayPosition_, so it is valid only inside the replay loop.
// An index of 12 comes back as 12. The next-usable mark starts a search now, not at queuing time,
// so it runs after the earlier groups have been applied.
std::int16_t CParamRequest::ReplayEntry() {
    const RequestEntry& entry = entries_[replayPosition_];
    if (entry.index != kNextUsableChannel) return entry.index;
    const std::int16_t channel = FindFreeMemoryChannel();
    if (channel == kNoUsableChannel) error_ = kMemoryIndexTooHigh;
    return channel;
}

void CParamRequest::applyValue(CReceiverListener& target, std::int16_t number) {
    const std::uint32_t value = slots_[static_cast<std::size_t>(number)];
    const std::int16_t value16 = slots16_[static_cast<std::size_t>(number)];
    switch (number) {
// The cast narrows the 32-bit slot to the type the operation takes. For a 16-bit signed operation,
// a slot of 0xFFFB arrives as -5.
#define PARAM_REQUEST_APPLY_PLAIN(Name, Number)                                             \
    case Number:                                                                            \
        target.Set##Name(static_cast<RECEIVER_LISTENER_VALUE_TYPE(Set##Name)>(value), sender_); \
        return;
        // Each table row becomes a case label, so a number listed twice fails to compile. For the
        // dwells and counts further down, the infinite mark is passed on as the value and the flag
        // is set to 1 beside it.
        PARAM_REQUEST_PLAIN(PARAM_REQUEST_APPLY_PLAIN)
#undef PARAM_REQUEST_APPLY_PLAIN
#define PARAM_REQUEST_APPLY_DWELL(Name, Number)                   \
    case Number: {                                                \
        std::uint8_t infinite = value16 == kInfiniteDwell ? 1 : 0; \
        target.Set##Name(value16, &infinite, sender_);            \
        return;                                                   \
    }
        PARAM_REQUEST_DWELLS(PARAM_REQUEST_APPLY_DWELL)
#undef PARAM_REQUEST_APPLY_DWELL
#define PARAM_REQUEST_APPLY_COUNT(Name, Number)                    \
    case Number: {                                                 \
        std::uint8_t infinite = value16 == kInfiniteCount ? 1 : 0; \
        target.Set##Name(value16, &infinite, sender_);             \
        return;                                                    \
    }
        PARAM_REQUEST_COUNTS(PARAM_REQUEST_APPLY_COUNT)
#undef PARAM_REQUEST_APPLY_COUNT
#define PARAM_REQUEST_APPLY_DEVICE_ONLY(Name, Number, Check) \
    case Number:                                             \
        target.Set##Name(value16, sender_);                  \
        return;
        PARAM_REQUEST_DEVICE_ONLY_16(PARAM_REQUEST_APPLY_DEVICE_ONLY)
#undef PARAM_REQUEST_APPLY_DEVICE_ONLY
        case PAR_MEMORY_CHANNEL:
            target.SetMemoryChannel(value16, sender_);
            return;
        case PAR_SELFTEST:
            // testResult_ is shared with the test start, the service unlock and the queued antenna
            // names. It keeps whatever was written last.
            target.SetSelftest(0, value16, sender_, &testResult_);
            return;
        case PAR_TEST_START:
            target.SetTestStart(value16, sender_, &testResult_);
            return;
        case RequestField::functions:
            target.SetFunctions(value, sender_);
            return;
        case RequestField::memoryRangeTo:
            target.SetMemoryRangeTo(value16, sender_);
            return;
        case RequestField::initiate:
            target.Initiate(value16, sender_);
            return;
        case RequestField::queryFeed:
            target.QueryFeed(value16, sender_);
            return;
        case RequestField::triggerTimer:
            target.SetTriggerTimer(value, sender_);
            return;
        case RequestField::securityField:
            // Service access belongs to the device object itself, so any other listener given as
            // target skips this field and leaves testResult_ alone.
            if (&target != device_) return;
            if (value16 == kRightServiceCode) {
                testResult_ = device_->UnlockServiceAccess() ? 1 : 0;
            } else {
                device_->UseServiceAttempt();
            }
            return;
        case RequestField::abort:
            // The slot's value is not used; presence is enough. As 213 follows 201, a record
            // holding both initiates first and then aborts.
            target.Abort(sender_);
            return;
        default:
            return;
    }
}

// Memory fields are split off first because their channel comes from the open group. Other entries
// pass their index on as queued, and text setters receive a pointer into the entry's own buffer.
void CParamRequest::applyEntry(CReceiverListener& target, RequestEntry& entry) {
    if (isMemoryField(entry.number)) {
        applyMemoryEntry(target, entry);
        return;
    }
    switch (entry.number) {
#define PARAM_REQUEST_APPLY_INDEXED_16(Name, Number)            \
    case Number:                                                \
        target.Set##Name(entry.value16, entry.index, sender_);  \
        return;
        PARAM_REQUEST_INDEXED_16(PARAM_REQUEST_APPLY_INDEXED_16)
#undef PARAM_REQUEST_APPLY_INDEXED_16
#define PARAM_REQUEST_APPLY_INDEXED_32(Name, Number)            \
    case Number:                                                \
        target.Set##Name(entry.value32, entry.index, sender_);  \
        return;
        PARAM_REQUEST_INDEXED_32(PARAM_REQUEST_APPLY_INDEXED_32)
#undef PARAM_REQUEST_APPLY_INDEXED_32
        case PAR_ANTENNA_NAMES:
            target.SetAntennaNames(entry.text.data(), entry.index, sender_, &testResult_);
            return;
        case PAR_SOFTWARE_VERSIONS:
            target.SetSoftwareVersions(entry.text.data(), entry.index, sender_);
            return;
        case PAR_KEYBOARD_LOCK_LABEL:
            target.SetKeyboardLockLabel(entry.text.data(), sender_);
            return;
        case PAR_DISPLAY_DISABLE_LABEL:
            target.SetDisplayDisableLabel(entry.text.data(), sender_);
            return;
        case RequestField::menuLock:
            target.SetMenuLock(entry.value16, entry.index, sender_);
            return;
        case RequestField::listFrequencies:
            target.SetListFrequencies(entry.value32, entry.index, sender_);
            return;
        case RequestField::sortMemory:
            target.SortMemory(reinterpret_cast<const std::uint8_t*>(entry.text.data()));
            return;
        case RequestField::udpTrace:
            // The address of error_ travels as an integer. It has meaning only in this process and
            // while this record exists.
            target.SetUdpTrace(reinterpret_cast<const std::uint8_t*>(entry.text.data()), sender_,
                               reinterpret_cast<std::intptr_t>(&error_));
            return;
        default:
            return;
    }
}

// The state entry opens a channel group, the field entries use its
// channel (and are skipped without an open group), the antenna entry
// closes it.
void CParamRequest::applyMemoryEntry(CReceiverListener& target, const RequestEntry& entry) {
    if (entry.number == PAR_MEMORY_STATE) {
        const std::int16_t channel = ReplayEntry();
        // A failed search closes the group, so the fields that follow are skipped until the next
        // state entry. If the search gives 17, they go to channel 17 whatever their own index
        // says.
        memoryGroup_ = channel == kNoUsableChannel ? kNoMemoryGroup : channel;
        if (memoryGroup_ != kNoMemoryGroup) target.SetMemoryState(entry.value16, memoryGroup_, sender_);
        return;
    }
    if (memoryGroup_ == kNoMemoryGroup) return;
    switch (entry.number) {
#define PARAM_REQUEST_APPLY_MEMORY_16(Name, Number)              \
    case Number:                                                 \
        target.Set##Name(entry.value16, memoryGroup_, sender_);  \
        return;
#define PARAM_REQUEST_APPLY_MEMORY_32(Name, Number)                                                     \
    case Number:                                                                                        \
        target.Set##Name(static_cast<RECEIVER_LISTENER_VALUE_TYPE(Set##Name)>(entry.value32), memoryGroup_, sender_); \
        return;
        PARAM_REQUEST_MEMORY_FIELDS_16(PARAM_REQUEST_APPLY_MEMORY_16)
        PARAM_REQUEST_MEMORY_FIELDS_32(PARAM_REQUEST_APPLY_MEMORY_32)
#undef PARAM_REQUEST_APPLY_MEMORY_16
#undef PARAM_REQUEST_APPLY_MEMORY_32
        case PAR_MEMORY_ANTENNA:
            target.SetMemoryAntenna(entry.value16, memoryGroup_, sender_);
            // Field entries after this one are skipped until another state entry opens a group.
            memoryGroup_ = kNoMemoryGroup;
            return;
        default:
            return;
    }
}

}  // namespace receiver
