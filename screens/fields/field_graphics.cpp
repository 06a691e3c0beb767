#include "screens/fields/field_graphics.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "data/screens/window_definitions.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/text/font.h"
#include "graphics/text/image.h"
#include "graphics/windows/window.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "kernel/core/module_registry.h"
#include "platform/byteorder/byte_order.h"

namespace screens::detail {
namespace {

using kernel::argumentOf;
using kernel::Argument;
using kernel::kDone;
using kernel::kHandedBack;
using kernel::kNoArgument;

// A packed big-endian argument record of the graphics methods.
template <std::size_t Size>
class Packed {
public:
    Packed& u8(std::size_t at, std::uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    Packed& i16(std::size_t at, int value) {
        byteorder::store_be16(bytes_.data() + at, static_cast<std::uint16_t>(value));
        return *this;
    }
    std::int16_t readI16(std::size_t at) const {
        return static_cast<std::int16_t>(byteorder::load_be16(bytes_.data() + at));
    }
    Argument argument() { return argumentOf(bytes_.data()); }

private:
    std::array<std::uint8_t, Size> bytes_{};
};

constexpr std::uint8_t kOnWindow = 1;
constexpr std::uint8_t kOnContext = 0;
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kFilled = 2;
constexpr std::int16_t kTextFont = 0;

// Fill patterns by fill style: solid, half, quarter, eighth, horizontal,
// vertical and diagonal lines.
constexpr std::array<graphics::FillPattern, 7> kFillPatterns{{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0x80, 0x08, 0x80, 0x08, 0x80, 0x08, 0x80, 0x08},
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
}};

Result withContext(std::int16_t context, graphics::GraphicContext*& record) {
    return graphics::graphic_enter(context, argumentOf(&record), true, record);
}

Packed<9> rectangleRecord(std::uint8_t kind, const Rect& area) {
    Packed<9> record;
    record.u8(0, kind).i16(1, area.x).i16(3, area.y).i16(5, area.width).i16(7, area.height);
    return record;
}

// Text views by number: 0 left, 1 centred, 2 right aligned (the views of
// the screen texts' codes).
enum class Justify { left, centre, right };
constexpr std::array<Justify, 24> kViewJustification{
    Justify::left,   Justify::centre, Justify::right, Justify::left,  Justify::left,  Justify::centre,
    Justify::right,  Justify::right,  Justify::left,  Justify::right, Justify::centre, Justify::right,
    Justify::left,   Justify::right,  Justify::left,  Justify::right, Justify::left,  Justify::left,
    Justify::left,   Justify::left,   Justify::left,  Justify::left,  Justify::left,  Justify::left};

// One line of text with its markup taken out.
struct PlainLine {
    std::array<char, 256> characters{};
    std::size_t length = 0;
    Justify justify = Justify::left;
    int width = 0;
};

// Reads "%[V n" of a view code; other codes are skipped to their "]".
std::size_t skipCode(std::string_view text, std::size_t at, PlainLine& line, bool& viewSeen) {
    const std::size_t end = text.find(']', at);
    const std::string_view code = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    if (!viewSeen && code.size() > 1 && code[0] == 'V' && code[1] >= '0' && code[1] <= '9') {
        int view = 0;
        for (std::size_t i = 1; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) view = view * 10 + code[i] - '0';
        if (view < static_cast<int>(kViewJustification.size())) line.justify = kViewJustification[static_cast<std::size_t>(view)];
        viewSeen = true;
    }
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The text font as the Font module describes it.
const graphics::FontInfo& textFont() {
    static graphics::FontInfo font{};
    if (font.glyphIndex == nullptr) graphics::font_info(kTextFont, argumentOf(&font));
    return font;
}

// How far a character moves the pen in the text font.
int advanceOf(char c) {
    const graphics::FontInfo& font = textFont();
    return graphics::font_glyphEntry(font, static_cast<std::uint8_t>(c)).width + font.spacing;
}

PlainLine plainLine(std::string_view text) {
    PlainLine line;
    bool viewSeen = false;
    std::size_t at = 0;
    while (at < text.size() && text[at] != 0 && line.length < line.characters.size()) {
        const char c = text[at];
        if (c == '%' && at + 1 < text.size()) {
            const char next = text[at + 1];
            if (next == '[') {
                at = skipCode(text, at + 2, line, viewSeen);
                continue;
            }
            if (next == 'n' || next == 'c') break;
            at += 2;
            if (next == '%') line.characters[line.length++] = '%';
            continue;
        }
        line.characters[line.length++] = c;
        ++at;
    }
    for (std::size_t i = 0; i < line.length; ++i) {
        line.width += advanceOf(line.characters[i]);
    }
    return line;
}

Result placeLine(const PlainLine& line, std::int16_t x, std::int16_t y, Rect& extent) {
    const graphics::FontInfo& font = textFont();
    if (font.glyphIndex == nullptr) return graphics::FontCode::notInstalled;
    int left = x;
    if (line.justify == Justify::centre) left -= line.width / 2;
    if (line.justify == Justify::right) left -= line.width;
    extent = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(y - font.ascent),
              static_cast<std::int16_t>(line.width), static_cast<std::int16_t>(font.height)};
    return kDone;
}

// The edit cursors.
struct Cursor {
    bool inUse;
    std::int16_t context;
    Rect rect;
    bool prepared;
    bool visible;
    std::int16_t x;
    std::int16_t y;
    Rect text;
};
std::array<Cursor, 25> cursors{};

bool isCursor(std::int16_t cursor) {
    return cursor >= 0 && cursor < static_cast<std::int16_t>(cursors.size()) && cursors[static_cast<std::size_t>(cursor)].inUse;
}

constexpr Result kNoCursorPrepared = 5135;
constexpr Result kNoFreeCursor = 5106;
constexpr Result kCursorNotInstalled = 5101;

Result invert(std::int16_t context, const Rect& area) {
    if (const Result r = setWriteMode(context, kXorWrite); r != kDone) return r;
    const Result r = fillRectangle(context, area);
    setWriteMode(context, kCopyWrite);
    return r;
}

}  // namespace

Result contextInstall(bool onWindow, std::int16_t windowOrParent, std::int16_t& context) {
    Packed<7> record;
    record.u8(0, onWindow ? kOnWindow : kOnContext).i16(1, windowOrParent).i16(3, kernel::kNone);
    const Result r = graphics::graphic_install(graphics::kNewHandle, record.argument());
    if (kernel::isFailure(r)) return r;
    context = record.readI16(5);
    return kDone;
}

Result contextInstallAs(std::int16_t id, std::int16_t parent) {
    Packed<7> record;
    record.u8(0, kOnContext).i16(1, parent).i16(3, kernel::kNone);
    const Result r = graphics::graphic_install(id, record.argument());
    return kernel::isFailure(r) ? r : kDone;
}

Result contextRemove(std::int16_t context) { return graphics::graphic_remove(context, kNoArgument); }

Result contextParent(std::int16_t context, std::int16_t& parent) {
    graphics::GraphicInfo info{};
    const Result r = graphics::graphic_getInfo(context, argumentOf(&info));
    if (kernel::isFailure(r)) return r;
    parent = info.parent;
    return kDone;
}

Result setClip(std::int16_t context, const Rect& clip) {
    Packed<9> record = rectangleRecord(1, clip);
    return graphics::graphic_setClippingRect(context, record.argument());
}

Result setForeground(std::int16_t context, std::uint8_t colour) {
    return graphics::graphic_setFgColour(context, argumentOf(&colour));
}

Result setBackground(std::int16_t context, std::uint8_t colour) {
    return graphics::graphic_setBgColour(context, argumentOf(&colour));
}

Result setLineWidth(std::int16_t context, std::int16_t width) {
    Packed<2> record;
    record.i16(0, width);
    return graphics::graphic_setLineWidth(context, record.argument());
}

Result setWriteMode(std::int16_t context, std::uint8_t mode) {
    graphics::GraphicContext* record = nullptr;
    if (const Result r = withContext(context, record); r != kDone) return r;
    record->attributes.writeMode = mode;
    return kDone;
}

Result setFillStyle(std::int16_t context, std::uint8_t style) {
    graphics::GraphicContext* record = nullptr;
    if (const Result r = withContext(context, record); r != kDone) return r;
    record->attributes.fillStyle = style;
    record->attributes.fillPattern = kFillPatterns[style < kFillPatterns.size() ? style : 0];
    return kDone;
}

Result fillRectangle(std::int16_t context, const Rect& area) {
    Packed<9> record = rectangleRecord(kFilled, area);
    return graphics::graphic_rectangle(context, record.argument());
}

Result outlineRectangle(std::int16_t context, const Rect& area) {
    Packed<9> record = rectangleRecord(kOutline, area);
    return graphics::graphic_rectangle(context, record.argument());
}

Result drawLine(std::int16_t context, int x1, int y1, int x2, int y2) {
    Packed<8> record;
    record.i16(0, x1).i16(2, y1).i16(4, x2).i16(6, y2);
    return graphics::graphic_line(context, record.argument());
}

Result imageSize(std::int16_t image, std::int16_t& width, std::int16_t& height) {
    std::array<std::uint8_t, graphics::kImageInfoBytes> info{};
    const Result r = graphics::image_getInfo(image, argumentOf(info.data()));
    if (kernel::isFailure(r)) return r;
    width = static_cast<std::int16_t>(byteorder::load_be16(info.data()));
    height = static_cast<std::int16_t>(byteorder::load_be16(info.data() + 2));
    return kDone;
}

Result putImage(std::int16_t context, std::int16_t x, std::int16_t y, std::int16_t image) {
    Packed<6> record;
    record.i16(0, x).i16(2, y).i16(4, image);
    return graphics::graphic_putImage(context, record.argument());
}

Result measureString(std::string_view text, std::int16_t x, std::int16_t y, Rect& extent) {
    return placeLine(plainLine(text), x, y, extent);
}

// Draws the characters of the line that lie wholly on the context's
// bitmap; those beyond its edges are left out.
Result drawString(std::int16_t context, std::string_view text, std::int16_t x, std::int16_t y, Rect& drawn) {
    const PlainLine line = plainLine(text);
    if (const Result r = placeLine(line, x, y, drawn); r != kDone) return r;
    graphics::GraphicInfo info{};
    if (const Result r = graphics::graphic_getInfo(context, argumentOf(&info)); kernel::isFailure(r)) return r;
    const int top = drawn.y + info.originY;
    if (line.length == 0 || top < info.boundsY || top + drawn.height > info.boundsY + info.boundsHeight) return kDone;
    int left = drawn.x + info.originX;
    std::size_t first = 0;
    std::size_t end = line.length;
    const auto widthOf = [&](std::size_t i) { return advanceOf(line.characters[i]); };
    while (first < end && left < info.boundsX) left += widthOf(first++);
    int right = left;
    for (std::size_t i = first; i < end; ++i) right += widthOf(i);
    while (end > first && right > info.boundsX + info.boundsWidth) right -= widthOf(--end);
    if (first == end) return kDone;
    std::array<char, std::tuple_size_v<decltype(line.characters)> + 1> characters{};
    std::copy(line.characters.begin() + static_cast<std::ptrdiff_t>(first),
              line.characters.begin() + static_cast<std::ptrdiff_t>(end), characters.begin());
    input::TextViewRecord view{};
    view.font = kTextFont;
    view.writeMode = kCopyWrite;
    view.flags = graphics::TextStyle::proportional;
    view.foreground = 1;
    view.background = 0;
    const graphics::ScreenRect area{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                    static_cast<std::int16_t>(right - left), drawn.height};
    const graphics::TextSegment segment{area, view, characters.data()};
    graphics::TextOutRecord record{area, &segment, 1, 1};
    return graphics::graphic_textOut(context, argumentOf(&record));
}

Result copyScreenText(std::int16_t text, char* buffer, std::uint16_t capacity, std::uint16_t& length) {
    input::TextCopyRequest request{capacity, buffer, input::kCopyExpanded, 0};
    const Result r = kernel::callRegistered({input::kTextModule, input::TextMethod::copyString}, text,
                                            argumentOf(&request));
    length = request.length;
    return kernel::isFailure(r) ? r : kDone;
}

Result cursorInstall(std::int16_t context, std::int16_t& cursor) {
    for (std::size_t n = 0; n < cursors.size(); ++n) {
        if (!cursors[n].inUse) {
            cursors[n] = Cursor{true, context, {0, 0, 0, 0}, false, false, 0, 0, {0, 0, 0, 0}};
            cursor = static_cast<std::int16_t>(n);
            return kDone;
        }
    }
    return kNoFreeCursor;
}

Result cursorRemove(std::int16_t cursor) {
    if (!isCursor(cursor)) return kCursorNotInstalled;
    cursors[static_cast<std::size_t>(cursor)].inUse = false;
    return kDone;
}

Result cursorPrepare(std::int16_t cursor, std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t shape,
                     std::int16_t index) {
    if (!isCursor(cursor)) return kCursorNotInstalled;
    Cursor& c = cursors[static_cast<std::size_t>(cursor)];
    const PlainLine line = plainLine(text);
    Rect extent{};
    if (const Result r = placeLine(line, x, y, extent); r != kDone) return r;
    const std::size_t before = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(index, 0)), line.length);
    int at = extent.x;
    for (std::size_t i = 0; i < before; ++i) at += advanceOf(line.characters[i]);
    const auto cell = static_cast<std::int16_t>(advanceOf(before < line.length ? line.characters[before] : ' '));
    const auto cx = static_cast<std::int16_t>(at);
    if (shape == 1) {
        c.rect = {static_cast<std::int16_t>(cx - 1), extent.y, 1, extent.height};
    } else if (shape == 3) {
        c.rect = {cx, extent.y, cell, extent.height};
    } else {
        c.rect = {cx, static_cast<std::int16_t>(extent.y + extent.height - 1), cell, 1};
    }
    c.x = cx;
    c.y = extent.y;
    c.text = extent;
    c.prepared = true;
    c.visible = false;
    return kHandedBack;
}

