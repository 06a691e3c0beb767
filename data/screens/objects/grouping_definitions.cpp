// The groupings' stored records.
//
// What is written here is the frame of each grouping: its element count,
// first element, definition flags, state parameter, key page, its two empty
// styles and the ring in which its elements' links chain them. The objects
// and applications of the elements are not written yet: every element is
// empty (no object, no application) until the screens that construct the
// groupings are built. Grouping 0 is the placeholder that no menu builds.

#include "data/screens/objects/grouping_definitions.h"

namespace romdata {
namespace {

using screens::GroupingDefinitionTable;
using screens::GroupingElement;
using screens::GroupingRectangle;
using screens::GroupingStyle;
using screens::kGroupingElements;
using screens::kGroupings;
using screens::kNoCursor;
using screens::kNoMove;

constexpr std::int16_t kNoneValue = -6;

// The stored styles: neither draws anything of its own.
constexpr GroupingStyle kPlainStyle{0, 0, 0, 0, 0, kNoneValue};
constexpr GroupingStyle kSelectedStyle{0, 0, 0, 0, 0, kNoneValue};
constexpr std::array<const GroupingStyle*, 6> kStyles{&kPlainStyle,    &kPlainStyle,    &kPlainStyle,
                                                      &kSelectedStyle, &kSelectedStyle, &kSelectedStyle};

constexpr std::array<std::uint16_t, kGroupings> kElementCounts{6, 5, 4, 5, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                                               3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 13};
constexpr std::uint16_t sum(const std::array<std::uint16_t, kGroupings>& counts) {
    std::uint16_t total = 0;
    for (const std::uint16_t count : counts) total = static_cast<std::uint16_t>(total + count);
    return total;
}
static_assert(sum(kElementCounts) == kGroupingElements);

constexpr GroupingElement emptyElement() {
    return {0, {kNoMove, kNoMove, kNoMove, kNoMove, kNoMove, kNoMove}, kNoneValue, 0, nullptr, nullptr, 0xFF,
            kNoneValue};
}

// Element i of a ring of n: the keys 0x11D, 0x11F and the previous link step
// back, 0x11E, 0x120 and the next link step forward.
constexpr GroupingElement ringElement(std::uint16_t i, std::uint16_t n) {
    const auto back = static_cast<std::uint16_t>((i + n - 1) % n);
    const auto forward = static_cast<std::uint16_t>((i + 1) % n);
    GroupingElement element = emptyElement();
    element.links = {back, forward, back, forward, forward, back};
    return element;
}

constexpr std::array<GroupingElement, kGroupingElements> makeElements() {
    std::array<GroupingElement, kGroupingElements> elements{};
    std::size_t next = 0;
    for (std::size_t g = 0; g < kGroupings; ++g) {
        for (std::uint16_t i = 0; i < kElementCounts[g]; ++i) {
            elements[next++] = g == 0 ? emptyElement() : ringElement(i, kElementCounts[g]);
        }
    }
    return elements;
}
constexpr std::array<GroupingElement, kGroupingElements> kElements = makeElements();

constexpr std::uint16_t flagsOf(std::size_t g) {
    if (g == 0) return 0;
    if (g == 4 || g == 5) return 0x0890;
    if (g == 6 || g == 17) return 0x0810;
    return 0x0010;
}

constexpr std::int16_t keyPageOf(std::size_t g) {
    if (g == 4 || g == 5) return static_cast<std::int16_t>(32 + g);
    if (g >= 24) return static_cast<std::int16_t>(44 + g);
    return kNoneValue;
}

// Groupings 4 and 5 share their state parameter; the others have one each.
constexpr std::int16_t stateParameterOf(std::size_t g) {
    if (g == 0) return kNoneValue;
    return static_cast<std::int16_t>(g <= 4 ? 195 + g : 194 + g);
}

constexpr GroupingDefinitionTable makeDefinitions() {
    GroupingDefinitionTable definitions{};
    std::size_t first = 0;
    for (std::size_t g = 0; g < kGroupings; ++g) {
        const GroupingRectangle rectangle = g == 0 ? GroupingRectangle{0, 0, 1, 1} : GroupingRectangle{0, 0, 0, 0};
        definitions[g] = {kStyles,     0,         kElementCounts[g], &kElements[first], keyPageOf(g), flagsOf(g),
                          stateParameterOf(g), kNoneValue, kNoCursor, kNoCursor, rectangle};
        first += kElementCounts[g];
    }
    return definitions;
}

}  // namespace

const GroupingDefinitionTable kGroupingDefinitions = makeDefinitions();

}  // namespace romdata
