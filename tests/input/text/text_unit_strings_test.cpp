// Unit (module 11) installed on the shipped screen texts: its display
// strings are read through Text from texts 23 to 99.

#include <array>

#include "paramdb/units/unit.h"
#include "tests/input/text_fixture.h"

namespace input::testing {
namespace {

using namespace kernel;

// Fetches one unit's string. The buffer has one character more than the longest string and starts
// out as zeros, so the result is terminated even if the call fails.
std::string unitString(std::int16_t unit) {
    std::array<char, paramdb::kUnitStringCharacters + 1> string{};
    // The argument is the address of this pointer, not of the buffer itself.
    char* destination = string.data();
    EXPECT_EQ(paramdb::unit_getUnitString(unit, argumentOf(&destination)), kHandedBack) << unit;
    return string.data();
}

// Text has to be installed before Unit, because Unit's Install reads its strings through it.
TEST_F(TextTest, UnitInstallLoadsItsStringsFromTheScreenTexts) {
    useTextTable(romdata::kScreenTexts);
    ASSERT_EQ(text_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(text_install(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(paramdb::unit_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(paramdb::unit_install(kWholeModule, kNoArgument), kDone);
    struct Row {
        std::int16_t unit;
        const char* string;
    };
    // A hex escape runs on while hex digits follow; "H" and "V" are none, so the literals need no
    // splitting. Unit 2 has an empty string, which is still a success.
    const Row rows[] = {{0, "%."}, {2, ""}, {8, "\xE6HZ"}, {12, "MHZ"}, {37, "dB\xE6V"}, {46, "dBm"}, {53, "S"}};
    for (const Row& row : rows) EXPECT_EQ(unitString(row.unit), row.string) << row.unit;
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace
}  // namespace input::testing
