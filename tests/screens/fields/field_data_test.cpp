// The stored fields and styles: the counts and rows the front panel's
// screens rely on, and that every field installs on the real parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "data/receiver/receiver_limit_table.h"
#include "data/screens/objects/field_definitions.h"
#include "data/screens/views/screen_texts.h"
#include "data/screens/objects/window_definitions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/field.h"
#include "screens/fields/field_graphics.h"
#include "screens/fields/field_state.h"
#include "tests/paramdb/screen_parameter_fixture.h"
#include "tests/screens/fields/field_fixture.h"

namespace screens {
namespace field_data_checks {

using romdata::kFieldDefinitions;
using romdata::kFieldStyleTable;

const FieldDefinition& field(std::size_t n) { return kFieldDefinitions[n]; }

bool isValueField(const FieldDefinition& d) { return d.valueFlag == kValueField; }
bool isNumeric(const FieldDefinition& d) {
    return isValueField(d) && d.textBase == kNumberOnly && d.defaultNumericView >= 0;
}
bool isText(const FieldDefinition& d) { return isValueField(d) && d.textBase >= 148 && d.defaultNumericView == -6; }
bool isNumericWithTextBase(const FieldDefinition& d) {
    return isValueField(d) && d.textBase >= 0 && d.defaultNumericView >= 0;
}
bool isLabel(const FieldDefinition& d) { return !isValueField(d) && d.textBase >= 100 && d.textBase <= 733; }

template <typename Predicate>
std::size_t countFields(Predicate predicate) {
    return static_cast<std::size_t>(std::count_if(kFieldDefinitions.begin(), kFieldDefinitions.end(), predicate));
}

using Set = std::array<std::uint16_t, kDisplayStyles>;

TEST(StoredFields, KindsWindowsSelectParametersAndStyleSetsAreCountedAsTheScreensNeed) {
    EXPECT_EQ(countFields(isNumeric), 189u);
    EXPECT_EQ(countFields(isText), 109u);
    EXPECT_EQ(countFields(isNumericWithTextBase), 1u);
    EXPECT_EQ(countFields(isLabel), 209u);
    // The frequency scan's step and dwell stand on its screen, not on the
    // status window beside its run state; the memory scan's times and
    // cycles on the memory page, where its grouping shows all three at once.
    // The panorama page's tuning aid caption takes a field of its own window.
    EXPECT_EQ(countFields(hasOwnWindow), 28u);
    EXPECT_EQ(countFields([](const FieldDefinition& d) { return d.selectParameter != -6; }), 77u);
    EXPECT_EQ(countFields([](const FieldDefinition& d) { return selectKind(d) == 1 && selectSource(d) == kOwnElement; }),
              76u);
    EXPECT_EQ(countFields([](const FieldDefinition& d) { return selectKind(d) == 1 && selectSource(d) == kCachedValue; }),
              1u);
    std::map<Set, std::size_t> sets;
    for (const FieldDefinition& d : kFieldDefinitions) ++sets[d.styles];
    EXPECT_EQ(sets[(Set{0, 0, 0, 0, 6, 6})], 167u);
    EXPECT_EQ(sets[(Set{0, 0, 0, 0, 4, 4})], 154u);
    EXPECT_EQ(sets[(Set{0, 1, 2, 3, 4, 4})], 60u);
    EXPECT_EQ(sets[(Set{0, 1, 2, 3, 4, 5})], 37u);
    for (std::size_t n = 0; n < kFields; ++n) {
        const FieldDefinition& d = field(n);
        EXPECT_TRUE(d.opticParameter == -6 && opticKind(d) == 0 && d.scrollParameter == -6) << n;
        EXPECT_EQ(d.scrollRecord, kNoScrolling) << n;
        // The status message alone shows its beginning where it is too long.
        EXPECT_EQ(d.flags >> 6, n == 88 ? 1 : 0) << n << ": shortening";
        EXPECT_EQ(blinkPhaseBit(d), 1) << n;
        for (const std::uint16_t style : d.styles) EXPECT_LT(style, kFieldStyles) << n;
    }
}

TEST(StoredFields, TheTellingRowsAreAsGiven) {
    const FieldDefinition& f0 = field(0);
    EXPECT_TRUE(f0.primaryParameter == -6 && f0.secondaryParameter == -6 && f0.selectParameter == -6);
    EXPECT_EQ(f0.valueFlag, kValueField);
    EXPECT_EQ(f0.textBase, -6);
    EXPECT_EQ(f0.styles, (Set{0, 1, 2, 3, 4, 5}));

    const FieldDefinition& f1 = field(1);
    EXPECT_EQ(valueKind(f1), 1);
    EXPECT_EQ(f1.primaryParameter, 106);
    EXPECT_EQ(f1.elementIndex, 0);
    EXPECT_EQ(f1.window, 0);
    EXPECT_EQ((std::array{f1.x, f1.y, f1.width, f1.height}), (std::array<std::int16_t, 4>{110, 15, 100, 6}));
    EXPECT_EQ(f1.defaultNumericView, 0);
    EXPECT_EQ(f1.textBase, kNumberOnly);
    EXPECT_EQ(f1.textYOffset, 6);
    EXPECT_EQ(f1.textXOffset, 1);
    EXPECT_EQ(f1.styles, (Set{0, 0, 0, 0, 4, 4}));

    const FieldDefinition& f10 = field(10);
    EXPECT_EQ(f10.primaryParameter, 8);
    EXPECT_EQ(f10.textBase, 148);
    EXPECT_EQ(f10.defaultNumericView, -6);
    EXPECT_EQ(f10.textXOffset, -1);

    const FieldDefinition& f32 = field(32);
    EXPECT_TRUE(isLabel(f32));
    EXPECT_TRUE(hasOwnWindow(f32));
    EXPECT_EQ(f32.window, 8);
    EXPECT_EQ(f32.width, 41);
    EXPECT_EQ(f32.height, 10);
    EXPECT_EQ(f32.textBase, 173);

    const FieldDefinition& f38 = field(38);
    EXPECT_TRUE(isLabel(f38));
    EXPECT_EQ(f38.textBase, 100);
    EXPECT_EQ(valueKind(f38), 0) << "its primary parameter is read, not watched";
    EXPECT_EQ(f38.primaryParameter, 37);
    EXPECT_EQ(f38.selectParameter, 38);
    EXPECT_EQ(selectSource(f38), kCachedValue);
    EXPECT_EQ(f38.styles, (Set{48, 49, 50, 51, 48, 48}));

    const FieldDefinition& f114 = field(114);
    EXPECT_EQ(valueKind(f114), 2);
    EXPECT_EQ(f114.primaryParameter, 71);
    EXPECT_EQ(f114.secondaryParameter, 72);
    EXPECT_EQ(f114.defaultNumericView, 49);
}

TEST(StoredFields, TheStyleRowsAreAsGiven) {
    for (std::size_t n = 0; n < kFieldStyles; ++n) {
        const FieldStyle& s = kFieldStyleTable[n];
        EXPECT_EQ(s.statusMask, 0xFF) << n;
        EXPECT_EQ(s.statusMatch, 0) << n;
        EXPECT_EQ(s.imageWriteMode, 12) << n;
        EXPECT_EQ(s.numericView, -6) << n;
        EXPECT_EQ(s.sequence, -6) << n;
    }
    for (std::size_t n = 0; n <= 3; ++n) {
        const FieldStyle& s = kFieldStyleTable[n];
        EXPECT_TRUE(s.flags == 0 && s.foreground == 1 && s.background == 0 && s.lineWidth == 1 && s.selectValue == 32767)
            << n;
    }
    EXPECT_EQ(kFieldStyleTable[4].flags, StyleFlag::inverse);
    EXPECT_EQ(kFieldStyleTable[4].lineWidth, 2);
    EXPECT_EQ(kFieldStyleTable[6].flags, StyleFlag::inverse | StyleFlag::valueMark);
    EXPECT_EQ(kFieldStyleTable[7].flags, StyleFlag::frame);
    EXPECT_EQ(kFieldStyleTable[11].flags, StyleFlag::imageBlinks);
    EXPECT_EQ(kFieldStyleTable[11].image, 11);
    EXPECT_EQ(kFieldStyleTable[12].flags, StyleFlag::inverseBlinks);
    EXPECT_EQ(kFieldStyleTable[47].flags, StyleFlag::inverseBlinks);
    for (std::int16_t v = 0; v <= 24; ++v) {
        const FieldStyle& s = kFieldStyleTable[static_cast<std::size_t>(16 + v)];
        EXPECT_TRUE(s.flags == StyleFlag::inverse && s.lineWidth == 3 && s.selectValue == v) << v;
    }
    for (std::int16_t v = 0; v <= 5; ++v) {
        const FieldStyle& s = kFieldStyleTable[static_cast<std::size_t>(41 + v)];
        EXPECT_TRUE(s.flags == (StyleFlag::inverse | StyleFlag::valueMark) && s.lineWidth == 3 && s.selectValue == v)
            << v;
    }
    const std::map<std::size_t, std::int16_t> middleRight{{5, 1}, {48, 6}, {49, 7}, {50, 8}, {51, 9}};
    for (const auto& [n, image] : middleRight) {
        EXPECT_EQ(kFieldStyleTable[n].image, image) << n;
        EXPECT_EQ(imageAlignment(kFieldStyleTable[n]), 6) << n;
    }
    const std::array<std::int16_t, 9> bottomCentre{13, 13, 17, 19, 18, 3, 4, 5, 10};
    for (std::size_t i = 0; i < bottomCentre.size(); ++i) {
        const FieldStyle& s = kFieldStyleTable[52 + i];
        EXPECT_TRUE(s.image == bottomCentre[i] && imageAlignment(s) == 8 && s.selectValue == -6) << 52 + i;
    }
}

// The texts the table holds: 0 to 886 but for the number no screen uses.
bool textExists(int number) {
    static const std::set<int> absent{22};
    return number >= 0 && number < static_cast<int>(romdata::kScreenTexts.size()) && !absent.contains(number);
}

// The texts a label or a text field can show: its label; the texts over
// its parameter's limits where the limit table bounds them, else its first.
std::vector<int> textsOf(const FieldDefinition& d) {
    if (isLabel(d)) return {d.textBase};
    if (!isText(d)) return {};
    // The shown parameter: the secondary one when the primary names its element.
    const std::int16_t shown = valueKind(d) >= 2 ? d.secondaryParameter : d.primaryParameter;
    // The screen parameter that holds the constant 1: a fixed text.
    constexpr std::int16_t kConstantOne = 267;
    if (shown == kConstantOne) return {d.textBase + 1};
    if (shown < 0 || shown >= paramdb::kFirstInterfaceParameter) return {d.textBase};
    const receiver::LimitRow& limits = romdata::kReceiverLimitTable[static_cast<std::size_t>(shown)];
    if (limits.rule == receiver::LimitRule::valueTypeRange) return {d.textBase};
    std::vector<int> texts;
    for (std::int64_t v = limits.lower; v <= limits.upper; ++v) texts.push_back(static_cast<int>(d.textBase + v));
    return texts;
}

TEST(StoredFields, EveryTextAFieldCanShowExists) {
    for (std::size_t n = 1; n < kFields; ++n) {
        const FieldDefinition& d = field(n);
        if (isText(d)) {
            const std::int16_t shown = valueKind(d) >= 2 ? d.secondaryParameter : d.primaryParameter;
            ASSERT_GE(shown, 0) << n;
        }
        for (const int text : textsOf(d)) EXPECT_TRUE(textExists(text)) << "field " << n << " text " << text;
    }
}

// Every definition passes the installation's validation on the real
// parameters.
class StoredFieldInstall : public paramdb::testing::ScreenParameterTest {};

TEST_F(StoredFieldInstall, EveryStoredFieldInstalls) {
    inFrameworkProcess([&] {
        installAll();
        field_useDefinitions(kFieldDefinitions);
        ASSERT_EQ(field_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(field_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        for (Instance n = 0; n < static_cast<Instance>(kFields); ++n) EXPECT_TRUE(field_isInstalled(n)) << n;
    });
    EXPECT_TRUE(systemErrors.empty());
}

// Every stored field draws in its first style on the real modules: its
// numeric view prints its parameter, its texts exist.
class StoredFieldDrawing : public field_testing::FieldTest {};

TEST_F(StoredFieldDrawing, EveryStoredFieldDrawsOnItsWindow) {
    table = kFieldDefinitions;
    withFields([&] {
        for (Instance n = 1; n < static_cast<Instance>(kFields); ++n) {
            // The window a menu would have installed.
            const FieldDefinition& d = kFieldDefinitions[static_cast<std::size_t>(n)];
            const bool menusWindow = !hasOwnWindow(d) && d.window > 0;
            if (menusWindow) {
                ASSERT_EQ(graphics::window_install(d.window, kernel::kNoArgument), 0) << n;
            }
            ControlArgument construct{ControlCode::construct, -6, 0, {kernel::kNobodyAnswered, kernel::kNotAModule, -6, 0},
                                      kDrawIntoWindow, 2, 6, -6, -1};
            EXPECT_EQ(field_control(n, kernel::argumentOf(&construct)), 0) << "field " << n;
            construct.code = ControlCode::destruct;
            ASSERT_EQ(field_control(n, kernel::argumentOf(&construct)), 0) << "field " << n;
            if (menusWindow) {
                ASSERT_EQ(graphics::window_remove(d.window, kernel::kNoArgument), 0) << n;
            }
        }
    });
}

// The label of the D-SCAN NORM/DIFF key with DIFF on: its inverted DIFF
// ends with the spacing column after the last F one column past the box,
// on the separator of the softkey row, where the field's clipping cuts it;
// the letters stand inside.
const std::set<std::pair<std::size_t, int>> kTextsEndingOneSpacingColumnPastTheirField{{438, 303}};
// The measured bandwidth's dashes: the menus show the field only while the
// bandwidth's state is 0 (no value), never with the texts of the others.
const std::set<std::pair<std::size_t, int>> kTextsOfStatesNoMenuShows{{262, 373}, {262, 374}};

// Every text a label or a text field can show, laid out by text output at
// the field's text position, stays inside the field: beyond it, it runs
// into its neighbours, and beyond its window text output refuses it.
TEST_F(StoredFieldDrawing, EveryTextAFieldCanShowStaysInItsField) {
    withFields([&] {
        for (std::size_t n = 1; n < kFields; ++n) {
            const FieldDefinition& d = field(n);
            const bool own = hasOwnWindow(d);
            const int left = own ? 0 : d.x;
            const int top = own ? 0 : d.y;
            if (d.window >= 0 && !own) {  // else the window its menu gives it, or its own
                const graphics::ScreenRect& window =
                    romdata::WindowDefinitions[static_cast<std::size_t>(d.window)].defaultRect;
                ASSERT_LE(left + d.width, window.width) << n;
                ASSERT_LE(top + d.height, window.height) << n;
            }
            const graphics::ScreenRect inField{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), d.width,
                                               d.height};
            const auto x = static_cast<std::int16_t>(left + d.textXOffset + (d.textXOffset < 0 ? d.width : 0));
            const auto y = static_cast<std::int16_t>(top + d.textYOffset + (d.textYOffset < 0 ? d.height : 0));
            for (const int text : textsOf(d)) {
                if (!textExists(text) || kTextsOfStatesNoMenuShows.contains({n, text})) continue;
                graphics::TextExtentQuery query{};
                query.source = {-6, graphics::TextOutFlag::textNumber | graphics::TextOutFlag::position, nullptr,
                                static_cast<std::int16_t>(text), -6, -1, nullptr, x, y, 0};
                query.limit = inField;
                ASSERT_EQ(graphics::typograph_queryTextExtent(kernel::kWholeModule, kernel::argumentOf(&query)), 1);
                // A field one row shorter than the font's cells (packed rows)
                // keeps the glyphs in it: the cells' blank row over them lies
                // above it (the text on the field's last row), or the one
                // under them below it (the text on a baseline under it).
                const bool onBaselineUnder = d.textYOffset == d.height;
                if (query.extent.height == inField.height + 1 && (onBaselineUnder || d.textYOffset == d.height - 1)) {
                    EXPECT_TRUE(query.fitsHorizontally != 0) << "field " << n << " text " << text;
                    EXPECT_EQ(query.extent.y, onBaselineUnder ? inField.y : inField.y - 1) << "field " << n << " text " << text;
                    continue;
                }
                if (kTextsEndingOneSpacingColumnPastTheirField.contains({n, text})) {
                    EXPECT_EQ(query.extent.x + query.extent.width, inField.x + inField.width + 1) << n;
                    continue;
                }
                EXPECT_TRUE(query.fitsHorizontally != 0 && query.fitsVertically != 0)
                    << "field " << n << " text " << text << " at " << query.extent.x << "," << query.extent.y << " "
                    << query.extent.width << "x" << query.extent.height;
            }
        }
    });
}

// The values a number field shows at its parameter's limits (the widest a
// value of it can be), printed through the field's view as the field
// prints them, stay inside the field: a number that does not fit shows as
// a row of marks instead.
struct LimitValue {
    std::int16_t parameter;
    std::uint16_t element;
    std::int64_t value;
};

// The endless count of the scans' cycles shows as the mark the Extension
// sets beside the count, not through its view.
constexpr std::int64_t kEndlessCount = 1001;

// Parameters whose values are not bounded by their stored limits: the
// power supply's monitor publishes the battery's time to empty only from 0
// to 999 minutes (any other time is marked not available); the IF section
// measures a phase deviation of up to 2512, beyond the limit that bounds a
// value set from outside.
const std::map<std::int16_t, std::pair<std::int64_t, std::int64_t>> kRangesOtherThanTheirLimits{
    {PAR_BATTERY_TIME, {0, 999}},
    {PAR_PM_DEVIATION, {-1260, 2512}},
};

// The limits as the stored type holds them: a 16-bit parameter whose upper
// limit lies beyond 16 bits takes every 16-bit value above its lower one.
std::pair<std::int64_t, std::int64_t> rangeOf(std::int16_t parameter, const receiver::LimitRow& limits) {
    if (const auto other = kRangesOtherThanTheirLimits.find(parameter);
        other != kRangesOtherThanTheirLimits.end()) {
        return other->second;
    }
    if (limits.kind != receiver::LimitKind::i16) return {limits.lower, limits.upper};
    const auto clamp = [](std::int64_t v) { return std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX); };
    return {clamp(limits.lower), clamp(limits.upper)};
}

// The limits of the parameter a number field shows, where the limit table
// gives them and the store reports the parameter as a whole number.
std::vector<LimitValue> limitValuesOf(const FieldDefinition& d) {
    if (!isNumeric(d)) return {};
    const bool indexedField = valueKind(d) >= 2;
    const std::int16_t shown = indexedField ? d.secondaryParameter : d.primaryParameter;
    if (shown < 0 || shown >= paramdb::kFirstInterfaceParameter) return {};
    const receiver::LimitRow& limits = romdata::kReceiverLimitTable[static_cast<std::size_t>(shown)];
    if (limits.rule != receiver::LimitRule::constant) return {};
    // A field of a whole address is judged by its first element here (the
    // gallery judges the whole).
    const std::uint16_t element = indexedField || d.elementIndex == kAllElements ? 0 : d.elementIndex;
    const auto [lower, upper] = rangeOf(shown, limits);
    // The endless count stands as a mark; the largest count before it is
    // a number.
    if (upper == kEndlessCount) return {{shown, element, lower}, {shown, element, upper - 1}};
    return {{shown, element, lower}, {shown, element, upper}};
}

// The value as the store reports it: big-endian in the parameter's
// receiver type, which must be a whole number of 1, 2 or 4 bytes.
std::vector<std::uint8_t> reportedBytes(std::int16_t parameter, std::int64_t value) {
    const auto& d = romdata::screenParameterTable()[static_cast<std::size_t>(parameter)];
    const std::map<std::uint8_t, int> wholeNumberSizes{{0, 4}, {3, 2}, {7, 1}, {8, 1}, {12, 4}};
    const auto size = wholeNumberSizes.find(d.receiverType);
    if (size == wholeNumberSizes.end()) return {};
    std::vector<std::uint8_t> bytes;
    for (int shift = 8 * (size->second - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

TEST_F(StoredFieldDrawing, EveryNumberAFieldCanShowAtItsLimitsStaysInItsField) {
    withFields([&] {
        for (std::size_t n = 1; n < kFields; ++n) {
            const FieldDefinition& d = field(n);
            for (const LimitValue& limit : limitValuesOf(d)) {
                const std::vector<std::uint8_t> bytes = reportedBytes(limit.parameter, limit.value);
                if (bytes.empty()) continue;
                const auto& described = romdata::screenParameterTable()[static_cast<std::size_t>(limit.parameter)];
                const std::int16_t unit = (described.flags & 0x18) == 0x10 ? std::int16_t{-6} : described.receiverUnit;
                ASSERT_EQ(answer(paramdb::parameter_write, paramdb::ParameterMethod::write, limit.parameter,
                                 paramdb::ValueReport{described.receiverType, unit, 0, limit.element, 1, bytes}),
                          0)
                    << "field " << n;
                std::array<char, 48> request{};
                const std::size_t length = detail::viewRequestText(d.defaultNumericView, limit.parameter, limit.element,
                                                           d.textBase != kNumberOnly, d.textBase, kViewOwnUnit, request);
                std::array<char, 256> text{};
                std::uint8_t printed = 0;
                const Result r = detail::parseViewRequest({request.data(), length}, text.data(), 255, printed);
                ASSERT_TRUE(r == kernel::kDone || r == input::NumviewCode::cannotShow) << "field " << n << ": " << r;
                EXPECT_NE(r, input::NumviewCode::cannotShow) << "field " << n << " cannot show " << limit.value;
                if (r != kernel::kDone) continue;
                const bool own = hasOwnWindow(d);
                const graphics::ScreenRect inField{own ? std::int16_t{0} : d.x, own ? std::int16_t{0} : d.y, d.width,
                                                   d.height};
                const auto x = static_cast<std::int16_t>(inField.x + d.textXOffset + (d.textXOffset < 0 ? d.width : 0));
                const auto y = static_cast<std::int16_t>(inField.y + d.textYOffset + (d.textYOffset < 0 ? d.height : 0));
                graphics::TextExtentQuery query{};
                query.source = {-6, graphics::TextOutFlag::position | graphics::TextOutFlag::string, nullptr, -6, -6, printed, text.data(), x, y, 0};
                query.limit = inField;
                ASSERT_EQ(graphics::typograph_queryTextExtent(kernel::kWholeModule, kernel::argumentOf(&query)), 1);
                EXPECT_NE(query.fitsHorizontally, 0)
                    << "field " << n << " shows " << limit.value << " as \"" << std::string(text.data(), printed)
                    << "\" at " << query.extent.x << ", " << query.extent.width << " wide in " << d.x << "+" << d.width;
            }
        }
    });
}

}  // namespace field_data_checks
}  // namespace screens
