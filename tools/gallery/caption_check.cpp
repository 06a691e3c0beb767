#include "tools/gallery/caption_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "data/parameters/unit_tables.h"
#include "data/screens/objects/bar_definitions.h"
#include "kernel/core/framework_call.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

// A caption of another row competes only from a row packed against the
// value's (at most two blank rows between), and weighs eight times its
// rows' gap and three characters' widths more.
constexpr int kPackedRows = 2;
constexpr int kOtherRowWeight = 8;
constexpr int kOtherRowPenalty = 18;
// A scale's numbers stand right beside or under their bar; an axis's over
// its graph.
constexpr int kBarGap = 16;
constexpr int kAxisGap = 8;
// The words of one phrase stand at most three characters' widths apart.
constexpr int kPhraseGap = 18;

int readingDistance(const ScreenRect& value, const ScreenRect& word) {
    if (rowsMeet(value, word)) return gapX(value, word);
    return gapX(value, word) + kOtherRowWeight * gapY(value, word) + kOtherRowPenalty;
}

std::string barName(const StandingBar& bar) { return "bar " + std::to_string(bar.bar); }

Heading headingOf(const Reading& r) { return {r.word.characters, r.word.ink, r.word.source}; }
Heading headingOf(const StandingBar& bar) { return {barName(bar), bar.area, {ObjectKind::bar, bar.bar}}; }

// A word or bar on the value's row, left of it.
struct OnTheRow {
    Heading heading;
    Role role;
    bool bar;
};

bool isOwnWord(const Value& v, const Reading& r) { return r.word.source == ScreenObject{ObjectKind::field, v.field}; }

// Along the row to the left: the caption that ends the value's phrase.
std::optional<Heading> rowCaption(const Value& v, const std::vector<Reading>& readings,
                                  const std::vector<StandingBar>& bars, bool number) {
    std::vector<OnTheRow> left;
    for (const Reading& r : readings) {
        if (!isOwnWord(v, r) && rowsMeet(v.ink, r.word.ink) && r.word.ink.right() <= v.ink.x + 1) {
            left.push_back({headingOf(r), r.role, false});
        }
    }
    for (const StandingBar& bar : bars) {
        if (number && rowsMeet(v.ink, bar.area) && bar.area.right() <= v.ink.x + 1) left.push_back({headingOf(bar), Role::other, true});
    }
    std::sort(left.begin(), left.end(),
              [](const OnTheRow& a, const OnTheRow& b) { return a.heading.area.right() > b.heading.area.right(); });
    ScreenRect reached = v.ink;
    std::optional<int> reach;
    for (const OnTheRow& on : left) {
        const int gap = gapX(reached, on.heading.area);
        if (on.role == Role::caption || on.bar) {
            if (on.bar && gap > kBarGap) return std::nullopt;
            Heading found = on.heading;
            found.reach = reach.value_or(gap);
            found.direct = !reach.has_value();
            return found;
        }
        if (on.role == Role::other) continue;
        if (gap > kPhraseGap) return std::nullopt;
        if (!reach) reach = gap;
        reached = on.heading.area;
    }
    return std::nullopt;
}

// Above it, over its field's columns: the nearest caption; or a scale's
// bar above or below it (a number over a graph labels its axis).
std::optional<Heading> captionAbove(const Value& v, const std::vector<Reading>& readings,
                                    const std::vector<StandingBar>& bars, bool number) {
    std::optional<Heading> best;
    const auto consider = [&](Heading h, bool below) {
        const bool placed = below ? h.area.y >= v.ink.bottom() - 1 : h.area.bottom() <= v.ink.y + 1;
        if (!placed || !columnsMeet(v.place, h.area)) return;
        h.above = !below;
        h.reach = readingDistance(v.ink, h.area);
        if (!best || h.reach < best->reach) best = h;
    };
    for (const Reading& r : readings) {
        if (r.role == Role::caption) consider(headingOf(r), false);
    }
    for (const StandingBar& bar : bars) {
        if (!number) continue;
        if (gapY(v.ink, bar.area) <= kBarGap) consider(headingOf(bar), false);
        if (gapY(v.ink, bar.area) <= kAxisGap) consider(headingOf(bar), true);
    }
    return best;
}