Result cursorUpdate(std::int16_t cursor, std::uint8_t operation) {
    if (!isCursor(cursor)) return kCursorNotInstalled;
    Cursor& c = cursors[static_cast<std::size_t>(cursor)];
    if (!c.prepared) return kNoCursorPrepared;
    if ((operation == 1 && c.visible) || (operation == 2 && !c.visible)) return kDone;
    if (const Result r = invert(c.context, c.rect); r != kDone) return r;
    c.visible = !c.visible;
    return kHandedBack;
}

Result cursorInfo(std::int16_t cursor, CursorInfo& info) {
    if (!isCursor(cursor)) return kCursorNotInstalled;
    const Cursor& c = cursors[static_cast<std::size_t>(cursor)];
    info = {c.visible, c.x, c.y, c.rect, c.text};
    return kHandedBack;
}

Result windowInstall(std::int16_t window) {
    const Result r = graphics::window_install(window, kNoArgument);
    return kernel::isFailure(r) ? r : kDone;
}

Result windowRemove(std::int16_t window) { return graphics::window_remove(window, kNoArgument); }

Result windowFacts(std::int16_t window, WindowFacts& facts) {
    if (window < 0 || window >= static_cast<std::int16_t>(graphics::kWindows)) return graphics::WindowCode::badInstance;
    const graphics::WindowDefinition& d = romdata::WindowDefinitions[static_cast<std::size_t>(window)];
    facts = {d.backgroundColour, {d.defaultRect.x, d.defaultRect.y, d.defaultRect.width, d.defaultRect.height}, 0, 0};
    return kDone;
}

