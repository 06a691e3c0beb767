#include "tools/gallery/reading_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "data/screens/navigation/menu_task_lists.h"
#include "data/screens/objects/bar_definitions.h"
#include "data/screens/objects/grouping_definitions.h"
#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/field_definitions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "screens/fields/field.h"
#include "tools/gallery/caption_check.h"
#include "tools/gallery/covered_box_check.h"
#include "tools/gallery/layout_check.h"
#include "tools/gallery/softkey_check.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

constexpr kernel::CallIdentifier kGroupingControl{19, 6};

// One of the front panel's own integer variables that keeps no unit, step
// or limits, shown as a number: a flag of the screens' workings, not a
// value of the receiver.
bool isInternalFlag(std::int16_t field) {
    const screens::FieldDefinition& d = definitionOf(field);
    if (d.valueFlag != screens::kValueField || !isNumber(d) || isEditorField(field)) return false;
    const paramdb::ScreenParameterDescriptor& p = paramdb::detail::descriptorOf(shownParameter(d));
    constexpr std::uint8_t kInt32 = 0;
    constexpr std::uint8_t kInt16 = 3;
    return paramdb::isInterfaceOnly(p) && (p.valueType == kInt16 || p.valueType == kInt32) &&
           paramdb::unitKindOf(p) == paramdb::ScreenFlag::unitNone && p.stepParameter == kernel::kNone &&
           p.protectionRule == kernel::kNone;
}

void checkFlags(const std::vector<Reading>& readings, std::vector<std::string>& faults) {
    std::set<std::int16_t> flagged;
    for (const Reading& r : readings) {
        if (r.word.source.kind != ObjectKind::field || !isInternalFlag(r.word.source.number)) continue;
        if (!flagged.insert(r.word.source.number).second) continue;
        faults.push_back("field " + std::to_string(r.word.source.number) + " " + inQuotes(r.word.characters) +
                         " shows the front panel's own flag (screen parameter " +
                         std::to_string(shownParameter(definitionOf(r.word.source.number))) + ")");
    }
}

// The mark a field's style draws over it (a tick, an icon) stands clear of
// its text by a blank column at least: "RUN +" with the tick against its
// "+" reads as another sign.
void checkMarks(const std::vector<Reading>& readings, std::vector<std::string>& faults) {
    for (const Reading& r : readings) {
        if (r.word.source.kind != ObjectKind::field) continue;
        const std::int16_t field = r.word.source.number;
        const std::optional<ScreenRect> mark = styleMark(field);
        const ScreenRect& ink = r.word.ink;
        const ScreenRect around{static_cast<std::int16_t>(ink.x - 1), static_cast<std::int16_t>(ink.y - 1),
                                static_cast<std::int16_t>(ink.width + 2), static_cast<std::int16_t>(ink.height + 2)};
        if (!mark || graphics::intersection(*mark, around).isEmpty()) continue;
        faults.push_back("the mark of field " + std::to_string(field) + " stands over its text " +
                         inQuotes(r.word.characters));
    }
}

bool isNumberWord(const std::string& characters) {
    return !hasLetter(characters) && characters.find_first_of("0123456789") != std::string::npos;
}

// A box of choices: items that invert by the value of the parameter they
// choose (labels with a select parameter).
bool holdsChoices(const MenuObjects& m) {
    return std::any_of(m.fields.begin(), m.fields.end(), [](std::int16_t field) {
        const screens::FieldDefinition& d = definitionOf(field);
        return d.valueFlag != screens::kValueField && d.selectParameter != kernel::kNone;
    });
}