// A choice whose words carry their own caption: "PARITY: NONE", "ATT-OFF".
bool captionsItself(const Value& v) {
    if (isNumber(definitionOf(v.field))) return false;
    if (v.characters.find(": ") != std::string::npos) return true;
    const std::size_t hyphen = v.characters.find('-');
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    return hyphen != std::string::npos && hyphen > 0 && hyphen + 1 < v.characters.size() &&
           letter(v.characters[hyphen - 1]) && letter(v.characters[hyphen + 1]);
}

// The bars a number may be read with: a bar of its own reading (the level
// bar under the level) says where the reading stands, not what it is, and
// heads no number of it.
std::vector<StandingBar> barsOfOtherReadings(const Value& v, const std::vector<StandingBar>& bars) {
    std::vector<StandingBar> others;
    for (const StandingBar& bar : bars) {
        const std::int16_t reading = romdata::BarDefinitions[static_cast<std::size_t>(bar.bar)].valueParameter;
        if (!showsTheReading(shownParameter(definitionOf(v.field)), reading)) others.push_back(bar);
    }
    return others;
}

// How far a caption may stand from its value: along the row, about seven
// characters' widths, which a column of settings after a column of
// captions keeps to; above it, two rows of text.
constexpr int kCaptionReach = 40;
constexpr int kCaptionReachAbove = 14;

// How far beyond that reach the caption stands from the value, if it does:
// a value that far from its caption reads without one. A mark or a bar
// stands where its value's style or scale puts it.
std::optional<int> beyondReach(const Heading& h, const Value& v) {
    if (h.source.kind == ObjectKind::bar || h.source == ScreenObject{ObjectKind::field, v.field}) return std::nullopt;
    if (h.above) {
        const int gap = gapY(h.area, v.ink);
        return gap > kCaptionReachAbove ? std::optional<int>(gap) : std::nullopt;
    }
    return h.reach > kCaptionReach ? std::optional<int>(h.reach) : std::nullopt;
}

std::optional<Heading> captionOf(const Value& v, const std::vector<Reading>& readings,
                                 const std::vector<StandingBar>& allBars) {
    if (captionsItself(v)) return Heading{v.characters, v.ink, {ObjectKind::field, v.field}};
    const std::vector<StandingBar> bars = barsOfOtherReadings(v, allBars);
    const std::optional<ScreenRect> mark = styleMark(v.field);
    if (mark && graphics::intersection(*mark, v.ink).isEmpty()) {
        return Heading{"the mark of field " + std::to_string(v.field), *mark, {ObjectKind::field, v.field}, false,
                       gapX(v.ink, *mark)};
    }
    const bool number = isNumber(definitionOf(v.field));
    // A readout standing on a graph (the marker's box on the digital scan's
    // trace) reads with the graph.
    for (const StandingBar& bar : bars) {
        if (number && !graphics::intersection(v.ink, bar.area).isEmpty()) return headingOf(bar);
    }
    // A caption far along the row (a box's title at the row's other end)
    // gives way to one right above the value.
    const std::optional<Heading> row = rowCaption(v, readings, bars, number);
    if (row && !beyondReach(*row, v)) return row;
    const std::optional<Heading> above = captionAbove(v, readings, bars, number);
    return above && (!row || !beyondReach(*above, v)) ? above : row;
}

