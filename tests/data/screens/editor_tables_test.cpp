// The editors' stored tables: the machine passes the Machine's check with
// its 85 states, and the user errors of refused values stand where the
// answers name them.

#include <gtest/gtest.h>

#include <span>

#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/editor_machine.h"
#include "data/screens/objects/editor_user_errors.h"
#include "data/screens/objects/number_entry_machine.h"
#include "data/screens/objects/text_entry_machine.h"
#include "kernel/machines/state_machine.h"

namespace romdata {
namespace {

// Stands in for the editor's real actions, so that the stored machine can be handed to the
// kernel's own check without the editor code. The other tests read the stored tables directly:
// user errors by answer class, group and reason, and each editor's link to its subclass instance.
// The last part looks up key causes through causeOf, which applies the rules in their stored
// order, once for number entry and once for text entry.
kernel::Result editorTableAction(const kernel::MachineContext*, kernel::Argument) { return kernel::kDone; }

TEST(EditorTablesTest, TheMachineTablePassesTheMachinesCheck) {
    std::array<kernel::MachineAction, input::kEditorMachineStates> actions{};
    // A state without an action must be given as waiting, and the rest need some function in their
    // place; this keeps the stored split between the two kinds of state visible to the check.
    for (std::size_t state = 0; state < actions.size(); ++state) {
        actions[state] = kEditorMachine.actions[state] == input::EditorAction::none ? kernel::kWaitingState
                                                                                    : editorTableAction;
    }
    // The table is given pointers to the local actions array and to the stored next states, so
    // that array must stay alive through the call below.
    const kernel::StateTable table{0, input::kEditorEventInputs, input::kEditorEventStates, input::kEditorOutcomeInputs,
                                   input::kEditorOutcomeStates, actions.data(), kEditorMachine.nextStates.data()};
    EXPECT_EQ(kernel::machine_init(table), kernel::kDone);
    // The waiting states: 0 to 4, 8 to 34 and 38.
    std::size_t waiting = 0;
    for (const input::EditorAction action : kEditorMachine.actions) waiting += action == input::EditorAction::none;
    // 0 to 4 are 5 states, 8 to 34 are 27, and 38 is one more: 33 in all.
    EXPECT_EQ(waiting, 5u + 27u + 1u);
}

TEST(EditorTablesTest, UserErrorsStandWhereTheAnswersNameThem) {
    struct Cell {
        std::size_t answerClass, group, reason;
        std::int16_t userError;
    };
    const Cell cells[] = {
        {1, 1, 8, 126}, {1, 1, 9, 129}, {1, 2, 8, 129}, {3, 1, 0, 137}, {3, 2, 5, 142}, {3, 0, 31, 129},
        {4, 1, 4, 104}, {4, 2, 0, 103}, {4, 2, 5, 122}, {5, 1, 4, 126}, {5, 2, 4, 109}, {5, 0, 3, 105},
        {6, 0, 3, 114}, {6, 2, 4, 111},
    };
    for (const Cell& c : cells) {
        // Answer classes count from 1 and the table from 0, while group and reason index it
        // directly: class 3, group 2, reason 5 reads [2][2][5] and expects 142.
        EXPECT_EQ(kUserErrorByAnswer[c.answerClass - 1][c.group][c.reason], c.userError)
            << "class " << c.answerClass << " group " << c.group << " reason " << c.reason;
    }
}

TEST(EditorTablesTest, TheDefinitionsNameTheirSubclassInstances) {
    std::size_t text = 0;
    for (const input::EditorDefinition& editor : kEditorDefinitions) {
        // Stops the test before an empty slot could be turned into an index into the instances.
        ASSERT_NE(editor.subclass[0], input::kEmptySlot);
        EXPECT_EQ(editor.subclass[1], input::kEmptySlot);
        const input::EditorSubclassInstance& instance =
            kEditorSubclassInstances[static_cast<std::size_t>(editor.subclass[0])];
        // Comparing the two truths checks both directions: value kind 4 needs a text instance, and
        // another value kind must not have one.
        EXPECT_EQ(instance.kind == input::SubclassKind::text, editor.valueKind == 4);
        text += editor.valueKind == 4;
    }
    EXPECT_EQ(text, 2u) << "editors 32 and 34";
}

}  // namespace
}  // namespace romdata

