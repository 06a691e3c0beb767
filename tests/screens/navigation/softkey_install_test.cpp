/*
 * Installs the stored softkey definitions in a framework process, then follows the group links
 * from one key of each group to check that the rings close with the expected sizes, and ends with
 * calls that are refused.
 */
#include <gtest/gtest.h>

#include "data/screens/navigation/softkey_definitions.h"
#include "screens/navigation/softkey.h"
#include "tests/kernel/framework_fixture.h"

namespace screens {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;

class StartupInstallTest : public kernel::testing::FrameworkTest {};

TEST_F(StartupInstallTest, InstallsAllSoftkeysEachInItsGroupRing) {
    ASSERT_EQ(softkey_init(kWholeModule, kNoArgument), 0);
    ASSERT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) EXPECT_TRUE(softkey_isInstalled(key)) << key;
    // Each group number makes one ring: the three exclusive groups of three
    // keys, and the single keys' ring of the rest.
    const auto ringSize = [](Instance first) {
        std::size_t size = 1;
        // The size limit ends the walk when the links never lead back to first, so a broken ring
        // gives a wrong size, not an endless loop.
        for (Instance key = softkey_groupLink(first); key != first && size <= kSoftkeys; key = softkey_groupLink(key)) {
            EXPECT_EQ(romdata::kSoftkeyDefinitions[static_cast<std::size_t>(key)].group,
                      romdata::kSoftkeyDefinitions[static_cast<std::size_t>(first)].group);
            ++size;
        }
        return size;
    };
    EXPECT_EQ(ringSize(6), 3U);
    EXPECT_EQ(ringSize(12), 3U);
    EXPECT_EQ(ringSize(26), 3U);
    EXPECT_EQ(ringSize(0), kSoftkeys - 9);
    // Installing the whole module again skips the installed keys and returns 0, while naming one
    // installed key is refused.
    EXPECT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(softkey_install(4, kNoArgument), SoftkeyCode::alreadyInstalled);
    EXPECT_EQ(softkey_install(105, kNoArgument), SoftkeyCode::instance);
    EXPECT_EQ(softkey_init(kWholeModule, 0), SoftkeyCode::argumentGiven);
}

}  // namespace
}  // namespace screens