// A box of choices over a screen says what it chooses (a caption), and
// where its choices are numbers, in what unit.
void checkBoxes(const std::vector<Reading>& readings, const std::vector<MenuObjects>& up,
                std::vector<std::string>& faults) {
    for (const MenuObjects& m : up) {
        if (!isBox(m.menu) || !holdsChoices(m)) continue;
        bool caption = false;
        bool numbers = false;
        bool unit = false;
        for (const Reading& r : readings) {
            if (r.word.menu != m.menu || r.word.ink.y >= kSoftkeyRowTop) continue;
            caption = caption || r.role == Role::caption;
            unit = unit || r.role == Role::unit;
            numbers = numbers || isNumberWord(r.word.characters);
        }
        if (!caption) faults.push_back("the box of menu " + std::to_string(m.menu) + " does not say what it chooses");
        if (numbers && !unit) faults.push_back("the numbers of the box of menu " + std::to_string(m.menu) + " show no unit");
    }
}

// The fields the groupings of the menus that are up select: the values of
// settings pages.
std::set<std::int16_t> groupingElements(const std::vector<MenuObjects>& up) {
    std::set<std::int16_t> fields;
    for (const MenuObjects& m : up) {
        const screens::MenuTaskList& list = romdata::kMenuTaskLists[static_cast<std::size_t>(m.menu)];
        for (std::uint16_t i = 0; i < list.count; ++i) {
            if (list.tasks[i].callIdentifier != kGroupingControl) continue;
            const screens::GroupingDefinition& g = romdata::kGroupingDefinitions[static_cast<std::size_t>(list.tasks[i].instance)];
            for (std::uint16_t e = 0; e < g.elementCount; ++e) fields.insert(g.elements[e].objectInstance);
        }
    }
    return fields;
}

// On a settings page the selection shows inverse: a setting's caption
// inverse while its setting is not selected reads as a second selection.
void checkSelections(const std::vector<CaptionedValue>& values, const std::vector<MenuObjects>& up,
                     std::vector<std::string>& faults) {
    const std::set<std::int16_t> settings = groupingElements(up);
    std::set<ScreenObject> reported;
    for (const CaptionedValue& c : values) {
        if (!c.caption || !c.caption->direct || !settings.contains(c.value.field) ||
            c.caption->source.kind != ObjectKind::field) {
            continue;
        }
        if (c.caption->source.number == c.value.field) continue;
        if (!isInverse(c.caption->source.number) || isInverse(c.value.field)) continue;
        if (!reported.insert(c.caption->source).second) continue;
        faults.push_back("the caption " + inQuotes(c.caption->name) + " of the setting " + describeValue(c.value) +
                         " stands inverse beside the selection of its page");
    }
}

// The screens that carry the receiver display (the main screen, the scans,
// RX-CONF, the DISPLAY pages, SETUP) and the fields their task lists
// build, shared with the pages below them where those show the receiver.
constexpr std::array<std::int16_t, 8> kReceiverDisplayScreens{6, 14, 18, 21, 25, 40, 45, 50};
constexpr kernel::CallIdentifier kFieldTask{13, 6};
const std::set<std::int16_t>& receiverDisplayFields() {
    static const std::set<std::int16_t> fields = [] {
        std::set<std::int16_t> built;
        for (const std::int16_t menu : kReceiverDisplayScreens) {
            const screens::MenuTaskList& list = romdata::kMenuTaskLists[static_cast<std::size_t>(menu)];
            for (std::uint16_t i = 0; i < list.count; ++i) {
                if (list.tasks[i].callIdentifier == kFieldTask) built.insert(list.tasks[i].instance);
            }
        }
        return built;
    }();
    return fields;
}

// A page's own value reads with the caption right before it: a field of
// the receiver display standing between them on their row (the tuning
// offset of the memory scan's aid row inside a settings page) takes the
// caption, and the value reads without one.
void checkReceiverFieldsInsideAPage(const std::vector<CaptionedValue>& values, std::vector<std::string>& faults) {
    const std::set<std::int16_t>& shared = receiverDisplayFields();
    for (const CaptionedValue& c : values) {
        const bool ofTheScreens = std::find(kReceiverDisplayScreens.begin(), kReceiverDisplayScreens.end(), c.value.menu) !=
                                  kReceiverDisplayScreens.end();
        if (ofTheScreens || shared.contains(c.value.field) || !c.caption || c.caption->direct || c.caption->above ||
            c.caption->source.kind == ObjectKind::bar) {
            continue;
        }
        for (const CaptionedValue& other : values) {
            const Value& o = other.value;
            const bool between = rowsMeet(o.ink, c.value.ink) && o.ink.x >= c.caption->area.right() - 1 &&
                                 o.ink.right() <= c.value.ink.x + 1;
            if (!between || !shared.contains(o.field)) continue;
            faults.push_back(describeValue(o) + " of the receiver display stands between the caption " +
                             inQuotes(c.caption->name) + " and its value " + describeValue(c.value));
        }
    }
}

