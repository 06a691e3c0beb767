#pragma once
// The shape of the editor machine's table: 85 states, the first 8 waiting
// for session events (24 inputs each), the other 77 for action outcomes and
// answers (10 inputs each). The table itself is screen data
// (data/screens/objects/editor_machine.h); each state names its action.

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

inline constexpr std::uint16_t kEditorEventStates = 8;
inline constexpr std::uint16_t kEditorOutcomeStates = 77;
inline constexpr std::size_t kEditorMachineStates = kEditorEventStates + kEditorOutcomeStates;
inline constexpr std::uint8_t kEditorEventInputs = 24;
inline constexpr std::uint8_t kEditorOutcomeInputs = 10;
inline constexpr std::size_t kEditorNextStates =
    std::size_t{kEditorEventStates} * kEditorEventInputs + std::size_t{kEditorOutcomeStates} * kEditorOutcomeInputs;

// The action of a state; none marks a waiting state.
enum class EditorAction : std::uint8_t {
    none,
    enterScreen,
    leaveScreenMacro,
    leaveScreen,
    redrawScreen,
    showValue,
    showValueWait,
    clearString,
    updateSubParam,
    setBreakAnswer,
    setTerminationAnswer,
    finishRequest,
    initNewInstance,
    startNewInstance,
    breakNewInstance,
    enterValue,
    processLimitAnswer,
    secondParameter,  // the four actions of a pair's second parameter
    prepareInitView,
    distributeToSubclass,
    saveValue,
    takeCorrectedValue,
    placeParam,
    sendTransferRequest,
    processTransferAnswer,
    leaveValue,
};

struct EditorMachineData {
    std::array<EditorAction, kEditorMachineStates> actions;
    std::array<std::uint16_t, kEditorNextStates> nextStates;
};

// The machine's states that the session code names.
namespace EditorMachineState {
enum : std::uint16_t {
    free = 0,
    prepared = 1,
    editing = 2,
    constructed = 3,
    suspended = 4,
};
}

}  // namespace input
