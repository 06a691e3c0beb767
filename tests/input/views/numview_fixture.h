/*
 * Brings up the modules that number views depend on and gives tests short calls for printing and
 * reading numbers. The constructor registers Text, Unit, Numview and the fake Parameter module,
 * and SetUp then initialises and installs the real three in the order of their dependencies. Tests
 * build values with small helpers, pass them to `print` or `printWith`, or hand a typed string to
 * `read`, and get back a plain record of the outcome. The fake's values are shared static state,
 * which the constructor empties so that one test cannot see another's.
 */
#pragma once
// Numview as the start-up list leaves it (Init, Install of every view,
// LoadString) on the shipped screen texts, with Text and Unit brought up
// before it; Parameter, where a test needs one, is a fake that serves the
// values the test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "data/screens/views/screen_texts.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "kernel/core/error_store.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/units/unit.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/error_store_reading.h"

namespace input::testing {

// A Parameter module (1) whose GetValue (26) and GetReferences (27) serve
// the values and linked parameters a test sets.
struct FakeScreenParameters {
    // What the fake answers for one parameter. `data` and `text` stand side by side; the kind that
    // the reader asks for decides which of them is served.
    struct Value {
        NumberData data;
        std::uint8_t status = 0;
        std::string text;
        std::int16_t linked = kernel::kNone;
        bool relative = true;  // converted relative to the linked parameter, else it is only the step
        std::uint16_t elements = 1;
    };
    // Keyed by parameter number. A number that is not in the map answers 1108 from both methods.
    static inline std::map<kernel::Instance, Value> values;

    static kernel::Result getValue(kernel::Instance parameter, kernel::Argument argument) {
        const auto found = values.find(parameter);
        if (found == values.end()) return 1108;
        auto& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
        if (access.valueType == NumberType::string) {
            // Copies no more than the caller's buffer holds and adds no terminating zero; the
            // caller has to go by `length`.
            const std::size_t length = std::min<std::size_t>(found->second.text.size(), access.bufferSize);
            std::copy_n(found->second.text.data(), length, static_cast<char*>(access.buffer));
            access.length = static_cast<std::uint16_t>(length);
        } else {
            // The whole value is copied whichever number kind is asked for, so the caller's buffer
            // must have room for a complete NumberData.
            std::memcpy(access.buffer, &found->second.data, sizeof(NumberData));
        }
        access.attribute = found->second.status;
        return 1;
    }

    static kernel::Result getReferences(kernel::Instance parameter, kernel::Argument argument) {
        const auto found = values.find(parameter);
        if (found == values.end()) return 1108;
        auto& references = kernel::recordAt<kernel::ParameterReferences>(argument);
        // Clears what the caller's record held before, so fields the fake does not set have their
        // default values and an unset `relative` leaves the flag off.
        references = kernel::ParameterReferences{};
        references.stepParameter = found->second.linked;
        if (found->second.relative) references.flags = 0x8000;
        references.elementCount = found->second.elements;
        return 1;
    }

    // Has 28 entries because the highest slot served is 27. The others answer with the
    // translator's error method, so a call to one of them does not run into an empty entry.
    static inline const std::array<kernel::Method, 28> slots = [] {
        std::array<kernel::Method, 28> table{};
        table.fill(kernel::translator_error);
        table[26] = getValue;
        table[27] = getReferences;
        return table;
    }();
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);
};