namespace romdata::subclass_causes {

// The cause of the first rule that takes the key; kNotTaken when none does.
std::uint8_t causeOf(std::span<const input::EditCauseRule> rules, std::uint8_t group, std::uint16_t code) {
    // The first match wins, so a narrow rule has to stand before a wider one of the same group
    // that also covers its codes.
    for (const input::EditCauseRule& rule : rules) {
        // With kAnyCode in last, the rule takes the whole group and its first code is not looked
        // at.
        if (rule.group == group && (rule.last == input::kAnyCode || (code >= rule.first && code <= rule.last))) {
            return rule.cause;
        }
    }
    return input::kNotTaken;
}

struct CauseRow {
    std::uint8_t group;
    std::uint16_t code;
    std::uint8_t cause;
};

TEST(SubclassTablesTest, KeysGiveTheCausesOfTheirSubclass) {
    // The rows probe ranges at their edges and inside them: in group 8, codes 256 and 258 give
    // cause 10 but 257 between them gives 9, so one plain range over all three would be wrong. 261
    // checks that a gap stays untaken.
    const CauseRow number[] = {
        {0, '7', 0},    {1, 'k', input::kLetterCause}, {3, ' ', 1},   {3, '%', 1},   {3, '+', 2},  {3, '-', 2},
        {3, '.', 3},    {3, '#', input::kNotTaken},    {8, 256, 10},  {8, 258, 10},  {8, 257, 9},  {8, 259, 5},
        {8, 260, 5},    {8, 263, 4},                   {8, 264, 4},   {8, 266, 12},  {8, 269, 12}, {8, 274, 2},
        {8, 261, input::kNotTaken},                    {9, 285, 6},   {9, 288, 5},   {9, 291, input::kNotTaken},
        {10, 301, 7},   {15, 275, 11},                 {15, 276, 10}, {15, 279, 8},  {15, 284, 8}, {8, 275, 11},
        {8, 276, 10},   {8, 281, 8},                   {20, 0xFFF0, 4}, {4, '*', input::kNotTaken},
    };
    for (const CauseRow& row : number) {
        // The group is an 8-bit number that a stream would print as a character; int makes the
        // failure message readable.
        EXPECT_EQ(causeOf(kNumberEntryCauses, row.group, row.code), row.cause) << int{row.group} << " " << row.code;
    }
    // The same key can have another cause here than in number entry: group 10, code 301 gives 5
    // instead of 7, and a letter gives 0 instead of kLetterCause.
    const CauseRow text[] = {
        {0, '1', 0},    {1, 'a', 0},   {2, 0x81, 0},  {3, '%', 1},   {7, 0xB0, 1},  {8, 0x100, 7}, {8, 0x102, 7},
        {8, 0x101, 6},  {8, 0x107, 3}, {8, 0x108, 3}, {8, 0x109, 2}, {8, 0x10A, 8}, {8, 0x10D, 8}, {8, 0x114, 7},
        {8, 0x103, input::kNotTaken},  {9, 0x11D, 4}, {9, 0x120, 4}, {9, 0x123, 4}, {9, 0x121, input::kNotTaken},
        {10, 301, 5},   {15, 0x114, 7}, {20, 3, 3},   {11, 313, input::kNotTaken},
    };
    for (const CauseRow& row : text) {
        EXPECT_EQ(causeOf(kTextEntryCauses, row.group, row.code), row.cause) << int{row.group} << " " << row.code;
    }
}

}  // namespace romdata::subclass_causes
