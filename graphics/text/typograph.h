#pragma once
// Typograph (module 41): text output. Fields, notices and stored sequences
// hand it a screen text or a string, a text view and a start point; it lays
// the text out into segments (text_layout.h) in the one shared work area
// and draws them with Graphic - TextOut, or only measures them.
//
// Drawing goes through text-output instances (0 to 24): each owns a
// graphic context of its own, a child of the caller's, drawing in
// exclusive or, so that a text drawn twice disappears again. Instance -2
// draws on the context the request names. The work area keeps the last
// layout with the instance it belongs to, so that a request that asks to
// reuse it draws it again without laying it out anew.
//
// The text cursor (text_cursor.cpp) marks one character of an instance's
// laid-out text while a field is edited: a layout in cursor mode 1 keeps
// the character indexes of every segment, and the cursor is drawn in
// exclusive or on the instance's context, so that drawing it again removes
// it. Characters of included texts and inserted numbers have no index of
// their own: together they form a marked range, which the cursor
// highlights as a whole.

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/draw/graphic_text.h"
#include "graphics/screen_rect.h"
#include "input/text/text_reader.h"
#include "input/views/view_parse_requests.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kTypographModule = 41;
inline constexpr Instance kTextInstances = 25;
inline constexpr Instance kNewInstance = -3;
inline constexpr std::size_t kMostSegments = 19;
inline constexpr std::size_t kCharacterBuffer = 1024;

namespace TypographCode {
enum : Result {
    notInitialised = 5100,
    notInstalled = 5101,
    noArgument = 5102,
    argumentGiven = 5103,
    badFreeHead = 5104,
    notNewInstance = 5105,
    allInUse = 5106,
    notWholeModule = 5107,
    nothingToRead = 5120,
    numberInNumber = 5123,
    badCode = 5124,
    bufferFull = 5125,
    rotatedWithCursor = 5126,
    indexNotInText = 5127,
    outsideBox = 5133,
    noDefaults = 5134,
    cursorNotPrepared = 5135,
    noCharacterInLine = 5136,
    tooManySegments = 5137,
    noOperation = 5138,
    beyondTable = 10907,
};
}

// Bits of a request's flags.
namespace TextOutFlag {
enum : std::uint8_t { view = 0x01, textNumber = 0x02, position = 0x04, string = 0x08, testOverlaps = 0x10 };
}

// What to lay out: the head that textOut and queryTextExtent share.
struct TextSource {
    std::int16_t context;  // for the start point when none is given, and for drawing without instance
    std::uint8_t flags;    // TextOutFlag
    const input::TextReader* readerState;  // a reader to continue, nullptr to start anew
    std::int16_t text;
    std::int16_t view;
    std::int16_t stopIndex;  // -1 none
    const char* string;
    std::int16_t x;
    std::int16_t y;
    std::uint8_t reuseLayout;
};

struct TextOutRequest {
    TextSource source;
    std::uint8_t cursorMode;  // 0 plain, 1 with cursor bookkeeping
    std::uint8_t extentWanted;
    ScreenRect extent;  // out
};

struct TextExtentQuery {
    TextSource source;
    ScreenRect limit;
    ScreenRect extent;  // out
    std::int16_t spare;
    std::uint8_t fitsVertically;    // out
    std::uint8_t fitsHorizontally;  // out
    std::uint8_t nonEmptyOverlap;   // out, with the overlap test
    std::uint8_t anyOverlap;        // out, with the overlap test
    std::uint8_t cursorMode;
};

// What a layout in cursor mode 1 keeps of each segment: its character
// indexes in the top-level text (-1 none) and the marked range that starts
// or ends in it, with the range's run positions in the segment.
struct SegmentCursor {
    std::int16_t firstIndex;
    std::int16_t lastIndex;
    std::int16_t rangeStart;
    std::int16_t rangeStartPosition;
    std::int16_t rangeEnd;
    std::int16_t rangeEndPosition;
    std::uint8_t continued;
    std::uint8_t lineEnd;  // a new line follows, or the last segment
};
inline constexpr SegmentCursor kNoSegmentCursor{-1, -1, -1, 0, -1, 0, 0, 0};

// The one work area of all layouts.
struct TextLayout {
    Instance owner;  // the instance whose layout it holds, -2 without instance
    std::array<TextSegment, kMostSegments> segments;
    std::array<char, kCharacterBuffer> characters;
    std::uint16_t segmentCount;
    std::uint16_t groupCount;
    bool groupCounted;
    std::array<SegmentCursor, kMostSegments> cursors;
    ScreenRect extent;
};

namespace CursorStyle {
enum : std::uint8_t { box = 1, glyph = 2, underline = 3, onRange = 0x08 };
}

// prepareTextCursor and queryTextCursorPosition.
struct TextCursorRequest {
    TextSource source;
    std::uint8_t styleOrDirection;  // prepare: CursorStyle; query: 0 the line above, else the line below
    std::int16_t index;             // prepare: in; query: out
    std::uint8_t styleAnswer;       // prepare: out, with onRange while a range is marked
};

// getCursorInfo (out).
struct TextCursorInfo {
    std::uint8_t shown;
    std::int16_t x;
    std::int16_t y;
    ScreenRect characterBox;  // the range's first character while a range is marked
    ScreenRect extent;        // of the current layout
};

// updateTextCursor's argument.
namespace CursorAction {
enum : std::uint8_t { show = 1, hide = 2 };  // other values toggle
}

// The default view (view 1) and its tab sets, loaded by LoadDefaults.
struct DefaultView {
    bool loaded;
    input::TextViewRecord view;
    input::TabRecord tabs;
};

Result typograph_init(Instance instance, Argument argument);
// Instance -3; argument 4 bytes {i16 parent graphic context; i16 the new
// instance (out)}. Answers 1.
Result typograph_install(Instance instance, Argument argument);
Result typograph_remove(Instance instance, Argument argument);
Result typograph_loadDefaults(Instance instance, Argument argument);
Result typograph_queryTextExtent(Instance instance, Argument argument);  // TextExtentQuery; answers 1
// TextOutRequest; answers 1 with the extent, else 0.
Result typograph_textOut(Instance instance, Argument argument);
// Argument: 10 bytes {i16 graphic context; i16 screen text; i16 view, -6
// the default; i16 x; i16 y of the baseline}.
Result typograph_textOutLite(Instance instance, Argument argument);
Result typograph_error(Instance instance, Argument argument);
// The text cursor: TextCursorRequest, answers 1; the action byte, answers
// 1 after drawing and 0 when nothing was to be done; TextCursorRequest,
// answers 1 with the new index; TextCursorInfo, answers 1.
Result typograph_prepareTextCursor(Instance instance, Argument argument);
Result typograph_updateTextCursor(Instance instance, Argument argument);
Result typograph_queryTextCursorPosition(Instance instance, Argument argument);
Result typograph_getCursorInfo(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor typographDescriptor;

// The work area, for text output's own parts and their tests.
TextLayout& typograph_layout();

}  // namespace graphics
