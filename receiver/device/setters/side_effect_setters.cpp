// The receiver object's setters that do more than store: they keep
// dependent parameters in step (the tuning context with the demodulation,
// the suppressed-range table with its bounds, a scan's run state with its
// direction), clean a name before storing it, switch attribute bytes
// instead of values, combine the measurement functions of every remote
// client, or only relay an operation.

#include <algorithm>
#include <array>
#include <cstring>

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/device/setters/store_flags.h"
#include "receiver/device/device_utilities.h"
#include "receiver/device_only/label_text.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr std::uint8_t kInfiniteDwellAttribute = 8;
constexpr std::uint8_t kMarkerAttribute = 16;
constexpr std::uint8_t kNotAvailableAttribute = 1;
constexpr std::size_t kAntennaNameLength = 13;
constexpr StatusRecord kSuppressIndexTooHigh{36, 20, 0};

enum SuppressCommand : std::int16_t { aroundFrequency = 0, tidy = 1, clearCurrent = 2, clearAll = 3 };
enum TraceSetting : std::int32_t { functions = 1, memoryScanRun = 2, frequencyScanRun = 3 };

}  // namespace

bool CDevice::storeAttribute(std::int16_t parameter, std::uint8_t attribute) {
    paramdb::ValueDescriptor change{0, paramdb::kAllElements, &attribute, nullptr, 0, kStoredSavedShown};
    return paramdb::userbase_changeValue(parameter, kernel::argumentOf(&change)) == kernel::kDone;
}

bool CDevice::switchAttribute(std::int16_t parameter, std::int16_t on, std::uint8_t whenOff) {
    return storeAttribute(parameter, on == 0 ? whenOff : 0);
}

// The tuning context of the new demodulation's group is in place (and the
// listeners have heard of its step) before they hear of the demodulation.
void CDevice::SetDemodulation(std::int16_t value, CReceiverListener* sender) {
    const std::int32_t old = GetDemodulation();
    if (!storeValue(PAR_DEMODULATION, value, 0, kStoreOnly)) return;
    SwitchTuningContext(*this, old, value);
    NotifyListenersExcept(sender, &CReceiverListener::SetDemodulation, value, sender);
}

// The trace sender hears of the frequency also when it was refused.
void CDevice::SetFrequency(std::uint32_t value, CReceiverListener* sender) {
    if (storeValue(PAR_FREQUENCY, value, 0, kStoreOnly)) {
        NotifyListenersExcept(sender, &CReceiverListener::SetFrequency, value, sender);
    }
    if (traceSender_ != nullptr) traceSender_->OnFrequencyChange(value);
}

void CDevice::setSuppressBound(std::int16_t parameter, std::uint32_t value, std::int16_t element) {
    const bool isStart = parameter == PAR_SUPPRESS_START;
    const std::uint32_t start = isStart ? value : GetSuppressStart(element, nullptr);
    const std::uint32_t stop = isStart ? GetSuppressStop(element, nullptr) : value;
    StoreSuppressCount(static_cast<std::int16_t>(suppressTable_.Add(static_cast<std::size_t>(element), start, stop)));
}

void CDevice::SetSuppressStart(std::uint32_t start, std::int16_t element, CReceiverListener* sender) {
    if (!storeValue(PAR_SUPPRESS_START, start, element, kStoreOnly)) return;
    setSuppressBound(PAR_SUPPRESS_START, start, element);
    NotifyListenersExcept(sender, &CReceiverListener::SetSuppressStart, start, element, sender);
}

void CDevice::SetSuppressStop(std::uint32_t stop, std::int16_t element, CReceiverListener* sender) {
    if (!storeValue(PAR_SUPPRESS_STOP, stop, element, kStoreOnly)) return;
    setSuppressBound(PAR_SUPPRESS_STOP, stop, element);
    NotifyListenersExcept(sender, &CReceiverListener::SetSuppressStop, stop, element, sender);
}

