// The editor machine's table: per state its action and its transitions.
//
// States 0 to 7 take session events (24 inputs), the others action
// outcomes and answers (10 inputs). A transition {i, n} goes to state n on
// input i; r(n) also remembers the state it leaves (never returned to); S
// accepts the input and stays. Every input not listed is refused. A state
// without action waits for an input from outside.

#include "data/screens/objects/editor_machine.h"

#include <initializer_list>
#include <utility>

namespace romdata {
namespace {

using input::kEditorEventInputs;
using input::kEditorEventStates;
using input::kEditorMachineStates;
using input::kEditorOutcomeInputs;
using A = input::EditorAction;

constexpr std::uint16_t X = 0x7FFB;
constexpr std::uint16_t S = 0x7FFE;
constexpr std::uint16_t r(std::uint16_t state) { return static_cast<std::uint16_t>(0x8000 | state); }

struct Row {
    A action;
    std::array<std::uint16_t, kEditorEventInputs> next;
};

constexpr Row row(A action, std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> transitions) {
    Row built{action, {}};
    built.next.fill(X);
    for (const auto& [input, next] : transitions) built.next[input] = next;
    return built;
}

constexpr std::array<Row, kEditorMachineStates> kRows{
    row(A::none, {{0, 0}, {1, r(1)}, {2, r(35)}, {9, r(70)}, {16, r(61)}, {17, r(61)}, {21, 3}}),  // 0 Free (start state)
    row(A::none, {{0, 1}, {1, r(1)}, {2, r(35)}, {9, r(70)}, {16, r(61)}, {17, r(61)}}),  // 1 Prepared: waiting for a start
    row(A::none, {{0, 2}, {3, r(25)}, {4, r(39)}, {5, r(43)}, {6, r(55)}, {7, r(40)}, {8, r(66)}, {10, r(55)}, {11, r(73)}, {12, r(57)}, {13, r(55)}, {14, r(41)}, {15, r(55)}, {18, r(52)}, {19, r(55)}, {22, 81}}),  // 2 Editing: waiting for keys and requests
    row(A::none, {{0, 0}, {1, 1}, {2, 35}, {5, 0}}),  // 3 Constructed: attached by Control, no session
    row(A::none, {{0, 4}, {4, S}, {5, r(46)}, {20, r(54)}}),  // 4 Suspended
    row(A::sendTransferRequest, {{0, 2}, {2, 21}, {4, 63}, {6, 43}, {7, 43}, {10, 66}, {11, 66}, {13, 57}, {14, 57}, {15, 57}, {19, 52}, {23, 80}}),  // 5
    row(A::processTransferAnswer, {{0, 2}, {3, 24}, {4, 63}, {6, 43}, {7, 43}, {10, 66}, {11, 66}, {13, 57}, {14, 57}, {15, 57}, {19, 52}}),  // 6
    row(A::prepareInitView, {{0, 2}, {1, 64}, {2, 63}, {3, 84}, {4, 65}, {5, 39}, {6, 65}, {8, 74}, {9, 75}}),  // 7
    row(A::none, {{0, 0}, {1, 36}}),  // 8 waiting for the answer of the enter sequence (start)
    row(A::none, {{0, 47}, {1, 37}, {5, 43}, {8, 43}, {9, 43}}),  // 9 waiting for the parameter answer of step 39
    row(A::none, {{0, 47}, {1, 47}, {2, 76}, {3, 47}}),  // 10 waiting for the notice answer (start)
    row(A::none, {{0, 51}, {1, 51}, {2, 44}, {3, 51}}),  // 11 waiting for the notice answer (key)
    row(A::none, {{0, 51}, {1, 55}, {2, 44}, {3, 51}}),  // 12 waiting for the notice answer (stop before input)
    row(A::none, {{0, 49}, {1, 48}}),  // 13 waiting for the answer of the leave sequence (end)
    row(A::none, {{0, 2}, {1, 53}}),  // 14 waiting for the answer of the leave sequence (suspend)
    row(A::none, {{1, 63}}),  // 15 waiting for the answer of the enter sequence (resume)
    row(A::none, {{0, 2}, {1, 51}, {2, 44}, {3, 51}}),  // 16 waiting for the notice answer (switch before input)
    row(A::none, {{0, 63}, {1, 63}, {2, 44}, {3, 63}}),  // 17 waiting for a notice answer (reached only from state 42)
    row(A::none, {{0, 59}, {1, 59}}),  // 18 waiting for the answer of the leave sequence (hand-over)
    row(A::none, {{1, 62}}),  // 19 waiting for the answer of the enter sequence (take-over)
    row(A::none, {{1, 82}, {3, 23}, {5, 43}, {8, 43}, {9, 43}}),  // 20 waiting for the parameter answer of step 41 or 49
    row(A::none, {{1, 80}, {3, 24}, {5, 43}, {8, 43}, {9, 43}}),  // 21 waiting for the parameter answer of step 50
    row(A::none, {{1, 45}, {2, 44}, {3, 56}}),  // 22 waiting for the notice answer (value refused)
    row(A::none, {{1, 45}, {2, 44}, {3, 56}}),  // 23 waiting for the notice answer (check refused)
    row(A::none, {{1, 45}, {2, 44}}),  // 24 waiting for the notice answer (transfer refused)
    row(A::none, {{1, 55}, {2, 43}}),  // 25 waiting for a second answer while editing
    row(A::none, {{0, 68}, {1, 68}}),  // 26 waiting for the answer of the leave sequence (hand-back)
    row(A::none, {{1, 71}}),  // 27 waiting for the answer of the enter sequence (take-back)
    row(A::none, {{0, 51}, {1, 55}, {2, 44}, {3, 51}}),  // 28 waiting for the notice answer (redirected stop before input)
    row(A::none, {{0, 47}, {1, 77}, {5, 43}, {8, 43}, {9, 43}}),  // 29 waiting for the parameter answer of step 40
    row(A::none, {{0, 47}, {1, 47}, {2, 7}, {3, 47}}),  // 30 waiting for the notice answer (second parameter)
    row(A::none, {{1, 83}, {3, 33}, {5, 43}, {8, 43}, {9, 43}}),  // 31 waiting for the parameter answer of step 43
    row(A::none, {{1, 45}, {2, 44}, {3, 79}}),  // 32 waiting for the notice answer (second value refused)
    row(A::none, {{1, 45}, {2, 44}, {3, 79}}),  // 33 waiting for the notice answer (second check refused)
    row(A::none, {{1, 6}, {3, 24}, {5, 43}, {8, 43}, {9, 43}}),  // 34 waiting for the parameter answer of step 51
    row(A::enterScreen, {{0, 0}, {1, 36}, {2, 8}}),  // 35
    row(A::enterValue, {{0, 47}, {1, 76}, {2, 9}, {3, 10}}),  // 36
    row(A::processLimitAnswer, {{0, 43}, {1, 76}, {3, 10}}),  // 37
    row(A::none, {}),  // 38 waiting state that no transition leads to
    row(A::distributeToSubclass, {{0, 51}, {1, 63}, {2, 11}, {3, 44}, {4, 55}}),  // 39
    row(A::distributeToSubclass, {{0, 51}, {1, 55}, {2, 12}, {3, 44}, {4, 55}}),  // 40
    row(A::distributeToSubclass, {{0, 51}, {1, 55}, {2, 16}, {3, 44}, {4, 55}}),  // 41
    row(A::distributeToSubclass, {{0, 51}, {1, 63}, {2, 17}, {3, 44}, {4, 55}}),  // 42
    row(A::leaveValue, {{0, 47}, {1, 47}}),  // 43
    row(A::setTerminationAnswer, {{1, 43}, {4, 81}}),  // 44
    row(A::setBreakAnswer, {{1, 51}}),  // 45
    row(A::leaveValue, {{0, 49}, {1, 49}}),  // 46
    row(A::leaveScreenMacro, {{0, 48}, {1, 48}, {2, 13}}),  // 47
    row(A::leaveScreen, {{0, 49}, {1, 49}}),  // 48
    row(A::finishRequest, {{0, 0}, {1, 0}, {4, 3}}),  // 49
    row(A::finishRequest, {{0, 4}, {1, 4}}),  // 50
    row(A::finishRequest, {{0, 2}, {1, 2}}),  // 51
    row(A::leaveScreenMacro, {{0, 2}, {1, 53}, {2, 14}}),  // 52
    row(A::leaveScreen, {{0, 35}, {1, 50}}),  // 53
    row(A::enterScreen, {{0, 4}, {1, 63}, {2, 15}}),  // 54
    row(A::saveValue, {{0, 2}, {1, 82}, {2, 20}, {3, 22}}),  // 55
    row(A::takeCorrectedValue, {{0, 2}, {1, 82}, {2, 20}, {3, 22}}),  // 56
    row(A::initNewInstance, {{0, 2}, {1, 58}}),  // 57
    row(A::leaveScreenMacro, {{0, 49}, {1, 59}, {2, 18}}),  // 58
    row(A::leaveScreen, {{0, 49}, {1, 60}, {2, 18}}),  // 59
    row(A::startNewInstance, {{0, 49}, {1, 0}}),  // 60
    row(A::enterScreen, {{0, 2}, {1, 62}, {2, 19}}),  // 61
    row(A::redrawScreen, {{1, 7}}),  // 62
    row(A::showValue, {{0, 51}, {1, 51}}),  // 63
    row(A::clearString, {{0, 51}, {1, 63}}),  // 64
    row(A::clearString, {{0, 51}, {1, 39}}),  // 65
    row(A::initNewInstance, {{0, 2}, {1, 67}}),  // 66
    row(A::leaveScreenMacro, {{0, 49}, {1, 68}, {2, 26}}),  // 67
    row(A::leaveScreen, {{0, 49}, {1, 69}}),  // 68
    row(A::startNewInstance, {{0, 49}, {1, 0}}),  // 69
    row(A::enterScreen, {{0, 2}, {1, 71}, {2, 27}}),  // 70
    row(A::redrawScreen, {{1, 7}}),  // 71
    row(A::breakNewInstance, {{0, 49}, {1, 2}}),  // 72
    row(A::distributeToSubclass, {{0, 51}, {1, 55}, {2, 28}, {3, 44}, {4, 55}}),  // 73
    row(A::clearString, {{0, 51}, {1, 72}}),  // 74
    row(A::showValue, {{0, 51}, {1, 72}}),  // 75
    row(A::secondParameter, {{0, 47}, {1, 7}, {2, 29}, {3, 30}}),  // 76
    row(A::processLimitAnswer, {{0, 43}, {1, 7}, {3, 30}}),  // 77
    row(A::secondParameter, {{0, 2}, {1, 83}, {2, 31}, {3, 32}}),  // 78
    row(A::takeCorrectedValue, {{0, 2}, {1, 83}, {2, 31}}),  // 79
    row(A::secondParameter, {{0, 2}, {1, 6}, {2, 34}}),  // 80
    row(A::updateSubParam, {{0, 2}, {1, 55}, {2, 22}}),  // 81
    row(A::placeParam, {{0, 2}, {1, 78}}),  // 82
    row(A::secondParameter, {{0, 2}, {1, 5}}),  // 83
    row(A::showValueWait, {{0, 51}, {1, 63}}),  // 84
};

// An outcome state names no input beyond its row.
constexpr bool outcomeRowsFit() {
    for (std::size_t state = kEditorEventStates; state < kEditorMachineStates; ++state) {
        for (std::size_t input = kEditorOutcomeInputs; input < kEditorEventInputs; ++input) {
            if (kRows[state].next[input] != X) return false;
        }
    }
    return true;
}
static_assert(outcomeRowsFit());

constexpr input::EditorMachineData build() {
    input::EditorMachineData data{};
    std::size_t at = 0;
    for (std::size_t state = 0; state < kEditorMachineStates; ++state) {
        data.actions[state] = kRows[state].action;
        const std::size_t inputs = state < kEditorEventStates ? kEditorEventInputs : kEditorOutcomeInputs;
        for (std::size_t input = 0; input < inputs; ++input) data.nextStates[at++] = kRows[state].next[input];
    }
    return data;
}

}  // namespace

const input::EditorMachineData kEditorMachine = build();

}  // namespace romdata
