#include "tools/gallery/screen_reading.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <map>
#include <set>

#include "data/parameters/unit_tables.h"
#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/objects/bar_definitions.h"
#include "data/screens/objects/field_definitions.h"
#include "data/screens/views/numeric_views.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "graphics/text/image.h"
#include "platform/byteorder/byte_order.h"
#include "screens/fields/field.h"
#include "screens/fields/parameter_value.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

// The digital scan's level scale, of its trace and of its squelch line.
constexpr std::array<std::int16_t, 2> kDigitalScanScales{235, 236};
constexpr std::int16_t kDifferenceGraph = 1;  // PAR_DSCAN_DIFF_MODE
constexpr std::int16_t kDecibel = 3;
constexpr std::uint8_t kScaleValueType = 3;  // i16

// A level in one of the units that name a voltage level in decibels.
bool isLevelUnit(std::int16_t unit) {
    const paramdb::UnitRecord& record = romdata::kUnitRecords[static_cast<std::size_t>(unit)];
    return record.quantityClass == paramdb::QuantityClass::VoltageAndLevel && unitCharacters(unit).starts_with("dB");
}

// The difference of two levels, which reads in dB though the tables give it
// the unit of a level: the IF panorama's range below its reference, the
// digital scan's display range, and the digital scan's trace and its scale
// while the graph shows the difference from the trace it held.
bool isLevelDifference(std::int16_t parameter) {
    if (parameter == PAR_IFPAN_RANGE || parameter == PAR_DSCAN_DISPLAY_RANGE) return true;
    const bool ofTheGraph = parameter == PAR_DSCAN_TRACE ||
                            std::find(kDigitalScanScales.begin(), kDigitalScanScales.end(), parameter) != kDigitalScanScales.end();
    return ofTheGraph && screens::readScreenParameter(PAR_DSCAN_DIFF_MODE, 0).value == kDifferenceGraph;
}

std::int16_t unitRead(std::int16_t parameter, std::int16_t unit) {
    return unit != kernel::kNone && isLevelUnit(unit) && isLevelDifference(parameter) ? kDecibel : unit;
}

const paramdb::ScreenParameterDescriptor& descriptorOf(std::int16_t parameter) {
    return paramdb::detail::descriptorOf(parameter);
}

bool showsString(const screens::FieldDefinition& d) {
    const paramdb::ScreenParameterDescriptor& p = descriptorOf(shownParameter(d));
    return paramdb::isString(p.valueType) || paramdb::isTextNumber(p);
}

// The windows of the full-screen menus that are up: the bodies of pages.
std::set<std::int16_t> pageWindows(const std::vector<MenuObjects>& up) {
    std::set<std::int16_t> windows;
    for (const MenuObjects& m : up) {
        const screens::MenuDefinition& d = romdata::kMenuDefinitions[static_cast<std::size_t>(m.menu)];
        if (d.kind == screens::MenuKind::fullScreen) windows.insert(d.window >= 0 ? d.window : 0);
    }
    return windows;
}

// The strips are the receiver's indicators, read by their places, but for
// the thresholds of the top strip, each read with the label of its key.
Role stripRole(const ScreenWord& word) {
    if (word.source.kind != ObjectKind::field) return Role::other;
    if (isSoftkeyLabel(word.source.number)) return Role::caption;
    return isNumber(definitionOf(word.source.number)) ? Role::value : Role::other;
}

