#pragma once
// The elements a pending user error occupies on its notice's stack: for
// each argument its string pieces and its argument entry, and on top the
// user-error entry.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "input/notice/notice_state.h"
#include "input/views/numview.h"

namespace input::detail {

namespace EntryFlag {
inline constexpr std::uint8_t closed = 0x01;
}

struct UserErrorEntry {
    std::int16_t number;
    std::int16_t callSequence;
    kernel::AnswerAddress answer;
    std::int16_t notice;
    std::int16_t endingKind;  // 0 none, 1 timed answer only, 2 key answers only, 3 both
    std::uint16_t resources;  // held
    std::uint16_t argumentMask;
    std::uint16_t elementsBelow;  // argument entries and string pieces
    std::uint8_t flags;
};

struct UserErrorArgumentEntry {
    std::uint16_t chunks;  // string pieces pushed before it
    NumberValueItem item;
    std::int16_t view;
};

static_assert(std::is_trivially_copyable_v<UserErrorEntry> && sizeof(UserErrorEntry) <= kStackElementSize);
static_assert(std::is_trivially_copyable_v<UserErrorArgumentEntry> &&
              sizeof(UserErrorArgumentEntry) <= kStackElementSize);

using StackElement = std::array<std::uint8_t, kStackElementSize>;

template <typename Entry>
StackElement elementOf(const Entry& entry) {
    StackElement element{};
    std::memcpy(element.data(), &entry, sizeof entry);
    return element;
}

template <typename Entry>
Entry entryOf(const StackElement& element) {
    Entry entry{};
    std::memcpy(&entry, element.data(), sizeof entry);
    return entry;
}

// The top user-error entry of a stack: kHandedBack with it, or the stack's
// refusal (10798 for an empty stack).
kernel::Result readTopEntry(StackHeader* stack, UserErrorEntry& entry);
kernel::Result writeTopEntry(StackHeader* stack, const UserErrorEntry& entry);
// Pops an error's entry and the elements below it that belong to it.
kernel::Result dropTopError(StackHeader* stack, const UserErrorEntry& entry);

inline bool hasAnswerRoutine(const UserErrorEntry& entry) {
    return entry.answer.answerRoutine != kernel::kNobodyAnswered;
}

}  // namespace input::detail
