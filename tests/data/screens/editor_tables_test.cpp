// The editors' stored tables: the machine passes the Machine's check with
// its 85 states, and the user errors of refused values stand where the
// answers name them.

#include <gtest/gtest.h>

#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/editor_machine.h"
#include "data/screens/objects/editor_user_errors.h"
#include "kernel/machines/state_machine.h"

namespace romdata {
namespace {

kernel::Result editorTableAction(const kernel::MachineContext*, kernel::Argument) { return kernel::kDone; }

TEST(EditorTablesTest, TheMachineTablePassesTheMachinesCheck) {
    std::array<kernel::MachineAction, input::kEditorMachineStates> actions{};
    for (std::size_t state = 0; state < actions.size(); ++state) {
        actions[state] = kEditorMachine.actions[state] == input::EditorAction::none ? kernel::kWaitingState
                                                                                    : editorTableAction;
    }
    const kernel::StateTable table{0, input::kEditorEventInputs, input::kEditorEventStates, input::kEditorOutcomeInputs,
                                   input::kEditorOutcomeStates, actions.data(), kEditorMachine.nextStates.data()};
    EXPECT_EQ(kernel::machine_init(table), kernel::kDone);
    // The waiting states: 0 to 4, 8 to 34 and 38.
    std::size_t waiting = 0;
    for (const input::EditorAction action : kEditorMachine.actions) waiting += action == input::EditorAction::none;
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
        EXPECT_EQ(kUserErrorByAnswer[c.answerClass - 1][c.group][c.reason], c.userError)
            << "class " << c.answerClass << " group " << c.group << " reason " << c.reason;
    }
}

TEST(EditorTablesTest, TheDefinitionsNameTheirSubclassInstances) {
    std::size_t text = 0;
    for (const input::EditorDefinition& editor : kEditorDefinitions) {
        ASSERT_NE(editor.subclass[0], input::kEmptySlot);
        EXPECT_EQ(editor.subclass[1], input::kEmptySlot);
        const input::EditorSubclassInstance& instance =
            kEditorSubclassInstances[static_cast<std::size_t>(editor.subclass[0])];
        EXPECT_EQ(instance.kind == input::SubclassKind::text, editor.valueKind == 4);
        text += editor.valueKind == 4;
    }
    EXPECT_EQ(text, 2u) << "editors 32 and 34";
}

}  // namespace
}  // namespace romdata
