#pragma once
// The receiver object CDevice: the one instance through which every part
// of the system reads and changes the 193 receiver parameters. It is an
// active object served by the receiver's event-loop process, and it
// implements the receiver listener interface with typed setters over the
// parameter store: a setter checks the value against the limit table,
// stores it, and passes the operation on to every other registered
// listener. Getters read the store directly in the receiver object's
// process and by a synchronous request from any other.
//
// Around that interface it owns the state of the receiver as a whole: the
// limit table, the suppressed ranges, the link to the UDP trace sender,
// the memory-scan flags, the ring of status messages waiting for the front
// panel, and the display-refresh timer.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "paramdb/store/drain_event.h"
#include "receiver/device/device_request.h"
#include "receiver/device/getters/getter_tables.h"
#include "receiver/device/limit_accessors.h"
#include "receiver/device/limit_table.h"
#include "receiver/device/remote_control_links.h"
#include "receiver/device/setters/setter_groups.h"
#include "receiver/device/suppress_table.h"
#include "receiver/device_only/device_base.h"
#include "receiver/listener/application_listener.h"
#include "receiver/modes/mode_control.h"
#include "receiver/request/param_request.h"
#include "receiver/runtime/timer_service.h"

namespace receiver {

inline constexpr std::size_t kMemoryChannels = 1000;

struct ChangedElement;
inline constexpr std::size_t kStatusRingEntries = 10;
inline constexpr std::uint32_t kDeviceTickUs = 30'000'000;

class CDevice : public CDeviceBase {
public:
    // Constructed unattached, with an empty limit table and no timer.
    CDevice();
    // Deletes the trace sender it made.
    ~CDevice() override;

    // ---- Active object ----
    // Serves the receiver object's messages (0xE0000 to 0xE0008); answers
    // 0, leaving the message untouched, for any other number.
    std::int32_t HandleSignal(CGenericMessage* message) override;
    // Starts the display-refresh timer.
    void OnAttach(ose::PROCESS owner) override;
    void SetOwner(std::uintptr_t) override {}

    // ---- The 202 interface operations ----
#define DEVICE_DECLARE_OPERATION(Return, Name, Arguments) Return Name Arguments override;
    RECEIVER_LISTENER_OPERATIONS(DEVICE_DECLARE_OPERATION)
#undef DEVICE_DECLARE_OPERATION

    // ---- Silent stores: checked and stored, no listener told ----
#define DEVICE_DECLARE_STORE_16(Name, Parameter) void Name(std::int16_t value);
#define DEVICE_DECLARE_STORE_32(Name, Parameter, Type) void Name(Type value);
#define DEVICE_DECLARE_STORE_16_ELEMENT(Name, Parameter) void Name(std::int16_t value, std::int16_t element);
#define DEVICE_DECLARE_STORE_TEXT(Name, Parameter, Bytes) void Name(const char* text);
#define DEVICE_DECLARE_STORE_TEXT_ELEMENT(Name, Parameter, Bytes) void Name(const char* text, std::int16_t element);
#define DEVICE_DECLARE_STORE_ARRAY(Name, Parameter) \
    void Name(const std::int32_t* values, std::int16_t first, std::int16_t count);
    DEVICE_STORES_16(DEVICE_DECLARE_STORE_16)
    DEVICE_STORES_16_SHOWN(DEVICE_DECLARE_STORE_16)
    DEVICE_STORES_32(DEVICE_DECLARE_STORE_32)
    DEVICE_STORES_16_ELEMENT(DEVICE_DECLARE_STORE_16_ELEMENT)
    DEVICE_STORES_16_ELEMENT_SHOWN(DEVICE_DECLARE_STORE_16_ELEMENT)
    DEVICE_STORES_TEXT(DEVICE_DECLARE_STORE_TEXT)
    DEVICE_STORES_TEXT_SHOWN(DEVICE_DECLARE_STORE_TEXT)
    DEVICE_STORES_TEXT_ELEMENT(DEVICE_DECLARE_STORE_TEXT_ELEMENT)
    DEVICE_STORES_ARRAY(DEVICE_DECLARE_STORE_ARRAY)
    // Module types 12 and 13 share the label of element 7.
    void StoreModuleLabels(const char* text, std::int16_t moduleType);
#undef DEVICE_DECLARE_STORE_16
#undef DEVICE_DECLARE_STORE_32
#undef DEVICE_DECLARE_STORE_16_ELEMENT
#undef DEVICE_DECLARE_STORE_TEXT
#undef DEVICE_DECLARE_STORE_TEXT_ELEMENT
#undef DEVICE_DECLARE_STORE_ARRAY

