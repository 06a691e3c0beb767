// Filling a parameter request record and reading it back.

#include "receiver/request/param_request.h"

#include <cstring>

#include "receiver/device/device.h"

namespace receiver {

namespace {

// These lengths are what an entry takes of the 2000-byte allowance, not the size of a RequestEntry
// in memory. The shortest, 8 bytes, sets the capacity of the entry array: 2000 / 8 = 250 entries,
// so while no entry counts for less than 8 bytes the allowance runs out before the array does.
constexpr std::uint16_t kEntry16Bytes = 8;
constexpr std::uint16_t kEntry32Bytes = 10;
constexpr std::uint16_t kTextEntryBytes = 46;
constexpr std::int32_t kTaken = 0;
constexpr std::int32_t kRefused = -2;
constexpr std::int16_t kQueryFeedOff = 1;

// Above and below share one error row and differ only in the user text, 3 or 2; a bad index
// carries no user text.
constexpr StatusRecord kValueTooHigh{kDataOutOfRange, 3, 0};
constexpr StatusRecord kValueTooLow{kDataOutOfRange, 2, 0};
constexpr StatusRecord kBadIndexError{kDataOutOfRange, 0, 0};
constexpr StatusRecord kTooMuchData{36, 0, 0};

// The answers of a device-only check that write an error, as the limit
// table's answers do.
bool writesError(std::int32_t answer) {
    return answer == RangeCheck::above || answer == RangeCheck::below || answer == RangeCheck::badIndex;
}

// Whatever is neither above nor below comes out as the bad-index error, an accepted answer too, so
// callers test the answer first.
StatusRecord errorOf(std::int32_t answer) {
    if (answer == RangeCheck::above) return kValueTooHigh;
    return answer == RangeCheck::below ? kValueTooLow : kBadIndexError;
}

constexpr std::int32_t acceptAny(std::int32_t) { return RangeCheck::accepted; }

}  // namespace

CParamRequest::CParamRequest() : CDeviceRequest(0) {}

// Has to run before the first checked value: until then device_ is null, and SetValue and the
// queueing setters that check limits answer -2.
void CParamRequest::Begin(CReceiverListener* sender) {
    sender_ = sender;
    Reset();
    error_ = {};
    deferred_ = 0;
    // Fetched once per command line, so that its limit-table checks all ask the same receiver
    // object.
    device_ = CurrentDevice();
}

void CParamRequest::Reset() {
    // Clearing the presence bits is enough to forget the plain values; the slots keep their old
    // contents, which ValueSlot16 and ValueSlot32 still show. Entries are forgotten by their
    // count, and the byte position must go back to 0 together with it.
    presence_.fill(0);
    entryCount_ = 0;
    writePosition_ = 0;
}

std::int32_t CParamRequest::IsEmpty() const {
    // The error is not looked at: a record whose only value was refused is empty and still carries
    // its error.
    if (deferred_ != 0 || entryCount_ != 0) return 0;
    for (const std::uint32_t word : presence_) {
        if (word != 0) return 0;
    }
    return 1;
}

// One bit per number, 32 to a word: number 211 is bit 19 of word 6, as 6 * 32 + 19 = 211. Nothing
// is range-checked here, so the number must lie in 0..319.
bool CParamRequest::present(std::int16_t number) const {
    const auto n = static_cast<std::uint32_t>(number);
    return (presence_[n / 32] & (1u << (n % 32))) != 0;
}

void CParamRequest::markPresent(std::int16_t number) {
    const auto n = static_cast<std::uint32_t>(number);
    presence_[n / 32] |= 1u << (n % 32);
}

// Stores without any check and replaces an earlier value of the same number. Both slot arrays must
// be written together, since 16-bit readers are handed a pointer into slots16_: a -3 passed as
// 65533 stands as 65533 in slots_ and as -3 in slots16_.
void CParamRequest::keep(std::int16_t number, std::uint32_t value) {
    slots_[static_cast<std::size_t>(number)] = value;
    slots16_[static_cast<std::size_t>(number)] = static_cast<std::int16_t>(value & 0xFFFF);
    markPresent(number);
}

// Writes the error only for above and below. Any other refusal becomes -2 and leaves the error as
// it was, so a caller that wants a bad index reported sets that error beforehand.
std::int32_t CParamRequest::refuseWith(std::int32_t answer) {
    if (answer == RangeCheck::above || answer == RangeCheck::below) error_ = errorOf(answer);
    return answer == RangeCheck::above || answer == RangeCheck::below ? answer : kRefused;
}

// A 16-bit kind is checked on the low half, the 32-bit kinds on the whole
// value; texts and unchecked kinds take anything.
std::int32_t CParamRequest::SetValue(std::uint32_t value, std::int16_t number) {
    // The number is tested before GetKind sees it. The bound is the count of receiver parameters,
    // so the request's own fields beyond it cannot be set this way.
    if (hasError() || number < 0 || number >= kReceiverParameterCount || device_ == nullptr) return kRefused;
    const auto low = static_cast<std::int16_t>(value & 0xFFFF);
    const bool sixteenBit = device_->GetKind(number) == static_cast<std::int32_t>(LimitKind::i16);
    // CheckRange takes an untyped pointer, so a 16-bit kind needs the address of a true 16-bit
    // value; pointing at the 32-bit one would make the result depend on byte order.
    const std::int32_t answer =
        device_->CheckRange(number, sixteenBit ? static_cast<const void*>(&low) : static_cast<const void*>(&value), 0);
    if (answer != RangeCheck::accepted) return refuseWith(answer);
    keep(number, value);
    return kTaken;
}

std::int32_t CParamRequest::SetMemoryChannel(std::int16_t channel) {
    // The cast keeps the upper half zero; a negative channel would otherwise be sign-extended into
    // the slot. The -3 never gets here: it sets a deferred bit, with no limit check and no slot
    // written.
    if (channel != kNextUsableChannel) return SetValue(static_cast<std::uint16_t>(channel), PAR_MEMORY_CHANNEL);
    deferred_ |= DeferredOperation::nextFreeChannel;
    return kTaken;
}

const std::int16_t* CParamRequest::GetMemoryChannel() const { return presentSlot16(PAR_MEMORY_CHANNEL); }

// The infinite mark is the one the limit table, the getters and the
// listeners know: 1001 for a count, 10001 (attribute, not value) for a
// dwell time.
std::int32_t CParamRequest::setMarked(std::int16_t value, bool infinite, std::int16_t mark, std::int16_t number) {
    // The infinite case bypasses SetValue and its limits, so the error test is repeated below. The
    // value passed in is then ignored: a count set with (5, true) is kept as 1001.
    if (!infinite) return SetValue(static_cast<std::uint16_t>(value), number);
    if (hasError()) return kRefused;
    keep(number, static_cast<std::uint16_t>(mark));
    return kTaken;
}

const std::int16_t* CParamRequest::getMarked(std::uint8_t* infinite, std::int16_t mark, std::int16_t number) const {
    const std::int16_t* value = presentSlot16(number);
    // The flag is written only when the value is present; a caller that gets null back finds its
    // flag unchanged. The mark alone decides, however it was stored.
    if (value != nullptr && infinite != nullptr) *infinite = *value == mark ? 1 : 0;
    return value;
}

// Each row of the dwell and count lists gets its setter and getter bodies here, while the header
// declares them from the same lists. The default arguments stand only in the header.
#define PARAM_REQUEST_DEFINE_MARKED(Name, Number, Mark)                                   \
    std::int32_t CParamRequest::Set##Name(std::int16_t value, bool infinite) {            \
        return setMarked(value, infinite, Mark, Number);                                  \
    }                                                                                     \
    const std::int16_t* CParamRequest::Get##Name(std::uint8_t* infinite) const {          \
        return getMarked(infinite, Mark, Number);                                         \
    }
