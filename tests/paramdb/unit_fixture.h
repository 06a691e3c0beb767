#pragma once
// Unit brought up as at start-up, with fakes in place of the two modules it
// reads from: a Text module holding the unit texts (and whatever texts a
// test adds), and a Parameter module holding screen-parameter values that a
// test sets, recording what is placed. Reports land in the error store.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/core/error_store.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "paramdb/units/unit_representation.h"
#include "platform/ose/ose_host.h"
#include "tests/input/fake_text.h"
#include "tests/kernel/error_store_reading.h"

namespace kernel {
inline bool operator==(const FixedPoint& a, const FixedPoint& b) {
    return a.integer == b.integer && a.fraction == b.fraction;
}
inline void PrintTo(const FixedPoint& value, std::ostream* out) {
    *out << "{" << value.integer << ", " << value.fraction << "}";
}
}  // namespace kernel

namespace paramdb::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using input::testing::FakeText;

// A Parameter module whose GetValue answers numbers a test sets, converted
// into the wanted number representation, and whose Place records the value.
struct FakeParameters {
    struct Placed {
        std::int16_t parameter;
        std::uint8_t valueType;
        std::int16_t unit;
        std::uint16_t element;
        double value;
        std::string text;
    };

    static inline std::map<std::int16_t, double> values;
    static inline std::map<std::int16_t, Result> failures;
    static inline std::vector<Placed> placed;

    static Result getValue(Instance parameter, Argument argument) {
        if (const auto failure = failures.find(parameter); failure != failures.end()) {
            return failure->second;
        }
        kernel::ParameterReadAccess& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
        std::uint8_t status = 1;
        storeFromDouble(access.valueType, values.at(parameter), access.buffer, &status);
        access.attribute = 0;
        return 1;
    }

    static Result place(Instance parameter, Argument argument) {
        const ParameterPlaceAccess& access = kernel::recordAt<ParameterPlaceAccess>(argument);
        Placed entry{parameter, access.valueType, access.unit, access.element, 0.0, {}};
        if (isText(access.valueType)) {
            entry.text.assign(static_cast<const char*>(access.value), access.valueLength);
        } else {
            loadAsDouble(access.valueType, access.value, &entry.value);
        }
        placed.push_back(entry);
        return 0;
    }

    static inline const std::array<kernel::Method, 27> slots =
        kernel::methodSlots<27>(kernel::translator_error, {{kParameterPlace, place}, {kParameterGetValue, getValue}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);
};

// The texts that hold the unit strings, as the display's code page has them.
inline std::map<std::int16_t, std::string> unitTexts() {
    const std::string micro = "\xE6";
    std::map<std::int16_t, std::string> texts{
        {23, ""},     {24, "%%"},   {25, "%."},   {26, "dB"},   {28, "AHZ"},  {29, "FHZ"},  {30, "PHZ"},
        {31, "NHZ"},  {32, micro + "HZ"},         {33, "MHZ"},  {34, "Hz"},   {35, "KHZ"},  {36, "MHZ"},
        {37, "GHZ"},  {38, "THZ"},  {39, "PHZ"},  {40, "EHZ"},  {58, "DEG"},  {59, "aV"},   {60, "fV"},
        {61, "pV"},   {62, "nV"},   {63, micro + "V"},          {64, "mV"},   {65, "V"},    {66, "kV"},
        {67, "MV"},   {68, "GV"},   {69, "TV"},   {70, "PV"},   {71, "EV"},   {72, "dBaV"}, {73, "dBfV"},
        {74, "dBpV"}, {75, "dBnV"}, {76, "dB" + micro + "V/10"}, {77, "dB" + micro + "V"}, {78, "dBmV"},
        {79, "dBV"},  {80, "dBkV"}, {81, "dBMV"}, {82, "dBGV"}, {83, "dBTV"}, {84, "dBPV"}, {85, "dBEV"},
        {86, "dBm"},  {87, "AS"},   {88, "FS"},   {89, "PS"},   {90, "NS"},   {91, micro + "S"},
        {92, "MS"},   {93, "S"},    {94, "KS"},   {95, "MS"},   {96, "GS"},   {97, "TS"},   {98, "PS"},
        {99, "ES"}};
    return texts;
}

class UnitFixture : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    UnitFixture() : kernel_({.clock = ose::host::ClockMode::fast}) {
        FakeText::texts = unitTexts();
        FakeParameters::values = {{kReferenceImpedance, 50.0}};
        FakeParameters::failures.clear();
        FakeParameters::placed.clear();
        kernel::registerModule(kTextModule, &FakeText::descriptor);
        kernel::registerModule(kParameterModule, &FakeParameters::descriptor);
    }

    ~UnitFixture() override {
        kernel::registerModule(kTextModule, nullptr);
        kernel::registerModule(kParameterModule, nullptr);
    }

    void SetUp() override {
        ASSERT_EQ(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        ASSERT_EQ(unit_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        ASSERT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    }

    static constexpr std::int16_t kReferenceImpedance = 266;

private:
    // The error store takes the interrupt lock, which needs the kernel.
    ose::host::Kernel kernel_;
};

}  // namespace paramdb::testing
