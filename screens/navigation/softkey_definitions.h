#pragma once
// The record types of the softkeys' stored records
// (data/screens/navigation/softkey_definitions.h and data/screens/navigation/softkey_machine.h):
// 105 definitions, the operations they name, the machine every key runs and
// the display table that goes with it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

inline constexpr std::size_t kSoftkeys = 105;

// Prepare, start, stop, suspend, resume, break and control methods.
namespace OperationMethod {
enum : std::size_t { prepare, start, stop, suspend, resume, breakOff, control, count };
}

struct SoftkeyOperation {
    std::uint16_t flags;  // kOneShotOperation or 0
    std::int16_t operationWord;  // -6: the definition's default
    std::uint8_t module;         // of the application object
    std::int16_t instance;       // -6: the definition's default
    const void* prepareArgument; // nullptr: the definition's default
    std::array<std::uint8_t, OperationMethod::count> methods;  // kNoSoftkeyMethod: none
};
inline constexpr std::uint8_t kNoSoftkeyMethod = 0xFD;
inline constexpr std::uint8_t kNoSoftkeyModule = 0xFF;
inline constexpr std::uint16_t kOneShotOperation = 0x8000;
inline constexpr std::size_t kStartMethod = OperationMethod::start;

struct SoftkeyDefinition {
    std::uint16_t flags;
    std::uint8_t labelModule;  // 0xFF none
    std::int16_t labelInstance;  // -6 none
    std::int16_t textBase;       // -6 none
    std::uint16_t operationTimeout;  // ticks; 0 none
    std::uint16_t group;
    std::uint8_t groupLimit;
    std::int8_t operationCount;
    const SoftkeyOperation* operations;  // nullptr: no list
    const void* defaultPrepareArgument;
    std::int16_t defaultInstance;
    std::int16_t defaultOperationWord;
    std::int16_t valueParameter;  // -6 none
    std::uint16_t valueElement;
    std::int16_t value;  // a value key's value; a step key's upper bound
    std::int16_t stateParameter;  // -6 none
};

namespace SoftkeyFlag {
inline constexpr std::uint16_t stepKey = 0x0001;
inline constexpr std::uint16_t valueKey = 0x0002;
inline constexpr std::uint16_t write = 0x0004;
inline constexpr std::uint16_t stepWithCounter = 0x0008;
inline constexpr std::uint16_t stopAtLast = 0x0010;
inline constexpr std::uint16_t applicationKey = 0x0020;
inline constexpr std::uint16_t stateQuery = 0x0040;
inline constexpr std::uint16_t stacking = 0x0080;
inline constexpr std::uint16_t perStateTexts = 0x0100;
inline constexpr std::uint16_t singleKey = 0x0200;
inline constexpr std::uint16_t exclusiveGroup = 0x0400;
inline constexpr std::uint16_t countingGroup = 0x0800;
inline constexpr std::uint16_t groupModes = 0x7000;
inline constexpr std::uint16_t oneShot = 0x8000;
}  // namespace SoftkeyFlag

using SoftkeyDefinitionTable = std::array<SoftkeyDefinition, kSoftkeys>;

// The machine every key runs: 27 states that wait for a method's input (20
// inputs each; 16 to 26 finish an operation), then 198 states of the
// operations' steps and their waits for answers (5 inputs each).
enum class SoftkeyAction : std::uint8_t {
    none,
    finishOperation,
    abort,
    changeImage,
    queryParam,
    updateGroup,
    incrementValueParam,
    startApplication,
    breakApplication,
    stopApplication,
    decrementValueParam,
    showError,
    suspendApplication,
    resumeApplication,
    hideApplication,
    revealApplication,
    callTestOrCloseDestructor,
};
inline constexpr std::uint16_t kSoftkeyMethodStates = 27;
inline constexpr std::uint8_t kSoftkeyMethodInputs = 20;
inline constexpr std::uint16_t kSoftkeyStepStates = 198;
inline constexpr std::uint8_t kSoftkeyStepInputs = 5;
inline constexpr std::size_t kSoftkeyMachineStates = kSoftkeyMethodStates + kSoftkeyStepStates;
inline constexpr std::size_t kSoftkeyNextStates =
    std::size_t{kSoftkeyMethodStates} * kSoftkeyMethodInputs + std::size_t{kSoftkeyStepStates} * kSoftkeyStepInputs;

struct SoftkeyMachineData {
    std::array<SoftkeyAction, kSoftkeyMachineStates> actions;
    std::array<std::uint16_t, kSoftkeyNextStates> nextStates;  // row after row
};

// Display codes, by last input (row) and the resting state the operation
// started from (column; only 0 to 7 are filled).
inline constexpr std::size_t kSoftkeyDisplayColumns = 27;
using SoftkeyDisplayTable = std::array<std::array<std::int8_t, kSoftkeyDisplayColumns>, kSoftkeyMethodInputs>;

}  // namespace screens