    // ---- Getters ----
#define DEVICE_DECLARE_GET_16(Name, Parameter) std::int32_t Name() const;
#define DEVICE_DECLARE_GET_32(Name, Parameter, Type) Type Name() const;
#define DEVICE_DECLARE_GET_16_ELEMENT(Name, Parameter) \
    std::int32_t Name(std::int16_t element, StatusRecord* status) const;
#define DEVICE_DECLARE_GET_32_ELEMENT(Name, Parameter, Type) \
    Type Name(std::int16_t element, StatusRecord* status) const;
#define DEVICE_DECLARE_GET_OCTET(Name, Parameter) std::int32_t Name(std::int16_t element) const;
#define DEVICE_DECLARE_GET_TEXT_ELEMENT(Name, Parameter, Bytes) \
    void Name(char* destination, std::int16_t element, StatusRecord* status) const;
#define DEVICE_DECLARE_GET_TEXT(Name, Parameter, Bytes) void Name(char* destination) const;
    DEVICE_GETTERS_16(DEVICE_DECLARE_GET_16)
    DEVICE_GETTERS_32(DEVICE_DECLARE_GET_32)
    DEVICE_GETTERS_16_ELEMENT(DEVICE_DECLARE_GET_16_ELEMENT)
    DEVICE_GETTERS_32_ELEMENT(DEVICE_DECLARE_GET_32_ELEMENT)
    DEVICE_GETTERS_OCTET(DEVICE_DECLARE_GET_OCTET)
    DEVICE_GETTERS_TEXT_ELEMENT(DEVICE_DECLARE_GET_TEXT_ELEMENT)
    DEVICE_GETTERS_TEXT(DEVICE_DECLARE_GET_TEXT)
    // Markers kept beside a value: 1 without the marker (attribute byte
    // 0), 0 with it (16). The hold times' marker switches the scan's stop
    // control off; the measurement time's selects the default average
    // time; the span index's marks the span as not in force.
    std::int32_t GetSpanFlag() const;
    std::int32_t GetFscanControl() const;
    std::int32_t GetMscanControl() const;
    std::int32_t GetMeasureTimeFlag() const;
    // The measurement time in us, or 200000 while it carries its marker.
    std::int32_t GetAverageTime() const;
    // 1 while the test limits are marked available (SetTestLimitsValid), else 0.
    std::int32_t GetTestLimitsValid() const;
    // A scan's count; the flag, when given, tells the infinite count 1001.
    std::int32_t GetFscanCount(std::uint8_t* infinite) const;
    std::int32_t GetMscanCount(std::uint8_t* infinite) const;
    std::int32_t GetDscanCount(std::uint8_t* infinite) const;
    // A dwell time as stored; the flag, when given, tells its infinite mark.
    std::int32_t GetFscanDwell(std::uint8_t* infinite) const;
    std::int32_t GetMscanDwell(std::uint8_t* infinite) const;
    // Non-zero while the front panel shows the remote screen.
    std::int32_t IsModeBusy() const;
    // The lock state of a front-panel menu, as GetMenuLockState tells it.
    std::int32_t IsMenuLocked(std::int16_t menu, StatusRecord* status) const;
    // The states of module types 0 up to states.size() - 1 (at most the
    // 20 there are) in one read, where GetModuleStatus reads one at a time.
    void GetModuleStatuses(std::span<std::int16_t> states) const;
    // Gives antenna paths 1 up to the highest their reset names, through
    // SetAntennaNames so every listener hears (a name another path holds
    // is not taken); path 0 keeps its name.
    void ResetAntennaNames();
    // Reads elements of a parameter's reset value into `value`; with a
    // status address, writes there the code of the first element's
    // attribute byte. Answers the store's answer.
    std::int16_t GetResetValue(std::int16_t parameter, void* value, std::uint16_t bytes, std::int16_t* status,
                               std::int16_t first, std::int16_t count) const;
#undef DEVICE_DECLARE_GET_16
#undef DEVICE_DECLARE_GET_32
#undef DEVICE_DECLARE_GET_16_ELEMENT
#undef DEVICE_DECLARE_GET_32_ELEMENT
#undef DEVICE_DECLARE_GET_OCTET
#undef DEVICE_DECLARE_GET_TEXT_ELEMENT
#undef DEVICE_DECLARE_GET_TEXT

