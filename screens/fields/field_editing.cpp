// The services a field gives the editors (and the softkeys' labels): a
// value or a text shown instead of the parameter, the unit, Sleep and
// Wakeup around an edit, the edit string with its text cursor and its
// scrolling, and the conversions through the field's numeric view.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "paramdb/screen_parameters/parameter.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/field_state.h"

namespace screens {
namespace detail {
namespace {

using namespace kernel;
namespace Code = FieldCode;

// These names identify a call when its result goes through report. Each belongs to one field_
// method at the end, except kCalcScrollName, which writeString uses to report the scroll
// calculation as a step of its own.
constexpr OperationName kShowValueName{kFieldSource, "Field - ShowValue"};
constexpr OperationName kShowTextName{kFieldSource, "Field - ShowText"};
constexpr OperationName kSwitchUnitName{kFieldSource, "Field - SwitchUnit"};
constexpr OperationName kSleepName{kFieldSource, "Field - Sleep"};
constexpr OperationName kWakeupName{kFieldSource, "Field - Wakeup"};
constexpr OperationName kCheckSizeName{kFieldSource, "Field - CheckSize"};
constexpr OperationName kWriteStringName{kFieldSource, "Field - WriteString"};
constexpr OperationName kBinaryToStringName{kFieldSource, "Field - BinaryToString"};
constexpr OperationName kStringToBinaryName{kFieldSource, "Field - StringToBinary"};
constexpr OperationName kGetViewInfoName{kFieldSource, "Field - GetViewInfo"};
constexpr OperationName kCursorToggleName{kFieldSource, "Field - CursorToggle"};
constexpr OperationName kCalcScrollName{kFieldSource, "Field - CalcScroll (internal)"};

// One byte stays free for the ending zero, so at most 255 characters are printed, which is also
// the largest length the std::uint8_t counters of printNumber can hold.
constexpr std::size_t kPrintRoom = 256;
constexpr std::uint8_t kScrollValueType = 9;
constexpr Result kUnitTextUnknown = 4370;

// A style without the blink flag shows its value at once; with the flag, the value shows only in
// the matching phase. In the other phase the drawing functions still draw background and
// selection, just without value or text.
bool valueMayShow(const FieldHandle& h) {
    return (currentStyle(h).flags & StyleFlag::valueBlinks) == 0 || blinkPhaseMatches(h);
}

// The callers run this before they change the field, so a bad mode leaves the field's state as it
// was.
Result checkMode(std::uint8_t mode) { return isDrawingMode(mode) ? kDone : Result{Code::badMode}; }

// The end of a drawing given from outside: the field is shown (as a
// method) and its window reaches the display.
Result finishGiven(const FieldHandle& h, std::uint8_t mode, bool asMethod) {
    FieldState& s = *h.state;
    if (asMethod) {
        // The state is set before the test below, so a method call makes a hidden field count as
        // shown, even in mode kDrawIntoWindow, where the window is not updated here. A redraw that
        // is not a method call leaves a hidden field hidden.
        s.objectState = s.actionsRegistered ? ObjectState::shownOnline : ObjectState::shownOffline;
    }
    if (mode == kDrawIntoWindow || s.objectState < ObjectState::shownOffline) return kDone;
    return windowUpdate(s.window, true);
}

// The view points into the field's own buffer, so the next keepEditString changes what it shows.
std::string_view editText(const FieldState& s) { return {s.editString.data(), s.editLength}; }

void keepEditString(FieldState& s, const char* string, std::uint16_t length) {
    // A longer string is cut without an error to kEditRoom - 1 characters, which leaves room for
    // the ending zero. editLength does not count that zero.
    const auto kept = static_cast<std::uint16_t>(std::min<std::size_t>(length, kEditRoom - 1));
    std::memcpy(s.editString.data(), string, kept);
    s.editString[kept] = 0;
    s.editLength = kept;
    s.hasEditString = true;
}

// The text cursor's shape for a cursor kind: 1 a box, 2 an underline,
// others the font's cursor glyph.
std::uint8_t cursorShape(std::uint8_t kind) { return kind == 1 ? 1 : kind == 2 ? 3 : 2; }

// The offsets are added to the unscrolled position, so a negative offset moves the text left or
// up: x 10 with scrollX -17 gives -7.
Rect scrolledPosition(const FieldHandle& h) {
    Rect p = textPosition(h);
    p.x = static_cast<std::int16_t>(p.x + h.state->scrollX);
    p.y = static_cast<std::int16_t>(p.y + h.state->scrollY);
    return p;
}

// The order matters: the background would cover the text if drawn later, and the selection needs
// the rectangle that drawText fills in. Only the text moves with the scroll offsets. The window is
// not updated here; that is left to the caller.
Result drawStringLayers(const FieldHandle& h, std::string_view text) {
    if (const Result r = showBackground(h); r != kDone) return r;
    const Rect p = scrolledPosition(h);
    Rect drawn{};
    if (const Result r = drawText(h.state->graphicContext, stringText(text), p.x, p.y, &drawn); r != kDone) return r;
    return showSelection(h, &drawn);
}

// Writes the scroll offsets to the field's scroll parameter, if it has one: element 0 takes
// scrollX and element 1 takes scrollY, two bytes each. Only failures stop it; other results of
// parameter_place are dropped and kDone is returned.
Result placeScrollPosition(const FieldHandle& h) {
    const std::int16_t parameter = h.definition->scrollParameter;
    if (parameter == kNone) return kDone;
    const std::array<std::int16_t, 2> position{h.state->scrollX, h.state->scrollY};
    for (std::uint16_t element = 0; element < 2; ++element) {
        paramdb::ParameterPlaceAccess place{kScrollValueType, kNone, 0, element, &position[element], 2, 0};
        const Result r = paramdb::parameter_place(parameter, argumentOf(&place));
        if (isFailure(r)) return r;
    }
    return kDone;
}

// A limit of the scroll-limit record as a part of the size.
int limitOf(std::uint8_t percent, int size) {
    // Both divisions round down, so a limit can come out one below the exact share. Size 200 at 10
    // percent gives 65534 and then 20, but size 50 at 10 percent gives 16383 and then 4, not 5.
    const unsigned scaled = static_cast<unsigned>(size) * 32767u / 100u;
    return static_cast<int>(scaled * percent / 32767u);
}

// Works out new offsets in sx and sy without touching the field's state. Index -1 means no cursor
// and leaves them as they are; a field without scrolling gets 0 for both. After a calculation the
// result is kHandedBack, so the caller has to test with isFailure and not compare with kDone.
Result scroll(const FieldHandle& h, std::string_view text, std::uint8_t kind, std::int16_t index, std::int16_t& sx,
              std::int16_t& sy) {
    if (index == -1) return kDone;
    if (h.definition->scrollRecord == kNoScrolling) {
        sx = sy = 0;
        return kDone;
    }
    const Rect p = textPosition(h);
    // The cursor is prepared at the unscrolled text position, so the distances taken from it below
    // do not contain the present offset; computeScroll adds sx and sy itself. writeString prepares
    // the cursor again at its final place.
    if (const Result r = cursorPrepare(h.state->textCursor, text, p.x, p.y, cursorShape(kind), index); isFailure(r)) {
        return r;
    }
    CursorInfo info{};
    if (const Result r = cursorInfo(h.state->textCursor, info); isFailure(r)) return r;
    const ScrollGeometry g{info.x - p.x,           info.y - info.text.y,    info.cursor.width,
                           info.cursor.height,     info.text.width,         info.text.height,
                           h.state->rectangle.width, h.state->rectangle.height};
    computeScroll(romdata::kScrollLimits, g, sx, sy);
    return kHandedBack;
}

// Puts a given value in place of the parameter, or, with a null value, goes back to what
// showSingle draws. Either way a text set by showText is dropped, so value and text do not
// compete.
Result showValue(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const ShowValueArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    FieldState& s = *h.state;
    s.shownText = kNone;
    if (a.value == nullptr) {
        s.hasShownValue = false;
        return showSingle(h, a.mode);
    }
    // The value is kept in the state and drawn from there by showValueNow, so it is stored even
    // when nothing can be drawn yet.
    s.shownValue = *a.value;
    s.hasShownValue = true;
    return showValueNow(h, a.mode, true);
}

Result showText(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const ShowTextArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    FieldState& s = *h.state;
    const FieldDefinition& d = *h.definition;
    // textBase has two uses. In a field that is not a value field it is the field's own text, the
    // fallback when the caller gives kNone; in a value field it selects a print format, see
    // viewDescription, and must not be shown as text.
    const bool label = d.valueFlag != kValueField && d.textBase != kNumberOnly;
    s.shownText = a.text != kNone ? a.text : label ? d.textBase : kNone;
    // While the field is asleep the text is only remembered, so the edit string on the display is
    // not overwritten. A shown value is left alone too.
    if (s.asleep) return kDone;
    s.hasShownValue = false;
    // With neither a given nor an own text, a field with a parameter returns to showing it.
    // Without a parameter showTextNow runs with kNone and draws only background and selection.
    if (s.primaryParameter != kNone && s.shownText == kNone) return showSingle(h, a.mode);
    return showTextNow(h, a.mode, true);
}

Result switchUnit(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const SwitchUnitArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    // Negative units are refused, with kViewOwnUnit as the one exception.
    if (a.unit < 0 && a.unit != kViewOwnUnit) return Code::badUnit;
    FieldState& s = *h.state;
    // The same unit again ends here without a redraw, whatever the mode.
    if (a.unit == s.unit) return kDone;
    s.unit = a.unit;
    s.drawingLevel = 0;
    return a.mode == kStateOnly ? kDone : showSingle(h, a.mode);
}

// Prepares the field for an edit: it marks the field asleep, empties the edit string, takes out
// the action of an online field and makes sure there is a text cursor. wakeup is the counterpart.
Result sleep(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::none, h); r != kDone) return r;
    FieldState& s = *h.state;
    if (s.asleep) return kDone;
    // A field with a secondary parameter is refused before anything changes, so it stays awake and
    // needs no wakeup.
    if (h.definition->secondaryParameter != kNone) return Code::secondaryEdit;
    s.asleep = true;
    s.hasShownValue = false;
    s.hasEditString = false;
    s.editLength = 0;
    if (s.objectState == ObjectState::shownOnline) {
        if (const Result r = actionRemove(h); r != kDone) return r;
    }
    // Without an installed optic no cursor is made here, and an existing one is reused.
    if (s.textCursor == kNone && s.opticInstalled) return cursorInstall(s.graphicContext, s.textCursor);
    return kDone;
}

// Ends an edit: the edit state is cleared, the cursor removed, the action put back for an online
// field, the field redrawn and the scroll offsets set to 0. shownText is not cleared, so a text
// that showText recorded during the sleep is still set when showSingle runs.
Result wakeup(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    FieldState& s = *h.state;
    // This test comes before the mode check, so waking a field that is already awake succeeds with
    // any mode.
    if (!s.asleep) return kDone;
    const std::uint8_t mode = recordAt<const std::uint8_t>(argument);
    if (const Result r = checkMode(mode); r != kDone) return r;
    s.asleep = false;
    s.textCursorOn = false;
    s.hasShownValue = false;
    s.hasEditString = false;
    s.editLength = 0;
    // Undoes the element that binaryToString may have noted during the edit.
    s.editedElement = kAllElements;
    s.drawingLevel = 0;
    if (const Result r = removeTextCursor(s); r != kDone) return r;
    if (s.objectState == ObjectState::shownOnline) {
        if (const Result r = actionInstall(h); r != kDone) return r;
    }
    if (const Result r = showSingle(h, mode); r != kDone) return r;
    s.scrollX = s.scrollY = 0;
    // The scroll parameter has to follow the offsets, or it would keep the position of the
    // finished edit.
    return placeScrollPosition(h);
}

// The string an edit call works on: the one given (kept when the field is
// asleep) or the one kept.
Result editStringOf(const FieldHandle& h, const char* string, std::uint16_t length, std::string_view& text) {
    FieldState& s = *h.state;
    if (s.objectState < ObjectState::shownOffline) return Code::notShown;
    // A null string means the kept one, which counts only while the field is asleep. An awake
    // field therefore has to be given a string with each call.
    if (string == nullptr && (!s.hasEditString || !s.asleep)) return Code::noString;
    if (!s.asleep) {
        // For an awake field the text is the caller's own buffer, neither copied nor cut to
        // kEditRoom.
        text = {string, length};
        return kDone;
    }
    if (string != nullptr) keepEditString(s, string, length);
    text = editText(s);
    return kDone;
}

// Tells whether the string would fit the field, without drawing it. In a sleeping field a given
// string also becomes the kept one, whatever the answer, so a later writeString with a null string
// draws it.
Result checkSize(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const EditString>(argument);
    std::string_view text;
    if (const Result r = editStringOf(h, a.string, a.length, text); r != kDone) return r;
    // A field that scrolls can take text larger than itself, so nothing is measured.
    if (h.definition->scrollRecord != kNoScrolling) return kDone;
    EditPicture picture;
    if (const Result r = editPictureOf(h, text, picture); r != kDone) return r;
    const Rect p = textPosition(h);
    const Rect f = drawingRectangle(h);
    TextFit fit{};
    if (const Result r = measureText(stringText(picture.text), p.x, p.y, f, fit); r != kDone) return r;
    return fit.horizontally && fit.vertically && !fit.overlapping ? kDone : Result{Code::doesNotFit};
}

// Draws the edit string and its cursor. A sleeping field scrolls to keep the cursor in view and
// redraws the text only if it was given or moved; an awake field is drawn unscrolled and without a
// cursor.
Result writeString(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const WriteStringArgument>(argument);
    FieldState& s = *h.state;
    std::string_view edit;
    if (const Result r = editStringOf(h, a.string, a.length, edit); r != kDone) return r;
    EditPicture picture;
    if (const Result r = editPictureOf(h, edit, picture); r != kDone) return r;
    // The view points into picture, which has to live until the cursor is prepared below.
    const std::string_view text = picture.text;
    // The caller counts positions in its own string, while the drawn text may have more in front:
    // index 3 with a shift of 2 becomes 5. A negative index is passed on unshifted, so that scroll
    // still recognises -1.
    const auto cursorIndex =
        static_cast<std::int16_t>(a.cursorIndex < 0 ? a.cursorIndex : a.cursorIndex + picture.cursorShift);
    if (s.asleep) {
        // scroll works on copies, so a failure leaves the field's offsets unchanged, and the
        // comparison below can tell whether the text has moved.
        std::int16_t sx = s.scrollX;
        std::int16_t sy = s.scrollY;
        if (const Result r = report(scroll(h, text, a.cursorKind, cursorIndex, sx, sy), kCalcScrollName, h.field,
                                    kNoArgument);
            isFailure(r)) {
            return r;
        }
        const bool moved = sx != s.scrollX || sy != s.scrollY;
        s.scrollX = sx;
        s.scrollY = sy;
        // A new string or a new offset needs the whole picture redrawn. If only the cursor moves,
        // the text stays and just the cursor is updated before it gets its new place.
        if (a.string != nullptr || moved) {
            if (const Result r = placeScrollPosition(h); r != kDone) return r;
            if (const Result r = drawStringLayers(h, text); r != kDone) return r;
        } else if (s.textCursorOn) {
            if (const Result r = cursorUpdate(s.textCursor, 2); isFailure(r)) return r;
        }
    } else {
        s.scrollX = s.scrollY = 0;
        if (const Result r = drawStringLayers(h, text); r != kDone) return r;
    }
    if (cursorIndex < 0 || !s.asleep) {
        s.textCursorOn = false;
    } else {
        // The position is read after the new offsets are stored, so cursor and text are shifted by
        // the same amount.
        const Rect p = scrolledPosition(h);
        if (const Result r = cursorPrepare(s.textCursor, text, p.x, p.y, cursorShape(a.cursorKind), cursorIndex);
            isFailure(r)) {
            return r;
        }
        if (const Result r = cursorUpdate(s.textCursor, 1); isFailure(r)) return r;
        s.textCursorOn = true;
    }
    if (const Result r = windowUpdate(s.window, true); r != kDone) return r;
    // Reached only after drawing, cursor and window update have all succeeded.
    s.drawingLevel = 3;
    return kDone;
}

// Reads the text parameter's element (at most its last) as the second
// value, within the room of `room`.
Result addTextParameter(const BinaryToStringArgument& a, input::NumberValue& value, std::array<char, kPrintRoom>& room) {
    ParameterReferences references{};
    const Result found = paramdb::parameter_getReferences(a.textParameter, argumentOf(&references));
    if (isFailure(found)) return found;
    // The last valid element, never below 0. With 4 elements the last is 3, so a request for
    // element 9 reads element 3; a count of 0 still gives element 0.
    const auto last = static_cast<std::uint16_t>(std::max<int>(references.elementCount - 1, 0));
    input::NumberValueItem& second = value.second;
    // The second value is read in the type of the first one and in the text parameter's default
    // unit.
    second = {value.value.type, references.defaultUnit, 0, 0, {}};
    const bool string = second.type == input::NumberType::string;
    // A string is read into room, any other type straight into the value. For strings one byte
    // less is offered, which keeps the zero at the end of the cleared buffer.
    void* destination = string ? static_cast<void*>(room.data()) : static_cast<void*>(&second.value);
    const auto size = static_cast<std::uint16_t>(string ? room.size() - 1 : sizeof second.value);
    ParameterReadAccess read{second.type, second.unit, std::min(a.element, last), size, 0, 0, 0, destination};
    const Result r = paramdb::parameter_getValue(a.textParameter, argumentOf(&read));
    if (isFailure(r)) return r;
    if (string) {
        // The value now points into room, so the caller must keep room alive until the number is
        // printed.
        second.value.string = room.data();
        second.length = read.length;
    }
    second.status = read.attribute;
    value.hasSecond = 1;
    return kDone;
}

// Prints a binary value with the field's numeric view into the caller's buffer, optionally with an
// element of a text parameter as second value. The length replaces the buffer size in the
// argument, so a caller that reuses the record must set size again.
Result binaryToString(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    auto& a = recordAt<BinaryToStringArgument>(argument);
    FieldState& s = *h.state;
    if (s.numericView < 0) return Code::numericView;
    if (a.output == nullptr || a.value == nullptr) return Code::noString;
    input::NumericViewRecord description{};
    bool ownView = true;
    if (const Result r = viewDescription(h, description, ownView); r != kDone) return r;
    // Works on a copy, so adding the second value does not alter the caller's record. hasSecond
    // starts at 0 and only addTextParameter sets it.
    input::NumberValue value = *a.value;
    value.hasSecond = 0;
    std::array<char, kPrintRoom> room{};
    if (a.textParameter != kNone) {
        if (const Result r = addTextParameter(a, value, room); r != kDone) return r;
    } else if (s.elementIndex == kAllElements) {
        // Without a text parameter the element names the one the value
        // belongs to: the element an editor works on.
        s.editedElement = a.element;
    }
    std::uint8_t length = 0;
    // Only the low byte of size counts: 80 stays 80, but 300 would become 44, so callers should
    // stay below 256.
    const Result printed = printNumber(s.numericView, &value, ownView ? nullptr : &description, a.output,
                                       static_cast<std::uint8_t>(a.size & 0xFF), length, a.positions);
    // These two results count as printed: the length is still handed back and the caller gets
    // kHandedBack.
    if (isFailure(printed) && printed != 4351 && printed != 4352) return printed;
    a.size = length;
    return kHandedBack;
}

Result stringToBinary(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const StringToBinaryArgument>(argument);
    if (h.state->numericView < 0) return Code::numericView;
    if (a.string == nullptr || a.value == nullptr) return Code::noString;
    const auto length = static_cast<std::uint8_t>(a.length & 0xFF);
    input::ConvertPrintStringRequest request{{const_cast<char*>(a.string), length, length}, a.unitChoice, 0, {}};
    // The wanted type comes from the caller's value record, which therefore has to have its type
    // set before the call, although the record is otherwise output.
    request.result.type = a.value->value.type;
    const Result r = convertPrintString(h.state->numericView, &request);
    // On success the whole item is replaced. With an unknown unit text only the number inside it
    // is taken and the item's other members stay as the caller had them; the code is still
    // returned, so the caller can tell the cases apart.
    if (r == kHandedBack) {
        a.value->value = request.result;
    } else if (r == kUnitTextUnknown) {
        a.value->value.value = request.result.value;
    }
    return r;
}

Result viewInfo(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    if (h.state->numericView < 0) return Code::numericView;
    // The texts are read into a local array first, so the caller's record stays untouched if the
    // view cannot supply them. ViewInfo must not have more entries than kSpecialTexts, since its
    // size decides how many are copied.
    std::array<std::int16_t, input::kSpecialTexts> texts{};
    if (const Result r = viewSpecialTexts(h.state->numericView, texts.data()); r != kDone) return r;
    ViewInfo& info = recordAt<ViewInfo>(argument);
    std::copy_n(texts.begin(), info.size(), info.begin());
    return kHandedBack;
}

// Works on the whole module instead of one field, so it does not use enterField and makes its own
// checks: the module is ready, the instance is kWholeModule and no argument is given.
Result cursorToggle(Instance instance, Argument argument) {
    FieldModule& m = fieldModule();
    if (m.ready != kModuleReady) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    forgetCurrentField();
    for (Instance field = 0; field < static_cast<Instance>(kFields); ++field) {
        const FieldHandle h = handleOf(field);
        FieldState& s = *h.state;
        // Only fields in an edit with an installed optic take part. Their windows are updated even
        // when the cursor is off, and the first error ends the walk.
        if (s.installed != kFieldInstalled || !s.asleep || !s.opticInstalled) continue;
        if (s.textCursor != kNone && s.textCursorOn) {
            if (const Result r = cursorUpdate(s.textCursor, 0); isFailure(r)) return r;
        }
        if (const Result r = windowUpdate(s.window, true); r != kDone) return r;
    }
    return kDone;
}

}  // namespace

