// Unit: conversions between units by the conversion table, relative
// conversions, stepping to the next unit with the value, and comparisons of
// values given in different units.

#include <array>

#include "data/parameters/unit_tables.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_level_routines.h"
#include "paramdb/units/unit_representation.h"
#include "paramdb/units/unit_state.h"

namespace paramdb {

namespace {

using kernel::Argument;
using kernel::FixedPoint;
using kernel::Instance;
using kernel::Result;

// The helpers here answer kOk on success, while unit_convertCalculation, compare and
// stepToNextUnit answer kHandedBack. Results of unit_convertCalculation are therefore tested with
// isFailure and not against kOk.
constexpr Result kOk = kernel::kDone;

enum class Arithmetic : std::uint8_t { Double, Fixed };

// The working number of a conversion: `real` in double arithmetic, `fixed`
// in fixed-point arithmetic.
struct WorkingNumber {
    // Just the member that matches the current Arithmetic carries the value. Nothing copies one
    // member into the other, so the arithmetic has to be settled before the value is loaded.
    double real;
    FixedPoint fixed;
};

constexpr bool isDoubleRepresentation(std::uint8_t code) {
    return code == Representation::Double || code == Representation::Float;
}

// Conversions run in fixed point only relative to a reference, and only
// when no value involved is held as a double or a float.
Arithmetic arithmeticOf(const UnitConversion& conversion, const ConversionReference* reference) {
    // The null test must stay first, because the last test reads the reference. A plain conversion
    // has no reference and so runs in double, even from fixed point to fixed point.
    if (reference == nullptr || isDoubleRepresentation(conversion.inputRepresentation) ||
        isDoubleRepresentation(conversion.outputRepresentation) ||
        isDoubleRepresentation(reference->representation)) {
        return Arithmetic::Double;
    }
    return Arithmetic::Fixed;
}

Arithmetic otherArithmetic(Arithmetic arithmetic) {
    return arithmetic == Arithmetic::Double ? Arithmetic::Fixed : Arithmetic::Double;
}

// False means the value could not be read in this representation, and the callers turn that into
// noConversion. The status is handed on for the fixed-point load alone.
bool load(Arithmetic arithmetic, std::uint8_t code, const void* value, WorkingNumber* number,
          std::uint8_t* status) {
    return arithmetic == Arithmetic::Double ? loadAsDouble(code, value, &number->real)
                                            : loadAsFixed(code, value, &number->fixed, status);
}

bool store(Arithmetic arithmetic, std::uint8_t code, const WorkingNumber& number, void* value,
           std::uint8_t* status) {
    return arithmetic == Arithmetic::Double ? storeFromDouble(code, number.real, value, status)
                                            : storeFromFixed(code, number.fixed, value, status);
}

// One table entry made ready for an arithmetic: its level routine, if it
// has a level step.
struct Step {
    // At most one of the two routine pointers is set, the one that belongs to `arithmetic`. Both
    // stay null for an entry without a level step.
    UnitConversionEntry entry;
    Arithmetic arithmetic;
    DoubleLevelRoutine realRoutine;
    FixedLevelRoutine fixedRoutine;
};

constexpr bool hasLevelStep(ConversionOperation operation) {
    return operation == ConversionOperation::Level || operation == ConversionOperation::LevelThenScale ||
           operation == ConversionOperation::ScaleThenLevel;
}

constexpr bool hasScaleStep(ConversionOperation operation) {
    return operation == ConversionOperation::Scale || operation == ConversionOperation::LevelThenScale ||
           operation == ConversionOperation::ScaleThenLevel;
}

// Picks the routine for the step's present arithmetic and answers false when the table has none.
// The arithmetic itself is left alone, so the caller can switch it and try again.
bool takeRoutine(const LevelRoutines& routines, bool relative, Step* step) {
    if (step->arithmetic == Arithmetic::Double) {
        step->realRoutine = relative ? routines.relativeDouble : routines.absoluteDouble;
        return step->realRoutine != nullptr;
    }
    step->fixedRoutine = relative ? routines.relativeFixed : routines.absoluteFixed;
    return step->fixedRoutine != nullptr;
}

// Prepares an entry. Without a routine for the arithmetic, `mayChange`
// allows taking the other arithmetic's routine, which then becomes the
// arithmetic of the step.
Result prepareStep(const UnitConversionEntry& entry, bool relative, bool mayChange, Step* step) {
    step->entry = entry;
    // scale() indexes its tables without a check of its own, so the bound is enforced here. An
    // entry without a scale step may hold any scaleIndex, since it is never used.
    if (hasScaleStep(entry.operation) && entry.scaleIndex >= kScaleRecordCount) {
        return UnitCode::noConversion;
    }
    // An entry with the operation None also leaves here with kOk. It is refused later, when
    // apply() finds no step to run.
    if (!hasLevelStep(entry.operation)) {
        return kOk;
    }
    if (entry.levelIndex >= kLevelRoutineCount) {
        return UnitCode::noConversion;
    }
    const LevelRoutines& routines = kLevelRoutines[entry.levelIndex];
    if (takeRoutine(routines, relative, step)) {
        return kOk;
    }
    // A caller that has already fixed the arithmetic for other values passes false, because a
    // switch here would leave its numbers in the wrong member of WorkingNumber.
    if (!mayChange) {
        return UnitCode::noConversion;
    }
    // For example, a relative step asked for in fixed point whose record holds just a
    // relativeDouble routine becomes a Double step. The caller must then read step->arithmetic
    // back before loading anything.
    step->arithmetic = otherArithmetic(step->arithmetic);
    return takeRoutine(routines, relative, step) ? kOk : UnitCode::noConversion;
}

// Multiplies first and adds the offset afterwards, in place. With a factor of 2 and an offset of
// 3, the number 5 becomes 10 and then 13.
void scale(const Step& step, WorkingNumber* number, std::uint8_t* status) {
    if (step.arithmetic == Arithmetic::Double) {
        const UnitScaleRecord& record = romdata::kUnitScaleRecords[step.entry.scaleIndex];
        kernel::calculation_multiplyDouble(&number->real, &record.factor, &number->real, status);
        kernel::calculation_addDouble(&number->real, &record.offset, &number->real, status);
    } else {
        // This is a local copy, so the fixed-point calls receive addresses inside the copy and not
        // inside the table.
        UnitFixedScaleRecord record = romdata::kUnitFixedScaleRecords[step.entry.scaleIndex];
        kernel::calculation_multiplyFixpoint(&number->fixed, &record.factor, &number->fixed, status);
        kernel::calculation_addFixpoint(&number->fixed, &record.offset, &number->fixed, status);
    }
}

// Runs the routine in place, with the number as both input and output. A routine signals success
// with kHandedBack; any other answer becomes levelRoutineFailed, and the routine's own code is not
// passed on.
Result level(const Step& step, WorkingNumber* number, std::uint8_t* status) {
    const Result result = step.arithmetic == Arithmetic::Double
                              ? step.realRoutine(&number->real, &number->real, status)
                              : step.fixedRoutine(&number->fixed, &number->fixed, status);
    return result == kernel::kHandedBack ? kOk : UnitCode::levelRoutineFailed;
}

// The order of the two steps is part of the entry's meaning. With a factor of 0.001 and no offset,
// ScaleThenLevel hands 2000 to the routine as 2, whereas LevelThenScale hands it 2000 and scales
// the routine's result.
Result apply(const Step& step, WorkingNumber* number, std::uint8_t* status) {
    switch (step.entry.operation) {
    case ConversionOperation::Scale:
        scale(step, number, status);
        return kOk;
    case ConversionOperation::Level:
        return level(step, number, status);
    case ConversionOperation::LevelThenScale: {
        const Result failure = level(step, number, status);
        // After a failed routine the number has no defined meaning, so it is not scaled and the
        // failure goes straight back.
        if (failure == kOk) {
            scale(step, number, status);
        }
        return failure;
    }
    case ConversionOperation::ScaleThenLevel:
        scale(step, number, status);
        return level(step, number, status);
    case ConversionOperation::None:
        break;
    }
    return UnitCode::noConversion;
}

// The row is the source's conversion kind and the column the target's, so the two directions of a
// pair are separate entries. Neither unit number is checked here; callers run checkPair first.
const UnitConversionEntry& entryBetween(std::int16_t source, std::int16_t target) {
    return romdata::kUnitConversionTable[unitRecord(source).conversionKind][unitRecord(target).conversionKind];
}

// Both units valid and installed, and of one class.
Result checkPair(std::int16_t source, std::int16_t target) {
    // The range test comes first because the later lookups take the unit number as an index. The
    // first failing test decides the code: outOfRange, then notInstalled, then differentClasses.
    if (!isUnitNumber(source) || !isUnitNumber(target)) {
        return UnitCode::outOfRange;
    }
    if (!isInstalledUnit(source) || !isInstalledUnit(target)) {
        return UnitCode::notInstalled;
    }
    return unitRecord(source).quantityClass == unitRecord(target).quantityClass ? kOk : UnitCode::differentClasses;
}

// The reference value is converted into the source unit, as relative level
// steps take it. The routines of those steps (the dividing ones) do not read
// it, so what counts here are its checks and the limitations on the way.
Result convertReference(std::int16_t source, std::int16_t target, const ConversionReference& reference,
                        Arithmetic arithmetic, std::uint8_t* status) {
    WorkingNumber value{};
    // A reference already given in the source or target unit needs no table step, so it is just
    // loaded. This still refuses an unreadable reference and lets the load record a limitation in
    // the status.
    if (reference.unit == source || reference.unit == target) {
        return load(arithmetic, reference.representation, reference.value, &value, status) ? kOk
                                                                                            : UnitCode::noConversion;
    }
    // A reference in a third unit must itself be convertible into the source unit, so a reference
    // of another quantity class ends the whole conversion with differentClasses.
    if (const Result failure = checkPair(reference.unit, source); failure != kOk) {
        return failure;
    }
    Step step{{}, arithmetic, nullptr, nullptr};
    // The reference is an absolute value, hence the absolute routine. The arithmetic may not
    // change, since the main step has already chosen it and the value is loaded in it afterwards.
    if (const Result failure = prepareStep(entryBetween(reference.unit, source), false, false, &step);
        failure != kOk) {
        return failure;
    }
    if (!load(arithmetic, reference.representation, reference.value, &value, status)) {
        return UnitCode::noConversion;
    }
    return apply(step, &value, status);
}

Result convertBetweenUnits(std::int16_t source, const UnitConversion& conversion,
                           const ConversionReference* reference, Arithmetic* arithmetic, WorkingNumber* value,
                           std::uint8_t* status) {
    if (const Result failure = checkPair(source, conversion.targetUnit); failure != kOk) {
        return failure;
    }
    // The step is prepared before any value is loaded because preparing may switch the arithmetic.
    // The final choice goes back through the pointer, so that convertValue stores from the member
    // that was really computed.
    Step step{{}, *arithmetic, nullptr, nullptr};
    if (const Result failure =
            prepareStep(entryBetween(source, conversion.targetUnit), reference != nullptr, true, &step);
        failure != kOk) {
        return failure;
    }
    *arithmetic = step.arithmetic;
    // The reference shares the status with the value, so a limitation met while handling the
    // reference also marks the result as limited. A failing reference stops the conversion before
    // the input is read.
    if (reference != nullptr) {
        if (const Result failure = convertReference(source, conversion.targetUnit, *reference, *arithmetic, status);
            failure != kOk) {
            return failure;
        }
    }
    if (!load(*arithmetic, conversion.inputRepresentation, conversion.input, value, status)) {
        return UnitCode::noConversion;
    }
    return apply(step, value, status);
}

// Loads, converts and stores one value. The output is written in the closing store alone, so a
// failure before that point leaves the caller's output as it was.
Result convertValue(Instance source, UnitConversion& conversion, const ConversionReference* reference,
                    std::uint8_t* status) {
    Arithmetic arithmetic = arithmeticOf(conversion, reference);
    WorkingNumber value{};
    // With equal units just the representation changes, for example from fixed point to double.
    // The unit checks, the table and the reference value are not consulted; a reference still
    // influences the choice of arithmetic.
    if (conversion.targetUnit == source) {
        if (!load(arithmetic, conversion.inputRepresentation, conversion.input, &value, status)) {
            return UnitCode::noConversion;
        }
    } else if (const Result failure =
                   convertBetweenUnits(source, conversion, reference, &arithmetic, &value, status);
               failure != kOk) {
        return failure;
    }
    return store(arithmetic, conversion.outputRepresentation, value, conversion.output, status)
               ? kOk
               : UnitCode::noConversion;
}

// Convert and ConvertRelative: initialised, a record, a unit instance.
Result checkConversionCall(Instance instance, Argument argument) {
    if (unitModuleState().initialised != kUnitInitialised) {
        return UnitCode::notInitialised;
    }
    if (argument == kernel::kNoArgument) {
        return UnitCode::wrongArgument;
    }
    // Converting needs one particular source unit, so the module instance is refused. The
    // current-unit instance passes and is resolved by takeUnit in the caller.
    return instance == kernel::kWholeModule ? UnitCode::wrongInstance : kOk;
}

// --- Comparison ---

// A value converted into the working representation of a comparison.
struct ComparedValue {
    double real;
    FixedPoint fixed;