#define PARAM_REQUEST_DEFINE_DWELL(Name, Number) PARAM_REQUEST_DEFINE_MARKED(Name, Number, kInfiniteDwell)
#define PARAM_REQUEST_DEFINE_COUNT(Name, Number) PARAM_REQUEST_DEFINE_MARKED(Name, Number, kInfiniteCount)
PARAM_REQUEST_DWELLS(PARAM_REQUEST_DEFINE_DWELL)
PARAM_REQUEST_COUNTS(PARAM_REQUEST_DEFINE_COUNT)

// ---- Queued entries ----

// A command line that does not fit the buffer must not apply in part: the
// record is refused as a whole, with "Too much data".
bool CParamRequest::makeRoom(std::uint16_t length) {
    // The limit is inclusive. 43 texts take 1978 bytes; two 16-bit elements still fit and make
    // 1994, while a third would need 2002 and is refused.
    if (writePosition_ + length <= kRequestEntryBytes) return true;
    // The first error stays, so the record reports what went wrong first.
    if (!hasError()) error_ = kTooMuchData;
    return false;
}

// Tests only the room, not the error, and moves the entry count and the byte position together.
// The pointer leads into the record's own array, for the caller to fill in the value.
RequestEntry* CParamRequest::append(std::uint16_t length, std::int16_t number, std::int16_t index) {
    if (!makeRoom(length)) return nullptr;
    RequestEntry& entry = entries_[entryCount_++];
    // Assigning the whole entry wipes what an earlier command line left in the array, including
    // the text bytes.
    entry = RequestEntry{length, number, index, 0, 0, {}};
    writePosition_ += length;
    return &entry;
}

