// Comparison routines of the condition interpreter.

#include "paramdb/protection/protection_comparisons.h"

#include <cstring>

#include "kernel/calculation/calculation.h"

namespace paramdb {

namespace {

using kernel::Result;

// Only the first two bytes of the value are overwritten; the rest still holds the old operand. The
// kind therefore has to change together with the value, or a later reader would take the slot for
// its former kind.
void writeTruth(TermValue* slot, bool truth) {
    const std::int16_t value = truth ? 1 : 0;
    slot->kind = TermKind::Int16;
    std::memcpy(slot->value.data(), &value, sizeof value);
}

// Relation of two slots of `kind`: kernel::kRelationLess, ...Equal or
// ...Greater.
template <typename T>
Result relationOf(const TermValue* first, std::uint8_t* relation) {
    // The relation is built from < alone, so whatever is neither less nor greater counts as equal.
    // A NaN among two doubles lands there too, and both the greater and the less routine then
    // answer 0.
    const T a = valueIn<T>(first[0]);
    const T b = valueIn<T>(first[1]);
    *relation = a < b ? kernel::kRelationLess : (b < a ? kernel::kRelationGreater : kernel::kRelationEqual);
    return kernel::kHandedBack;
}

// Fixed-point values are compared by the calculation module, which can fail. That is why
// relationOf answers a Result and hands the relation back through a pointer.
template <>
Result relationOf<kernel::FixedPoint>(const TermValue* first, std::uint8_t* relation) {
    const auto a = valueIn<kernel::FixedPoint>(first[0]);
    const auto b = valueIn<kernel::FixedPoint>(first[1]);
    return kernel::calculation_compareFixpoint(&a, &b, relation);
}

template <typename T>
Result compareSlots(TermValue* first, std::uint8_t kind, std::uint8_t wanted, const kernel::OperationName& name) {
    // Both kinds are checked before relationOf reads the values as T. A refusal leaves both slots
    // as they were.
    if (first[0].kind != kind || first[1].kind != kind) {
        return kernel::report(kWrongOperandKind, name, kernel::kCurrentInstance, kernel::argumentOf(first));
    }
    std::uint8_t relation = 0;
    if (const Result result = relationOf<T>(first, &relation); kernel::isFailure(result)) {
        return kernel::report(result, name, kernel::kCurrentInstance, kernel::argumentOf(first));
    }
    // The first operand is overwritten only now, after both have been read. The second stays in
    // its slot; dropping it is left to the caller, which knows the result count.
    writeTruth(first, relation == wanted);
    return kernel::kHandedBack;
}

}  // namespace

// In each of these routines the template type and the TermKind must name the same representation,
// because the kind check is what justifies reading the slot as that type.
Result interpreter_floatGreaterFct(TermValue* first) {
    return compareSlots<double>(first, TermKind::Double, kernel::kRelationGreater,
                                {"EGREATER", "Interpreter - FloatGreaterFct"});
}

Result interpreter_floatLessFct(TermValue* first) {
    return compareSlots<double>(first, TermKind::Double, kernel::kRelationLess,
                                {"ELESS", "Interpreter - FloatLessFct"});
}

Result interpreter_fixGreaterFct(TermValue* first) {
    return compareSlots<kernel::FixedPoint>(first, TermKind::FixedPoint, kernel::kRelationGreater,
                                            {"FGREATER", "Interpreter - FixGreaterFct"});
}

Result interpreter_fixLessFct(TermValue* first) {
    return compareSlots<kernel::FixedPoint>(first, TermKind::FixedPoint, kernel::kRelationLess,
                                            {"FLESS", "Interpreter - FixLessFct"});
}

// With 7 and 5 in the slots the relation is greater, so the first becomes 16-bit 1. With 5 and 5
// it is equal, and both this routine and interpreter_intLessFct give 0.
Result interpreter_intGreaterFct(TermValue* first) {
    return compareSlots<std::int32_t>(first, TermKind::Int32, kernel::kRelationGreater,
                                      {"IGREATER", "Interpreter - IntGreaterFct"});
}

Result interpreter_intLessFct(TermValue* first) {
    return compareSlots<std::int32_t>(first, TermKind::Int32, kernel::kRelationLess,
                                      {"ILESS", "Interpreter - IntLessFct"});
}

Result interpreter_stateGreaterFct(TermValue* first) {
    return compareSlots<std::int16_t>(first, TermKind::Int16, kernel::kRelationGreater,
                                      {"SGREATER", "Interpreter - StateGreaterFct"});
}

Result interpreter_stateLessFct(TermValue* first) {
    return compareSlots<std::int16_t>(first, TermKind::Int16, kernel::kRelationLess,
                                      {"SLESS", "Interpreter - StateLessFct"});
}

}  // namespace paramdb