// A range around the tuned frequency starts at the lowest frequency at
// the most: below it the start would wrap to the top of the band and the
// range become a single frequency above the tuned one.
void CDevice::SetSuppressCommand(std::int16_t command, CReceiverListener* sender) {
    switch (command) {
        case aroundFrequency: {
            const std::int64_t frequency = GetFrequency();
            const std::int64_t halfWidth = GetBandwidth() / 2;
            const std::int32_t free = suppressTable_.FindFree();
            if (free < 0) {
                ReportStatus(kSuppressIndexTooHigh, sender, sender);
                return;
            }
            const auto element = static_cast<std::int16_t>(free);
            const std::int64_t start = std::max<std::int64_t>(frequency - halfWidth, GetMinFrequency());
            SetSuppressStart(static_cast<std::uint32_t>(start), element, sender);
            SetSuppressStop(static_cast<std::uint32_t>(frequency + halfWidth), element, sender);
            return;
        }
        case tidy:
            suppressTable_.Normalize();
            for (std::int32_t i = GetMinSuppressIndex(); i <= GetMaxSuppressIndex(); ++i) {
                const SuppressRange range = suppressTable_.entries[static_cast<std::size_t>(i)];
                SetSuppressStart(range.start, static_cast<std::int16_t>(i), sender);
                SetSuppressStop(range.stop, static_cast<std::int16_t>(i), sender);
            }
            return;
        case clearCurrent: {
            const auto element = static_cast<std::int16_t>(GetSuppressIndex());
            SetSuppressStart(0, element, sender);
            SetSuppressStop(0, element, sender);
            return;
        }
        case clearAll:
            if (GetSuppressCount() == 0) return;
            for (std::int32_t i = GetMinSuppressIndex(); i <= GetMaxSuppressIndex(); ++i) {
                SetSuppressStart(0, static_cast<std::int16_t>(i), sender);
                SetSuppressStop(0, static_cast<std::int16_t>(i), sender);
            }
            return;
        default:
            return;
    }
}

// The name is cut to 13 characters and cleaned; a name that an antenna
// path holds already (its own included) is refused with -1. The caller's
// text is left as it was.
void CDevice::SetAntennaNames(const char* text, std::int16_t element, CReceiverListener* sender,
                              std::int16_t* result) {
    std::array<char, kAntennaNameLength + 1> name{};
    std::strncpy(name.data(), text, kAntennaNameLength);
    SanitizeLabel(name.data(), name.size(), true);
    // The search cuts the blanks of the text it is given; the name is
    // stored with them.
    std::array<char, kAntennaNameLength + 1> sought = name;
    const bool taken = FindAntennaByName(*this, sought.data()) >= 0;
    if (result != nullptr) *result = taken ? -1 : 0;
    if (taken || !storeText(PAR_ANTENNA_NAMES, name.data(), element, name.size(), kStoreOnly)) return;
    std::int16_t scratch = 0;
    NotifyListenersExcept(sender, &CReceiverListener::SetAntennaNames, name.data(), element, sender, &scratch);
}

// An infinite dwell is the attribute 8; the time stays as it was.
bool CDevice::storeDwell(std::int16_t parameter, std::int16_t value, const std::uint8_t* mode) {
    const bool infinite = mode != nullptr && *mode == 1;
    const bool accepted = storeAttribute(parameter, infinite ? kInfiniteDwellAttribute : 0);
    return infinite ? accepted : accepted && storeValue(parameter, value, 0, kStoreOnly);
}

void CDevice::SetFscanDwell(std::int16_t value, std::uint8_t* mode, CReceiverListener* sender) {
    if (storeDwell(PAR_FSCAN_DWELL, value, mode)) {
        NotifyListenersExcept(sender, &CReceiverListener::SetFscanDwell, value, mode, sender);
    }
}

void CDevice::SetMscanDwell(std::int16_t value, std::uint8_t* mode, CReceiverListener* sender) {
    if (storeDwell(PAR_MSCAN_DWELL, value, mode)) {
        NotifyListenersExcept(sender, &CReceiverListener::SetMscanDwell, value, mode, sender);
    }
}

// ---- Attribute switches: the marker or the not-available byte ----

#define DEVICE_DEFINE_ATTRIBUTE_SWITCH(Name, Parameter, WhenOff)                                   \
    void CDevice::Name(std::int16_t on, CReceiverListener* sender) {                              \
        if (switchAttribute(Parameter, on, WhenOff)) {                                             \
            NotifyListenersExcept(sender, &CReceiverListener::Name, on, sender);                   \
        }                                                                                          \
    }