// The base of the Numview tests; they call its helpers through the test class.
class NumviewTest : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    NumviewTest() : kernel_({.clock = ose::host::ClockMode::fast}) {
        kernel::registerModule(kTextModule, &textDescriptor);
        kernel::registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
        kernel::registerModule(kNumviewModule, &numviewDescriptor);
        kernel::registerModule(1, &FakeScreenParameters::descriptor);
        // The map is static and outlives a test, so it is emptied before the next one sets its
        // values.
        FakeScreenParameters::values.clear();
    }

    ~NumviewTest() override {
        // The list needs a single element type, so the plain 1 is written as a std::uint8_t like
        // the constants beside it.
        for (const std::uint8_t module : {kTextModule, paramdb::kUnitModule, kNumviewModule, std::uint8_t{1}}) {
            kernel::registerModule(module, nullptr);
        }
    }

    void SetUp() override {
        using kernel::kNoArgument;
        using kernel::kWholeModule;
        // Each step has to succeed before the next one runs, and a failure stops the test here.
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kernel::kDone);
        useTextTable(romdata::kScreenTexts);
        ASSERT_EQ(text_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(text_install(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(paramdb::unit_init(kWholeModule, kNoArgument), kernel::kDone);
        // Unit loads its strings through Text while installing, so Text must be complete by now.
        ASSERT_EQ(paramdb::unit_install(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(numview_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(numview_install(kWholeModule, kNoArgument), kernel::kDone);
        // Comes last because it needs installed texts; until it has run, Numview refuses to print
        // or read.
        ASSERT_EQ(numview_loadString(kWholeModule, kNoArgument), kernel::kDone);
    }

    // The type given in the item and the member of `value` that is set must agree, here and in the
    // two helpers below.
    static NumberValueItem integer(std::int32_t value, std::int16_t unit = kernel::kNone) {
        NumberValueItem item{NumberType::integer, unit, 0, 0, {}};
        item.value.integer = value;
        return item;
    }
    static NumberValueItem real(double value, std::int16_t unit = kernel::kNone) {
        NumberValueItem item{NumberType::real, unit, 0, 0, {}};
        item.value.real = value;
        return item;
    }
    // `fraction` is in steps of 2 to the power of -31 and has the sign of the number: 2.5 is {2,
    // 1073741824}.
    static NumberValueItem fixed(std::int32_t whole, std::int32_t fraction, std::int16_t unit = kernel::kNone) {
        NumberValueItem item{NumberType::fixedPoint, unit, 0, 0, {}};
        item.value.fixed = kernel::FixedPoint{whole, fraction};
        return item;
    }
    // Wraps one item as a value without a second one.
    static NumberValue single(const NumberValueItem& item) { return NumberValue{item, 0, {}}; }

    // A view of format 0 without texts, unit, exponent or flags.
    static NumericViewRecord plainView(std::uint8_t kind, std::uint8_t total, std::uint8_t integerDigits,
                                       std::uint8_t fraction, std::uint8_t rounding = 0) {
        // The fields are set by position, so this list must follow the order in which
        // NumericViewRecord declares them.
        return NumericViewRecord{0, 0, 0, 0, kind, total, integerDigits, fraction, 0, 3, 1, rounding, 0,
                                 kernel::kNone, kernel::kNone, kernel::kNone};
    }
    // Zero would not do as "no text", because 0 is the number of a real text.
    static NumericViewTexts noTexts() {
        NumericViewTexts texts{};
        texts.fill(kernel::kNone);
        return texts;
    }

    struct Printed {
        kernel::Result result;
        std::string text;
        std::uint8_t textResult;
    };

    // With a record and texts given, these are used for printing; otherwise the numbered view is.
    // `capacity` must stay within the 256 characters of the output buffer, which its 8-bit type
    // ensures.
    static Printed print(kernel::Instance view, const NumberValue& value, const NumericViewRecord* record = nullptr,
                         const std::int16_t* texts = nullptr, std::uint8_t capacity = 200) {
        std::array<char, 256> output{};
        PrintNumberRequest request{0, &value, record, texts, output.data(), 0, capacity, nullptr};
        const kernel::Result result = numview_printNumber(view, kernel::argumentOf(&request));
        // The text is cut by the reported length, so it does not depend on a terminating zero.
        return {result, std::string(output.data(), request.length), request.textResult};
    }

    // Prints through a record that belongs to no numbered view, which is why the instance is the
    // whole module. The texts live on the stack and are needed until the call returns.
    static Printed printWith(const NumericViewRecord& record, const NumberValue& value) {
        const NumericViewTexts texts = noTexts();
        return print(kernel::kWholeModule, value, &record, texts.data());
    }

    struct Read {
        kernel::Result result;
        NumberValueItem item;
        std::uint8_t position;
    };

    // The type is placed in the result item before the call and tells the conversion which kind of
    // value to produce.
    static Read read(kernel::Instance view, const std::string& typed, std::uint8_t type,
                     std::int16_t expectedUnit = kernel::kNone) {
        // The request takes a writable pointer, so the string is copied first. Length and room are
        // both its exact size, which leaves no spare characters behind it; more than 255
        // characters would not fit the 8-bit fields.
        std::string room = typed;
        ConvertPrintStringRequest request{
            {room.data(), static_cast<std::uint8_t>(room.size()), static_cast<std::uint8_t>(room.size())},
            expectedUnit,
            0,
            NumberValueItem{type, 0, 0, 0, {}}};
        const kernel::Result result = numview_convertPrintString(view, kernel::argumentOf(&request));
        return {result, request.result, request.position};
    }

private:
    // The error store takes the interrupt lock, which needs the kernel.
    ose::host::Kernel kernel_;
};

}  // namespace input::testing
