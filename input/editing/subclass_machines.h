#pragma once
// The shapes of the two subclass machines and of their cause tables. The
// tables themselves are screen data (data/screens/objects/number_entry_machine.h,
// data/screens/objects/text_entry_machine.h): a cause table turns a key event
// into the input of the machine's resting rows, and each action state names
// its action.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace input {

// One rule of a cause table: keys of `group` with a code from `first` to
// `last` give `cause`. The first rule that matches wins; a key that no rule
// matches is not for the subclass.
struct EditCauseRule {
    std::uint8_t group;
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t cause;
    // Number entry: the key replaces a fresh value. Text entry: the cause
    // changes the text.
    bool marked;
};
// A rule's cause that the number subclass resolves by its resting state.
inline constexpr std::uint8_t kLetterCause = 0xFE;
// A rule that takes the key away from the subclass.
inline constexpr std::uint8_t kNotTaken = 0xFF;
inline constexpr std::uint16_t kAnyCode = 0xFFFF;

// ---- Number entry ----

inline constexpr std::uint16_t kNumberRestingStates = 7;
inline constexpr std::uint16_t kNumberActionStates = 15;
inline constexpr std::size_t kNumberStates = kNumberRestingStates + kNumberActionStates;
inline constexpr std::uint8_t kNumberCauses = 13;
inline constexpr std::uint8_t kNumberOutcomes = 6;
inline constexpr std::size_t kNumberNextStates =
    std::size_t{kNumberRestingStates} * kNumberCauses + std::size_t{kNumberActionStates} * kNumberOutcomes;

namespace NumberCause {
enum : std::uint8_t {
    digit = 0,
    unitCharacter = 1,
    sign = 2,
    point = 3,
    roll = 4,
    move = 5,
    verticalMove = 6,
    blockKey = 7,
    unitKey = 8,
    mode = 9,
    erase = 10,
    key275 = 11,
    limitMark = 12,
};
}

// The resting states: where the cursor stands, or that a roll was made.
namespace NumberRest {
enum : std::uint16_t { mantissa = 0, hexadecimal = 1, mantissaSign = 2, exponentSign = 3, exponent = 4, unit = 5, rolling = 6 };
}

enum class NumberAction : std::uint8_t {
    none,
    signKey,
    normalKey,
    decimalKey,
    unitByCharacter,
    unitKey,
    moveKey,
    prepareRoll,
    rollKey,
    modeKey,
    deleteKey,
    deleteKeyRoll,
    limitMarkKey,
};
inline constexpr std::size_t kNumberActions = static_cast<std::size_t>(NumberAction::limitMarkKey) + 1;

struct NumberMachineData {
    std::array<NumberAction, kNumberStates> actions;
    std::array<std::uint16_t, kNumberNextStates> nextStates;
};

// ---- Text entry ----

inline constexpr std::uint16_t kTextRestingStates = 2;
inline constexpr std::uint16_t kTextActionStates = 10;
inline constexpr std::size_t kTextStates = kTextRestingStates + kTextActionStates;
inline constexpr std::uint8_t kTextCauses = 9;
inline constexpr std::uint8_t kTextOutcomes = 6;
inline constexpr std::size_t kTextNextStates =
    std::size_t{kTextRestingStates} * kTextCauses + std::size_t{kTextActionStates} * kTextOutcomes;

namespace TextCause {
enum : std::uint8_t {
    character = 0,
    otherCharacter = 1,
    newLine = 2,
    roll = 3,
    move = 4,
    ignored = 5,
    mode = 6,
    erase = 7,
    statusMark = 8,
};
}

namespace TextRest {
enum : std::uint16_t { normal = 0, rolling = 1 };
}

enum class TextAction : std::uint8_t {
    none,
    normalKey,
    newLineKey,
    moveKey,
    prepareRoll,
    rollKey,
    modeKey,
    deleteKey,
    deleteKeyRoll,
    statusMarkKey,
};
inline constexpr std::size_t kTextActions = static_cast<std::size_t>(TextAction::statusMarkKey) + 1;

struct TextMachineData {
    std::array<TextAction, kTextStates> actions;
    std::array<std::uint16_t, kTextNextStates> nextStates;
};

// Packs a subclass machine: its resting states (an action of none and a next
// state for each cause) followed by its action states (an action and a next
// state for each outcome), row after row.
template <typename Data, typename RestingRows, typename ActionRows>
constexpr Data packSubclassMachine(const RestingRows& resting, const ActionRows& actions) {
    using Action = std::remove_cvref_t<decltype(Data{}.actions[0])>;
    Data data{};
    std::size_t at = 0;
    for (std::size_t state = 0; state < resting.size(); ++state) {
        data.actions[state] = Action::none;
        for (const std::uint16_t next : resting[state]) data.nextStates[at++] = next;
    }
    for (std::size_t row = 0; row < actions.size(); ++row) {
        data.actions[resting.size() + row] = actions[row].action;
        for (const std::uint16_t next : actions[row].next) data.nextStates[at++] = next;
    }
    return data;
}

}  // namespace input
