#pragma once
// The parameter request record: the settings of one remote command line
// (or of one internal job), collected, checked as a whole and applied in
// one pass. Each value is checked against the receiver object's limits as
// it is put in; the first refused value writes the record's error and
// makes the record refuse every later value, and a record with an error
// applies nothing. Committed, the record travels as SIG_APPLY_REQUEST to
// the receiver object's process, which applies it through the receiver
// object's operations in a fixed order, so that no other message to the
// receiver object is served between two of its values.
//
// Plain values are kept by number in fixed slots with a presence bit;
// array elements, texts and data blocks are queued as entries in a buffer
// of 2000 bytes (8 bytes for a 16-bit element, 10 for a 32-bit one, 46
// for a text or data block); a few operations are deferred until the
// apply. The setters answer 0 when the value was taken, 1 above, -1 below,
// -2 for a bad index or a record that takes nothing more.

#include <array>
#include <cstdint>

#include "receiver/device/device_request.h"
#include "receiver/listener/receiver_listener.h"
#include "receiver/request/request_fields.h"
#include "receiver/status_record.h"

namespace receiver {

class CDevice;

inline constexpr std::int16_t kRequestNumbers = 320;
inline constexpr std::uint32_t kRequestEntryBytes = 2000;
inline constexpr std::size_t kRequestTextBytes = 40;
// The longest text an entry holds, with its terminating zero.
inline constexpr std::size_t kRequestTextLength = kRequestTextBytes - 1;
// An entry index (or a memory channel) that stands for the next usable
// memory channel.
inline constexpr std::int16_t kNextUsableChannel = -3;
// Field 211's value for a right service access code.
inline constexpr std::int16_t kRightServiceCode = 1;
inline constexpr std::int16_t kWrongServiceCode = 0;
// The memory-channel group while none is open.
inline constexpr std::int16_t kNoMemoryGroup = -6;
// The infinite marks of the dwell times and of the scan counts.
inline constexpr std::int16_t kInfiniteDwell = 10001;
inline constexpr std::int16_t kInfiniteCount = 1001;

// Operations deferred until the apply.
namespace DeferredOperation {
inline constexpr std::uint8_t nextFreeChannel = 0x01;   // memory channel = next usable
inline constexpr std::uint8_t nextFreeRangeEnd = 0x02;  // memory range end = next usable
inline constexpr std::uint8_t blankAllPaths = 0x04;     // every antenna path name blank
inline constexpr std::uint8_t lookUpPath = 0x08;        // find the antenna path of the path name
}  // namespace DeferredOperation

// One queued entry: a 16-bit or 32-bit array element, or a text (at most
// 39 characters and its zero) or a block of 40 data bytes.
struct RequestEntry {
    std::uint16_t length;  // 8, 10 or 46: what the entry takes of the buffer
    std::int16_t number;
    std::int16_t index;
    std::int16_t value16;
    std::uint32_t value32;
    std::array<char, kRequestTextBytes> text;
};

class CParamRequest : public CDeviceRequest {
public:
    CParamRequest();

    // ---- Life of a record ----
    // Starts a new command line for `sender`: nothing present, nothing
    // queued, no error, nothing deferred, and the current receiver object
    // as the one whose limits check the values.
    void Begin(CReceiverListener* sender);
    // Forgets the values and entries; the error and the deferred
    // operations stay.
    void Reset();
    // 1 when nothing is present, queued or deferred, else 0.
    std::int32_t IsEmpty() const;

