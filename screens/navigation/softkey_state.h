#pragma once
// The Softkey module's RAM and the helpers its two halves share: the
// methods (softkey_module.cpp) and the state actions with the answers
// (softkey_actions.cpp).

#include <array>
#include <cstdint>

#include "kernel/machines/state_machine.h"
#include "screens/navigation/softkey.h"

namespace screens::softkey_internal {

using kernel::AnswerAddress;
using kernel::AnswerRecord;
using kernel::MachineContext;

inline constexpr std::int8_t kInstalled = -1;
inline constexpr std::int8_t kNoOperation = -1;
inline constexpr std::uint8_t kNoInput = 100;
inline constexpr std::uint16_t kLastRestingState = 7;

namespace KeyFlag {
inline constexpr std::uint8_t answerOwed = 0x02;
inline constexpr std::uint8_t inputHeld = 0x04;
inline constexpr std::uint8_t constructAnswer = 0x08;
inline constexpr std::uint8_t busy = 0x10;
inline constexpr std::uint8_t watching = 0x20;
}  // namespace KeyFlag

namespace AnswerKind {
inline constexpr std::uint8_t done = 10;
inline constexpr std::uint8_t aborted = 12;
inline constexpr std::uint8_t withConstructAnswer = 13;
}  // namespace AnswerKind

struct SoftkeyState {
    std::int8_t installed;  // kInstalled or 0
    std::int16_t owner;
    std::int8_t operationIndex;  // kNoOperation: none
    std::uint8_t groupCount;
    std::int16_t groupLink;  // the next key of the group ring; -6 until installed
    kernel::StateRecord machine;
    std::uint8_t keyFlags;
    std::uint8_t answerKind;
    AnswerAddress answer;
    AnswerAddress constructAnswer;
    std::uint8_t lastInput;  // kNoInput: none
    std::int8_t operationCounter;
    std::int16_t shownText;
    std::uint8_t mode;
    std::int16_t callerValue;
};

struct SoftkeyModule {
    std::int16_t ready;  // -1 after Init
    Instance current;
    Instance walk;
    std::int16_t callerWindow;
    AnswerRecord deferredAnswer;
    std::array<SoftkeyState, kSoftkeys> states;
};

SoftkeyModule& module();
const kernel::StateTable& machineTable();
const SoftkeyDefinition& definitionOf(Instance key);
inline SoftkeyState& stateOf(Instance key) { return module().states[static_cast<std::size_t>(key)]; }
inline bool isKey(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kSoftkeys); }
inline bool any(std::uint16_t flags, std::uint16_t bits) { return (flags & bits) != 0; }

// The action argument of a key: its instance, definition and state.
MachineContext contextOf(Instance key);
inline Instance keyOf(const MachineContext* context) { return context->instance; }

// The display code for the key's last input and the resting state its
// operation started from; -1 where the table has none.
std::int8_t displayCode(Instance key);
std::uint16_t returnState(Instance key);
std::uint16_t currentState(Instance key);

// The group ring and the answers to the caller (softkey_module.cpp).
Result informGroupMembers(Instance key, std::uint8_t mode);
Result updateGroup(Instance key, bool& memberOwesAnswer);
Result sendAnswer(Instance key);
Result parseInternalReturnCodes(Instance key, Result result);

// The state value a key writes for a display code into its state
// parameter, and the input ChangedByParam makes of one (one mapping both
// ways); -1 and 0xFF where there is none.
std::int16_t stateValueOf(std::int8_t display);
std::uint8_t inputOfStateValue(std::int16_t value);

// Writes `text` into the key's label (a field) in the key's drawing mode.
Result showLabelText(Instance key, std::int16_t text);

// The actions by their ids in the stored machine (softkey_actions.cpp).
kernel::MachineAction actionOf(SoftkeyAction action);

}  // namespace screens::softkey_internal