// Moves the offsets just far enough to bring the cursor back inside its limits. Each check starts
// from the old position and sets dx or dy anew, so a later check that applies replaces an earlier
// result instead of adding to it. If none applies, the offsets stay.
void computeScroll(const ScrollLimits& l, const ScrollGeometry& g, std::int16_t& sx, std::int16_t& sy) {
    const int W = g.W;
    const int H = g.H;
    const int RL = limitOf(l[0], W), LL = limitOf(l[1], W), DL = limitOf(l[2], H), UL = limitOf(l[3], H);
    const int RT = limitOf(l[4], W), LT = limitOf(l[5], W), DT = limitOf(l[6], H), UT = limitOf(l[7], H);
    const int SX = limitOf(l[8], W), SY = limitOf(l[9], H);
    const int cx = g.cx, cy = g.cy, cw = g.cw, ch = g.ch, tw = g.tw, th = g.th;
    int dx = 0;
    const int c = sx + cx;
    // Too far left: the text moves right until c would be LT + SX, but sx is not raised above 0,
    // which would open a gap before the text.
    if (c < LT && sx < 0) {
        dx = LT - cx - sx + SX;
        if (sx + dx > 0) dx = -sx;
    }
    if (c < LL && sx < LL) {
        dx = LL - cx - sx + SX;
        if (sx + dx > LL) dx = LL - sx;
    }
    // Too far right, the mirror case. With W 100, RT 90, SX 10, cw 2, sx 0, tw 150 and c 95, the
    // bound is 88, so dx is -17 and c lands on 78. With tw 110 the text would end at 93, so dx
    // becomes -10 and it ends at 100. An RL of 100 leaves this result alone, as 95 is not above
    // 98.
    if (c > RT - cw && sx + tw > W) {
        dx = RT - cw - cx - sx - SX;
        if (sx + dx + tw < W) dx = W - tw - sx;
    }
    if (c > RL - cw && sx + tw > RL) {
        dx = RL - cw - cx - sx - SX;
        if (sx + dx + tw < RL) dx = RL - tw - sx;
    }
    int dy = 0;
    const int row = sy + cy;
    // ch is added at the upper limits and not subtracted at the lower ones, so row is treated as
    // the cursor's lower edge, whereas c above is treated as a left edge.
    if (row < UT + ch && sy < 0) {
        dy = UT - cy - sy + ch + SY;
        if (sy + dy > 0) dy = -sy;
    }
    if (row < UL + ch && sy < UL) {
        dy = UL - cy - sy + ch + SY;
        if (sy + dy > UL) dy = UL - sy;
    }
    if (row > DT && sy + th > H) {
        dy = DT - cy - sy - SY;
        if (sy + dy + th < H) dy = H - sy - th;
    }
    if (row > DL && sy + th > DL) {
        dy = DL - cy - sy - SY;
        if (sy + dy + th < DL) dy = DL - sy - th;
    }
    sx = static_cast<std::int16_t>(sx + dx);
    sy = static_cast<std::int16_t>(sy + dy);
}