std::int32_t CParamRequest::WriteEntry16(std::int16_t number, std::int16_t index, std::int16_t value) {
    RequestEntry* entry = append(kEntry16Bytes, number, index);
    if (entry == nullptr) return kRefused;
    entry->value16 = value;
    return kTaken;
}

std::int32_t CParamRequest::WriteEntry32(std::int16_t number, std::int16_t index, std::uint32_t value) {
    RequestEntry* entry = append(kEntry32Bytes, number, index);
    if (entry == nullptr) return kRefused;
    entry->value32 = value;
    return kTaken;
}

std::int32_t CParamRequest::WriteText(std::int16_t number, std::int16_t index, const char* text, std::size_t bytes) {
    RequestEntry* entry = append(kTextEntryBytes, number, index);
    if (entry == nullptr) return kRefused;
    // Copies by count and does not stop at a zero byte, because data blocks pass through here too.
    // The source must have that many readable bytes, up to 40.
    std::memcpy(entry->text.data(), text, std::min(bytes, kRequestTextBytes));
    return kTaken;
}

template <typename T>
std::int32_t CParamRequest::checkAndQueue(T value, std::int16_t number, std::int16_t index, bool checkIndex) {
    // Room comes first, so a full buffer marks the record with its error even if the value would
    // have been refused anyway.
    if (!makeRoom(sizeof(T) == 2 ? kEntry16Bytes : kEntry32Bytes) || hasError() || device_ == nullptr) return kRefused;
    // With checkIndex false the value is checked as if for element 0, but the entry below keeps
    // the index it was given. A memory field for channel -3 is thus checked against index 0 and
    // queued under -3.
    const std::int32_t answer = device_->CheckRange(number, &value, checkIndex ? index : 0);
    // Set here because refuseWith turns a bad index into -2 without writing an error.
    if (answer == RangeCheck::badIndex) error_ = kBadIndexError;
    if (answer != RangeCheck::accepted) return refuseWith(answer);
    if constexpr (sizeof(T) == 2) {
        return WriteEntry16(number, index, value);
    } else {
        return WriteEntry32(number, index, value);
    }
}

std::int32_t CParamRequest::QueueIndexed16(std::int16_t value, std::int16_t number, std::int16_t index,
                                           bool checkIndex) {
    return checkAndQueue(value, number, index, checkIndex);
}

std::int32_t CParamRequest::QueueIndexed32(std::uint32_t value, std::int16_t number, std::int16_t index,
                                           bool checkIndex) {
    return checkAndQueue(value, number, index, checkIndex);
}

std::int32_t CParamRequest::QueueText(const char* text, std::int16_t number, std::int16_t index) {
    if (!makeRoom(kTextEntryBytes) || hasError() || device_ == nullptr || text == nullptr) return kRefused;
    const std::size_t length = strnlen(text, kRequestTextBytes);
    // A length of 40 means no zero was found in the first 40 bytes; 39 characters are the most
    // that fit with their zero. Such a text is refused without an error, so the record goes on
    // taking values.
    if (length >= kRequestTextBytes) return kRefused;
    const std::int32_t answer = device_->CheckRange(number, text, index);
    if (answer == RangeCheck::badIndex) error_ = kBadIndexError;
    if (answer != RangeCheck::accepted) return refuseWith(answer);
    // The extra byte is the terminating zero.
    return WriteText(number, index, text, length + 1);
}

