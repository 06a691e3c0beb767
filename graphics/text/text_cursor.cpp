// Typograph's text cursor (slots 10 to 13): prepared for a character index
// of a layout made in cursor mode 1, drawn and removed in exclusive or on
// the instance's context, moved to the line above or below by the middle
// column of the character it stands on. A stretch of characters without
// indexes (an included text, a number) is a marked range: the cursor stands
// on it as a whole and highlights it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/text/font.h"
#include "graphics/text/text_layout.h"
#include "graphics/text/typograph_state.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {

using namespace typograph_detail;

namespace {

using namespace kernel;
namespace Code = TypographCode;

// The operation names that the four entry points at the end pass to report along with each result.
constexpr const char* kSource = "TYPOGRAP";
constexpr OperationName kPrepareName{kSource, "Typograph-prepareTextCursor"};
constexpr OperationName kUpdateName{kSource, "Typograph-updateTextCursor"};
constexpr OperationName kQueryName{kSource, "Typograph-queryTextCursorPosition"};
constexpr OperationName kInfoName{kSource, "Typograph - getCursorInfo"};

// The character code under which drawCursorGlyph asks the font for its cursor glyph; the same code
// goes to PutCharacter.
constexpr std::uint16_t kCursorGlyph = 0xFFFF;
// The kind byte that opens the record for graphic_rectangle: the box cursor is drawn as an
// outline, the underline and the range highlights are filled.
constexpr std::uint8_t kOutline = 1;
constexpr std::uint8_t kFilled = 0;

// One layout area serves all instances. Its owner field says whose prepare filled it, and prepare
// checks that before it uses the area again.
TextLayout& area() { return typograph_layout(); }
const TextSegment& segmentAt(int s) { return area().segments[static_cast<std::size_t>(s)]; }
const SegmentCursor& cursorAt(int s) { return area().cursors[static_cast<std::size_t>(s)]; }
int segmentCount() { return area().segmentCount; }

// Coordinates are computed in int throughout and narrowed to the 16 bits of a ScreenRect here.
ScreenRect rectOf(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)};
}

// A segment's font and how its characters advance.
class SegmentMetrics {
public:
    // Keeps a reference to the segment, so the object must not outlive the layout entry it was
    // made from.
    explicit SegmentMetrics(const TextSegment& segment) : segment_(segment) {}

    // Has to succeed before any width or column is asked for; until then the font data is all
    // zero.
    Result load() { return font_info(segment_.view.font, argumentOf(&font_)); }
    const FontInfo& font() const { return font_; }
    bool fixed() const { return (segment_.view.flags & TextStyle::proportional) == 0; }
    // The character's width as the cursor measures it.
    int width(std::uint8_t c) const {
        // The same rule by which Layout::place steps its pen. If the two differed, the cursor
        // would drift away from the characters with each further position.
        return fixed() ? font_.maximumWidth : font_glyphEntry(font_, c).width + font_.spacing;
    }
    // Where the character advances the pen, with the view's spacing.
    int advance(std::uint8_t c) const { return width(c) + segment_.view.horizontalSpacing; }
    // The layout ends each run with a zero byte, which bounds the count.
    int runLength() const { return static_cast<int>(std::char_traits<char>::length(segment_.characters)); }
    std::uint8_t at(int p) const { return static_cast<std::uint8_t>(segment_.characters[p]); }
    // The column where run position p starts.
    int columnOf(int p) const {
        // Adds up the advances of the characters before p. With the segment at 10 and advances of
        // 6 and 8, position 2 starts at 24. A p beyond the run answers the column after its last
        // character.
        int x = segment_.rect.x;
        for (int k = 0; k < p && k < runLength(); ++k) x += advance(at(k));
        return x;
    }

private:
    const TextSegment& segment_;
    FontInfo font_{};
};

