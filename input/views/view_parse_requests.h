#pragma once
// The argument records of the two view parsers that read the codes of a
// marked-up text: Textview - ParseView (module 9) for view codes "%[V...]"
// and Numview - ParseView (module 33) for number codes "%[N...]". Both
// parsers take a text reader that stands on the first character after the
// code's letter and move it on by the advance rule. They are called through
// the module registry; these records and call identifiers are all their
// callers need to know of them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/text/text_reader.h"
#include "kernel/core/framework_call.h"

namespace input {

inline constexpr kernel::CallIdentifier kTextviewParseView{9, 7};
inline constexpr kernel::CallIdentifier kNumviewParseView{33, 9};

// The drawing attributes of a text view that a view code edits.
struct TextViewRecord {
    std::int16_t font;
    std::int8_t horizontalSpacing;  // pixels between characters
    std::int8_t verticalSpacing;    // pixels between lines
    std::int16_t lNumber;
    std::uint8_t lKind;
    std::int16_t angle;  // degrees, 0..360
    std::uint8_t horizontalJustification;
    std::uint8_t verticalJustification;
    std::uint8_t kCharacter;  // the alignment character of justification "d"
    std::uint8_t eMode;
    std::uint8_t writeMode;
    std::uint8_t flags;
    std::uint8_t foreground;
    std::uint8_t background;
};

inline constexpr std::size_t kTabStops = 32;

// Tab stops in pixels, ended by the first -1 unless all 32 are used; -2
// marks a deleted stop.
struct TabPart {
    std::int16_t gridUnit;  // pixels
    std::array<std::int16_t, kTabStops> stops;
};

struct TabRecord {
    TabPart horizontal;
    TabPart vertical;
};

// The drawing position, in pixels, that a view code may move.
struct TextPosition {
    std::int16_t x;
    std::int16_t y;
};

// Argument of Textview - ParseView; the instance is the view to start from,
// or -4 to edit the caller's record as it stands. Answers 1 when the code is
// valid.
struct TextViewParseRequest {
    TextReader* reader;
    TextViewRecord* view;
    TabRecord* tabs;
    std::uint8_t tabsValid;  // 0: the tab record is not to be used
    TextPosition* position;
    std::uint32_t changeMask;  // out: the attributes the code changed
};

// Argument of Numview - ParseView (instance -4): the printed number, or the
// numeric view record the code describes, goes to `output`. Answers 1 when
// the code is valid.
struct ParseViewRequest {
    TextReader* reader;
    void* output;
    std::uint8_t outputLength;  // out
    std::uint8_t outputCapacity;
};

}  // namespace input
