// The header-suffix check that every execute operation runs first: which
// commands take a numeric suffix, where they find it, and what is out of
// range.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"

namespace remote::testing {
namespace {

struct SuffixCase {
    std::int16_t id;
    std::vector<std::uint16_t> suffixes;  // one per header level, 0 at the end
    std::uint16_t answer;
    std::uint8_t error;
};

TEST(HeaderSuffixTest, TakesTheSuffixOfTheCommandsThatHaveOneAndRefusesEveryOther) {
    const std::vector<SuffixCase> cases = {
        {132, {1, 1, 0}, 1, 0},                          // FREQ
        {132, {1, 2, 0}, 1, ScpiError::suffixOutOfRange},  // FREQ2
        {199, {2, 1, 0}, 1, ScpiError::suffixOutOfRange},  // OUTP2:SQU
        {207, {1, 2, 0}, 2, 0},                          // OUTP:BITA2
        {207, {3, 2, 0}, 2, ScpiError::suffixOutOfRange},  // OUTP3:BITA2
        {215, {1, 1, 1, 4, 0}, 4, 0},                    // the test point's number
        {211, {1, 1, 1, 7, 0}, 7, 0},
        {5, {9, 0}, 1, 0},                               // common commands check nothing
        {132, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},     // ten levels, no end mark read beyond
    };
    CCommandExecutor executor;
    for (const SuffixCase& c : cases) {
        std::array<std::uint16_t, kSuffixEntries> suffixes{};
        std::copy(c.suffixes.begin(), c.suffixes.end(), suffixes.begin());
        receiver::StatusRecord result{};
        EXPECT_EQ(executor.CheckSuffix(suffixes.data(), c.id, result), c.answer) << c.id;
        EXPECT_EQ(result.errorIndex, c.error) << c.id;
    }
}

}  // namespace
}  // namespace remote::testing