// The cursor's point, character box and drawing data for run position p
// of a segment, or for the place after its run (p = -1).
Result shapeCursor(TextCursor& cursor, int s, int p) {
    // Fills only what the cursor's style needs besides point and box; markRange, locate and query
    // all come through here, query with a copy of the cursor.
    const TextSegment& segment = segmentAt(s);
    SegmentMetrics metrics(segment);
    if (const Result failed = metrics.load(); isFailure(failed)) return failed;
    const FontInfo& font = metrics.font();
    // Behind the run there is no character to measure, so the cursor takes the width of a space.
    const bool after = p < 0 || p >= metrics.runLength();
    // The segment's width no longer contains the spacing after its last character, so the place
    // behind it is taken from the rectangle with one column of distance.
    const int x = p < 0 ? segment.rect.x + segment.rect.width + 1 : metrics.columnOf(p);
    const int w = metrics.width(after ? ' ' : metrics.at(p));
    const int y = segment.rect.y;
    cursor.x = static_cast<std::int16_t>(x);
    cursor.y = static_cast<std::int16_t>(y);
    // One pixel wider than the character on each side, without the font's spacing. With x = 20, w
    // = 7 and a spacing of 1 the box starts at 19 and is 7 - 1 + 2 = 8 wide.
    cursor.characterBox = rectOf(x - 1, y - 1, w - font.spacing + 2, font.ascent + font.descent + 2);
    // The range flag is masked out because markRange sets it before it calls this function; the
    // shape depends on the basic style alone.
    switch (cursor.style & ~CursorStyle::onRange) {
        case CursorStyle::box:
            cursor.rect = cursor.characterBox;
            break;
        case CursorStyle::glyph:
            cursor.font = segment.view.font;
            cursor.cellMode = metrics.fixed() ? CellMode::fixed : CellMode::proportional;
            // In a fixed font the glyph's cell is moved back by half a cell, in a proportional one
            // the glyph stands just before the character. With x = 40, w = 8 and a spacing of 1
            // this gives 40 - 4 + 0 = 36 against 40 - 0 - 1 = 39.
            cursor.glyphX = static_cast<std::int16_t>(metrics.fixed() ? x - w / 2 + font.spacing / 2
                                                                      : x - font.spacing / 2 - 1);
            cursor.glyphY = static_cast<std::int16_t>(y);
            break;
        case CursorStyle::underline:
            // The segment's top plus the ascent is the base line, so the bar starts one row below
            // it. The cursor's own y moves along, and getCursorInfo answers this lower row.
            cursor.y = static_cast<std::int16_t>(y + font.ascent + 1);
            cursor.rect = rectOf(x, cursor.y, w - font.spacing, font.underline);
            break;
        default:
            break;
    }
    return kDone;
}

// The line of each segment: lines end at the segments marked as line ends.
int lineOf(int s) {
    int line = 0;
    for (int k = 0; k < s; ++k) line += cursorAt(k).lineEnd != 0 ? 1 : 0;
    return line;
}

// The segment where the range that starts in segment s ends (the last
// segment while it never ends), and whether it ends.
int rangeEndSegment(int s) {
    // The search starts at s itself, since a range may begin and end in one segment.
    for (int e = s; e < segmentCount(); ++e) {
        if (cursorAt(e).rangeEnd != -1) return e;
    }
    return segmentCount() - 1;
}

// The range's part of segment k, from one row above the segment.
Result rangePart(int k, int start, int end, ScreenRect& part) {
    const TextSegment& segment = segmentAt(k);
    SegmentMetrics metrics(segment);
    if (const Result failed = metrics.load(); isFailure(failed)) return failed;
    // Only the first segment of the range can start in mid-run; the following ones are covered
    // from their left edge.
    const int left = k == start ? metrics.columnOf(cursorAt(k).rangeStartPosition) : segment.rect.x;
    // The right edge is the column before the character that follows the range: for an end
    // position of 4 it is columnOf(5) - 1. Segments before the last one, and a range without an
    // end, reach to the segment's right edge.
    const int right = k == end && cursorAt(k).rangeEnd != -1 ? metrics.columnOf(cursorAt(k).rangeEndPosition + 1) - 1
                                                             : segment.rect.x + segment.rect.width - 1;
    // The additional row on top is matched by the additional height, so the bottom edge stays that
    // of the segment.
    part = rectOf(left, segment.rect.y - 1, right - left + 1, segment.rect.height + 1);
    return kDone;
}

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    // An empty rectangle counts as nothing, so markRange can start from zeroed parts without
    // drawing the union towards the origin.
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    // Right and bottom are the first column and row outside. Parts at 10, 5 wide, and at 20, 10
    // wide, unite to 10 with a width of 30 - 10 = 20.
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return rectOf(left, top, right - left, bottom - top);
}