Result viewDescription(const FieldHandle& h, input::NumericViewRecord& description, bool& ownView) {
    const FieldDefinition& d = *h.definition;
    // Only a value field whose textBase is not kNumberOnly needs a description built here.
    // Otherwise ownView is true, description stays untouched, and the callers pass a null pointer
    // to printNumber.
    ownView = !(d.valueFlag == kValueField && d.textBase != kNumberOnly);
    if (ownView) return kDone;
    std::array<char, 32> request{};
    // View 12 with textBase 5 gives "12,Aw5]". Two ints take at most 11 characters each, plus four
    // fixed ones, so the text fits the 32 bytes and written is its true length.
    const int written = std::snprintf(request.data(), request.size(), "%d,Aw%d]", h.state->numericView, d.textBase);
    std::uint8_t length = 0;
    return parseViewRequest({request.data(), static_cast<std::size_t>(written)}, &description, sizeof description, length);
}

Result showValueNow(const FieldHandle& h, std::uint8_t mode, bool asMethod) {
    FieldState& s = *h.state;
    // Nothing is drawn in these cases and the result is still kDone; the value remains in the
    // state for a later drawing.
    if (mode == kPrepare || !s.opticInstalled) return kDone;
    if (const Result r = showBackground(h); r != kDone) return r;
    Rect drawn{};
    bool shown = false;
    if (s.numericView >= 0 && valueMayShow(h)) {
        input::NumericViewRecord description{};
        bool ownView = true;
        if (const Result r = viewDescription(h, description, ownView); r != kDone) return r;
        const input::NumberValue value = s.shownValue;
        std::array<char, kPrintRoom> text{};
        std::uint8_t length = 0;
        const Result printed = printNumber(s.numericView, &value, ownView ? nullptr : &description, text.data(),
                                           kPrintRoom - 1, length, nullptr);
        // Only cannotShow is passed on to drawNumber; any other print result is treated as kDone
        // and the text is drawn as it came.
        const Result known = printed == input::NumviewCode::cannotShow ? printed : kDone;
        if (const Result r = drawNumber(h, known, {text.data(), length}, drawn); r != kDone) return r;
        shown = true;
    }
    // A null rectangle tells showSelection that no value was drawn, as in the hidden blink phase.
    if (const Result r = showSelection(h, shown ? &drawn : nullptr); r != kDone) return r;
    return finishGiven(h, mode, asMethod);
}

