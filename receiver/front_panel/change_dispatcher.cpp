// The change dispatcher: the value drain of every receiver parameter. The
// parameter store calls it after it has stored a front-panel change; it
// passes the change on to every listener (the receiver application and
// the remote sessions) with the receiver object as sender, and does the
// extra work some parameters need. It never calls the receiver object's
// own setter to pass a change on, so the store is not written again; where
// it stores a derived value it uses a setter that stores without telling
// the drain, so it is never re-entered by its own work.

#include <cstring>
#include <type_traits>
#include <vector>

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/device/device_utilities.h"
#include "receiver/device/setters/store_flags.h"
#include "receiver/front_panel/change_forwards.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

// One changed element as the dispatcher hands it on.
struct ChangedElement {
    const std::uint8_t* data;
    std::int16_t index;
    std::int16_t attributeCode;

    template <typename V>
    V as() const {
        if constexpr (std::is_same_v<V, const char*>) {
            return reinterpret_cast<const char*>(data);
        } else {
            V value{};
            std::memcpy(&value, data, sizeof value);
            return value;
        }
    }
    std::int16_t value16() const { return as<std::int16_t>(); }
    std::uint32_t value32() const { return as<std::uint32_t>(); }
};

namespace {

constexpr std::int16_t kMarkerCode = 4;
constexpr std::int16_t kActivatedForScan = 3;
constexpr std::int16_t kNotGiven = -1;
constexpr std::int16_t kNoFreeChannel = -2;
constexpr StatusRecord kMemoryIndexTooHigh{36, 18, 0};
constexpr StatusRecord kPowerDownRequired{0, 76, 0};

namespace ScanKind {
constexpr std::int16_t memory = 1;
constexpr std::int16_t frequency = 2;
constexpr std::int16_t digital = 3;
}  // namespace ScanKind

template <typename V>
void forward(void (CReceiverListener::*operation)(V, CReceiverListener*), const ChangedElement& changed,
             CDevice& device) {
    NotifyAllListeners(operation, changed.as<V>(), &device);
}

template <typename V>
void forward(void (CReceiverListener::*operation)(V, std::int16_t, CReceiverListener*), const ChangedElement& changed,
             CDevice& device) {
    NotifyAllListeners(operation, changed.as<V>(), changed.index, &device);
}

// The mode byte is the infinite flag as the getters report it for the
// stored value.
void forwardWithMode(void (CReceiverListener::*operation)(std::int16_t, std::uint8_t*, CReceiverListener*),
                     std::int32_t (CDevice::*readFlag)(std::uint8_t*) const, const ChangedElement& changed,
                     CDevice& device) {
    std::uint8_t infinite = 0;
    (device.*readFlag)(&infinite);
    NotifyAllListeners(operation, changed.value16(), &infinite, &device);
}

// A marked value: its companion switch is 0 with the marker, else 1.
template <typename V>
void forwardMarked(void (CReceiverListener::*operation)(V, CReceiverListener*),
                   void (CReceiverListener::*companion)(std::int16_t, CReceiverListener*),
                   const ChangedElement& changed, CDevice& device) {
    forward(operation, changed, device);
    NotifyAllListeners(companion, static_cast<std::int16_t>(changed.attributeCode == kMarkerCode ? 0 : 1), &device);
}

}  // namespace

std::int16_t CDevice::OnParameterChanged(std::int16_t parameter, const paramdb::DrainEvent* event) {
    CDevice* device = CurrentDevice();
    if (event->last < event->first) return kernel::kHandedBack;
    // Every changed element is read, each with its own value.
    const std::uint16_t count = static_cast<std::uint16_t>(event->last - event->first + 1);
    std::vector<std::uint8_t> values(std::size_t{count} * event->elementSize);
    std::vector<std::uint8_t> attributes(count);
    paramdb::ValueDescriptor read{event->first, count, attributes.data(), values.data(),
                                  static_cast<std::uint16_t>(values.size()), 0};
    const kernel::Result answer = paramdb::userbase_getValue(parameter, kernel::argumentOf(&read));
    if (answer != kernel::kHandedBack || device == nullptr) return answer;
    for (std::uint16_t i = 0; i < count; ++i) {
        const ChangedElement changed{values.data() + std::size_t{i} * event->elementSize,
                                     static_cast<std::int16_t>(event->first + i),
                                     AttributeCodeOf(attributes[i]).value_or(0)};
        device->dispatchChange(parameter, changed);
    }
    return answer;
}

