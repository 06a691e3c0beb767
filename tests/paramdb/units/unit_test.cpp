// Unit: installing and removing units, their display strings, lookups by
// string and unit key, and the default-unit table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/paramdb/unit_fixture.h"

namespace paramdb::testing {
namespace {

using UnitTest = UnitFixture;

// Answers the display string, or an empty string when the call is refused. Since a unit's string
// can itself be empty, as unit 2's is, a test that must tell the two apart passes result.
std::string unitString(std::int16_t unit, Result* result = nullptr) {
    std::array<char, kUnitStringCharacters + 1> buffer{};
    // A zeroed buffer would end any string by itself; with this filling the end has to come from
    // unit_getUnitString.
    buffer.fill('#');
    char* destination = buffer.data();
    const Result answer = unit_getUnitString(unit, kernel::argumentOf(&destination));
    if (result != nullptr) {
        *result = answer;
    }
    return answer == kernel::kHandedBack ? std::string(buffer.data()) : std::string();
}

// The answer code and the unit field as the call left it, so that a test can also see what a
// failed lookup does to the field.
struct Lookup {
    Result result;
    std::int16_t unit;
};

Lookup unitNamed(std::int16_t from, const char* string) {
    // -100 is no unit number, so finding it afterwards means that the lookup did not write the
    // field.
    UnitStringQuery query{string, -100};
    const Result result = unit_getUnitNo(from, kernel::argumentOf(&query));
    return {result, query.unit};
}

Lookup unitOfKey(std::int16_t from, std::uint8_t key) {
    UnitKeyQuery query{key, -100};
    const Result result = unit_filterkey(from, kernel::argumentOf(&query));
    return {result, query.unit};
}

// The value and its result travel by pointer, both as doubles. The tests here look only at the
// answer code, which is stored without a null check, so result must point to something.
double converted(std::int16_t from, std::int16_t to, double value, Result* result) {
    double out = 0.0;
    UnitConversion conversion{to, Representation::Double, Representation::Double, &value, &out, 0};
    *result = unit_convert(from, kernel::argumentOf(&conversion));
    return out;
}

TEST_F(UnitTest, LoadsEveryDisplayStringFromItsText) {
    // The hex escape ends at V, which is no hex digit, so the string is the four bytes d, B, 0xE6
    // and V.
    EXPECT_EQ(unitString(37), "dB\xE6V");
    EXPECT_EQ(unitString(36), "dB\xE6V/10");
    EXPECT_EQ(unitString(1), "%%");
    EXPECT_EQ(unitString(2), "");
    EXPECT_EQ(unitString(46), "dBm");
}

TEST_F(UnitTest, StringsFollowIncludedTextsAndKeepNineCharacters) {
    FakeText::texts[77] = "dB%{T63}";
    // %{T26} is replaced by text 26, so unit 46 becomes "dB" followed by "m".
    FakeText::texts[86] = "%{T26}m";
    FakeText::texts[26] = "dB";
    FakeText::texts[34] = "Hertz in full";
    // outOfRange is the expected answer to loading the whole module: the walk ends at the first
    // number past the table, and the strings below show that the units before it were loaded.
    ASSERT_EQ(unit_loadString(kernel::kWholeModule, kernel::kNoArgument), UnitCode::outOfRange);
    EXPECT_EQ(unitString(37), "dB\xE6V");
    EXPECT_EQ(unitString(46), "dBm");
    EXPECT_EQ(unitString(10), "Hertz in ");
}

TEST_F(UnitTest, FailedReloadKeepsTheString) {
    // Text 86 belongs to unit 46. Its include names a text that cannot be read, and the half-built
    // "dB" must not replace the old string.
    FakeText::texts[86] = "dB%{T999}";
    EXPECT_EQ(unit_loadString(46, kernel::kNoArgument), UnitCode::textUnreadable);
    EXPECT_EQ(unitString(46), "dBm");
}

TEST_F(UnitTest, UnitWhoseTextCannotBeReadStaysNotInstalled) {
    FakeText::texts.erase(36);
    // A whole-module install is accepted only after an init, which also makes the units count as
    // not installed.
    ASSERT_EQ(unit_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    EXPECT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), UnitCode::textUnreadable);
    EXPECT_EQ(storedLabels().back(), "Unit - Install");
    // Text 36 is unit 12's. The install stopped there, so 10 and 11 already convert while 12 is
    // refused.
    Result result = 0;
    converted(10, 11, 1.0, &result);
    EXPECT_EQ(result, kernel::kHandedBack);
    converted(12, 10, 1.0, &result);
    EXPECT_EQ(result, UnitCode::notInstalled);
    EXPECT_EQ(unitNamed(10, "KHZ").unit, 11) << "the frequency ring holds the units installed before";
    FakeText::texts[36] = "MHZ";
    // The failed install left the module initialised, so a second one needs no new init.
    EXPECT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    converted(12, 10, 1.0, &result);
    EXPECT_EQ(result, kernel::kHandedBack);
}

TEST_F(UnitTest, StringOfAUnitThatIsNotThereIsRefused) {
    Result result = 0;
    unitString(60, &result);
    EXPECT_EQ(result, UnitCode::outOfRange);
    ASSERT_EQ(unit_remove(46, kernel::kNoArgument), kernel::kDone);
    unitString(46, &result);
    EXPECT_EQ(result, UnitCode::notInstalled);
}

TEST_F(UnitTest, FindsUnitsByStringWithinTheClassRing) {
    struct Case {
        std::int16_t from;
        const char* string;
        Lookup expected;
    };
    // Units 9 and 12 share the string "MHZ", and the starting unit decides between them: 11 finds
    // 9, 13 finds 12, and 12 finds itself. The whole string must match, as "dB" is not found from
    // 25 although "dBm" is. A failed lookup leaves the unit field alone.
    const Case cases[] = {
        {25, "dBm", {kernel::kHandedBack, 46}},  {19, "dBm", {kernel::kHandedBack, 46}},
        {25, "dB", {UnitCode::notFound, -100}},  {10, "MHZ", {kernel::kHandedBack, 9}},
        {11, "MHZ", {kernel::kHandedBack, 9}},   {13, "MHZ", {kernel::kHandedBack, 12}},
        {12, "MHZ", {kernel::kHandedBack, 12}},  {53, "MS", {kernel::kHandedBack, 52}},
        {60, "MHZ", {UnitCode::outOfRange, -100}},
    };
    for (const Case& c : cases) {
        const Lookup found = unitNamed(c.from, c.string);
        EXPECT_EQ(found.result, c.expected.result) << c.from << " " << c.string;
        EXPECT_EQ(found.unit, c.expected.unit) << c.from << " " << c.string;
    }
}

TEST_F(UnitTest, FindsUnitsByKey) {
    struct Case {
        std::int16_t from;
        std::uint8_t key;
        Lookup expected;
    };
    // Key 28 leads to 46 from unit 37 but to nothing from unit 10, so the starting unit limits the
    // search here too. Unlike the lookup by string, a key that is not found writes kNone into the
    // field.
    const Case cases[] = {
        {10, 9, {kernel::kHandedBack, 12}},
        {10, 14, {kernel::kHandedBack, 17}},
        {37, 28, {kernel::kHandedBack, 46}},
        {10, 28, {UnitCode::notFound, kernel::kNone}},
    };
    for (const Case& c : cases) {
        const Lookup found = unitOfKey(c.from, c.key);
        EXPECT_EQ(found.result, c.expected.result) << c.from << " " << int{c.key};
        EXPECT_EQ(found.unit, c.expected.unit) << c.from << " " << int{c.key};
    }
}

TEST_F(UnitTest, RemovedUnitLeavesItsRingAndReturnsOnInstall) {
    ASSERT_EQ(unit_remove(9, kernel::kNoArgument), kernel::kDone);
    // With 9 out of the ring, the same search goes on to the other unit called "MHZ".
    EXPECT_EQ(unitNamed(10, "MHZ").unit, 12);
    // Starting a lookup from a removed unit has its own code, different from the one a conversion
    // or a second removal gives.
    EXPECT_EQ(unitNamed(9, "MHZ").result, UnitCode::lookupNotInstalled);
    Result result = 0;
    converted(9, 10, 1.0, &result);
    EXPECT_EQ(result, UnitCode::notInstalled);
    EXPECT_EQ(unit_remove(9, kernel::kNoArgument), UnitCode::notInstalled);
    ASSERT_EQ(unit_install(9, kernel::kNoArgument), kernel::kDone);
    // Reinstalling puts 9 back in its old place in the ring, ahead of 12 for a search from 10.
    EXPECT_EQ(unitNamed(10, "MHZ").unit, 9);
    EXPECT_EQ(unitNamed(12, "MHZ").unit, 12);
}

TEST_F(UnitTest, RemovingAllEndsTheWalkBeyondTheLastUnit) {
    EXPECT_EQ(unit_remove(kernel::kWholeModule, kernel::kNoArgument), UnitCode::outOfRange);
    Result result = 0;
    converted(10, 12, 1.0, &result);
    EXPECT_EQ(result, UnitCode::notInstalled);
    // The larger unit goes in first and 11 stays out, so the ring has to link 10 and 12 whatever
    // the order of installing and across the gap.
    ASSERT_EQ(unit_install(12, kernel::kNoArgument), kernel::kDone);
    ASSERT_EQ(unit_install(10, kernel::kNoArgument), kernel::kDone);
    EXPECT_EQ(unitNamed(12, "Hz").unit, 10);
}

TEST_F(UnitTest, InstallAndInitCheckTheirCalls) {
    EXPECT_EQ(unit_install(10, kernel::kNoArgument), UnitCode::alreadyInstalled);
    EXPECT_EQ(unit_install(60, kernel::kNoArgument), UnitCode::installOutOfRange);
    EXPECT_EQ(unit_install(kernel::kWholeModule, 0), UnitCode::wrongArgument);
    EXPECT_EQ(unit_init(3, kernel::kNoArgument), UnitCode::wrongInstance);
    // The fixture's install has used up its init, and the init refused above does not count as a
    // new one.
    EXPECT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), UnitCode::notInitialised);
    EXPECT_EQ(unit_error(kernel::kWholeModule, kernel::kNoArgument), UnitCode::noOperation);
    // Six calls were refused but five codes are stored, in the order of the calls.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{2105, 2120, 2151, 2103, 2100}))
        << "2199 is on the ignore list";
}