std::vector<std::string> wordsOf(const std::string& characters) {
    std::istringstream in(characters);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool namesUnit(const std::string& characters) {
    const std::vector<std::string> words = wordsOf(characters);
    return std::any_of(words.begin(), words.end(), [](const std::string& w) {
        for (std::int16_t unit = 0; unit < static_cast<std::int16_t>(romdata::kUnitRecords.size()); ++unit) {
            const std::string shown = unitCharacters(unit);
            if (!shown.empty() && (w == shown || w == shown + ":")) return true;
        }
        return false;
    });
}

bool endsWithWord(const std::string& characters, const std::string& unit) {
    const std::vector<std::string> words = wordsOf(characters);
    return !words.empty() && words.back() == unit;
}

// The unit word the value shows: the last word of its own text, or the
// word right beside it; empty for none.
std::string shownUnitWord(const Value& v, const std::vector<Reading>& readings) {
    const std::vector<std::string> words = wordsOf(v.characters);
    if (words.size() > 1 && isUnitWord(words.back())) return words.back();
    const std::optional<std::size_t> beside = besideRight(v, readings);
    if (beside && readings[*beside].role == Role::unit) return readings[*beside].word.characters;
    return {};
}

// A level read with a bar of levels is a number of the bar's scale (other
// numbers near a bar, a frequency over a graph, only stand by it).
bool isScaleNumber(const CaptionedValue& c) {
    return c.caption && c.caption->source.kind == ObjectKind::bar && isNumber(definitionOf(c.value.field)) &&
           isLevelOrDecibel(unitShown(c.value.field)) && isLevelOrDecibel(barUnit(c.caption->source.number));
}

// A scale's number is read in the unit of the reading its bar shows: a unit
// it shows must be that one ("80 dBuV" beside a graph of level differences
// reads as a level).
std::string scaleUnitFault(const CaptionedValue& c, const std::vector<Reading>& readings) {
    if (!isScaleNumber(c)) return {};
    const std::string shown = shownUnitWord(c.value, readings);
    const std::int16_t unit = barUnit(c.caption->source.number);
    if (shown.empty() || shown == unitCharacters(unit)) return {};
    return describeValue(c.value) + " shows " + inQuotes(shown) + " beside " + c.caption->name + ", which reads in " +
           unitCharacters(unit);
}

// What the value's unit rule finds wrong; empty when it shows its unit or
// has none to show.
std::string unitFault(const CaptionedValue& c, const std::vector<Reading>& readings) {
    const Value& v = c.value;
    if (!isNumber(definitionOf(v.field)) || !showsDigits(v)) return {};
    // The top strip's thresholds stand in the columns their OFF windows
    // cover, which hold a key's label and a threshold but not its unit.
    if (isStrip(v.menu)) return {};
    if (c.caption && c.caption->source.kind == ObjectKind::bar) return scaleUnitFault(c, readings);
    const std::int16_t unit = unitShown(v.field);
    if (unit == kernel::kNone) return {};
    const std::string wanted = unitCharacters(unit);
    if (!wanted.empty() && endsWithWord(v.characters, wanted)) return {};
    const std::optional<std::size_t> beside = besideRight(v, readings);
    const std::string besideWord = beside ? readings[*beside].word.characters : std::string{};
    // The unit's word right beside it, alone or leading a phrase ("% CHARGED").
    if (!wanted.empty() && (besideWord == wanted || besideWord.starts_with(wanted + " "))) return {};
    const bool named = beside && readings[*beside].role == Role::unit;
    if (named && wanted.empty()) return {};
    if (!named && c.caption && namesUnit(c.caption->name)) return {};
    const std::optional<std::size_t> before = besideLeft(v, readings);
    if (!named && before && namesUnit(readings[*before].word.characters)) return {};
    const std::string other = shownUnitWord(v, readings);
    const std::string shown = other.empty() ? "shows no unit" : "shows " + inQuotes(other) + " for its unit";
    return describeValue(v) + " " + shown + (wanted.empty() ? "" : " (" + wanted + ")");
}

// The number a value shows, if its text holds one.
std::optional<int> numberIn(const std::string& characters) {
    const std::size_t digit = characters.find_first_of("0123456789");
    if (digit == std::string::npos) return std::nullopt;
    const bool negative = digit > 0 && characters[digit - 1] == '-';
    const int magnitude = std::atoi(characters.c_str() + digit);
    return negative ? -magnitude : magnitude;
}

// A number beside the top or the bottom of a bar's scale (not over or under
// the bar, where a horizontal bar's marks stand) labels that end: it must
// show the scale's value there, the top its high, the bottom its low.
std::string scaleEndFault(const CaptionedValue& c) {
    const Value& v = c.value;
    const std::int16_t bar = c.caption->source.number;
    const ScreenRect& area = c.caption->area;
    const std::optional<int> shown = numberIn(v.characters);
    if (!shown || columnsMeet(v.ink, area)) return {};
    constexpr int kNearEnd = 3;
    const int middle = v.ink.y + v.ink.height / 2;
    const bool top = std::abs(middle - area.y) <= kNearEnd;
    const bool bottom = std::abs(middle - (area.bottom() - 1)) <= kNearEnd;
    if (top == bottom) return {};
    const std::optional<std::int16_t> end = scaleEnd(bar, top);
    if (!end || *end == *shown) return {};
    return describeValue(v) + " labels the " + (top ? "top" : "bottom") + " of " + c.caption->name + ", which stands at " +
           std::to_string(*end);
}

// The setting whose row the value ends, if any: the nearest word left of
// it on its row is a value in the same unit that a caption with a colon
// announces ("DISPLAY LIMITS: 20 dBuV"). A value without a caption of its
// own there reads as one more of that setting's.
std::optional<std::size_t> settingBefore(const Value& v, const std::vector<Reading>& readings,
                                         const std::vector<CaptionedValue>& values) {
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        if (isOwnWord(v, r) || !rowsMeet(v.ink, r.word.ink) || r.word.ink.right() > v.ink.x + 1) continue;
        if (!nearest || r.word.ink.right() > readings[*nearest].word.ink.right()) nearest = i;
    }
    if (!nearest || readings[*nearest].role != Role::value) return std::nullopt;
    const ScreenObject& source = readings[*nearest].word.source;
    const std::int16_t unit = isNumber(definitionOf(v.field)) ? unitShown(v.field) : kernel::kNone;
    if (unit == kernel::kNone || !isNumber(definitionOf(source.number)) || unitShown(source.number) != unit) return std::nullopt;
    const bool announced = std::any_of(values.begin(), values.end(), [&](const CaptionedValue& c) {
        return ScreenObject{ObjectKind::field, c.value.field} == source && c.caption && c.caption->name.ends_with(':');
    });
    return announced ? nearest : std::nullopt;
}

