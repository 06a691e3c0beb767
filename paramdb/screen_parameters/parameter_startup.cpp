// The start-up steps of the Parameter module between Init and Install, and
// the reader of the interface variables' default and reset records.

#include <cstring>

#include "kernel/calculation/calculation.h"
#include "paramdb/screen_parameters/parameter_state.h"

namespace paramdb {

using namespace detail;

namespace detail {

namespace {

// Stands in for a null record when parameter_readValueRecord has nothing to read: values and
// attributes become zero and units become the descriptor's receiverUnit. Each output is optional,
// and a null pointer skips it. With `all` false only one entry of each output is written, at index
// 0, whichever element was asked for.
void fillAbsent(const ScreenParameterDescriptor& d, std::uint8_t* values, std::uint8_t* attributes,
                std::int16_t* units, bool all) {
    const std::uint16_t elements = all ? d.elementCount : std::uint16_t{1};
    if (attributes != nullptr) {
        std::memset(attributes, 0, all ? parameter_attributeSize(d) : 1);
    }
    if (units != nullptr) {
        // Only unitPerElement has a word per element; the other unit kinds get a single word even
        // when all elements are read, so the caller's buffer need not be longer.
        const std::uint16_t words = all && unitKindOf(d) == ScreenFlag::unitPerElement ? d.elementCount : 1;
        for (std::uint16_t i = 0; i < words; ++i) {
            units[i] = d.receiverUnit;
        }
    }
    if (values != nullptr) {
        std::memset(values, 0, std::size_t{parameter_elementSize(d)} * elements);
    }
}

// Value of element e of a progression: start + step x e; false when it
// overflows its type (the cut value is stored all the same).
bool progressionValue(std::uint8_t type, const std::uint8_t* start, const std::uint8_t* step, std::uint16_t e,
                      std::uint8_t* out) {
    // readValues refuses types above 3 beforehand, so the default branch serves type 2 alone.
    // Operands are copied in and out with memcpy because the byte pointers need not be aligned for
    // the type.
    switch (type) {
    case 0:
    case 3: {
        std::int32_t a = 0;
        std::int32_t b = 0;
        if (type == 0) {
            std::memcpy(&a, start, 4);
            std::memcpy(&b, step, 4);
        } else {
            std::int16_t a16 = 0;
            std::int16_t b16 = 0;
            std::memcpy(&a16, start, 2);
            std::memcpy(&b16, step, 2);
            a = a16;
            b = b16;
        }
        // Multiplying and adding as unsigned lets an overflow wrap instead of being undefined, so
        // it can be detected afterwards.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) * e);
        const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(product));
        // A wrapped product no longer divides back to e; testing b first avoids a division by
        // zero. A wrapped sum lies on the wrong side of the start for the sign of the step: start
        // 2147483647, step 1, e 1 gives -2147483648, which is below the start.
        bool overflowed = (b != 0 && product / b != e) || (b > 0 && sum < a) || (b < 0 && sum > a);
        if (type == 0) {
            std::memcpy(out, &sum, 4);
        } else {
            const auto cut = static_cast<std::int16_t>(sum);
            // Products and sums of 16-bit operands always fit 32 bits here, so for type 3 this
            // comparison is what finds the overflow. Start 32000, step 100, e 10 gives 33000,
            // which is cut to -32536 and reported.
            overflowed = overflowed || cut != sum;
            std::memcpy(out, &cut, 2);
        }
        return !overflowed;
    }
    case 1: {
        double a = 0;
        double b = 0;
        std::memcpy(&a, start, 8);
        std::memcpy(&b, step, 8);
        const double count = e;
        double product = 0;
        double sum = 0;
        std::uint8_t status = 1;
        kernel::calculation_multiplyDouble(&b, &count, &product, &status);
        kernel::calculation_addDouble(&a, &product, &sum, &status);
        std::memcpy(out, &sum, 8);
        return status == 1;
    }
    default: {
        kernel::FixedPoint a{};
        kernel::FixedPoint b{};
        std::memcpy(&a, start, sizeof a);
        std::memcpy(&b, step, sizeof b);
        kernel::FixedPoint count{e, 0};
        kernel::FixedPoint product{};
        kernel::FixedPoint sum{};
        std::uint8_t status = 1;
        kernel::calculation_multiplyFixpoint(&b, &count, &product, &status);
        kernel::calculation_addFixpoint(&a, &product, &sum, &status);
        std::memcpy(out, &sum, sizeof sum);
        return status == 1;
    }
    }
}

// Writes elements first to first + count - 1 packed from the beginning of `values`; `first` shifts
// only the reading side. A list is indexed by element, a progression is computed, and any other
// kind repeats its one value.
Result readValues(const ScreenParameterDescriptor& d, const ValueRecord& record, std::uint8_t* values,
                  std::uint16_t first, std::uint16_t count) {
    const std::size_t size = parameter_elementSize(d);
    const auto* source = static_cast<const std::uint8_t*>(record.values);
    if (record.kind != ValueRecordKind::progression) {
        for (std::uint16_t i = 0; i < count; ++i) {
            // With first 5 and 4-byte elements, a list is read from byte 20 on while the output
            // begins at byte 0.
            const std::size_t from = record.kind == ValueRecordKind::list ? (first + i) * size : 0;
            std::memcpy(values + i * size, source + from, size);
        }
        return kernel::kDone;
    }
    if (d.valueType > 3) {
        return ParameterCode::typeRefused;
    }
    // An overflow does not end the loop: the remaining elements are still written and the failure
    // is returned at the end.
    Result result = kernel::kDone;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The record holds the start value followed directly by the step, each one element wide.
        // The absolute index is passed, so element 5 read alone gets start + 5 x step, the same as
        // in a full read.
        if (!progressionValue(d.valueType, source, source + size, static_cast<std::uint16_t>(first + i),
                              values + i * size)) {
            result = ParameterCode::progressionOverflow;
        }
    }
    return result;
}

}  // namespace