Result windowMove(std::int16_t window, std::int16_t x, std::int16_t y) {
    Packed<7> record;
    record.i16(0, x).i16(2, y).i16(4, 0).u8(6, 0);
    return graphics::window_move(window, record.argument());
}

Result windowResize(std::int16_t window, std::int16_t width, std::int16_t height) {
    Packed<5> record;
    record.i16(0, width).i16(2, height).u8(4, 0);
    return graphics::window_resize(window, record.argument());
}

Result windowHide(std::int16_t window) {
    Packed<2> record;
    record.i16(0, 0);
    return graphics::window_hidden(window, record.argument());
}

Result windowUpdate(std::int16_t window, bool reveal) {
    Packed<3> record;
    record.i16(0, 0).u8(2, reveal ? 1 : 0);
    return graphics::window_update(window, record.argument());
}

Result parseViewRequest(std::string_view request, void* output, std::uint8_t capacity, std::uint8_t& length) {
    std::array<char, 64> text{};
    std::memcpy(text.data(), request.data(), std::min(request.size(), text.size() - 1));
    input::TextReader reader{};
    reader.start = text.data();
    const Result started = input::callTextReader(input::kTextStartString, kernel::kNone, reader);
    if (kernel::isFailure(started)) return started;
    input::ParseViewRequest parse{&reader, output, 0, capacity};
    const Result r = kernel::callRegistered(input::kNumviewParseView, kernel::kSpecialInstance, argumentOf(&parse));
    length = parse.outputLength;
    return kernel::isFailure(r) ? r : kDone;
}

