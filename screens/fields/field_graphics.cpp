/*
 * Turns plain C++ calls into the argument records that the graphics, text and numeric view modules
 * take. A typical wrapper builds a record on its own stack, passes its address as the Argument
 * and, where the module answers, reads the answer back out of the same record. Some records are
 * packed big-endian bytes, others are structs of the called module. Nothing is kept here between
 * calls: contexts, cursors and windows live in the modules under 16-bit numbers, so an install has
 * to come before the calls that use its number. Many wrappers fold every success into kDone, while
 * others pass the module's own result on.
 */
#include "screens/fields/field_graphics.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/text/image.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "graphics/windows/window_definitions.h"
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
    // Both writers return the record itself, so a whole layout can be written as one chain.
    // Offsets are not checked against Size; the caller has to keep them inside the record.
    Packed& u8(std::size_t at, std::uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    // Writes byte by byte, so a value may start at an odd offset, as in the records that begin
    // with a single byte. The cast keeps the low 16 bits: -2 is stored as FF FE, and readI16 turns
    // it back into -2.
    Packed& i16(std::size_t at, int value) {
        byteorder::store_be16(bytes_.data() + at, static_cast<std::uint16_t>(value));
        return *this;
    }
    // Used to fetch what a module wrote into the record during the call, such as the number of a
    // new context or cursor.
    std::int16_t readI16(std::size_t at) const {
        return static_cast<std::int16_t>(byteorder::load_be16(bytes_.data() + at));
    }
    // Points into this object and is not const, because the called method may write its answer
    // there. The record must therefore be a named local that lives until the call and any reading
    // back are over.
    Argument argument() { return argumentOf(bytes_.data()); }

private:
    // Starts as zeros, so a field that no writer sets goes out as 0.
    std::array<std::uint8_t, Size> bytes_{};
};

constexpr std::uint8_t kOnWindow = 1;
constexpr std::uint8_t kOnContext = 0;
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kFilled = 2;

// One kind byte followed by four 16-bit values makes 1 + 4 * 2 = 9 bytes. An area of x 10, y 20,
// width 30, height 40 puts 10 at offset 1, 20 at 3, 30 at 5 and 40 at 7.
Packed<9> rectangleRecord(std::uint8_t kind, const Rect& area) {
    Packed<9> record;
    record.u8(0, kind).i16(1, area.x).i16(3, area.y).i16(5, area.width).i16(7, area.height);
    return record;
}

// A string as text output reads it: ended by a zero byte.
class TerminatedString {
public:
    // Keeps at most 255 characters, one less than the array, and drops the rest without a report:
    // a string of 300 is cut to 255. Since the array starts as zeros and its last place is never
    // written, the copy is ended by a zero byte at any length, including an empty string.
    explicit TerminatedString(std::string_view string) {
        length_ = std::min(string.size(), characters_.size() - 1);
        std::copy_n(string.data(), length_, characters_.data());
    }
    const char* data() const { return characters_.data(); }
    auto length() const { return static_cast<std::int16_t>(length_); }

private:
    std::array<char, 256> characters_{};
    std::size_t length_ = 0;
};

// The source record of a text at (x, y): a numbered text with every
// character, or the terminated copy of a string with its length.
graphics::TextSource sourceOf(std::int16_t context, const FieldText& text, const TerminatedString& string,
                              std::int16_t x, std::int16_t y, bool reuse) {
    using graphics::TextOutFlag::position;
    // The text number decides alone: when it is set, the string in the FieldText is ignored, even
    // if it is not empty.
    const bool numbered = text.text != kernel::kNone;
    std::uint8_t flags = position | (numbered ? graphics::TextOutFlag::textNumber : graphics::TextOutFlag::string);
    // The view is flagged apart from the choice of text or string, so either of them can carry
    // one.
    if (text.view != kernel::kNone) flags |= graphics::TextOutFlag::view;
    // For a string, the record holds a bare pointer into the terminated copy. The caller must keep
    // that copy in a local that outlives the module call. A numbered text sends length -1 and no
    // pointer.
    return {context,
            flags,
            nullptr,
            numbered ? text.text : kernel::kNone,
            text.view,
            numbered ? std::int16_t{-1} : string.length(),
            numbered ? nullptr : string.data(),
            x,
            y,
            static_cast<std::uint8_t>(reuse ? 1 : 0)};
}