// Returns the first match: when the same number and index are queued twice, the readers see the
// earlier entry, unlike the plain slots, where the later value wins. Elements queued for the next
// usable channel are found under -3.
const RequestEntry* CParamRequest::findEntry(std::int16_t number, std::int16_t index) const {
    for (std::uint32_t i = 0; i < entryCount_; ++i) {
        if (entries_[i].number == number && entries_[i].index == index) return &entries_[i];
    }
    return nullptr;
}

const char* CParamRequest::textEntry(std::int16_t number, std::int16_t index) const {
    const RequestEntry* entry = findEntry(number, index);
    return entry != nullptr ? entry->text.data() : nullptr;
}

// ---- Device-only settings ----

std::int32_t CParamRequest::noteDeviceOnly(std::int32_t answer) {
    // Accepted answers are recorded as well, but they do not clear an error already in the record.
    lastCheck_ = answer;
    if (writesError(answer)) error_ = errorOf(answer);
    return answer;
}

// The answer goes back unchanged, and an accepted value is kept even when the record already has
// an error.
std::int32_t CParamRequest::keepDeviceOnly(std::int32_t answer, std::int16_t number, std::uint32_t value) {
    if (noteDeviceOnly(answer) == RangeCheck::accepted) keep(number, value);
    return answer;
}

// The check sees the signed value while the slot gets its low 16 bits: -1 is kept as 65535 and
// reads back as -1 through the 16-bit slot.
#define PARAM_REQUEST_DEFINE_DEVICE_ONLY(Name, Number, Check)                                \
    std::int32_t CParamRequest::Set##Name(std::int16_t value) {                              \
        return keepDeviceOnly(Check(value), Number, static_cast<std::uint16_t>(value));     \
    }
PARAM_REQUEST_DEVICE_ONLY_16(PARAM_REQUEST_DEFINE_DEVICE_ONLY)
#undef PARAM_REQUEST_DEFINE_DEVICE_ONLY

std::int32_t CParamRequest::SetFunctions(std::uint32_t mask) {
    return keepDeviceOnly(CDeviceBase::CheckFunctionMask(mask), RequestField::functions, mask);
}

const std::uint32_t* CParamRequest::GetFunctions() const { return presentSlot32(RequestField::functions); }

std::int32_t CParamRequest::SetMemoryRangeTo(std::int16_t channel) {
    // Taken before the check, so neither the last check nor the error changes for -3.
    if (channel == kNextUsableChannel) {
        deferred_ |= DeferredOperation::nextFreeRangeEnd;
        return kTaken;
    }
    return keepDeviceOnly(CDeviceBase::CheckMemoryRange(channel), RequestField::memoryRangeTo,
                          static_cast<std::uint16_t>(channel));
}

const std::int16_t* CParamRequest::GetMemoryRangeTo() const { return presentSlot16(RequestField::memoryRangeTo); }

std::int32_t CParamRequest::SetInitiate(std::int16_t value) {
    return keepDeviceOnly(CDeviceBase::CheckSwitch(value), RequestField::initiate, static_cast<std::uint16_t>(value));
}

const std::int16_t* CParamRequest::GetInitiate() const { return presentSlot16(RequestField::initiate); }

std::int32_t CParamRequest::SetQueryFeed(std::int16_t value) {
    // The value 1 becomes a bad-index answer without CheckFeedMode being asked, so it goes through
    // the same error and last-check path as any other refusal.
    const std::int32_t answer = value == kQueryFeedOff ? RangeCheck::badIndex : CDeviceBase::CheckFeedMode(value);
    return keepDeviceOnly(answer, RequestField::queryFeed, static_cast<std::uint16_t>(value));
}

const std::int16_t* CParamRequest::GetQueryFeed() const { return presentSlot16(RequestField::queryFeed); }