ScreenRect grown(const ScreenRect& r) {
    return {static_cast<std::int16_t>(r.x - 1), static_cast<std::int16_t>(r.y - 1), static_cast<std::int16_t>(r.width + 2),
            static_cast<std::int16_t>(r.height + 2)};
}

// A bar's mark (the tuning aid's arrow) moves with its value: wherever it
// stands it keeps a blank row or column to every text and to the box of an
// inverse caption, or it reads as part of them.
void checkBarMarks(const DrawingRecord& record, const std::vector<Reading>& readings, const std::vector<MenuObjects>& up,
                   std::vector<std::string>& faults) {
    for (const StandingBar& bar : standingBars()) {
        const auto mark = record.barMarks().find(bar.bar);
        if (mark == record.barMarks().end()) continue;
        const ScreenRect around = grown(onDisplay(mark->second.window, mark->second.area));
        // A box over the bar's screen hides the mark where it lies over the
        // box's words.
        const std::int16_t barMenu = ownerOf({ObjectKind::bar, bar.bar}, up);
        std::set<ScreenObject> touched;
        for (const Reading& r : readings) {
            if (covers(r.word.menu, barMenu)) continue;
            if (graphics::intersection(r.word.ink, around).isEmpty() || !touched.insert(r.word.source).second) continue;
            faults.push_back("the mark of bar " + std::to_string(bar.bar) + " touches " + inQuotes(r.word.characters));
        }
        for (std::int16_t field = 1; field < static_cast<std::int16_t>(screens::kFields); ++field) {
            if (!isFieldStanding(field) || !isInverse(field) || touched.contains({ObjectKind::field, field})) continue;
            const auto [window, rect] = fieldPlace(field);
            if (graphics::intersection(onDisplay(window, rect), around).isEmpty()) continue;
            faults.push_back("the mark of bar " + std::to_string(bar.bar) + " touches the inverse box of field " +
                             std::to_string(field));
        }
    }
}

// One value filled into two bars in different places: the screen below's
// bar left standing beside the page's own. (A line or a mark over a filled
// bar of the same value, the squelch's over its level bar, is one reading.)
std::int16_t filledValue(std::int16_t bar) {
    const graphics::BarDefinition& d = romdata::BarDefinitions[static_cast<std::size_t>(bar)];
    return (d.flags & graphics::BarFlag::typeMask) == graphics::BarType::filled ? d.valueParameter : kernel::kNone;
}

void checkBarsOfOneValue(std::vector<std::string>& faults) {
    const std::vector<StandingBar> bars = standingBars();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        for (std::size_t j = i + 1; j < bars.size(); ++j) {
            const std::int16_t value = filledValue(bars[i].bar);
            if (value == kernel::kNone || value != filledValue(bars[j].bar) || bars[i].area == bars[j].area) continue;
            faults.push_back("bars " + std::to_string(bars[i].bar) + " and " + std::to_string(bars[j].bar) +
                             " both show screen parameter " + std::to_string(value));
        }
    }
}

