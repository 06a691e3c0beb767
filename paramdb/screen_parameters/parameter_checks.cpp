// Checks, limits, defaults and unit conversion of screen parameters. Check,
// Limit and GetDefault first ask the parameter's protection rule; when it
// does not decide, the question goes to the store through a request
// machine and the answer follows at the caller's answer address. Convert
// and ConvertParameter convert at once through Unit.

#include <algorithm>
#include <cstring>

#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/protection/protection.h"
#include "paramdb/units/unit.h"

namespace paramdb {

using namespace detail;

namespace {

// These checks run before an operation touches its order, because the operations turn the argument
// into a record reference without testing it. The module state comes first, then the instance,
// then the argument, so a call with several mistakes reports the first of them in that order.
// kDone means the operation may start.
Result entryChecks(Instance instance, Argument argument) {
    if (!isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    if (instance == kernel::kWholeModule) {
        return ParameterCode::wholeModule;
    }
    return argument == kernel::kNoArgument ? Result{ParameterCode::noArgument} : kernel::kDone;
}

// Follows indirect parameters to the parameter and element that hold the
// value; `p` is the parameter reached so far, also on failure.
Result resolve(std::int16_t& p, std::uint16_t& element) {
    // Each pass tests the parameter and element reached, then either stops at a direct parameter
    // or takes one step further. Both references are overwritten on the way, so the caller's
    // starting pair is gone afterwards, and a failure leaves the pair at which the walk stopped.
    for (std::size_t level = 0;; ++level) {
        if (!isScreenParameter(p)) {
            return ParameterCode::parameterRange;
        }
        if (stateOf(p).status != kStatusValid) {
            return ParameterCode::notValid;
        }
        const ScreenParameterDescriptor& d = descriptorOf(p);
        // This test has to come before the storage is read below, since the element of an indirect
        // parameter is used as an index into it. The element just read is tested here too, against
        // the next parameter's count, on the following pass.
        if (element >= d.elementCount) {
            return ParameterCode::elementRange;
        }
        if (!isIndirect(d)) {
            return kernel::kDone;
        }
        // Exactly kMostIndirections steps are allowed; a parameter that is still indirect after
        // them is refused. This also ends the walk when indirect parameters point at each other in
        // a circle.
        if (level == kMostIndirections) {
            return ParameterCode::tooManyLevels;
        }
        // The storage of an indirect parameter holds one 16-bit element number per element, so
        // element 3 is read from bytes 6 and 7. Copying the bytes avoids any demand on the
        // alignment of the storage. The element must be read before p moves on, though d still
        // refers to the old descriptor.
        std::memcpy(&element, d.storage + std::size_t{2} * element, sizeof element);
        p = d.stepParameter;
    }
}

// Resolves like `resolve`; the value reached must be changeable.
Result resolveVariable(std::int16_t& p, std::uint16_t& element) {
    if (const Result r = resolve(p, element); r != kernel::kDone) {
        return r;
    }
    return isVariable(descriptorOf(p)) ? kernel::kDone : Result{ParameterCode::notChangeable};
}

// The reference value a rule or a relative conversion works with.
Result referenceFor(const ScreenParameterDescriptor& d, std::uint16_t element, ElementReference& reference) {
    // A parameter that is not relative gets the kNoReference address and counts as a success, so
    // callers can ask for every parameter without testing first.
    if (!isRelative(d)) {
        reference.address = kNoReference;
        return kernel::kDone;
    }
    // The reference is either the element with the same index or one fixed element that serves all
    // of them.
    const std::int32_t at = d.referenceElement == kSameElement ? element : d.referenceElement;
    const Result r = parameter_getElementReference(d.stepParameter, at, 0, reference);
    // A reference that was handed back is the good case here. It is turned into kDone because the
    // callers treat everything else as a reason to stop.
    return r == kernel::kHandedBack ? kernel::kDone : r;
}

// Translates an element of the parameter into the element number used in a request to the store.
// For a windowed parameter the window start is added and the sum wraps at receiverCount: with a
// start of 8 and a count of 10, element 1 becomes 9 and element 3 becomes 11 % 10 = 1. Other
// parameters keep their number.
std::uint16_t receiverElement(std::int16_t p, std::uint16_t element) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    return isWindowed(d) ? static_cast<std::uint16_t>((element + stateOf(p).windowStart) % d.receiverCount)
                         : element;
}

// Lets the parameter's protection rule decide first. The rule sees the
// parameter and element that hold the value; the order gets the caller's
// element back afterwards.
template <typename Order>
Result askRule(kernel::Method rule, std::uint8_t Order::*attribute, std::int16_t p, std::uint16_t element,
               Argument argument) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // Without a rule the order stays untouched and the result is kDone, the same answer as from a
    // rule that does not decide. The callers therefore need only one test: kDone means go on to
    // the store, everything else is the final result.
    if (d.protectionRule == kNoScreenReference) {
        return kernel::kDone;
    }
    auto& order = kernel::recordAt<Order>(argument);
    order.screenParameter = p;
    // The attribute is passed as a member pointer because check and limit orders keep it in
    // differently named fields.
    order.*attribute = storedAttribute(d, element);
    if (const Result r = referenceFor(d, element, order.reference); r != kernel::kDone) {
        return r;
    }
    // After indirections the resolved element can differ from the one the caller wrote. The rule
    // needs the resolved one, so it is swapped in for this call only and put back whatever the
    // rule returns.
    const std::uint16_t callersElement = order.element;
    order.element = element;
    const Result r = rule(d.protectionRule, argument);
    order.element = callersElement;
    return r;
}

// Hands a check or limit the rule did not decide to the store.
Result askStore(std::int16_t p, std::uint16_t element, std::int16_t state, std::uint8_t kind,
                const kernel::AnswerAddress& answerAddress, std::uint8_t type, std::int16_t unit, Argument order) {
    // Tested only now, after the rule, so a parameter whose rule decides gets its answer even
    // while the module is not running.
    if (!isRunning()) {
        return ParameterCode::notRunning;
    }
    if (isInterfaceOnly(descriptorOf(p))) {
        return ParameterCode::interfaceOnly;
    }
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(kind, answerAddress, index); r != kernel::kDone) {
        return r;
    }
    // The machine must be filled completely before it is started below, as the index is all that
    // the start call receives. It records the type and unit the requester works in, and the
    // element as the store counts it.
    RequestMachine& machine = machineAt(index);
    machine.state = state;
    machine.requesterType = type;
    machine.requesterUnit = unit;
    machine.parameter = p;
    machine.element = receiverElement(p, element);
    // What is kept is the argument that leads to the caller's record, not a copy of the record. A
    // limit request passes kNoArgument here, as it has no value to send along.
    machine.requestData = order;
    const Result r = parameter_checkLimitMachine(index, kernel::kNoArgument);
    // Only kAnswerFollows proves that the request is on its way. Any other result of the first
    // step, even a success code, is reported as a machine that did not start.
    return r == kernel::kAnswerFollows ? r : Result{ParameterCode::machineDidNotStart};
}