// No other caption stands nearer to the value than its own. The captions of
// the screen below a box do not read with its values. A caption that ends
// with a colon right of the value announces the value after it where the
// value's unit closes the value's phrase before it ("100.000 KHZ T_DWELL:");
// after a value without a unit the eye takes it for the value's where it
// stands nearer than the value's own caption ("CPU SPEED:   SLOW
// REFERENCE:").
std::string nearerCaption(const CaptionedValue& c, const std::vector<Reading>& readings) {
    const Value& v = c.value;
    const bool closedByUnit = !shownUnitWord(v, readings).empty();
    for (const Reading& other : readings) {
        if (other.role != Role::caption || other.word.ink == c.caption->area || covers(v.menu, other.word.menu)) continue;
        if (!rowsMeet(v.ink, other.word.ink) && gapY(v.ink, other.word.ink) > kPackedRows) continue;
        const bool announcesNext = other.word.characters.ends_with(':') && other.word.ink.x >= v.ink.right();
        if (announcesNext && closedByUnit) continue;
        if (readingDistance(v.ink, other.word.ink) < c.caption->reach) {
            return describeValue(v) + " reads with " + inQuotes(other.word.characters) + " rather than its caption " +
                   inQuotes(c.caption->name);
        }
    }
    return {};
}

// Between a value and its caption on their row stands no word of a window
// laid over them (the status window's mode name on a settings page): the
// caption reads with that word.
std::string wordBetween(const CaptionedValue& c, const std::vector<Reading>& readings) {
    const Value& v = c.value;
    const Heading& h = *c.caption;
    if (h.above || h.source.kind == ObjectKind::bar || isStrip(v.menu)) return {};
    const auto own = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) { return isOwnWord(v, r); });
    if (own == readings.end()) return {};
    const auto between = [&](const ScreenRect& w) {
        return rowsMeet(v.ink, w) && (h.area.right() <= w.x ? w.right() <= v.ink.x + 1 : v.ink.right() <= w.x + 1 && w.right() <= h.area.x + 1);
    };
    for (const Reading& r : readings) {
        if (r.word.window == own->word.window || r.word.ink == h.area || !between(r.word.ink)) continue;
        return "the caption " + inQuotes(h.name) + " reads with " + inQuotes(r.word.characters) + " of " +
               nameOf(r.word.source) + ", which stands between it and its value " + describeValue(v);
    }
    return {};
}

