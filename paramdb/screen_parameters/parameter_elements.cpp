// Where an element of a screen parameter lives, how big a value of a type
// is on the screen side, the value check, and conversion through Unit.

#include <algorithm>
#include <cstring>

#include "kernel/calculation/calculation.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "paramdb/descriptors/value_types.h"

namespace paramdb::detail {

// Works out from a parameter's descriptor where values, unit words and attributes lie, and checks
// and converts values against it. Storage holds value sets one after another, each with
// elementCount elements; the accessors without a value set argument work on set 0. Unit and
// attribute words may be absent, shared by a whole set or kept per element, and the accessors
// switch on that kind. One check judges a given value by unit and type, another by its content,
// while conversion chooses between a plain move, a cast through double and the Unit module.
std::uint8_t* elementAddress(const ScreenParameterDescriptor& d, std::uint16_t element) {
    return d.storage + std::size_t{parameter_elementSize(d)} * element;
}

// A borrowed unit falls into the default case: unitStorage is then the storage of the lending
// parameter, with one word per element.
std::int16_t storedUnit(const ScreenParameterDescriptor& d, std::uint16_t element) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitSingle:
        return d.unitStorage[0];
    case ScreenFlag::unitNone:
        return kNoScreenReference;
    default:
        return d.unitStorage[element];
    }
}

// For borrowed units receiverUnit is a parameter number, not a unit; that parameter must be valid
// before its storage is read as units.
Result checkUnitSource(const ScreenParameterDescriptor& d) {
    if (!isScreenParameter(d.receiverUnit)) {
        return ParameterCode::missingReference;
    }
    return stateOf(d.receiverUnit).status == kStatusValid ? kernel::kDone : Result{ParameterCode::notValid};
}

// Finds the unit to convert against. Without units only kNoScreenReference passes; with units of
// its own a unit must be given and receiverUnit is the answer; a borrowing parameter accepts both,
// and a missing unit then expects none.
Result expectedUnit(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit,
                    std::int16_t& expected) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        expected = kNoScreenReference;
        return unit == kNoScreenReference ? kernel::kDone : Result{ParameterCode::unitRefused};
    case ScreenFlag::unitBorrowed:
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        expected = unit == kNoScreenReference ? kNoScreenReference : storedUnit(d, element);
        return kernel::kDone;
    default:
        expected = d.receiverUnit;
        return unit == kNoScreenReference ? Result{ParameterCode::unitRefused} : kernel::kDone;
    }
}

Result checkUnitAndType(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit,
                        std::uint8_t valueType, std::uint8_t storedType) {
    std::int16_t expected = kNoScreenReference;
    if (const Result r = expectedUnit(d, element, unit, expected); r != kernel::kDone) {
        return r;
    }
    // Strings are not converted, so the type must match exactly, and Unit is not asked.
    if (isString(d.valueType)) {
        return valueType == d.valueType ? kernel::kDone : Result{ParameterCode::typeRefused};
    }
    if (unit == expected && valueType == storedType) {
        return kernel::kDone;
    }
    struct {
        std::int16_t wantedUnit;
        std::uint8_t storedType;
        std::uint8_t wantedType;
    } pair{unit, storedType, valueType};
    return unit_checkConvertability(expected, kernel::argumentOf(&pair)) == kernel::kDone
               ? kernel::kDone
               : Result{ParameterCode::notConvertible};
}

// Borrowed units reach the default case and are left alone, since the words belong to the lending
// parameter.
void setUnitWord(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitSingle:
        d.unitStorage[0] = unit;
        break;
    case ScreenFlag::unitPerElement:
        d.unitStorage[element] = unit;
        break;
    default:
        break;
    }
}

std::uint8_t storedAttribute(const ScreenParameterDescriptor& d, std::uint16_t element) {
    switch (attributeKindOf(d)) {
    case ScreenFlag::attributeSingle:
        return d.attributeStorage[0];
    case ScreenFlag::attributePerElement:
        return d.attributeStorage[element];
    default:
        return 0;
    }
}

// With a single attribute the element number is ignored, so a change for one element shows for all
// of them.
void setAttribute(const ScreenParameterDescriptor& d, std::uint16_t element, std::uint8_t attribute) {
    switch (attributeKindOf(d)) {
    case ScreenFlag::attributeSingle:
        d.attributeStorage[0] = attribute;
        break;
    case ScreenFlag::attributePerElement:
        d.attributeStorage[element] = attribute;
        break;
    default:
        break;
    }
}

// With 5 elements of 2 bytes, element 3 of value set 2 lies at 2 * (5 * 2 + 3) = 26 bytes.
std::uint8_t* elementIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element) {
    return d.storage + std::size_t{parameter_elementSize(d)} * (std::size_t{d.elementCount} * valueSet + element);
}