Rect rectOf(const graphics::ScreenRect& r) { return {r.x, r.y, r.width, r.height}; }

// The module gets the address of the by-value parameter, which lasts until this function returns.
// Success values other than kDone are dropped, so callers see either a failure or kDone.
Result settingByte(kernel::Method set, std::int16_t context, std::uint8_t value) {
    const Result r = set(context, argumentOf(&value));
    return kernel::isFailure(r) ? r : kDone;
}

}  // namespace

Result contextInstall(bool onWindow, std::int16_t windowOrParent, std::int16_t& context) {
    Packed<7> record;
    // Bytes 0 to 4 are the request: the kind, the window or parent context, and kNone. Bytes 5 and
    // 6 stay zero for the module to fill.
    record.u8(0, onWindow ? kOnWindow : kOnContext).i16(1, windowOrParent).i16(3, kernel::kNone);
    const Result r = graphics::graphic_install(graphics::kNewHandle, record.argument());
    if (kernel::isFailure(r)) return r;
    // Reached only on success; after a failure the caller's variable keeps its old value.
    context = record.readI16(5);
    return kDone;
}

// Here the caller picks the context number, which takes the place of kNewHandle in the call. No
// number has to be read back, so bytes 5 and 6 of the record are ignored.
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
    return settingByte(graphics::graphic_setWriteMode, context, mode);
}

Result setFillStyle(std::int16_t context, std::uint8_t style) {
    return settingByte(graphics::graphic_setFillStyle, context, style);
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
    // The image information is a byte record in big-endian order, width at offset 0 and height at
    // offset 2, so it has to go through load_be16 and cannot be read as native integers.
    width = static_cast<std::int16_t>(byteorder::load_be16(info.data()));
    height = static_cast<std::int16_t>(byteorder::load_be16(info.data() + 2));
    return kDone;
}

Result putImage(std::int16_t context, std::int16_t x, std::int16_t y, std::int16_t image) {
    Packed<6> record;
    record.i16(0, x).i16(2, y).i16(4, image);
    return graphics::graphic_putImage(context, record.argument());
}

Result drawText(std::int16_t context, const FieldText& text, std::int16_t x, std::int16_t y, Rect* drawn, bool reuse) {
    const TerminatedString string(text.string);
    // The byte after the 0 tells text output whether the extent is wanted; it is 1 just when the
    // caller passed a rectangle to fill.
    graphics::TextOutRequest request{sourceOf(context, text, string, x, y, reuse), 0,
                                     static_cast<std::uint8_t>(drawn != nullptr ? 1 : 0), {}};
    const Result r = graphics::typograph_textOut(kernel::kWholeModule, argumentOf(&request));
    if (kernel::isFailure(r)) return r;
    // The extent comes back in the request itself and is copied out only after a successful call,
    // so on failure the caller's rectangle is unchanged.
    if (drawn != nullptr) *drawn = rectOf(request.extent);
    return kDone;
}

Result measureText(const FieldText& text, std::int16_t x, std::int16_t y, const Rect& limit, TextFit& fit) {
    const TerminatedString string(text.string);
    graphics::TextExtentQuery query{};
    // Measuring names no context and never asks for reuse, so each call requests a fresh layout. A
    // later drawText with `reuse` set can then draw from it.
    query.source = sourceOf(kernel::kNone, text, string, x, y, false);
    // Added on top of the flags chosen by sourceOf; it requests the overlap test whose answer is
    // read from nonEmptyOverlap below.
    query.source.flags |= graphics::TextOutFlag::testOverlaps;
    query.limit = {limit.x, limit.y, limit.width, limit.height};
    const Result r = graphics::typograph_queryTextExtent(kernel::kWholeModule, argumentOf(&query));
    if (kernel::isFailure(r)) return r;
    fit = {rectOf(query.extent), query.fitsHorizontally != 0, query.fitsVertically != 0, query.nonEmptyOverlap != 0};
    return kDone;
}