// The nearest caption above the value in its columns, with no other value
// between them: the value reads with it.
bool hasOwnCaptionAbove(const Value& v, const std::vector<Reading>& readings) {
    std::vector<Reading> captions;
    for (const Reading& r : readings) {
        if (r.role == Role::caption) captions.push_back(r);
    }
    const std::optional<Heading> own = captionAbove(v, captions, {}, false);
    if (!own) return false;
    return std::none_of(readings.begin(), readings.end(), [&](const Reading& r) {
        return r.role == Role::value && !isOwnWord(v, r) && r.word.ink.y >= own->area.bottom() &&
               r.word.ink.bottom() <= v.ink.y && columnsMeet(r.word.ink, v.place);
    });
}

// Where a number beside a bar that stands upright, top to bottom, meets
// its scale: the scale's value at the middle of the number's row, and an
// eighth of the scale's range as the reader's margin; none for a bar
// without a scale.
struct ScalePoint {
    double value;
    double margin;
};
std::optional<ScalePoint> scalePointBeside(const Value& v, const StandingBar& bar) {
    const std::optional<std::int16_t> top = scaleEnd(bar.bar, true);
    const std::optional<std::int16_t> bottom = scaleEnd(bar.bar, false);
    if (!top || !bottom || bar.area.height < 2) return std::nullopt;
    const double middle = v.ink.y + v.ink.height / 2.0;
    // Within its own height of an end it labels that end (see scaleEndFault).
    const double nearEnd = v.ink.height;
    if (std::abs(middle - bar.area.y) <= nearEnd || std::abs(middle - (bar.area.bottom() - 1)) <= nearEnd) return std::nullopt;
    const double share = std::clamp((middle - bar.area.y) / (bar.area.height - 1), 0.0, 1.0);
    return ScalePoint{*top + share * (*bottom - *top), std::abs(*top - *bottom) / 8.0};
}

// A number beside a bar that stands upright reads as a number of its scale:
// it shows the scale's kind of unit and the scale's value where it stands,
// or it has a caption of its own right above it ("LEVEL" over the level
// beside the digital scan's graph); a lone level or offset there reads as
// a mark of the scale.
std::string besideAScale(const CaptionedValue& c, const std::vector<Reading>& readings) {
    const Value& v = c.value;
    if (!c.caption || c.caption->source.kind != ObjectKind::bar) return {};
    if (columnsMeet(v.ink, c.caption->area) || !rowsMeet(v.ink, c.caption->area)) return {};
    if (!isNumber(definitionOf(v.field)) || !showsDigits(v)) return {};
    const StandingBar bar{c.caption->source.number, c.caption->area};
    const std::int16_t unit = unitShown(v.field);
    const std::int16_t scaleUnit = barUnit(bar.bar);
    const std::optional<ScalePoint> there = scalePointBeside(v, bar);
    const std::optional<int> shown = numberIn(v.characters);
    const bool sameKind = unit != kernel::kNone && scaleUnit != kernel::kNone && isLevelOrDecibel(unit) == isLevelOrDecibel(scaleUnit);
    const bool fits = !there || !shown || std::abs(there->value - *shown) <= there->margin;
    if (sameKind && fits) return {};
    if (hasOwnCaptionAbove(v, readings)) return {};
    return describeValue(v) + " stands beside the scale of " + c.caption->name +
           " without a caption of its own and reads as a mark of the scale" +
           (there ? " (" + std::to_string(std::lround(there->value)) + " there)" : std::string{});
}