// A reader of a box reads the box: the values of the screen below it are
// not read as values (their captions may lie under the box).
Role roleOf(const ScreenWord& word, const std::set<std::int16_t>& pages, bool belowABox) {
    if (word.ink.y >= kSoftkeyRowTop) return Role::other;
    if (isStrip(word.menu)) return belowABox ? Role::other : stripRole(word);
    const bool label = word.source.kind == ObjectKind::picture || !showsVariable(definitionOf(word.source.number));
    if (label) {
        if (isUnitWord(word.characters)) return Role::unit;
        // A caption names something: it holds a letter, or announces a value
        // with a colon ("\xe1 %:", the beta share's).
        return hasLetter(word.characters) || word.characters.back() == ':' ? Role::caption : Role::other;
    }
    const screens::FieldDefinition& d = definitionOf(word.source.number);
    if (showsString(d) || belowABox) return Role::other;
    if (isNumber(d)) return Role::value;
    return pages.contains(fieldPlace(word.source.number).first) ? Role::value : Role::other;
}

// The caption right beside a number (or a choice that shows a number)
// without a unit of its own, or whose unit writes as nothing (a plain
// ratio), names its unit: "8 BIT", "1.25 RAD"; so does one that begins
// with the number's unit ("% CHARGED"). A caption that ends with a colon
// announces a value instead.
void markUnitNames(std::vector<Reading>& readings) {
    for (const Value& v : valuesOf(readings)) {
        if (!showsDigits(v)) continue;
        const std::optional<std::size_t> beside = besideRight(v, readings);
        // A caption that ends with a colon announces the next value.
        if (!beside || readings[*beside].role != Role::caption || readings[*beside].word.characters.back() == ':') continue;
        const std::int16_t unit = isNumber(definitionOf(v.field)) ? unitShown(v.field) : kernel::kNone;
        const std::string shown = unit != kernel::kNone ? unitCharacters(unit) : std::string{};
        if (shown.empty() || readings[*beside].word.characters.starts_with(shown + " ")) readings[*beside].role = Role::unit;
    }
}

}  // namespace

const screens::FieldDefinition& definitionOf(std::int16_t field) {
    return screens::field_definitions()[static_cast<std::size_t>(field)];
}

std::int16_t shownParameter(const screens::FieldDefinition& d) {
    return d.secondaryParameter != kernel::kNone ? d.secondaryParameter : d.primaryParameter;
}

bool isNumber(const screens::FieldDefinition& d) { return d.defaultNumericView >= 0; }

bool showsVariable(const screens::FieldDefinition& d) {
    return d.valueFlag == screens::kValueField && !paramdb::isConstant(descriptorOf(shownParameter(d)));
}

const screens::FieldStyle& currentStyle(std::int16_t field) {
    const std::uint16_t style = definitionOf(field).styles[screens::field_currentStyle(field)];
    return romdata::kFieldStyleTable[style];
}

bool isInverse(std::int16_t field) {
    return (currentStyle(field).flags & (screens::StyleFlag::inverse | screens::StyleFlag::inverseBlinks)) != 0;
}

std::optional<ScreenRect> styleMark(std::int16_t field) {
    const screens::FieldStyle& style = currentStyle(field);
    if (style.image < 0 || screens::backgroundKind(style) == screens::kImageBackground) return std::nullopt;
    std::array<std::uint8_t, graphics::kImageInfoBytes> info{};
    if (kernel::isFailure(graphics::image_getInfo(style.image, kernel::argumentOf(info.data())))) return std::nullopt;
    const int width = byteorder::load_be16(info.data());
    const int height = byteorder::load_be16(info.data() + 2);
    const auto [window, rect] = fieldPlace(field);
    // Aligned in the field as the field aligns it: alignments 1 to 9 from
    // the top left, row by row; any other centres.
    const std::uint8_t alignment = screens::imageAlignment(style);
    const bool given = alignment >= 1 && alignment <= 9;
    const int column = given ? (alignment - 1) % 3 : 1;
    const int row = given ? (alignment - 1) / 3 : 1;
    const int x = rect.x + column * (rect.width - width) / 2;
    const int y = rect.y + row * (rect.height - height) / 2;
    return onDisplay(window, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                              static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)});
}

