// The number entry machine: per state its action and its transitions.
//
// States 0 to 6 rest between keys (13 causes each) and tell where the
// cursor stands: 0 mantissa digits, 1 hexadecimal entry (nothing leads
// there; its row is that of state 0), 2 mantissa sign or no digit part,
// 3 exponent mark or sign, 4 exponent digits, 5 unit, 6 just rolled. A
// resting row goes to the action of the cause and remembers the resting
// state (r(n)); S keeps the state without an action. States 7 to 21 are
// the actions (6 outcomes each): n goes to resting state n, R returns to
// the remembered one, X refuses. Outcome 5 is every action's failure.

#include "data/screens/objects/number_entry_machine.h"

namespace romdata {
namespace number_entry_rows {

using A = input::NumberAction;
using Row = std::array<std::uint16_t, input::kNumberCauses>;
using Outcomes = std::array<std::uint16_t, input::kNumberOutcomes>;

constexpr std::uint16_t X = 0x7FFB;
constexpr std::uint16_t R = 0x7FFD;
constexpr std::uint16_t S = 0x7FFE;
constexpr std::uint16_t r(std::uint16_t state) { return static_cast<std::uint16_t>(0x8000 | state); }

// Causes: digit, unit character, sign, point, roll, move, vertical move,
// block key, unit key, mode, delete, key 275, limit mark.
constexpr Row kMantissa{r(8), r(12), r(7), r(9), r(16), r(15), S, S, r(14), r(18), r(19), r(10), r(21)};
constexpr Row kExponentDigits{r(11), r(12), r(7), r(9), r(16), r(15), S, S, r(14), r(18), r(19), r(10), r(21)};
constexpr Row kUnit{r(13), r(13), r(7), r(9), r(16), r(15), S, S, r(14), r(18), r(19), r(10), r(21)};
constexpr Row kRolled{r(8), r(12), r(7), r(9), r(16), r(15), S, S, r(14), r(18), r(20), r(10), r(21)};

constexpr std::array<Row, input::kNumberRestingStates> kResting{
    kMantissa,        // 0 mantissa digits (start state)
    kMantissa,        // 1 hexadecimal entry
    kMantissa,        // 2 mantissa sign, or no digit part
    kMantissa,        // 3 exponent mark or sign
    kExponentDigits,  // 4 exponent digits
    kUnit,            // 5 unit
    kRolled,          // 6 a roll step was just made
};

struct ActionRow {
    A action;
    Outcomes next;
};

constexpr std::array<ActionRow, input::kNumberActionStates> kActions{{
    {A::signKey, {R, X, X, X, X, R}},          // 7
    {A::normalKey, {0, X, X, X, X, R}},        // 8
    {A::decimalKey, {0, R, X, X, X, 0}},       // 9
    {A::normalKey, {5, X, X, X, X, R}},        // 10 key 275
    {A::normalKey, {4, X, X, X, X, R}},        // 11 in the exponent digits
    {A::unitByCharacter, {13, X, X, X, X, R}}, // 12
    {A::normalKey, {5, X, X, X, X, R}},        // 13 in the unit
    {A::unitKey, {R, X, X, X, X, R}},          // 14
    {A::moveKey, {2, 0, 3, 4, 5, R}},          // 15
    {A::prepareRoll, {17, R, X, X, X, R}},     // 16
    {A::rollKey, {6, X, X, X, X, R}},          // 17
    {A::modeKey, {R, X, X, X, X, R}},          // 18
    {A::deleteKey, {2, 0, 3, 4, 5, R}},        // 19
    {A::deleteKeyRoll, {2, 0, 3, 4, 5, R}},    // 20
    {A::limitMarkKey, {R, X, X, X, X, R}},     // 21
}};

}  // namespace number_entry_rows

constexpr input::NumberMachineData kNumberEntryMachine =
    input::packSubclassMachine<input::NumberMachineData>(number_entry_rows::kResting, number_entry_rows::kActions);

// {key group, first and last code, cause, replaces a fresh value}. The unit
// keys, the clear key and key 275 are taken in group 8, where key input
// puts them, as well as in group 15, where the Editor's own clear comes from.
constexpr std::array<input::EditCauseRule, 28> kNumberEntryCauses{{
    {0, 0, input::kAnyCode, input::NumberCause::digit, true},
    {1, 0, input::kAnyCode, input::kLetterCause, true},
    {3, ' ', ' ', input::NumberCause::unitCharacter, true},
    {3, '%', '%', input::NumberCause::unitCharacter, true},
    {3, '+', '+', input::NumberCause::sign, true},
    {3, '-', '-', input::NumberCause::sign, true},
    {3, '.', '.', input::NumberCause::point, true},
    {3, 0, input::kAnyCode, input::kNotTaken, false},
    {8, 256, 256, input::NumberCause::erase, true},
    {8, 258, 258, input::NumberCause::erase, true},
    {8, 257, 257, input::NumberCause::mode, true},
    {8, 259, 260, input::NumberCause::move, true},
    {8, 263, 264, input::NumberCause::roll, false},
    {8, 266, 269, input::NumberCause::limitMark, false},
    {8, 274, 274, input::NumberCause::sign, true},
    {8, 275, 275, input::NumberCause::key275, true},
    {8, 276, 276, input::NumberCause::erase, false},
    {8, 279, 284, input::NumberCause::unitKey, true},
    {8, 0, input::kAnyCode, input::kNotTaken, false},
    {9, 285, 286, input::NumberCause::verticalMove, false},
    {9, 287, 288, input::NumberCause::move, false},
    {9, 0, input::kAnyCode, input::kNotTaken, false},
    {10, 0, input::kAnyCode, input::NumberCause::blockKey, true},
    {15, 275, 275, input::NumberCause::key275, true},
    {15, 276, 276, input::NumberCause::erase, false},
    {15, 279, 284, input::NumberCause::unitKey, true},
    {15, 0, input::kAnyCode, input::kNotTaken, false},
    {20, 0, input::kAnyCode, input::NumberCause::roll, false},
}};

}  // namespace romdata