// The value with the unit right beside it, as the eye takes them in.
ScreenRect phraseOf(const Value& v, const std::vector<Reading>& readings) {
    const std::optional<std::size_t> beside = besideRight(v, readings);
    if (!beside || readings[*beside].role != Role::unit) return v.ink;
    return unite(v.ink, readings[*beside].word.ink);
}

// The bar whose scale's numbers stand above and below the value in its
// columns, if any: a value without a caption there reads as one more of
// them (the digital scan's level between "20 dBuV" and "-60 dBuV").
std::optional<std::int16_t> scaleAround(const Value& v, const std::vector<CaptionedValue>& values,
                                        const std::vector<Reading>& readings) {
    const ScreenRect phrase = phraseOf(v, readings);
    std::map<std::int16_t, std::pair<bool, bool>> aboveAndBelow;
    for (const CaptionedValue& c : values) {
        if (!c.caption || c.caption->source.kind != ObjectKind::bar || columnsMeet(c.value.ink, c.caption->area)) continue;
        if (!columnsMeet(phraseOf(c.value, readings), phrase)) continue;
        auto& [above, below] = aboveAndBelow[c.caption->source.number];
        above = above || c.value.ink.bottom() <= v.ink.y;
        below = below || c.value.ink.y >= v.ink.bottom();
    }
    for (const auto& [bar, sides] : aboveAndBelow) {
        if (sides.first && sides.second) return bar;
    }
    return std::nullopt;
}

// The tuned frequency heads the screen: the one number that needs no
// caption (every other says what it is, a level as much as a setting).
bool isTunedFrequency(const Value& v) {
    const screens::FieldDefinition& d = definitionOf(v.field);
    return isNumber(d) && shownParameter(d) == PAR_FREQUENCY;
}

// The eye goes on along a value's row to the next word: a word of another
// window there (the status window's mode name after a page's setting)
// reads as part of the value, unless it stands a quarter of the display
// away. A unit the picture of a page draws after its value is the value's
// own; a mark (a scan's run arrows) is no word; the strips and the boxes
// over the page are read apart from it.
constexpr int kWindowWordReach = 60;
std::string wordOfAnotherWindowAfter(const Value& v, const std::vector<Reading>& readings) {
    if (isStrip(v.menu)) return {};
    const auto own = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) { return isOwnWord(v, r); });
    if (own == readings.end()) return {};
    const Reading* next = nullptr;
    for (const Reading& r : readings) {
        if (isOwnWord(v, r) || !rowsMeet(v.ink, r.word.ink) || r.word.ink.x < v.ink.right() - 1) continue;
        if (next == nullptr || r.word.ink.x < next->word.ink.x) next = &r;
    }
    const bool word = next != nullptr && (hasLetter(next->word.characters) ||
                                          next->word.characters.find_first_of("0123456789") != std::string::npos);
    if (!word || next->word.window == own->word.window || next->role == Role::unit || isStrip(next->word.menu) ||
        covers(next->word.menu, v.menu) || gapX(v.ink, next->word.ink) > kWindowWordReach) {
        return {};
    }
    return describeValue(v) + " reads with " + inQuotes(next->word.characters) + " of " + nameOf(next->word.source) +
           " on window " + std::to_string(next->word.window) + ", " + std::to_string(gapX(v.ink, next->word.ink)) +
           " pixels after it";
}

}  // namespace