// The highlight of the range that starts in segment s: its part of the
// first line, of the lines between and of the last line.
Result markRange(TextCursor& cursor, int s) {
    const int end = rangeEndSegment(s);
    const int firstLine = lineOf(s);
    const int lastLine = lineOf(end);
    std::array<ScreenRect, 3> parts{};
    for (int k = s; k <= end; ++k) {
        ScreenRect part{};
        if (const Result failed = rangePart(k, s, end, part); failed != kDone) return failed;
        const int line = lineOf(k);
        // The first line is tested first, so a range within one line lands wholly in slot 0. All
        // lines between share slot 1 and become one rectangle.
        const std::size_t slot = line == firstLine ? 0 : line == lastLine ? 2 : 1;
        parts[slot] = unite(parts[slot], part);
    }
    // Empty slots are skipped, which leaves the used highlights at the front of the array;
    // drawCursor relies on that when it counts up to highlights.
    cursor.highlights = 0;
    for (const ScreenRect& part : parts) {
        if (part.width > 0 && part.height > 0) cursor.highlight[cursor.highlights++] = part;
    }
    // From here on drawCursor paints the highlights instead of the cursor's own shape.
    cursor.style = static_cast<std::uint8_t>(cursor.style | CursorStyle::onRange);
    if (const Result failed = shapeCursor(cursor, s, cursorAt(s).rangeStartPosition); failed != kDone) return failed;
    // The box of the range's first character is kept apart: getCursorInfo answers it, and query
    // starts from it when moving up.
    cursor.rangeBox = cursor.characterBox;
    return kDone;
}

// The run position of index n in a segment: one less for every "%" among
// the run's bytes before it, since "%%" counts twice.
int runPositionOf(int s, int n) {
    const char* run = segmentAt(s).characters;
    // The difference to the segment's first index is a distance in bytes of the source text, not
    // yet a position in the run.
    int p = n - cursorAt(s).firstIndex;
    const int bytes = p;
    for (int k = 0; k < bytes && run[k] != 0; ++k) p -= run[k] == '%' ? 1 : 0;
    return p;
}

Result locate(TextCursor& cursor, int n) {
    // The scan ends with the segment that holds n, or with the one behind whose run the cursor
    // stands because n falls into a gap between indexed segments. Segments without any index are
    // passed over.
    int held = -1;
    int after = -1;
    int lastIndexed = -1;
    for (int s = 0; s < segmentCount() && held == -1 && after == -1; ++s) {
        const SegmentCursor& c = cursorAt(s);
        if (c.firstIndex == -1) continue;
        if (c.firstIndex > n) {
            // An index before the text's first one is moved up to it when the first segment is
            // indexed; otherwise the cursor stands after the segment before.
            if (s == 0) {
                n = c.firstIndex;
                held = 0;
            } else {
                after = s - 1;
            }
        } else if (n <= c.lastIndex) {
            held = s;
        } else {
            lastIndexed = s;
        }
    }
    if (held == -1 && after == -1) {
        // After the text, or a text without an indexed character at all.
        if (lastIndexed != -1 && n <= cursorAt(lastIndexed).lastIndex) return Code::indexNotInText;
        // Beyond the last index the cursor stands behind the last segment.
        after = segmentCount() - 1;
    }
    // Drops a range the cursor stood on before; markRange sets the flag and the highlights again
    // if the new index lies in one.
    cursor.style = static_cast<std::uint8_t>(cursor.style & ~CursorStyle::onRange);
    cursor.highlights = 0;
    // Any index other than -1 makes the cursor count as prepared for update and query.
    cursor.index = static_cast<std::int16_t>(n);
    if (held == -1) {
        cursor.segment = static_cast<std::int16_t>(after);
        return shapeCursor(cursor, after, -1);
    }
    cursor.segment = static_cast<std::int16_t>(held);
    const SegmentCursor& c = cursorAt(held);
    // A range that never ended covers every index from its start. The starting segment is the one
    // found for a range over several segments, because endRange in the layout gives it the range's
    // last index.
    if (c.rangeStart != -1 && c.rangeStart <= n && (c.rangeEnd == -1 || n <= c.rangeEnd)) {
        return markRange(cursor, held);
    }
    return shapeCursor(cursor, held, runPositionOf(held, n));
}

