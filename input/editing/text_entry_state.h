#pragma once
// What the text entry subclass's files share: its work area in the
// session's record (the roll alphabet and the roll flags), the options of
// its instances, and the context every action works from.

#include <array>
#include <cstdint>
#include <utility>

#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "kernel/machines/state_machine.h"

namespace input::text_entry {

using kernel::Result;

inline constexpr std::size_t kAlphabetRoom = 254;

namespace CharOption {
enum : std::uint16_t { noRoll = 0x1, alphabetAtStart = 0x2, alphabetAlways = 0x4 };
}
namespace RollFlag {
enum : std::uint16_t {
    first = 0x1,           // the next roll step is the first of a sequence
    insert = 0x2,          // rolled characters are inserted
    open = 0x4,            // the alphabet field is open
    toOpen = 0x8,
    toClose = 0x10,
    hasInclude = 0x20,     // the alphabet holds an include entry
    includeCurrent = 0x40,
    includeLeft = 0x80,    // the include entry has just been left
    closingForGood = 0x100,
    alreadyRemoved = 0x200,  // the character under the cursor is gone for the next insertion
};
}

struct TextArea {
    std::uint16_t alphabetLength;
    std::array<char, kAlphabetRoom + 1> alphabet;
    std::uint16_t rollFlags;
    std::uint8_t includeStart;  // the include entry runs to its closing brace
    std::uint8_t rollIndex;
};

struct Typing {
    std::int16_t editor;
    const EditorSubclassInstance* instance;
    EditorSubclassState* runtime;
    EditRecord& record;

    TextArea& area() const { return *static_cast<TextArea*>(record.areas[2]); }
    bool definitionHas(std::uint32_t flag) const { return (record.definitionFlags & flag) != 0; }
    std::int16_t key() const { return runtime->lastKey.keyCode; }
    std::int16_t alphabetField() const { return instance->thirdSetting; }
};

// Reads the instance's alphabet into the area, its included texts expanded
// and an edit marker "%{E,Ce<n>}" turned into the include entry "%{T<n>}".
Result loadAlphabet(std::int16_t text, TextArea& area);

// The alphabet entry `count` entries away from the character under the
// cursor (or from the include entry while it is current): its first
// character and one past its last. A markup code is one entry.
std::pair<std::uint8_t, std::uint8_t> nextRollEntry(const Typing& typing, std::int32_t count);
bool includeIsCurrent(const TextArea& area);
void leaveInclude(TextArea& area);

// Opens, updates or closes the alphabet field as the roll flags ask.
Result showAlphabet(const Typing& typing);

}  // namespace input::text_entry