// A single unit is one word per value set, not one per parameter, so set 2 uses word 2. Null tells
// the caller that there is no word to read or write.
std::int16_t* unitWordIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        return nullptr;
    case ScreenFlag::unitSingle:
        return d.unitStorage + valueSet;
    default:
        return d.unitStorage + std::size_t{d.elementCount} * valueSet + element;
    }
}

std::uint8_t* attributeIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element) {
    switch (attributeKindOf(d)) {
    case ScreenFlag::attributeNone:
        return nullptr;
    case ScreenFlag::attributeSingle:
        return d.attributeStorage + valueSet;
    default:
        return d.attributeStorage + std::size_t{d.elementCount} * valueSet + element;
    }
}

// Entries are 16 bits wide, which the descriptor rules ensure by allowing only type 3 for indirect
// parameters. memcpy avoids relying on the alignment of byte storage.
std::uint16_t indexEntry(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t i) {
    std::uint16_t entry = 0;
    std::memcpy(&entry, d.storage + 2 * (std::size_t{d.elementCount} * valueSet + i), sizeof entry);
    return entry;
}

void setIndexEntry(const ScreenParameterDescriptor& d, std::uint16_t i, std::uint16_t entry) {
    std::memcpy(d.storage + std::size_t{2} * i, &entry, sizeof entry);
}

// A parameter that is not interface-only is marked placed as a whole and loses an earlier refusal;
// the range plays no part. For an interface-only one the range is noted, and only when
// deferredUpdate is 0.
Result markChanged(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    ScreenParameterState& state = stateOf(p);
    if (!isInterfaceOnly(d)) {
        state.stateFlags = static_cast<std::uint8_t>((state.stateFlags | StateFlag::placed) & ~StateFlag::refused);
        return kernel::kDone;
    }
    return d.deferredUpdate == 0 ? parameter_noteDeferredRange(p, first, count) : kernel::kDone;
}

Result readTextNumber(std::int16_t text, std::uint8_t* buffer, std::uint16_t size, std::uint16_t& length) {
    std::array<char, kLargestElement + 1> characters{};
    const std::size_t room = std::min<std::size_t>(size, characters.size());
    if (room == 0 || !readScreenText(text, {characters.data(), room})) {
        return ParameterCode::textUnreadable;
    }
    // The terminating zero counts in the length, so "abc" with a size of 10 gives 4. Bytes of the
    // buffer beyond that length are not touched.
    length = static_cast<std::uint16_t>(std::min(std::strlen(characters.data()) + 1, room));
    std::memcpy(buffer, characters.data(), length);
    return kernel::kDone;
}

// Types 4 and 5 have no fixed size and give 0, the same as a number beyond the table; type 2 gives
// 8.
std::uint16_t parameter_typeSize(std::uint8_t valueType) {
    constexpr std::array<std::uint16_t, 13> sizes{4, 8, 8, 2, 0, 0, 4, 1, 1, 2, 1, 2, 4};
    return valueType < sizes.size() ? sizes[valueType] : std::uint16_t{0};
}

Result parameter_checkElement(std::uint8_t valueType, std::uint16_t length, const void* element) {
    const auto* bytes = static_cast<const std::uint8_t*>(element);
    switch (valueType) {
    // Integer and fraction must not have opposite signs: 1 with -5 is refused, 0 with -5 passes.
    // INT32_MIN is refused as well; its negation does not fit in 32 bits.
    case 2: {
        kernel::FixedPoint value{};
        std::memcpy(&value, element, sizeof value);
        const bool mixedSigns = (value.integer < 0 && value.fraction > 0) || (value.integer > 0 && value.fraction < 0);
        return mixedSigns || value.fraction == INT32_MIN ? Result{ParameterCode::valueRefused} : kernel::kDone;
    }
    case 4:
        // A terminating zero must lie within the length, so a length of 0 is refused without
        // looking at the bytes.
        return length >= 1 && std::memchr(bytes, 0, length) != nullptr ? kernel::kDone
                                                                      : Result{ParameterCode::valueRefused};
    case 7:
        return bytes[0] <= 1 ? kernel::kDone : Result{ParameterCode::valueRefused};
    default:
        return valueType <= 12 ? kernel::kDone : Result{ParameterCode::valueRefused};
    }
}

Result checkGivenText(std::uint8_t valueType, const void* value, std::uint16_t length) {
    return parameter_checkElement(valueType, length, value);
}

// A string counts as one value of elementSize bytes, whatever count says. Otherwise the step is
// the size of the given type, which may differ from the stored one.
Result parameter_checkValues(const ScreenParameterDescriptor& d, std::uint16_t count, std::uint8_t valueType,
                             const void* values) {
    if (isString(d.valueType)) {
        return parameter_checkElement(valueType, d.elementSize, values);
    }
    const std::uint16_t size = parameter_typeSize(valueType);
    const auto* at = static_cast<const std::uint8_t*>(values);
    for (std::uint16_t i = 0; i < count; ++i, at += size) {
        if (const Result r = parameter_checkElement(valueType, size, at); r != kernel::kDone) {
            return r;
        }
    }
    return kernel::kDone;
}