Result copyScreenText(std::int16_t text, char* buffer, std::uint16_t capacity, std::uint16_t& length) {
    input::TextCopyRequest request{capacity, buffer, input::kCopyExpanded, 0};
    const Result r = kernel::callRegistered({input::kTextModule, input::TextMethod::copyString}, text,
                                            argumentOf(&request));
    // Set before the result is tested, so `length` changes on failure too; it is 0 then unless the
    // module wrote something else.
    length = request.length;
    return kernel::isFailure(r) ? r : kDone;
}

Result cursorInstall(std::int16_t context, std::int16_t& cursor) {
    Packed<4> record;
    // The context goes in at offset 0 and the new cursor's number comes back at offset 2. The
    // other cursor functions take that number.
    record.i16(0, context);
    const Result r = graphics::typograph_install(graphics::kNewInstance, record.argument());
    if (kernel::isFailure(r)) return r;
    cursor = record.readI16(2);
    return kDone;
}

Result cursorRemove(std::int16_t cursor) { return graphics::typograph_remove(cursor, kNoArgument); }

Result cursorPrepare(std::int16_t cursor, std::string_view text, std::int16_t x, std::int16_t y, std::uint8_t shape,
                     std::int16_t index) {
    const TerminatedString string(text);
    // stringText serves only to mark the text number and view as none, which makes sourceOf take
    // the string branch. The characters themselves come from the terminated copy, so at most 255
    // of them reach the cursor.
    graphics::TextCursorRequest request{sourceOf(kernel::kNone, stringText(text), string, x, y, false), shape, index, 0};
    return graphics::typograph_prepareTextCursor(cursor, argumentOf(&request));
}

Result cursorUpdate(std::int16_t cursor, std::uint8_t operation) {
    // The result is handed on unfolded because a success value says whether the cursor changed;
    // folding it into kDone would lose that.
    return graphics::typograph_updateTextCursor(cursor, argumentOf(&operation));
}

Result cursorInfo(std::int16_t cursor, CursorInfo& info) {
    graphics::TextCursorInfo answer{};
    const Result r = graphics::typograph_getCursorInfo(cursor, argumentOf(&answer));
    if (kernel::isFailure(r)) return r;
    info = {answer.shown != 0, answer.x, answer.y, rectOf(answer.characterBox), rectOf(answer.extent)};
    return r;
}

Result windowInstall(std::int16_t window) {
    const Result r = graphics::window_install(window, kNoArgument);
    return kernel::isFailure(r) ? r : kDone;
}

Result windowRemove(std::int16_t window) { return graphics::window_remove(window, kNoArgument); }

Result windowFacts(std::int16_t window, WindowFacts& facts) {
    graphics::WindowInfo info{};
    if (const Result r = graphics::window_getWinInfo(window, argumentOf(&info)); kernel::isFailure(r)) return r;
    // The window's right and bottom edges are inclusive, hence the + 1: left 10 and right 19 give
    // a width of 10. The origin below starts as 0, 0 and stays so when there is no window below.
    facts = {info.backgroundColour,
             {info.left, info.top, static_cast<std::int16_t>(info.right - info.left + 1),
              static_cast<std::int16_t>(info.bottom - info.top + 1)},
             0,
             0};
    if (info.below == graphics::kNoWindowBelow) return kDone;
    graphics::WindowInfo under{};
    // If this second query fails, the failure is returned although `facts` already holds the
    // window's own colour and rectangle.
    if (const Result r = graphics::window_getWinInfo(info.below, argumentOf(&under)); kernel::isFailure(r)) return r;
    facts.underX = under.left;
    facts.underY = under.top;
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
    // Two zero bytes, then the reveal flag at offset 2.
    record.i16(0, 0).u8(2, reveal ? 1 : 0);
    return graphics::window_update(window, record.argument());
}

