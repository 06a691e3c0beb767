// How a field draws itself, in three layers on its graphic context: the
// background of its current style, its value (a number through its numeric
// view, a numbered text, or a label), and the style's mark (frame, cross,
// image, inversion, pattern). The drawing level remembers how far the last
// drawing went. Show and Hide.

#include <algorithm>
#include <charconv>
#include <span>
#include <string>

#include "input/text/text_table.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/stored_sequence.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/fields/field_state.h"
#include "screens/fields/parameter_value.h"

namespace screens {
namespace detail {
namespace {

using namespace kernel;
namespace Code = FieldCode;

// A field is drawn into its graphic context first and brought to the screen by a window update
// after that. showSingle is the way in: content handed over from outside comes first, and
// otherwise drawLayers paints the background, the value and the mark in that order, each over the
// pixels before it. FieldState's drawingLevel holds the progress (0 stale, 1 begun, 2 drawn, 3 on
// screen), so a caller sets it to 0 to force a fresh drawing. drawValue reports the rectangle it
// filled, and showSelection can confine the mark to it. Show installs the parameter actions before
// it draws, and Hide removes them before it erases.
constexpr OperationName kShowName{kFieldSource, "Field - Show"};
constexpr OperationName kHideName{kFieldSource, "Field - Hide"};
constexpr OperationName kShowSingleName{kFieldSource, "Field - ShowSingle (internal)"};
constexpr OperationName kShowBackgroundName{kFieldSource, "Field - ShowBackground (internal)"};
constexpr OperationName kShowSelectionName{kFieldSource, "Field - ShowSelection (internal)"};
constexpr OperationName kShortenName{kFieldSource, "Field - ShortenOutput (internal)"};

// Both bits must be set for a value to count as unavailable: an attribute of 0x80 alone still
// draws.
constexpr std::uint8_t kUnavailable = 0xC0;
// Printing is given one character less, 255, which is also the largest capacity its 8-bit
// parameter can carry.
constexpr std::size_t kPrintRoom = 256;

// Mode 0 does not shorten: a number that is too wide then shows as a row of marks.
std::uint8_t shorteningMode(const FieldDefinition& d) { return d.flags >> 6; }
std::uint8_t primaryActionKind(const FieldDefinition& d) { return (d.flags >> 4) & 0x03; }

bool hasTextBaseForView(const FieldDefinition& d) { return d.valueFlag == kValueField && d.textBase != kNumberOnly; }

// The element printed through the field's view into `out`.
Result printElement(const FieldHandle& h, std::int16_t parameter, std::uint16_t element, char* out,
                    std::uint8_t capacity, std::uint8_t& printed) {
    const FieldState& s = *h.state;
    std::array<char, 48> request{};
    const std::size_t requestLength =
        viewRequestText(s.numericView, parameter, element, hasTextBaseForView(*h.definition), h.definition->textBase,
                        s.unit, request);
    return parseViewRequest({request.data(), requestLength}, out, capacity, printed);
}

// The length of the view code a printed element starts with, 0 without.
std::size_t viewCodeLength(std::string_view printed) {
    // The count takes in the closing bracket, so "%[ab]12" gives 5. An unclosed code gives 0,
    // because npos + 1 wraps round to 0.
    return printed.starts_with("%[") ? printed.find(']') + 1 : 0;
}

// An edit string that stands in the place of its element; `cursorShift`
// receives what its character positions move by.
struct ElementEdit {
    std::uint16_t element;
    // Only a view: the edit string's memory must outlive this record.
    std::string_view text;
    int cursorShift = 0;
    // Stays false when the parameter has no such element or the room ran out before it was
    // reached.
    bool placed = false;
};

// Every element of the parameter through the view, dotted: an address
// reads "192.168.000.002". The elements after the first stand in the font
// and justification the first's view code set: their own view codes are
// left out. An element the view cannot show keeps its marks and the print
// reports it. With an edit, its string stands in the edited element's
// place, padded in front to the width that element prints with, so that
// the others keep their places.
Result printAllElements(const FieldHandle& h, std::int16_t parameter, std::span<char> out, std::size_t& length,
                        ElementEdit* edit) {
    ParameterReferences references{};
    if (const Result r = paramdb::parameter_getReferences(parameter, argumentOf(&references)); isFailure(r)) return r;
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
        // One character of the room stays free, so with 256 characters and 250 used, a part of 10
        // is cut to 5. The room must not be empty, or the subtraction would wrap.
        const std::size_t n = std::min(part.size(), out.size() - 1 - at);
        std::copy_n(part.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    };
    Result shown = kDone;
    for (std::uint16_t element = 0; element < references.elementCount && at < out.size() - 1; ++element) {
        if (element > 0) append(".");
        std::array<char, kPrintRoom> room{};
        std::uint8_t part = 0;
        const Result r = printElement(h, parameter, element, room.data(), kPrintRoom - 1, part);
        // An element its view cannot show does not end the loop, so the others still appear. Any
        // other result does end it.
        if (r != kDone && r != input::NumviewCode::cannotShow) return r;
        const std::string_view printed(room.data(), part);
        if (edit == nullptr || element != edit->element) {
            // The edited element's own print result is not kept, because the edit string takes its
            // place.
            if (r != kDone) shown = r;
            append(printed.substr(element > 0 ? viewCodeLength(printed) : 0));
            continue;
        }
        const std::size_t code = viewCodeLength(edit->text);
        const std::string_view body = edit->text.substr(code);
        // Only the first element may bring a view code, so the edit string's code is dropped at
        // any later place.
        if (element == 0) append(edit->text.substr(0, code));
        // If the element prints as "168" and the edit string is "7", two blanks go in front. A
        // longer edit string gets none and pushes the following elements to the right.
        for (std::size_t width = printed.size() - viewCodeLength(printed); width > body.size(); --width) append(" ");
        // Taken after the padding and before the body. With "192." and two blanks already written
        // and no view code, the shift is 6, so position 0 of the edit string lands on position 6
        // of the picture. A view code is subtracted because the edit string's positions count it.
        edit->cursorShift = static_cast<int>(at) - static_cast<int>(code);
        edit->placed = true;
        append(body);
    }
    length = at;
    return shown;
}

// The string or text the value layer draws; draws it; `drawn` is false
// when there is nothing to draw.
Result drawValue(const FieldHandle& h, Rect& rectangle, bool& drawn) {
    const FieldDefinition& d = *h.definition;
    FieldState& s = *h.state;
    drawn = false;
    // Without a parameter, or with neither a view nor a text base, the value layer stays empty,
    // which is no failure.
    if (s.primaryParameter == kNone || (s.numericView < 0 && d.textBase == kNumberOnly)) return kDone;
    // In the other blink phase the value is left out and the background alone shows. The toggle
    // resets the drawing level so that this is decided anew.
    if ((currentStyle(h).flags & StyleFlag::valueBlinks) != 0 && !blinkPhaseMatches(h)) return kDone;
    std::int16_t parameter = s.primaryParameter;
    std::uint16_t element = s.elementIndex;
    if (d.secondaryParameter != kNone) {
        // The cached value is current only while a primary action runs for it: the actions are
        // registered, the value kind is 1 or 3 and the action kind is 1 or 3. Otherwise it is read
        // again here.
        const bool kept = s.actionsRegistered && (valueKind(d) & 1) != 0 && (primaryActionKind(d) & 1) != 0;
        if (!kept) {
            if (const Result r = readCachedValue(h); r != kDone) return r;
        }
        // The primary value picks the element of the secondary parameter: a value of 4 shows
        // element 4.
        parameter = d.secondaryParameter;
        element = static_cast<std::uint16_t>(s.cachedValue);
    }
    const Rect p = textPosition(h);
    if (s.numericView < 0) {
        const ParameterValue read = readScreenParameter(parameter, element);
        if (isFailure(read.result)) return read.result;
        if ((read.attribute & kUnavailable) == kUnavailable) return kDone;
        // The sum is formed in int, so it cannot overflow 16 bits. Base 200 and value 3 give text
        // 203, and a number outside the text table draws nothing.
        const int number = read.value + d.textBase;
        if (number < 0 || number >= static_cast<int>(input::kTextCount)) return kDone;
        drawn = true;
        return drawText(s.graphicContext, screenText(static_cast<std::int16_t>(number), kNone), p.x, p.y, &rectangle);
    }
    std::array<char, kPrintRoom> text{};
    std::size_t printed = 0;
    Result r = kDone;
    if (element == kAllElements) {
        r = printAllElements(h, parameter, text, printed, nullptr);
    } else {
        std::uint8_t part = 0;
        r = printElement(h, parameter, element, text.data(), kPrintRoom - 1, part);
        printed = part;
    }
    // cannotShow goes on to drawNumber, which shows marks in place of the value.
    if (r != kDone && r != input::NumviewCode::cannotShow) return r;
    drawn = true;
    return drawNumber(h, r, {text.data(), printed}, rectangle);
}

// The background must come first since it covers what was there, and the mark last since it
// inverts or masks the pixels of the value. A null rectangle tells showSelection that no value was
// drawn.
Result drawLayers(const FieldHandle& h) {
    if (const Result r = showBackground(h); r != kDone) return r;
    Rect value{};
    bool drawn = false;
    if (const Result r = drawValue(h, value, drawn); r != kDone) return r;
    return showSelection(h, drawn ? &value : nullptr);
}

// Content given from outside: a shown value, an edit string, a text.
// `handled` is set when the request was answered here.
Result showGiven(const FieldHandle& h, std::uint8_t mode, bool& handled) {
    FieldState& s = *h.state;
    handled = true;
    // A shown value goes before the edit string, and the edit string before a text.
    if (s.hasShownValue) return showValueNow(h, mode, false);
    if (s.asleep && s.hasEditString) {
        // The edit string is drawn again only for a request that reaches the screen. Lower modes
        // leave it as it is and still count as answered.
        if (mode != kDrawAndShow) return kDone;
        // Remembered before the cursor calls, so that the cursor can be put back after the string
        // has been drawn.
        const bool cursorWasOn = s.textCursorOn;
        if (cursorWasOn) {
            if (const Result r = cursorUpdate(s.textCursor, 2); isFailure(r)) return r;
        }
        if (const Result r = drawEditString(h); r != kDone) return r;
        if (cursorWasOn) {
            if (const Result r = cursorUpdate(s.textCursor, 1); isFailure(r)) return r;
            s.textCursorOn = true;
        }
        return kDone;
    }
    const FieldDefinition& d = *h.definition;
    // A label that was given no text takes its own text base, and the state keeps it from then on.
    if (d.valueFlag != kValueField && d.textBase != kNumberOnly && s.shownText == kNone) s.shownText = d.textBase;
    if (s.shownText != kNone) return showTextNow(h, mode, false);
    handled = false;
    return kDone;
}

Result single(const FieldHandle& h, std::uint8_t mode) {
    FieldState& s = *h.state;
    bool handled = false;
    if (const Result r = showGiven(h, mode, handled); handled || r != kDone) return r;
    // Modes and levels share one scale, so a request that asks for no more than has been reached
    // ends here.
    if (mode <= s.drawingLevel) return kDone;
    if (s.drawingLevel == 0) s.drawingLevel = 1;
    // Without its visible part the field cannot draw. The level stays below 2, so a later call
    // still paints the layers.
    if (mode == kPrepare || !s.opticInstalled) return kDone;
    // After a drawing into the window, a later kDrawAndShow skips the layers and does the window
    // update alone.
    if (s.drawingLevel < 2) {
        if (const Result r = drawLayers(h); r != kDone) return r;
        s.drawingLevel = 2;
    }
    // A hidden field may be drawn into its context but is not shown, and its level stays at 2.
    if (mode == kDrawIntoWindow || s.objectState < ObjectState::shownOffline) return kDone;
    if (const Result r = windowUpdate(s.window, true); r != kDone) return r;
    s.drawingLevel = 3;
    return kDone;
}

Result fillBackground(std::int16_t context, const Rect& area, std::uint8_t colour) {
    // The context keeps the settings of earlier drawings, so fill style, write mode and colour are
    // all set before the fill. The fill uses the foreground colour.
    if (const Result r = setFillStyle(context, 0); r != kDone) return r;
    if (const Result r = setWriteMode(context, kCopyWrite); r != kDone) return r;
    if (const Result r = setForeground(context, colour); r != kDone) return r;
    return fillRectangle(context, area);
}

Result background(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    FieldState& s = *h.state;
    // Kind 3 registers no select action, so the style is worked out at each drawing. This has to
    // precede the reading of the current style below.
    if (selectKind(d) == 3) {
        std::uint8_t style = 0;
        if (const Result r = calcSelection(h, style); isFailure(r)) return r;
        if (const Result r = applySelect(h, kStateOnly, style); r != kDone) return r;
    }
    // Optic kind 3 likewise finds its view at drawing time, before drawValue uses numericView.
    if (opticKind(d) == 3) {
        if (const Result r = calcNumview(h, s.numericView); isFailure(r)) return r;
    }
    const FieldStyle& style = currentStyle(h);
    const Rect area = drawingRectangle(h);
    const std::int16_t context = s.graphicContext;
    switch (backgroundKind(style)) {
    // Kind 3 paints nothing, and what already lies under the field stays visible.
    case 3: return kDone;
    case 1:
        // During the construct drawing the window's own background stands in for the fill, so the
        // two colours only have to agree. A difference is reported as windowBackground.
        if (s.constructDrawing) {
            WindowFacts facts{};
            if (const Result r = windowFacts(s.window, facts); r != kDone) return r;
            return facts.background == style.background ? kDone : Result{Code::windowBackground};
        }
        return fillBackground(context, area, style.background);
    case kImageBackground: {
        std::int16_t width = 0;
        std::int16_t height = 0;
        if (const Result r = imageSize(style.image, width, height); r != kDone) return r;
        if (width < area.width && height < area.height) {
            if (const Result r = fillBackground(context, area, style.background); r != kDone) return r;
        }
        if (const Result r = setFillStyle(context, 0); r != kDone) return r;
        if (const Result r = setWriteMode(context, kCopyWrite); r != kDone) return r;
        std::int16_t x = 0;
        std::int16_t y = 0;
        alignImage(area, width, height, imageAlignment(style), x, y);
        // Needed even after a fill, because fillBackground leaves the background colour set as the
        // foreground.
        if (const Result r = setForeground(context, style.foreground); r != kDone) return r;
        if (const Result r = setBackground(context, style.background); r != kDone) return r;
        return putImage(context, x, y, style.image);
    }
    default: return fillBackground(context, area, style.background);
    }
}

// The mark rectangle: around the drawn value for a value mark (one pixel
// wider to the left and upwards where there is room), else the field.
Rect markRectangle(const FieldHandle& h, const FieldStyle& style, const Rect* value) {
    const Rect field = drawingRectangle(h);
    // Without a drawn value the whole field is returned even for a value mark, and selection keeps
    // the marks from being drawn there.
    if ((style.flags & StyleFlag::valueMark) == 0 || value == nullptr) return field;
    Rect mark = *value;
    // A value at x 10 and 20 wide, in a field at x 5, gets a mark at 9 that is 21 wide, so its
    // right edge stays where it was. At the field's own left edge nothing is widened.
    if (mark.x > field.x) {
        --mark.x;
        ++mark.width;
    }
    if (mark.y > field.y) {
        --mark.y;
        ++mark.height;
    }
    return mark;
}

Result afterCopy(std::int16_t context, Result drawing) {
    // Copy mode is put back whether or not the drawing succeeded, and the drawing's own result is
    // the one handed on.
    setWriteMode(context, kCopyWrite);
    return drawing;
}

Result selection(const FieldHandle& h, const Rect* value) {
    const FieldStyle& style = currentStyle(h);
    const std::int16_t context = h.state->graphicContext;
    const Rect mark = markRectangle(h, style, value);
    if (const Result r = setLineWidth(context, style.lineWidth); r != kDone) return r;
    if (const Result r = setForeground(context, style.foreground); r != kDone) return r;
    if (const Result r = setBackground(context, style.background); r != kDone) return r;
    // A style that marks the drawn value only has nothing to mark when no value was drawn. Its
    // image and sequence do not depend on this.
    const bool drawable = (style.flags & StyleFlag::valueMark) == 0 || value != nullptr;
    if (drawable && (style.flags & StyleFlag::frame) != 0) {
        // Exclusive-or combines the frame with the pixels below, so a second pass over the same
        // pixels would remove it. The layers are therefore painted from the background up.
        if (const Result r = setWriteMode(context, kXorWrite); r != kDone) return r;
        if (const Result r = afterCopy(context, outlineRectangle(context, mark)); r != kDone) return r;
    }
    if (drawable && (style.flags & StyleFlag::cross) != 0) {
        // The line ends are the last pixels inside: x 10 and width 20 end at 29.
        const int right = mark.x + mark.width - 1;
        const int bottom = mark.y + mark.height - 1;
        if (const Result r = drawLine(context, mark.x, mark.y, right, bottom); r != kDone) return r;
        if (const Result r = drawLine(context, mark.x, bottom, right, mark.y); r != kDone) return r;
    }
    const bool imageShown = (style.flags & StyleFlag::imageBlinks) == 0 || blinkPhaseMatches(h);
    // An image of the background kind was already painted by the first layer. A blinking image
    // appears only in the field's own phase.
    if (style.image >= 0 && backgroundKind(style) != kImageBackground && imageShown) {
        std::int16_t width = 0;
        std::int16_t height = 0;
        if (const Result r = imageSize(style.image, width, height); r != kDone) return r;
        std::int16_t x = 0;
        std::int16_t y = 0;
        // The image is aligned within the whole field, even when the other marks keep to the
        // value.
        alignImage(drawingRectangle(h), width, height, imageAlignment(style), x, y);
        if (const Result r = setWriteMode(context, style.imageWriteMode); r != kDone) return r;
        if (const Result r = afterCopy(context, putImage(context, x, y, style.image)); r != kDone) return r;
    }
    if (style.sequence >= 0) {
        if (const Result r = contextInstallAs(style.sequence, context); r != kDone) return r;
        AnswerAddress none{kNobodyAnswered, kNotAModule, kNone, 0};
        const Result ran = code_start(style.sequence, argumentOf(&none));
        // The context is taken back before the run's result is looked at, so a failed sequence
        // does not stay installed on it.
        if (const Result r = contextRemove(style.sequence); r != kDone) return r;
        if (isFailure(ran)) return ran;
    }
    // Comes after the value, cross, image and sequence, so that the inversion covers them all.
    if (drawable && markInverted(style.flags, blinkPhaseMatches(h))) {
        if (const Result r = setFillStyle(context, 0); r != kDone) return r;
        if (const Result r = setWriteMode(context, kXorWrite); r != kDone) return r;
        if (const Result r = afterCopy(context, fillRectangle(context, mark)); r != kDone) return r;
    }
    if (drawable && (style.flags & StyleFlag::patternFill) != 0) {
        if (const Result r = setFillStyle(context, style.fillStyle); r != kDone) return r;
        if (const Result r = setWriteMode(context, kAndWrite); r != kDone) return r;
        const Result filled = fillRectangle(context, mark);
        // Fill style and write mode go back to plain copying before the result is examined, so a
        // failed fill does not leave the pattern set for later drawings.
        setFillStyle(context, 0);
        setWriteMode(context, kCopyWrite);
        if (filled != kDone) return filled;
    }
    return kDone;
}

// Draws a string wider than the field: its beginning, its end, or both,
// beside a mark (the empty text here, of width 0); `mode` 0 keeps the
// beginning without a mark.
Result shorten(const FieldHandle& h, std::string_view text, std::uint8_t mode, Rect& drawn) {
    const Rect f = drawingRectangle(h);
    const Rect p = textPosition(h);
    const std::int16_t context = h.state->graphicContext;
    // A cut string counts as filling the whole field. Only one that fits reports its own
    // rectangle, through drawText.
    drawn = f;
    TextFit fit{};
    if (const Result r = measureText(stringText(text), p.x, p.y, f, fit); r != kDone) return r;
    if (fit.horizontally) return drawText(context, stringText(text), p.x, p.y, &drawn, true);
    const Rect e = fit.extent;
    constexpr int kMarkWidth = 0;
    // The whole string is drawn each time, moved sideways, and the clip rectangle decides which
    // part of it shows.
    const auto clipped = [&](Rect clip, int shift) -> Result {
        if (const Result r = setClip(context, clip); r != kDone) return r;
        return drawText(context, stringText(text), static_cast<std::int16_t>(p.x + shift), p.y, nullptr);
    };
    // For a field at 0 that is 50 wide and a string from -10 that is 70 wide, keepBeginning is 11,
    // so the string starts at 1. keepEnd is 50 - 60 - 1 = -11, so its end moves from 60 to 49.
    const int keepBeginning = f.x - e.x + 1;
    const int keepEnd = (f.x + f.width) - (e.x + e.width) - 1;
    const auto half = static_cast<std::int16_t>((f.width - kMarkWidth) / 2);
    Result r = kDone;
    // Mode 1 keeps the beginning, 2 the end, and 3 both: in a field 50 wide the end shows in
    // columns 25 to 49 and the beginning in 0 to 24.
    switch (mode) {
    case 2: r = clipped({static_cast<std::int16_t>(f.x + kMarkWidth), f.y, static_cast<std::int16_t>(f.width - kMarkWidth), f.height}, keepEnd); break;
    case 3:
        r = clipped({static_cast<std::int16_t>(f.x + (f.width + kMarkWidth) / 2), f.y, half, f.height}, keepEnd);
        if (r == kDone) r = clipped({f.x, f.y, half, f.height}, keepBeginning);
        break;
    case 1: r = clipped({f.x, f.y, static_cast<std::int16_t>(f.width - kMarkWidth), f.height}, keepBeginning); break;
    default: r = clipped(f, keepBeginning); break;
    }
    if (r != kDone) return r;
    // The clip goes back to the whole field, or later drawings would stay cut to the last part.
    return setClip(context, f);
}

// A number cut to the digits that fit would read as another value: one
// wider than the field, or one its view cannot print, shows as a row of
// marks across the field instead, and the field draws on.
Result showOverflow(const FieldHandle& h, Rect& drawn) {
    constexpr char kMark = '#';
    const Rect f = drawingRectangle(h);
    const Rect p = textPosition(h);
    TextFit one{};
    if (const Result r = measureText(stringText({&kMark, 1}), p.x, p.y, f, one); r != kDone) return r;
    // A field 50 wide with marks 8 wide gets 49 / 8 = 6 marks. The width is taken as at least 1 to
    // avoid dividing by zero, and at least one mark is always shown.
    const int count = std::clamp((f.width - 1) / std::max<int>(one.extent.width, 1), 1, static_cast<int>(kPrintRoom) - 1);
    const std::string marks(static_cast<std::size_t>(count), kMark);
    // Mode 0 also covers a field narrower than a single mark, which is then clipped to the field.
    return shorten(h, marks, 0, drawn);
}

Result show(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const std::uint8_t mode = recordAt<const std::uint8_t>(argument);
    if (!isDrawingMode(mode)) return Code::badMode;
    FieldState& s = *h.state;
    if (const Result r = checkMethodAllowed(ScreenSlot::show, 0, s.objectState, 0, mode); r != kDone) return r;
    if (s.objectState == ObjectState::hiddenOnline) {
        // Installed before the state changes, so a failure leaves the field hidden online. This
        // also brings the value and style up to date for the drawing below.
        if (const Result r = actionInstall(h); r != kDone) return r;
        s.objectState = ObjectState::shownOnline;
    } else if (s.objectState < ObjectState::shownOffline) {
        s.objectState = ObjectState::shownOffline;
    }
    // The field now counts as shown but nothing is painted. The drawing level is left as it was.
    if (mode == kStateOnly) return kDone;
    // Showing a field that is already shown therefore draws it completely again.
    s.drawingLevel = 0;
    return showSingle(h, mode);
}

Result hide(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const std::uint8_t mode = recordAt<const std::uint8_t>(argument);
    if (!isDrawingMode(mode)) return Code::badMode;
    FieldState& s = *h.state;
    // Hiding a hidden field succeeds and changes nothing.
    if (s.objectState < ObjectState::shownOffline) return kDone;
    if (s.objectState == ObjectState::shownOnline) {
        // The field stays online while hidden but no longer follows its parameters. Show registers
        // the actions again from that state.
        if (const Result r = actionRemove(h); r != kDone) return r;
        s.objectState = ObjectState::hiddenOnline;
    } else {
        s.objectState = ObjectState::hiddenOffline;
    }
    const bool own = hasOwnWindow(*h.definition);
    // A field in a shared window has to erase its own rectangle, while one with its own window is
    // hidden together with it.
    if (mode >= kDrawIntoWindow && !own) {
        if (const Result r = eraseRectangle(h, drawingRectangle(h)); r != kDone) return r;
    }
    if (mode == kDrawAndShow) return own ? windowHide(s.window) : windowUpdate(s.window, false);
    return kDone;
}

// Appends ",<letters><number>" to a text.
std::size_t appendNumber(std::array<char, 48>& text, std::size_t at, int value) {
    // Writes the digits, and a minus sign where needed, with no terminator. The new length is
    // returned.
    const auto r = std::to_chars(text.data() + at, text.data() + text.size(), value);
    return static_cast<std::size_t>(r.ptr - text.data());
}

// Letters "P" and value 120 append ",P120".
std::size_t appendAttribute(std::array<char, 48>& text, std::size_t at, std::string_view letters, int value) {
    text[at++] = ',';
    for (const char c : letters) text[at++] = c;
    return appendNumber(text, at, value);
}

}  // namespace

std::size_t viewRequestText(int view, int parameter, int element, bool withTextBase, int textBase, int unit,
                            std::array<char, 48>& text) {
    // View 5, parameter 120 and element 3 give "5,P120,X3]". Text base 200 and unit 2 make it
    // "5,P120,X3,Aw200,Uw2]". With 16-bit numbers the text takes at most 41 of the 48 characters.
    std::size_t at = appendNumber(text, 0, view);
    at = appendAttribute(text, at, "P", parameter);
    at = appendAttribute(text, at, "X", element);
    if (withTextBase) at = appendAttribute(text, at, "Aw", textBase);
    if (unit != kViewOwnUnit) at = appendAttribute(text, at, "Uw", unit);
    text[at++] = ']';
    return at;
}

// Centring adds half the difference, rounded toward zero; alignments
// outside 1-9 centre.
void alignImage(const Rect& field, std::int16_t width, std::int16_t height, std::uint8_t alignment, std::int16_t& x,
                std::int16_t& y) {
    // The numbers run row by row: 1 is top left, 5 the centre and 9 bottom right. Alignment 6
    // gives column 2 and row 1, so an image 20 wide in a field 50 wide moves right by 30.
    const bool given = alignment >= 1 && alignment <= 9;
    const int column = given ? (alignment - 1) % 3 : 1;
    const int row = given ? (alignment - 1) / 3 : 1;
    const int dx = field.width - width;
    const int dy = field.height - height;
    x = static_cast<std::int16_t>(field.x + (column == 0 ? 0 : column == 1 ? dx / 2 : dx));
    y = static_cast<std::int16_t>(field.y + (row == 0 ? 0 : row == 1 ? dy / 2 : dy));
}

Rect drawingRectangle(const FieldHandle& h) {
    const Rect& r = h.state->rectangle;
    // In its own window the field starts at the window's origin. Otherwise its stored position
    // within the shared window counts.
    if (hasOwnWindow(*h.definition)) return {0, 0, r.width, r.height};
    return r;
}

Rect textPosition(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    const Rect field = drawingRectangle(h);
    // A negative offset counts from the right or bottom edge: a field at x 10 that is 50 wide,
    // with offset -5, puts the text at 55.
    const int x = field.x + d.textXOffset + (d.textXOffset < 0 ? field.width : 0);
    const int y = field.y + d.textYOffset + (d.textYOffset < 0 ? field.height : 0);
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0};
}

Result showSingle(const FieldHandle& h, std::uint8_t mode) {
    return report(single(h, mode), kShowSingleName, h.field, kNoArgument);
}

Result showBackground(const FieldHandle& h) { return report(background(h), kShowBackgroundName, h.field, kNoArgument); }

Result showSelection(const FieldHandle& h, const Rect* valueRectangle) {
    return report(selection(h, valueRectangle), kShowSelectionName, h.field, kNoArgument);
}

Result shortenOutput(const FieldHandle& h, std::string_view text, Rect& drawn) {
    return report(shorten(h, text, shorteningMode(*h.definition), drawn), kShortenName, h.field, kNoArgument);
}

Result drawNumber(const FieldHandle& h, Result printed, std::string_view number, Rect& drawn) {
    // Tested first, because what the view left in the text is not a value to be measured or
    // shortened.
    if (printed == input::NumviewCode::cannotShow) return showOverflow(h, drawn);
    if (shorteningMode(*h.definition) != 0) return shortenOutput(h, number, drawn);
    const Rect p = textPosition(h);
    TextFit fit{};
    if (const Result r = measureText(stringText(number), p.x, p.y, drawingRectangle(h), fit); r != kDone) return r;
    // Without a shortening mode a number is drawn whole or not at all.
    if (!fit.horizontally) return showOverflow(h, drawn);
    return drawText(h.state->graphicContext, stringText(number), p.x, p.y, &drawn, true);
}

Result editPictureOf(const FieldHandle& h, std::string_view edit, EditPicture& picture) {
    const FieldState& s = *h.state;
    picture.text = edit;
    picture.cursorShift = 0;
    // The other elements are added only for a sleeping field that shows all of them, has a view
    // and knows which one is edited. In all other cases the edit string stands alone.
    if (!s.asleep || s.elementIndex != kAllElements || s.editedElement == kAllElements || s.numericView < 0) {
        return kDone;
    }
    ElementEdit element{s.editedElement, edit};
    std::size_t length = 0;
    const Result r = printAllElements(h, s.primaryParameter, picture.room, length, &element);
    // Marks from another element that cannot be shown belong to the picture and do not stop the
    // editing.
    if (r != kDone && r != input::NumviewCode::cannotShow) return r;
    if (!element.placed) return kDone;
    // The text points into the picture's own room, so it is valid only as long as that picture
    // exists and its room is unchanged.
    picture.text = {picture.room.data(), length};
    picture.cursorShift = element.cursorShift;
    return kDone;
}

}  // namespace detail

using namespace kernel;
using namespace detail;

Result field_show(Instance instance, Argument argument) {
    return report(show(instance, argument), kShowName, instance, argument);
}

Result field_hide(Instance instance, Argument argument) {
    return report(hide(instance, argument), kHideName, instance, argument);
}

}  // namespace screens