// A caption that heads no value while the same words head one elsewhere on
// the screen: a second caption left from another layout.
void checkRepeatedCaptions(const std::vector<Reading>& readings, const std::vector<CaptionedValue>& values,
                           std::vector<std::string>& faults) {
    std::vector<ScreenRect> heading;
    for (const CaptionedValue& c : values) {
        if (c.caption) heading.push_back(c.caption->area);
    }
    const auto heads = [&heading](const Reading& r) {
        return r.role == Role::caption && std::find(heading.begin(), heading.end(), r.word.ink) != heading.end();
    };
    for (const Reading& r : readings) {
        if (r.role != Role::caption || heads(r)) continue;
        const bool elsewhere = std::any_of(readings.begin(), readings.end(), [&](const Reading& other) {
            return other.word.characters == r.word.characters && heads(other);
        });
        if (elsewhere) faults.push_back("the caption " + inQuotes(r.word.characters) + " stands twice, once over no value");
    }
}

// A row of text takes seven rows of the display.
constexpr int kTextRow = 7;

// The place stands in the two rows of text under the caption's ink, in its
// columns (the field strength under its unit under the caption).
bool standsUnder(const ScreenRect& place, const ScreenRect& ink) {
    return columnsMeet(place, ink) && place.y >= ink.bottom() - 1 && gapY(place, ink) < 2 * kTextRow;
}

// A mark right under the caption's ink, in its columns: the caption's.
bool marksUnder(const ScreenRect& mark, const ScreenRect& ink) {
    return columnsMeet(mark, ink) && mark.y >= ink.bottom() - 1 && gapY(mark, ink) <= kTextRow / 2;
}

// The bar draws a mark that moves with its value (the tuning aid's).
bool drawsAMark(std::int16_t bar) {
    const graphics::BarDefinition& d = romdata::BarDefinitions[static_cast<std::size_t>(bar)];
    return (d.flags & graphics::BarFlag::typeMask) == graphics::BarType::image;
}

// A mark's caption is a caption field right over the mark's row, one that
// stands with it (TUNING over the tuning aid's mark); a caption of the
// page's picture over it names something else the mark hides or crowds.
bool isMarksCaption(const Reading& r, const StandingBar& bar) {
    return drawsAMark(bar.bar) && r.role == Role::caption && r.word.source.kind == ObjectKind::field &&
           marksUnder(bar.area, r.word.ink);
}

// A bar that shows where one measured reading stands, the level bars and
// the tuning aid's mark: one element in a unit, of a parameter no one sets
// (it has no step). A threshold's bar, a trace, a scale and a marker's
// column read against the screen around them, not as a reading.
bool showsOneReading(std::int16_t bar) {
    const graphics::BarDefinition& d = romdata::BarDefinitions[static_cast<std::size_t>(bar)];
    const auto type = d.flags & graphics::BarFlag::typeMask;
    if (d.valueParameter == kernel::kNone || d.count != 1 || d.unit == kernel::kNone) return false;
    if (type != graphics::BarType::filled && type != graphics::BarType::image) return false;
    return paramdb::detail::descriptorOf(d.valueParameter).stepParameter == kernel::kNone;
}

// The dash a label shows in place of a value the receiver does not have
// (a field strength without the antenna's factor).
bool isNoValueMark(const Reading& r) {
    return r.word.source.kind == ObjectKind::field && !showsVariable(definitionOf(r.word.source.number)) &&
           r.word.characters == "-";
}

// The menu builds a number field of the reading, shown or not: the page
// is meant to show the reading as a number. A page that builds none shows
// a filled bar by itself (the display's DEFAULT settings page shows the
// big level bar as the display mode it sets draws it).
bool buildsItsNumber(std::int16_t menu, std::int16_t reading, const std::vector<MenuObjects>& up) {
    return std::any_of(up.begin(), up.end(), [&](const MenuObjects& m) {
        return m.menu == menu && std::any_of(m.fields.begin(), m.fields.end(), [reading](std::int16_t field) {
                   const screens::FieldDefinition& d = definitionOf(field);
                   return showsVariable(d) && isNumber(d) && showsTheReading(shownParameter(d), reading);
               });
    });
}

