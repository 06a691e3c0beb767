// The stored groupings: the counts, flags, parameters and key pages the
// screens rely on, the elements' rings, applications and fields, and the
// installation checks each definition passes (and the ones a broken copy
// of one fails).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/parameters/screen_parameter_table.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "data/screens/objects/field_definitions.h"
#include "data/screens/objects/grouping_definitions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/field.h"
#include "screens/groupings/grouping.h"
#include "screens/groupings/grouping_validation.h"

namespace screens {
namespace {

using romdata::kFieldDefinitions;
using romdata::kGroupingDefinitions;

// Stands for no parameter, macro, key page or instance. Other negative numbers are not
// substitutes: the checks at the end refuse a key page of -1 and a visible macro of -3.
constexpr std::int16_t kNoneValue = -6;
constexpr std::uint8_t kTextParameter = 4;
// The bits of an application word that make the grouping editor step the
// value instead of taking a typed one.
constexpr std::uint16_t kSteppingBits = 0x02 | 0x04 | 0x08 | 0x40;

// An element together with its place, so that a failure can name it. The element is a reference
// into the stored definitions, not a copy, which keeps the addresses in it comparable.
struct ElementAt {
    std::size_t grouping;
    std::size_t index;
    const GroupingElement& element;
};

// The elements of the groupings the menus build (1 to 27).
std::vector<ElementAt> builtElements() {
    std::vector<ElementAt> all;
    // Starts at 1 because grouping 0 is a placeholder whose elements have no application and would
    // upset the checks on built elements.
    for (std::size_t g = 1; g < kGroupings; ++g) {
        const GroupingDefinition& d = kGroupingDefinitions[g];
        for (std::size_t i = 0; i < d.elementCount; ++i) all.push_back({g, i, d.elements[i]});
    }
    return all;
}

// Counts over all the groupings, the placeholder included, whereas elementsWhere leaves the
// placeholder's elements out. An expected 28 here therefore means every grouping, and an expected
// 98 there every built element.
std::size_t groupingsWhere(const std::function<bool(const GroupingDefinition&)>& predicate) {
    return static_cast<std::size_t>(std::count_if(kGroupingDefinitions.begin(), kGroupingDefinitions.end(), predicate));
}

std::size_t elementsWhere(const std::function<bool(const GroupingElement&)>& predicate) {
    const std::vector<ElementAt> all = builtElements();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const ElementAt& e) { return predicate(e.element); }));
}

std::string where(const ElementAt& e) {
    return "grouping " + std::to_string(e.grouping) + " element " + std::to_string(e.index);
}

TEST(StoredGroupings, CountsAndSharedRecordsAreAsTheScreensNeed) {
    // The record of one element serves as the reference for the others. They are compared by
    // address, so an equal copy of the record would not count as the shared one.
    const GroupingApplicationCall* editor = kGroupingDefinitions[1].elements[0].applicationCall;
    ASSERT_NE(editor, nullptr);
    struct Count {
        const char* what;
        std::size_t actual;
        std::size_t expected;
    };
    // This sum includes the placeholder: its 6 elements and the 98 built ones make 104.
    std::size_t elements = 0;
    for (const GroupingDefinition& d : kGroupingDefinitions) elements += d.elementCount;
    const Count counts[] = {
        {"elements in all", elements, 104},
        {"elements of grouping 27", kGroupingDefinitions[27].elementCount, 13},
        {"elements of the placeholder", kGroupingDefinitions[0].elementCount, 6},
        {"groupings of 1 to 13 elements",
         groupingsWhere([](const GroupingDefinition& d) { return d.elementCount >= 1 && d.elementCount <= 13; }), 28},
        {"groupings starting at element 0",
         groupingsWhere([](const GroupingDefinition& d) { return d.firstElement == 0; }), 28},
        {"groupings with flags 0x0010", groupingsWhere([](const GroupingDefinition& d) { return d.flags == 0x0010; }),
         23},
        {"groupings without a cursor", groupingsWhere([](const GroupingDefinition& d) {
             return !(d.flags & GroupingFlag::cursor) && d.cursorParameter == kNoneValue &&
                    d.lowestCursor == kNoCursor && d.highestCursor == kNoCursor;
         }),
         28},
        {"elements with flags 0x0004 alone",
         elementsWhere([](const GroupingElement& e) { return e.flags == kHasApplication; }), 98},
        {"elements calling the one application record", elementsWhere([&](const GroupingElement& e) {
             return e.applicationCall == editor && e.startTemplate == nullptr;
         }),
         98},
        {"elements marking a field",
         elementsWhere([](const GroupingElement& e) { return e.objectModule == kFieldModule; }), 98},
        {"elements with an instance in 65..265", elementsWhere([](const GroupingElement& e) {
             return e.applicationInstance >= 65 && e.applicationInstance <= 265;
         }),
         98},
    };
    for (const Count& c : counts) EXPECT_EQ(c.actual, c.expected) << c.what;
    // These four groupings are the exceptions to the flags counted above: 23 with 0x0010, two with
    // 0x0890 and two with 0x0810 account for 27 of the 28.
    for (const std::size_t g : {4, 5}) EXPECT_EQ(kGroupingDefinitions[g].flags, 0x0890) << g;
    for (const std::size_t g : {6, 17}) EXPECT_EQ(kGroupingDefinitions[g].flags, 0x0810) << g;

    EXPECT_EQ(editor->module, 129);
    EXPECT_EQ(editor->methods, (std::array<std::uint8_t, 6>{19, 20, 20, 0xFD, 0xFD, 0xFD}));
    // Collects the style records by address, so two records with equal contents still count as
    // two. That is the case here, as the loop below expects the same values of both.
    std::set<const GroupingStyle*> styles;
    for (const GroupingDefinition& d : kGroupingDefinitions) styles.insert(d.styles.begin(), d.styles.end());
    EXPECT_EQ(styles.size(), 2u);
    for (const GroupingStyle* s : styles) {
        EXPECT_EQ((std::array{s->attributes, s->foreground, s->background, s->fillStyle}),
                  (std::array<std::uint8_t, 4>{}));
        EXPECT_EQ(s->frameWidth, 0);
        EXPECT_EQ(s->visibleMacro, kNoneValue);
    }
}