void CDevice::dispatchChange(std::int16_t parameter, const ChangedElement& changed) {
    noteSerialChange(parameter);
    switch (parameter) {
#define CHANGE_FORWARD_CASE(Operation, Parameter)                  \
    case Parameter:                                                \
        forward(&CReceiverListener::Operation, changed, *this);    \
        break;
        CHANGE_FORWARDS(CHANGE_FORWARD_CASE)
#undef CHANGE_FORWARD_CASE
        case PAR_FSCAN_DWELL:
            forwardWithMode(&CReceiverListener::SetFscanDwell, &CDevice::GetFscanDwell, changed, *this);
            break;
        case PAR_MSCAN_DWELL:
            forwardWithMode(&CReceiverListener::SetMscanDwell, &CDevice::GetMscanDwell, changed, *this);
            break;
        case PAR_FSCAN_COUNT:
            forwardWithMode(&CReceiverListener::SetFscanCount, &CDevice::GetFscanCount, changed, *this);
            break;
        case PAR_MSCAN_COUNT:
            forwardWithMode(&CReceiverListener::SetMscanCount, &CDevice::GetMscanCount, changed, *this);
            break;
        case PAR_DSCAN_COUNT:
            forwardWithMode(&CReceiverListener::SetDscanCount, &CDevice::GetDscanCount, changed, *this);
            break;
        case PAR_MENU_AUTO_RETURN:
            if (changed.value16() != 0) modeControl_.PanelUnlocked(startupScreenOver_);
            break;
        case PAR_MENU_SELECTION:
            modeControl_.ApplyMenu(changed.value16());
            break;
        case PAR_MESSAGE_ACKNOWLEDGE:
            ShowStatusMessage();
            break;
        case PAR_SELFTEST:
            runPanelSelftest(changed.value16());
            break;
        case PAR_FREQUENCY:
            forward(&CReceiverListener::SetFrequency, changed, *this);
            if (traceSender_ != nullptr) traceSender_->OnFrequencyChange(changed.value32());
            break;
        case PAR_MEMORY_STORE:
            storeToMemory(changed.value16());
            break;
        case PAR_MEMORY_RECALL:
            for (ListenerIterator it = FirstListener(GetListenerTable()); it != 0;) {
                CReceiverListener* listener = NextListener(GetListenerTable(), it);
                listener->SetMemoryRecall(static_cast<std::int16_t>(GetMemoryChannel()), this);
            }
            break;
        case PAR_MEMORY_STATE:
            memoryScanFlags_[static_cast<std::size_t>(changed.index)] =
                changed.value16() == kActivatedForScan ? 1 : 0;
            forward(&CReceiverListener::SetMemoryState, changed, *this);
            break;
        case PAR_FSCAN_RUN:
            modeControl_.UpdateScanState(ScanKind::frequency, changed.value16());
            break;
        case PAR_MSCAN_RUN:
            modeControl_.UpdateScanState(ScanKind::memory, changed.value16());
            break;
        case PAR_DSCAN_RUN:
            modeControl_.UpdateScanState(ScanKind::digital, changed.value16());
            break;
        case PAR_SUPPRESS_COMMAND:
            SetSuppressCommand(changed.value16(), this);
            break;
        case PAR_FSCAN_START:
            if (GetFscanStop() < changed.value32()) SetFscanStop(changed.value32(), this);
            forward(&CReceiverListener::SetFscanStart, changed, *this);
            break;
        case PAR_FSCAN_STOP:
            if (GetFscanStart() > changed.value32()) SetFscanStart(changed.value32(), this);
            forward(&CReceiverListener::SetFscanStop, changed, *this);
            break;
        case PAR_FSCAN_HOLD_TIME:
            forwardMarked(&CReceiverListener::SetFscanHoldTime, &CReceiverListener::SetFscanControl, changed, *this);
            break;
        case PAR_MSCAN_HOLD_TIME:
            forwardMarked(&CReceiverListener::SetMscanHoldTime, &CReceiverListener::SetMscanControl, changed, *this);
            break;
        case PAR_MEASURE_TIME:
            forwardMarked(&CReceiverListener::SetMeasureTime, &CReceiverListener::SetAverageTime, changed, *this);
            break;
        case PAR_SUPPRESS_START:
            StoreSuppressCount(static_cast<std::int16_t>(
                suppressTable_.Add(changed.index, changed.value32(), GetSuppressStop(changed.index, nullptr))));
            forward(&CReceiverListener::SetSuppressStart, changed, *this);
            break;
        case PAR_SUPPRESS_STOP:
            StoreSuppressCount(static_cast<std::int16_t>(
                suppressTable_.Add(changed.index, GetSuppressStart(changed.index, nullptr), changed.value32())));
            forward(&CReceiverListener::SetSuppressStop, changed, *this);
            break;
        case PAR_MEMORY_COMMAND: {
            const auto channel = static_cast<std::int16_t>(GetMemoryChannel());
            SetMemoryRangeFrom(changed.value16() == 2 ? kNotGiven : channel, this);
            SetMemoryRangeTo(channel, this);
            forward(&CReceiverListener::SetMemoryCommand, changed, *this);
            break;
        }
        case PAR_ANTENNA_NAMES: {
            std::int16_t result = 0;
            NotifyAllListeners(&CReceiverListener::SetAntennaNames, changed.as<const char*>(), changed.index,
                               static_cast<CReceiverListener*>(this), &result);
            break;
        }
        case PAR_RESET:
            SetReset(changed.value16(), this);
            break;
        case PAR_TEST_START: {
            std::int16_t result = 0;
            NotifyAllListeners(&CReceiverListener::SetTestStart, std::int16_t{1}, static_cast<CReceiverListener*>(this),
                               &result);
            break;
        }
        case PAR_SERIAL_SETTINGS_CHECK:
            checkSerialSettings(changed.value16());
            break;
        default:
            // Stored by the parameter store; nothing else to do.
            break;
    }
}