    // ---- Limit table ----
    // Builds the limit table and the rest of the start-up state: the
    // trace sender with its demodulation names, the memory-scan flags and
    // the suppressed ranges from the store. Called once, when the store
    // has completed its start-up.
    void Init();
    bool IsInitialised() const { return initialised_ != 0; }
    // The lower limit for selector 0, the upper one otherwise.
    std::int64_t GetLimit(std::int16_t parameter, std::int32_t selector) const;
    // 0 accepted, 1 above the upper limit, -1 below the lower limit, -2
    // the element index is negative or not below the element count. The
    // value (none: only the index is checked) is read in the parameter's
    // kind; a value error is reported before an index error.
    std::int32_t CheckRange(std::int16_t parameter, const void* value, std::int16_t element) const;
    std::int32_t GetKind(std::int16_t parameter) const;
    std::uint32_t GetElementSize(std::int16_t parameter) const;
    std::uint32_t GetElementCount(std::int16_t parameter) const;
    // The same three as the parameter store has them.
    static std::int32_t QueryKind(std::int16_t parameter);
    static std::uint32_t QueryElementSize(std::int16_t parameter);
    static std::uint32_t QueryElementCount(std::int16_t parameter);
#define DEVICE_DECLARE_LIMIT_ACCESSORS(Name, Parameter, Bits, Type) \
    Type GetMin##Name() const;                                      \
    Type GetMax##Name() const;
    DEVICE_LIMIT_ACCESSORS(DEVICE_DECLARE_LIMIT_ACCESSORS)
#undef DEVICE_DECLARE_LIMIT_ACCESSORS

    // ---- Listeners and remote sessions ----
    // Puts the receiver application into slot 0; answers -1 when the slot
    // is taken.
    std::int32_t SetMainListener(ApplicationListener* application);
    // Makes, enters and starts a session for a new remote connection, from
    // any process; answers its slot, or -1 (before the store has completed
    // its start-up, with every session slot taken, or for a kind the
    // session factory does not know).
    std::int32_t AcceptConnection(std::uint32_t kind, const std::array<std::uint32_t, 6>& arguments);
    // The same in the receiver object's process.
    std::int32_t AddSession(std::uint32_t kind, const std::array<std::uint32_t, 6>& arguments);
    // Removes a session, from any process; from another one the removal
    // is posted and not confirmed.
    void ReleaseSession(std::int32_t slot);
    // The same in the receiver object's process; answers -1 for an empty
    // slot.
    std::int32_t RemoveSession(std::int32_t slot);

    // ---- Work for other processes ----
    // Applies a request record as a whole in the receiver object's
    // process: from any other process (inOwnerProcess 0, how every caller
    // calls it) the record travels there as SIG_APPLY_REQUEST while the
    // caller waits. The receiver application may refuse the record, and a
    // record with a file command is refused while the file store is busy
    // with one; the refusal is the record's error and nothing is applied.
    // The record is a message (NewMessage) of its owner.
    void ApplyRequest(CParamRequest* request, std::uint8_t inOwnerProcess = 0);
    // Audio blocks and list-scan results go to the trace sender alone.
    void SendAudio(std::int32_t mode, std::int32_t sampleSize, const std::uint8_t* data, std::uint32_t bytes);
    void SendListResult(std::int32_t count, const std::int16_t* levels);
    void EndListResult();
    // A copy of the suppressed-range table, made in the receiver object's
    // process; the caller deletes it.
    CSuppressTable* CopySuppressTable();
    // A copy of the trace sender's destinations (byte 217 set without a
    // trace sender); the caller deletes it.
    CUdpTraceTable* RequestTraceDestinations();
    // Has the store show at once every value that waits for its refresh
    // (unless the remote screen stands, which shows no change), from any
    // other process, which waits: a client told that its settings are
    // made finds the panel showing them, and the panel's next edit starts
    // from them.
    void ShowPendingNow();