TEST(StoredGroupings, StateParametersKeyPagesAndInstanceRangeAreAsGiven) {
    std::map<std::int16_t, std::set<std::size_t>> byState;
    std::map<std::size_t, std::int16_t> keyPages;
    for (std::size_t g = 1; g < kGroupings; ++g) {
        const GroupingDefinition& d = kGroupingDefinitions[g];
        // The range has 28 numbers for 27 groupings, and since 4 and 5 share 199, only 26 of them
        // are in use.
        EXPECT_TRUE(d.stateParameter >= 196 && d.stateParameter <= 223) << g;
        byState[d.stateParameter].insert(g);
        // Only groupings that have a key page enter the map, so comparing the whole map also
        // proves that the others have none.
        if (d.keyPage != kNoneValue) keyPages[g] = d.keyPage;
    }
    for (const auto& [parameter, groupings] : byState) {
        EXPECT_EQ(groupings.size(), parameter == 199 ? 2u : 1u) << parameter;
    }
    EXPECT_EQ(byState[199], (std::set<std::size_t>{4, 5}));
    EXPECT_EQ(keyPages,
              (std::map<std::size_t, std::int16_t>{{4, 36}, {5, 37}, {24, 68}, {25, 69}, {26, 70}, {27, 71}}));
    EXPECT_EQ(kGroupingDefinitions[0].stateParameter, kNoneValue);
    EXPECT_EQ(kGroupingDefinitions[0].keyPage, kNoneValue);

    const std::vector<ElementAt> all = builtElements();
    // The iterators returned point into the named vector, which has to live as long as they are
    // used. The count of instances in 65..265 only bounds the values; this shows that both ends
    // are reached.
    const auto [lowest, highest] =
        std::minmax_element(all.begin(), all.end(), [](const ElementAt& a, const ElementAt& b) {
            return a.element.applicationInstance < b.element.applicationInstance;
        });
    EXPECT_EQ(lowest->element.applicationInstance, 65);
    EXPECT_EQ(highest->element.applicationInstance, 265);
}

TEST(StoredGroupings, TheMeasureGroupingHoldsXdbAndBetaWhereTheMeasureModeMovesIt) {
    // The grouping is looked up by its state parameter, not by its number, so the test holds if
    // the groupings are reordered.
    const auto on213 = std::find_if(kGroupingDefinitions.begin(), kGroupingDefinitions.end(),
                                    [](const GroupingDefinition& d) { return d.stateParameter == 213; });
    ASSERT_NE(on213, kGroupingDefinitions.end());
    // Elements 4 and 5 are read next, which needs at least six of them.
    ASSERT_GE(on213->elementCount, 6);
    EXPECT_EQ(on213->elements[4].applicationInstance, 184);
    EXPECT_EQ(on213->elements[5].applicationInstance, 183);
}

