// A choice list on the whole firmware with a display panel, its edit ended
// from elsewhere while the list is up: the menu, told by the ending edit,
// takes the list down at once, in the middle of the editor's own end, and
// an answer that still comes for the edit (its limit request's) prepares
// nothing. No error is stored and the keys are served.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "kernel/core/error_store.h"
#include "tests/screens/navigation/display_panel_fixture.h"
#include "tests/support/patience.h"

namespace programs::testing {
namespace choice_list_screens_test {

using net::testing::TcpClient;

constexpr kernel::Instance kBandwidthEditor = 8;
constexpr std::uint16_t kLimitAnswerStep = 39;

class ChoiceListScreensTest : public DisplayPanelTest {
protected:
    ChoiceListScreensTest() : DisplayPanelTest("choice_list_screens") {}

    std::uint16_t editorState() {
        std::uint16_t state = 0;
        runner.inFirmware([&] { state = input::editor_machineState(kBandwidthEditor); });
        return state;
    }

    // Waits (in wall time) until the list's editor stands in `state`.
    std::uint16_t awaitEditor(std::uint16_t state) {
        std::uint16_t now = 0;
        test_support::eventually([&] {
            now = editorState();
            return now == state;
        });
        return now;
    }
};

TEST_F(ChoiceListScreensTest, AListWhoseEditEndedElsewhereGoesWithoutAnError) {
    std::vector<int> errors;
    std::uint16_t afterLateAnswer = 0;
    PanelView afterList;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        awaitMenu(kMainScreen);
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        std::uint16_t firstError = 0;
        runner.inFirmware([&] { firstError = kernel::errorStore().writeIndex; });
        press("BW");
        ASSERT_EQ(awaitEditor(input::EditorMachineState::editing), input::EditorMachineState::editing);
        runner.inFirmware([&] {
            input::EditorSessionRequest stop{{}, kernel::kNone, kernel::kNone, {}, {kernel::kNobodyAnswered, 0, 0, 0}};
            input::editor_breakSession(kBandwidthEditor, kernel::argumentOf(&stop));
            kernel::AnswerRecord late{kernel::kDone, kLimitAnswerStep, 10, kernel::kNoAnswerData};
            input::editor_paramAnswer(kBandwidthEditor, kernel::argumentOf(&late));
            afterLateAnswer = input::editor_machineState(kBandwidthEditor);
        });
        afterList = awaitMenu(kMainScreen);
        ASSERT_EQ(awaitEditor(input::EditorMachineState::free), input::EditorMachineState::free);
        errors = errorsSince(firstError);
    });
    EXPECT_NE(afterLateAnswer, input::EditorMachineState::prepared) << "the late answer prepares no session";
    EXPECT_EQ(afterList.keysHeldBack, 0);
    EXPECT_EQ(errors, std::vector<int>{}) << "no error stored";
}

}  // namespace choice_list_screens_test
}  // namespace programs::testing
