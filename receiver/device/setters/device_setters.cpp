// The receiver object's uniform setters and silent stores. A setter copies
// its value, checks it against the limit table, stores it through the
// parameter store and, when the store took it, calls the same operation
// with the same arguments on every registered listener but the sender. A
// refused value is dropped without a word: the caller that must report a
// refusal checks the value first. A store-only change starts the
// parameter's refresh countdown whatever the store answered; the refresh
// then saves and shows it. No setter asks the store to notify the value
// drain, so a change made here never comes back through it.

#include <vector>

#include "kernel/core/framework_call.h"
#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/device/setters/store_flags.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr std::int16_t kMemoryScanState = 3;
constexpr std::uint16_t kModuleLabelBytes = 15;
constexpr std::uint16_t kSerialNumberBytes = 20;
constexpr std::uint16_t kNoticeTextBytes = 40;
constexpr std::int16_t kSharedConverterLabel = 7;

}  // namespace

bool CDevice::storeChecked(std::int16_t parameter, const void* value, std::int16_t element, std::uint16_t bytes,
                           std::uint8_t flags, std::uint16_t count) {
    if (CheckRange(parameter, value, element) != RangeCheck::accepted) return false;
    paramdb::ValueDescriptor change{static_cast<std::uint16_t>(element),
                                    count,
                                    nullptr,
                                    const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(value)),
                                    bytes,
                                    flags};
    const kernel::Result stored = paramdb::userbase_changeValue(parameter, kernel::argumentOf(&change));
    if (flags == kStoreOnly) {
        ArmRefreshCountdown(parameter);
        ensureRefreshTimer();
    }
    return stored == kernel::kDone;
}

// The three array parameters hold 16-bit elements; their callers hand
// over 32-bit values, which are stored as the elements they stand for
// (taken as they lie in memory, the values' bytes would not be the
// elements). Only the first value is checked against the limits.
void CDevice::storeArray(std::int16_t parameter, const std::int32_t* values, std::int16_t first,
                         std::int16_t count) {
    if (count <= 0) return;
    std::vector<std::int16_t> elements(values, values + count);
    storeChecked(parameter, elements.data(), first, static_cast<std::uint16_t>(elements.size() * sizeof(std::int16_t)),
                 kStoreOnly, static_cast<std::uint16_t>(count));
}

// ---- Interface setters that tell the other listeners ----

#define DEVICE_DEFINE_SETTER(Name, Parameter, Flags)                                          \
    void CDevice::Name(RECEIVER_LISTENER_VALUE_TYPE(Name) value, CReceiverListener* sender) {           \
        if (storeValue(Parameter, value, 0, Flags)) {                                         \
            NotifyListenersExcept(sender, &CReceiverListener::Name, value, sender);           \
        }                                                                                     \
    }
#define DEVICE_DEFINE_SETTER_STORED(Name, Parameter) DEVICE_DEFINE_SETTER(Name, Parameter, kStoreOnly)
#define DEVICE_DEFINE_SETTER_SHOWN(Name, Parameter) DEVICE_DEFINE_SETTER(Name, Parameter, kStoredSavedShown)
DEVICE_SETTERS_16(DEVICE_DEFINE_SETTER_STORED)
DEVICE_SETTERS_32(DEVICE_DEFINE_SETTER_STORED)
DEVICE_SETTERS_16_SHOWN(DEVICE_DEFINE_SETTER_SHOWN)

#define DEVICE_DEFINE_COUNT_SETTER(Name, Parameter)                                                  \
    void CDevice::Name(std::int16_t value, std::uint8_t* mode, CReceiverListener* sender) {         \
        if (storeValue(Parameter, value, 0, kStoreOnly)) {                                           \
            NotifyListenersExcept(sender, &CReceiverListener::Name, value, mode, sender);            \
        }                                                                                            \
    }
DEVICE_SETTERS_COUNT(DEVICE_DEFINE_COUNT_SETTER)

#define DEVICE_DEFINE_ELEMENT_SETTER(Name, Parameter)                                                           \
    void CDevice::Name(RECEIVER_LISTENER_VALUE_TYPE(Name) value, std::int16_t element, CReceiverListener* sender) {        \
        if (storeValue(Parameter, value, element, kStoreOnly)) {                                                \
            NotifyListenersExcept(sender, &CReceiverListener::Name, value, element, sender);                    \
        }                                                                                                       \
    }
DEVICE_SETTERS_16_ELEMENT(DEVICE_DEFINE_ELEMENT_SETTER)
DEVICE_SETTERS_32_ELEMENT(DEVICE_DEFINE_ELEMENT_SETTER)

#define DEVICE_DEFINE_TEXT_ELEMENT_SETTER(Name, Parameter, Bytes)                                   \
    void CDevice::Name(const char* text, std::int16_t element, CReceiverListener* sender) {        \
        if (storeText(Parameter, text, element, Bytes, kStoreOnly)) {                               \
            NotifyListenersExcept(sender, &CReceiverListener::Name, text, element, sender);         \
        }                                                                                           \
    }
DEVICE_SETTERS_TEXT_ELEMENT(DEVICE_DEFINE_TEXT_ELEMENT_SETTER)

#define DEVICE_DEFINE_TEXT_SETTER(Name, Parameter, Bytes, Flags)                                 \
    void CDevice::Name(const char* text, CReceiverListener* sender) {                           \
        if (storeText(Parameter, text, 0, Bytes, Flags)) {                                       \
            NotifyListenersExcept(sender, &CReceiverListener::Name, text, sender);               \
        }                                                                                        \
    }
