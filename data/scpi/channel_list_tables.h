/*
 * Declares the constant lookup tables for a table-driven tokenizer: a character is first reduced
 * to its class, and class and current state together then select the next state, the action and
 * the token kind.
 */
#pragma once
// The channel-list tokenizer's automaton: 15 character classes, 12 states.

#include <array>
#include <cstdint>

namespace romdata {

// The number of rows in each of the three state tables, so state numbers run from 0 to 11.
inline constexpr std::size_t kChannelStates = 12;
// The number of columns in each state table. A value in the class table is used as a column index,
// so it must stay within 0 to 14.
inline constexpr std::size_t kChannelClasses = 15;

// Has entries for the codes 0 to 127 only. A byte of 128 or more, or a negative plain char, would
// index outside the array, so it has to be caught before the lookup.
extern const std::array<std::uint8_t, 128> kChannelCharacterClass;
// Indexed [state][class], in that order. Swapping the two would still compile, but would read the
// wrong cell, or leave the table for classes 12 to 14.
extern const std::array<std::array<std::uint8_t, kChannelClasses>, kChannelStates> kChannelNextState;
// Has the same shape and index order as the next-state table, so one state and class pair
// addresses matching cells in all three. A new state or class needs its row or column in each of
// them.
extern const std::array<std::array<std::uint8_t, kChannelClasses>, kChannelStates> kChannelAction;
// Also indexed [state][class]; the cell belongs to the same transition as the cells at that
// position in the two tables above.
extern const std::array<std::array<std::uint8_t, kChannelClasses>, kChannelStates> kChannelTokenKind;

}  // namespace romdata
