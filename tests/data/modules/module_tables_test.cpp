// The module catalogue and the user texts as the firmware carries them.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "data/modules/module_catalogue.h"
#include "data/modules/user_texts.h"

namespace romdata {
namespace {

// Checks the stored module catalogue and the user text table against fixed facts, without running
// any firmware logic. The first test walks the catalogue twice, gathering sets that reveal
// repeated keys, the required types and the distinct bus addresses; the second pins a few texts by
// index and then bounds the length of them all.
TEST(ModuleCatalogueTest, RowsAreUniqueByOrderNumberAndVariantAndTheRequiredRowsAreTheEight) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> kinds;
    std::set<std::uint32_t> requiredTypes;
    for (const ModuleCatalogueEntry& row : kModuleCatalogue) {
        EXPECT_TRUE(kinds.insert({row.orderNumber, row.variant}).second) << row.orderNumber;
        EXPECT_GE(row.orderNumber, 10'000'000u) << "8-digit order numbers";
        EXPECT_LE(row.orderNumber, 99'999'999u);
        EXPECT_EQ(row.busAddress & 0x01, 0u);
        EXPECT_LT(row.busAddress, 0x400u);
        // A set, so several required rows of one type count once; the comparison below fails on an
        // extra type as well as on a missing one.
        if (row.required != 0) requiredTypes.insert(row.moduleType);
    }
    EXPECT_EQ(requiredTypes, (std::set<std::uint32_t>{0x08, 0x09, 0x02, 0x12, 0x0A, 0x04, 0x05, 0x11}));
    EXPECT_EQ(kModuleCatalogue[30].orderNumber, 99'999'999u);
    EXPECT_EQ(kModuleCatalogue[30].moduleType, 0x11u);
    std::set<std::uint32_t> addresses;
    for (const ModuleCatalogueEntry& row : kModuleCatalogue) addresses.insert(row.busAddress);
    EXPECT_EQ(addresses.size(), 12u);
}

TEST(UserTextsTest, SeventyEightTextsThatFitTheirEntries) {
    EXPECT_STREQ(kUserTextTable[0], "");
    EXPECT_STREQ(kUserTextTable[29], "Backup LI-battery low");
    EXPECT_STREQ(kUserTextTable[77], "FILE SYSTEM BUSY, try later");
    // Strictly less, which leaves a byte of the entry for the terminating zero.
    for (const char* text : kUserTextTable) EXPECT_LT(std::strlen(text), kUserTextBytes);
}

}  // namespace
}  // namespace romdata
