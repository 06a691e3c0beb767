// The fields' stored records: the 509 definitions, the 63 display styles and
// the scroll-limit record.
//
// Fields are numbered by the screen that shows them (the menus' task lists
// name them): 1-17 the start-up screen, 18-22 the number entry, 23-39 the
// two strips that stay up (left column, top strip), 40-74 the receiver
// display body that every main screen carries, then the pages of the
// scans, the receiver configuration, the display and the set-up, 375-404 the
// items of the five choice lists, and 405-508 the softkey labels (the label
// of softkey N is field 404 + N). Field 47 is the knob-locked indicator,
// fields 54 to 56 are captions of the DISPLAY screens, fields 194 and 287 are
// edited by editors only; fields 271 to 274 stand on the remote page.
//
// Numbers show through the parameter's numeric view, right-aligned; texts
// are the screen text of the value plus the text base, right-aligned as
// their texts say; labels start at the left unless centred. The value under
// a grouping's cursor is inverse (display styles 4 and 5); a caption whose
// select parameter has the value v takes style 16 + v in display style 1,
// so that it inverts while its mode is on.

#include "data/screens/objects/field_definitions.h"

#include <algorithm>
#include <string_view>

#include "data/screens/views/numeric_views.h"
#include "data/screens/views/screen_texts.h"