// Checks a value in three stages that go from cheap to costly: locally against the descriptor,
// then by the protection rule, then by the store. Each later stage is reached only if the one
// before found nothing to object to, so the rule and the store see only values that passed the
// local checks.
Result checkValue(std::int16_t& p, Argument argument) {
    auto& order = kernel::recordAt<ParameterCheckOrder>(argument);
    std::uint16_t element = order.element;
    if (const Result r = resolveVariable(p, element); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (const Result r = checkUnitAndType(d, element, order.unit, order.valueType, d.valueType); r != kernel::kDone) {
        return r;
    }
    const std::uint16_t size = parameter_elementSize(d);
    // Text is examined only as far as it fits into an element: with 20 characters given and an
    // element size of 16, the first 16 are checked. A number is checked as a single value of the
    // type given in the order.
    const Result checked = isString(d.valueType)
                               ? checkGivenText(order.valueType, order.value, std::min(order.length, size))
                               : parameter_checkValues(d, 1, order.valueType, order.value);
    if (checked != kernel::kDone) {
        return checked;
    }
    // The order is completed before the rule is asked, because the rule and the machine both work
    // from this record. Text length is cut to the element size, while a number gets the size of
    // its type; capacity is the element size for text and 0 for numbers. These changes stay in the
    // caller's record.
    order.length = isString(d.valueType) ? std::min(order.length, size) : parameter_typeSize(order.valueType);
    order.capacity = isString(d.valueType) ? size : std::uint16_t{0};
    if (const Result r = askRule(protection_check, &ParameterCheckOrder::resultAttribute, p, element, argument);
        r != kernel::kDone) {
        return r;
    }
    return askStore(p, element, MachineState::writeCheck, MachineKind::check, order.answerAddress, order.valueType,
                    order.unit, argument);
}

// Takes the same path as checkValue, rule first and store second, but there is no value to examine
// beforehand. Text is refused right after resolving, before its unit and type are looked at.
Result askLimits(std::int16_t& p, Argument argument) {
    auto& order = kernel::recordAt<ParameterLimitOrder>(argument);
    std::uint16_t element = order.element;
    if (const Result r = resolveVariable(p, element); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (isString(d.valueType)) {
        return ParameterCode::typeRefused;
    }
    if (const Result r = checkUnitAndType(d, element, order.unit, order.valueType, d.valueType); r != kernel::kDone) {
        return r;
    }
    if (const Result r = askRule(protection_limit, &ParameterLimitOrder::attribute, p, element, argument);
        r != kernel::kDone) {
        return r;
    }
    return askStore(p, element, MachineState::writeLimit, MachineKind::limit, order.answerAddress, order.valueType,
                    order.unit, kernel::kNoArgument);
}

// Converts one value that the caller supplies, not the stored one; the parameter only determines
// which units and types are acceptable and, if it is relative, the reference. The order is read as
// const, and the result goes to its destination. Success is reported as kHandedBack, since no
// answer follows later.
Result convertOne(std::int16_t& p, Argument argument) {
    const auto& order = kernel::recordAt<const ParameterConvertOrder>(argument);
    std::uint16_t element = order.element;
    if (const Result r = resolve(p, element); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const bool noneGiven = order.sourceUnit == kNoScreenReference || order.destinationUnit == kNoScreenReference;
    // A parameter without a unit accepts only an order that names no unit on either side. With a
    // borrowed unit, checkUnitSource decides. In the remaining cases both the source and the
    // destination unit must be given.
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        if (order.sourceUnit != kNoScreenReference || order.destinationUnit != kNoScreenReference) {
            return ParameterCode::unitRefused;
        }
        break;
    case ScreenFlag::unitBorrowed:
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        break;
    default:
        if (noneGiven) {
            return ParameterCode::unitRefused;
        }
        break;
    }
    if (isString(order.sourceType) || isString(order.destinationType) || isString(d.valueType)) {
        return ParameterCode::typeRefused;
    }
    // With equal types and units the bytes are copied and neither Unit nor the reference value is
    // needed. memmove allows source and destination to overlap, so a caller may convert in place.
    if (order.sourceType == order.destinationType && order.sourceUnit == order.destinationUnit) {
        std::memmove(order.destination, order.source, parameter_typeSize(order.sourceType));
        return kernel::kHandedBack;
    }
    if (isRelative(d)) {
        ElementReference reference{};
        if (const Result r = referenceFor(d, element, reference); r != kernel::kDone) {
            return r;
        }
        UnitRelativeConversion conversion{reference.unit,     order.destinationUnit,
                                          reference.valueType, order.sourceType,
                                          order.destinationType, reinterpret_cast<const void*>(reference.address),
                                          order.source,       order.destination,
                                          1};
        // A relative conversion reports every outcome but kHandedBack as conversionFailed, whereas
        // the plain conversion below passes Unit's own failure code on to the caller.
        return unit_convertRelative(order.sourceUnit, kernel::argumentOf(&conversion)) == kernel::kHandedBack
                   ? kernel::kHandedBack
                   : Result{ParameterCode::conversionFailed};
    }
    UnitConversion conversion{order.destinationUnit, order.sourceType, order.destinationType, order.source,
                              order.destination, 1};
    const Result r = unit_convert(order.sourceUnit, kernel::argumentOf(&conversion));
    return kernel::isFailure(r) ? r : kernel::kHandedBack;
}

// The unit word of element i, by unit kind.
std::int16_t* unitWordOf(const ScreenParameterDescriptor& d, std::uint16_t element) {
    // With a single unit all elements share the first word; otherwise each element has its own
    // word at its index.
    return unitKindOf(d) == ScreenFlag::unitSingle ? d.unitStorage : d.unitStorage + element;
}

// Converts one stored element from its present unit to the new one, keeping its value type. The
// caller has already ruled out text, so the buffer of kLargestNumber bytes is large enough for the
// value.
Result convertStored(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit) {
    std::uint8_t* value = d.storage + std::size_t{parameter_typeSize(d.valueType)} * element;
    const std::int16_t from = *unitWordOf(d, element);
    if (from == unit) {
        return kernel::kDone;
    }
    // The result is built in a separate buffer and copied over the stored value only after
    // success, so a failed conversion leaves this element as it was.
    alignas(8) std::array<std::uint8_t, kLargestNumber> converted{};
    if (isRelative(d)) {
        if (convertElement(d, element, from, d.valueType, value, unit, d.valueType, converted.data()) !=
            kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
    } else {
        UnitConversion conversion{unit, d.valueType, d.valueType, value, converted.data(), 1};
        if (const Result r = unit_convert(from, kernel::argumentOf(&conversion)); kernel::isFailure(r)) {
            return r;
        }
    }
    std::memcpy(value, converted.data(), parameter_typeSize(d.valueType));
    // A shared unit word must not change yet, because the following elements still read it as
    // their source unit. If three elements went from unit 5 to unit 7 and the word changed after
    // the first, the other two would find 7 already there and be skipped unconverted. The caller
    // writes it after the loop.
    if (unitKindOf(d) != ScreenFlag::unitSingle) {
        *unitWordOf(d, element) = unit;
    }
    return kernel::kDone;
}

// Converts values in the parameter's own storage, so the conditions are stricter than for
// convertOne: indirect parameters are refused instead of followed, and the parameter must be idle.
// All conditions are tested before the first element is changed.
Result convertParameterValues(std::int16_t p, Argument argument) {
    if (!isScreenParameter(p)) {
        return ParameterCode::parameterRange;
    }
    if (stateOf(p).status != kStatusValid) {
        return ParameterCode::notValid;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (isIndirect(d)) {
        return ParameterCode::indirectRefused;
    }
    if ((stateOf(p).stateFlags & StateFlag::idle) == 0) {
        return isRunning() ? Result{ParameterCode::notIdle} : Result{8};
    }
    auto& order = kernel::recordAt<ParameterUnitOrder>(argument);
    // The marker for all elements is replaced by the real range in the caller's record, and
    // whatever count was given is ignored. Any other range must be non-empty and end within the
    // parameter: with 10 elements, first 8 and count 2 is accepted, count 3 is refused.
    if (order.first == kAllScreenElements) {
        order.first = 0;
        order.count = d.elementCount;
    } else if (order.first >= d.elementCount) {
        return ParameterCode::elementRange;
    } else if (order.count == 0 || order.first + order.count > d.elementCount) {
        return ParameterCode::rangeBeyond;
    }
    const bool single = unitKindOf(d) == ScreenFlag::unitSingle;
    // One unit word cannot describe elements in two different units, so a parameter with a single
    // unit is converted as a whole or not at all.
    if (single && (order.first != 0 || order.count != d.elementCount)) {
        return ParameterCode::partOfSingleUnit;
    }
    if (unitKindOf(d) == ScreenFlag::unitNone || order.unit == kNoScreenReference) {
        return ParameterCode::noUnitToConvert;
    }
    if (isString(d.valueType)) {
        return ParameterCode::typeRefused;
    }
    // Nothing needs converting when the shared unit is already the wanted one. Where each element
    // has its own word, convertStored makes this comparison element by element.
    if (single && d.unitStorage[0] == order.unit) {
        return kernel::kDone;
    }
    // Converting also stores new unit words, so with a borrowed unit the parameter behind
    // receiverUnit must be a variable as well.
    if (unitKindOf(d) == ScreenFlag::unitBorrowed) {
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        if (storageKindOf(descriptorOf(d.receiverUnit)) != ScreenFlag::variable) {
            return ParameterCode::notChangeable;
        }
    }
    for (std::uint16_t i = 0; i < order.count; ++i) {
        if (const Result r = convertStored(d, static_cast<std::uint16_t>(order.first + i), order.unit);
            r != kernel::kDone) {
            return r;
        }
    }
    // Only now have all elements been converted, so the shared word can take the new unit.
    if (single) {
        d.unitStorage[0] = order.unit;
    }
    return kernel::kDone;
}

// The default of an interface-only parameter: a constant's value, else its
// default record, in the wanted type and unit.
Result localDefault(std::int16_t p, ParameterDefaultOrder& order) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // A constant is read through the normal value access, which is given the wanted type and unit
    // and writes straight into the order. The record branch below has to convert for itself.
    if (isConstant(d)) {
        kernel::ParameterReadAccess read{order.valueType, order.unit, order.element, order.length, 0, 0, 0,
                                         order.value.data()};
        const Result r = parameter_getValue(p, kernel::argumentOf(&read));
        if (r != kernel::kHandedBack) {
            return r;
        }
        order.attribute = read.attribute;
    } else {
        alignas(8) std::array<std::uint8_t, kLargestElement> value{};
        std::int16_t unit = kNoScreenReference;
        if (const Result r =
                parameter_readValueRecord(d, d.defaultRecord, value.data(), &order.attribute, &unit, order.element);
            r != kernel::kDone) {
            return r;
        }
        // Text is copied at full element size without conversion; askDefault has already made sure
        // that the wanted type equals the parameter's type.
        if (isString(d.valueType)) {
            std::memcpy(order.value.data(), value.data(), d.elementSize);
        } else {
            // The unit from the record counts only if the parameter has units at all. If the order
            // names no unit, the target is set to the source unit, so the value keeps its unit and
            // only its type may change.
            const std::int16_t from = unitKindOf(d) == ScreenFlag::unitNone ? kNoScreenReference : unit;
            const std::int16_t to = order.unit == kNoScreenReference ? from : order.unit;
            if (convertValue(from, d.valueType, value.data(), to, order.valueType, order.value.data()) !=
                kernel::kDone) {
                return ParameterCode::conversionFailed;
            }
        }
    }
    // The order is filled in as a finished answer, because kHandedBack tells the caller that the
    // value is already there. For text the length is the element size, for a number it is 1.
    order.result = 0;
    order.screenParameter = p;
    order.length = isString(d.valueType) ? d.elementSize : std::uint16_t{1};
    return kernel::kHandedBack;
}

// Uses resolve rather than resolveVariable, so constants have a default too. The answer comes from
// the first of three sources that applies: the protection rule, the local data of an
// interface-only parameter, or the store through a machine.
Result askDefault(std::int16_t& p, Argument argument) {
    auto& order = kernel::recordAt<ParameterDefaultOrder>(argument);
    std::uint16_t element = order.element;
    if (const Result r = resolve(p, element); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (isString(d.valueType) && order.valueType != d.valueType) {
        return ParameterCode::typeRefused;
    }
    if (unitKindOf(d) == ScreenFlag::unitNone && order.unit != kNoScreenReference) {
        return ParameterCode::unitRefused;
    }
    // Unlike askRule, this leaves the resolved parameter and element in the caller's record for
    // good, and the rule and localDefault work with them.
    order.element = element;
    order.screenParameter = p;
    if (d.protectionRule != kNoScreenReference) {
        order.attribute = storedAttribute(d, element);
        if (const Result r = referenceFor(d, element, order.reference); r != kernel::kDone) {
            return r;
        }
        // As with checks and limits, kDone from the rule means that it did not decide and the
        // search goes on.
        if (const Result r = protection_getDefault(d.protectionRule, argument); r != kernel::kDone) {
            return r;
        }
    }
    if (isInterfaceOnly(d)) {
        return localDefault(p, order);
    }
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(MachineKind::defaults, order.answerAddress, index); r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.parameter = p;
    // Both fields get the same number, counted as the store counts it, so a windowed parameter is
    // translated once for the request and for the element expected back.
    machine.element = machine.expectedElement = receiverElement(p, element);
    machine.requesterType = order.valueType;
    machine.requesterUnit = order.unit;
    machine.requestData = argument;
    // The first step gets the address of the order's result field as its argument. Here only a
    // failure code counts as a failed start, while askStore insists on kAnswerFollows.
    const Result r = parameter_defaultMachine(index, kernel::argumentOf(&order.result));
    if (kernel::isFailure(r)) {
        return r;
    }
    // A caller that named no answer routine gets kDone, since no answer call can follow for it;
    // all others are told to wait for one.
    return order.answerAddress.answerRoutine == kernel::kNobodyAnswered ? kernel::kDone : kernel::kAnswerFollows;
}

using Operation = Result (*)(std::int16_t&, Argument);

// Entry checks, the operation, and the report with the parameter reached.
Result run(Operation operation, const char* label, Instance instance, Argument argument) {
    // The operation moves this copy along while it follows indirect parameters, so the report
    // names the parameter at which it ended or failed. If the entry checks fail, it is still the
    // instance of the call.
    std::int16_t reached = instance;
    Result r = entryChecks(instance, argument);
    if (r == kernel::kDone) {
        r = operation(reached, argument);
    }
    return reportAs(r, label, reached, argument);
}

}  // namespace

// The order's length and capacity may be rewritten during the check, so a caller that reuses the
// record has to set the length again.
Result parameter_check(Instance instance, Argument argument) {
    return run(checkValue, "Parameter - Check", instance, argument);
}

Result parameter_limit(Instance instance, Argument argument) {
    return run(askLimits, "Parameter - Limit", instance, argument);
}

Result parameter_convert(Instance instance, Argument argument) {
    return run(convertOne, "Parameter - Convert", instance, argument);
}

// Does not go through run, because this operation follows no indirect parameters: the parameter
// reported is always the instance of the call.
Result parameter_convertParameter(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - ConvertParameter";
    Result r = entryChecks(instance, argument);
    if (r == kernel::kDone) {
        r = convertParameterValues(instance, argument);
    }
    return reportAs(r, label, instance, argument);
}

Result parameter_getDefault(Instance instance, Argument argument) {
    return run(askDefault, "Parameter - GetDefault", instance, argument);
}

}  // namespace paramdb
