#pragma once
// The words of a screen sorted as a reader sorts them: the values that need
// a caption, the captions, the units, and what reads as itself (marks,
// names, indicators, the softkey row). Shared by the rules of the reading
// check.
//
// Runs in a process of the firmware, where the screens live.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/screen_rect.h"
#include "screens/fields/field_definitions.h"
#include "tools/gallery/screen_words.h"

namespace gallery {

enum class Role : std::uint8_t {
    value,    // a value that needs its caption
    caption,  // a label's or a picture's words
    unit,     // a unit's display string, or the word right beside a value that names its unit
    other,    // marks, names, indicators, the softkey row
};

struct Reading {
    ScreenWord word;
    Role role;
};

// A value field's words read as one.
struct Value {
    std::int16_t field;
    std::int16_t menu;
    std::string characters;
    graphics::ScreenRect ink;
    graphics::ScreenRect place;  // the field on the display
};

// The words that a person can read on the screen as it stands (none that a
// window or a box covers in part), each with its role.
std::vector<Reading> readScreen(const DrawingRecord& record, const std::vector<MenuObjects>& up);
std::vector<Value> valuesOf(const std::vector<Reading>& readings);
// The value shows a number, not a word or a mark in its place.
bool showsDigits(const Value& v);

const screens::FieldDefinition& definitionOf(std::int16_t field);
// The parameter whose value the field shows.
std::int16_t shownParameter(const screens::FieldDefinition& d);
bool isNumber(const screens::FieldDefinition& d);
// The field shows a variable; a value field on a constant shows a fixed
// word and reads as a label.
bool showsVariable(const screens::FieldDefinition& d);
// The display style the field stands in.
const screens::FieldStyle& currentStyle(std::int16_t field);
// The field stands inverse (light text in dark cells), or blinks so.
bool isInverse(std::int16_t field);
// Where the image the field's style draws over the field (a tick, an
// icon) stands on the display; none without.
std::optional<graphics::ScreenRect> styleMark(std::int16_t field);
// The unit a number is read in: its view's, or else its parameter's, and
// dB for a level that is the difference of two levels; kernel::kNone
// without.
std::int16_t unitShown(std::int16_t field);
// A unit of levels or of level differences: dB and its kin (dBuV ...).
bool isLevelOrDecibel(std::int16_t unit);
// The unit a bar's reading is in, by the same rules; kernel::kNone without.
std::int16_t barUnit(std::int16_t bar);
// The value at the top (high) or the bottom (low) of a bar's scale, in the
// bar's unit; none for a bar without a scale of whole numbers.
std::optional<std::int16_t> scaleEnd(std::int16_t bar, bool top);
// The characters are a unit's display string.
bool isUnitWord(const std::string& characters);
// A unit's display string as the screen shows it.
std::string unitCharacters(std::int16_t unit);

// The number shows the reading a bar shows: the same parameter, or the
// field strength, which is the level read through the antenna's factor and
// stands for it where the antenna correction is on.
bool showsTheReading(std::int16_t parameter, std::int16_t reading);

bool rowsMeet(const graphics::ScreenRect& a, const graphics::ScreenRect& b);
bool columnsMeet(const graphics::ScreenRect& a, const graphics::ScreenRect& b);
int gapX(const graphics::ScreenRect& a, const graphics::ScreenRect& b);
int gapY(const graphics::ScreenRect& a, const graphics::ScreenRect& b);
graphics::ScreenRect unite(const graphics::ScreenRect& a, const graphics::ScreenRect& b);

// A unit stands right beside its value, and the words of one phrase beside
// each other: at most two characters' widths apart.
inline constexpr int kBesideGap = 12;

// The word right beside the value on its row (its index), if any, or left
// beside it. Right of a value, the gap counts from its field's right edge
// when the word stands right of the field.
std::optional<std::size_t> besideRight(const Value& v, const std::vector<Reading>& readings);
std::optional<std::size_t> besideLeft(const Value& v, const std::vector<Reading>& readings);

std::string inQuotes(const std::string& characters);
std::string describeValue(const Value& v);

}  // namespace gallery
