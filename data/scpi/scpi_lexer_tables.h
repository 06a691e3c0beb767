/*
 * Declares the tables of a table-driven lexer: a character's class, taken with the current state,
 * selects the next state and an action.
 */
#pragma once
// The SCPI lexer's automaton: 21 character classes, 36 states.

#include <array>
#include <cstdint>

namespace romdata {

inline constexpr std::size_t kScpiLexerStates = 36;
inline constexpr std::size_t kScpiLexerClasses = 21;

// Indexed by 7-bit character code, so 0x80 and above have no entry.
extern const std::array<std::uint8_t, 128> kScpiCharacterClass;
// The row is the state, the column the character class.
extern const std::array<std::array<std::uint8_t, kScpiLexerClasses>, kScpiLexerStates> kScpiNextState;
extern const std::array<std::array<std::uint8_t, kScpiLexerClasses>, kScpiLexerStates> kScpiAction;

}  // namespace romdata
