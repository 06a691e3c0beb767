/*
 * Turns test point names into short cell labels and fills the grid in order, moving to a fresh row
 * when a module starts.
 */
#include "application/startup/test_group_grid.h"

#include <algorithm>

namespace application {

namespace {

bool isVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

}  // namespace

std::string TestGroupLabel(std::string_view name) {
    std::string label(name.substr(0, name.find('\0')));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // Index 0 is never reached, so the first character survives even when it is a vowel.
    for (std::size_t i = label.size(); i-- > 1 && label.size() > kTestGroupLabelCharacters;) {
        if (isVowel(label[i]) && label[i - 1] != ' ') label.erase(i, 1);
    }
    if (label.size() > kTestGroupLabelCharacters) std::erase(label, ' ');
    label.resize(std::min(label.size(), kTestGroupLabelCharacters));
    return label;
}

void TestGroupGridBuilder::Add(std::string_view name, bool newGroup) {
    // With next_ at 8, a new group adds 6 - 2 and starts at 12.
    if (newGroup && next_ % kTestGroupColumns != 0) next_ += kTestGroupColumns - next_ % kTestGroupColumns;
    if (next_ >= kTestGroupCells) return;
    grid_[next_++] = TestGroupLabel(name);
}

}  // namespace application