    // ---- Filling ----
    // A plain receiver parameter (0 to 192), checked as its limit record
    // says; a 16-bit value lies in the low half.
    std::int32_t SetValue(std::uint32_t value, std::int16_t number);
    std::int32_t QueueIndexed16(std::int16_t value, std::int16_t number, std::int16_t index, bool checkIndex);
    std::int32_t QueueIndexed32(std::uint32_t value, std::int16_t number, std::int16_t index, bool checkIndex);
    std::int32_t QueueText(const char* text, std::int16_t number, std::int16_t index);
    // Append one entry and count it; -2 when it does not fit.
    std::int32_t WriteEntry16(std::int16_t number, std::int16_t index, std::int16_t value);
    std::int32_t WriteEntry32(std::int16_t number, std::int16_t index, std::uint32_t value);
    std::int32_t WriteText(std::int16_t number, std::int16_t index, const char* text, std::size_t bytes);

#define PARAM_REQUEST_DECLARE_PLAIN(Name, Number)                                 \
    std::int32_t Set##Name(RECEIVER_LISTENER_VALUE_TYPE(Set##Name) value) {      \
        return SetValue(slotOf(value), Number);                                   \
    }                                                                             \
    const RECEIVER_LISTENER_VALUE_TYPE(Set##Name) * Get##Name() const {           \
        return present(Number) ? slotAs<RECEIVER_LISTENER_VALUE_TYPE(Set##Name)>(Number) : nullptr; \
    }
    PARAM_REQUEST_PLAIN(PARAM_REQUEST_DECLARE_PLAIN)
    PARAM_REQUEST_PLAIN_APPLIED_APART(PARAM_REQUEST_DECLARE_PLAIN)
#undef PARAM_REQUEST_DECLARE_PLAIN

    // -3 asks for the next usable memory channel, found at the apply.
    std::int32_t SetMemoryChannel(std::int16_t channel);
    const std::int16_t* GetMemoryChannel() const;

    // With the infinite flag set the infinite mark is kept unchecked; the
    // readers set the flag when the stored value is the mark.
#define PARAM_REQUEST_DECLARE_MARKED(Name, Number)                 \
    std::int32_t Set##Name(std::int16_t value, bool infinite = false); \
    const std::int16_t* Get##Name(std::uint8_t* infinite = nullptr) const;
    PARAM_REQUEST_DWELLS(PARAM_REQUEST_DECLARE_MARKED)
    PARAM_REQUEST_COUNTS(PARAM_REQUEST_DECLARE_MARKED)
#undef PARAM_REQUEST_DECLARE_MARKED

    // Array elements by index; a memory channel's fields by channel, where
    // -3 stands for the next usable channel and is not checked.
#define PARAM_REQUEST_DECLARE_QUEUED(Name, Number, Type, IndexChecked)            \
    std::int32_t Set##Name(Type value, std::int16_t index) {                      \
        return queueIndexed(value, Number, index, IndexChecked);                  \
    }                                                                             \
    const Type* Get##Name##Entry(std::int16_t index) const { return entryValue<Type>(Number, index); }
#define PARAM_REQUEST_DECLARE_INDEXED_16(Name, Number) \
    PARAM_REQUEST_DECLARE_QUEUED(Name, Number, std::int16_t, true)
#define PARAM_REQUEST_DECLARE_INDEXED_32(Name, Number) \
    PARAM_REQUEST_DECLARE_QUEUED(Name, Number, std::uint32_t, true)
#define PARAM_REQUEST_DECLARE_MEMORY_16(Name, Number) \
    PARAM_REQUEST_DECLARE_QUEUED(Name, Number, std::int16_t, index != kNextUsableChannel)
#define PARAM_REQUEST_DECLARE_MEMORY_32(Name, Number) \
    PARAM_REQUEST_DECLARE_QUEUED(Name, Number, std::uint32_t, index != kNextUsableChannel)
    PARAM_REQUEST_INDEXED_16(PARAM_REQUEST_DECLARE_INDEXED_16)
    PARAM_REQUEST_INDEXED_32(PARAM_REQUEST_DECLARE_INDEXED_32)
    PARAM_REQUEST_DECLARE_MEMORY_16(MemoryState, PAR_MEMORY_STATE)
    PARAM_REQUEST_MEMORY_FIELDS_16(PARAM_REQUEST_DECLARE_MEMORY_16)
    PARAM_REQUEST_MEMORY_FIELDS_32(PARAM_REQUEST_DECLARE_MEMORY_32)
    PARAM_REQUEST_DECLARE_MEMORY_16(MemoryAntenna, PAR_MEMORY_ANTENNA)
#undef PARAM_REQUEST_DECLARE_QUEUED
#undef PARAM_REQUEST_DECLARE_INDEXED_16
#undef PARAM_REQUEST_DECLARE_INDEXED_32
#undef PARAM_REQUEST_DECLARE_MEMORY_16
#undef PARAM_REQUEST_DECLARE_MEMORY_32