std::int16_t unitShown(std::int16_t field) {
    const screens::FieldDefinition& d = definitionOf(field);
    const std::int16_t parameter = shownParameter(d);
    const std::int16_t current = screens::field_numericView(field);
    const std::int16_t view = current >= 0 ? current : d.defaultNumericView;
    if (view >= 0) {
        const std::int16_t unit = romdata::kNumericViews[static_cast<std::size_t>(view)].record.unit;
        if (unit != kernel::kNone) return unitRead(parameter, unit);
    }
    const paramdb::ScreenParameterDescriptor& p = descriptorOf(parameter);
    if (paramdb::unitKindOf(p) == paramdb::ScreenFlag::unitNone) return kernel::kNone;
    return unitRead(parameter, p.defaultUnit != kernel::kNone ? p.defaultUnit : p.receiverUnit);
}

bool isLevelOrDecibel(std::int16_t unit) { return unit == kDecibel || (unit != kernel::kNone && isLevelUnit(unit)); }

std::int16_t barUnit(std::int16_t bar) {
    const graphics::BarDefinition& d = romdata::BarDefinitions[static_cast<std::size_t>(bar)];
    return d.unit < 0 ? kernel::kNone : unitRead(d.valueParameter, d.unit);
}

std::optional<std::int16_t> scaleEnd(std::int16_t bar, bool top) {
    const graphics::BarDefinition& d = romdata::BarDefinitions[static_cast<std::size_t>(bar)];
    if (d.scaleParameter < 0 || d.valueType != graphics::BarValueType::int16) return std::nullopt;
    std::int16_t value = 0;
    kernel::ParameterReadAccess access{kScaleValueType, d.unit < 0 ? kernel::kNone : d.unit, static_cast<std::uint16_t>(top ? 1 : 0),
                                       sizeof value, 0, 0, 0, &value};
    if (kernel::isFailure(paramdb::parameter_getValue(d.scaleParameter, kernel::argumentOf(&access)))) return std::nullopt;
    return value;
}

bool isUnitWord(const std::string& characters) {
    for (std::int16_t unit = 0; unit < static_cast<std::int16_t>(romdata::kUnitRecords.size()); ++unit) {
        const std::string shown = unitCharacters(unit);
        if (!shown.empty() && shown == characters) return true;
    }
    return false;
}

std::string unitCharacters(std::int16_t unit) {
    return shownCharacters(romdata::kUnitRecords[static_cast<std::size_t>(unit)].textNumber);
}

// A label right after a caption that ends with a colon is what the caption
// announces ("SQ FROM MEM: OFF"), not a caption of its own.
void markAnnouncedLabels(std::vector<Reading>& readings) {
    for (Reading& r : readings) {
        if (r.role != Role::caption) continue;
        for (const Reading& before : readings) {
            const ScreenRect& b = before.word.ink;
            if (before.role != Role::caption || before.word.characters.back() != ':') continue;
            if (rowsMeet(b, r.word.ink) && b.right() <= r.word.ink.x && gapX(b, r.word.ink) <= kBesideGap) {
                r.role = Role::other;
                break;
            }
        }
    }
}

std::vector<Reading> readScreen(const DrawingRecord& record, const std::vector<MenuObjects>& up) {
    const std::set<std::int16_t> pages = pageWindows(up);
    std::vector<Reading> readings;
    for (ScreenWord& word : screenWords(record, up)) {
        const Role role = roleOf(word, pages, underABox(word.menu, up));
        readings.push_back({std::move(word), role});
    }
    markAnnouncedLabels(readings);
    markUnitNames(readings);
    if (std::getenv("DUMPWORDS") != nullptr) {
        for (const Reading& r : readings) std::fprintf(stderr, "WORD %d:%d m%d w%d role%d [%d,%d %dx%d] '%s'\n", int(r.word.source.kind), r.word.source.number, r.word.menu, r.word.window, int(r.role), r.word.ink.x, r.word.ink.y, r.word.ink.width, r.word.ink.height, r.word.characters.c_str());
        for (const auto& [field, texts] : record.fieldTexts()) {
            for (const FieldText& t : texts) std::fprintf(stderr, "TEXT %d standing%d [%d,%d %dx%d] '%s'\n", field, int(isFieldStanding(field)), t.ink.x, t.ink.y, t.ink.width, t.ink.height, t.characters.c_str());
        }
    }
    return readings;
}