// Reads one element, or all of them for kAllScreenElements, into whichever outputs are not null. A
// single element lands at index 0 of each output. It must lie below d.elementCount, since it
// indexes the record's lists directly.
Result parameter_readValueRecord(const ScreenParameterDescriptor& d, const ValueRecord* record, std::uint8_t* values,
                                 std::uint8_t* attributes, std::int16_t* units, std::uint16_t element) {
    const bool all = element == kAllScreenElements;
    if (record == nullptr) {
        fillAbsent(d, values, attributes, units, all);
        return kernel::kDone;
    }
    const bool listed = record->kind == ValueRecordKind::list;
    const std::uint16_t first = all ? std::uint16_t{0} : element;
    const std::uint16_t count = all ? d.elementCount : std::uint16_t{1};
    if (attributes != nullptr && attributeKindOf(d) != ScreenFlag::attributeNone) {
        const std::uint16_t bytes = all && attributeKindOf(d) == ScreenFlag::attributePerElement ? count : 1;
        // Only a list record of a per-element parameter is indexed by element; otherwise entry 0
        // of the record serves for every element.
        const bool perElement = listed && attributeKindOf(d) == ScreenFlag::attributePerElement;
        for (std::uint16_t i = 0; i < bytes; ++i) {
            attributes[i] = record->attributes == nullptr ? 0 : record->attributes[perElement ? first + i : 0];
        }
    } else if (attributes != nullptr) {
        // A parameter without attributes still gets one zero byte, so a non-null pointer must have
        // room for it.
        attributes[0] = 0;
    }
    if (units != nullptr) {
        const bool hasWords = unitKindOf(d) == ScreenFlag::unitPerElement || unitKindOf(d) == ScreenFlag::unitSingle;
        const std::uint16_t words = all && unitKindOf(d) == ScreenFlag::unitPerElement ? count : 1;
        const bool perElement = listed && unitKindOf(d) == ScreenFlag::unitPerElement;
        for (std::uint16_t i = 0; i < words; ++i) {
            // The descriptor's unit is used only when the parameter holds unit words and the
            // record gives none; a parameter without unit words gets kNoScreenReference.
            units[i] = !hasWords                   ? kNoScreenReference
                       : record->units == nullptr ? d.receiverUnit
                                                  : record->units[perElement ? first + i : 0];
        }
    }
    // Values come last, so attributes and units are already written if this step fails. Without a
    // values pointer, neither a refused type nor an overflow can be reported.
    return values == nullptr ? kernel::kDone : readValues(d, *record, values, first, count);
}

Result parameter_passResult(Instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    // Has to precede the read below, which takes the argument as the place of an answer record.
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    return kernel::recordAt<const kernel::AnswerRecord>(argument).result;
}

}  // namespace detail

// Accepted after initialisation and also while running; in the latter case the module stops
// counting as running once it succeeds. State, instance and argument are checked in that order,
// and the first failure is the one reported.
Result parameter_testRam(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - TestRam";
    ModuleRam& module = ram();
    Result r = kernel::kDone;
    if (module.moduleState != ParameterState::initialised && module.moduleState != ParameterState::running) {
        r = ParameterCode::wrongStateForAll;
    } else if (instance != kernel::kWholeModule) {
        r = ParameterCode::notForModule;
    } else if (argument != kernel::kNoArgument) {
        r = ParameterCode::argumentNotNone;
    } else {
        // Only the `reserved` word is cleared; status, flags and pending ranges of the parameters
        // stay as they are.
        for (ScreenParameterState& state : module.parameters) {
            state.reserved = 0;
        }
        module.moduleState = ParameterState::ramTested;
    }
    return reportAs(r, label, instance, argument);
}

// Gives the interface variables their default values. It requires the ramTested state that
// parameter_testRam leaves behind, so the two must run in that order.
Result parameter_reload(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Reload";
    ModuleRam& module = ram();
    if (module.moduleState != ParameterState::ramTested) {
        return reportAs(ParameterCode::wrongStateForAll, label, instance, argument);
    }
    if (instance != kernel::kWholeModule) {
        return reportAs(ParameterCode::notForModule, label, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return reportAs(ParameterCode::argumentNotNone, label, instance, argument);
    }
    for (const ScreenParameterDescriptor& d : module.table) {
        // Parameters that are not interface-only, and constants, keep what their storage holds.
        if (!isInterfaceOnly(d) || isConstant(d)) {
            continue;
        }
        // An immediate variable is filled straight from its default record, and a null record
        // zeroes it. A deferring one goes through parameter_deferredUpdate over its whole range
        // instead.
        const Result r = d.deferredUpdate == kImmediateUpdate
                             ? parameter_readValueRecord(d, d.defaultRecord, d.storage, d.attributeStorage,
                                                         d.unitStorage, kAllScreenElements)
                             : parameter_deferredUpdate(d.number, 0, d.elementCount);
        // The first failure ends the run, a progression overflow included. Variables handled
        // before it keep their new values, and the state stays ramTested, so the call can be
        // repeated from the start.
        if (r != kernel::kDone) {
            return reportAs(r, label, instance, argument);
        }
    }
    // Set only once the whole table has been worked through.
    module.moduleState = ParameterState::reloaded;
    return kernel::kDone;
}

}  // namespace paramdb
