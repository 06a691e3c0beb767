#pragma once
// Textview (module 9): the text views with which text output lays out
// characters. A view is a font with its spacing, justification, colours,
// write mode and flags (TextViewRecord); the module keeps 24 predefined
// views with their tab sets and parses the view codes "%[V...]" of the
// screen texts.
//
// Text output asks GetView (slot 6) for a view to start from and ParseView
// (slot 7) for every view code it meets. ParseView either loads a
// predefined view (a view number first), or changes single attributes of
// the caller's record, or moves the drawing position (H, V, P); its change
// mask tells which of them it changed, so that text output applies only
// those. The attribute letters, with the mask bits they set:
//   A a|r n      angle, absolute or relative, modulo 360       bit 4
//   B y|n        flag B (bit 2 of the flags)                   bit 10
//   C f|b n      foreground or background colour               bit 11 | 12
//   D l|r        flag D, which turns relative H moves around   bit 10
//   E n|f|a|i|s  E mode 0..4                                   bit 8
//   F p|n [n]    proportional flag, and the font with n        bit 10 (and 0)
//   G h|v n      grid unit of the tab record's part            -
//   H g|p|t a|r n  x on the grid, in pixels or at a tab stop   13 and 19 | 14
//   I y|n        flag I                                        bit 10
//   J h c|d|l|r, J v b|c|s|t   justification                   bit 5 | 6
//   K c          the alignment character ("@": a comma)        bit 7
//   L b|r c|t|s|w n  flag L, L kind and L number               bits 3, 10
//   P f | n [k] | r  first line, k lines down, line start      13 (15, 16, 18)
//   R h|v k      predefined tab set k into the tab record      -
//   S h|v n      character or line spacing                     bit 1 | 2
//   T h|v i s n | T h|v i d n   set or delete tab stop i       -
//   U y|n        flag U                                        bit 10
//   V g|p|t a|r n  y, as H                                     15 | 16
//   W x|a|s|t    write mode 6, 8, 12, 14                       bit 9
// A view number loads the whole view: mask 0x1FFFF.

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/views/view_parse_requests.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kTextviewModule = 9;
inline constexpr std::size_t kTextViews = 24;
inline constexpr std::size_t kTabSets = 3;

namespace TextviewCode {
enum : kernel::Result {
    notInitialised = 1900,
    instanceNotWhole = 1901,
    viewRange = 1902,
    itemTooLong = 1903,
    badLetter = 1904,
    getViewSpecial = 1905,
    wholeModule = 1906,
    badH = 1907,
    badV = 1908,
    badC = 1909,
    badF = 1910,
    badI = 1911,
    badJ = 1912,
    badR = 1913,
    badDOrW = 1914,
    badA = 1915,
    badG = 1916,
    badU = 1917,
    badS = 1918,
    badL = 1919,
    badP = 1920,
    badT = 1921,
    badB = 1922,
    badE = 1923,
    alreadyInstalled = 1924,
    notInstalledToRemove = 1925,
    argumentNotNone = 1928,
    badNumber = 1930,
    letterWithoutParameters = 1931,
    badK = 1932,
    viewNotInstalled = 1933,
    noArgument = 1934,
    noOperation = 1935,
    tabRecordNeeded = 1936,
    emptyCode = 1937,
    badTabStop = 1938,
    tabSetRange = 1940,
};
}

// Codes of the view record's fields.
namespace HorizontalJustification {
enum : std::uint8_t { centre = 1, atCharacter = 2, left = 3, right = 4 };
}
// The codes s and t are stored as they come; their layout is text output's.
namespace VerticalJustification {
enum : std::uint8_t { bottom = 0, centre = 1, s = 5, t = 6 };
}
namespace TextViewFlag {
enum : std::uint8_t { u = 0x01, i = 0x02, b = 0x04, leftwards = 0x08, proportional = 0x10, l = 0x20 };
}
namespace TextWriteMode {
enum : std::uint8_t { exclusiveOr = 6, andMode = 8, copy = 12, orMode = 14 };
}

// Bits of the change mask.
namespace TextViewChange {
enum : std::uint32_t {
    font = 1u << 0,
    horizontalSpacing = 1u << 1,
    verticalSpacing = 1u << 2,
    l = 1u << 3,
    angle = 1u << 4,
    horizontalJustification = 1u << 5,
    verticalJustification = 1u << 6,
    kCharacter = 1u << 7,
    eMode = 1u << 8,
    writeMode = 1u << 9,
    flags = 1u << 10,
    foreground = 1u << 11,
    background = 1u << 12,
    absoluteX = 1u << 13,
    relativeX = 1u << 14,
    absoluteY = 1u << 15,
    relativeY = 1u << 16,
    firstLine = 1u << 18,
    xSetByH = 1u << 19,
    wholeView = 0x1FFFF,
};
}

// A tab set: its grid unit and its stops up to the first -1.
struct TabSet {
    std::int16_t gridUnit;
    std::array<std::int16_t, kTabStops> stops;
};
inline constexpr std::int16_t kTabStopsEnd = -1;
inline constexpr std::int16_t kDeletedTabStop = -2;

// A predefined view: its record and the tab sets of its tab record's two parts.
struct TextViewDefinition {
    TextViewRecord record;
    std::uint16_t horizontalTabSet;
    std::uint16_t verticalTabSet;
};

// Argument of GetView.
struct TextViewGetRequest {
    TextViewRecord* view;
    TabRecord* tabs;
    std::uint8_t copyTabSets;  // 0: the tab record is left alone
};

// The font height that a "P n" line step needs, as Font - Height (module 8,
// slot 8) fills it for a character.
struct CharacterHeightInfo {
    std::uint16_t code;
    std::uint8_t fontHeight;
    std::uint8_t fontAscent;
    std::uint8_t characterAscent;
    std::uint8_t fontDescent;
    std::uint8_t characterDescent;
    std::uint8_t lineGap;
};
inline constexpr kernel::CallIdentifier kFontHeight{8, 8};

kernel::Result textview_init(kernel::Instance instance, kernel::Argument argument);
// Instance: a view 0 to 23, -1 the current view, -2 every view not yet
// installed (Remove: every installed view).
kernel::Result textview_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result textview_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result textview_error(kernel::Instance instance, kernel::Argument argument);
// Instance: a view or -1; argument: a TextViewGetRequest. Answers 1.
kernel::Result textview_getView(kernel::Instance instance, kernel::Argument argument);
// Instance: the view to start from, -1 the current one, or -4 to edit the
// caller's record as it stands; argument: a TextViewParseRequest whose
// reader stands on the first character after "[V". Answers 1 with the
// reader on the first character after the closing "]"; a failure leaves it
// where the fault was found.
kernel::Result textview_parseView(kernel::Instance instance, kernel::Argument argument);

// The stop that n tab steps from x reach among `stops` (up to the first -1,
// deleted stops skipped): 0 steps the first stop at or right of x, positive
// steps to the right, negative to the left, staying at the outermost stop.
std::int16_t textview_stepTab(const std::array<std::int16_t, kTabStops>& stops, std::int16_t n, std::int16_t x);

extern const kernel::ModuleDescriptor textviewDescriptor;

}  // namespace input
