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
#include "paramdb/screen_parameters/parameter_state.h"
#include "screens/fields/field.h"
#include "tools/gallery/caption_check.h"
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
    checkBoxes(readings, up, faults);
    checkSelections(values, up, faults);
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
    return faults;
}

}  // namespace gallery
