// The lock box's wait after wrong passwords: none for the first two, one
// second after the third, doubling with each further one up to a minute,
// and never shorter for more wrong passwords than for fewer.

#include <gtest/gtest.h>

#include <cstdint>

#include "extension/protection/unlock_delay.h"

namespace extension::testing {
namespace {

TEST(UnlockDelayTest, TheWaitDoublesFromTheThirdWrongPasswordUpToAMinute) {
    struct Case {
        std::uint16_t wrong;
        std::uint16_t ticks;
    };
    const Case cases[] = {{0, 0},    {1, 0},    {2, 0},    {3, 100},  {4, 200},     {5, 400},
                          {6, 800},  {7, 1600}, {8, 3200}, {9, 6000}, {10, 6000},   {40, 6000},
                          {0xFFFF, 6000}};
    for (const Case& c : cases) EXPECT_EQ(unlockDelayTicks(c.wrong), c.ticks) << c.wrong << " wrong passwords";
    for (std::uint32_t wrong = 1; wrong <= 0xFFFF; ++wrong) {
        ASSERT_GE(unlockDelayTicks(static_cast<std::uint16_t>(wrong)),
                  unlockDelayTicks(static_cast<std::uint16_t>(wrong - 1)));
    }
}

}  // namespace
}  // namespace extension::testing