std::vector<Value> valuesOf(const std::vector<Reading>& readings) {
    std::map<std::int16_t, Value> values;
    for (const Reading& r : readings) {
        if (r.role != Role::value) continue;
        const std::int16_t field = r.word.source.number;
        const auto [window, rect] = fieldPlace(field);
        auto [entry, added] = values.try_emplace(field, Value{field, r.word.menu, r.word.characters, r.word.ink, onDisplay(window, rect)});
        if (added) continue;
        entry->second.characters += " " + r.word.characters;
        entry->second.ink = unite(entry->second.ink, r.word.ink);
    }
    std::vector<Value> list;
    for (auto& [field, v] : values) list.push_back(std::move(v));
    return list;
}

bool showsTheReading(std::int16_t parameter, std::int16_t reading) {
    return parameter == reading || (reading == PAR_LEVEL && parameter == PAR_FIELD_STRENGTH);
}

bool rowsMeet(const ScreenRect& a, const ScreenRect& b) { return a.y < b.bottom() && b.y < a.bottom(); }
bool columnsMeet(const ScreenRect& a, const ScreenRect& b) { return a.x < b.right() && b.x < a.right(); }
int gapX(const ScreenRect& a, const ScreenRect& b) { return std::max(0, std::max<int>(a.x, b.x) - std::min(a.right(), b.right())); }
int gapY(const ScreenRect& a, const ScreenRect& b) { return std::max(0, std::max<int>(a.y, b.y) - std::min(a.bottom(), b.bottom())); }

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    const int left = std::min<int>(a.x, b.x);
    const int top = std::min<int>(a.y, b.y);
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
            static_cast<std::int16_t>(std::max(a.right(), b.right()) - left),
            static_cast<std::int16_t>(std::max(a.bottom(), b.bottom()) - top)};
}

std::optional<std::size_t> besideRight(const Value& v, const std::vector<Reading>& readings) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const ScreenWord& w = readings[i].word;
        if (w.source == ScreenObject{ObjectKind::field, v.field}) continue;
        if (!rowsMeet(v.ink, w.ink) || w.ink.x < v.ink.right() - 1) continue;
        if (!best || w.ink.x < readings[*best].word.ink.x) best = i;
    }
    if (!best) return std::nullopt;
    // A word in the column right after the value's field stands beside it
    // however short the value: a left-aligned number leaves the rest of its
    // field blank.
    const ScreenRect& w = readings[*best].word.ink;
    const int from = w.x >= v.place.right() ? std::max<int>(v.ink.right(), v.place.right()) : v.ink.right();
    if (w.x - from > kBesideGap) return std::nullopt;
    return best;
}

std::optional<std::size_t> besideLeft(const Value& v, const std::vector<Reading>& readings) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const ScreenWord& w = readings[i].word;
        if (w.source == ScreenObject{ObjectKind::field, v.field}) continue;
        if (!rowsMeet(v.ink, w.ink) || w.ink.right() > v.ink.x + 1) continue;
        if (!best || w.ink.right() > readings[*best].word.ink.right()) best = i;
    }
    if (!best || gapX(v.ink, readings[*best].word.ink) > kBesideGap) return std::nullopt;
    return best;
}

bool showsDigits(const Value& v) { return v.characters.find_first_of("0123456789") != std::string::npos; }

std::string inQuotes(const std::string& characters) { return "\"" + characters + "\""; }

std::string describeValue(const Value& v) { return "field " + std::to_string(v.field) + " " + inQuotes(v.characters); }

}  // namespace gallery
