#pragma once
// The ROM description of one screen parameter: the front-panel interface's
// typed copy of a receiver parameter (0 to 192) or one of its own variables
// and constants (193 to 280). It says how the value is held on the screen
// side and at the store, where values, unit words and attribute bytes lie,
// which parameter gives the step or the reference, which protection rule
// guards it, and where an interface variable's default data lie.

#include <cstdint>

namespace paramdb {

inline constexpr std::int16_t kScreenParameterCount = 281;
inline constexpr std::int16_t kFirstInterfaceParameter = 193;

// Bit fields of ScreenParameterDescriptor::flags.
namespace ScreenFlag {
inline constexpr std::uint16_t storageKind = 0x0003;
inline constexpr std::uint16_t variable = 0x0000;
inline constexpr std::uint16_t variableAlso = 0x0001;
inline constexpr std::uint16_t constant = 0x0002;
inline constexpr std::uint16_t textNumber = 0x0003;
inline constexpr std::uint16_t indirect = 0x0004;
inline constexpr std::uint16_t unitKind = 0x0018;
inline constexpr std::uint16_t unitPerElement = 0x0000;
inline constexpr std::uint16_t unitSingle = 0x0008;
inline constexpr std::uint16_t unitNone = 0x0010;
inline constexpr std::uint16_t unitBorrowed = 0x0018;
inline constexpr std::uint16_t fixedReceiverUnit = 0x0020;
inline constexpr std::uint16_t fixedReceiverType = 0x0040;
inline constexpr std::uint16_t attributeKind = 0x0180;
inline constexpr std::uint16_t attributePerElement = 0x0000;
inline constexpr std::uint16_t attributeSingle = 0x0080;
inline constexpr std::uint16_t attributeNone = 0x0100;
inline constexpr std::uint16_t windowed = 0x0200;
inline constexpr std::uint16_t answerMode1 = 0x0400;
inline constexpr std::uint16_t answerMode2 = 0x0800;
inline constexpr std::uint16_t interfaceOnly = 0x1000;
inline constexpr std::uint16_t editNotAnnounced = 0x2000;
inline constexpr std::uint16_t breakRefused = 0x4000;
inline constexpr std::uint16_t relative = 0x8000;
}  // namespace ScreenFlag

// Bits of ScreenParameterDescriptor::shape.
inline constexpr std::uint16_t kShapeSetsShift = 13;
inline constexpr std::uint16_t kShapeGroupMask = 0x1FFF;
inline constexpr std::uint16_t kOneValueSet = 0x2000;

// A default or reset record of an interface variable. Kind 0 lists every
// element's value, kind 1 gives one value for all, kind 2 a start value and
// a step. Values are held in the parameter's own representation.
struct ValueRecord {
    std::uint32_t kind;
    const void* values;
    const std::uint8_t* attributes;  // nullptr: none
    const std::int16_t* units;       // nullptr: none
};

namespace ValueRecordKind {
inline constexpr std::uint32_t list = 0;
inline constexpr std::uint32_t single = 1;
inline constexpr std::uint32_t progression = 2;
}  // namespace ValueRecordKind

inline constexpr std::int16_t kNoScreenReference = -6;
inline constexpr std::int16_t kSameElement = -2;
inline constexpr std::int16_t kImmediateUpdate = -6;

struct ScreenParameterDescriptor {
    std::int16_t number;  // equals the index
    std::uint16_t flags;
    std::uint8_t valueType;
    std::uint16_t elementSize;
    std::uint16_t elementCount;
    std::uint16_t receiverCount;
    std::uint16_t shape;
    std::uint8_t* storage;
    std::int16_t* unitStorage;          // nullptr: none
    std::uint8_t* attributeStorage;     // nullptr: none
    std::int16_t stepParameter;         // kNoScreenReference: none
    std::int16_t referenceElement;      // kSameElement, an element, or none
    std::int16_t receiverUnit;          // -6 none
    std::int16_t defaultUnit;           // -6 none
    std::uint8_t receiverType;
    std::int16_t protectionRule;        // -6 none
    std::int16_t reserved1;             // -6
    std::int16_t deferredUpdate;        // kImmediateUpdate or 0
    std::int16_t reserved2;             // 0
    std::int16_t deferralDelay;         // 0
    const ValueRecord* defaultRecord;   // nullptr: none
    const ValueRecord* resetRecord;     // nullptr: none
};

constexpr std::uint16_t storageKindOf(const ScreenParameterDescriptor& d) { return d.flags & ScreenFlag::storageKind; }
constexpr std::uint16_t unitKindOf(const ScreenParameterDescriptor& d) { return d.flags & ScreenFlag::unitKind; }
constexpr std::uint16_t attributeKindOf(const ScreenParameterDescriptor& d) {
    return d.flags & ScreenFlag::attributeKind;
}
constexpr bool isVariable(const ScreenParameterDescriptor& d) { return storageKindOf(d) <= ScreenFlag::variableAlso; }
constexpr bool isConstant(const ScreenParameterDescriptor& d) { return storageKindOf(d) == ScreenFlag::constant; }
constexpr bool isTextNumber(const ScreenParameterDescriptor& d) {
    return storageKindOf(d) == ScreenFlag::textNumber;
}
constexpr bool isInterfaceOnly(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::interfaceOnly) != 0; }
constexpr bool isIndirect(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::indirect) != 0; }
constexpr bool isWindowed(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::windowed) != 0; }
constexpr bool isRelative(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::relative) != 0; }
constexpr bool isString(std::uint8_t valueType) { return valueType == 4 || valueType == 5; }
constexpr std::uint16_t valueSetsOf(const ScreenParameterDescriptor& d) { return d.shape >> kShapeSetsShift; }

// Bytes per element as the screen side counts them: a text number is an
// i16 text number.
constexpr std::uint16_t parameter_elementSize(const ScreenParameterDescriptor& d) {
    return isTextNumber(d) ? 2 : d.elementSize;
}
// Unit words of one value set.
constexpr std::uint16_t parameter_unitTableSize(const ScreenParameterDescriptor& d) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitPerElement:
        return static_cast<std::uint16_t>(2 * d.elementCount);
    case ScreenFlag::unitSingle:
        return 2;
    default:
        return 0;
    }
}
// Attribute bytes of one value set.
constexpr std::uint16_t parameter_attributeSize(const ScreenParameterDescriptor& d) {
    switch (attributeKindOf(d)) {
    case ScreenFlag::attributePerElement:
        return d.elementCount;
    case ScreenFlag::attributeSingle:
        return 1;
    default:
        return 0;
    }
}

}  // namespace paramdb
