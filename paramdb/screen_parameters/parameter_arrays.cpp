// The array operations of the Parameter module: runs of elements read,
// placed and moved in one call, and the index tables of indirect
// parameters read, written and transferred through their levels.

#include <algorithm>
#include <cstring>

#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace paramdb {

using namespace detail;

namespace {

// Common entry test, made before the argument is read as a record. Transfers ask for the running
// module, the other operations for a usable one.
Result entryChecks(Instance instance, Argument argument, bool running = false) {
    if (running ? !isRunning() : !isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    if (instance == kernel::kWholeModule) {
        return ParameterCode::wholeModule;
    }
    return argument == kernel::kNoArgument ? Result{ParameterCode::noArgument} : kernel::kDone;
}

// The range test has to come first, because the state is looked up by the parameter number.
Result reachable(std::int16_t p) {
    if (!isScreenParameter(p)) {
        return ParameterCode::parameterRange;
    }
    return stateOf(p).status == kStatusValid ? kernel::kDone : Result{ParameterCode::notValid};
}

// The result for a parameter found not idle depends on the module: notIdle while it runs, 8
// otherwise.
Result busy() { return isRunning() ? Result{ParameterCode::notIdle} : Result{8}; }
bool isIdle(std::int16_t p) { return (stateOf(p).stateFlags & StateFlag::idle) != 0; }

// The index tables met on the way down from an indirect parameter.
struct TableWalk {
    // Filled from the outermost table inwards, the order in which pass follows them. The walks
    // test count against the capacity before they append.
    std::array<std::int16_t, kMostIndirections> tables{};
    std::size_t count = 0;

    // Passes element i through the recorded tables from `from` on; false
    // when an index lies outside its table, `none` when it maps to nothing.
    bool pass(std::uint16_t& i, std::uint16_t valueSet, bool& none, std::size_t upTo) const {
        // Replaces i step by step: if the first table holds 5 at element 1 and the second holds 9
        // at element 5, then 1 becomes 9. The last result is not compared with the target's size;
        // callers do that. After none is set, i is no longer an element.
        none = false;
        for (std::size_t t = 0; t < upTo; ++t) {
            const ScreenParameterDescriptor& d = descriptorOf(tables[t]);
            // Tested at every table, since an entry of one table is not known to lie within the
            // next.
            if (i >= d.elementCount) {
                return false;
            }
            i = indexEntry(d, valueSet, i);
            // Must be recognised before the next round, where the marker would be treated as an
            // ordinary element number.
            if (i == kNoIndexedElement) {
                none = true;
                return true;
            }
        }
        return true;
    }
};

// Follows indirect parameters from p, recording their tables.
Result walkDown(std::int16_t& p, TableWalk& walk) {
    // Leaves p at the first parameter that is not indirect. Each parameter on the way must be
    // valid. The limit on recorded tables also ends a chain that leads back to itself.
    for (;;) {
        if (const Result r = reachable(p); r != kernel::kDone) {
            return r;
        }
        const ScreenParameterDescriptor& d = descriptorOf(p);
        if (!isIndirect(d)) {
            return kernel::kDone;
        }
        if (walk.count == kMostIndirections) {
            return ParameterCode::tooManyLevels;
        }
        walk.tables[walk.count++] = p;
        p = d.stepParameter;
    }
}

// ---- GetArray ----

struct ReadPlan {
    std::int16_t p;
    // The set read from the target itself. It can differ from the set in the order, which still
    // selects among the index tables.
    std::uint16_t valueSet;
    // Bytes each element takes in the caller's buffer, and so the step from one value to the next.
    std::uint16_t delivered;
    // Set when type or unit keep the stored bytes from being copied as they are.
    bool converts;
    bool unitless;  // unit kind 0x18 read without a unit
};

// Settles value set, unit and type once for the whole run, so that the element loop need not
// refuse them. It also writes the handed-out flag into the order.
Result planRead(ParameterArrayRead& order, ReadPlan& plan, bool indirect) {
    const ScreenParameterDescriptor& d = descriptorOf(plan.p);
    // A parameter that is not variable is read from set 0, whatever set the order names.
    plan.valueSet = storageKindOf(d) == ScreenFlag::variable ? order.valueSet : std::uint16_t{0};
    if (plan.valueSet >= valueSetsOf(d)) {
        return ParameterCode::noValueSet;
    }
    // Behind index tables, first and count number the entries of the outermost table, so this size
    // says nothing about them. Those elements are tested one by one in pass and readRun.
    if (!indirect && order.first + order.count > d.elementCount) {
        return ParameterCode::elementRange;
    }
    const bool wantsUnit = order.unit != kNoScreenReference;
    switch (unitKindOf(d)) {
    case ScreenFlag::unitPerElement:
        if (!wantsUnit) {
            return ParameterCode::unitRefused;
        }
        // Units may differ from element to element, so a run cannot be copied as a block even if
        // some of them match.
        plan.converts = true;
        break;
    case ScreenFlag::unitSingle:
        if (!wantsUnit) {
            return ParameterCode::unitRefused;
        }
        // One word holds for all elements, so a single comparison decides for the run.
        plan.converts = *unitWordIn(d, plan.valueSet, 0) != order.unit;
        break;
    case ScreenFlag::unitNone:
        if (wantsUnit) {
            return ParameterCode::unitRefused;
        }
        break;
    default:
        // For this kind receiverUnit is the number of the parameter holding the unit. It must be
        // valid even when the order wants no unit.
        if (const Result r = reachable(d.receiverUnit); r != kernel::kDone) {
            return r == ParameterCode::parameterRange ? Result{ParameterCode::missingReference} : r;
        }
        // Without a wanted unit the stored number is delivered as it is; a different type can
        // still require conversion below.
        plan.unitless = !wantsUnit;
        plan.converts = wantsUnit;
        break;
    }
    order.flags = stateOf(plan.p).stateFlags & StateFlag::handedOut;
    if (isString(d.valueType)) {
        if (order.valueType != d.valueType) {
            return ParameterCode::typeRefused;
        }
        // Texts are delivered at full element size and are not converted into another type.
        plan.delivered = d.elementSize;
    } else {
        plan.converts = plan.converts || order.valueType != d.valueType;
        plan.delivered = parameter_typeSize(order.valueType);
    }
    return kernel::kDone;
}

// The unit element i is held in.
std::int16_t unitOf(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t i) {
    // The unit comes from another parameter. If that one is not variable, its set 0 applies, even
    // when the value is read from a higher set.
    if (unitKindOf(d) == ScreenFlag::unitBorrowed && !isVariable(descriptorOf(d.receiverUnit))) {
        valueSet = 0;
    }
    const std::int16_t* word = unitWordIn(d, valueSet, i);
    return word == nullptr ? kNoScreenReference : *word;
}

Result readElementAt(const ScreenParameterDescriptor& d, const ReadPlan& plan, const ParameterArrayRead& order,
                     std::uint16_t i, std::uint8_t* to) {
    const std::uint8_t* from = elementIn(d, plan.valueSet, i);
    // Three ways lead on from here: a plain copy, a change of type alone for an unitless read, and
    // a conversion with units below.
    if (isString(d.valueType) || !plan.converts || plan.unitless) {
        if (!isString(d.valueType) && order.valueType != d.valueType) {
            return convertValue(kNoScreenReference, d.valueType, from, kNoScreenReference, order.valueType, to);
        }
        std::memcpy(to, from, plan.delivered);
        return kernel::kDone;
    }
    const std::int16_t unit = unitOf(d, plan.valueSet, i);
    if (!isRelative(d)) {
        return convertValue(unit, d.valueType, from, order.unit, order.valueType, to);
    }
    ElementReference reference{};
    // A relative value needs its reference: the element with the same index in the step parameter,
    // or one fixed element for all. With a fixed reference element 0, elements 3 and 4 both refer
    // to element 0.
    const std::int32_t at = d.referenceElement == kSameElement ? i : d.referenceElement;
    // This call reports success as kHandedBack, so a comparison with kDone would refuse good
    // references.
    if (parameter_getElementReference(d.stepParameter, at, plan.valueSet, reference) != kernel::kHandedBack) {
        return ParameterCode::conversionFailed;
    }
    // Passes the reference value by address and asks for one element. The value's own unit goes in
    // as the instance of the call, not in this record.
    UnitRelativeConversion conversion{reference.unit, order.unit, reference.valueType, d.valueType,
                                      order.valueType, reinterpret_cast<const void*>(reference.address),
                                      from, to, 1};
    return unit_convertRelative(unit, kernel::argumentOf(&conversion)) == kernel::kHandedBack
               ? kernel::kDone
               : Result{ParameterCode::conversionFailed};
}

// Expects a plan from planRead and a buffer already found large enough. If a later element fails,
// those read before it stay in the caller's buffer.
Result readRun(const ReadPlan& plan, const TableWalk& walk, ParameterArrayRead& order) {
    const ScreenParameterDescriptor& d = descriptorOf(plan.p);
    auto* to = static_cast<std::uint8_t*>(order.values);
    // Stored and delivered form agree and the elements lie side by side, so one copy serves the
    // run. Its range was tested in planRead, which does so when no tables are involved.
    if (walk.count == 0 && !plan.converts) {
        std::memcpy(to, elementIn(d, plan.valueSet, order.first), std::size_t{parameter_elementSize(d)} * order.count);
        if (order.attributes != nullptr) {
            for (std::uint16_t k = 0; k < order.count; ++k) {
                const auto element = static_cast<std::uint16_t>(order.first + k);
                const std::uint8_t* attribute = attributeIn(d, plan.valueSet, element);
                // A parameter without attribute storage reports 0, so each entry of the caller's
                // array is filled.
                order.attributes[k] = attribute == nullptr ? std::uint8_t{0} : *attribute;
            }
        }
        return kernel::kHandedBack;
    }
    // The write position advances for skipped elements too, so value k stays at k times the
    // delivered size: with 4 bytes per element, value 2 is at byte 8 even if value 1 does not
    // exist.
    for (std::uint16_t k = 0; k < order.count; ++k, to += plan.delivered) {
        auto i = static_cast<std::uint16_t>(order.first + k);
        bool none = false;
        // The tables are read with the order's value set and not the plan's, which is 0 for a
        // target that is not variable.
        if (!walk.pass(i, order.valueSet, none, walk.count)) {
            return ParameterCode::elementRange;
        }
        if (none) {
            // The attribute is the one place where a missing element can be reported. Without it
            // the caller would take the old buffer contents for a value, so the read is refused.
            if (order.attributes == nullptr) {
                return ParameterCode::elementRange;
            }
            order.attributes[k] = kNoSuchElement;
            continue;
        }
        // Tests the entry of the last table against the target, which pass leaves to its callers.
        if (i >= d.elementCount) {
            return ParameterCode::elementRange;
        }
        if (readElementAt(d, plan, order, i, to) != kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
        if (order.attributes != nullptr) {
            const std::uint8_t* attribute = attributeIn(d, plan.valueSet, i);
            order.attributes[k] = attribute == nullptr ? std::uint8_t{0} : *attribute;
        }
    }
    return kernel::kHandedBack;
}

// The element holds the number of a text, not the text itself. The text is fetched by that number,
// and its length comes back in elementSize.
Result readText(const ReadPlan& plan, const TableWalk& walk, ParameterArrayRead& order) {
    const ScreenParameterDescriptor& d = descriptorOf(plan.p);
    std::uint16_t i = order.first;
    bool none = false;
    if (!walk.pass(i, order.valueSet, none, walk.count)) {
        return ParameterCode::elementRange;
    }
    if (none) {
        if (order.attributes == nullptr) {
            return ParameterCode::elementRange;
        }
        order.attributes[0] = kNoSuchElement;
        // A length of 0 goes with the attribute, so the caller takes no text from the buffer.
        order.elementSize = 0;
        return kernel::kHandedBack;
    }
    if (i >= d.elementCount) {
        return ParameterCode::elementRange;
    }
    std::int16_t text = 0;
    std::memcpy(&text, elementIn(d, 0, i), sizeof text);
    std::uint16_t length = 0;
    if (const Result r = readTextNumber(text, static_cast<std::uint8_t*>(order.values), order.bufferSize, length);
        r != kernel::kDone) {
        return r;
    }
    order.elementSize = length;
    if (order.attributes != nullptr) {
        order.attributes[0] = 0;
    }
    return kernel::kDone;
}

// The steps build on each other: walkDown finds the parameter that holds the values, planRead
// tests the order against it, and then the run is read. An order on a direct parameter passes
// through the same way with an empty walk.
Result getArray(Instance instance, Argument argument) {
    if (const Result r = entryChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    auto& order = kernel::recordAt<ParameterArrayRead>(argument);
    ReadPlan plan{instance, 0, 0, false, false};
    TableWalk walk;
    if (const Result r = walkDown(plan.p, walk); r != kernel::kDone) {
        return r;
    }
    if (const Result r = planRead(order, plan, walk.count > 0); r != kernel::kDone) {
        return r;
    }
    // Branches off before the buffer test, because the length of such a text is known just when it
    // is fetched. One text is read per call.
    if (isTextNumber(descriptorOf(plan.p))) {
        return order.count == 1 ? readText(plan, walk, order) : Result{ParameterCode::rangeBeyond};
    }
    // Set before the buffer test, so a caller refused for a small buffer can learn the element
    // size. Ten elements of 8 bytes need 80.
    order.elementSize = plan.delivered;
    if (order.bufferSize < std::size_t{plan.delivered} * order.count) {
        return ParameterCode::bufferTooSmall;
    }
    return readRun(plan, walk, order);
}

// ---- PlaceArray ----

Result storeAttributes(const ScreenParameterDescriptor& d, const ParameterArrayPlace& order) {
    switch (order.attributeMode) {
    case AttributeMode::perElement:
        // Individual attributes need storage for each element; there is no reduction to a single
        // one.
        if (attributeKindOf(d) != ScreenFlag::attributePerElement) {
            return ParameterCode::attributeModeRefused;
        }
        std::memcpy(attributeIn(d, 0, order.first), order.attributes, order.count);
        return kernel::kDone;
    case AttributeMode::single:
        // One attribute goes into the shared word or is spread over the run, depending on the
        // storage. A parameter without attributes accepts the order and stores none.
        if (attributeKindOf(d) == ScreenFlag::attributeSingle) {
            *attributeIn(d, 0, 0) = order.attributes[0];
        } else if (attributeKindOf(d) == ScreenFlag::attributePerElement) {
            std::memset(attributeIn(d, 0, order.first), order.attributes[0], order.count);
        }
        return kernel::kDone;
    case AttributeMode::none:
        return kernel::kDone;
    default:
        return ParameterCode::attributeModeRefused;
    }
}

// Texts in the order may be shorter than the element, so their size comes from the order. It is
// also the distance between two texts in the caller's values.
std::uint16_t placedSize(const ScreenParameterDescriptor& d, const ParameterArrayPlace& order) {
    return isString(d.valueType) ? order.textSize : parameter_typeSize(order.valueType);
}

// Which unit words a direct store changes: none, the single word, the run's
// own words, or the run's words of the unit-word parameter.
enum class UnitStore { none, single, run };

// Decides between a direct store and placing element by element.
Result chooseStore(const ScreenParameterDescriptor& d, const ParameterArrayPlace& order, bool& direct,
                   UnitStore& units) {
    direct = false;
    units = UnitStore::none;
    // Replacing all elements leaves none in the old unit, which is what allows a shared unit to be
    // changed below.
    const bool wholeRun = order.first == 0 && order.count == d.elementCount;
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        if (order.unit != kNoScreenReference) {
            return ParameterCode::unitRefused;
        }
        direct = true;
        break;
    case ScreenFlag::unitPerElement:
        if (order.unit == kNoScreenReference) {
            return ParameterCode::unitRefused;
        }
        direct = true;
        units = UnitStore::run;
        break;
    case ScreenFlag::unitSingle:
        // With 3 of 10 elements in a different unit, the shared word must not change, as the other
        // 7 would be reinterpreted. Such an order is placed element by element.
        direct = order.unit == d.unitStorage[0] || wholeRun;
        units = UnitStore::single;
        break;
    default:
        if (order.unit == kNoScreenReference) {
            // Without a unit the values are stored as they are and the unit words of the other
            // parameter stay untouched.
            direct = true;
            break;
        }
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        // A direct store would write the unit words of that other parameter, which is possible
        // just when it is variable.
        direct = isVariable(descriptorOf(d.receiverUnit));
        units = UnitStore::run;
        break;
    }
    // Applies to every unit kind: an index table, a different type or a text of another length
    // rules out copying the bytes as a block.
    direct = direct && !isIndirect(d) && order.valueType == d.valueType &&
             (!isString(d.valueType) || order.textSize == d.elementSize);
    return kernel::kDone;
}

// Stores a run whose type and size chooseStore found equal to the stored form. Values, units and
// attributes are written before the change is marked.
Result placeDirect(std::int16_t p, const ParameterArrayPlace& order, UnitStore units) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (storageKindOf(d) != ScreenFlag::variable) {
        return ParameterCode::notChangeable;
    }
    if (!isIdle(p)) {
        return busy();
    }
    if (order.first + order.count > d.elementCount) {
        return ParameterCode::rangeBeyond;
    }
    const std::uint16_t size = placedSize(d, order);
    const auto* values = static_cast<const std::uint8_t*>(order.values);
    // All values are checked before the first is copied, so a refused one leaves the whole run as
    // it was.
    for (std::uint16_t k = 0; k < order.count; ++k) {
        if (parameter_checkElement(order.valueType, size, values + std::size_t{size} * k) != kernel::kDone) {
            return ParameterCode::valueRefused;
        }
    }
    std::memcpy(elementIn(d, 0, order.first), values, std::size_t{size} * order.count);
    if (units == UnitStore::single) {
        d.unitStorage[0] = order.unit;
    } else if (units == UnitStore::run) {
        std::fill_n(d.unitStorage + order.first, order.count, order.unit);
    }
    if (const Result r = storeAttributes(d, order); r != kernel::kDone) {
        return r;
    }
    return markChanged(p, order.first, order.count);
}

// Places each element through parameter_place, for orders that cannot be copied as a block.
// Placing stops at the first failure, and the elements before it stay placed.
Result placeEach(std::int16_t p, const ParameterArrayPlace& order) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t size = placedSize(d, order);
    for (std::uint16_t k = 0; k < order.count; ++k) {
        std::uint8_t attribute = 0;
        switch (order.attributeMode) {
        case AttributeMode::perElement:
            attribute = order.attributes[k];
            break;
        case AttributeMode::single:
            attribute = order.attributes[0];
            break;
        case AttributeMode::none:
            break;
        default:
            return ParameterCode::attributeModeRefused;
        }
        // The value address steps by the size in the order: with a 4-byte type, element 3 of the
        // run is taken from byte 12.
        ParameterPlaceAccess access{order.valueType,
                                    order.unit,
                                    attribute,
                                    static_cast<std::uint16_t>(order.first + k),
                                    static_cast<const std::uint8_t*>(order.values) + std::size_t{size} * k,
                                    size,
                                    0};
        // Tests for failure and not for kDone, so another result that is no failure lets the run
        // continue.
        if (const Result r = parameter_place(p, kernel::argumentOf(&access)); kernel::isFailure(r)) {
            return r;
        }
    }
    return kernel::kDone;
}

Result placeArray(Instance instance, Argument argument) {
    if (const Result r = entryChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    if (const Result r = reachable(instance); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterArrayPlace>(argument);
    bool direct = false;
    UnitStore units = UnitStore::none;
    // Nothing is written while the way is chosen; a refused unit ends the order with the parameter
    // unchanged.
    if (const Result r = chooseStore(descriptorOf(instance), order, direct, units); r != kernel::kDone) {
        return r;
    }
    return direct ? placeDirect(instance, order, units) : placeEach(instance, order);
}

// ---- MoveArray ----

Result moveArray(Instance instance, Argument argument) {
    if (const Result r = entryChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    if (const Result r = reachable(instance); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (storageKindOf(d) != ScreenFlag::variable) {
        return ParameterCode::notChangeable;
    }
    const auto& order = kernel::recordAt<const ParameterArrayMove>(argument);
    // Both ends are tested before anything moves, since source and destination lie in the same
    // parameter.
    if (order.sourceFirst + order.count > d.elementCount || order.destinationFirst + order.count > d.elementCount) {
        return ParameterCode::rangeBeyond;
    }
    // Nothing would change, so the order succeeds even if the parameter is not idle, and no change
    // is marked.
    if (order.sourceFirst == order.destinationFirst || order.count == 0) {
        return kernel::kDone;
    }
    if (!isIdle(instance)) {
        return busy();
    }
    // The unit words belong to another parameter and move along with the values, so that parameter
    // has to be changeable as well.
    if (unitKindOf(d) == ScreenFlag::unitBorrowed) {
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        if (!isVariable(descriptorOf(d.receiverUnit))) {
            return ParameterCode::notChangeable;
        }
    }
    // The ranges may overlap: moving 5 elements from 0 to 2 shares elements 2 to 4, which a plain
    // copy could overwrite before reading.
    std::memmove(elementIn(d, 0, order.destinationFirst), elementIn(d, 0, order.sourceFirst),
                 std::size_t{parameter_elementSize(d)} * order.count);
    // A moved value keeps its meaning only together with its unit word. A single shared unit holds
    // for both places and needs no move.
    if (unitKindOf(d) == ScreenFlag::unitPerElement || unitKindOf(d) == ScreenFlag::unitBorrowed) {
        std::memmove(d.unitStorage + order.destinationFirst, d.unitStorage + order.sourceFirst,
                     sizeof(std::int16_t) * order.count);
    }
    if (attributeKindOf(d) == ScreenFlag::attributePerElement) {
        std::memmove(d.attributeStorage + order.destinationFirst, d.attributeStorage + order.sourceFirst,
                     order.count);
    }
    // Just the destination is marked. Source elements outside it keep their values.
    return markChanged(instance, order.destinationFirst, order.count);
}

// ---- Index tables ----

// Walks `level` indirect levels down from p, recording the tables; p
// becomes the target, whose table is recorded last.
Result walkLevels(std::int16_t& p, std::uint16_t level, TableWalk& walk) {
    // Unlike walkDown, this stops at an index table: level 0 is the table of p itself, level 1
    // that of its step parameter. Since the target is recorded last, callers pass an element
    // through count - 1 tables to reach an entry of the target.
    for (;;) {
        if (const Result r = reachable(p); r != kernel::kDone) {
            return r;
        }
        const ScreenParameterDescriptor& d = descriptorOf(p);
        // Reaching a parameter without a table means the order asks for more levels than there
        // are.
        if (!isIndirect(d) || walk.count == kMostIndirections) {
            return ParameterCode::tooManyLevels;
        }
        walk.tables[walk.count++] = p;
        if (level == 0) {
            return kernel::kDone;
        }
        --level;
        p = d.stepParameter;
    }
}

Result getArrayRef(Instance instance, Argument argument) {
    if (const Result r = entryChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    auto& order = kernel::recordAt<ParameterIndexRead>(argument);
    std::int16_t p = instance;
    TableWalk walk;
    if (const Result r = walkLevels(p, order.level, walk); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // Tells the caller which parameter the levels led to. Both fields are set before the value set
    // and range are tested, so they are filled for those refusals too.
    order.screenParameter = p;
    order.flags = stateOf(p).stateFlags & StateFlag::handedOut;
    if (order.valueSet >= valueSetsOf(d)) {
        return ParameterCode::noValueSet;
    }
    // At level 0 the run lies in this table and can be tested at once. Deeper down its elements
    // may be scattered, so each is tested in the loop.
    if (walk.count == 1 && order.first + order.count > d.elementCount) {
        return ParameterCode::elementRange;
    }
    for (std::uint16_t k = 0; k < order.count; ++k) {
        auto i = static_cast<std::uint16_t>(order.first + k);
        if (walk.count > 1) {
            bool none = false;
            // There is no attribute here to report a missing element, so it is refused like one
            // out of range.
            if (!walk.pass(i, order.valueSet, none, walk.count - 1) || none) {
                return ParameterCode::elementRange;
            }
        }
        if (i >= d.elementCount) {
            return ParameterCode::elementRange;
        }
        // The entry is handed over as stored, including the marker for no element; it is not
        // followed further.
        order.buffer[k] = static_cast<std::int16_t>(indexEntry(d, order.valueSet, i));
    }
    return kernel::kHandedBack;
}

// Writes entries of the table that the levels lead to. The tables above it are just read, to find
// which of its elements the run stands for.
Result placeArrayRef(Instance instance, Argument argument) {
    if (const Result r = entryChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterIndexPlace>(argument);
    std::int16_t p = instance;
    TableWalk walk;
    if (const Result r = walkLevels(p, order.level, walk); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (storageKindOf(d) != ScreenFlag::variable) {
        return ParameterCode::notChangeable;
    }
    if (!isIdle(p)) {
        return busy();
    }
    if (walk.count == 1 && order.first + order.count > d.elementCount) {
        return ParameterCode::elementRange;
    }
    for (std::uint16_t k = 0; k < order.count; ++k) {
        auto i = static_cast<std::uint16_t>(order.first + k);
        bool none = false;
        // At level 0 no table is passed and i stays as it is. Entries written before a refused
        // element remain.
        if (!walk.pass(i, 0, none, walk.count - 1) || none || i >= d.elementCount) {
            return ParameterCode::elementRange;
        }
        setIndexEntry(d, i, static_cast<std::uint16_t>(order.buffer[k]));
    }
    if (const Result r = markChanged(p, order.first, order.count); r != kernel::kDone) {
        return r;
    }
    return kernel::kHandedBack;
}

Result transferRef(Instance instance, Argument argument) {
    // The last argument asks for the running module, which the transfer needs and the table reads
    // and writes do not.
    if (const Result r = entryChecks(instance, argument, true); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterIndexTransferOrder>(argument);
    std::int16_t p = instance;
    std::uint16_t first = order.first;
    std::uint16_t count = order.count;
    // Each round tests the parameter and the element before the table is used. At level 0 the loop
    // ends with p as the parameter to transfer and first counted in its elements.
    for (std::int16_t level = order.level;; --level) {
        if (const Result r = reachable(p); r != kernel::kDone) {
            return r;
        }
        const ScreenParameterDescriptor& d = descriptorOf(p);
        if (!isIndirect(d)) {
            return ParameterCode::tooManyLevels;
        }
        if (first != kAllScreenElements && first >= d.elementCount) {
            return ParameterCode::elementRange;
        }
        if (level <= 0) {
            break;
        }
        if (first != kAllScreenElements) {
            // One element can be followed through its entry: element 3 holding 7 leads to element
            // 7. Several entries need not be neighbours, so a longer run becomes a transfer of all
            // elements, and stays so on the levels below.
            first = count == 1 ? indexEntry(d, 0, first) : kAllScreenElements;
        }
        p = d.stepParameter;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (first == kAllScreenElements) {
        first = 0;
        // The marker is turned into a real range, as the count in the order belonged to the table
        // where the walk began.
        count = d.elementCount;
    } else if (first + count > d.elementCount) {
        return ParameterCode::rangeBeyond;
    }
    if (isInterfaceOnly(d)) {
        return ParameterCode::interfaceOnly;
    }
    // The module is known to run here, so notIdle is returned directly, without the distinction
    // that busy makes.
    if (!isIdle(p)) {
        return ParameterCode::notIdle;
    }
    // Hands the transfer to a request machine, along with the way and address for its answer.
    return startTransferMachine(p, first, count, order.answerMode, order.answerAddress);
}

}  // namespace

// The public forms leave the work to the routines above and pass each result through reportAs,
// with the operation's name and its original instance and argument.
Result parameter_getArray(Instance instance, Argument argument) {
    return reportAs(getArray(instance, argument), "Parameter - GetArray", instance, argument);
}

Result parameter_placeArray(Instance instance, Argument argument) {
    return reportAs(placeArray(instance, argument), "Parameter - PlaceArray", instance, argument);
}

Result parameter_moveArray(Instance instance, Argument argument) {
    return reportAs(moveArray(instance, argument), "Parameter - MoveArray", instance, argument);
}

Result parameter_getArrayRef(Instance instance, Argument argument) {
    return reportAs(getArrayRef(instance, argument), "Parameter - GetArrayRef", instance, argument);
}

Result parameter_placeArrayRef(Instance instance, Argument argument) {
    return reportAs(placeArrayRef(instance, argument), "Parameter - PlaceArrayRef", instance, argument);
}

Result parameter_transferRef(Instance instance, Argument argument) {
    return reportAs(transferRef(instance, argument), "Parameter - TransferRef", instance, argument);
}

}  // namespace paramdb