DEVICE_DEFINE_ATTRIBUTE_SWITCH(SetAverageTime, PAR_MEASURE_TIME, kMarkerAttribute)
DEVICE_DEFINE_ATTRIBUTE_SWITCH(SetFscanControl, PAR_FSCAN_HOLD_TIME, kMarkerAttribute)
DEVICE_DEFINE_ATTRIBUTE_SWITCH(SetMscanControl, PAR_MSCAN_HOLD_TIME, kMarkerAttribute)
DEVICE_DEFINE_ATTRIBUTE_SWITCH(SetTestLimitsValid, PAR_TEST_LIMITS, kNotAvailableAttribute)
DEVICE_DEFINE_ATTRIBUTE_SWITCH(SetBatteryTimeValid, PAR_BATTERY_TIME, kNotAvailableAttribute)
#undef DEVICE_DEFINE_ATTRIBUTE_SWITCH

// ---- Scan runs ----

// A run parameter that held 0 or 1 ends as 1 - direction; every listener,
// the sender included, hears of the direction, whether anything was
// stored or not.
bool CDevice::setScanDirection(std::int16_t runParameter, std::int16_t direction,
                               std::int32_t (CDeviceBase::*setDirection)(std::int16_t)) {
    if ((this->*setDirection)(direction) != 0) return false;
    const std::int16_t run = readValue<std::int16_t>(runParameter);
    if ((run == 0 && direction == 0) || (run == 1 && direction == 1)) {
        storeValue(runParameter, static_cast<std::int16_t>(1 - run), 0, kStoreOnly);
    }
    return true;
}

void CDevice::SetFscanRun(std::int16_t direction, CReceiverListener* sender) {
    if (!setScanDirection(PAR_FSCAN_RUN, direction, &CDeviceBase::SetFscanDirection)) return;
    NotifyAllListeners(&CReceiverListener::SetFscanRun, direction, sender);
    if (traceSender_ != nullptr) traceSender_->OnSettingChange(frequencyScanRun);
}

void CDevice::SetMscanRun(std::int16_t direction, CReceiverListener* sender) {
    if (!setScanDirection(PAR_MSCAN_RUN, direction, &CDeviceBase::SetMscanDirection)) return;
    NotifyAllListeners(&CReceiverListener::SetMscanRun, direction, sender);
    if (traceSender_ != nullptr) traceSender_->OnSettingChange(memoryScanRun);
}

// ---- Measurement functions ----

// Each remote client keeps its own functions; the receiver measures what
// any of them asked for.
void CDevice::SetFunctions(std::uint32_t mask, CReceiverListener* sender) {
    ListenerTable& table = GetListenerTable();
    CReceiverListener* application = table.slots[0];
    if (sender != nullptr && sender != this) sender->SetFunctions(mask, sender);
    std::uint32_t combined = mask;
    for (std::int32_t slot = 1; slot < table.used; ++slot) {
        CReceiverListener* session = table.slots[static_cast<std::size_t>(slot)];
        if (session != nullptr && session != sender) combined |= static_cast<CRemoteSession*>(session)->FunctionMask();
    }
    if (SetFunctionMask(combined) != 0) return;
    if (application != nullptr) application->SetFunctions(combined, this);
    if (traceSender_ != nullptr) traceSender_->OnSettingChange(functions);
}

// ---- Relays ----

// The application runs the self-test on phase 1 and answers through the
// caller's result address.
void CDevice::SetSelftest(std::int16_t, std::int16_t argument, CReceiverListener* sender, std::int16_t* result) {
    const ListenerTable& table = GetListenerTable();
    for (ListenerIterator it = FirstListenerExcept(table, sender); it != 0;) {
        CReceiverListener* listener = NextListenerExcept(table, it, sender);
        std::int16_t scratch = 0;
        listener->SetSelftest(1, argument, sender, result);
        listener->SetSelftest(0, argument, sender, &scratch);
    }
}

void CDevice::SetTestStart(std::int16_t value, CReceiverListener* sender, std::int16_t* argument) {
    NotifyListenersExcept(sender, &CReceiverListener::SetTestStart, value, sender, argument);
}

}  // namespace receiver