TEST(StoredGroupings, EveryBuiltGroupingLinksItsElementsInOneRing) {
    for (std::size_t g = 1; g < kGroupings; ++g) {
        const GroupingDefinition& d = kGroupingDefinitions[g];
        std::set<std::uint16_t> visited;
        std::uint16_t at = d.firstElement;
        for (std::size_t step = 0; step < d.elementCount; ++step) {
            // Each index is checked before it is used, as a stray link would otherwise read past
            // the elements. The assertion on the next link below does the same for the lookup in
            // the neighbour.
            ASSERT_LT(at, d.elementCount) << g;
            const auto& links = d.elements[at].links;
            const std::uint16_t next = links[4];
            const std::uint16_t previous = links[5];
            // Two neighbours determine all six links: an element between 1 and 3 must hold {1, 3,
            // 1, 3, 3, 1}.
            EXPECT_EQ(links, (std::array<std::uint16_t, kElementLinks>{previous, next, previous, next, next, previous}))
                << "grouping " << g << " element " << at << ": 0x11D, 0x11F step back, 0x11E, 0x120 forward";
            ASSERT_LT(next, d.elementCount) << g;
            EXPECT_EQ(d.elements[next].links[5], at) << "grouping " << g << ": the step back undoes the step forward";
            visited.insert(at);
            at = next;
        }
        // Coming back to the start is not enough by itself: in a grouping of 6, a ring of 3 would
        // also be back after 6 steps. It would have visited only 3 elements, which the count of
        // visited ones catches.
        EXPECT_EQ(at, d.firstElement) << g;
        EXPECT_EQ(visited.size(), d.elementCount) << g;
    }
}

TEST(StoredGroupings, ThePlaceholderHasNoObjectOrApplicationAndADotForARectangle) {
    const GroupingDefinition& g0 = kGroupingDefinitions[0];
    EXPECT_EQ((std::array{g0.defaultRectangle.x, g0.defaultRectangle.y, g0.defaultRectangle.width,
                          g0.defaultRectangle.height}),
              (std::array<std::int16_t, 4>{0, 0, 1, 1}));
    // Only element 0 is checked for its missing object, while the loop below checks that none of
    // the placeholder's elements has an application.
    EXPECT_EQ(g0.elements[0].objectModule, 0xFF);
    EXPECT_EQ(g0.elements[0].objectInstance, kNoneValue);
    for (std::size_t i = 0; i < g0.elementCount; ++i) {
        EXPECT_EQ(g0.elements[i].applicationInstance, kNoneValue) << i;
        EXPECT_EQ(g0.elements[i].applicationCall, nullptr) << i;
    }
}

bool isValueField(const FieldDefinition& f) { return f.valueFlag == kValueField; }
std::int16_t shownParameter(const FieldDefinition& f) {
    // A field of value kind 2 shows its secondary parameter; for the other kinds the primary one
    // is taken as shown.
    return valueKind(f) == 2 ? f.secondaryParameter : f.primaryParameter;
}
// Whether a field of a page that builds the grouping shows the parameter.
bool aFieldBesideShows(const std::vector<std::set<std::int16_t>>& pages, std::int16_t parameter) {
    // One page with such a field is enough. Captions are passed over, since a parameter noted in
    // their definition is not displayed as a value.
    return std::any_of(pages.begin(), pages.end(), [&](const std::set<std::int16_t>& fields) {
        return std::any_of(fields.begin(), fields.end(), [&](std::int16_t n) {
            const FieldDefinition& f = kFieldDefinitions[static_cast<std::size_t>(n)];
            return isValueField(f) && shownParameter(f) == parameter;
        });
    });
}

// The fields a menu's task list builds, for each grouping it builds.
std::map<std::int16_t, std::vector<std::set<std::int16_t>>> fieldsBesideEachGrouping() {
    constexpr kernel::CallIdentifier kFieldControl{kFieldModule, 6};
    constexpr kernel::CallIdentifier kGroupingControl{19, 6};
    // A grouping built by several menus gets one set of fields for each of them, so the pages can
    // be judged separately.
    std::map<std::int16_t, std::vector<std::set<std::int16_t>>> pages;
    for (const MenuTaskList& list : romdata::kMenuTaskLists) {
        std::set<std::int16_t> fields;
        std::vector<std::int16_t> groupings;
        for (std::size_t t = 0; t < list.count; ++t) {
            const MenuTask& task = list.tasks[t];
            if (task.callIdentifier == kFieldControl) fields.insert(task.instance);
            if (task.callIdentifier == kGroupingControl) groupings.push_back(task.instance);
        }
        // The fields are handed over only after the whole task list has been read, so it does not
        // matter whether a menu builds its grouping before or after its fields.
        for (const std::int16_t g : groupings) pages[g].push_back(fields);
    }
    return pages;
}