    // ---- Timers, status messages, memory-scan flags ----
    // Every refresh period: has the store save and show each parameter
    // whose countdown runs out (every pending one with `force`), keeps the
    // remote activity indicator, and lets the remote sessions and the
    // trace sender pass on what they have collected.
    void RefreshTick(std::uint8_t force);
    void StartRefreshTimer();
    void StopRefreshTimer();
    TimerHandle DeviceTimer() const { return deviceTimer_; }
    // Hands the stored default trace destination to the trace sender (with
    // the expansion RAM fitted) and starts the 30-second device tick.
    void RestoreTraceDestination();
    // Destination 0 from the stored parameters, once the expansion RAM
    // that keeps the destinations has been found.
    void RestoreDefaultTraceDestination();
    // Queues a status record for the front panel; a record equal to one
    // that waits is dropped, as is a tenth waiting record.
    void PushStatus(const StatusRecord& status);
    // Shows the oldest waiting status record, if any.
    void ShowStatusMessage();
    std::uint8_t MemoryScanFlag(std::size_t channel) const { return memoryScanFlags_[channel]; }
    CUdpTraceSender* TraceSender() const { return traceSender_.get(); }
    CModeControl& ModeControl() { return modeControl_; }
    const CSuppressTable& SuppressTable() const { return suppressTable_; }

    // ---- The parameter store's drains ----
    // Points the value drain of every parameter at OnParameterChanged and
    // the check drain of 26 parameters at CheckParameter.
    static void RegisterDrains();
    // Takes the store's start-up-complete event with OnStartupComplete.
    static void RegisterStartupDrain();
    // Value drain, the change dispatcher: passes a front-panel change of
    // every changed element on to every listener, with its follow-up work.
    // Answers the store's answer to the read of the changed elements.
    static std::int16_t OnParameterChanged(std::int16_t parameter, const paramdb::DrainEvent* event);
    // Check drain: asks the receiver application whether the receiver
    // can take the proposed value and answers the store within the call
    // with the value to keep; a refusal keeps the current value and shows
    // the reason as the notice text. Answers what the store answered.
    static std::int16_t CheckParameter(std::int16_t parameter, const paramdb::DrainEvent* event);
    // Start-up-complete drain: initialises the current receiver object and
    // tells the receiver application; answers 0.
    static std::int16_t OnStartupComplete(std::int16_t instance, const paramdb::DrainEvent* event);

private:
    // Checks and stores one element (or the run of `count` elements) of
    // a parameter; a store-only change starts the parameter's refresh
    // countdown. Answers whether the store took the change.
    bool storeChecked(std::int16_t parameter, const void* value, std::int16_t element, std::uint16_t bytes,
                      std::uint8_t flags, std::uint16_t count = 1);
    template <typename V>
    bool storeValue(std::int16_t parameter, V value, std::int16_t element, std::uint8_t flags) {
        return storeChecked(parameter, &value, element, sizeof value, flags);
    }
    bool storeText(std::int16_t parameter, const char* text, std::int16_t element, std::uint16_t bytes,
                   std::uint8_t flags) {
        return storeChecked(parameter, text, element, bytes, flags);
    }
    void storeArray(std::int16_t parameter, const std::int32_t* values, std::int16_t first, std::int16_t count);
    // Sets the attribute byte of a parameter (stored, saved and shown),
    // leaving its value; answers whether the store took it.
    bool storeAttribute(std::int16_t parameter, std::uint8_t attribute);
    // The switches that set an attribute instead of a value: `whenOff`
    // for switch 0, else 0.
    bool switchAttribute(std::int16_t parameter, std::int16_t on, std::uint8_t whenOff);
    // Stores a dwell time, or its infinite mark for mode byte 1.
    bool storeDwell(std::int16_t parameter, std::int16_t value, const std::uint8_t* mode);
    // Enters a new bound of a suppressed range into the working table and
    // stores the count of ranges.
    void setSuppressBound(std::int16_t parameter, std::uint32_t value, std::int16_t element);
    // Keeps the scan's run state in step with a new direction.
    bool setScanDirection(std::int16_t runParameter, std::int16_t direction,
                          std::int32_t (CDeviceBase::*setDirection)(std::int16_t));