Result parseViewRequest(std::string_view request, void* output, std::uint8_t capacity, std::uint8_t& length) {
    std::array<char, 64> text{};
    // Copies at most 63 characters into a zeroed array of 64, so a zero byte always follows the
    // text; a longer request is cut there. The reader is given only the start pointer, not a
    // length.
    std::memcpy(text.data(), request.data(), std::min(request.size(), text.size() - 1));
    input::TextReader reader{};
    reader.start = text.data();
    // The reader has to be started on the text before it is handed to the parser. If that fails,
    // `length` and `output` are left as they were.
    const Result started = input::callTextReader(input::kTextStartString, kernel::kNone, reader);
    if (kernel::isFailure(started)) return started;
    input::ParseViewRequest parse{&reader, output, 0, capacity};
    const Result r = kernel::callRegistered(input::kNumviewParseView, kernel::kSpecialInstance, argumentOf(&parse));
    length = parse.outputLength;
    return kernel::isFailure(r) ? r : kDone;
}

Result printNumber(std::int16_t view, const void* value, const void* description, char* output,
                   std::uint8_t capacity, std::uint8_t& length, void* positions) {
    // The untyped pointers spare the header the input module's types. Nothing checks the casts, so
    // callers must pass a NumberValue, a NumericViewRecord and a NumberPositions, in that order of
    // parameters.
    input::PrintNumberRequest print{0,       static_cast<const input::NumberValue*>(value),
                                    static_cast<const input::NumericViewRecord*>(description),
                                    nullptr, output,
                                    0,       capacity,
                                    static_cast<input::NumberPositions*>(positions)};
    const Result r = kernel::callRegistered({input::kNumviewModule, 8}, view, argumentOf(&print));
    length = print.length;
    // Unlike most calls to the view module here, the success value is passed on as it came, so
    // test it with isFailure and not against kDone.
    return r;
}

Result convertPrintString(std::int16_t view, void* request) {
    return kernel::callRegistered({input::kNumviewModule, 10}, view, argumentOf(request));
}

Result viewUnit(std::int16_t view, std::int16_t& unit) {
    std::array<std::int16_t, 2> info{};
    // GetInfo lies beyond the highest method that calls may name.
    const Result r = kernel::registeredModule(input::kNumviewModule).slots[input::kGetInfoSlot](view, argumentOf(info.data()));
    // The second of two native 16-bit values is the unit. It is assigned even when the call fails,
    // and is 0 then if the module left the array alone.
    unit = info[1];
    return kernel::isFailure(r) ? r : kDone;
}

Result viewFormat(std::int16_t view, void* record) {
    // Method 6 serves both this function and viewSpecialTexts: the pointer that is not null
    // selects what is asked for, here the format record.
    input::GetViewRequest request{static_cast<input::NumericViewRecord*>(record), nullptr, 0, 0, nullptr, nullptr};
    const Result r = kernel::callRegistered({input::kNumviewModule, 6}, view, argumentOf(&request));
    return kernel::isFailure(r) ? r : kDone;
}

Result viewSpecialTexts(std::int16_t view, std::int16_t* texts) {
    // The same request with only the last pointer set, so `texts` must have room for all ten
    // entries.
    input::GetViewRequest request{nullptr, nullptr, 0, 0, nullptr, texts};
    const Result r = kernel::callRegistered({input::kNumviewModule, 6}, view, argumentOf(&request));
    return kernel::isFailure(r) ? r : kDone;
}

Result nextView(std::int16_t view, std::int16_t& next) {
    input::NumericViewRecord record{};
    // Comparing with kDone is enough here, because viewFormat returns either a failure or exactly
    // kDone.
    if (const Result r = viewFormat(view, &record); r != kDone) return r;
    // The number of the next view is carried in the `reserved` field of the format record.
    next = record.reserved;
    return kDone;
}

}  // namespace screens::detail
