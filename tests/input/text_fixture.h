#pragma once
// Text registered in the module registry, initialised and installed, on a
// table of texts that a test writes (empty texts elsewhere), with the error
// store taking its reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data/screens/views/screen_texts.h"
#include "input/text/text.h"
#include "kernel/core/module_registry.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/error_store_reading.h"

namespace input::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Names a parameterised test by its case's name.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& each) const {
        return each.param.name;
    }
};

// Prints a case by its name. Declared in the unnamed namespace in which each
// test file keeps its cases, so that the test framework finds it.
namespace {
template <typename Case>
    requires requires(const Case& each) { std::string(each.name); }
void PrintTo(const Case& each, std::ostream* out) {
    *out << each.name;
}
}  // namespace

class TextTest : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    TextTest() : kernel_({.clock = ose::host::ClockMode::fast}) {
        kernel::registerModule(kTextModule, &textDescriptor);
    }

    ~TextTest() override {
        kernel::registerModule(kTextModule, nullptr);
        useTextTable(romdata::kScreenTexts);
    }

    void SetUp() override { ASSERT_EQ(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone); }

    // Text on a table holding `texts`, every text installed.
    void useTexts(std::map<std::int16_t, std::string> texts) {
        texts_ = std::move(texts);
        table_.fill("");
        for (const auto& [number, text] : texts_) table_[static_cast<std::size_t>(number)] = text.c_str();
        useTextTable(table_);
        ASSERT_EQ(text_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        ASSERT_EQ(text_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    }

    // What a reader walks by the advance rule from the start of `text`, or
    // the code with which starting or advancing failed.
    struct Reading {
        std::string characters;
        Result failure;
    };
    static Reading read(Instance text, TextReader& reader) {
        Reading reading{{}, kernel::kDone};
        const Result started = text_startString(text, kernel::argumentOf(&reader));
        if (started != kernel::kHandedBack) return {{}, started};
        while (reader.lookAhead[0] != 0) {
            reading.characters += reader.lookAhead[0];
            if (const Result failure = stepTextReader(reader); failure != kernel::kHandedBack) {
                reading.failure = failure;
                break;
            }
        }
        return reading;
    }
    static Reading read(Instance text) {
        TextReader reader{};
        return read(text, reader);
    }

private:
    // The error store takes the interrupt lock, which needs the kernel.
    ose::host::Kernel kernel_;
    std::map<std::int16_t, std::string> texts_;
    TextTable table_{};
};

}  // namespace input::testing
