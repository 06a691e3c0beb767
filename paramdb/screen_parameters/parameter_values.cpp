// The synchronous value operations of the Parameter module: reading,
// placing, updating, writing and showing screen parameter values, and the
// front ends of Get and Transfer, which start a request machine.

#include <algorithm>
#include <cstring>

#include "paramdb/store/element_byte_order.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/byteorder/byte_order.h"

namespace paramdb {

using namespace detail;

namespace {

// The checks every value operation starts with; 0 when they pass.
Result commonChecks(Instance instance, Argument argument, Result stateCode = ParameterCode::notUsable) {
    // The module state comes first, and the caller chooses its code because Write and Show report
    // a different one from the other operations.
    if (!isUsableState(ram().moduleState)) {
        return stateCode;
    }
    return checkParameterCall(instance, argument);
}

// The caller's unit against the parameter's unit kind: 1130 when a unit is
// named for a parameter without units, or none for one with units.
Result checkCallerUnit(const ScreenParameterDescriptor& d, std::int16_t unit) {
    const bool named = unit != kNoScreenReference;
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        return named ? Result{ParameterCode::unitRefused} : kernel::kDone;
    // The unit belongs to another parameter, so the caller may name one or leave it open.
    case ScreenFlag::unitBorrowed:
        return kernel::kDone;
    default:
        return named ? kernel::kDone : Result{ParameterCode::unitRefused};
    }
}

// A parameter of unit kind 0x18 needs a valid unit source.
Result checkBorrowedUnit(const ScreenParameterDescriptor& d) {
    return unitKindOf(d) == ScreenFlag::unitBorrowed ? checkUnitSource(d) : kernel::kDone;
}

// Fills the access record with one element and returns kHandedBack on success, so kDone is not the
// value to test for.
Result readElement(std::int16_t p, kernel::ParameterReadAccess& access) {
    ElementRange range{access.element, 1};
    if (range.first >= descriptorOf(p).elementCount) {
        return ParameterCode::elementRange;
    }
    const Result followed = followIndirection(p, range);
    // The indirection leads to no element. For a read this is no error: the caller gets
    // kHandedBack with a special attribute and length 0 and can tell by these that there is no
    // value.
    if (followed == kernel::kHandedBack) {
        access.attribute = kNoSuchElement;
        access.length = 0;
        return kernel::kHandedBack;
    }
    if (followed != kernel::kDone) {
        return followed;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t element = range.first;
    // The indirection may have led to another parameter, so the element is checked again against
    // that one's count.
    if (element >= d.elementCount) {
        return ParameterCode::elementRange;
    }
    if (const Result r = checkBorrowedUnit(d); r != kernel::kDone) {
        return r;
    }
    if (const Result r = checkCallerUnit(d, access.unit); r != kernel::kDone) {
        return r;
    }
    // Strings are not converted, so the caller must ask for exactly the stored type.
    if (isString(d.valueType) && access.valueType != d.valueType) {
        return ParameterCode::typeRefused;
    }
    const std::uint8_t* stored = elementAddress(d, element);
    // The stored value is only the number of a text, and the caller gets the text itself. This has
    // to be tested before the plain string case.
    if (isTextNumber(d)) {
        std::int16_t text = 0;
        std::memcpy(&text, stored, sizeof text);
        if (const Result r = readTextNumber(text, static_cast<std::uint8_t*>(access.buffer), access.bufferSize,
                                            access.length);
            r != kernel::kDone) {
            return r;
        }
    } else if (isString(d.valueType)) {
        // The copy is cut to the caller's buffer, but the length reports the full element. With a
        // 40-byte element and a 16-byte buffer, 16 bytes are copied and the length is 40, which
        // shows the caller that the text was cut.
        std::memcpy(access.buffer, stored, std::min(d.elementSize, access.bufferSize));
        access.length = d.elementSize;
    } else {
        const std::int16_t unit = storedUnit(d, element);
        // An open unit reaches this line only for parameters without units or with a borrowed one,
        // since checkCallerUnit refuses it for the others. The value then stays in its stored
        // unit.
        const std::int16_t wanted = access.unit == kNoScreenReference ? unit : access.unit;
        if (convertElement(d, element, unit, d.valueType, stored, wanted, access.valueType, access.buffer) !=
            kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
        // Length 0 marks a number, whose size follows from its type. Place reports numbers the
        // same way.
        access.length = 0;
    }
    access.flags = stateOf(p).stateFlags & StateFlag::handedOut;
    access.attribute = storedAttribute(d, element);
    return kernel::kHandedBack;
}

// Unit the placed value is stored in, and whether the unit word takes the
// caller's unit.
struct PlacedUnit {
    // The other two fields count only when this is kDone.
    Result failure;
    std::int16_t storeIn;
    bool takesUnit;
};

PlacedUnit placedUnit(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit) {
    if (const Result r = checkCallerUnit(d, unit); r != kernel::kDone) {
        return {r, unit, false};
    }
    // The elements share one unit word. Changing it for one value would give the others a new
    // meaning, so the value is converted into the unit already stored. With a single element the
    // word can simply take the caller's unit.
    if (unitKindOf(d) == ScreenFlag::unitSingle && unit != d.unitStorage[0] && d.elementCount > 1) {
        // A string cannot be converted to the shared unit, so a different one is refused.
        if (isString(d.valueType)) {
            return {ParameterCode::unitRefused, unit, false};
        }
        return {kernel::kDone, d.unitStorage[0], false};
    }
    // These kinds have no unit word of their own, so takesUnit stays false.
    if (unitKindOf(d) == ScreenFlag::unitNone || unitKindOf(d) == ScreenFlag::unitBorrowed) {
        return {kernel::kDone, unit == kNoScreenReference ? storedUnit(d, element) : unit, false};
    }
    return {kernel::kDone, unit, true};
}

// Stores one value from the interface and marks the element as changed. It does not send it: that
// takes a Transfer. The checks come before the first write, apart from a conversion that fails.
Result placeElement(std::int16_t p, ParameterPlaceAccess& access) {
    if (access.element >= descriptorOf(p).elementCount) {
        return ParameterCode::elementRange;
    }
    ElementRange range{access.element, 1};
    if (const Result r = followIndirection(p, range); r != kernel::kDone) {
        // Reading accepts an indirection without a target, but placing has nowhere to put the
        // value and reports an error.
        return r == kernel::kHandedBack ? Result{ParameterCode::elementRange} : r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t element = range.first;
    if (element >= d.elementCount) {
        return ParameterCode::elementRange;
    }
    if (!isVariable(d)) {
        return ParameterCode::notChangeable;
    }
    // Idle is taken away while parts of a transfer are still unsent. A value placed now could end
    // up in a later part beside older ones.
    if ((stateOf(p).stateFlags & StateFlag::idle) == 0) {
        return isRunning() ? Result{ParameterCode::notIdle} : Result{8};
    }
    if (const Result r = checkBorrowedUnit(d); r != kernel::kDone) {
        return r;
    }
    const PlacedUnit unit = placedUnit(d, element, access.unit);
    if (unit.failure != kernel::kDone) {
        return unit.failure;
    }
    // Numbers of different types are converted into each other, but as soon as a string is
    // involved both types must be the same.
    if (access.valueType != d.valueType && (isString(access.valueType) || isString(d.valueType))) {
        return ParameterCode::typeRefused;
    }
    if (isString(d.valueType)) {
        // A text is checked within the bytes given; one that fills the
        // element is ended by the store.
        const std::uint16_t given = std::min(d.elementSize, access.valueLength);
        if (given < d.elementSize) {
            if (const Result r = checkGivenText(access.valueType, access.value, given); r != kernel::kDone) {
                return r;
            }
        }
        std::uint8_t* destination = elementAddress(d, element);
        const std::uint16_t copied = std::min(d.elementSize, access.valueLength);
        std::memcpy(destination, access.value, copied);
        // Type 4 ends with a zero byte. A 40-byte text for a 40-byte element therefore keeps its
        // first 39 bytes and has the last one replaced.
        if (copied == d.elementSize && d.valueType == 4) {
            destination[copied - 1] = 0;
        }
        access.storedLength = d.elementSize;
    } else {
        // The check runs on the caller's type and value before the conversion, so a value it
        // refuses does not reach the element.
        if (const Result r = parameter_checkValues(d, 1, access.valueType, access.value); r != kernel::kDone) {
            return r;
        }
        // If the caller leaves the unit open, source and target unit are the same and only the
        // type is converted.
        const std::int16_t from = access.unit == kNoScreenReference ? unit.storeIn : access.unit;
        if (convertElement(d, element, from, access.valueType, access.value, unit.storeIn, d.valueType,
                           elementAddress(d, element)) != kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
        access.storedLength = 0;
    }
    // Set only after the value is stored, so a failed conversion leaves the unit word as it was.
    if (unit.takesUnit) {
        setUnitWord(d, element, access.unit);
    }
    setAttribute(d, element, access.attribute);
    // p is the parameter reached through the indirection here, not necessarily the one the caller
    // named.
    return markChanged(p, element, 1);
}

// A range of elements checked against a bound; first kAllScreenElements
// stands for all.
Result resolveRange(ParameterRange& range, std::uint16_t bound) {
    if (range.first == kAllScreenElements) {
        range = {0, bound};
        return kernel::kDone;
    }
    if (range.first >= bound) {
        return ParameterCode::elementRange;
    }
    // With bound 10, first 8 and count 3 make 11 and are refused. The sum is formed in int, so it
    // does not wrap at 65535.
    if (range.count == 0 || range.first + range.count > bound) {
        return ParameterCode::rangeBeyond;
    }
    return kernel::kDone;
}

Result runAllActions() {
    for (std::int16_t p = 0; p < kScreenParameterCount; ++p) {
        const ScreenParameterDescriptor& d = descriptorOf(p);
        // An indirect parameter has no values of its own to act on. The parameter it leads to gets
        // its own turn in this loop.
        if (stateOf(p).status != kStatusValid || isIndirect(d)) {
            continue;
        }
        if (const Result r = runActions(p, 0, d.elementCount); kernel::isFailure(r)) {
            return r;
        }
    }
    return kernel::kDone;
}

// Runs the actions of a range without changing any value. With the whole-module instance it runs
// them for the valid parameters and accepts no argument.
Result updateRange(Instance instance, Argument argument) {
    if (instance == kernel::kWholeModule) {
        return argument == kernel::kNoArgument ? runAllActions() : Result{ParameterCode::argumentNotNone};
    }
    if (const Result r = commonChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    // Works on a copy, so resolving the range does not alter the caller's record.
    ParameterRange range = kernel::recordAt<const ParameterRange>(argument);
    if (const Result r = resolveRange(range, descriptorOf(instance).elementCount); r != kernel::kDone) {
        return r;
    }
    std::int16_t p = instance;
    ElementRange target{range.first, range.count};
    const Result followed = followIndirection(p, target);
    if (followed != kernel::kDone) {
        return followed;
    }
    // The indirection may hand back the all-elements mark, which can be resolved only now that the
    // reached parameter is known.
    if (target.first == kAllScreenElements) {
        target = {0, descriptorOf(p).elementCount};
    } else if (target.first >= descriptorOf(p).elementCount) {
        return ParameterCode::elementRange;
    }
    const Result r = runActions(p, target.first, target.count);
    // Results that are not failures are folded into kDone.
    return kernel::isFailure(r) ? r : kernel::kDone;
}

// The screen ranges that receiver elements [first, first + count) of p
// cover, less the elements that transfer machines still send.
Result writtenRanges(std::int16_t p, std::uint16_t first, std::uint16_t count,
                     std::array<ElementRange, kMostRanges>& ranges, std::uint16_t& n) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    n = 0;
    // Without a window, receiver and screen elements have the same numbers.
    if (!isWindowed(d)) {
        ranges[n++] = {first, count};
    } else {
        ElementRange piece0{};
        ElementRange piece1{};
        // kDone means that no part of the range lies in the window, so nothing is left to store
        // and n stays 0.
        if (parameter_mapWindowRange(p, first, count, piece0, piece1) == kernel::kDone) {
            return kernel::kDone;
        }
        // A range can cover both ends of the window but not its middle. With receiverCount 100,
        // windowStart 95 and 10 screen elements, receiver elements 4 to 95 cover screen elements 0
        // and 9, which makes two pieces.
        for (const ElementRange& piece : {piece1, piece0}) {
            if (piece.count > 0) {
                ranges[n++] = piece;
            }
        }
    }
    for (std::int16_t i = 0; i <= ram().highestMachine && n > 0; ++i) {
        const RequestMachine& m = machineAt(i);
        // The merged range is taken out whole, including parts already sent. A report from the
        // store thus does not overwrite a local value whose transfer has not ended.
        if (m.isTransfer != 0 && m.state != kMachineFree && m.parameter == p) {
            if (const Result r = parameter_subtractRange({m.mergedElement, m.mergedCount}, ranges.data(), n);
                r != kernel::kHandedBack) {
                return r;
            }
        }
    }
    return kernel::kDone;
}

// Stores the written elements of each range; a value's place in the order
// follows from its receiver element.
Result storeWritten(std::int16_t p, const ParameterWriteOrder& order, std::uint8_t type, std::int16_t unit,
                    std::int16_t storeIn, bool takesUnit) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const bool string = isString(d.valueType);
    std::array<ElementRange, kMostRanges> ranges{};
    std::uint16_t n = 0;
    // For a string order.count is a number of bytes, so the range has to be given as one element.
    if (const Result r = writtenRanges(p, order.first, string ? std::uint16_t{1} : order.count, ranges, n);
        r != kernel::kDone) {
        return r;
    }
    const std::uint16_t size = parameter_typeSize(type);
    const std::uint16_t start = stateOf(p).windowStart;
    for (std::uint16_t k = 0; k < n; ++k) {
        for (std::uint16_t j = 0; j < ranges[k].count; ++j) {
            const auto element = static_cast<std::uint16_t>(ranges[k].first + j);
            // Turns the screen element back into its receiver element: with windowStart 95 and
            // receiverCount 100, element 5 is receiver element 0.
            const auto receiverElement =
                isWindowed(d) ? static_cast<std::uint16_t>((element + start) % d.receiverCount) : element;
            std::uint8_t* destination = elementAddress(d, element);
            if (string) {
                // The element is cleared first, so that no end of a longer old text remains behind
                // a shorter new one. writeValues has already checked that order.count fits the
                // element.
                std::memset(destination, 0, d.elementSize);
                std::memcpy(destination, order.values, order.count);
            } else {
                // Values lie in the order they were reported, starting at order.first. With first
                // 2, receiver element 5 and 4-byte values, the offset is 3 * 4 = 12. Elements
                // skipped by the window or by a running transfer leave their values unused.
                const auto* value = static_cast<const std::uint8_t*>(order.values) +
                                    std::size_t{size} * static_cast<std::uint16_t>(receiverElement - order.first);
                if (convertElement(d, element, unit, type, value, storeIn, d.valueType, destination) !=
                    kernel::kDone) {
                    return ParameterCode::conversionFailed;
                }
            }
            if (takesUnit) {
                setUnitWord(d, element, storeIn);
            }
            setAttribute(d, element, order.attribute);
        }
    }
    // The flag falls only if the report reached every element in one piece. Elements held back by
    // a running transfer keep it set.
    if (n > 0 && ranges[0].first == 0 && ranges[0].count == d.elementCount) {
        stateOf(p).stateFlags &= static_cast<std::uint8_t>(~StateFlag::handedOut);
    }
    return kernel::kDone;
}

// The values of a report, read out of the store's message into host order.
struct WrittenValues {
    // order.values points into the array below, so the order must not be used after this object
    // has ended, and a copied object would still point into the first one.
    ParameterWriteOrder order;
    alignas(8) std::array<std::uint8_t, kernel::kBlockDataBytes> values;
};

Result readWritten(Argument argument, WrittenValues& written) {
    ValueReport report{};
    // The argument points kCallArgumentOffset bytes into the message, while readMessage starts at
    // its beginning.
    if (!readMessage(argument - static_cast<std::intptr_t>(kernel::kCallArgumentOffset), report)) {
        return ParameterCode::rangeBeyond;
    }
    const bool string = isString(report.valueType);
    // In a string report the count is the length in bytes of a single element. In a number report
    // it is the number of elements, so 50 four-byte values make 200 bytes.
    const std::uint16_t size = string ? report.count : parameter_typeSize(report.valueType);
    const std::uint16_t elements = string ? std::uint16_t{1} : report.count;
    const std::size_t bytes = std::size_t{size} * elements;
    // The count comes from the message and is checked against both the source and the destination
    // before anything is copied.
    if (bytes > report.elements.size() || bytes > written.values.size()) {
        return ParameterCode::rangeBeyond;
    }
    elementsFromBigEndian(static_cast<ValueType>(report.valueType), size, report.elements.data(),
                          written.values.data(), elements);
    written.order = {report.valueType, report.unit, report.attribute, report.first, report.count,
                     written.values.data()};
    return kernel::kDone;
}

// Takes over values reported by the store. Unlike Place it neither follows an indirection nor
// marks the elements as changed, and it expects the reported range in receiver elements.
Result writeValues(Instance instance, Argument argument, ParameterWriteOrder& written) {
    if (const Result r = commonChecks(instance, argument, ParameterCode::wrongStateForAll); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (isInterfaceOnly(d)) {
        return ParameterCode::interfaceOnly;
    }
    if (!isVariable(d)) {
        return ParameterCode::notChangeable;
    }
    WrittenValues decoded{};
    if (const Result r = readWritten(argument, decoded); r != kernel::kDone) {
        return r;
    }
    // Callers may use only the plain fields of this copy, such as first and count. Its values
    // pointer leads into decoded, which ends with this call.
    written = decoded.order;
    const ParameterWriteOrder& order = decoded.order;
    // A windowed parameter receives reports for elements outside its window too, so the bound is
    // the receiver's count and not the screen's.
    const std::uint16_t bound = isWindowed(d) ? d.receiverCount : d.elementCount;
    if (order.first >= bound) {
        return ParameterCode::elementRange;
    }
    // A string's count is in bytes and is compared with the element size instead of the element
    // range.
    const bool tooLong = isString(d.valueType) ? order.count > d.elementSize : order.first + order.count > bound;
    if (tooLong) {
        return ParameterCode::rangeBeyond;
    }
    // The report may leave the unit to the descriptor. The placeholder has to be replaced before
    // the comparison below.
    std::int16_t unit = order.unit == kReceiverUnit ? d.receiverUnit : order.unit;
    if ((d.flags & ScreenFlag::fixedReceiverUnit) != 0 && unitKindOf(d) != ScreenFlag::unitBorrowed &&
        unit != d.receiverUnit) {
        return ParameterCode::unitRefused;
    }
    const bool typeFixed = (d.flags & ScreenFlag::fixedReceiverType) != 0;
    // A fixed receiver type must match exactly. Otherwise number types may differ from the stored
    // one, but a string goes only with the same string type.
    if ((typeFixed && order.valueType != d.receiverType) ||
        (order.valueType != d.valueType && (isString(order.valueType) || isString(d.valueType)))) {
        return ParameterCode::typeRefused;
    }
    // A text shorter than its element is ended by the zeros it is stored
    // over; one that fills it must bring its own end.
    const bool fillsText = isString(d.valueType) && order.count == d.elementSize;
    const Result checked = !isString(d.valueType) ? parameter_checkValues(d, order.count, order.valueType, order.values)
                           : fillsText            ? checkGivenText(order.valueType, order.values, order.count)
                                                  : kernel::kDone;
    // The values are checked as a whole before storeWritten starts, so a refused report changes no
    // element.
    if (checked != kernel::kDone) {
        return checked;
    }
    // A 32-bit unsigned frequency in Hz is kept as fixed point in the next
    // larger unit.
    constexpr std::int16_t kHertz = 10;
    constexpr std::int16_t kKilohertz = 11;
    // The value is converted from unit 10 to unit 11, so the unit word has to change with it.
    // Beside the old word it would be read as a thousandth of the frequency.
    if (order.valueType == 12 && unit == kHertz && d.valueType == 2 &&
        (unitKindOf(d) == ScreenFlag::unitSingle || unitKindOf(d) == ScreenFlag::unitPerElement)) {
        return storeWritten(instance, order, order.valueType, unit, kKilohertz, true);
    }
    const PlacedUnit placed = placedUnit(d, order.first, unit);
    if (placed.failure != kernel::kDone) {
        return placed.failure;
    }
    // If the unit word takes the reported unit, the value is stored in it. Otherwise it is
    // converted to the unit placedUnit chose.
    return storeWritten(instance, order, order.valueType, unit, placed.takesUnit ? unit : placed.storeIn,
                        placed.takesUnit);
}

// Runs the actions for a range given in receiver elements, as the store names them. Update takes
// screen elements instead and follows indirections.
Result showRange(Instance instance, Argument argument, ParameterRange range) {
    const std::int16_t state = ram().moduleState;
    if (!isUsableState(state)) {
        return ParameterCode::wrongStateForAll;
    }
    // In this state nothing is shown, and the call still counts as done.
    if (isRunFromRunning(state)) {
        return kernel::kDone;
    }
    if (instance == kernel::kWholeModule) {
        return argument == kernel::kNoArgument ? runAllActions() : Result{ParameterCode::argumentNotNone};
    }
    if (const Result r = commonChecks(instance, argument, ParameterCode::wrongStateForAll); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (isInterfaceOnly(d)) {
        return ParameterCode::interfaceOnly;
    }
    if (const Result r = resolveRange(range, isWindowed(d) ? d.receiverCount : d.elementCount); r != kernel::kDone) {
        return r;
    }
    // The second piece stays empty unless the parameter has a window. parameter_mapWindowRange
    // then fills in both.
    std::array<ElementRange, 2> pieces{ElementRange{range.first, range.count}, ElementRange{0, 0}};
    if (isWindowed(d) &&
        parameter_mapWindowRange(instance, range.first, range.count, pieces[0], pieces[1]) == kernel::kDone) {
        return kernel::kDone;
    }
    for (const ElementRange& piece : pieces) {
        if (piece.count == 0) {
            continue;
        }
        if (const Result r = runActions(instance, piece.first, piece.count); kernel::isFailure(r)) {
            return r;
        }
    }
    return kernel::kDone;
}

// The descriptor fields are those of the parameter an indirect one leads
// to; the counts stay the given parameter's.
Result fillReferences(std::int16_t given, kernel::ParameterReferences& out) {
    std::int16_t p = given;
    std::int16_t indirections = 0;
    while (isIndirect(descriptorOf(p))) {
        // The limit also ends a circle of parameters that lead to each other, which would
        // otherwise keep this loop running.
        if (indirections == static_cast<std::int16_t>(kMostIndirections)) {
            return ParameterCode::tooManyLevels;
        }
        p = descriptorOf(p).stepParameter;
        ++indirections;
        // Must be checked before stateOf and the loop condition use the new number.
        if (!isScreenParameter(p)) {
            return ParameterCode::parameterRange;
        }
        if (stateOf(p).status != kStatusValid) {
            return ParameterCode::notValid;
        }
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // Taken from the parameter that was asked for, like the two counts, while flags, types and
    // units describe the one reached.
    out.stateFlags = stateOf(given).stateFlags & StateFlag::handedOut;
    out.flags = d.flags;
    out.valueType = d.valueType;
    out.elementCount = descriptorOf(given).elementCount;
    out.receiverCount = descriptorOf(given).receiverCount;
    out.stepParameter = d.stepParameter;
    out.referenceElement = d.referenceElement;
    out.receiverUnit = unitKindOf(d) == ScreenFlag::unitBorrowed ? kNoScreenReference : d.receiverUnit;
    out.defaultUnit = d.defaultUnit;
    out.receiverType = d.receiverType;
    out.elementSize = d.elementSize;
    out.reachedParameter = p;
    out.indirections = indirections;
    return kernel::kHandedBack;
}

Result copyElement(Instance instance, Argument argument) {
    if (const Result r = commonChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    ParameterCopyOrder& order = kernel::recordAt<ParameterCopyOrder>(argument);
    // The order is a byte record in big-endian: source element at offset 0, destination parameter
    // at 2, destination element at 4.
    const std::uint16_t sourceElement = byteorder::load_be16(&order[0]);
    const auto destination = static_cast<std::int16_t>(byteorder::load_be16(&order[2]));
    const std::uint16_t destinationElement = byteorder::load_be16(&order[4]);
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (sourceElement >= d.elementCount) {
        return ParameterCode::elementRange;
    }
    alignas(8) std::array<std::uint8_t, kLargestElement> buffer{};
    // Reads the value in its own type and unit. Any conversion is thus left to the place call,
    // which knows the destination's type and unit.
    kernel::ParameterReadAccess read{d.valueType, storedUnit(d, sourceElement), sourceElement,
                                     static_cast<std::uint16_t>(buffer.size()), 0, 0, 0, buffer.data()};
    if (const Result r = parameter_getValue(instance, kernel::argumentOf(&read)); r != kernel::kHandedBack) {
        return r;
    }
    // The caller gets the attribute back in its own order record.
    order[kCopiedAttributeOffset] = read.attribute;
    // The length of the read is passed on as it is: the element size for a string, 0 for a number.
    ParameterPlaceAccess place{d.valueType, read.unit, read.attribute, destinationElement, buffer.data(), read.length,
                               0};
    // The destination parameter and its element come unchecked out of the order. parameter_place
    // does the checking and reports its own failures.
    const Result r = parameter_place(destination, kernel::argumentOf(&place));
    return kernel::isFailure(r) ? r : kernel::kHandedBack;
}

}  // namespace

// The record is touched only after commonChecks has accepted the instance and the argument. A
// filled record is reported as kHandedBack.
Result parameter_getValue(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - GetValue";
    Result r = commonChecks(instance, argument);
    if (r == kernel::kDone) {
        r = readElement(instance, kernel::recordAt<kernel::ParameterReadAccess>(argument));
    }
    return reportAs(r, label, instance, argument);
}

// Only changes the stored value. A caller who also wants the actions to run uses Place_update.
Result parameter_place(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Place";
    Result r = commonChecks(instance, argument);
    if (r == kernel::kDone) {
        r = placeElement(instance, kernel::recordAt<ParameterPlaceAccess>(argument));
    }
    return reportAs(r, label, instance, argument);
}

Result parameter_update(Instance instance, Argument argument) {
    return reportAs(updateRange(instance, argument), "Parameter - Update", instance, argument);
}

// The argument is needed once more after the place call to build the range, so it is checked here
// and not left to parameter_place alone.
Result parameter_place_update(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Place_update";
    if (instance == kernel::kWholeModule) {
        return reportAs(ParameterCode::wholeModule, label, instance, argument);
    }
    if (!isScreenParameter(instance)) {
        return reportAs(ParameterCode::parameterRange, label, instance, argument);
    }
    if (argument == kernel::kNoArgument) {
        return reportAs(ParameterCode::noArgument, label, instance, argument);
    }
    const Result placed = parameter_place(instance, argument);
    // The actions run only for a value that was really stored.
    if (placed != kernel::kDone) {
        return reportAs(placed, label, instance, argument);
    }
    // Names the element as the caller did. parameter_update follows the indirection again and
    // arrives at the element that was placed.
    ParameterRange range{kernel::recordAt<const ParameterPlaceAccess>(argument).element, 1};
    return reportAs(parameter_update(instance, kernel::argumentOf(&range)), label, instance, argument);
}

Result parameter_write(Instance instance, Argument argument) {
    ParameterWriteOrder written{};
    return reportAs(writeValues(instance, argument, written), "Parameter - Write", instance, argument);
}

Result parameter_show(Instance instance, Argument argument) {
    ParameterRange range{};
    // Without an argument the range stays empty, which showRange accepts for the whole module.
    if (argument != kernel::kNoArgument) {
        ShowReport report{};
        if (!readMessage(argument - static_cast<std::intptr_t>(kernel::kCallArgumentOffset), report)) {
            return reportAs(ParameterCode::rangeBeyond, "Parameter - Show", instance, argument);
        }
        range = {report.first, report.count};
    }
    return reportAs(showRange(instance, argument, range), "Parameter - Show", instance, argument);
}

// Writes a report and shows the same range in one call. A report that was refused is not shown.
Result parameter_write_show(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Write_show";
    ParameterWriteOrder written{};
    const Result r = writeValues(instance, argument, written);
    if (r != kernel::kDone) {
        return reportAs(r, label, instance, argument);
    }
    // A string's count is its length in bytes, so a 12-byte text must be shown as 1 element and
    // not as 12.
    const ParameterRange range{written.first,
                               isString(descriptorOf(instance).valueType) ? std::uint16_t{1} : written.count};
    return reportAs(showRange(instance, argument, range), label, instance, argument);
}

Result parameter_getReferences(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - GetReferences";
    if (const Result r = commonChecks(instance, argument); r != kernel::kDone) {
        return reportAs(r, label, instance, argument);
    }
    return reportAs(fillReferences(instance, kernel::recordAt<kernel::ParameterReferences>(argument)), label, instance,
                    argument);
}

// Copies one element to another parameter. The instance is the source, and the order names the
// destination.
Result parameter_copy(Instance instance, Argument argument) {
    return reportAs(copyElement(instance, argument), "Parameter - Copy", instance, argument);
}

}  // namespace paramdb