// The panel's test runs and ends as a remote one does: the settings the
// test put on come back, and the panel sees the parameter at 0 again, so
// the receiver is never left in the built-in test state.
void CDevice::runPanelSelftest(std::int16_t value) {
    std::int16_t result = 0;
    NotifyAllListeners(&CReceiverListener::SetSelftest, value, std::int16_t{1}, static_cast<CReceiverListener*>(this),
                       &result);
    if (value == 0) return;
    NotifyAllListeners(&CReceiverListener::SetSelftest, std::int16_t{0}, std::int16_t{1},
                       static_cast<CReceiverListener*>(this), &result);
    storeValue(PAR_SELFTEST, std::int16_t{0}, 0, kStoreOnly);
}

// The save mode tells the listeners which memory operation follows; modes
// 1 and 3 save into the next free channel, 0 and 2 into the current one.
void CDevice::storeToMemory(std::int16_t channel) {
    static constexpr std::array<std::int16_t, 4> kOperationOfMode{-2, -3, -4, -5};
    const std::int32_t mode = GetMemorySaveMode();
    const bool nextFree = mode == 1 || mode == 3;
    if (mode >= 0 && mode < 4) SetMemoryRangeTo(kOperationOfMode[static_cast<std::size_t>(mode)], this);
    std::int16_t target = channel;
    if (target == kNotGiven) {
        target = nextFree ? FindFreeMemoryChannel() : static_cast<std::int16_t>(GetMemoryChannel());
        if (target == kNoFreeChannel) {
            ReportStatus(kMemoryIndexTooHigh, this, nullptr);
            return;
        }
    }
    SetMemoryChannel(target, this);
    NotifyAllListeners(&CReceiverListener::SetMemoryStore, target, static_cast<CReceiverListener*>(this));
}

// A serial setting or the serial mode changed on the front panel; the
// change itself is passed on as it is.
void CDevice::noteSerialChange(std::int16_t parameter) {
    switch (parameter) {
        case PAR_SERIAL_BAUD:
        case PAR_SERIAL_BITS:
        case PAR_SERIAL_STOP_BITS:
        case PAR_SERIAL_PARITY:
        case PAR_SERIAL_HANDSHAKE:
            serialSettingsChanged_ = 1;
            break;
        case PAR_SERIAL_MODE:
            serialModeChanged_ = 1;
            break;
        default:
            break;
    }
}

// New serial settings take effect at the next power-up: the front panel
// says so while any setting is new; a new serial mode is told once.
void CDevice::checkSerialSettings(std::int16_t check) {
    if (check == 0) {
        serialSettingsChanged_ = 0;
        return;
    }
    if (serialSettingsChanged_ != 0 || serialModeChanged_ != 0) ReportStatus(kPowerDownRequired, this, nullptr);
    serialModeChanged_ = 0;
}

}  // namespace receiver
