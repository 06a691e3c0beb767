// The text entry machine: per state its action and its transitions.
//
// States 0 (normal) and 1 (rolling) rest between keys (9 causes each); a
// resting row goes to the action of the cause and remembers the resting
// state (r(n)); S keeps the state without an action. States 2 to 11 are
// the actions (6 outcomes each): n goes to resting state n (or, for 7, on
// to the roll step), R returns to the remembered state, X refuses.

#include "data/screens/objects/text_entry_machine.h"

namespace romdata {
namespace text_entry_rows {

using A = input::TextAction;
using Row = std::array<std::uint16_t, input::kTextCauses>;
using Outcomes = std::array<std::uint16_t, input::kTextOutcomes>;

constexpr std::uint16_t X = 0x7FFB;
constexpr std::uint16_t R = 0x7FFD;
constexpr std::uint16_t S = 0x7FFE;
constexpr std::uint16_t r(std::uint16_t state) { return static_cast<std::uint16_t>(0x8000 | state); }

// Causes: character, other character, new line, roll, move, ignored, mode,
// delete, status mark.
constexpr std::array<Row, input::kTextRestingStates> kResting{{
    {r(2), r(3), r(4), r(6), r(5), S, r(8), r(9), r(11)},   // 0 normal (start state)
    {r(2), r(3), r(4), r(7), r(5), S, r(8), r(10), r(11)},  // 1 rolling
}};

struct ActionRow {
    A action;
    Outcomes next;
};

constexpr std::array<ActionRow, input::kTextActionStates> kActions{{
    {A::normalKey, {0, X, X, X, X, R}},      // 2
    {A::normalKey, {0, X, X, X, X, R}},      // 3
    {A::newLineKey, {0, X, X, X, X, R}},     // 4
    {A::moveKey, {0, X, X, X, X, R}},        // 5
    {A::prepareRoll, {7, R, X, X, X, R}},    // 6
    {A::rollKey, {1, X, X, X, X, R}},        // 7
    {A::modeKey, {R, X, X, X, X, R}},        // 8
    {A::deleteKey, {0, X, X, X, X, R}},      // 9
    {A::deleteKeyRoll, {R, X, X, X, X, R}},  // 10
    {A::statusMarkKey, {R, X, X, X, X, R}},  // 11
}};

}  // namespace text_entry_rows

constexpr input::TextMachineData kTextEntryMachine =
    input::packSubclassMachine<input::TextMachineData>(text_entry_rows::kResting, text_entry_rows::kActions);

// {key group, first and last code, cause, changes the text}. The clear key
// is taken in group 8, where key input puts it, as well as in group 15.
constexpr std::array<input::EditCauseRule, 20> kTextEntryCauses{{
    {0, 0, input::kAnyCode, input::TextCause::character, true},
    {1, 0, input::kAnyCode, input::TextCause::character, true},
    {2, 0, input::kAnyCode, input::TextCause::character, true},
    {3, 0, input::kAnyCode, input::TextCause::otherCharacter, true},
    {4, 0, input::kAnyCode, input::TextCause::otherCharacter, true},
    {5, 0, input::kAnyCode, input::TextCause::otherCharacter, true},
    {6, 0, input::kAnyCode, input::TextCause::otherCharacter, true},
    {7, 0, input::kAnyCode, input::TextCause::otherCharacter, true},
    {8, 0x100, 0x100, input::TextCause::erase, true},
    {8, 0x102, 0x102, input::TextCause::erase, true},
    {8, 0x101, 0x101, input::TextCause::mode, true},
    {8, 0x107, 0x108, input::TextCause::roll, false},
    {8, 0x109, 0x109, input::TextCause::newLine, true},
    {8, 0x10A, 0x10D, input::TextCause::statusMark, false},
    {8, 0x114, 0x114, input::TextCause::erase, false},
    {9, 0x11D, 0x120, input::TextCause::move, false},
    {9, 0x123, 0x124, input::TextCause::move, false},
    {10, 0, input::kAnyCode, input::TextCause::ignored, true},
    {15, 0x114, 0x114, input::TextCause::erase, false},
    {20, 0, input::kAnyCode, input::TextCause::roll, false},
}};

}  // namespace romdata
