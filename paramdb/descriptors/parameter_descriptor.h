#pragma once
// The ROM description of one receiver parameter, as the parameter store
// keeps it: what the value is, where it lives in RAM, where its default and
// reset data lie, how changes are reported and notified, and which
// non-volatile area keeps it over power-off.

#include <cstdint>

#include "paramdb/descriptors/value_types.h"

namespace paramdb {

struct DrainEvent;

// A drain callback gets the instance of its drain and the event.
using DrainCallback = std::int16_t (*)(std::int16_t instance, const DrainEvent* event);

enum class DrainClass : std::uint8_t {
    Process = 76,    // a parameter process of Prcsim (its module number)
    Callback = 132,  // a direct callback
    None = 255,
};

// The target of a parameter's value, limit or check notification.
struct Drain {
    DrainClass drainClass;
    DrainCallback callback;      // class Callback only, else nullptr
    std::int16_t instance;       // process number or callback instance; -6 none
    std::uint16_t subInstance;   // handed on in every event
};

inline constexpr std::int16_t kNoInstance = -6;
inline constexpr std::uint16_t kRomSubInstance = 0xFFFA;
inline constexpr Drain kNoDrain{DrainClass::None, nullptr, kNoInstance, kRomSubInstance};

constexpr bool isNone(const Drain& drain) {
    return drain.drainClass == DrainClass::None && drain.instance == kNoInstance;
}

enum class AttributeKind : std::uint32_t {
    None = 0,        // no attribute bytes
    Whole = 1,       // one attribute byte for the whole parameter
    PerElement = 2,  // one attribute byte per element
};

enum class StorageClass : std::uint32_t {
    Variable = 1,  // a value in RAM
    Constant = 2,  // the default data in ROM is the value
};

// Report kind, read as two digits: / 3 is 1 when the front-panel interface
// may change the parameter; % 3 is 0 when program changes are not reported
// to it, 1 when they are, 2 when every show request counts as well.
// Notify kind, read as two digits: / 3 for program changes, % 3 for
// interface changes; each digit 0 = the value drain is not told, 1 = told
// with changes merged, 2 = told once per change.
constexpr bool interfaceMayChange(std::uint32_t reportKind) { return reportKind / 3 == 1; }
constexpr bool reportsProgramChanges(std::uint32_t reportKind) { return reportKind % 3 != 0; }
constexpr std::uint32_t programNotifyDigit(std::uint32_t notifyKind) { return notifyKind / 3; }
constexpr std::uint32_t interfaceNotifyDigit(std::uint32_t notifyKind) { return notifyKind % 3; }

inline constexpr std::int16_t kNoScreenParameter = -6;
inline constexpr std::int16_t kNoUnit = -6;
inline constexpr std::int16_t kNoNonvolatileArea = -6;
inline constexpr std::int16_t kHighestScreenParameter = 281;

struct UserParameterDescriptor {
    std::uint16_t number;  // equals the index in the table
    AttributeKind attributeKind;
    StorageClass storageClass;
    std::uint32_t reportKind;  // 0 to 5
    std::uint32_t notifyKind;  // 0 to 8
    ValueType valueType;
    std::uint16_t elementSize;
    std::uint16_t elementCount;
    // RAM data: the attribute bytes, then the elements; nullptr for a constant.
    std::uint8_t* storage;
    // ROM data laid out like the storage; nullptr when there is none (zeros).
    const std::uint8_t* defaultData;
    const std::uint8_t* resetData;
    std::int16_t screenParameter;  // the screen parameter that mirrors it, -6 none
    std::int16_t unit;             // unit of the stored value, -6 none
    Drain valueDrain;
    Drain limitDrain;
    Drain checkDrain;
    std::int16_t nonvolatileArea;       // 0 or 1, -6 none
    std::uint16_t nonvolatileReserve;   // extra elements in the non-volatile record
    std::uint16_t saveDelay;            // timer ticks by which a save is deferred
};

// Attribute bytes the parameter's data start with: 0, 1 or one per element.
constexpr std::uint16_t attributeCount(const UserParameterDescriptor& descriptor) {
    switch (descriptor.attributeKind) {
    case AttributeKind::Whole:
        return 1;
    case AttributeKind::PerElement:
        return descriptor.elementCount;
    default:
        return 0;
    }
}

}  // namespace paramdb