// slotOrUnit is a slot number or a unit number, depending on mode. The unit field is preset to
// -100 to show whether the call wrote it.
Lookup defaultUnit(std::uint8_t mode, std::int16_t slotOrUnit) {
    UnitDefaultRequest request{mode, slotOrUnit, -100};
    const Result result = unit_getDefaultUnit(kernel::kWholeModule, kernel::argumentOf(&request));
    return {result, request.unit};
}

Result setDefaultUnit(std::uint8_t mode, std::int16_t slotOrUnit, std::int16_t unit) {
    UnitDefaultRequest request{mode, slotOrUnit, unit};
    return unit_setDefaultUnit(kernel::kWholeModule, kernel::argumentOf(&request));
}

TEST_F(UnitTest, DefaultUnitsStartFromTheTableAndFollowChanges) {
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 5).unit, 10);
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 9).unit, 25);
    // Unit 52 has a default slot, but the slot starts empty; that is a kNone unit, not a refusal.
    EXPECT_EQ(defaultUnit(kDefaultByUnit, 52).unit, kernel::kNone);
    EXPECT_EQ(setDefaultUnit(kDefaultByUnit, 52, 53), kernel::kHandedBack);
    // Slot 3 is the slot of unit 52, so the change made by unit is visible by slot.
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 3).unit, 53);
    EXPECT_EQ(setDefaultUnit(kDefaultBySlot, 5, 12), kernel::kHandedBack);
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 5).unit, 12);
    // Init copies the table's defaults back, which undoes the change of slot 5 to unit 12.
    ASSERT_EQ(unit_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 5).unit, 10);
}