std::vector<CaptionedValue> captionedValues(const std::vector<Reading>& readings) {
    const std::vector<StandingBar> bars = standingBars();
    std::vector<CaptionedValue> values;
    for (Value& v : valuesOf(readings)) {
        std::optional<Heading> caption = captionOf(v, readings, bars);
        values.push_back({std::move(v), std::move(caption)});
    }
    return values;
}

std::vector<std::string> captionFaults(const std::vector<Reading>& readings, const std::vector<CaptionedValue>& values) {
    std::vector<std::string> faults;
    std::vector<const Value*> tunedFrequencies;
    // A body that captions nothing (the frequency body: the frequency big,
    // the level with its bar) shows its one level by itself, as a meter
    // does; a screen that captions any value captions its level too.
    const bool captionsNothing = std::none_of(readings.begin(), readings.end(), [](const Reading& r) {
        return r.role == Role::caption && !isStrip(r.word.menu) && r.word.ink.y < kSoftkeyRowTop;
    });
    std::vector<const Value*> levelsAlone;
    for (const CaptionedValue& c : values) {
        const Value& v = c.value;
        if (v.characters.find_first_not_of("# ") == std::string::npos) {
            faults.push_back(describeValue(v) + " is too wide for its field: it shows marks in its place");
        }
        const std::string unit = unitFault(c, readings);
        if (!unit.empty()) faults.push_back(unit);
        if (isScaleNumber(c)) {
            if (const std::string end = scaleEndFault(c); !end.empty()) faults.push_back(end);
        }
        const std::optional<int> far = c.caption ? beyondReach(*c.caption, v) : std::nullopt;
        if (isTunedFrequency(v)) {
            if (unit.empty() && (!c.caption || far)) tunedFrequencies.push_back(&v);
            continue;
        }
        if (far) {
            faults.push_back(describeValue(v) + " stands " + std::to_string(*far) + " pixels from its caption " +
                             inQuotes(c.caption->name));
            if (const std::string between = wordBetween(c, readings); !between.empty()) faults.push_back(between);
            continue;
        }
        if (!c.caption) {
            if (const std::optional<std::size_t> before = settingBefore(v, readings, values)) {
                faults.push_back(describeValue(v) + " has no caption and reads as one more of " +
                                 inQuotes(readings[*before].word.characters));
                continue;
            }
            if (const std::optional<std::int16_t> bar = scaleAround(v, values, readings)) {
                faults.push_back(describeValue(v) + " has no caption and stands among the numbers of the scale of bar " +
                                 std::to_string(*bar) + " as one of them");
                continue;
            }
            if (captionsNothing && unit.empty() && isNumber(definitionOf(v.field)) && isLevelOrDecibel(unitShown(v.field))) {
                levelsAlone.push_back(&v);
            } else {
                faults.push_back(describeValue(v) + " has no caption beside it");
            }
            continue;
        }
        if (const std::string scale = besideAScale(c, readings); !scale.empty()) faults.push_back(scale);
        if (const std::string between = wordBetween(c, readings); !between.empty()) faults.push_back(between);
        if (const std::string nearer = nearerCaption(c, readings); !nearer.empty()) faults.push_back(nearer);
    }
    for (const std::vector<const Value*>* alone : {&tunedFrequencies, &levelsAlone}) {
        if (alone->size() < 2) continue;
        for (const Value* v : *alone) faults.push_back(describeValue(*v) + " has no caption beside it");
    }
    for (const CaptionedValue& c : values) {
        if (const std::string after = wordOfAnotherWindowAfter(c.value, readings); !after.empty()) faults.push_back(after);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            const std::optional<Heading>& a = values[i].caption;
            const std::optional<Heading>& b = values[j].caption;
            if (!a || !b || !a->above || !b->above || a->source.kind == ObjectKind::bar || a->area != b->area) continue;
            if (!rowsMeet(values[i].value.ink, values[j].value.ink)) continue;
            faults.push_back(describeValue(values[i].value) + " and " + describeValue(values[j].value) +
                             " stand side by side under " + inQuotes(a->name));
        }
    }
    return faults;
}

}  // namespace gallery