namespace {

// The shown text at the text position: through text output in the style's
// numeric view as its text view when it names one, or, for a field that
// shortens its output, copied with its includes and shortened.
Result drawShownText(const FieldHandle& h, Rect& drawn) {
    const FieldState& s = *h.state;
    const Rect p = textPosition(h);
    if ((h.definition->flags >> 6) == 0) {
        return drawText(s.graphicContext, screenText(s.shownText, currentStyle(h).numericView), p.x, p.y, &drawn);
    }
    std::array<char, kPrintRoom> text{};
    std::uint16_t length = 0;
    if (const Result r = copyScreenText(s.shownText, text.data(), kPrintRoom - 1, length); r != kDone) return r;
    return shortenOutput(h, {text.data(), length}, drawn);
}

}  // namespace

// Takes the same steps as showValueNow, in the same order, but draws the text in shownText; with
// kNone only background and selection appear.
Result showTextNow(const FieldHandle& h, std::uint8_t mode, bool asMethod) {
    FieldState& s = *h.state;
    if (mode == kPrepare || !s.opticInstalled) return kDone;
    if (const Result r = showBackground(h); r != kDone) return r;
    Rect drawn{};
    bool shown = false;
    if (s.shownText != kNone && valueMayShow(h)) {
        if (const Result r = drawShownText(h, drawn); r != kDone) return r;
        shown = true;
    }
    if (const Result r = showSelection(h, shown ? &drawn : nullptr); r != kDone) return r;
    return finishGiven(h, mode, asMethod);
}

