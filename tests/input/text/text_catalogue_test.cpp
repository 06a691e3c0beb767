// The shipped screen texts: telling rows as the display shows them, and
// every text readable to its end through Text, its includes included.

#include <cstring>

#include "tests/input/text_fixture.h"

namespace input::testing {
namespace {

using namespace kernel;

class TextCatalogueTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        useTextTable(romdata::kScreenTexts);
        ASSERT_EQ(text_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(text_install(kWholeModule, kNoArgument), kDone);
    }
};

TEST_F(TextCatalogueTest, TellingRowsReadAsListed) {
    struct Row {
        std::int16_t text;
        const char* string;
    };
    const Row rows[] = {
        {0, "0123456789"},
        {22, ""},
        {32, "\xE6HZ"},
        {76, "dB\xE6V/10"},
        {303, "%[V0,Hpa-17]\xB4O\xB5M%[VHpa4]\xB7%[VIy]DIFF"},
        {334, "%[V1]MTIME"},
        {748,
         "%[V0,Jhl]%[VJhl,Hpa60,Vpa12,Fp0]A SYSTEM ERROR OCCURRED!%[VJhl,Hpa10,Vpa23,Fp0]ERROR CODE: "
         "%[VJhl,Hpa20,Vpa35,Fp0]PLEASE WRITE DOWN YOUR LAST ACTIONS%n AND THE ERROR CODE, INFORM K&M.%n"},
        {749, "%[VFp1]%[VHpr-20]%[VVpr-3]"},
        {750, "%[VFp0,Jhl,Hpa-50,Vpa-7]SORRY, TOO MANY%nSYSTEM ERRORS !"},
        {886, "%[N0,P4,X0]"},
    };
    static_assert(std::tuple_size_v<TextTable> == 887);
    for (const Row& row : rows) {
        EXPECT_STREQ(romdata::kScreenTexts[static_cast<std::size_t>(row.text)], row.string) << row.text;
        EXPECT_EQ(read(row.text).characters, row.string) << row.text;
    }
}

// A reader reads every text to its end; an include of a text that does not
// exist, or that leads back to itself, would stop it.
TEST_F(TextCatalogueTest, EveryTextReadsToItsEnd) {
    for (std::int16_t text = 0; text < kTextCount; ++text) {
        const char* stored = romdata::kScreenTexts[static_cast<std::size_t>(text)];
        ASSERT_NE(stored, nullptr) << text;
        const Reading reading = read(text);
        EXPECT_EQ(reading.failure, kDone) << text;
        if (std::strstr(stored, "%{T") == nullptr) {
            EXPECT_EQ(reading.characters, stored) << text;
        }
    }
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace
}  // namespace input::testing