// What a field shows for a parameter that reads as something else: the
// digital scan's marker column as the frequency the marker stands on.
std::int16_t shownFor(std::int16_t parameter) {
    return parameter == PAR_DSCAN_MARKER_COLUMN ? std::int16_t{PAR_FREQUENCY} : parameter;
}

// Each element marks the field that shows its parameter (on the remote
// page the edit copy it changes, not the setting), whose display styles 4
// and 5 show the selection; only a parameter that no field shows is marked
// on a caption where no field of its page shows it. The application word names an element of the parameter and
// steps exactly the values shown as texts.
TEST(StoredGroupings, EachElementMarksTheFieldOfItsParameterAndEditsItAsShown) {
    const auto parameters = romdata::screenParameterTable();
    const auto pages = fieldsBesideEachGrouping();
    for (const ElementAt& e : builtElements()) {
        const GroupingElement& element = e.element;
        // An assertion, because the instance is used as an index right after; a negative or too
        // large one must end the test first.
        ASSERT_TRUE(element.objectInstance > 0 && element.objectInstance < 405) << where(e) << ": a screen field";
        const FieldDefinition& field = kFieldDefinitions[static_cast<std::size_t>(element.objectInstance)];
        const std::int16_t instance = element.applicationInstance;
        // Style 0 is the field's ordinary look. If 4 or 5 were the same style number, the user
        // could not see which element is selected.
        EXPECT_TRUE(field.styles[4] != field.styles[0] && field.styles[5] != field.styles[0])
            << where(e) << ": the selected field looks as the others";
        if (isValueField(field)) {
            EXPECT_EQ(shownParameter(field), shownFor(instance)) << where(e) << ", field " << element.objectInstance;
        } else {
            // The lookup with at() throws for a grouping that no menu builds, which fails the
            // test. Such a grouping can therefore pass only if its elements mark value fields.
            EXPECT_FALSE(aFieldBesideShows(pages.at(static_cast<std::int16_t>(e.grouping)), instance))
                << where(e) << ": a caption though a field of its page shows " << instance;
        }

        const paramdb::ScreenParameterDescriptor& p = parameters[static_cast<std::size_t>(instance)];
        // The high byte of the application word is the element of the parameter and the low byte
        // says how it is edited. A word of 0x0102, for example, names element 1 and has the
        // stepping bit 0x02 set, so the parameter needs at least two elements.
        EXPECT_LT(element.applicationWord >> 8, p.elementCount) << where(e);
        const std::uint16_t entry = element.applicationWord & 0xFF;
        if (p.valueType == kTextParameter) {
            // Only the stepping bits, together 0x4E, are ruled out for a text; other bits of the
            // low byte may be set.
            EXPECT_EQ(entry & kSteppingBits, 0) << where(e) << ": a text takes the text editor";
        } else if (isValueField(field)) {
            // A value appears as text when its field has a text base and no numeric view of its
            // own. The low byte must then be exactly 0x02, and 0x01 otherwise, so a stray extra
            // bit fails as well.
            const bool shownAsText = field.textBase >= 0 && field.defaultNumericView < 0;
            EXPECT_EQ(entry, shownAsText ? 0x02 : 0x01) << where(e);
        }
    }
}

TEST(StoredGroupings, EveryPageThatBuildsAGroupingBuildsTheFieldsOfItsElements) {
    const auto pages = fieldsBesideEachGrouping();
    for (const auto& [g, lists] : pages) {
        // Grouping 21 is expected in no menu's task list; a menu that starts building it fails
        // here.
        ASSERT_TRUE(g >= 1 && g < static_cast<std::int16_t>(kGroupings) && g != 21) << g;
        const GroupingDefinition& d = kGroupingDefinitions[static_cast<std::size_t>(g)];
        // Each page must be complete by itself. Joining the pages' fields into one set would hide
        // a field that one menu builds and another forgets.
        for (const std::set<std::int16_t>& fields : lists) {
            for (std::size_t i = 0; i < d.elementCount; ++i) {
                EXPECT_TRUE(fields.contains(d.elements[i].objectInstance))
                    << "grouping " << g << " element " << i << ": field " << d.elements[i].objectInstance;
            }
        }
    }
}