Result enterCursor(Instance instance, Argument argument, TextContext*& record) {
    // Sets record only when it answers kDone. The whole module has no cursor of its own, so the
    // current instance must be a single installed one.
    if (const Result refused = enterTypograph(instance, argument); refused != kDone) return refused;
    if (typographModule().current == kWholeModule) return Code::notInstalled;
    record = &recordOf(typographModule().current);
    return kDone;
}

Result prepare(Instance instance, Argument argument) {
    TextContext* record = nullptr;
    if (const Result refused = enterCursor(instance, argument, record); refused != kDone) return refused;
    TextCursorRequest& request = recordAt<TextCursorRequest>(argument);
    const Instance current = typographModule().current;
    // A finished layout is taken over only on request, if it belongs to the current instance and
    // the instance has no prepared cursor. Otherwise the text is laid out again, since the area is
    // shared.
    const bool reuse = request.source.reuseLayout != 0 && area().owner == current && record->cursor.index == -1;
    if (!reuse) {
        // Cursor mode 1 makes the layout record the indexes and ranges that locate needs.
        if (const Result failed = layoutText(request.source, 1, typographModule().defaults, area()); failed != kDone) {
            return failed;
        }
        // Set after the layout has succeeded, so that a failed one is not entered under this
        // instance.
        area().owner = current;
    }
    TextCursor& cursor = record->cursor;
    // One request field serves two operations: here it is the style, in query the direction.
    cursor.style = request.styleOrDirection;
    // Nothing is drawn here; the new cursor counts as hidden until update shows it.
    cursor.shown = 0;
    if (const Result failed = locate(cursor, request.index); failed != kDone) return failed;
    // The answered style carries the range flag if the index fell into a marked range, which tells
    // the caller that a stretch is highlighted.
    request.styleAnswer = cursor.style;
    return kHandedBack;
}

Result rectangle(std::int16_t context, std::uint8_t kind, const ScreenRect& r) {
    // The record is 9 bytes, big-endian: the kind, then x, y, width and height with 16 bits each.
    std::array<std::uint8_t, 9> bytes{kind};
    byteorder::store_be16(&bytes[1], static_cast<std::uint16_t>(r.x));
    byteorder::store_be16(&bytes[3], static_cast<std::uint16_t>(r.y));
    byteorder::store_be16(&bytes[5], static_cast<std::uint16_t>(r.width));
    byteorder::store_be16(&bytes[7], static_cast<std::uint16_t>(r.height));
    return graphic_rectangle(context, argumentOf(bytes.data()));
}

// The font's cursor glyph at the glyph point, which PutCharacter takes in
// bitmap pixels; PutCharacter records nothing, so the glyph's place is
// recorded here for the window's update.
Result drawCursorGlyph(std::int16_t context, const TextCursor& cursor) {
    GraphicContext* graphic = nullptr;
    if (const Result refused = graphic_enter(context, kNoArgument, false, graphic); refused != kDone) return refused;
    // Font fills in the glyph's width and height, which are needed below for the changed area.
    GlyphRequest glyph{kCursorGlyph, cursor.cellMode, 0, 0, nullptr, 0};
    if (const Result got = font_getCharacter(cursor.font, argumentOf(&glyph)); isFailure(got)) return got;
    const Point at = graphic_toBitmap(*graphic, cursor.glyphX, cursor.glyphY);
    // The record for PutCharacter is 9 bytes, big-endian: font, character, cell mode as one byte,
    // then x and y in bitmap pixels.
    std::array<std::uint8_t, 9> bytes{};
    byteorder::store_be16(&bytes[0], static_cast<std::uint16_t>(cursor.font));
    byteorder::store_be16(&bytes[2], kCursorGlyph);
    bytes[4] = cursor.cellMode;
    byteorder::store_be16(&bytes[5], static_cast<std::uint16_t>(at.x));
    byteorder::store_be16(&bytes[7], static_cast<std::uint16_t>(at.y));
    if (const Result drawn = graphic_putCharacter(context, argumentOf(bytes.data())); isFailure(drawn)) return drawn;
    // Only the part inside the context's clip can have changed; a glyph wholly outside records
    // nothing.
    const ScreenRect changed = intersection(rectOf(at.x, at.y, glyph.width, glyph.height), graphic->clip);
    if (!changed.isEmpty()) graphic_recordChange(*graphic, changed);
    return kDone;
}

