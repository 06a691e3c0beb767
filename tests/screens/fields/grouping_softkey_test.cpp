/*
 * Installs the groupings and the softkeys through their modules' methods and checks that each
 * instance ends up in place. Both modules follow the same order, Init and then Install for the
 * whole module. Repeating the whole-module install succeeds, while naming one installed instance
 * is refused.
 */
#include <gtest/gtest.h>

#include "screens/fields/grouping.h"
#include "screens/navigation/softkey.h"
#include "tests/kernel/framework_fixture.h"

namespace screens {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;

class StartupInstallTest : public kernel::testing::FrameworkTest {};

TEST_F(StartupInstallTest, InstallsAllGroupingsOnceAndRefusesASingleSecondInstall) {
    ASSERT_EQ(grouping_init(kWholeModule, kNoArgument), 0);
    ASSERT_EQ(grouping_install(kWholeModule, kNoArgument), 0);
    for (Instance g = 0; g < static_cast<Instance>(kGroupings); ++g) EXPECT_TRUE(grouping_isInstalled(g)) << g;
    EXPECT_EQ(grouping_install(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(grouping_install(27, kNoArgument), GroupingCode::alreadyInstalled);
    // 27 is the last grouping, so 28 is the first number out of range.
    EXPECT_EQ(grouping_install(28, kNoArgument), GroupingCode::instance);
    EXPECT_EQ(grouping_install(kWholeModule, 0), GroupingCode::argumentGiven);
    EXPECT_EQ(grouping_init(3, kNoArgument), GroupingCode::instance);
    EXPECT_EQ(grouping_error(0, kNoArgument), GroupingCode::errorSlot);
}

TEST_F(StartupInstallTest, InstallsAllSoftkeysEachInItsGroupRing) {
    ASSERT_EQ(softkey_init(kWholeModule, kNoArgument), 0);
    ASSERT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
    for (Instance key = 0; key < static_cast<Instance>(kSoftkeys); ++key) EXPECT_TRUE(softkey_isInstalled(key)) << key;
    // All stored keys share one group number: Install makes one ring of them.
    Instance key = 0;
    // Taking kSoftkeys steps, one for each key in a ring of them all, must end at the key the walk
    // began with.
    for (std::size_t steps = 0; steps < kSoftkeys; ++steps) key = softkey_groupLink(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(softkey_install(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(softkey_install(4, kNoArgument), SoftkeyCode::alreadyInstalled);
    EXPECT_EQ(softkey_install(105, kNoArgument), SoftkeyCode::instance);
    EXPECT_EQ(softkey_init(kWholeModule, 0), SoftkeyCode::argumentGiven);
}

}  // namespace
}  // namespace screens