TEST(StoredGroupings, EveryDefinitionPassesTheInstallationChecks) {
    // Unlike the tests on built groupings this one starts at 0, since the placeholder has to pass
    // the checks too.
    for (std::size_t g = 0; g < kGroupings; ++g) {
        EXPECT_EQ(detail::validateGroupingDefinition(kGroupingDefinitions[g]), kernel::kDone) << g;
    }
}

// A copy of a stored definition, broken in one place.
struct Broken {
    const char* what;
    // Receives the copied definition, its copied elements and its copied style, so a case can
    // break whichever it needs. The array has 13 places, the size of the largest grouping.
    std::function<void(GroupingDefinition&, std::array<GroupingElement, 13>&, GroupingStyle&)> breakIt;
    kernel::Result code;
};

TEST(GroupingChecks, ABrokenCopyOfAStoredDefinitionFailsWithTheCodeOfItsFirstFault) {
    namespace Code = GroupingCode;
    // Grouping 1 has 6 elements, which the cases rely on: 6 is the first invalid link and the
    // first invalid starting element, and index 5 is the last one.
    const GroupingDefinition& stored = kGroupingDefinitions[1];
    // The first case is meant to pass: kLeaveGrouping and kNoMove are accepted as links although
    // they are not element numbers. It also shows that an otherwise unchanged copy is valid, so
    // the later codes come from the break.
    const Broken cases[] = {
        {"leave and no-move links", [](auto&, auto& e, auto&) { e[0].links = {kLeaveGrouping, kNoMove, 1, 1, 1, 5}; },
         kernel::kDone},
        {"a link equal to the count", [](auto&, auto& e, auto&) { e[2].links[4] = 6; }, Code::link},
        {"a visible macro flag without a macro", [](auto&, auto&, auto& s) { s.attributes = kVisibleMacro; },
         Code::visibleMacro},
        {"a visible macro of -3", [](auto&, auto&, auto& s) { s.visibleMacro = -3; }, Code::visibleMacro},
        {"a key page of -1", [](auto& d, auto&, auto&) { d.keyPage = -1; }, Code::keyPage},
        {"state flags without a state parameter", [](auto& d, auto&, auto&) { d.stateParameter = kNoneValue; },
         Code::stateParameter},
        {"transfer without write", [](auto& d, auto&, auto&) { d.flags = GroupingFlag::transferState; },
         Code::definitionFlags},
        {"a cursor parameter without the cursor", [](auto& d, auto&, auto&) { d.cursorParameter = 200; },
         Code::cursorParameter},
        {"the first element past the count", [](auto& d, auto&, auto&) { d.firstElement = 6; }, Code::firstElement},
        {"an application flag without an application",
         [](auto&, auto& e, auto&) {
             // Both members are cleared while the element's flag still announces an application.
             // Clearing the call alone, as the next case does, ends in a different code.
             e[3].applicationInstance = kNoneValue;
             e[3].applicationCall = nullptr;
         },
         Code::application},
        {"an application without its call", [](auto&, auto& e, auto&) { e[3].applicationCall = nullptr; },
         Code::applicationCall},
        {"an object instance of -1", [](auto&, auto& e, auto&) { e[5].objectInstance = -1; }, Code::objectInstance},
        {"a cursor element without the cursor", [](auto&, auto& e, auto&) { e[1].flags |= 0x0002; },
         Code::elementCursorFlags},
    };
    for (const Broken& c : cases) {
        GroupingDefinition d = stored;
        std::array<GroupingElement, 13> elements{};
        // Only the elements in use are copied; the places behind them stay zeroed and lie beyond
        // the count.
        std::copy_n(stored.elements, stored.elementCount, elements.begin());
        GroupingStyle style = *stored.styles[0];
        // The definition must point at the local copies before the break is applied. Otherwise it
        // would still refer to the stored elements and styles, and changes to the copies would go
        // unnoticed by the check.
        d.elements = elements.data();
        // All style slots share the one local record, so breaking it shows up whichever slot is
        // looked at first.
        d.styles.fill(&style);
        c.breakIt(d, elements, style);
        EXPECT_EQ(detail::validateGroupingDefinition(d), c.code) << c.what;
    }
}

}  // namespace
}  // namespace screens