namespace romdata {
namespace {

using screens::FieldDefinition;
using screens::FieldDefinitionTable;
using screens::FieldStyle;
using screens::FieldStyleTable;
using screens::kNoScrolling;
using screens::kNumberOnly;
using screens::kValueField;
using screens::ScrollLimits;
namespace StyleFlag = screens::StyleFlag;

constexpr std::int16_t kNoneValue = -6;
constexpr std::int16_t kAnySelectValue = 32767;
constexpr std::uint8_t kCopyMode = 12;

// ---- Styles ----

constexpr std::uint8_t middleLeft = 4 << 4;
constexpr std::uint8_t centred = 5 << 4;
constexpr std::uint8_t middleRight = 6 << 4;
constexpr std::uint8_t bottomCentre = 8 << 4;
constexpr std::uint8_t noBackground = 3 << 2;

constexpr FieldStyle plainStyle() {
    return {0, 0, kNoneValue, 0, kNoneValue, kCopyMode, kNoneValue, 1, 0, 1, 0xFF, 0, kAnySelectValue};
}

constexpr FieldStyle withFlags(std::uint8_t flags, std::uint8_t lineWidth) {
    FieldStyle style = plainStyle();
    style.flags = flags;
    style.lineWidth = lineWidth;
    return style;
}

constexpr FieldStyle withImage(std::int16_t image, std::uint8_t alignment) {
    FieldStyle style = plainStyle();
    style.image = image;
    style.layout = alignment;
    return style;
}

constexpr FieldStyleTable makeStyles() {
    FieldStyleTable styles{};
    styles.fill(plainStyle());
    styles[4] = withFlags(StyleFlag::inverse, 2);
    styles[5] = withImage(1, middleRight);
    styles[6] = withFlags(StyleFlag::inverse | StyleFlag::valueMark, 1);
    styles[7] = withFlags(StyleFlag::frame, 1);
    // Not available, disabled, the focused item of a list.
    styles[8] = withFlags(StyleFlag::cross, 1);
    styles[9] = withFlags(StyleFlag::patternFill, 1);
    styles[9].fillStyle = 1;
    styles[10] = withFlags(StyleFlag::frame | StyleFlag::inverse, 1);
    styles[11] = withImage(11, centred);
    styles[11].flags = StyleFlag::imageBlinks;
    styles[12] = withFlags(StyleFlag::inverseBlinks, 1);
    // A running scan's arrow, an edited text, captions over bars.
    styles[13] = withFlags(StyleFlag::valueBlinks, 1);
    styles[14] = withFlags(StyleFlag::frame | StyleFlag::valueMark, 1);
    styles[15] = plainStyle();
    styles[15].layout = noBackground;
    // A select parameter's value picks one of these.
    for (std::int16_t value = 0; value <= 24; ++value) {
        styles[static_cast<std::size_t>(16 + value)] = withFlags(StyleFlag::inverse, 3);
        styles[static_cast<std::size_t>(16 + value)].selectValue = value;
    }
    for (std::int16_t value = 0; value <= 5; ++value) {
        styles[static_cast<std::size_t>(41 + value)] = withFlags(StyleFlag::inverse | StyleFlag::valueMark, 3);
        styles[static_cast<std::size_t>(41 + value)].selectValue = value;
    }
    styles[47] = withFlags(StyleFlag::inverseBlinks, 1);
    // The memory-state icons: a channel's state 0 to 3 picks its icon.
    constexpr std::array<std::int16_t, 4> markImages{6, 7, 8, 9};
    for (std::size_t i = 0; i < markImages.size(); ++i) {
        styles[48 + i] = withImage(markImages[i], middleRight);
        styles[48 + i].selectValue = static_cast<std::int16_t>(i);
    }
    constexpr std::array<std::int16_t, 9> symbolImages{13, 13, 17, 19, 18, 3, 4, 5, 10};
    for (std::size_t i = 0; i < symbolImages.size(); ++i) {
        styles[52 + i] = withImage(symbolImages[i], bottomCentre);
        styles[52 + i].selectValue = kNoneValue;
    }
    // The speaker mark beside the audio volume, the lock icon.
    styles[61] = withImage(2, middleLeft);
    styles[62] = withImage(12, middleLeft);
    return styles;
}

// ---- Definitions ----

using StyleSet = std::array<std::uint16_t, screens::kDisplayStyles>;

constexpr StyleSet kValueSet{0, 0, 0, 0, 4, 4};  // numbers and labels: inverse under the cursor
constexpr StyleSet kTextSet{0, 0, 0, 0, 6, 6};   // texts: inverse over the value only
constexpr StyleSet kSoftkeySet{0, 1, 2, 3, 4, 4};
constexpr StyleSet kMarkedSoftkeySet{0, 1, 2, 3, 4, 5};  // active with a tick
constexpr StyleSet kGroupSoftkeySet{0, 1, 2, 3, 5, 5};
constexpr StyleSet kToggleSoftkeySet{0, 1, 2, 3, 10, 10};
constexpr StyleSet kBlinkingSet{12, 12, 12, 12, 12, 12};
// The style sets keep the table's given counts: the audio volume's speaker
// set takes the place of one inverse-under-the-cursor set, which the
// measured bandwidth's caption fills again; the display pages' other
// captions, which no grouping selects, stand plain in every display style.
constexpr StyleSet kSpeakerSet{61, 61, 61, 61, 61, 61};
constexpr StyleSet kPlainSet{0, 0, 0, 0, 0, 0};

// Flags: blink phase 1 everywhere; actions that redraw at once for every
// watched value.
constexpr std::uint8_t kBlinkPhase = 0x04;
constexpr std::uint8_t kOwnWindow = 0x08;
constexpr std::uint8_t kRedrawAtOnce = 0x10;
constexpr std::uint8_t kPrimaryWatched = 0x01;
constexpr std::uint8_t kSecondaryWatched = 0x02;
// A value wider than its field shows its beginning, cut at the field's end.
constexpr std::uint8_t kShowBeginning = 1 << 6;
// Selectors: a select parameter watched by an action, its element given in
// the definition or taken from the primary parameter's value.
constexpr std::uint8_t kSelectWatched = 1 << 6;
constexpr std::uint8_t kOwnSelectElement = 1 << 2;
constexpr std::uint8_t kValueSelectElement = 3 << 2;

// The text's baseline, as the screens place their captions: a text of the
// small font stands on the row 6 below its top (a blank row, five rows of
// capitals, the descender on the baseline). In a field of 9 rows or more
// it stands two rows above the bottom; in a lower one its 7 rows fill the
// field from the top.
constexpr std::int16_t kBottomRow = -2;
constexpr std::int16_t baselineOf(std::int16_t height) {
    return height >= 9 ? kBottomRow : static_cast<std::int16_t>(height - 1);
}
constexpr std::int16_t kRightEdge = -1;   // right-aligned text ends at the right edge
constexpr std::int16_t kLeftEdge = 1;

// Field 0: inert, no parameter and no text.
constexpr FieldDefinition placeholder() {
    return {kBlinkPhase, 0, kValueField, kNoneValue, 0, 0, 1, 1, 0, 0, kNoneValue, 0, kNoneValue, kNoneValue,
            kNoneValue, kNoneValue, 0, kNoneValue, 0, kNoneValue, {0, 1, 2, 3, 4, 5}, kNoScrolling};
}

struct Box {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

constexpr FieldDefinition placed(Box box, std::int16_t textXOffset) {
    FieldDefinition d = placeholder();
    d.x = box.x;
    d.y = box.y;
    d.width = box.width;
    d.height = box.height;
    d.textYOffset = baselineOf(box.height);
    d.textXOffset = textXOffset;
    d.styles = kValueSet;
    return d;
}

// A parameter element shown as a number through a numeric view.
constexpr FieldDefinition number(std::int16_t parameter, std::uint16_t element, std::int16_t view, Box box) {
    FieldDefinition d = placed(box, kRightEdge);
    d.flags = kBlinkPhase | kRedrawAtOnce | kPrimaryWatched;
    d.primaryParameter = parameter;
    d.elementIndex = element;
    d.textBase = kNumberOnly;
    d.defaultNumericView = view;
    return d;
}

// A parameter element shown as the screen text base + value.
constexpr FieldDefinition text(std::int16_t parameter, std::uint16_t element, std::int16_t base, Box box) {
    FieldDefinition d = number(parameter, element, kNoneValue, box);
    d.textBase = base;
    d.styles = kTextSet;
    return d;
}

// A fixed text.
constexpr FieldDefinition label(std::int16_t textNumber, Box box, std::int16_t textXOffset = kLeftEdge) {
    FieldDefinition d = placed(box, textXOffset);
    d.valueFlag = 0;
    d.textBase = textNumber;
    return d;
}

constexpr FieldDefinition centredLabel(std::int16_t textNumber, Box box) {
    return label(textNumber, box, static_cast<std::int16_t>(box.width / 2));
}

// A column of captions written by one text, a line each: its first line in
// the field's top row of seven, the next seven rows under it.
constexpr std::int16_t kFirstLineBaseline = 6;
constexpr FieldDefinition captionColumn(std::int16_t textNumber, Box box) {
    FieldDefinition d = label(textNumber, box);
    d.textYOffset = kFirstLineBaseline;
    return d;
}

// The element of `secondary` that the value of the shown parameter names.
constexpr FieldDefinition indexed(std::int16_t indexParameter, std::int16_t secondary, FieldDefinition d) {
    d.flags = static_cast<std::uint8_t>((d.flags & ~0x03) | kSecondaryWatched);
    d.primaryParameter = indexParameter;
    d.elementIndex = 0;
    d.secondaryParameter = secondary;
    return d;
}

constexpr FieldDefinition onWindow(std::int16_t window, FieldDefinition d) {
    d.window = window;
    return d;
}

// A field alone on its own window, drawn at the window's origin.
constexpr FieldDefinition ownWindow(std::int16_t window, std::int16_t width, std::int16_t height, FieldDefinition d) {
    d.flags |= kOwnWindow;
    d.window = window;
    d.x = 0;
    d.y = 0;
    d.width = width;
    d.height = height;
    d.textYOffset = baselineOf(height);
    if (d.textXOffset > 1) d.textXOffset = static_cast<std::int16_t>(width / 2);
    return d;
}

constexpr FieldDefinition styled(StyleSet styles, FieldDefinition d) {
    d.styles = styles;
    return d;
}

// Display style 1 (style 16 + value) while the select parameter's element
// has `value`; the field redraws as soon as it changes.
constexpr FieldDefinition invertedAt(std::int16_t parameter, std::uint16_t element, std::int16_t value,
                                     FieldDefinition d) {
    d.flags |= kRedrawAtOnce;
    d.selectors = kSelectWatched | kOwnSelectElement;
    d.selectParameter = parameter;
    d.selectElement = element;
    d.styles[1] = static_cast<std::uint16_t>(16 + value);
    return d;
}

// The state parameter of a grouping names the element it has selected in
// its element 2: a setting's caption inverse with it while it is selected.
constexpr std::uint16_t kSelectedElement = 2;
constexpr FieldDefinition selectedWith(std::int16_t stateParameter, std::int16_t element, FieldDefinition d) {
    return invertedAt(stateParameter, kSelectedElement, element, d);
}
constexpr std::int16_t kDigitalScanSetUpState = 200;
constexpr std::int16_t kAntennaState = 201;
constexpr std::int16_t kAudioState = 203;
constexpr std::int16_t kMeasureState = 213;

// Display style 1 is style `style` (selected by its select value) while
// the threshold named by the parameter is the knob's.
constexpr FieldDefinition selectedBy(std::int16_t parameter, std::uint16_t style, FieldDefinition d) {
    d.flags |= kRedrawAtOnce;
    d.selectors = kSelectWatched | kOwnSelectElement;
    d.selectParameter = parameter;
    d.selectElement = 0;
    d.styles[1] = style;
    return d;
}

constexpr Box kStripWindow15{0, 0, 80, 7};

// The labels of MGC, SQU and TONE (keys 6 to 8, pressed by their hard keys)
// stand in the top strip, each at the left of the 41 columns its "OFF"
// window covers, and its threshold after it, a blank of five columns or
// more between: left-aligned, so that it stands beside its own label and
// away from the next. The columns hold a label and a threshold ("TONE
// -14"), not the unit as well ("TONE -14 dBuV" takes 47 columns in the
// smallest font). MGC starts right of the demodulation list's window (to
// column 81), as its "OFF" text does, so that the list covers neither of
// them in part; SQU and TONE stand three columns further right than the
// windows' first places, so that "MGC OFF" keeps its blank to SQU.
struct StripGroup {
    Box label;
    Box value;
};
constexpr std::array<StripGroup, 3> kStripGroups{{{{82, 0, 18, 10}, {100, 1, 14, 9}},
                                                 {{118, 0, 18, 10}, {136, 1, 23, 9}},
                                                 {{160, 0, 22, 10}, {182, 1, 19, 9}}}};

class Builder {
public:
    constexpr explicit Builder(FieldDefinitionTable& table) : table_(table) {}
    constexpr void set(std::size_t field, const FieldDefinition& d) { table_[field] = d; }
    constexpr void onWindow(std::size_t field, std::int16_t window) { table_[field].window = window; }

private:
    FieldDefinitionTable& table_;
};

// The measure time runs from half a millisecond to 900 seconds: the view
// with three digits before the point and four after shows both.
constexpr std::int16_t kMeasureTimeView = 57;
// An address element: three digits, leading zeros.
constexpr std::int16_t kAddressView = 62;
// A frequency in megahertz to the kilohertz, with its unit.
constexpr std::int16_t kMegahertzView = 33;
// A frequency in megahertz to the hertz, right-aligned, the unit hidden (a
// label beside it names it).
constexpr std::int16_t kFrequencyView = 47;
// The same, left-aligned.
constexpr std::int16_t kLeftFrequencyView = 49;
// A frequency in kHz to the hertz, the unit hidden: its decimal point
// stands 18 columns left of the field's right edge, which the point and
// its three decimals fill.
constexpr std::int16_t kHiddenKilohertzView = 45;
// A span in kHz to the hertz, with its unit.
constexpr std::int16_t kRightOfPointWithoutUnit = -18;
// The modulation depth in per cent with a decimal, the phase deviation in
// radians with two, right-aligned, their units hidden.
constexpr std::int16_t kPercentView = 20;
constexpr std::int16_t kRadianView = 22;
// The screen parameter that holds the constant 1: a text field on it shows
// the text after its base, always.
constexpr std::int16_t kConstantOne = 267;
constexpr std::int16_t kBlankText = 169;
// Units in words: a level's, and a difference of two levels'.
constexpr std::int16_t kLevelUnitText = 486;
constexpr std::int16_t kDecibelText = 329;
constexpr std::int16_t kMegahertzText = 254;
// The digital scan's trace modes in words, as its keys name them: maximum
// hold (0) MAX, clear and write (1) CLRWRITE.
constexpr std::int16_t kDigitalScanTraceModeTexts = 339;
// A whole number of up to five digits, left-aligned: a test point's value
// and its limits right after their captions.
constexpr std::int16_t kLeftNumberView = 4;
// A whole number of up to five digits, right-aligned: the scans' cycle
// counts (to 1000, the endless count beyond shows as its mark) and the IF
// panorama's measure time (to 32767).
constexpr std::int16_t kFiveDigitView = 5;
// The frequency in the font of the big level, the unit hidden.
constexpr std::int16_t kBigFrequencyView = 85;
// A level in whole dBuV with its unit.
constexpr std::int16_t kLevelWithUnitView = 11;

constexpr FieldDefinition onW15(FieldDefinition d) { return ownWindow(15, kStripWindow15.width, kStripWindow15.height, d); }

// 1-17: the start-up screen: the software version, the module captions and
// the state of each module, in two columns: each state right after its
// caption (centred in its columns), clear of the other column's. The lock
// box (window 24, columns 38 to 197) covers the left column whole and the
// right one's captions, its sides cutting none of them.
constexpr std::int16_t kStateWidth = 16;
constexpr void startUpScreen(Builder& b) {
    FieldDefinition version = number(106, 0, 0, {110, 15, 100, 6});
    version.window = 0;
    version.textYOffset = 6;
    version.textXOffset = 1;
    b.set(1, version);
    struct Column {
        std::int16_t x;
        std::int16_t captionWidth;
    };
    constexpr std::array<Column, 2> columns{{{40, 50}, {122, 80}}};
    for (std::uint16_t i = 0; i < 8; ++i) {
        const auto y = static_cast<std::int16_t>(24 + (i % 4) * 7);
        const Column& column = columns[i < 4 ? 0 : 1];
        b.set(2 + i, invertedAt(8, i, 2, label(static_cast<std::int16_t>(138 + i), {column.x, y, column.captionWidth, 7})));
        b.set(10 + i, text(8, i, 148, {static_cast<std::int16_t>(column.x + column.captionWidth), y, kStateWidth, 7}));
    }
}

// 18-22: the number entry (editor 0's field and its captions) in the rows
// of window 16 above the row of its keys' labels (rows 20 to 28): the
// typed number after "EDIT" and the unit ENTER takes it in. The row under
// "EDIT" stays blank (a fixed blank text): what stood there, whether the
// knob is parked for a setting's edit, is the panel's own flag.
constexpr void numberEntry(Builder& b) {
    b.set(18, number(239, 0, 71, {40, 4, 120, 10}));
    b.set(19, label(158, {2, 2, 36, 10}));
    b.set(20, styled(kValueSet, text(kConstantOne, 0, kBlankText - 1, {2, 12, 10, 7})));
    b.set(21, label(254, {164, 4, 36, 10}));
    b.set(22, label(162, {164, 4, 36, 10}));
}

// 23-25 and 35-39: the left column (window 7, rows 11 to 53 of the
// display, its edge in column 25 and the softkey rule in its last row);
// 26-34: the top strip (window 6, its rule in row 10) with its own-window
// indicators.
//
// The boxes that open over the left column (the attenuator's list, rows 10
// to 41; the AFC's, 21 to 44; the detector's, 21 to 52; the number entry's,
// from row 34) cover each of its words whole or leave it whole, so no word
// stands across rows 20/21, 33/34, 41/42 or 44/45, and the column's words
// take five rows of seven: the attenuator above the lists of AFC and
// detector; the AFC's "ON" (while the AFC is on) and the squelch's lamp
// (while the squelch is open) under their top edge; the detector (its ink clear of
// the number entry's top: it never stands inverse) with the overload lamp,
// a blinking block that ends above that top; the measure-time lamp above
// the attenuator list's bottom; the memory state and the lock lamp under
// the AFC list's bottom.
constexpr void strips(Builder& b) {
    b.set(23, onWindow(7, invertedAt(19, 0, 1, text(18, 0, 219, {0, 0, 25, 7}))));
    b.set(24, onWindow(7, text(15, 0, 229, {0, 10, 14, 7})));
    b.set(35, onWindow(7, invertedAt(29, 0, 1, label(285, {15, 10, 9, 7}))));
    b.set(25, onWindow(7, text(28, 0, 232, {0, 17, 18, 7})));
    b.set(36, onWindow(7, styled(kBlinkingSet, label(100, {19, 17, 5, 6}))));
    b.set(37, onWindow(7, invertedAt(244, 0, 1, label(406, {0, 24, 25, 7}))));
    FieldDefinition memoryState = onWindow(7, label(100, {0, 35, 8, 7}));
    memoryState.flags |= kRedrawAtOnce;
    memoryState.selectors = kSelectWatched | kValueSelectElement;
    memoryState.primaryParameter = 37;
    memoryState.selectParameter = 38;
    memoryState.styles = {48, 49, 50, 51, 48, 48};
    b.set(38, memoryState);
    // The lock mark takes the rest of the row: its text is 16 columns wide,
    // its spacing column included.
    b.set(39, onWindow(7, invertedAt(167, 0, 1, label(176, {8, 35, 17, 7}))));

    // The bandwidth's number ends in column 39 and its unit, which the
    // strip's picture draws, starts in column 51: the bandwidth list's
    // window (to column 49) covers the number whole and leaves the unit
    // whole, the demodulation list's (from column 40) the other way round.
    b.set(26, onWindow(6, text(10, 0, 204, {0, 1, 26, 9})));
    b.set(27, onWindow(6, text(13, 0, 180, {26, 1, 14, 9})));
    b.set(28, ownWindow(11, 39, 10, text(34, 0, 176, {0, 0, 1, 1})));
    // Each threshold right of the label of its key (MGC, SQU, TONE), in
    // whole dBuV; the key's "OFF" window covers both while the function is
    // off.
    constexpr std::array<std::int16_t, 3> thresholds{12, 17, 21};
    constexpr std::int16_t kLeftLevelView = 52;
    for (std::uint16_t i = 0; i < 3; ++i) {
        b.set(29 + i, onWindow(6, selectedBy(242, static_cast<std::uint16_t>(42 + i),
                                             number(thresholds[i], 0, kLeftLevelView, kStripGroups[i].value))));
    }
    b.set(32, ownWindow(8, 41, 10, label(173, {0, 0, 1, 1})));
    b.set(33, ownWindow(9, 41, 10, label(174, {0, 0, 1, 1})));
    b.set(34, ownWindow(10, 41, 10, label(175, {0, 0, 1, 1})));
}

// 40-46 and 48-74, 180, 183, 275 and 279: the receiver display body on
// window 0, in the columns right of the left column's edge (26) and the
// rows between the top strip (0 to 10) and the softkey rule (53), around
// the status window (window 15: columns 116 to 195, rows 21 to 27):
//  - rows 12 to 18: the frequency, or the memory channel, right of the
//    small panorama's trace (columns 31 to 96, rows 12 to 43);
//  - rows 14 to 32: the tuning aid's mark (bar 4, rows 27 to 30) with its
//    caption and offset above it: over the big level in rows 14 to 20,
//    elsewhere in rows 20 to 26,
//    the level right of it while the bars or the panorama show it;
//  - the level area below: the level big in rows 28 to 33, after its
//    caption, over the level bar (bars 5 and 6, rows 40 to 43), or the
//    level bars (rows 33 to 42) with their marks under them.
// A number's text clears the row under its baseline too: a row of text
// takes seven rows.
constexpr std::int16_t kMarkRow = 44;
// The lowest row of seven that leaves the softkey rule (53) whole.
constexpr std::int16_t kLastBodyRow = 46;
// The level big: one decimal in the font of nine rows.
constexpr std::int16_t kBigLevelView = 80;
// Integer dBuV, the unit hidden: right-aligned, and centred under a mark.
constexpr std::int16_t kSmallLevelView = 12;
// The select value no switch reaches: the style it would select stays unused.
constexpr std::int16_t kNeverSelected = 24;
// A string the receiver keeps empty: a number field on it draws nothing.
constexpr std::int16_t kEmptyString = 108;
// A scale's level in whole dBuV, the unit hidden, left-aligned against the
// scale's trace.
constexpr std::int16_t kScaleView = 52;
// The dash that stands for a value the receiver does not have.
constexpr std::int16_t kNoValueMark = 151;
constexpr std::int16_t kMarkView = 8;
// A text whose glyphs fill the field's rows to its last: its baseline under
// the field (the cell's blank row under the glyphs lies below the field,
// none above it to wipe out the row over the field).
constexpr FieldDefinition baselineUnder(FieldDefinition d) {
    d.textYOffset = d.height;
    return d;
}

constexpr void displayBody(Builder& b) {
    b.set(40, number(33, 0, 47, {126, 12, 54, 7}));
    b.set(41, number(37, 0, kLeftNumberView, {154, 12, 16, 7}));
    b.set(42, number(114, 0, 61, {100, 12, 24, 7}));
    b.set(43, indexed(114, 116, number(116, 0, 0, {126, 12, 110, 7})));
    b.set(44, label(254, {182, 12, 24, 7}));
    b.set(45, onW15(text(63, 0, 245, {0, 0, 1, 1})));
    // The tuning offset, right-aligned up to the demodulation's window
    // (x 116): its eleven characters at the widest ("-75.000 KHZ", 43
    // columns), after the aid's caption (x 28 to 53) or the measured values
    // page's OFFSET; on the bandwidth measurement's page, where the status
    // window's mode name would follow it in that row, under the caption and
    // the aid's mark (rows 27 to 30), right-aligned under the caption. The
    // caption follows the aid's switch as the mode captions do, but stands
    // plain while it is on: the aid's mark runs in the row under it, which
    // an inverse caption's box would touch.
    b.set(46, number(24, 0, 44, {72, 20, 44, 7}));
    b.set(316, number(24, 0, 44, {28, 31, 44, 7}));
    FieldDefinition tuningCaption = invertedAt(31, 0, 1, label(490, {28, 20, 26, 7}));
    constexpr std::uint16_t kPlainStyle = 1;
    tuningCaption.styles[1] = kPlainStyle;
    b.set(48, tuningCaption);
    // The tuning aid over the big level: its caption (a fixed text: the one
    // the constant 1 names after its base) over the middle of the aid's
    // mark (bar 4, columns 30 to 95 as it moves, rows 27 to 29) and the
    // offset after it, in the rows above the status window (window 15 from
    // row 21), left of the frequency's digits. Each stands whole where the
    // choice lists that open over the display end: the caption right of
    // the left-hand lists (to column 51) and inside the demodulation's
    // (columns 40 to 82), the offset's ink right of it (its eleven
    // characters at the widest, "-75.000 KHZ", the first glyph's blank
    // column under the list's side).
    constexpr std::int16_t kTuningText = 490;
    b.set(315, text(kConstantOne, 0, kTuningText - 1, {54, 14, 26, 7}));
    b.set(290, number(24, 0, 44, {82, 14, 44, 7}));
    // Under the small panorama (columns 31 to 96, rows 12 to 43), which
    // takes the aid's rows: the offset after its caption, left of the
    // panorama's settings, each whole beside the choice lists as above.
    b.set(151, label(kTuningText, {54, 46, 26, 7}));
    b.set(304, number(24, 0, 44, {82, 46, 44, 7}));
    // The level's row (28 to 33) stands whole above the number entry's
    // window (from row 34), its top edge cutting none of it; the big
    // digits' two blank rows under them (their cells are not clipped to the
    // field) lie over nothing (the level bar starts in row 40). The unit
    // stands top-aligned with the big digits, its descender in row 33, its
    // cells' blank row above it under the status window.
    b.set(49, baselineUnder(number(22, 0, kBigLevelView, {124, 28, 44, 6})));
    b.set(50, baselineUnder(number(175, 0, kBigLevelView, {124, 28, 44, 6})));
    b.set(51, label(486, {170, 28, 26, 6}));
    b.set(52, label(488, {170, 28, 26, 6}));
    // The level mode's caption stands right of the choice lists that open
    // over the left of the body (the demodulation's reaches column 81) and
    // of the tuning aid's mark (to column 94), a blank column between.
    b.set(53, invertedAt(49, 0, 0, baselineUnder(label(489, {96, 28, 26, 6}))));
    // The level bars' marks (low + 10 to low + 90 in 20 dB steps, two
    // columns a dB from column 30) and the tone bars' (threshold - 16 to
    // + 16 in 4 dB steps, five columns a dB from column 36), each centred
    // under its place.
    for (std::uint16_t i = 1; i < 5; ++i) {
        b.set(58 + i, number(249, i, kMarkView, {static_cast<std::int16_t>(30 + 40 * i), kMarkRow, 40, 7}));
    }
    // The first mark stands under the left end of the bar, where the choice
    // lists that open over the left of the body end (the bandwidth's at
    // column 49, the detector's at 51): it ends against its place, under
    // the lists' sides, so that a list covers it whole.
    b.set(58, number(249, 0, kSmallLevelView, {30, kMarkRow, 20, 7}));
    for (std::uint16_t i = 0; i < 9; ++i) {
        b.set(63 + i, number(250, i, kMarkView, {static_cast<std::int16_t>(27 + 20 * i), kMarkRow, 19, 7}));
    }
    b.set(72, invertedAt(34, 0, 2, label(281, {132, 12, 20, 7})));
    // The audio volume right of the level bar (x 100 to 198) and of the
    // level's unit, after the speaker mark its style draws: the mark takes
    // the field's eleven rows, the number (at most 100) the seven of the
    // unit beside it.
    b.set(74, styled(kSpeakerSet, number(26, 0, 61, {208, 33, 28, 11})));
    // The level where the big level does not stand (the bars or the
    // panorama take the level area, or a page has other rows there): under
    // its caption right of the status window, with its unit, the level in
    // dBuV or the field strength in dBuV/m.
    constexpr std::int16_t kLevelCaptionText = 489;
    constexpr std::int16_t kFieldStrengthWithUnitView = 13;
    b.set(275, label(kLevelCaptionText, {196, 19, 24, 7}));
    b.set(279, label(kLevelCaptionText, {196, 19, 24, 7}));
    b.set(180, number(22, 0, kLevelWithUnitView, {196, 26, 43, 7}));
    b.set(183, number(175, 0, kFieldStrengthWithUnitView, {196, 26, 43, 7}));
    // The no-value mark where the field strength has no value (no antenna
    // factor at the frequency), big and small.
    b.set(109, baselineUnder(centredLabel(kNoValueMark, {150, 28, 18, 6})));
    b.set(136, centredLabel(kNoValueMark, {196, 26, 18, 7}));
}

// 75-83: the small IF panorama, which its menu (naming no window) builds
// on window 0; 84-90: the main screen's own fields.
constexpr void mainScreen(Builder& b) {
    // Right of the trace (columns 31 to 96): its level scale against it, the
    // top and the bottom of the trace's rows (read in the unit of the
    // level); the scale's third element is the level the trace grows from,
    // the bottom again, not a mark of the middle row, so that row stays
    // blank. Then, clear of the scale, the reference, the range and the span
    // one under the other, after their captions: the reference in dBuV, the
    // range below it in dB, a difference of two levels. The range's number
    // carries its caption in its view ("RNG 80"), centred in its field, and
    // its unit stands right of it. The span stands in the last row, after
    // the tuning aid's offset.
    b.set(75, invertedAt(59, 0, 1, label(492, {124, 30, 13, 7})));
    constexpr std::int16_t kRangeView = 10;
    b.set(76, invertedAt(61, 0, 1, number(55, 0, kRangeView, {120, 38, 34, 7})));
    b.set(77, invertedAt(52, 0, 0, label(494, {140, kLastBodyRow, 17, 7})));
    b.set(78, number(54, 0, kLevelWithUnitView, {142, 30, 32, 7}));
    b.set(79, label(kDecibelText, {155, 38, 14, 7}));
    b.set(80, text(52, 0, 550, {160, kLastBodyRow, 38, 7}));
    b.set(81, number(251, 0, kScaleView, {98, 37, 16, 7}));
    b.set(82, number(251, 1, kScaleView, {98, 12, 16, 7}));
    b.set(83, number(kEmptyString, 0, 0, {98, 25, 16, 7}));
    for (std::size_t field = 75; field <= 83; ++field) b.onWindow(field, 0);

    b.set(84, onW15(number(171, 0, 0, {0, 0, 1, 1})));
    // On the scale's left end, clear of the softkey rule.
    b.set(85, label(401, {28, 46, 54, 7}));
    // The last status message: most are longer than the status window,
    // which shows their beginning (the notice under the display holds the
    // whole message while it stands).
    FieldDefinition message = onW15(number(4, 0, 0, {0, 0, 1, 1}));
    message.flags |= kShowBeginning;
    b.set(88, message);
    b.set(86, onW15(number(191, 0, kMeasureTimeView, {0, 0, 1, 1})));
    b.set(87, onW15(number(169, 0, 0, {0, 0, 1, 1})));
    b.set(89, onW15(text(23, 0, 149, {0, 0, 1, 1})));
    b.set(90, onW15(text(25, 0, 149, {0, 0, 1, 1})));
}

// 91-105 and 115-122: the frequency and memory scans; 106-114: the
// suppressed ranges.
constexpr void scans(Builder& b) {
    // The frequency scan's screen: the range left of the frequency line,
    // to the kilohertz and in megahertz, its unit shown so that the tuned
    // frequency beside it reads apart, in two rows of six above the status
    // window's (21 to 27), so that its run mark or mode name stands in no
    // row of the range's values and reads apart from them; the step, the dwell and the
    // cycles under the level area (after the captions F-STEP, T_DWELL: and
    // CYCLES:). The number entry's window covers the row up to column 204:
    // the step, whose widest ("10 000.000 KHZ") needs 56 columns, stands
    // first and the cycles last, in the columns beside the window, so that
    // its side cuts none of them. The run state takes the status window.
    // The dwell is the time the scan stays on a signal (SWE:DWEL); the
    // no-signal time, the one it waits once the signal has gone
    // (SWE:HOLD:TIME), OFF while the scan does not stop on a signal.
    b.set(91, number(65, 0, kMegahertzView, {58, 11, 56, 6}));
    b.set(92, number(66, 0, kMegahertzView, {58, 17, 56, 6}));
    b.set(93, onW15(text(63, 0, 250, {0, 0, 1, 1})));
    b.set(94, number(67, 0, 44, {56, 44, 58, 7}));
    b.set(95, number(69, 0, 56, {150, 44, 26, 7}));
    // The endless count (1001) shows as its mark, the view's special text
    // for the value the receiver marks endless; a count as its digits.
    b.set(96, number(70, 0, kLeftNumberView, {205, 44, 24, 7}));
    // Its set-up page: the range and the step in a column on the left, the
    // range right-aligned up to its unit (drawn by the page's picture at
    // column 116), the step with its own; the times and the cycles on the
    // right, each after its caption (the cycles after theirs, which ends at
    // column 166); the step and the cycles under the level bar.
    b.set(97, number(65, 0, kFrequencyView, {56, 12, 56, 7}));
    b.set(98, number(66, 0, kFrequencyView, {56, 19, 56, 7}));
    b.set(99, number(67, 0, 44, {56, 44, 60, 7}));
    b.set(100, number(69, 0, 56, {176, 12, 40, 7}));
    b.set(101, number(68, 0, 56, {176, 19, 40, 7}));
    b.set(102, number(70, 0, kFiveDigitView, {172, 44, 20, 7}));

    // The memory scan's channel line: the channel after its caption, then
    // its stored frequency (to the kilohertz), bandwidth and demodulation,
    // each with its unit and no more than three characters apart from the
    // one before, read as one phrase. The frequency's and the bandwidth's
    // decimal points stand in columns 88 and 140.
    b.set(103, label(281, {28, 12, 22, 7}));
    b.set(104, number(37, 0, 61, {52, 12, 14, 7}));
    b.set(105, onW15(text(75, 0, 250, {0, 0, 1, 1})));
    b.set(115, indexed(37, 39, number(39, 0, kMegahertzView, {66, 12, 53, 7})));
    b.set(117, indexed(37, 41, number(41, 0, 44, {122, 12, 49, 7})));
    b.set(116, indexed(37, 40, text(40, 0, 204, {174, 12, 24, 7})));
    // The scan's dwell, no-signal time and cycles, which the memory page's
    // grouping edits, under the level area of the scan and of the page,
    // each after its caption (T_DWELL:, T_NOSIG:, CYCLES:): MSC:DWEL, then
    // MSC:HOLD:TIME, as on the frequency scan.
    b.set(120, number(79, 0, 56, {60, 44, 26, 7}));
    b.set(121, number(78, 0, 56, {120, 44, 26, 7}));
    b.set(122, number(80, 0, kFiveDigitView, {178, 44, 16, 7}));

    // The suppressed ranges: their count beside the page's title; the
    // index's caption, which the grouping marks while it moves the index,
    // then the start and the stop of the indexed range, each after its
    // caption, and their unit right of the column that holds the widest
    // (3000.000 000). The captions start in the column where the DEL ALL
    // confirmation's box starts, and the rows in sevens from the title so
    // that the box (from row 32) covers the stop's row whole and leaves the
    // start's whole above it.
    b.set(106, label(267, {40, 19, 24, 7}));
    b.set(73, number(71, 0, 61, {64, 19, 16, 7}));
    b.set(110, number(74, 0, 61, {160, 12, 20, 7}));
    b.set(107, label(268, {40, 26, 30, 7}));
    b.set(111, label(254, {130, 26, 13, 7}));
    b.set(108, label(269, {40, 33, 30, 7}));
    b.set(112, label(254, {130, 33, 13, 7}));
    b.set(113, indexed(71, 73, number(73, 0, kLeftFrequencyView, {72, 33, 56, 7})));
    b.set(114, indexed(71, 72, number(72, 0, kLeftFrequencyView, {72, 26, 56, 7})));
}

// 123-137: the memory page and the memory delete box.
constexpr void memoryPages(Builder& b) {
    // The channel after its caption in the frequency line; the channel's
    // stored row in three rows under it, each value after its caption (the
    // page's picture draws them and the units): frequency, demodulation and
    // antenna; bandwidth and squelch level with its state; attenuator and
    // AFC, which name themselves, and whether the squelch comes from
    // memory. The columns of the first two rows start at 28 and 120. The
    // rows (12, 21, 30 and 37) stand clear of the memory delete box's top
    // edge (row 30): the box covers the right part of the last two rows
    // whole and leaves the rows above it whole.
    b.set(123, label(281, {28, 12, 24, 7}));
    b.set(124, number(37, 0, 61, {52, 12, 24, 7}));
    b.set(125, indexed(37, 39, number(39, 0, kFrequencyView, {42, 21, 52, 7})));
    b.set(126, indexed(37, 40, text(40, 0, 204, {136, 21, 24, 7})));
    b.set(132, indexed(37, 46, number(46, 0, 61, {200, 21, 16, 7})));
    b.set(127, indexed(37, 41, number(41, 0, 44, {36, 30, 56, 7})));
    b.set(130, indexed(37, 44, number(44, 0, 50, {132, 30, 14, 7})));
    b.set(131, indexed(37, 45, text(45, 0, 222, {168, 30, 16, 7})));
    b.set(128, indexed(37, 42, text(42, 0, 288, {28, 37, 40, 7})));
    b.set(129, indexed(37, 43, text(43, 0, 291, {70, 37, 40, 7})));
    // The frequency scan's start caption (the free number 133), in the
    // place its picture leaves for it, the row of its value.
    b.set(133, label(268, {28, 11, 29, 6}));
    // Whether the squelch comes from memory, in words: ON or OFF by the
    // switch itself, whichever of the two fields the channel's stored
    // squelch state builds (a word that followed the channel's state said
    // OFF while the switch was on, and only its inverse told the truth). No
    // value of the switch reaches the style its select parameter picks.
    b.set(134, invertedAt(77, 0, kNeverSelected, text(77, 0, 222, {172, 37, 14, 7})));
    b.set(135, invertedAt(77, 0, kNeverSelected, text(77, 0, 222, {172, 37, 14, 7})));
    b.set(137, number(37, 0, 61, {60, 12, 30, 7}));
}

// 138-166: the digital scan and its set-up; 167, 168: the marker boxes.
// The digital scan's window 1 holds the graph (columns 1 to 196 from row
// 13), the status window (window 2: columns 134 to 196, rows 1 to 7) and
// the level window (window 3: columns 201 to 239, rows 31 to 39). The
// range the keys edit, a frequency to the hertz each, stands above the
// graph (start and stop, or centre and span by the key function); right of
// the graph, under the knob's mode (window 11, which the scan's window
// leaves uncovered), the graph's level scale: the levels at its top and its
// bottom, as the trace is drawn between them, each with its unit beside it
// (dBuV, or dB while the graph shows the difference from the trace it held,
// centred on 0). The scan's speed, cycles and resolution stand on its
// set-up page: the field that showed the resolution here (156) keeps its
// place in the screen's list blank, beside the scale.
struct ColumnValue {
    std::size_t field;
    std::int16_t parameter;
    std::int16_t view;
    Box box;
};
constexpr std::array<ColumnValue, 4> kDigitalScanValues{{{138, 81, 47, {2, 1, 54, 7}},
                                                          {139, 82, 47, {58, 1, 54, 7}},
                                                          {140, 83, 47, {2, 1, 54, 7}},
                                                          {141, 84, 47, {58, 1, 54, 7}}}};
// The scale the trace is drawn on: element 0 its bottom, 1 its top.
constexpr std::int16_t kDigitalScanScale = 235;
constexpr Box kScaleTopUnit{215, 10, 24, 7};
constexpr Box kScaleBottomUnit{215, 44, 24, 7};
constexpr void digitalScan(Builder& b) {
    for (const ColumnValue& value : kDigitalScanValues) b.set(value.field, number(value.parameter, 0, value.view, value.box));
    b.set(142, number(kDigitalScanScale, 1, kSmallLevelView, {197, 10, 16, 7}));
    b.set(143, number(kDigitalScanScale, 0, kSmallLevelView, {197, 44, 16, 7}));
    // The scale's unit words, two for the levels and two for the
    // differences (fields that no other screen needs: 57, 306 and 308).
    b.set(145, text(kConstantOne, 0, kLevelUnitText - 1, kScaleTopUnit));
    b.set(57, label(kLevelUnitText, kScaleBottomUnit));
    b.set(306, styled(kTextSet, label(kDecibelText, kScaleTopUnit)));
    b.set(308, styled(kTextSet, label(kDecibelText, kScaleBottomUnit)));
    b.set(146, ownWindow(2, 63, 7, text(97, 0, kDigitalScanTraceModeTexts, {0, 0, 1, 1})));
    // The grouping's element of the marker: the frequency the marker stands
    // on, which the knob moves while it is selected.
    b.set(147, ownWindow(2, 63, 7, number(33, 0, kMegahertzView, {0, 0, 1, 1})));
    b.set(148, ownWindow(2, 63, 7, number(87, 0, 50, {0, 0, 1, 1})));
    b.set(150, ownWindow(2, 63, 7, text(89, 0, 219, {0, 0, 1, 1})));
    // Blank in the place of the resolution's mark: its select parameter
    // (0 or 1) never reaches the value that would invert it.
    b.set(156, invertedAt(90, 0, kNeverSelected, label(100, {228, 17, 11, 7})));

    // The level window: the level in dBuV with its unit, the field
    // strength or, where the receiver has none, "?" (the field strength
    // status's text for 0), the frequency offset while the tuning aid is
    // on. The window's 39 columns hold the field strength at its lowest
    // ("-140") but not with its unit ("-140dBuV/m" takes 42): its unit
    // stands over the window, in the row the column's speed and levels
    // leave free under them. The offset to the hertz with its unit
    // ("-75.000 KHZ", 43 columns) does not fit either: the window shows it
    // to the 100 Hz, with its unit ("-75.0 KHZ", 34).
    constexpr std::int16_t kLevelWithUnit = 11;
    constexpr std::int16_t kFieldStrengthStatus = 176;
    constexpr std::int16_t kUnknownStateTexts = 148;
    constexpr std::int16_t kFieldStrengthUnit = 488;
    b.set(152, ownWindow(3, 39, 9, number(22, 0, kLevelWithUnit, {0, 0, 1, 1})));
    b.set(153, ownWindow(3, 39, 9, number(175, 0, kSmallLevelView, {0, 0, 1, 1})));
    constexpr std::int16_t kTenthKilohertzView = 17;
    b.set(154, ownWindow(3, 39, 9, number(24, 0, kTenthKilohertzView, {0, 0, 1, 1})));
    b.set(149, ownWindow(3, 39, 9, text(kFieldStrengthStatus, 0, kUnknownStateTexts, {0, 0, 1, 1})));
    b.set(286, label(kFieldStrengthUnit, {214, 24, 25, 7}));
    b.set(157, invertedAt(92, 0, 1, label(254, {114, 1, 18, 7})));

    // The set-up page: each setting right after its caption (the averaging's
    // after "MODE:" in the page's picture), the levels with their unit; a
    // caption inverse with its setting while the grouping has it selected
    // (element 2 of the grouping's state parameter names the element).
    b.set(158, number(95, 0, kLeftNumberView, {62, 11, 30, 7}));
    b.set(159, text(96, 0, 331, {82, 18, 50, 7}));
    b.set(160, number(93, 0, kLevelWithUnitView, {70, 25, 34, 7}));
    b.set(161, number(94, 0, kLevelWithUnitView, {92, 32, 34, 7}));
    b.set(162, text(97, 0, kDigitalScanTraceModeTexts, {54, 39, 40, 7}));
    b.set(164, selectedWith(kDigitalScanSetUpState, 0, label(325, {28, 11, 32, 7})));
    b.set(163, selectedWith(kDigitalScanSetUpState, 1, label(323, {28, 18, 54, 7})));
    b.set(165, selectedWith(kDigitalScanSetUpState, 2, label(326, {28, 25, 42, 7})));
    b.set(166, selectedWith(kDigitalScanSetUpState, 3, label(327, {28, 32, 62, 7})));
    // The level window's caption above it, left of the resolution's mark (a
    // fixed text: the one the constant 1 names after its base): "LEVEL"
    // under the scale's top, over the field strength's unit, or "TUNING"
    // right over the tuning aid's offset while the window shows it; on the
    // set-up page too, where the window ends the display limits' row.
    constexpr std::int16_t kLevelCaption = 489;
    b.set(270, text(kConstantOne, 0, kLevelCaption - 1, {201, 17, 26, 7}));
    b.set(144, text(kConstantOne, 0, kLevelCaption, {201, 24, 26, 7}));

    // The marker boxes the marker action moves with the marker: the level
    // difference of the trace at the marker's column, a number on the graph
    // read in the unit its scale names (dB), or the tuned frequency the
    // marker stands on, to the kilohertz with its unit.
    b.set(167, onWindow(4, indexed(86, 85, number(85, 0, kSmallLevelView, {0, 0, 47, 9}))));
    b.set(168, onWindow(5, number(33, 0, kMegahertzView, {0, 0, 59, 9})));

}

// The antenna name while it is edited, over the page's name field (170),
// its text on the same baseline; one row taller, so that the edit cursor,
// an underline below the text, stays inside the field and goes with it.
constexpr std::int16_t kAntennaNames = 112;
constexpr FieldDefinition editedName() {
    FieldDefinition d = onWindow(0, number(252, 0, 0, {kAntennaNames, 12, 82, 8}));
    d.textYOffset = baselineOf(7);
    return d;
}

// 169-202: the receiver configuration pages (antenna, RF mode, AF,
// measure, system). The antenna page keeps the rows of the big level bar
// free (40 to 43) and the columns of the level under its caption (196 to
// 238, rows 19 to 32): the antenna and the AUX output above the bar, the
// AUX output's row two rows under the antenna's name, whose edit cursor
// stands in the first of them (see editedName), the HF input below, with
// the HF tuner's upper frequency in kHz to the hertz and its unit. Each
// value stands right after its caption, the caption's inverse box (while
// the grouping has its setting selected) a column short of it. On the
// settings pages of the configuration a caption stands inverse with its
// setting while the grouping has that selected.
constexpr std::int16_t kAuxRow = 21;
constexpr std::int16_t kAntennaValues = 92;
constexpr void configurationPages(Builder& b) {
    b.set(169, number(99, 0, 61, {kAntennaValues, 12, 16, 7}));
    b.set(170, indexed(99, 98, number(98, 0, 0, {kAntennaNames, 12, 82, 7})));
    b.set(171, number(145, 0, 61, {kAntennaValues, kAuxRow, 16, 7}));
    b.set(172, text(146, 0, 354, {kAntennaNames, kAuxRow, 80, 7}));
    b.set(173, text(178, 0, 219, {kAntennaValues, 46, 18, 7}));
    b.set(174, number(179, 0, 44, {kAntennaNames, 46, 70, 7}));
    b.set(175, selectedWith(kAntennaState, 0, label(348, {28, 12, 63, 7})));
    b.set(176, selectedWith(kAntennaState, 2, label(350, {28, kAuxRow, 63, 7})));
    b.set(177, selectedWith(kAntennaState, 4, label(351, {28, 46, 63, 7})));

    b.set(178, label(396, {28, 12, 60, 7}));
    b.set(179, text(101, 0, 397, {90, 12, 100, 7}));
    // The audio offset and the balance under the AF page's tone control,
    // in the grouping's order; the three numbers right-aligned in a column
    // right after the longest of their captions (BALANCE:, to column 61).
    b.set(181, number(104, 0, 61, {64, 33, 22, 7}));
    b.set(182, number(105, 0, 61, {64, 26, 22, 7}));

    // The captions' inverse boxes end a column short of the values.
    b.set(184, selectedWith(kAudioState, 0, label(417, {28, 12, 35, 7})));
    b.set(185, text(102, 0, 424, {64, 12, 60, 7}));
    b.set(186, selectedWith(kAudioState, 1, label(418, {28, 19, 35, 7})));
    b.set(187, number(103, 0, 61, {64, 19, 22, 7}));
    b.set(188, selectedWith(kAudioState, 2, label(419, {28, 26, 35, 7})));

    // The measure grouping, which the measure page and the bandwidth
    // measurement's page share: the measure time and mode in the top row
    // left of the frequency line, the bandwidth measurement in the bottom
    // row, clear of the tuning aid, the status window, the level readout
    // and the level bar between them.
    b.set(189, selectedWith(kMeasureState, 0, label(406, {28, 12, 21, 7})));
    b.set(190, number(191, 0, kMeasureTimeView, {50, 12, 38, 7}));
    b.set(191, text(192, 0, 411, {88, 12, 34, 7}));
    b.set(192, label(403, {28, kLastBodyRow, 58, 7}));
    b.set(193, text(182, 0, 373, {86, kLastBodyRow, 22, 7}));
    b.set(195, number(184, 0, 50, {108, kLastBodyRow, 16, 7}));
    // The measured bandwidth ends in column 204, so that the number entry's
    // window, which a typed measure time opens, covers it whole.
    b.set(196, number(183, 0, 66, {126, kLastBodyRow, 18, 7}));
    b.set(197, number(180, 0, 44, {144, kLastBodyRow, 60, 7}));

    // The system page: the software versions one under the other (the last
    // takes the free number 118), then the serial number, a row of the body
    // each.
    for (std::uint16_t i = 0; i < 4; ++i) {
        b.set(198 + i, number(106, i, 0, {110, static_cast<std::int16_t>(11 + 7 * i), 100, 7}));
    }
    b.set(118, number(106, 4, 0, {110, 39, 100, 7}));
    b.set(202, number(107, 0, 0, {110, 46, 100, 7}));
}

// 203-242: the diagnostics grid and its test point line; 243-260: the test
// page and the test-running box. The grid's six rows and the test point
// line under them fill the page: a cell holds the capitals of its label and
// leaves the row under them, where a descender would stand, to the gap
// between the rows. The test page's module states stand in the row under
// the level readout, each right-aligned under the first columns of its
// caption (which the page's picture draws in the row above): the states
// of the module types (the elements of the module states) DC converter,
// processor, front end, preselector, IF section, serial interface, DSP IF
// section and panorama down-converter.
constexpr std::array<std::uint16_t, 8> kTestedModules{12, 10, 14, 15, 2, 17, 18, 19};
constexpr void testPages(Builder& b) {
    for (std::uint16_t i = 0; i < 36; ++i) {
        const auto x = static_cast<std::int16_t>(28 + 35 * (i % 6));
        const auto y = static_cast<std::int16_t>(11 + 6 * (i / 6));
        FieldDefinition cell = number(123, i, 0, {x, y, 35, 5});
        cell.textYOffset = 5;
        b.set(203 + i, cell);
    }
    // The test point line: the test point and its limits, each after its
    // caption (the free numbers 155 and 119 serve for the upper one's
    // caption, inverse while a long test runs, and value).
    b.set(239, label(466, {28, 46, 44, 7}));
    b.set(240, number(118, 0, kLeftNumberView, {72, 46, 24, 7}));
    b.set(241, label(467, {100, 46, 16, 7}));
    b.set(242, number(119, 0, kLeftNumberView, {118, 46, 24, 7}));
    b.set(155, invertedAt(27, 0, 1, label(468, {146, 46, 16, 7})));
    b.set(119, number(119, 1, kLeftNumberView, {164, 46, 24, 7}));

    b.set(243, onW15(number(117, 0, 0, {0, 0, 1, 1})));
    b.set(244, onW15(number(121, 0, 64, {0, 0, 1, 1})));
    for (std::uint16_t i = 0; i < kTestedModules.size(); ++i) {
        const auto x = static_cast<std::int16_t>(31 + 26 * i);
        const std::uint16_t type = kTestedModules[i];
        b.set(245 + i, invertedAt(8, type, 2, text(8, type, 148, {x, 46, kStateWidth, 7})));
    }
    for (std::uint16_t i = 0; i < 4; ++i) {
        b.set(253 + i, onW15(invertedAt(8, static_cast<std::uint16_t>(8 + i), 2,
                                        text(8, static_cast<std::uint16_t>(8 + i), 148, {0, 0, 1, 1}))));
    }
    // The test-running box (31 rows, framed): the blinking title, the
    // group and the step in rows of seven inside the frame. The last row
    // stays blank: the value the step measures is a bare count without a
    // unit or limits beside it, which the diagnostics page shows with its
    // limits.
    b.set(257, onWindow(14, styled(kBlinkingSet, centredLabel(179, {2, 2, 66, 7}))));
    b.set(258, onWindow(14, number(117, 0, 0, {2, 9, 66, 7})));
    b.set(259, onWindow(14, number(122, 0, 0, {2, 16, 66, 7})));
    b.set(260, onWindow(14, number(kEmptyString, 0, 0, {2, 23, 66, 7})));
}

// 55, 56, 261-270, 275-280 and 288-293: the two display pages; 281-285:
// the password box and the protection page.
constexpr void displayPages(Builder& b) {
    // The measured bandwidth stands under the level readout, where the
    // bandwidth measurement's page leaves it room, after its caption; while
    // the receiver has no value for it, the dashes of a value in kHz stand
    // in the place of its digits (the text of its state 0, no value; the
    // menus show the field in no other state).
    constexpr std::int16_t kNoBandwidth = 372;
    b.set(56, label(391, {99, 39, 21, 7}));
    b.set(261, number(180, 0, 44, {120, 39, 60, 7}));
    b.set(262, text(181, 0, kNoBandwidth, {120, 39, 40, 7}));
    constexpr std::int16_t kMeasuredValueCaptions = 146;
    constexpr std::int16_t kModulationUnits = 430;
    constexpr std::int16_t kIfPanoramaCaptions = 484;
    // The offset and the modulation's values one under the other from the
    // top, right of the tuning aid's bar (x 32 to 92), each in the row of
    // its caption in the column that one text of four lines writes, with
    // its unit: the offset's its view writes, the others' (%, KHZ, RAD) a
    // column of units that one text writes right of them (a fixed text: the
    // one the constant 1 names after its base).
    b.set(55, styled(kPlainSet, captionColumn(kMeasuredValueCaptions, {120, 12, 46, 28})));
    b.set(278, number(24, 0, 44, {168, 12, 50, 7}));
    b.set(263, number(185, 0, kPercentView, {168, 19, 36, 7}));
    b.set(265, number(187, 0, kHiddenKilohertzView, {166, 26, 38, 7}));
    b.set(267, number(189, 0, kRadianView, {168, 33, 36, 7}));
    FieldDefinition units = text(kConstantOne, 0, kModulationUnits - 1, {206, 19, 14, 21});
    units.textYOffset = kFirstLineBaseline;
    b.set(266, units);

    // The tuning offset on the receiver display's settings page, after the
    // aid's state in its row (see setUpPages).
    b.set(269, styled(kTextSet, number(24, 0, 44, {100, 19, 44, 7})));
    // The big frequency across the top of the body in the font of the big
    // level, its cells in rows 11 to 29, which leaves the rows under it to
    // the level mode's caption, the level's caption and the level, one
    // under the other left of the level bar, the level under its caption's
    // columns.
    b.set(276, number(33, 0, kBigFrequencyView, {28, 11, 194, 19}));
    // Its unit in the small font, on the number's baseline, right after it
    // (a fixed text: the one the constant 1 names after its base).
    b.set(268, text(kConstantOne, 0, kMegahertzText - 1, {224, 23, 15, 7}));
    b.set(277, number(22, 0, kLevelWithUnitView, {28, kLastBodyRow, 44, 7}));
    b.set(280, label(390, {28, 39, 30, 7}));
    // The IF panorama's settings right of its trace and its squelch mark (up
    // to x 165), a row each from the one under the top strip: the captions
    // in a column that one text of six lines writes (bandwidth, span,
    // reference, range, averaging, its measure time), each value after its
    // caption with its unit; the span by its step's text, which holds the
    // unit.
    b.set(288, captionColumn(kIfPanoramaCaptions, {168, 11, 22, 42}));
    b.set(289, number(14, 0, 44, {190, 11, 48, 7}));
    b.set(264, text(52, 0, 550, {196, 18, 42, 7}));
    // The reference and the range with their units in a column of their
    // own: dBuV for the reference level, dB for the range below it, a
    // difference of two levels (fields 310 and 314, which no other screen
    // needs, hold the units).
    b.set(291, number(54, 0, kSmallLevelView, {196, 25, 20, 7}));
    b.set(310, text(kConstantOne, 0, kLevelUnitText - 1, {219, 25, 20, 7}));
    b.set(292, number(55, 0, kSmallLevelView, {196, 32, 20, 7}));
    b.set(314, text(kConstantOne, 0, kDecibelText - 1, {219, 32, 20, 7}));
    b.set(293, text(56, 0, 413, {190, 39, 48, 7}));
    b.set(303, number(57, 0, kFiveDigitView, {190, 46, 48, 7}));

    // The password box: the step's prompt over the box's captions, the
    // entry under them.
    b.set(281, onWindow(24, number(245, 0, 1, {20, 28, 120, 9})));
    b.set(282, onWindow(24, text(246, 0, 445, {4, 2, 150, 8})));
    // The protection's state after its caption: ON (284) or OFF (285), as
    // the PROTECT page's list shows the one or the other; in the columns of
    // the password box, which covers them whole.
    b.set(283, label(444, {40, 12, 80, 7}));
    b.set(284, text(109, 0, 222, {122, 12, 30, 7}));
    b.set(285, text(109, 0, 219, {122, 12, 30, 7}));
}

// 54 and 294-323: the display set-up pages; 324-330: the set-up screen; 331-360:
// its pages (keys, message, reference, power, AUX, remote).
constexpr void setUpPages(Builder& b) {
    // A switch that no page shows, a number whose view is handed the text
    // base and shows the text its value selects (it keeps the kinds of
    // fields counted: the one such field; the frequency scan's cycles,
    // which was it, showed its count as the text the count selected).
    FieldDefinition aSwitch = styled(kTextSet, number(90, 0, kLeftNumberView, {150, 40, 40, 7}));
    aSwitch.textBase = 219;
    b.set(319, aSwitch);
    // The receiver display's page: its values in a column right after the
    // longest of their captions (which end at column 77), its rows clear of
    // the level bar (rows 40 to 43) under them; while the tuning aid is on,
    // its offset after the aid's state ("TUNING AID: ON -1.500 KHZ"). The
    // number entry (from row 34) covers the switch-off row whole. The low
    // bar limit of the level bars' page with its unit right after its
    // caption.
    // The frequency page: the knob's progression in use in the bottom row,
    // right of the level; the two it keeps for the other demodulation
    // group (CW and SSB, the others) in the row under the big frequency,
    // above the level bar; each after its caption.
    b.set(294, text(134, 0, 504, {84, 26, 34, 7}));
    b.set(296, text(135, 0, 511, {84, 33, 34, 7}));
    b.set(298, text(125, 0, 583, {204, kLastBodyRow, 34, 7}));
    b.set(300, text(126, 0, 583, {94, 32, 30, 7}));
    b.set(302, text(127, 0, 583, {204, 32, 34, 7}));
    b.set(295, text(49, 0, 519, {84, 12, 39, 7}));
    b.set(297, text(31, 0, 219, {84, 19, 14, 7}));
    b.set(299, number(51, 0, kLevelWithUnitView, {100, 26, 34, 7}));
    // The IF panorama's page, right of the small panorama's scale (x 98 to
    // 113) and a column clear of it: the averaging after its caption (at
    // column 124 in the page's picture), and under them, while it averages,
    // its measure time after its own (a number without a unit, as the
    // parameter has none).
    b.set(301, text(56, 0, 413, {176, 12, 34, 7}));

    b.set(54, styled(kPlainSet, label(406, {124, 20, 21, 7})));
    b.set(305, number(57, 0, kFiveDigitView, {146, 20, 26, 7}));
    // The level bars' display mode right after its caption (to column 81).
    b.set(307, text(50, 0, 522, {86, 12, 30, 7}));
    // The measure time closes the settings pages that show it, right after
    // their caption "MEASURE TIME:" (columns 28 to 80).
    b.set(309, number(191, 0, kMeasureTimeView, {84, kLastBodyRow, 40, 7}));
    // The tone page's values as the AF page's: a column right after the
    // longest caption (SPEAKER:, to column 61).
    b.set(311, number(103, 0, 61, {64, 12, 22, 7}));
    b.set(312, text(102, 0, 424, {64, 19, 40, 7}));
    b.set(313, number(104, 0, 61, {64, 26, 22, 7}));
    b.set(317, number(183, 0, kPercentView, {150, 26, 40, 7}));
    b.set(318, number(180, 0, 44, {150, 33, 60, 7}));
    // The measured values page: the measured values left, each after its
    // caption and before its unit, which the page's picture draws in one
    // column whether the value stands or not; the measure mode and the beta
    // share right, each after its caption.
    b.set(320, text(192, 0, 411, {150, 12, 50, 7}));
    b.set(321, number(185, 0, kPercentView, {68, 12, 30, 7}));
    b.set(322, number(187, 0, kHiddenKilohertzView, {64, 32, 36, 7}));
    b.set(323, number(189, 0, kRadianView, {68, 39, 30, 7}));

    // The set-up overview in the two rows above the softkey rule (53), under
    // the level readout (rows 34 to 39). The CPU speed (right-aligned, as
    // its texts are, five columns after its caption and far from the
    // reference's), the reference, the battery's charge (with its unit,
    // which the screen's picture draws at column 104) and time, each right
    // after its caption.
    b.set(324, baselineUnder(label(622, {28, 40, 42, 6})));
    b.set(325, baselineUnder(text(133, 0, 630, {70, 40, 20, 6})));
    // The reference ends in column 183, under the number entry's window
    // when a typed number opens it.
    b.set(326, baselineUnder(label(639, {108, 40, 40, 6})));
    b.set(327, baselineUnder(text(144, 0, 640, {148, 40, 36, 6})));
    b.set(328, label(623, {28, 46, 48, 7}));
    b.set(329, number(137, 0, kPercentView, {76, 46, 26, 7}));
    b.set(330, number(138, 0, 63, {112, 46, 40, 7}));

    // A page's values right after their captions, each row's value within
    // a few characters of its caption, in rows of seven: the first under
    // the page's name in row 12 (beside the frequency the pages show at
    // the right of that row), the others from row 28, under the status
    // window (window 15: columns 116 to 195, rows 21 to 27), so that no
    // value stands in its rows with its mode name after it. The remote
    // pages' settings start in row 32 (the baud rate, IEC address or
    // LAN address first), so that the "APPLY CHANGES?" box (from row 32
    // and column 40) covers them whole, the dark cells of a selected one
    // too; a serial port's parity and handshake share the last row, the
    // LAN port follows the address.
    struct Value {
        std::size_t field;
        std::int16_t parameter;
        std::int16_t base;  // a text's first screen text, or a number's view
        Box box;
    };
    // The message page's display time and beep right after their captions,
    // clear of the caption under them. Some rows hold two values: the
    // message page's user warnings and component failures, each after its
    // caption (the second's at column 124); the power page's battery charge
    // (before "% CHARGED", which the page's picture draws at column 88) and
    // state; the serial frame's data bits and stop bits, each before its
    // unit (BIT ending in column 89, STOP in 118).
    // The remote page (347 to 360) shows the edit copies its groupings
    // change (screen parameters 253 to 265), not the settings themselves.
    constexpr std::array<Value, 17> choices{{{331, 125, 583, {78, 12, 23, 7}}, {333, 131, 593, {66, 35, 70, 7}},
                                              {334, 132, 600, {58, 42, 74, 7}}, {335, 140, 612, {102, 28, 90, 7}},
                                              {336, 141, 619, {88, 35, 30, 7}}, {337, 142, 219, {84, 42, 36, 7}},
                                              {338, 143, 219, {196, 42, 43, 7}}, {339, 144, 640, {67, 12, 35, 7}},
                                              {340, 133, 630, {70, 12, 20, 7}}, {341, 136, 632, {132, 28, 60, 7}},
                                              {344, 139, 636, {58, 42, 60, 7}}, {346, 146, 354, {50, 35, 60, 7}},
                                              {347, 253, 691, {78, 32, 24, 7}}, {348, 254, 713, {66, 39, 8, 7}},
                                              {349, 255, 715, {90, 39, 10, 7}}, {350, 256, 717, {70, 46, 18, 7}},
                                              {356, 261, 723, {62, 39, 46, 7}}}};
    for (const Value& choice : choices) b.set(choice.field, text(choice.parameter, 0, choice.base, choice.box));
    b.set(351, text(257, 0, 720, {150, 46, 34, 7}));
    // The knob's increment (332) in kHz, as the frequency scan's step: every
    // step up to the largest, 500 MHz, to the hertz, its unit in the page's
    // picture right of it.
    constexpr std::array<Value, 8> values{{{332, 128, 42, {74, 28, 43, 7}}, {342, 137, kPercentView, {66, 28, 20, 7}},
                                           {343, 138, 63, {86, 35, 40, 7}}, {345, 145, 61, {58, 28, 15, 7}},
                                           {352, 152, 61, {130, 40, 109, 7}}, {354, 259, 5, {62, 46, 20, 7}},
                                           {355, 260, 61, {74, 32, 14, 7}}, {358, 263, 5, {188, 32, 20, 7}}}};
    for (const Value& value : values) b.set(value.field, number(value.parameter, 0, value.base, value.box));
    // The addresses (PPP; LAN address, subnet mask, gateway) whole, their
    // elements three digits each and dotted, as the remote commands print
    // them.
    constexpr std::array<Value, 4> addresses{{{353, 258, kAddressView, {86, 39, 62, 7}},
                                              {357, 262, kAddressView, {86, 32, 62, 7}},
                                              {359, 264, kAddressView, {86, 39, 62, 7}},
                                              {360, 265, kAddressView, {86, 46, 62, 7}}}};
    for (const Value& address : addresses) {
        b.set(address.field, number(address.parameter, screens::kAllElements, address.base, address.box));
    }
    // Each remote interface page names the element its grouping has
    // selected (element 2 of the grouping's state parameter), which tells
    // which of an address's four elements is edited. The name takes the
    // place of the sixth softkey's label, which the page leaves free, inside
    // the separator on its left.
    struct ElementName {
        std::size_t field;
        std::int16_t stateParameter;
        std::int16_t firstName;
    };
    constexpr std::array<ElementName, 4> names{{{271, 218, 665}, {272, 219, 672}, {273, 220, 670}, {274, 221, 678}}};
    for (const ElementName& name : names) {
        b.set(name.field, text(name.stateParameter, 2, name.firstName, {201, 54, 39, 10}));
    }
}

// 361-374: the keyboard-lock line and the remote screen.
constexpr void remoteScreens(Builder& b) {
    b.set(361, number(169, 0, 0, {100, 1, 138, 8}));
    b.set(362, label(176, {2, 1, 40, 8}));
    b.set(363, number(171, 0, 0, {100, 1, 138, 8}));
    b.set(364, label(732, {2, 12, 100, 7}));
    b.set(365, text(174, 0, 222, {104, 12, 60, 7}));
    // Each value right after its caption: the baud rate, the IEC address
    // and the LAN address left-aligned or right-aligned in a field that
    // starts or ends a few columns from it.
    b.set(366, label(647, {2, 20, 38, 7}));
    b.set(367, text(147, 0, 702, {40, 20, 30, 7}));
    b.set(368, label(653, {2, 28, 32, 7}));
    b.set(369, number(156, 0, 61, {34, 28, 14, 7}));
    b.set(370, label(656, {2, 36, 46, 7}));
    b.set(371, number(158, screens::kAllElements, kAddressView, {48, 36, 62, 7}));
    // The LAN port in the row the serial links' baud rate takes, which the
    // LAN screen leaves free: right after its caption.
    b.set(372, number(159, 0, 5, {24, 20, 20, 7}));
    b.set(373, label(655, {2, 20, 22, 7}));
    // The serial parity after the baud rate, named in its own text.
    b.set(374, text(150, 0, 459, {76, 20, 60, 7}));
}

// 375-404: the items of the five choice lists, inside the frames their
// pictures draw round their windows, in rows of 7 as the font's capitals
// take them. An item is inverse while the list's parameter has its value.
// The bandwidth's and the demodulation's windows reach down into the
// softkey row (to row 61), where a notice at the foot of the display (from
// row 54) stands over them: their items end above it, so that a refusal a
// step raises leaves the list whole.
constexpr void choiceLists(Builder& b) {
    constexpr std::int16_t kRow = 7;
    // Bandwidths in two columns of six in window 17 (50 by 62), under the
    // title row ("BW" and the unit, KHZ) its picture draws.
    for (std::int16_t v = 0; v < 12; ++v) {
        const auto x = static_cast<std::int16_t>(1 + (v / 6) * 24);
        const auto y = static_cast<std::int16_t>(9 + (v % 6) * kRow);
        b.set(static_cast<std::size_t>(375 + v), invertedAt(13, 0, v, centredLabel(static_cast<std::int16_t>(180 + v), {x, y, 24, kRow})));
    }
    // Demodulations in window 18 (42 by 62).
    for (std::int16_t v = 0; v < 7; ++v) {
        b.set(static_cast<std::size_t>(387 + v),
              invertedAt(10, 0, v, centredLabel(static_cast<std::int16_t>(211 + v), {1, static_cast<std::int16_t>(1 + kRow * v), 40, kRow})));
    }
    // Attenuator, AFC and detector under their titles in windows 19 to 21
    // (52 wide).
    struct List {
        std::size_t firstField;
        std::int16_t title;
        std::int16_t parameter;
        std::int16_t firstItem;
        std::int16_t items;
    };
    constexpr std::array<List, 3> lists{{{394, 218, 18, 222, 3}, {398, 227, 15, 229, 2}, {401, 231, 28, 235, 3}}};
    for (const List& list : lists) {
        b.set(list.firstField, label(list.title, {1, 1, 50, 7}));
        for (std::int16_t v = 0; v < list.items; ++v) {
            b.set(list.firstField + 1 + static_cast<std::size_t>(v),
                  invertedAt(list.parameter, 0, v,
                             centredLabel(static_cast<std::int16_t>(list.firstItem + v), {1, static_cast<std::int16_t>(8 + kRow * v), 50, kRow})));
        }
    }
}

// The text of each softkey's label (0: a label that changes with a
// parameter, given below).
constexpr std::array<std::int16_t, 105> kSoftkeyTexts{
    0,   159, 160, 161, 162, 163, 108, 109, 110, 166,  // 0-9
    kBlankText, 245, 246, 247, 248, 249, 238, 274, 266, 264,  // 10-19 (10: see softkeyLabelPlace)
    265, 277, 278, 280, 245, 246, 247, 249, 293, 279,  // 20-29
    299, 300, 301, 0,   0,   0,   0,   309, 339, 340,  // 30-39
    239, 240, 241, 242, 243, 265, 244, 341, 343, 344,  // 40-49
    345, 346, 347, 360, 361, 357, 358, 359, 426, 427,  // 50-59
    411, 412, 0,   429, 431, 442, 443, 277, 278, 464,  // 60-69
    465, 475, 476, 477, 478, 480, 479, 0,   529, 541,  // 70-79
    542, 543, 544, 532, 481, 482, 483, 480, 408, 567,  // 80-89
    568, 569, 570, 571, 572, 610, 611, 642, 629, 645,  // 90-99
    726, 727, 728, 730, 731};                          // 100-104

struct ToggleLabel {
    std::size_t key;
    std::int16_t parameter;
    std::int16_t base;
    std::int16_t textX;  // where its texts start in the 39 columns of the box
};
// The labels that show which of two settings is on. Most are written
// around the box's middle; ZOOM/DIFF's run two columns left of it, and
// NUMERIC/SYMBOLIC/IF PAN are the settings page's left-aligned texts.
constexpr std::array<ToggleLabel, 6> kToggleLabels{
    {{33, 89, 304, 20}, {34, 88, 302, 18}, {35, 92, 310, 20}, {36, 90, 306, 20}, {62, 182, 404, 19}, {77, 49, 519, 4}}};

constexpr StyleSet softkeyStyles(std::size_t key) {
    if ((key >= 11 && key <= 13) || (key >= 24 && key <= 26)) return kGroupSoftkeySet;
    if (key == 33 || key == 34) return kToggleSoftkeySet;
    const bool marked = (key >= 1 && key <= 10) || (key >= 14 && key <= 23) || (key >= 27 && key <= 32) || key == 35 ||
                        key == 36 || (key >= 40 && key <= 47);
    return marked ? kMarkedSoftkeySet : kSoftkeySet;
}

// The softkey position (SK1 to SK6 as 0 to 5) at which each key is pressed
// on the first page that shows it.
constexpr std::array<std::uint8_t, 105> kSoftkeyPositions{
    0, 0, 1, 2, 1, 2, 0, 0, 0, 3, 5, 1, 2, 3, 4, 5, 0, 1, 3, 1,  // 0-19
    2, 1, 2, 4, 1, 2, 3, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 3, 5,  // 20-39
    0, 1, 2, 3, 4, 3, 5, 0, 1, 2, 3, 4, 5, 0, 2, 0, 1, 2, 0, 1,  // 40-59
    0, 1, 2, 0, 1, 0, 1, 1, 2, 0, 1, 0, 1, 2, 3, 4, 5, 0, 1, 0,  // 60-79
    1, 2, 3, 0, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4, 5, 0, 1, 0, 0, 1,  // 80-99
    3, 4, 2, 1, 2};                                              // 100-104

// A label box leaves the column of the separator on its left to the common
// frame, which the label's background would otherwise wipe out.
struct LabelPlace {
    std::int16_t window;  // -6: the window of the menu that builds the key
    Box box;
};
constexpr std::size_t kEscapeKey = 10;
constexpr LabelPlace softkeyLabelPlace(std::size_t key) {
    if (key >= 6 && key <= 8) return {kNoneValue, kStripGroups[key - 6].label};
    const auto x = static_cast<std::int16_t>(40 * kSoftkeyPositions[key] + 1);
    // The boxes that cover the softkey row carry the labels of their keys
    // in a row of their own at their bottom, under the keys that press
    // them: the number entry (window 16, columns 0 to 204 from row 34)
    // those of SK1 to SK4, the confirmations (window 22, columns 40 to 239
    // from row 32) YES and NO under SK2 and SK3, the memory delete box
    // (window 23, columns 119 to 239 from row 30) its three under SK4 to
    // SK6, a column narrower than the softkeys' so that the last stays
    // inside the box's frame. The number entry's window ends five columns
    // into the place of SK6: the window's picture writes ESCAPE against its
    // right edge, and the key's label, a blank, stands over the rest of
    // SK6's place in the display's body (where the window cannot hold it),
    // taking the place of the label of the screen below while the entry
    // stands.
    constexpr std::int16_t kNumberEntry = 16;
    constexpr std::int16_t kConfirmation = 22;
    constexpr std::int16_t kMemoryDelete = 23;
    constexpr std::int16_t kDisplayBody = 0;
    if (key == kEscapeKey) return {kDisplayBody, {205, 54, 35, 10}};
    if ((key >= 1 && key <= 5) || key == 9) return {kNumberEntry, {x, 20, 39, 9}};
    if (key == 21 || key == 22 || key == 67 || key == 68 || key == 103 || key == 104) {
        return {kConfirmation, {static_cast<std::int16_t>(x - 40), 22, 39, 9}};
    }
    if (key >= 30 && key <= 32) return {kMemoryDelete, {static_cast<std::int16_t>(x - 119), 24, 38, 9}};
    return {kNoneValue, {x, 54, 39, 10}};
}

// 405-508: the labels of softkeys 1 to 104 in the bottom row, six boxes of
// 39 by 10 under the six softkeys, their texts around the middle of the
// key's 40 columns.
constexpr std::size_t kFirstSoftkeyLabel = 405;
constexpr std::int16_t kClearOfTick = 2;
constexpr std::size_t kFrequencyScanKey = 41;
constexpr void softkeyLabels(Builder& b) {
    for (std::size_t key = 1; key < kSoftkeyTexts.size(); ++key) {
        const LabelPlace place = softkeyLabelPlace(key);
        const Box box = place.box;
        FieldDefinition d = centredLabel(kSoftkeyTexts[key], box);
        d.textXOffset = static_cast<std::int16_t>(box.width / 2);
        for (const ToggleLabel& toggle : kToggleLabels) {
            if (toggle.key == key) {
                d = text(toggle.parameter, 0, toggle.base, box);
                d.textXOffset = toggle.textX;
            }
        }
        d.styles = softkeyStyles(key);
        // A scan's running direction keeps its tick at the box's right end:
        // its label stands two columns left, a blank column clear of it.
        if (d.styles == kGroupSoftkeySet) d.textXOffset = static_cast<std::int16_t>(d.textXOffset - kClearOfTick);
        // The main screen's F-SCAN stands two columns right of its middle,
        // clear of the side of the bandwidth list (columns 0 to 49), which
        // reaches into the row and would cut its first letters off.
        if (key == kFrequencyScanKey) d.textXOffset = static_cast<std::int16_t>(d.textXOffset + 2);
        d.window = place.window;
        b.set(kFirstSoftkeyLabel - 1 + key, d);
    }
}

// The numbers of the settings pages, which groupings select: inverse over
// the value only under the cursor.
constexpr std::array<std::size_t, 77> kSettingNumbers{
    97,  98,  99,  100, 101, 102, 158, 160, 161, 169, 171, 174, 180, 181, 182, 183, 187, 190, 195, 196,
    197, 299, 303, 304, 305, 309, 311, 313, 316, 317, 318, 321, 322, 323, 332, 342, 343, 345, 352, 353,
    354, 355, 357, 358, 359, 360, 138, 139, 140, 141, 142, 143, 144, 110, 113, 124, 125, 127, 130, 132,
    115, 117, 118, 119, 198, 199, 200, 201, 202, 261, 263, 265, 267, 289, 290, 291, 292};

// Text view 16 stands a number's decimal point at the text position; the
// numbers printed through it (view 44) have three decimals and a unit
// right of the point (".000 KHZ", 31 columns with the last one's spacing),
// so the point stands that far from the field's right edge.
constexpr int kPointView = 16;
constexpr std::int16_t kRightOfPoint = -31;

constexpr std::int16_t kSpeedTextX = 10;
constexpr std::int16_t kMarkerReadoutEnd = 34;

// Where a text starts: a text's first view code decides whether it is laid
// out from the left, centred, right-aligned or at its decimal point, and
// the field's text x offset follows (from the left edge, the middle, or the
// right edge). A text without one is laid out in the default view, centred.
std::int16_t textXOffsetFor(std::int16_t text, std::int16_t width) {
    const auto middle = static_cast<std::int16_t>(width / 2);
    if (text < 0) return middle;
    const std::string_view t = kScreenTexts[static_cast<std::size_t>(text)];
    if (!t.starts_with("%[V") || t.size() < 4 || t[3] < '0' || t[3] > '9') return middle;
    int view = 0;
    for (std::size_t i = 3; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) view = view * 10 + t[i] - '0';
    constexpr std::array<int, 3> centredViews{1, 5, 10};
    constexpr std::array<int, 7> right{2, 6, 7, 9, 11, 13, 15};
    if (std::find(centredViews.begin(), centredViews.end(), view) != centredViews.end()) return middle;
    if (std::find(right.begin(), right.end(), view) != right.end()) return kRightEdge;
    if (view == kPointView) return kRightOfPoint;
    return kLeftEdge;
}

// The text that decides a field's layout: the label's text, the first text
// of a text value (the one it shows on the constant 1), or the prefix of a
// number's view, also of one whose view is handed a text for a value it
// shows in words (the endless count's mark); none: -6.
std::int16_t layoutText(const FieldDefinition& d) {
    if (d.valueFlag == kValueField && d.primaryParameter == kConstantOne) return static_cast<std::int16_t>(d.textBase + 1);
    if (d.defaultNumericView >= 0) return kNumericViews[static_cast<std::size_t>(d.defaultNumericView)].texts[2];
    if (d.textBase >= 0) return d.textBase;
    return kNoneValue;
}

FieldDefinitionTable makeDefinitions() {
    FieldDefinitionTable definitions{};
    definitions.fill(placeholder());
    Builder b(definitions);
    startUpScreen(b);
    numberEntry(b);
    strips(b);
    displayBody(b);
    b.set(47, ownWindow(12, 39, 10, styled(kBlinkingSet, centredLabel(176, {0, 0, 39, 10}))));
    mainScreen(b);
    scans(b);
    memoryPages(b);
    digitalScan(b);
    configurationPages(b);
    b.set(194, editedName());
    testPages(b);
    displayPages(b);
    b.set(287, number(246, 0, 61, {100, 26, 100, 7}));
    setUpPages(b);
    remoteScreens(b);
    choiceLists(b);
    softkeyLabels(b);
    for (const std::size_t n : kSettingNumbers) definitions[n].styles = kTextSet;
    // Field 1 keeps the offsets it was given, the softkey labels their
    // middle: their texts are written to stand around it.
    for (std::size_t n = 2; n < kFirstSoftkeyLabel; ++n) {
        FieldDefinition& d = definitions[n];
        if (d.textBase >= 0 || d.defaultNumericView >= 0) d.textXOffset = textXOffsetFor(layoutText(d), d.width);
    }
    // The digital scan's speed: LOW, NORMAL and HIGH start at the text
    // position and MTIME stands centred on it, so the position leaves room
    // for MTIME's left half.
    definitions[159].textXOffset = kSpeedTextX;
    definitions[265].textXOffset = kRightOfPointWithoutUnit;
    definitions[322].textXOffset = kRightOfPointWithoutUnit;
    // The difference box ends its readout near the marker's line at its
    // left.
    definitions[167].textXOffset = kMarkerReadoutEnd;
    return definitions;
}

}  // namespace

const FieldStyleTable kFieldStyleTable = makeStyles();
const FieldDefinitionTable kFieldDefinitions = makeDefinitions();
const ScrollLimits kScrollLimits{};

}  // namespace romdata