// A bar tells where its reading stands, not what it is: the same reading
// stands as a number on the screen ("LEVEL 64 dBuV" with the level bar, the
// offset with the aid's mark), or the dash that stands for it where the
// receiver has no value. A moving mark under its caption reads as an
// indicator (TUNING over the aid's mark, which shows the side and the
// size of the offset). A bar whose number its page builds but does not
// show, or a mark with neither its number nor its caption, is one that no
// one can read.
void checkBarsWithoutTheirNumber(const std::vector<Reading>& readings, const std::vector<MenuObjects>& up,
                                 std::vector<std::string>& faults) {
    for (const StandingBar& bar : standingBars()) {
        const std::int16_t menu = ownerOf({ObjectKind::bar, bar.bar}, up);
        if (!showsOneReading(bar.bar) || underABox(menu, up)) continue;
        const std::int16_t reading = romdata::BarDefinitions[static_cast<std::size_t>(bar.bar)].valueParameter;
        if (!drawsAMark(bar.bar) && !buildsItsNumber(menu, reading, up)) continue;
        const bool shown = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
            if (r.word.source.kind != ObjectKind::field) return false;
            if (isNoValueMark(r)) return r.word.menu == menu;
            const screens::FieldDefinition& d = definitionOf(r.word.source.number);
            return showsVariable(d) && isNumber(d) && showsTheReading(shownParameter(d), reading);
        });
        const bool captioned = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
            return r.word.menu == menu && isMarksCaption(r, bar);
        });
        if (shown || captioned) continue;
        faults.push_back("bar " + std::to_string(bar.bar) + " stands without its reading (screen parameter " +
                         std::to_string(reading) + ") as a number");
    }
}

// A value field the reader sees: its words are read, or it draws none (a
// value not measured yet stands blank).
bool isSeen(std::int16_t field, const DrawingRecord& record, const std::vector<Reading>& readings) {
    const auto texts = record.fieldTexts().find(field);
    const bool drewInk = texts != record.fieldTexts().end() &&
                         std::any_of(texts->second.begin(), texts->second.end(),
                                     [](const FieldText& t) { return !t.ink.isEmpty(); });
    return !drewInk || std::any_of(readings.begin(), readings.end(), [field](const Reading& r) {
               return r.word.source == ScreenObject{ObjectKind::field, field};
           });
}

// The caption names what stands after it on its row, in the two rows of
// text under it (the field strength under its unit under the caption), or
// right before it (the value whose unit it names): a value field of its
// menu that no other caption heads (a scale it stands by is no caption),
// the dash in the value's place, or the value's unit after it on its row
// (a value not measured stands blank between its caption and its unit);
// or the moving mark right under it (the tuning aid's).
bool headsSomething(const Reading& caption, const DrawingRecord& record, const std::vector<Reading>& readings,
                    const std::vector<CaptionedValue>& values, const std::vector<MenuObjects>& up) {
    const ScreenRect& ink = caption.word.ink;
    const auto headedByAnother = [&](std::int16_t field) {
        return std::any_of(values.begin(), values.end(), [&](const CaptionedValue& c) {
            return c.value.field == field && c.caption && c.caption->source.kind != ObjectKind::bar &&
                   c.caption->area != ink;
        });
    };
    const auto after = [&ink](const ScreenRect& place) { return rowsMeet(place, ink) && place.x >= ink.right() - 1; };
    const auto named = [&ink, &after](const ScreenRect& place) {
        const bool before = rowsMeet(place, ink) && place.right() <= ink.x + 1 && gapX(place, ink) <= kBesideGap;
        return after(place) || before || standsUnder(place, ink);
    };
    for (const MenuObjects& m : up) {
        if (m.menu != caption.word.menu) continue;
        for (std::int16_t field : m.fields) {
            if (!isFieldStanding(field) || !showsVariable(definitionOf(field)) || headedByAnother(field)) continue;
            const auto [window, rect] = fieldPlace(field);
            if (named(onDisplay(window, rect)) && isSeen(field, record, readings)) return true;
        }
    }
    const bool place = std::any_of(readings.begin(), readings.end(), [&](const Reading& r) {
        if (r.word.menu != caption.word.menu) return false;
        return (isNoValueMark(r) && named(r.word.ink)) || (r.role == Role::unit && after(r.word.ink));
    });
    const std::vector<StandingBar> bars = standingBars();
    return place || std::any_of(bars.begin(), bars.end(),
                               [&caption](const StandingBar& bar) { return isMarksCaption(caption, bar); });
}