    // Gives the address of the member that a conversion should fill. Every code other than Double
    // selects the fixed-point member, so callers pass either Double or FixedPoint.
    void* in(std::uint8_t representation) {
        return representation == Representation::Double ? static_cast<void*>(&real) : static_cast<void*>(&fixed);
    }
};

// Result and status are kept apart because a limited conversion is not a failure: it may lead the
// comparison to try the other unit, while a failure ends it.
struct Converted {
    Result result;
    std::uint8_t status;
};

Converted convertInto(std::int16_t from, std::int16_t to, std::uint8_t representation, const void* value,
                      std::uint8_t working, ComparedValue* out) {
    // The status starts at 0 and is overwritten when the conversion succeeds, so after a failure
    // it does not read as whole.
    UnitConversion conversion{to, representation, working, value, out->in(working), 0};
    const Result result = unit_convertCalculation(from, conversion, nullptr);
    return {result, conversion.status};
}

// A conversion that has to keep its value whole.
Result convertWhole(std::int16_t from, std::int16_t to, std::uint8_t representation, const void* value,
                    std::uint8_t working, ComparedValue* out) {
    const Converted converted = convertInto(from, to, representation, value, working, out);
    if (kernel::isFailure(converted.result)) {
        return converted.result;
    }
    // A limited value would compare as something it is not, so a status other than 1 gives up the
    // comparison with lossyComparison.
    return converted.status == 1 ? kOk : UnitCode::lossyComparison;
}

// Brings A and B into one unit without loss: B's unit when A converts into
// it whole, else A's.
Result bringIntoOneUnit(const UnitComparison& comparison, std::uint8_t working, ComparedValue* a,
                        ComparedValue* b) {
    // The first attempt puts A into B's unit. Its status decides which unit the rest of the
    // function works in.
    const Converted aInB =
        convertInto(comparison.unitA, comparison.unitB, comparison.representationA, comparison.valueA, working, a);
    if (kernel::isFailure(aInB.result)) {
        return aInB.result;
    }
    std::int16_t unit = comparison.unitB;
    // A did not fit into B's unit, so A's unit becomes the common one. `a` holds the limited
    // number at this point and is filled again from the original value, which must now fit whole.
    if (aInB.status == 0 && comparison.unitA != comparison.unitB) {
        unit = comparison.unitA;
        if (const Result failure = convertWhole(comparison.unitA, unit, comparison.representationA,
                                                comparison.valueA, working, a);
            failure != kOk) {
            return failure;
        }
    }
    const Converted bInUnit =
        convertInto(comparison.unitB, unit, comparison.representationB, comparison.valueB, working, b);
    if (kernel::isFailure(bInUnit.result)) {
        return bInUnit.result;
    }
    if (unit != comparison.unitB || bInUnit.status != 0) {
        return kOk;
    }
    // Reached when B's unit was chosen but B itself was limited there. B is then tried in A's
    // unit, where it must fit whole.
    if (const Result failure =
            convertWhole(comparison.unitB, comparison.unitA, comparison.representationB, comparison.valueB, working, b);
        failure != kOk) {
        return failure;
    }
    // `a` still holds A in B's unit, so it has to be refilled in A's own unit; otherwise the
    // comparison would set numbers of two different units against each other.
    return convertWhole(comparison.unitA, comparison.unitA, comparison.representationA, comparison.valueA, working,
                        a);
}

// A mode that is not met gives the plain relation and not zero. In mode kCompareAtMost, 3 against
// 5 gives 5, while 7 against 5 gives kRelationGreater. Other mode values also give the plain
// relation.
std::uint8_t resultOfMode(std::uint8_t mode, std::uint8_t relation) {
    if (mode == kCompareAtMost && relation != kernel::kRelationGreater) {
        return kCompareAtMost;
    }
    if (mode == kCompareAtLeast && relation != kernel::kRelationLess) {
        return kCompareAtLeast;
    }
    return relation;
}

Result compare(UnitComparison& comparison) {
    // One double or float operand is enough to compare in double. Fixed point is used when neither
    // operand is floating, so both sides always end up in the same member of ComparedValue.
    const std::uint8_t working = isDoubleRepresentation(comparison.representationA) ||
                                         isDoubleRepresentation(comparison.representationB)
                                     ? Representation::Double
                                     : Representation::FixedPoint;
    ComparedValue a{};
    ComparedValue b{};
    if (const Result failure = bringIntoOneUnit(comparison, working, &a, &b); failure != kOk) {
        return failure;
    }
    std::uint8_t relation = 0;
    const Result compared = working == Representation::Double
                                ? kernel::calculation_compareDouble(&a.real, &b.real, &relation)
                                : kernel::calculation_compareFixpoint(&a.fixed, &b.fixed, &relation);
    // On a failure here or in the conversions above, comparison.result is not written, so it must
    // be read only after a successful answer.
    if (kernel::isFailure(compared)) {
        return compared;
    }
    comparison.result = resultOfMode(comparison.mode, relation);
    return kernel::kHandedBack;
}

Result stepToNextUnit(Instance unit, UnitStepRequest& request) {
    if (const Result failure = checkUnit(unit, UnitCode::notInstalled); failure != kOk) {
        return failure;
    }
    const UnitRecord& record = unitRecord(unit);
    const std::int16_t next = request.direction == kStepLarger ? record.nextLarger : record.nextSmaller;
    // kNone marks the end of the chain in this direction, so the largest or smallest unit answers
    // noNextUnit and the request stays unchanged.
    if (next == kernel::kNone) {
        return UnitCode::noNextUnit;
    }
    // Written before the check on the next unit, so the caller learns its number even when the
    // answer is nextNotInstalled or stepConversionFailed.
    request.nextUnit = next;
    if (const Result failure = checkUnit(next, UnitCode::nextNotInstalled); failure != kOk) {
        return failure;
    }
    // Any other value of `convert` just looks up the neighbour and leaves output and status
    // untouched. With 1, the value keeps its representation: 1500 stepped by a factor of 0.001
    // without offset comes out as 1.5.
    if (request.convert == 1) {
        UnitConversion conversion{next, request.representation, request.representation, request.input,
                                  request.output, 0};
        // The detailed code was already reported inside unit_convertCalculation; the caller of the
        // step sees the single code stepConversionFailed.
        if (kernel::isFailure(unit_convertCalculation(unit, conversion, nullptr))) {
            return UnitCode::stepConversionFailed;
        }
        request.status = conversion.status;
    }
    return kernel::kHandedBack;
}

}  // namespace

// The shared core behind convert, convertRelative, compare and the step to the next unit. A null
// reference selects an absolute conversion. The status starts at 1 and is copied into the record
// on success alone, so on failure the record keeps the caller's value.
Result unit_convertCalculation(Instance source, UnitConversion& conversion, const ConversionReference* reference) {
    std::uint8_t status = 1;
    if (const Result failure = convertValue(source, conversion, reference, &status); failure != kOk) {
        return kernel::report(failure, {kUnitSource, "Unit - ConvertCalculation"}, source,
                              kernel::argumentOf(&conversion));
    }
    conversion.status = status;
    return kernel::kHandedBack;
}

Result unit_checkConvertability(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - CheckConvertability"};
    if (argument == kernel::kNoArgument) {
        return kernel::report(UnitCode::wrongArgument, name, instance, argument);
    }
    const Instance source = takeUnit(instance);
    const std::int16_t target = kernel::recordAt<const std::int16_t>(argument);
    // A unit converts into itself without a table entry, so equal numbers answer 0 before the
    // range, installation and class checks.
    if (source == target) {
        return kOk;
    }
    Result failure = checkPair(source, target);
    // The table may be read just when checkPair has passed, which the short-circuit ensures. The
    // test looks at the entry's operation alone and does not prepare its scale or level step.
    if (failure == kOk && entryBetween(source, target).operation == ConversionOperation::None) {
        failure = UnitCode::noConversion;
    }
    return kernel::report(failure, name, instance, argument);
}

Result unit_convert(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - Convert"};
    if (const Result failure = checkConversionCall(instance, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    // The caller's record is used directly, so the status lands in it without a copy back.
    const Result result =
        unit_convertCalculation(takeUnit(instance), kernel::recordAt<UnitConversion>(argument), nullptr);
    return kernel::report(result, name, instance, argument);
}

Result unit_convertRelative(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - ConvertRelative"};
    if (const Result failure = checkConversionCall(instance, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    UnitRelativeConversion& request = kernel::recordAt<UnitRelativeConversion>(argument);
    // The request is split into a plain conversion and a reference so that both kinds of call
    // share one core. The value pointers are passed through, so the output goes straight to the
    // caller's buffer.
    UnitConversion conversion{request.targetUnit, request.inputRepresentation, request.outputRepresentation,
                              request.input, request.output, 0};
    const ConversionReference reference{request.referenceUnit, request.referenceRepresentation, request.reference};
    const Result result = unit_convertCalculation(takeUnit(instance), conversion, &reference);
    // Copied back whatever the outcome. After a failure it is the 0 from the initialisation above,
    // since the core leaves the status alone then.
    request.status = conversion.status;
    return kernel::report(result, name, instance, argument);
}

Result unit_getNextClose(Instance instance, Argument argument) {
    const kernel::OperationName name{kUnitSource, "Unit - GetNextClose"};
    if (argument == kernel::kNoArgument) {
        return kernel::report(UnitCode::wrongArgument, name, instance, argument);
    }
    // takeUnit settles which unit the step starts from; stepToNextUnit then checks that unit
    // before it reads its record.
    return kernel::report(stepToNextUnit(takeUnit(instance), kernel::recordAt<UnitStepRequest>(argument)), name,
                          instance, argument);
}

Result unit_compare(Instance instance, Argument argument) {
    Result result = checkModuleRequest(instance, argument);
    // The argument is treated as a comparison record only once the request has been accepted. A
    // refusal and a failed comparison leave through the same report.
    if (result == kOk) {
        result = compare(kernel::recordAt<UnitComparison>(argument));
    }
    return kernel::report(result, {kUnitSource, "Unit - Compare"}, instance, argument);
}

}  // namespace paramdb