    // Texts: an antenna path name and a software version by index, the two
    // labels as index 0.
    std::int32_t SetAntennaNames(const char* text, std::int16_t index) {
        return QueueText(text, PAR_ANTENNA_NAMES, index);
    }
    std::int32_t SetSoftwareVersions(const char* text, std::int16_t index) {
        return QueueText(text, PAR_SOFTWARE_VERSIONS, index);
    }
    std::int32_t SetKeyboardLockLabel(const char* text) { return QueueText(text, PAR_KEYBOARD_LOCK_LABEL, 0); }
    std::int32_t SetDisplayDisableLabel(const char* text) { return QueueText(text, PAR_DISPLAY_DISABLE_LABEL, 0); }
    const char* GetAntennaNamesEntry(std::int16_t index) const { return textEntry(PAR_ANTENNA_NAMES, index); }
    const char* GetSoftwareVersionsEntry(std::int16_t index) const {
        return textEntry(PAR_SOFTWARE_VERSIONS, index);
    }

    // ---- Device-only settings: checked whatever the error, a refusal
    // overwrites the error; the answer is also kept as the last check ----
#define PARAM_REQUEST_DECLARE_DEVICE_ONLY(Name, Number, Check) \
    std::int32_t Set##Name(std::int16_t value);                \
    const std::int16_t* Get##Name() const { return presentSlot16(Number); }
    PARAM_REQUEST_DEVICE_ONLY_16(PARAM_REQUEST_DECLARE_DEVICE_ONLY)
#undef PARAM_REQUEST_DECLARE_DEVICE_ONLY
    // 0..2047.
    std::int32_t SetFunctions(std::uint32_t mask);
    const std::uint32_t* GetFunctions() const;
    // -3 asks for the next usable memory channel, found at the apply.
    std::int32_t SetMemoryRangeTo(std::int16_t channel);
    const std::int16_t* GetMemoryRangeTo() const;
    std::int32_t SetInitiate(std::int16_t value);
    const std::int16_t* GetInitiate() const;
    // 0 or 2; 1 is refused with {35, 0, 0}.
    std::int32_t SetQueryFeed(std::int16_t value);
    const std::int16_t* GetQueryFeed() const;
    std::int32_t SetTriggerTimer(std::uint32_t microseconds);
    const std::uint32_t* GetTriggerTimer() const;
    // A service access code as the remote control found it: applied in
    // the receiver object's process, kRightServiceCode opens service access
    // while attempts are left and leaves 1 in the apply result when it
    // did (0 when not); any other value is a wrong code and uses up one
    // attempt. The value never sets the count, and each code is counted
    // when it is applied, so that codes checked at the same time by two
    // sessions cannot share one attempt.
    std::int32_t SetSecurityField(std::int16_t value);
    std::int32_t SetAbort();
    // State 0..1 for menu 0..6.
    std::int32_t SetMenuLock(std::int16_t state, std::int16_t menu);
    // 10 kHz..3 GHz at list index 0..49.
    std::int32_t SetListFrequencies(std::uint32_t hertz, std::int16_t index);
    // 40 bytes of record data each.
    std::int32_t SetSortMemory(const std::uint8_t* data);
    std::int32_t SetUdpTrace(const std::uint8_t* data);
    // Blanks every antenna path name at the apply.
    void SetDeleteAllPaths();
    // Looks the antenna path of `name` up at the apply; a name of 40
    // characters or more is refused with -2.
    std::int32_t SetPathName(const char* name);

    // ---- Reading back ----
    // The low half and the whole slot of a number, present or not.
    const std::int16_t* ValueSlot16(std::int16_t number) const;
    const std::uint32_t* ValueSlot32(std::int16_t number) const;

    // ---- Applying, in the receiver object's process ----
    // Resolves the deferred operations.
    void PreCheck();
    // Applies every present value and queued entry through the target's
    // operations; a record with an error applies nothing.
    void Apply(CReceiverListener* target);
    // The memory channel of the entry being applied: its index, or the
    // next usable channel for -3; -2 (with the error {22, 18, 0}) when
    // there is none.
    std::int16_t ReplayEntry();