// A caption field that writes a column of captions (the measured values')
// or of units names a list, whose values may stand blank between.
bool writesAColumn(std::int16_t field, const std::vector<Reading>& readings) {
    std::set<std::int16_t> rows;
    for (const Reading& r : readings) {
        if (r.word.source == ScreenObject{ObjectKind::field, field}) rows.insert(r.word.ink.y);
    }
    return rows.size() > 1;
}

// A page's caption of one reading, a caption field or a caption of a
// settings page, names the value after it or under it: one that heads
// nothing (the level's caption left where the level is not shown, a
// caption whose value a condition took away or another drawing covers)
// reads as a value missing. The strips' indicators, the boxes' titles, the
// softkey row and the headings of pages without settings are left out.
void checkLoneCaptions(const DrawingRecord& record, const std::vector<Reading>& readings,
                       const std::vector<CaptionedValue>& values, const std::vector<MenuObjects>& up,
                       std::vector<std::string>& faults) {
    const std::set<std::int16_t> settings = groupingElements(up);
    std::set<std::int16_t> settingsPages;
    for (const MenuObjects& m : up) {
        if (std::any_of(m.fields.begin(), m.fields.end(), [&](std::int16_t f) { return settings.contains(f); })) {
            settingsPages.insert(m.menu);
        }
    }
    for (const Reading& r : readings) {
        if (r.role != Role::caption || r.word.ink.y >= kSoftkeyRowTop || isStrip(r.word.menu) || isBox(r.word.menu) ||
            underABox(r.word.menu, up)) {
            continue;
        }
        const bool field = r.word.source.kind == ObjectKind::field;
        if (field ? writesAColumn(r.word.source.number, readings) : !settingsPages.contains(r.word.menu)) continue;
        const bool captioned = std::any_of(values.begin(), values.end(), [&](const CaptionedValue& c) {
            return c.caption && c.caption->area == r.word.ink;
        });
        if (captioned || headsSomething(r, record, readings, values, up)) continue;
        faults.push_back("the caption " + inQuotes(r.word.characters) + " of " + nameOf(r.word.source) +
                         " heads no value");
    }
}

}  // namespace

std::vector<std::string> readingFaults(const DrawingRecord& record) {
    const std::vector<MenuObjects> up = menusUp();
    const std::vector<Reading> readings = readScreen(record, up);
    const std::vector<CaptionedValue> values = captionedValues(readings);
    std::vector<std::string> faults = captionFaults(readings, values);
    checkFlags(readings, faults);
    checkMarks(readings, faults);
    checkBarMarks(record, readings, up, faults);
    checkBarsOfOneValue(faults);
    checkRepeatedCaptions(readings, values, faults);
    checkLoneCaptions(record, readings, values, up, faults);
    checkBarsWithoutTheirNumber(readings, up, faults);
    checkBoxes(readings, up, faults);
    checkSelections(values, up, faults);
    checkReceiverFieldsInsideAPage(values, faults);
    std::vector<ScreenWord> softkeyRow;
    for (const Reading& r : readings) {
        if (r.word.ink.y >= kSoftkeyRowTop) softkeyRow.push_back(r.word);
    }
    for (std::string& fault : softkeyFaults(softkeyRow)) faults.push_back(std::move(fault));
    return faults;
}

std::vector<std::string> screenFaults(DrawingRecord& record) {
    record.redrawStandingFields();
    std::vector<std::string> faults = layoutFaults(record);
    for (std::string& fault : readingFaults(record)) faults.push_back(std::move(fault));
    for (std::string& fault : coveredBoxFaults(record)) faults.push_back(std::move(fault));
    return faults;
}

}  // namespace gallery
