#pragma once
// Fakes of the modules that the input modules call through the registry:
// Code (34), Graphic (14), Parameter (1) and Text (12). Each slot runs what
// the test gives it and answers 0 otherwise; the fake Text serves a few
// screen texts the way Text - StartString and ReturnToParent fill a reader.

#include <array>
#include <map>
#include <string>
#include <utility>

#include "input/text_reader.h"
#include "tests/kernel/framework_fixture.h"

namespace input::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::testing::Behaviour;

inline constexpr std::size_t kFakeSlots = 40;

struct FakeModule {
    std::uint8_t number;
    std::array<Behaviour, kFakeSlots> methods{};
};

enum FakeIndex : std::size_t { fakeCode, fakeGraphic, fakeParameter, fakeText, fakeCount };
inline std::array<FakeModule, fakeCount> fakes;

template <std::size_t F, std::size_t S>
Result fakeSlot(Instance instance, Argument argument) {
    const Behaviour& behaviour = fakes[F].methods[S];
    return behaviour ? behaviour(instance, argument) : kernel::kDone;
}

template <std::size_t F, std::size_t... S>
constexpr std::array<kernel::Method, kFakeSlots> fakeSlots(std::index_sequence<S...>) {
    return {fakeSlot<F, S>...};
}

template <std::size_t F>
inline constexpr std::array<kernel::Method, kFakeSlots> fakeTable =
    fakeSlots<F>(std::make_index_sequence<kFakeSlots>{});

template <std::size_t F>
inline const kernel::ModuleDescriptor fakeDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, fakeTable<F>);

class InputModuleTest : public kernel::testing::FrameworkTest {
protected:
    static constexpr Result kTextOutside = 2202;

    InputModuleTest() {
        fakes = {FakeModule{34}, FakeModule{14}, FakeModule{1}, FakeModule{12}};
        registerFakes(&fakeDescriptor<fakeCode>, &fakeDescriptor<fakeGraphic>, &fakeDescriptor<fakeParameter>,
                      &fakeDescriptor<fakeText>);
        fake(fakeText, kTextStartString) = [this](Instance text, Argument argument) {
            return startText(text, kernel::recordAt<TextReader>(argument));
        };
        fake(fakeText, kTextReturnToParent) = [](Instance, Argument) { return kernel::kHandedBack; };
    }

    ~InputModuleTest() override { registerFakes(nullptr, nullptr, nullptr, nullptr); }

    Behaviour& fake(FakeIndex module, std::uint8_t slot) { return fakes[module].methods[slot]; }

    std::map<Instance, std::string> texts;

private:
    static void registerFakes(const kernel::ModuleDescriptor* code, const kernel::ModuleDescriptor* graphic,
                              const kernel::ModuleDescriptor* parameter, const kernel::ModuleDescriptor* text) {
        kernel::registerModule(34, code);
        kernel::registerModule(14, graphic);
        kernel::registerModule(1, parameter);
        kernel::registerModule(12, text);
    }

    // The first three characters go into the window; the read pointer
    // stands behind the last byte read, the terminator included.
    Result startText(Instance text, TextReader& reader) const {
        const auto found = texts.find(text);
        if (found == texts.end()) return kTextOutside;
        reader = TextReader{};
        reader.textNumber = text;
        reader.start = found->second.c_str();
        reader.readPointer = reader.start;
        for (char& slot : reader.lookAhead) {
            if (reader.readPointer > reader.start && reader.readPointer[-1] == 0) break;
            slot = *reader.readPointer++;
        }
        return kernel::kHandedBack;
    }
};

}  // namespace input::testing