    // ---- Results ----
    const StatusRecord& Error() const { return error_; }
    void SetError(const StatusRecord& error) { error_ = error; }
    void ClearError() { error_ = {}; }
    CReceiverListener* Sender() const { return sender_; }
    std::int32_t LastCheck() const { return lastCheck_; }
    std::int16_t TestResult() const { return testResult_; }
    // The antenna path found for the path name, or -1.
    std::int32_t PathLookup() const { return pathLookup_; }
    std::uint8_t Deferred() const { return deferred_; }
    std::uint32_t EntryCount() const { return entryCount_; }
    std::uint32_t EntryBytes() const { return writePosition_; }

private:
    template <typename V>
    static std::uint32_t slotOf(V value) {
        if constexpr (sizeof(V) == 2) {
            return static_cast<std::uint16_t>(value);
        } else {
            return static_cast<std::uint32_t>(value);
        }
    }
    template <typename V>
    const V* slotAs(std::int16_t number) const {
        if constexpr (sizeof(V) == 2) {
            return &slots16_[static_cast<std::size_t>(number)];
        } else {
            return reinterpret_cast<const V*>(&slots_[static_cast<std::size_t>(number)]);
        }
    }
    bool present(std::int16_t number) const;
    void markPresent(std::int16_t number);
    void keep(std::int16_t number, std::uint32_t value);
    const std::int16_t* presentSlot16(std::int16_t number) const;
    const std::uint32_t* presentSlot32(std::int16_t number) const;
    // Keeps a device-only answer as the last check; a refusal writes the
    // error whatever error there was.
    std::int32_t noteDeviceOnly(std::int32_t answer);
    // The same, keeping the value when it was accepted.
    std::int32_t keepDeviceOnly(std::int32_t answer, std::int16_t number, std::uint32_t value);
    std::int32_t refuseWith(std::int32_t answer);
    bool hasError() const { return error_.errorIndex != 0; }
    // Room for an entry of `length` bytes; a full buffer refuses the
    // whole record.
    bool makeRoom(std::uint16_t length);
    RequestEntry* append(std::uint16_t length, std::int16_t number, std::int16_t index);
    std::int32_t setMarked(std::int16_t value, bool infinite, std::int16_t mark, std::int16_t number);
    const std::int16_t* getMarked(std::uint8_t* infinite, std::int16_t mark, std::int16_t number) const;
    std::int32_t queueIndexed(std::int16_t value, std::int16_t number, std::int16_t index, bool checkIndex) {
        return QueueIndexed16(value, number, index, checkIndex);
    }
    std::int32_t queueIndexed(std::uint32_t value, std::int16_t number, std::int16_t index, bool checkIndex) {
        return QueueIndexed32(value, number, index, checkIndex);
    }
    // Checks and queues an element of 16 or 32 bits.
    template <typename T>
    std::int32_t checkAndQueue(T value, std::int16_t number, std::int16_t index, bool checkIndex);
    template <typename T>
    const T* entryValue(std::int16_t number, std::int16_t index) const {
        const RequestEntry* entry = findEntry(number, index);
        if (entry == nullptr) return nullptr;
        if constexpr (sizeof(T) == 2) {
            return &entry->value16;
        } else {
            return &entry->value32;
        }
    }
    const RequestEntry* findEntry(std::int16_t number, std::int16_t index) const;
    const char* textEntry(std::int16_t number, std::int16_t index) const;

    void applyValue(CReceiverListener& target, std::int16_t number);
    void applyEntry(CReceiverListener& target, RequestEntry& entry);
    void applyMemoryEntry(CReceiverListener& target, const RequestEntry& entry);

    StatusRecord error_{};
    CReceiverListener* sender_ = nullptr;
    CReceiverListener* target_ = nullptr;
    CDevice* device_ = nullptr;
    std::int32_t lastCheck_ = 0;
    std::int16_t testResult_ = 0;
    std::int32_t pathLookup_ = -1;
    std::int16_t memoryGroup_ = kNoMemoryGroup;
    std::array<char, kRequestTextBytes> pathName_{};
    std::uint8_t deferred_ = 0;
    std::array<std::uint32_t, (kRequestNumbers + 31) / 32> presence_{};
    std::array<std::uint32_t, kRequestNumbers> slots_{};
    // The low half of every slot, for the readers of 16-bit values.
    std::array<std::int16_t, kRequestNumbers> slots16_{};
    std::uint32_t entryCount_ = 0;
    std::array<RequestEntry, kRequestEntryBytes / 8> entries_{};
    std::uint32_t replayPosition_ = 0;
    std::uint32_t writePosition_ = 0;  // bytes of the entry buffer in use
};

}  // namespace receiver