#define DEVICE_DEFINE_TEXT_SETTER_STORED(Name, Parameter, Bytes) DEVICE_DEFINE_TEXT_SETTER(Name, Parameter, Bytes, kStoreOnly)
#define DEVICE_DEFINE_TEXT_SETTER_SHOWN(Name, Parameter, Bytes) \
    DEVICE_DEFINE_TEXT_SETTER(Name, Parameter, Bytes, kStoredSavedShown)
DEVICE_SETTERS_TEXT(DEVICE_DEFINE_TEXT_SETTER_STORED)
DEVICE_SETTERS_TEXT_SHOWN(DEVICE_DEFINE_TEXT_SETTER_SHOWN)

// The memory-scan flag follows the channel's state before the other
// listeners hear of it.
void CDevice::SetMemoryState(std::int16_t value, std::int16_t element, CReceiverListener* sender) {
    if (!storeValue(PAR_MEMORY_STATE, value, element, kStoreOnly)) return;
    memoryScanFlags_[static_cast<std::size_t>(element)] = value == kMemoryScanState ? 1 : 0;
    NotifyListenersExcept(sender, &CReceiverListener::SetMemoryState, value, element, sender);
}

// ---- Interface setters that tell nobody ----

void CDevice::SetRemoteInterface(std::int16_t value, CReceiverListener*) {
    storeValue(PAR_REMOTE_INTERFACE, value, 0, kStoreOnly);
}

void CDevice::SetSerialNumber(const char* text, CReceiverListener*) {
    storeText(PAR_SERIAL_NUMBER, text, 0, kSerialNumberBytes, kStoreOnly);
}

void CDevice::SetNoticeText(const char* text, CReceiverListener*) {
    storeText(PAR_NOTICE_TEXT, text, 0, kNoticeTextBytes, kStoredSavedShown);
}

// ---- Silent stores ----

#define DEVICE_DEFINE_STORE_16(Name, Parameter, Flags) \
    void CDevice::Name(std::int16_t value) { storeValue(Parameter, value, 0, Flags); }
#define DEVICE_DEFINE_STORE_16_STORED(Name, Parameter) DEVICE_DEFINE_STORE_16(Name, Parameter, kStoreOnly)
#define DEVICE_DEFINE_STORE_16_SHOWN(Name, Parameter) DEVICE_DEFINE_STORE_16(Name, Parameter, kStoredSavedShown)
DEVICE_STORES_16(DEVICE_DEFINE_STORE_16_STORED)
DEVICE_STORES_16_SHOWN(DEVICE_DEFINE_STORE_16_SHOWN)

#define DEVICE_DEFINE_STORE_32(Name, Parameter, Type) \
    void CDevice::Name(Type value) { storeValue(Parameter, value, 0, kStoreOnly); }
DEVICE_STORES_32(DEVICE_DEFINE_STORE_32)

#define DEVICE_DEFINE_STORE_16_ELEMENT(Name, Parameter, Flags) \
    void CDevice::Name(std::int16_t value, std::int16_t element) { storeValue(Parameter, value, element, Flags); }
#define DEVICE_DEFINE_STORE_16_ELEMENT_STORED(Name, Parameter) \
    DEVICE_DEFINE_STORE_16_ELEMENT(Name, Parameter, kStoreOnly)
#define DEVICE_DEFINE_STORE_16_ELEMENT_SHOWN(Name, Parameter) \
    DEVICE_DEFINE_STORE_16_ELEMENT(Name, Parameter, kStoredSavedShown)
DEVICE_STORES_16_ELEMENT(DEVICE_DEFINE_STORE_16_ELEMENT_STORED)
DEVICE_STORES_16_ELEMENT_SHOWN(DEVICE_DEFINE_STORE_16_ELEMENT_SHOWN)

#define DEVICE_DEFINE_STORE_TEXT(Name, Parameter, Bytes, Flags) \
    void CDevice::Name(const char* text) { storeText(Parameter, text, 0, Bytes, Flags); }
#define DEVICE_DEFINE_STORE_TEXT_STORED(Name, Parameter, Bytes) DEVICE_DEFINE_STORE_TEXT(Name, Parameter, Bytes, kStoreOnly)
#define DEVICE_DEFINE_STORE_TEXT_SHOWN(Name, Parameter, Bytes) \
    DEVICE_DEFINE_STORE_TEXT(Name, Parameter, Bytes, kStoredSavedShown)
DEVICE_STORES_TEXT(DEVICE_DEFINE_STORE_TEXT_STORED)
DEVICE_STORES_TEXT_SHOWN(DEVICE_DEFINE_STORE_TEXT_SHOWN)

#define DEVICE_DEFINE_STORE_TEXT_ELEMENT(Name, Parameter, Bytes) \
    void CDevice::Name(const char* text, std::int16_t element) { storeText(Parameter, text, element, Bytes, kStoreOnly); }
DEVICE_STORES_TEXT_ELEMENT(DEVICE_DEFINE_STORE_TEXT_ELEMENT)

#define DEVICE_DEFINE_STORE_ARRAY(Name, Parameter)                                              \
    void CDevice::Name(const std::int32_t* values, std::int16_t first, std::int16_t count) {    \
        storeArray(Parameter, values, first, count);                                            \
    }
DEVICE_STORES_ARRAY(DEVICE_DEFINE_STORE_ARRAY)

void CDevice::StoreModuleLabels(const char* text, std::int16_t moduleType) {
    const bool converter = moduleType == 12 || moduleType == 13;
    storeText(PAR_MODULE_LABELS, text, converter ? kSharedConverterLabel : moduleType, kModuleLabelBytes,
              kStoredSavedShown);
}

}  // namespace receiver