Result convertValue(std::int16_t fromUnit, std::uint8_t fromType, const void* from, std::int16_t toUnit,
                    std::uint8_t toType, void* to) {
    if (fromUnit == toUnit && fromType == toType) {
        // memmove allows source and target to overlap.
        std::memmove(to, from, parameter_typeSize(fromType));
        return kernel::kDone;
    }
    // With no unit on either side the value passes through double. A unit on just one side is left
    // to unit_convert to accept or refuse.
    if (fromUnit == kNoScreenReference && toUnit == kNoScreenReference) {
        double value = 0;
        const bool converted = valuetype_toDouble(from, &value, fromType) == 0 &&
                               valuetype_fromDouble(value, to, toType) == 0;
        return converted ? kernel::kDone : Result{ParameterCode::conversionFailed};
    }
    UnitConversion conversion{toUnit, fromType, toType, from, to, 1};
    // Success of the Unit call is kHandedBack, which is turned into kDone for the callers here.
    return unit_convert(fromUnit, kernel::argumentOf(&conversion)) == kernel::kHandedBack
               ? kernel::kDone
               : Result{ParameterCode::conversionFailed};
}

// Rewrites p and range in place until p is no longer indirect: for element 2, an index entry of 7
// leads on to element 7 of the step parameter. A failure further along leaves both partly
// advanced.
Result followIndirection(std::int16_t& p, ElementRange& range) {
    for (std::size_t level = 0; isIndirect(descriptorOf(p)); ++level) {
        const ScreenParameterDescriptor& d = descriptorOf(p);
        // level counts the steps already taken, so the limit also ends a chain that leads back to
        // itself.
        if (level == kMostIndirections) {
            return ParameterCode::tooManyLevels;
        }
        if (range.first != kAllScreenElements && range.count <= 1) {
            if (range.first >= d.elementCount) {
                return ParameterCode::elementRange;
            }
            const std::uint16_t index = indexEntry(d, 0, range.first);
            if (index == kNoIndexedElement) {
                // An unset index is no error; kHandedBack tells the caller that no element stands
                // behind it, with p still at the index parameter.
                return kernel::kHandedBack;
            }
            range.first = index;
        } else {
            // A single index cannot describe several elements, so a longer range widens to the
            // whole step parameter.
            range = {kAllScreenElements, 0};
        }
        p = d.stepParameter;
        if (!isScreenParameter(p)) {
            return ParameterCode::parameterRange;
        }
        if (stateOf(p).status != kStatusValid) {
            return ParameterCode::notValid;
        }
    }
    return kernel::kDone;
}

// Success is kHandedBack. The address points into live storage rather than to a copy, and valueSet
// must already be within the parameter's sets.
Result parameter_getElementReference(std::int16_t p, std::int32_t element, std::uint16_t valueSet,
                                     ElementReference& reference) {
    if (!isScreenParameter(p)) {
        return ParameterCode::missingReference;
    }
    if (stateOf(p).status != kStatusValid) {
        return ParameterCode::notValid;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (element < 0 || element >= d.elementCount) {
        return ParameterCode::referenceElement;
    }
    const std::size_t index = std::size_t{d.elementCount} * valueSet + static_cast<std::size_t>(element);
    reference.valueType = d.valueType;
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        reference.unit = kNoScreenReference;
        break;
    case ScreenFlag::unitSingle:
        reference.unit = d.unitStorage[valueSet];
        break;
    default:
        reference.unit = d.unitStorage[index];
        break;
    }
    reference.address = reinterpret_cast<std::intptr_t>(d.storage + std::size_t{parameter_elementSize(d)} * index);
    return kernel::kHandedBack;
}

Result convertElement(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t fromUnit,
                      std::uint8_t fromType, const void* from, std::int16_t toUnit, std::uint8_t toType, void* to) {
    // A relative value needs its reference only when unit or type changes; otherwise it is just
    // moved.
    if (!isRelative(d) || (fromUnit == toUnit && fromType == toType)) {
        return convertValue(fromUnit, fromType, from, toUnit, toType, to);
    }
    ElementReference reference{};
    // kSameElement pairs element 3 with reference element 3; a fixed number makes all elements
    // share one reference. Either way it is read from value set 0.
    const std::int32_t referenceElement = d.referenceElement == kSameElement ? element : d.referenceElement;
    if (const Result r = parameter_getElementReference(d.stepParameter, referenceElement, 0, reference);
        r != kernel::kHandedBack) {
        return r;
    }
    UnitRelativeConversion conversion{reference.unit, toUnit,
                                      reference.valueType, fromType,
                                      toType, reinterpret_cast<const void*>(reference.address),
                                      from, to,
                                      1};
    return unit_convertRelative(fromUnit, kernel::argumentOf(&conversion)) == kernel::kHandedBack
               ? kernel::kDone
               : Result{ParameterCode::conversionFailed};
}

}  // namespace paramdb::detail