Result drawCursor(const TextContext& record) {
    // Showing and hiding both come here with the same cursor data. The second drawing cancels the
    // first in exclusive or, so the data must not change while the cursor is shown.
    const TextCursor& cursor = record.cursor;
    if ((cursor.style & CursorStyle::onRange) != 0) {
        for (std::uint8_t i = 0; i < cursor.highlights; ++i) {
            if (const Result drawn = rectangle(record.context, kFilled, cursor.highlight[i]); isFailure(drawn)) {
                return drawn;
            }
        }
        return kDone;
    }
    // The range flag is known to be clear at this point, so the style can be compared as a whole.
    switch (cursor.style) {
        case CursorStyle::box: return rectangle(record.context, kOutline, cursor.rect);
        case CursorStyle::underline: return rectangle(record.context, kFilled, cursor.rect);
        case CursorStyle::glyph: return drawCursorGlyph(record.context, cursor);
        default: return kDone;
    }
}

Result update(Instance instance, Argument argument) {
    TextContext* record = nullptr;
    if (const Result refused = enterCursor(instance, argument, record); refused != kDone) return refused;
    TextCursor& cursor = record->cursor;
    if (cursor.index == -1) return Code::cursorNotPrepared;
    const std::uint8_t action = *reinterpret_cast<const std::uint8_t*>(argument);
    // Asking for the state the cursor already has is done without drawing, as a second exclusive
    // or would undo it. Any other action value toggles the cursor.
    if ((action == CursorAction::show && cursor.shown == 1) || (action == CursorAction::hide && cursor.shown == 0)) {
        return kDone;
    }
    if (const Result drawn = drawCursor(*record); isFailure(drawn)) return drawn;
    // Changed only after the drawing went through, so after a failure the flag keeps its old
    // state.
    cursor.shown = cursor.shown == 1 ? 0 : 1;
    return kHandedBack;
}

// The index a column of segment s stands for: the first character covers
// its x to x + advance - 1 with half the view's spacing, each further one
// starts on the last column of the one before; a marked range answers its
// start, the place after the run the index after its last character.
int indexAtColumn(int s, int column) {
    const TextSegment& segment = segmentAt(s);
    const SegmentCursor& c = cursorAt(s);
    SegmentMetrics metrics(segment);
    // Query takes -1 as nothing found and goes on with the next segment to the left.
    if (isFailure(metrics.load())) return -1;
    // Without a range the limits lie beyond any run position; a range without an end reaches to
    // the end of the run.
    const int rangeFrom = c.rangeStart != -1 ? c.rangeStartPosition : INT16_MAX;
    const int rangeTo = c.rangeStart != -1 && c.rangeEnd != -1 ? c.rangeEndPosition : INT16_MAX;
    int index = c.firstIndex;
    int start = segment.rect.x;
    for (int k = 0; k < metrics.runLength(); ++k) {
        const bool inRange = k >= rangeFrom && k <= rangeTo;
        const int spacing = segment.view.horizontalSpacing;
        // With x = 10, width 8 and no spacing the first character ends at 17 and the second at 17
        // + 8 - 1 = 24, so column 18 answers the second one and column 25 looks further.
        const int end = start + metrics.width(metrics.at(k)) + (k == 0 ? spacing / 2 : spacing) - 1;
        if (column <= end) return inRange ? c.rangeStart : index;
        start = end;
        // Characters of a range have no index of their own, so the count stands still until the
        // range's last position and resumes behind rangeEnd. Outside a range a percent sign counts
        // twice, as it is written doubled in the text.
        if (inRange) {
            if (k == rangeTo) index = c.rangeEnd + 1;
        } else {
            index += metrics.at(k) == '%' ? 2 : 1;
        }
    }
    return index;
}

