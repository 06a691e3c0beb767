// Indirect screen parameters, which no row of the table uses: a table
// built for the test makes variable 233 an index table over variable 262.

#include <gtest/gtest.h>

#include "kernel/machines/action_list.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

// Builds a table in which one parameter owns no values but maps its elements to those of another
// through a list of indexes. The first test follows the map forwards, from an element of the
// indirect parameter to the value behind it. The second follows it backwards, from a change in the
// indexed parameter to an action registered at the indirect one. The fixture puts the table in use
// before each test and restores the usual one afterwards.
constexpr std::int16_t kIndirect = 233;
constexpr std::int16_t kIndexed = 262;  // 89, 10, 11, 23 after Reload
// Marks a gap in the index list; read as a signed 16-bit number it is -1, which is how
// parameter_getArrayRef delivers it.
constexpr std::uint16_t kNoElement = 0xFFFF;

// Element 0 leads to element 3 (value 23), element 1 to nothing, element 2 to element 1 (value
// 10). The record below points into this array, so it must live as long as the table is used.
const std::array<std::uint16_t, 3> kIndexes{3, kNoElement, 1};
const ValueRecord kIndexRecord{ValueRecordKind::list, kIndexes.data(), nullptr, nullptr};

std::array<ScreenParameterDescriptor, kScreenParameterCount> indirectTable() {
    std::array<ScreenParameterDescriptor, kScreenParameterCount> table{};
    const auto rom = romdata::screenParameterTable();
    std::copy(rom.begin(), rom.end(), table.begin());
    ScreenParameterDescriptor& row = table[kIndirect];
    row.flags = static_cast<std::uint16_t>(row.flags | ScreenFlag::indirect);
    // For an indirect row this field names the parameter that holds the values, and the default
    // record supplies the indexes.
    row.stepParameter = kIndexed;
    row.defaultRecord = &kIndexRecord;
    return table;
}

struct Changes {
    static inline std::vector<kernel::ActionChange> seen;
    static Result note(Instance, Argument argument) {
        seen.push_back(kernel::recordAt<const kernel::ActionChange>(argument));
        return kernel::kDone;
    }
};

class IndirectScreenParameters : public ScreenParameterTest {
protected:
    // The base fixture runs first and the special table replaces the usual one after it, before
    // the tests install anything.
    void SetUp() override {
        ScreenParameterTest::SetUp();
        table_ = indirectTable();
        parameter_useTable(table_);
        Changes::seen.clear();
    }
    void TearDown() override {
        parameter_useTable(romdata::screenParameterTable());
        ScreenParameterTest::TearDown();
    }

    // Static, so that the rows in use do not depend on the lifetime of one test object.
    static inline std::array<ScreenParameterDescriptor, kScreenParameterCount> table_{};
};

TEST_F(IndirectScreenParameters, ElementsAreReadThroughTheIndexTable) {
    inFrameworkProcess([&] {
        installAll();
        std::int16_t value = 0;
        kernel::ParameterReadAccess read{3, -6, 0, 2, 0, 0, 0, &value};
        ASSERT_EQ(parameter_getValue(kIndirect, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(value, 23);
        read.element = 1;
        // A gap is not an error: the call still returns 1 and only the attribute tells that there
        // is no value.
        ASSERT_EQ(parameter_getValue(kIndirect, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(read.attribute, kNoSuchElement);

        std::array<std::int16_t, 3> values{-1, -1, -1};
        std::array<std::uint8_t, 3> attributes{};
        ParameterArrayRead run{3, -6, 0, 3, 6, 0, attributes.data(), 0, values.data(), 0};
        ASSERT_EQ(parameter_getArray(kIndirect, kernel::argumentOf(&run)), 1);
        // The gap's slot holds -1 as preset, and the elements around it are still read.
        EXPECT_EQ(values, (std::array<std::int16_t, 3>{23, -1, 10}));
        EXPECT_EQ(attributes[1], kNoSuchElement);
        // Without an attribute array a gap could not be told from a value, so the run is refused.
        run.attributes = nullptr;
        EXPECT_EQ(parameter_getArray(kIndirect, kernel::argumentOf(&run)), 1158) << "no room for the mark";

        std::array<std::int16_t, 3> indexes{};
        ParameterIndexRead table{0, 0, 3, 0, indexes.data(), 0, 0};
        ASSERT_EQ(parameter_getArrayRef(kIndirect, kernel::argumentOf(&table)), 1);
        EXPECT_EQ(indexes, (std::array<std::int16_t, 3>{3, -1, 1}));
        EXPECT_EQ(table.screenParameter, kIndirect);
    });
}

TEST_F(IndirectScreenParameters, ActionsOfTheIndirectParameterHearChangesOfTheIndexedOne) {
    inFrameworkProcess([&] {
        installAll();
        kernel::ActionRequest action{Changes::note, 1, 1};
        ASSERT_EQ(parameter_addAction(kIndirect, kernel::argumentOf(&action)), 0);
        // Element 3 of the indexed parameter changes; the index list is searched for 3 and finds
        // it at position 0.
        ParameterRange changed{3, 1};
        ASSERT_EQ(parameter_update(kIndexed, kernel::argumentOf(&changed)), 0);
        ASSERT_EQ(Changes::seen.size(), 1u);
        EXPECT_EQ(Changes::seen[0].parameter, kIndirect);
        EXPECT_EQ(Changes::seen[0].first, 0) << "element 0 stands for element 3";
        EXPECT_EQ(Changes::seen[0].count, 1);

        ASSERT_EQ(parameter_deleteAction(kIndirect, kernel::argumentOf(&action)), 0);
        Changes::seen.clear();
        ASSERT_EQ(parameter_update(kIndexed, kernel::argumentOf(&changed)), 0);
        EXPECT_TRUE(Changes::seen.empty());
        // Removal is refused while a parameter has actions, so success shows that deleting the
        // action also took away the link placed on the indexed parameter.
        EXPECT_EQ(parameter_remove(kIndexed, kernel::kNoArgument), 0) << "the forwarder left with the last action";
    });
}

}  // namespace
}  // namespace paramdb::testing