TEST_F(UnitTest, DefaultUnitRequestsAreChecked) {
    EXPECT_EQ(defaultUnit(kDefaultBySlot, 14).result, UnitCode::slotOutOfRange);
    // Unit 10 is the starting default of slot 5, yet has no default slot of its own to be asked
    // by.
    EXPECT_EQ(defaultUnit(kDefaultByUnit, 10).result, UnitCode::noDefaultSlot);
    EXPECT_EQ(defaultUnit(kDefaultByUnit, 60).result, UnitCode::outOfRange);
    EXPECT_EQ(defaultUnit(2, 0).result, UnitCode::wrongMode);
    EXPECT_EQ(setDefaultUnit(kDefaultBySlot, 0, 60), UnitCode::outOfRange);
    EXPECT_EQ(setDefaultUnit(kDefaultByUnit, 10, 11), UnitCode::noDefaultSlot);
    ASSERT_EQ(unit_remove(11, kernel::kNoArgument), kernel::kDone);
    // A unit must be installed to become a default, even when its number is in range.
    EXPECT_EQ(setDefaultUnit(kDefaultBySlot, 5, 11), UnitCode::lookupNotInstalled);
    // Built by hand because setDefaultUnit passes kWholeModule. The request itself is valid, so
    // the refusal can only come from instance 10.
    UnitDefaultRequest request{kDefaultBySlot, 5, 10};
    EXPECT_EQ(unit_setDefaultUnit(10, kernel::argumentOf(&request)), UnitCode::wrongInstance);
}

}  // namespace
}  // namespace paramdb::testing
