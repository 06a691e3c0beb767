#pragma once
// What a field asks of the graphics, text and view modules, in one place:
// contexts and their attributes, rectangles, lines and images, text drawn
// and measured by text output, the edit text cursor, the windows, and the
// texts and numeric views (reached through the module registry, since Text
// and Numview lie above the screen objects).
//
// Text output lays a field's text out as every other screen text: its
// markup, its view codes (font, justification) and the default view where
// the text names none; (x, y) is the start point on the baseline.

#include <cstdint>
#include <string_view>

#include "kernel/core/framework_call.h"

namespace screens::detail {

using kernel::Result;

struct Rect {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

inline constexpr std::uint8_t kCopyWrite = 12;
inline constexpr std::uint8_t kXorWrite = 6;
inline constexpr std::uint8_t kAndWrite = 8;

// Contexts: on a window (`onWindow`) or as a child of a context.
Result contextInstall(bool onWindow, std::int16_t windowOrParent, std::int16_t& context);
Result contextInstallAs(std::int16_t id, std::int16_t parent);
Result contextRemove(std::int16_t context);
Result contextParent(std::int16_t context, std::int16_t& parent);
Result setClip(std::int16_t context, const Rect& clip);
Result setForeground(std::int16_t context, std::uint8_t colour);
Result setBackground(std::int16_t context, std::uint8_t colour);
Result setLineWidth(std::int16_t context, std::int16_t width);
Result setWriteMode(std::int16_t context, std::uint8_t mode);
Result setFillStyle(std::int16_t context, std::uint8_t style);

Result fillRectangle(std::int16_t context, const Rect& area);
Result outlineRectangle(std::int16_t context, const Rect& area);
Result drawLine(std::int16_t context, int x1, int y1, int x2, int y2);
Result imageSize(std::int16_t image, std::int16_t& width, std::int16_t& height);
Result putImage(std::int16_t context, std::int16_t x, std::int16_t y, std::int16_t image);

// What a field writes: a numbered screen text, in a text view when one is
// named (else in the default view and its own view codes), or a string of
// `string.size()` characters.
struct FieldText {
    std::int16_t text;
    std::int16_t view;
    std::string_view string;
};
inline FieldText screenText(std::int16_t text, std::int16_t view) { return {text, view, {}}; }
inline FieldText stringText(std::string_view string) { return {-6, -6, string}; }

// Draws the text at (x, y) on the context, laid out anew unless `reuse`
// asks for the layout just measured; `drawn` (when given) gets the
// rectangle the text took.
Result drawText(std::int16_t context, const FieldText& text, std::int16_t x, std::int16_t y, Rect* drawn,
                bool reuse = false);
// Lays the text out at (x, y) without drawing: its extent, whether that
// lies within `limit` both ways and whether laid-out pieces overlap.
struct TextFit {
    Rect extent;
    bool horizontally;
    bool vertically;
    bool overlapping;
};
Result measureText(const FieldText& text, std::int16_t x, std::int16_t y, const Rect& limit, TextFit& fit);
// A numbered screen text with its includes expanded, into `buffer`.
Result copyScreenText(std::int16_t text, char* buffer, std::uint16_t capacity, std::uint16_t& length);

// The edit text cursors: text-output instances on the field's context.
// Shapes: 1 a box around the character, 2 the font's cursor glyph, 3 an
// underline.
struct CursorInfo {
    bool visible;
    std::int16_t x;
    std::int16_t y;
    Rect cursor;
    Rect text;
};
Result cursorInstall(std::int16_t context, std::int16_t& cursor);
Result cursorRemove(std::int16_t cursor);
Result cursorPrepare(std::int16_t cursor, std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t shape,
                     std::int16_t index);
// Operation 1 show, 2 hide, other toggle; answers 1 when the cursor changed.
Result cursorUpdate(std::int16_t cursor, std::uint8_t operation);
Result cursorInfo(std::int16_t cursor, CursorInfo& info);

// Windows.
struct WindowFacts {
    std::uint8_t background;
    Rect rect;               // on the sheet
    std::int16_t underX;     // origin of the window below, 0 when none
    std::int16_t underY;
};
Result windowInstall(std::int16_t window);
Result windowRemove(std::int16_t window);
Result windowFacts(std::int16_t window, WindowFacts& facts);
Result windowMove(std::int16_t window, std::int16_t x, std::int16_t y);
Result windowResize(std::int16_t window, std::int16_t width, std::int16_t height);
Result windowHide(std::int16_t window);
Result windowUpdate(std::int16_t window, bool reveal);

// Numeric views: the value a view request text ("12,P7,X0]") prints, or
// the view description it makes, into `output`.
Result parseViewRequest(std::string_view request, void* output, std::uint8_t capacity, std::uint8_t& length);
Result printNumber(std::int16_t view, const void* value, const void* description, char* output,
                   std::uint8_t capacity, std::uint8_t& length, void* positions);
Result convertPrintString(std::int16_t view, void* request);
Result viewUnit(std::int16_t view, std::int16_t& unit);
Result viewFormat(std::int16_t view, void* record);
// The ten special texts of the view's number format.
Result viewSpecialTexts(std::int16_t view, std::int16_t* texts);
Result nextView(std::int16_t view, std::int16_t& next);

}  // namespace screens::detail