Result printNumber(std::int16_t view, const void* value, const void* description, char* output,
                   std::uint8_t capacity, std::uint8_t& length, void* positions) {
    input::PrintNumberRequest print{0,       static_cast<const input::NumberValue*>(value),
                                    static_cast<const input::NumericViewRecord*>(description),
                                    nullptr, output,
                                    0,       capacity,
                                    static_cast<input::NumberPositions*>(positions)};
    const Result r = kernel::callRegistered({input::kNumviewModule, 8}, view, argumentOf(&print));
    length = print.length;
    return r;
}

Result convertPrintString(std::int16_t view, void* request) {
    return kernel::callRegistered({input::kNumviewModule, 10}, view, argumentOf(request));
}

Result viewUnit(std::int16_t view, std::int16_t& unit) {
    std::array<std::int16_t, 2> info{};
    // GetInfo lies beyond the highest method that calls may name.
    const Result r = kernel::registeredModule(input::kNumviewModule).slots[input::kGetInfoSlot](view, argumentOf(info.data()));
    unit = info[1];
    return kernel::isFailure(r) ? r : kDone;
}

Result viewFormat(std::int16_t view, void* record) {
    input::GetViewRequest request{static_cast<input::NumericViewRecord*>(record), nullptr, 0, 0, nullptr, nullptr};
    const Result r = kernel::callRegistered({input::kNumviewModule, 6}, view, argumentOf(&request));
    return kernel::isFailure(r) ? r : kDone;
}

Result nextView(std::int16_t view, std::int16_t& next) {
    input::NumericViewRecord record{};
    if (const Result r = viewFormat(view, &record); r != kDone) return r;
    next = record.reserved;
    return kDone;
}

}  // namespace screens::detail
