// The groupings' stored records.
//
// Each settings page holds one grouping (the digital scan two, the remote
// interface page one of four by the link), whose elements are the page's
// value fields, linked in a ring in the order the selection walks them.
// Every element's application is the front panel's grouping editor,
// started on the parameter the field shows; its first word names the
// element of the parameter in its high byte and how the value is entered in
// its low byte. The styles draw nothing of their own: the selected field
// marks itself through its display styles 4 and 5.
// Grouping 0 is the placeholder that no menu builds.

#include "data/screens/objects/grouping_definitions.h"

#include "screens/fields/field.h"

namespace romdata {
namespace {

using screens::GroupingApplicationCall;
using screens::GroupingDefinitionTable;
using screens::GroupingElement;
using screens::GroupingRectangle;
using screens::GroupingStyle;
using screens::kFieldModule;
using screens::kGroupingElements;
using screens::kGroupings;
using screens::kHasApplication;
using screens::kNoCursor;
using screens::kNoGroupingMethod;
namespace Flag = screens::GroupingFlag;

constexpr std::int16_t kNoneValue = -6;

// The stored styles: neither draws anything of its own.
constexpr GroupingStyle kPlainStyle{0, 0, 0, 0, 0, kNoneValue};
constexpr GroupingStyle kSelectedStyle{0, 0, 0, 0, 0, kNoneValue};
constexpr std::array<const GroupingStyle*, 6> kStyles{&kPlainStyle,    &kPlainStyle,    &kPlainStyle,
                                                      &kSelectedStyle, &kSelectedStyle, &kSelectedStyle};

// The front-panel extension's grouping editor: StartSession 19, and 20 both
// to stop and to break it off.
constexpr std::uint8_t kFrontPanelExtension = 129;
constexpr GroupingApplicationCall kGroupEditor{
    kFrontPanelExtension, {19, 20, 20, kNoGroupingMethod, kNoGroupingMethod, kNoGroupingMethod}};

// How the editor takes the value: a number is typed or turned and applied;
// a choice is stepped round its values. Text parameters take the text
// editor whatever the low byte, as long as it names no stepping.
constexpr std::uint8_t kNumber = 0x01;
constexpr std::uint8_t kChoice = 0x02;

struct ElementRow {
    std::int16_t parameter;  // the application instance
    std::uint8_t element;    // of the parameter
    std::uint8_t entry;
    std::int16_t field;  // the field the element marks
};

constexpr std::array<std::uint16_t, kGroupings> kElementCounts{6, 6, 3, 3, 3, 3, 6, 6, 1, 4, 3, 3, 1, 1,
                                                               2, 3, 2, 4, 4, 6, 1, 1, 4, 2, 5, 6, 2, 13};

// The elements of groupings 1 to 27, one run after the other.
constexpr std::array<ElementRow, 98> kElementRows{{
    // 1, frequency scan set-up: start, stop, step, dwell, hold (no-signal)
    // time, cycles.
    {65, 0, kNumber, 97},
    {66, 0, kNumber, 98},
    {67, 0, kNumber, 99},
    {69, 0, kNumber, 100},
    {68, 0, kNumber, 101},
    {70, 0, kNumber, 102},
    // 2, suppressed ranges: the index (the two range ends follow it), start
    // and stop of the indexed range.
    {71, 0, kNumber, 73},
    {72, 0, kNumber, 114},
    {73, 0, kNumber, 113},
    // 3, memory page: the memory scan's dwell, hold (no-signal) time and
    // cycles.
    {79, 0, kNumber, 120},
    {78, 0, kNumber, 121},
    {80, 0, kNumber, 122},
    // 4 and 5, digital scan by start and stop or by span and centre; the
    // marker is element 2 of both, which the key function reads back.
    {81, 0, kNumber, 138},
    {82, 0, kNumber, 139},
    {86, 0, kNumber, 147},
    {84, 0, kNumber, 141},
    {83, 0, kNumber, 140},
    {86, 0, kNumber, 147},
    // 6, digital scan set-up: cycles, speed, reference, limit, averaging,
    // measure time.
    {95, 0, kNumber, 158},
    {96, 0, kChoice, 159},
    {93, 0, kNumber, 160},
    {94, 0, kNumber, 161},
    {97, 0, kChoice, 162},
    {191, 0, kNumber, 309},
    // 7, antenna: number, its name, AUX byte and mode, HF input and its
    // upper frequency.
    {99, 0, kNumber, 169},
    {98, 0, kNumber, 170},
    {145, 0, kNumber, 171},
    {146, 0, kChoice, 172},
    {178, 0, kChoice, 173},
    {179, 0, kNumber, 174},
    // 8, RF mode.
    {101, 0, kChoice, 179},
    // 9, AF: speaker, tone, balance, audio offset.
    {102, 0, kChoice, 185},
    {103, 0, kNumber, 187},
    {105, 0, kNumber, 182},
    {104, 0, kNumber, 181},
    // 10, diagnostics: the test point and its two limits.
    {118, 0, kNumber, 240},
    {119, 0, kNumber, 242},
    {119, 1, kNumber, 119},
    // 11, receiver display: illumination, its switch-off time, measure time.
    {134, 0, kChoice, 294},
    {135, 0, kChoice, 296},
    {191, 0, kNumber, 309},
    // 12 and 13, IF panorama and level bars: the measure time.
    {191, 0, kNumber, 309},
    {191, 0, kNumber, 309},
    // 14, tone bars: tone control and audio offset.
    {103, 0, kNumber, 311},
    {104, 0, kNumber, 313},
    // 15, big frequency: the knob's three progressions.
    {125, 0, kChoice, 298},
    {126, 0, kChoice, 300},
    {127, 0, kChoice, 302},
    // 16, measured values: beta share and measure time.
    {183, 0, kNumber, 317},
    {191, 0, kNumber, 309},
    // 17, keys: knob progression, frequency step, key click, memory save.
    {125, 0, kChoice, 331},
    {128, 0, kNumber, 332},
    {131, 0, kChoice, 333},
    {132, 0, kChoice, 334},
    // 18, messages.
    {140, 0, kChoice, 335},
    {141, 0, kChoice, 336},
    {142, 0, kChoice, 337},
    {143, 0, kChoice, 338},
    // 19, measure and bandwidth: measure time, measure mode, continuous
    // (marked on its caption), bandwidth measure mode, then X dB (4) and
    // beta (5), between which the measure mode moves the selection.
    {191, 0, kNumber, 190},
    {192, 0, kChoice, 191},
    {174, 0, kChoice, 189},
    {182, 0, kChoice, 193},
    {184, 0, kNumber, 195},
    {183, 0, kNumber, 196},
    // 20, reference; 21, AUX mode (built by no menu).
    {144, 0, kChoice, 339},
    {146, 0, kChoice, 346},
    // 22, power: CPU speed, then the battery's state, time to empty and
    // the power source, which the receiver reports and an edit cannot
    // change; 23, AUX byte and mode.
    {133, 0, kChoice, 340},
    {136, 0, kChoice, 341},
    {138, 0, kNumber, 343},
    {139, 0, kChoice, 344},
    {145, 0, kNumber, 345},
    {146, 0, kChoice, 346},
    // 24 to 27, the remote interfaces. They edit the copies the interface
    // page takes of the settings (screen parameters 253 to 265), marked on
    // the fields of the settings themselves; an address's four bytes are
    // four elements on one field. 24, RS 232 and RS 422/485: baud rate,
    // data bits, stop bits, parity, handshake.
    {253, 0, kChoice, 347},
    {254, 0, kChoice, 348},
    {255, 0, kChoice, 349},
    {256, 0, kChoice, 350},
    {257, 0, kChoice, 351},
    // 25, PPP: baud rate, address, port.
    {253, 0, kChoice, 347},
    {258, 0, kNumber, 353},
    {258, 1, kNumber, 353},
    {258, 2, kNumber, 353},
    {258, 3, kNumber, 353},
    {259, 0, kNumber, 354},
    // 26, IEC: address and mode.
    {260, 0, kNumber, 355},
    {261, 0, kChoice, 356},
    // 27, LAN: address, port, subnet mask, gateway.
    {262, 0, kNumber, 357},
    {262, 1, kNumber, 357},
    {262, 2, kNumber, 357},
    {262, 3, kNumber, 357},
    {263, 0, kNumber, 358},
    {264, 0, kNumber, 359},
    {264, 1, kNumber, 359},
    {264, 2, kNumber, 359},
    {264, 3, kNumber, 359},
    {265, 0, kNumber, 360},
    {265, 1, kNumber, 360},
    {265, 2, kNumber, 360},
    {265, 3, kNumber, 360},
}};

constexpr std::uint16_t sum(const std::array<std::uint16_t, kGroupings>& counts, std::size_t from) {
    std::uint16_t total = 0;
    for (std::size_t g = from; g < counts.size(); ++g) total = static_cast<std::uint16_t>(total + counts[g]);
    return total;
}
static_assert(sum(kElementCounts, 0) == kGroupingElements);
static_assert(sum(kElementCounts, 1) == kElementRows.size());

constexpr std::array<std::uint16_t, 6> kNoLinks{0, 0, 0, 0, 0, 0};

// Grouping 0's six elements: the first has neither object nor application,
// the others are zero. A zero application-call address cannot be told from
// none here, so they keep application instance -6 to stay without one.
constexpr GroupingElement placeholderElement(std::uint16_t i) {
    const std::uint8_t module = i == 0 ? 0xFF : 0;
    const std::int16_t object = i == 0 ? kNoneValue : 0;
    return {0, kNoLinks, kNoneValue, 0, nullptr, nullptr, module, object};
}

// Element i of a ring of n: the keys 0x11D, 0x11F and the previous link step
// back, 0x11E, 0x120 and the next link step forward.
constexpr GroupingElement ringElement(const ElementRow& row, std::uint16_t i, std::uint16_t n) {
    const auto back = static_cast<std::uint16_t>((i + n - 1) % n);
    const auto forward = static_cast<std::uint16_t>((i + 1) % n);
    const auto word = static_cast<std::uint16_t>((row.element << 8) | row.entry);
    return {kHasApplication, {back, forward, back, forward, forward, back}, row.parameter, word, &kGroupEditor,
            nullptr, kFieldModule, row.field};
}

constexpr std::array<GroupingElement, kGroupingElements> makeElements() {
    std::array<GroupingElement, kGroupingElements> elements{};
    std::size_t next = 0;
    std::size_t row = 0;
    for (std::size_t g = 0; g < kGroupings; ++g) {
        for (std::uint16_t i = 0; i < kElementCounts[g]; ++i) {
            elements[next++] = g == 0 ? placeholderElement(i) : ringElement(kElementRows[row++], i, kElementCounts[g]);
        }
    }
    return elements;
}
constexpr std::array<GroupingElement, kGroupingElements> kElements = makeElements();

// Every grouping writes its selection into element 2 of its state
// parameter. The digital scan set-up and the keys page start from the
// selection kept there; the digital scan's two also follow a change of it
// made elsewhere (a move onto the marker).
constexpr std::uint16_t kWritesSelection = Flag::writeState;
constexpr std::uint16_t kFollowsSelection = Flag::readSelection | Flag::watchState | Flag::writeState;
constexpr std::uint16_t kKeepsSelection = Flag::readSelection | Flag::writeState;

constexpr std::uint16_t flagsOf(std::size_t g) {
    if (g == 0) return 0;
    if (g == 4 || g == 5) return kFollowsSelection;
    if (g == 6 || g == 17) return kKeepsSelection;
    return kWritesSelection;
}

// The digital scan's groupings and the remote interfaces' take the keys.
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