// Redraws the kept edit string at the present scroll offsets. It neither places the cursor nor
// updates the window, so the caller has to see to both if they are needed.
Result drawEditString(const FieldHandle& h) {
    EditPicture picture;
    if (const Result r = editPictureOf(h, editText(*h.state), picture); r != kDone) return r;
    return drawStringLayers(h, picture.text);
}

}  // namespace detail

using namespace kernel;
using namespace detail;

// The field_ methods hold no logic of their own: each runs its inner function and passes the
// result through report with the method's name, the instance and the argument. Code in this
// namespace that calls an inner function directly would skip that report.
Result field_showValue(Instance instance, Argument argument) {
    return report(showValue(instance, argument), kShowValueName, instance, argument);
}
Result field_showText(Instance instance, Argument argument) {
    return report(showText(instance, argument), kShowTextName, instance, argument);
}
Result field_switchUnit(Instance instance, Argument argument) {
    return report(switchUnit(instance, argument), kSwitchUnitName, instance, argument);
}
Result field_sleep(Instance instance, Argument argument) {
    return report(sleep(instance, argument), kSleepName, instance, argument);
}
Result field_wakeup(Instance instance, Argument argument) {
    return report(wakeup(instance, argument), kWakeupName, instance, argument);
}
Result field_checkSize(Instance instance, Argument argument) {
    return report(checkSize(instance, argument), kCheckSizeName, instance, argument);
}
Result field_writeString(Instance instance, Argument argument) {
    return report(writeString(instance, argument), kWriteStringName, instance, argument);
}
Result field_binaryToString(Instance instance, Argument argument) {
    return report(binaryToString(instance, argument), kBinaryToStringName, instance, argument);
}
Result field_stringToBinary(Instance instance, Argument argument) {
    return report(stringToBinary(instance, argument), kStringToBinaryName, instance, argument);
}
Result field_getViewInfo(Instance instance, Argument argument) {
    return report(viewInfo(instance, argument), kGetViewInfoName, instance, argument);
}
Result field_cursorToggle(Instance instance, Argument argument) {
    return report(cursorToggle(instance, argument), kCursorToggleName, instance, argument);
}

}  // namespace screens