    // Reads `count` elements of a parameter from `first` on into `result`
    // (zeroed first, so a read the store refuses leaves zeros).
    void readElements(std::int16_t parameter, std::int16_t first, std::int16_t count, void* result,
                      std::uint16_t bytes) const;
    void readElement(std::int16_t parameter, std::int16_t element, void* result, std::uint16_t bytes) const {
        readElements(parameter, element, 1, result, bytes);
    }
    // The same with the index check of a status record, when one is given:
    // a bad index fills it with {35, 0, 0} and reads nothing.
    bool readCheckedElement(std::int16_t parameter, std::int16_t element, StatusRecord* status, void* result,
                            std::uint16_t bytes) const;
    template <typename T>
    T readValue(std::int16_t parameter, std::int16_t element = 0) const {
        T value{};
        readElement(parameter, element, &value, sizeof value);
        return value;
    }
    void answerParameterRequest(CGenericMessage* message) const;
    void dispatchChange(std::int16_t parameter, const ChangedElement& changed);
    void runPanelSelftest(std::int16_t value);
    void storeToMemory(std::int16_t channel);
    void noteSerialChange(std::int16_t parameter);
    void checkSerialSettings(std::int16_t check);
    std::int16_t checkProposedValue(std::int16_t parameter, const paramdb::DrainEvent& event);
    // Puts a proposed front-panel value into the check request.
    void putProposedValue(std::int16_t parameter, std::uint32_t value);
    // Reads element 0 of a parameter with its attribute byte; answers the
    // byte's code (0 for a byte without one).
    std::int16_t readAttributeCode(std::int16_t parameter, void* value, std::uint16_t bytes) const;
    std::int32_t markerSwitchOf(std::int16_t parameter) const;
    std::int32_t countWithFlag(std::int16_t parameter, std::uint8_t* infinite) const;
    std::int32_t dwellWithFlag(std::int16_t parameter, std::uint8_t* infinite) const;
    // The current memory channel for the channel code -2, else the channel.
    std::int16_t currentChannelFor(std::int16_t channel) const;

    void ensureRefreshTimer();
    void startDeviceTimer(TimerHandle* handle, std::uint32_t periodUs, TimerMode mode, ose::SIGSELECT number);
    void fillLimitTable();
    void loadStartupState();
    bool inOwnerProcess() const;

    TimerHandle deviceTimer_ = kNoTimer;
    bool refreshWanted_ = false;
    std::unique_ptr<CUdpTraceSender> traceSender_;
    CModeControl modeControl_{*this};
    // Set once the start-up screen's time is over (the single device tick).
    bool startupScreenOver_ = false;
    std::array<ParameterDescriptor, kReceiverParameterCount> limits_{};
    std::uint8_t initialised_ = 0;
    std::array<std::uint8_t, kMemoryChannels> memoryScanFlags_{};
    CSuppressTable suppressTable_;
    std::array<StatusRecord, kStatusRingEntries> statusRing_{};
    std::int32_t ringRead_ = 0;
    std::int32_t ringWrite_ = 0;
    std::uint8_t messageShown_ = 0;
    CParamRequest checkRequest_;
    std::uint8_t serialSettingsChanged_ = 0;
    std::uint8_t serialModeChanged_ = 0;
};

// The receiver object that the drains, the request records and the remote
// sessions reach; null until the start process makes one current.
CDevice* CurrentDevice();
void SetCurrentDevice(CDevice* device);

// The lowest channel above `channel` (-1: from channel 0 on) activated for
// the memory scan, or -1.
std::int16_t FindNextMemoryChannel(const CDevice& device, std::int16_t channel);
// The highest channel below `channel` (-1: from channel 999 down)
// activated for the memory scan, or -1.
std::int16_t FindPreviousMemoryChannel(const CDevice& device, std::int16_t channel);

// The text a status record shows: its user text cut to 39 characters,
// with the frequency in whole MHz where the text names one and leaves
// room for it, in upper case, ended by zeros.
std::array<char, 40> StatusMessageText(const StatusRecord& status);

// Copies a status record into `destination`, when there is one; answers
// the destination.
StatusRecord* CopyStatusRecord(StatusRecord* destination, const StatusRecord& source);

// Writes out what is pending for the non-volatile parameter memory.
void FlushNonvolatile();

}  // namespace receiver
