#pragma once
// What Character's operations share: the two inputs' constant definitions
// and their state.

#include <array>
#include <cstdint>

#include "input/keys/character.h"

namespace input::keys {

inline constexpr const char* kSource = "CHARACTE";

enum class InputKind : std::uint8_t { pcKeyboard = 0, panelWithoutDriver = 1, panelWithDriver = 2 };

struct CharacterInputDefinition {
    std::uint16_t inputNumber;
    std::uint8_t layout;  // selected at installation
    Instance auxiliaryQueue;
    InputKind kind;
    Instance driverInstance;  // kernel::kNone: no driver
    kernel::CallIdentifier consumer;
    Instance consumerInstance;
    Instance standardQueue;
    // The driver's input operation that hands out a knob's summed steps;
    // nullptr when the step count comes with the entry itself.
    kernel::Method rollCountReader;
};

inline constexpr std::size_t kInputs = 2;
extern const std::array<CharacterInputDefinition, kInputs> InputDefinitions;

inline constexpr std::int16_t kInstalled = -1;
inline constexpr std::uint8_t kNoLayout = 0xFF;

struct CharacterInputState {
    std::int16_t installed;  // kInstalled or 0
    std::uint8_t layout;     // selected; kNoLayout after Init
    std::uint8_t spare;
    Instance currentQueue;   // of a PC-keyboard input; not read
};

struct CharacterState {
    std::int16_t initialised;  // -1 after Init
    std::uint8_t testKeys;
    std::array<CharacterInputState, kInputs> inputs;
};

CharacterState& state();

inline bool isInitialised() { return state().initialised == -1; }
inline bool isInput(Instance number) { return number == kPcKeyboardInput || number == kFrontPanelInput; }
inline const CharacterInputDefinition& definitionOf(Instance number) {
    return InputDefinitions[static_cast<std::size_t>(number)];
}
inline CharacterInputState& inputState(Instance number) { return state().inputs[static_cast<std::size_t>(number)]; }
inline bool isInstalled(Instance number) { return inputState(number).installed == kInstalled; }
inline bool hasDriver(const CharacterInputDefinition& input) { return input.kind == InputKind::panelWithDriver; }

// Points the front-panel driver's key entries at `queue`; clears its knob counts.
Result setDriverKeyQueue(const CharacterInputDefinition& input, Instance queue);

// Runs `operation` for one installed input, or with -2 for every installed
// one in order; 3500 before Init, 3501 for an input that is not one or not
// installed.
template <typename Operation>
Result forInputs(Instance instance, Operation operation) {
    if (!isInitialised()) return CharacterCode::notInitialised;
    if (instance != kernel::kWholeModule) {
        if (!isInput(instance) || !isInstalled(instance)) return CharacterCode::badInput;
        return operation(instance);
    }
    for (Instance each = kPcKeyboardInput; each <= kFrontPanelInput; ++each) {
        if (!isInstalled(each)) continue;
        if (const Result result = operation(each); result != kernel::kDone) return result;
    }
    return kernel::kDone;
}

}  // namespace input::keys