Result query(Instance instance, Argument argument) {
    TextContext* record = nullptr;
    if (const Result refused = enterCursor(instance, argument, record); refused != kDone) return refused;
    TextCursorRequest& request = recordAt<TextCursorRequest>(argument);
    TextCursor& cursor = record->cursor;
    if (cursor.index == -1) return Code::cursorNotPrepared;
    // The area may hold another text by now, so the lines are made afresh. The cursor's segment
    // number is kept from before and used on this layout, so the request must describe the text
    // the cursor was prepared for.
    if (const Result failed = layoutText(request.source, 1, typographModule().defaults, area()); failed != kDone) {
        return failed;
    }
    // Query draws nothing; the moved cursor counts as hidden, and the next show draws it at its
    // new place.
    cursor.shown = 0;
    const bool up = request.styleOrDirection == 0;
    ScreenRect reference = cursor.characterBox;
    int from = cursor.segment;
    if ((cursor.style & CursorStyle::onRange) != 0) {
        reference = cursor.rangeBox;
        // Moving down from a range starts at its last character, which may lie lines below its
        // first. The shape is computed in a copy so that the cursor itself stays as it was.
        if (!up) {
            TextCursor rangeEnd = cursor;
            from = rangeEndSegment(cursor.segment);
            const int position = cursorAt(from).rangeEnd != -1 ? cursorAt(from).rangeEndPosition : -1;
            if (const Result failed = shapeCursor(rangeEnd, from, position); failed != kDone) return failed;
            reference = rangeEnd.characterBox;
        }
    }
    // The middle of the box decides: a box at 19 with a width of 8 gives column 23.
    const int column = reference.x + reference.width / 2;
    // Above the first line the target is -1, which no segment has.
    const int target = lineOf(from) + (up ? -1 : 1);
    int first = -1;
    int last = -1;
    for (int s = 0; s < segmentCount(); ++s) {
        if (lineOf(s) != target) continue;
        if (first == -1) first = s;
        last = s;
    }
    request.index = cursor.index;
    // There is no line in that direction: the cursor stays where it is and its old index is
    // answered.
    if (first == -1) return kHandedBack;
    int found = -1;
    int lineFirst = -1;
    // The first index in the line is the answer for columns left of the text, and the fallback
    // when no segment matches.
    for (int s = first; s <= last && lineFirst == -1; ++s) lineFirst = cursorAt(s).firstIndex;
    if (lineFirst == -1) return Code::noCharacterInLine;
    if (column < segmentAt(first).rect.x) {
        found = lineFirst;
    } else {
        // From right to left, the first indexed segment that starts at or before the column is
        // taken. A column behind its run still belongs to it and answers the index after its last
        // character.
        for (int s = last; s >= first && found == -1; --s) {
            if (cursorAt(s).firstIndex == -1 || column < segmentAt(s).rect.x) continue;
            found = indexAtColumn(s, column);
        }
        if (found == -1) found = lineFirst;
    }
    cursor.style = static_cast<std::uint8_t>(cursor.style & ~CursorStyle::onRange);
    if (const Result failed = locate(cursor, found); failed != kDone) return failed;
    request.index = static_cast<std::int16_t>(found);
    return kHandedBack;
}

Result info(Instance instance, Argument argument) {
    TextContext* record = nullptr;
    if (const Result refused = enterCursor(instance, argument, record); refused != kDone) return refused;
    const TextCursor& cursor = record->cursor;
    TextCursorInfo& answer = recordAt<TextCursorInfo>(argument);
    // Any stored state other than 1 is answered as hidden.
    answer.shown = cursor.shown == 1 ? 1 : 0;
    answer.x = cursor.x;
    answer.y = cursor.y;
    // On a range the answer is the box of its first character.
    answer.characterBox = (cursor.style & CursorStyle::onRange) != 0 ? cursor.rangeBox : cursor.characterBox;
    answer.extent = area().extent;
    return kHandedBack;
}

}  // namespace

// The entry points keep the work apart from the reporting: every result, good or bad, passes
// through report together with the operation's name.
Result typograph_prepareTextCursor(Instance instance, Argument argument) {
    return report(prepare(instance, argument), kPrepareName, instance, argument);
}

Result typograph_updateTextCursor(Instance instance, Argument argument) {
    return report(update(instance, argument), kUpdateName, instance, argument);
}

Result typograph_queryTextCursorPosition(Instance instance, Argument argument) {
    return report(query(instance, argument), kQueryName, instance, argument);
}

Result typograph_getCursorInfo(Instance instance, Argument argument) {
    return report(info(instance, argument), kInfoName, instance, argument);
}

}  // namespace graphics
