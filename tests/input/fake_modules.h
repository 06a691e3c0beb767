/*
 * Generates, for each fake and slot number, a separate function that looks its behaviour up in
 * `fakes` at the moment of the call, so a test can set or change a slot long after registration.
 * `fakes` and `FakeText::texts` are shared by all tests of the program; the fixture's constructor
 * empties both before it registers the descriptors, and its destructor takes the four modules out
 * of the registry again.
 */
#pragma once
// Fakes of the modules that the input modules call through the registry:
// Code (34), Graphic (14) and Parameter (1), each slot running what the test
// gives it and answering 0 otherwise, and Text (12) serving the screen texts
// a test sets.

#include <array>
#include <utility>

#include "tests/input/fake_text.h"
#include "tests/kernel/framework_fixture.h"

namespace input::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;
using kernel::testing::Behaviour;

inline constexpr std::size_t kFakeSlots = 61;

struct FakeModule {
    std::uint8_t number;
    std::array<Behaviour, kFakeSlots> methods{};
};

enum FakeIndex : std::size_t { fakeCode, fakeGraphic, fakeParameter, fakeCount };
inline std::array<FakeModule, fakeCount> fakes;

// F and S are fixed at instantiation, so the function knows which slot it was called as. An empty
// behaviour must be tested first, because calling an empty std::function throws.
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
    InputModuleTest() {
        // Assigning the whole array also drops the behaviours left by the test before. The order
        // must follow FakeIndex, since fake() uses it as the index.
        fakes = {FakeModule{34}, FakeModule{14}, FakeModule{1}};
        FakeText::texts.clear();
        registerFakes(&fakeDescriptor<fakeCode>, &fakeDescriptor<fakeGraphic>, &fakeDescriptor<fakeParameter>,
                      &FakeText::descriptor);
    }

    ~InputModuleTest() override { registerFakes(nullptr, nullptr, nullptr, nullptr); }

    Behaviour& fake(FakeIndex module, std::uint8_t slot) { return fakes[module].methods[slot]; }

private:
    static void registerFakes(const kernel::ModuleDescriptor* code, const kernel::ModuleDescriptor* graphic,
                              const kernel::ModuleDescriptor* parameter, const kernel::ModuleDescriptor* text) {
        kernel::registerModule(34, code);
        kernel::registerModule(14, graphic);
        kernel::registerModule(1, parameter);
        kernel::registerModule(kTextModule, text);
    }
};

}  // namespace input::testing