std::int32_t CParamRequest::SetTriggerTimer(std::uint32_t microseconds) {
    return keepDeviceOnly(CDeviceBase::CheckTriggerTimer(microseconds), RequestField::triggerTimer, microseconds);
}

const std::uint32_t* CParamRequest::GetTriggerTimer() const { return presentSlot32(RequestField::triggerTimer); }

std::int32_t CParamRequest::SetSecurityField(std::int16_t value) {
    // Kept unchecked in a single slot: a second code set before the apply replaces the first, so
    // one record carries at most one code.
    keep(RequestField::securityField, static_cast<std::uint16_t>(value));
    return kTaken;
}

std::int32_t CParamRequest::SetAbort() {
    // The presence bit carries the request, and it also stops IsEmpty from calling the record
    // empty.
    keep(RequestField::abort, 1);
    return kTaken;
}

std::int32_t CParamRequest::SetMenuLock(std::int16_t state, std::int16_t menu) {
    // Without room the check is not run, and the last check keeps its former answer.
    if (!makeRoom(kEntry16Bytes)) return kRefused;
    const std::int32_t answer = noteDeviceOnly(CDeviceBase::CheckMenuLock(state, menu));
    if (answer != RangeCheck::accepted) return answer;
    // The menu is the entry's index and the state its value, the reverse of the parameter order:
    // state 1 for menu 3 is queued as index 3, value 1.
    return WriteEntry16(RequestField::menuLock, menu, state);
}

std::int32_t CParamRequest::SetListFrequencies(std::uint32_t hertz, std::int16_t index) {
    if (!makeRoom(kEntry32Bytes)) return kRefused;
    const std::int32_t answer = noteDeviceOnly(CDeviceBase::CheckListFrequency(hertz, index));
    if (answer != RangeCheck::accepted) return answer;
    return WriteEntry32(RequestField::listFrequencies, index, hertz);
}

std::int32_t CParamRequest::SetSortMemory(const std::uint8_t* data) {
    // A fixed 40 bytes are copied, zeros included, so the data must be at least that long and not
    // null. Neither limits nor an earlier error are looked at, only the room.
    return WriteText(RequestField::sortMemory, 0, reinterpret_cast<const char*>(data), kRequestTextBytes);
}

std::int32_t CParamRequest::SetUdpTrace(const std::uint8_t* data) {
    return WriteText(RequestField::udpTrace, 0, reinterpret_cast<const char*>(data), kRequestTextBytes);
}

void CParamRequest::SetDeleteAllPaths() { deferred_ |= DeferredOperation::blankAllPaths; }

std::int32_t CParamRequest::SetPathName(const char* name) {
    if (name == nullptr) return kRefused;
    const std::size_t length = strnlen(name, kRequestTextBytes);
    if (length > kRequestTextLength) return kRefused;
    // Cleared first, so that a short name does not keep the tail of a longer one. With at most 39
    // characters copied, the last byte stays zero. The name lives outside the entry buffer and
    // takes none of its bytes; a later name replaces it.
    pathName_.fill(0);
    std::memcpy(pathName_.data(), name, length);
    deferred_ |= DeferredOperation::lookUpPath;
    return kTaken;
}

// ---- Reading back ----

const std::int16_t* CParamRequest::ValueSlot16(std::int16_t number) const {
    if (number < 0 || number >= kRequestNumbers) return nullptr;
    // Presence is not tested: a number not set in this command line shows zero or a value left
    // from an earlier one. Use the present slots to tell whether it was set.
    return &slots16_[static_cast<std::size_t>(number)];
}

const std::uint32_t* CParamRequest::ValueSlot32(std::int16_t number) const {
    if (number < 0 || number >= kRequestNumbers) return nullptr;
    return &slots_[static_cast<std::size_t>(number)];
}

const std::int16_t* CParamRequest::presentSlot16(std::int16_t number) const {
    // Null means that the number was not set since the last Reset. The pointer leads into the
    // record itself, so it shows later changes to that slot.
    return present(number) ? ValueSlot16(number) : nullptr;
}

const std::uint32_t* CParamRequest::presentSlot32(std::int16_t number) const {
    return present(number) ? ValueSlot32(number) : nullptr;
}

}  // namespace receiver
