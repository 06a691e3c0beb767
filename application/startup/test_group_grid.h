#pragma once
// The diagnostics page's grid of test groups: six rows of six cells, one
// row for each module with test points (a group with more than six goes on
// in the next row), each cell labelled with one of its test points in the
// order the test point index counts them. A label holds seven characters
// (the parameter's eight bytes end in a zero): a longer name loses the
// vowels that begin no word, from its end on, then its blanks, then its end
// ("TESTGEN A" reads "TSTGN A", "LO1 LEVEL" "LO1 LVL"). The cells past the
// last test point, and test points past the last cell, stay blank.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace application {

inline constexpr std::size_t kTestGroupColumns = 6;
inline constexpr std::size_t kTestGroupCells = 36;
inline constexpr std::size_t kTestGroupLabelCharacters = 7;

using TestGroupGrid = std::array<std::string, kTestGroupCells>;

// The cell label of a test point's name.
std::string TestGroupLabel(std::string_view name);

// Lays the test points out group by group; `newGroup` tells whether a test
// point is the first of its module.
class TestGroupGridBuilder {
public:
    void Add(std::string_view name, bool newGroup);
    const TestGroupGrid& Grid() const { return grid_; }

private:
    TestGroupGrid grid_{};
    std::size_t next_ = 0;
};

}  // namespace application
