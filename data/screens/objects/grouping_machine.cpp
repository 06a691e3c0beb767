// The groupings' job machine.
//
// Next states: a number is the next state; r(n) remembers the current state
// and enters the sub-state n; R goes back to the remembered state and steps
// the same input there again; X refuses the input.

#include "data/screens/objects/grouping_machine.h"

namespace romdata {
// Named, not anonymous: the folder's files compile as one.
namespace grouping_rows {

using screens::kGroupingEntryInputs;
using screens::kGroupingEntryStates;
using screens::kGroupingStepInputs;
using screens::kGroupingStepStates;
using A = screens::GroupingAction;

constexpr std::uint16_t X = 0x7FFB;
constexpr std::uint16_t R = 0x7FFC;
constexpr std::uint16_t r(std::uint16_t state) { return static_cast<std::uint16_t>(0x8000 | state); }

template <std::size_t Inputs>
struct Row {
    A action;
    std::array<std::uint16_t, Inputs> next;
};

constexpr std::array<Row<kGroupingEntryInputs>, kGroupingEntryStates> kEntryRows{{
    {A::none, {8, X, X, 9, 9, X, X, X}},  // 0 not constructed (start state)
    {A::none, {24, 24, 24, 24, 24, 24, 24, 24}},  // 1 constructed
    {A::none, {40, 40, 40, 40, 40, 40, 40, 40}},  // 2 visible
    {A::none, {52, 52, 52, 52, 52, 52, 52, 52}},  // 3 session
    {A::none, {67, 69, 66, 67, 69, 65, 64, 68}},  // 4 application
    {A::none, {83, 83, X, X, 83, X, 83, 83}},  // 5 hidden
    {A::none, {88, 88, X, X, 88, X, 88, 88}},  // 6 hidden session
    {A::none, {94, 95, X, X, 95, X, 93, 95}},  // 7 hidden application
}};

constexpr std::array<Row<kGroupingStepInputs>, kGroupingStepStates> kStepRows{{
    {A::initQuery, {0, 9, 0, X, X, X, X, X, X}},  // 8 construction: graphic context, state-parameter query
    {A::destState, {0, X, 10, 11, 14, 18, 20, 13, 17}},  // 9 destination of a job from 0
    {A::opticInitVisibleMacro, {0, r(101), X, 19, X, 19, X, X, X}},  // 10 draw visible (to 2)
    {A::opticInitVisibleMacro, {0, r(101), X, 21, X, 21, X, X, X}},  // 11 draw session (to 3)
    {A::opticInitSelVisActVis, {0, r(101), X, 21, X, 21, X, X, X}},  // 12 application not running: redraw (to 3)
    {A::insertAutomatPage, {0, r(103), X, X, 20, 15, X, X, X}},  // 13 key page, start the application (to 7)
    {A::opticInitApplication, {0, r(103), X, X, 12, 16, X, X, X}},  // 14 draw application, start it (to 4)
    {A::nop, {0, r(106), X, X, X, 22, X, X, X}},  // 15 suspend the started application (to 7)
    {A::opticVisibleMacro, {0, r(101), X, 23, X, 23, X, X, X}},  // 16 visible macro after the start (to 4)
    {A::changeFinish, {0, 1, X, X, X, X, X, X, X}},  // 17 finish in 1
    {A::invisibleFinish, {0, 5, X, X, X, X, X, X, X}},  // 18 finish in 5
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 19 finish in 2
    {A::invisibleFinish, {0, 6, X, X, X, X, X, X, X}},  // 20 finish in 6
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 21 finish in 3
    {A::invisibleFinish, {0, 7, X, X, X, X, X, X, X}},  // 22 finish in 7
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 23 finish in 4
    {A::destState, {0, 32, 25, 26, 29, 33, 35, 28, 39}},  // 24 destination of a job from 1
    {A::opticInitVisibleMacro, {0, r(101), X, 34, X, 34, X, X, X}},  // 25 draw visible (to 2)
    {A::opticInitVisibleMacro, {0, r(101), X, 36, X, 36, X, X, X}},  // 26 draw session (to 3)
    {A::opticInitSelVisActVis, {0, r(101), X, 36, X, 36, X, X, X}},  // 27 application not running: redraw (to 3)
    {A::insertAutomatPage, {0, r(103), X, X, 35, 30, X, X, X}},  // 28 key page, start the application (to 7)
    {A::opticInitApplication, {0, r(103), X, X, 27, 31, X, X, X}},  // 29 draw application, start it (to 4)
    {A::nop, {0, r(106), X, X, X, 37, X, X, X}},  // 30 suspend the started application (to 7)
    {A::opticVisibleMacro, {0, r(101), X, 38, X, 38, X, X, X}},  // 31 visible macro after the start (to 4)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 32 destruct, finish in 0
    {A::invisibleFinish, {0, 5, X, X, X, X, X, X, X}},  // 33 finish in 5
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 34 finish in 2
    {A::invisibleFinish, {0, 6, X, X, X, X, X, X, X}},  // 35 finish in 6
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 36 finish in 3
    {A::invisibleFinish, {0, 7, X, X, X, X, X, X, X}},  // 37 finish in 7
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 38 finish in 4
    {A::changeFinish, {0, 1, X, X, X, X, X, X, X}},  // 39 finish in 1
    {A::destState, {0, 46, 44, 41, 43, 50, X, X, 47}},  // 40 destination of a job from 2
    {A::opticInitVisibleMacro, {0, r(101), X, 48, X, 48, X, X, X}},  // 41 draw session (to 3)
    {A::opticInitSelVisActVis, {0, r(101), X, 48, X, 48, X, X, X}},  // 42 application not running: redraw (to 3)
    {A::opticInitApplication, {0, r(103), X, X, 42, 45, X, X, X}},  // 43 draw application, start it (to 4)
    {A::opticInitVisibleMacro, {0, r(101), X, 51, X, 51, X, X, X}},  // 44 draw visible (to 2)
    {A::opticVisibleMacro, {0, r(101), X, 49, X, 49, X, X, X}},  // 45 visible macro after the start (to 4)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 46 destruct, finish in 0
    {A::invisibleFinish, {0, 1, X, X, X, X, X, X, X}},  // 47 erase, finish in 1
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 48 finish in 3
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 49 finish in 4
    {A::invisibleFinish, {0, 5, X, X, X, X, X, X, X}},  // 50 erase, finish in 5
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 51 finish in 2
    {A::destState, {0, 58, 53, 56, 54, X, 62, X, 59}},  // 52 destination of a job from 3
    {A::opticInitVisibleMacro, {0, r(101), X, 60, X, 60, X, X, X}},  // 53 draw visible (to 2)
    {A::opticInitApplication, {0, r(103), X, X, 55, 57, X, X, X}},  // 54 draw application, start it (to 4)
    {A::opticInitSelVisActVis, {0, r(101), X, 63, X, 63, X, X, X}},  // 55 application not running: redraw (to 3)
    {A::opticInitVisibleMacro, {0, r(101), X, 63, X, 63, X, X, X}},  // 56 draw session (to 3)
    {A::opticVisibleMacro, {0, r(101), X, 61, X, 61, X, X, X}},  // 57 visible macro after the start (to 4)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 58 destruct, finish in 0
    {A::invisibleFinish, {0, 1, X, X, X, X, X, X, X}},  // 59 erase, finish in 1
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 60 finish in 2
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 61 finish in 4
    {A::invisibleFinish, {0, 6, X, X, X, X, X, X, X}},  // 62 erase, finish in 6
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 63 finish in 3
    {A::nop, {0, r(102), X, 69, X, 69, X, X, X}},  // 64 terminate the application (entry 6)
    {A::testImplTerm, {0, r(104), X, 69, 82, 69, X, X, X}},  // 65 implicit-termination test, then stop (entry 5)
    {A::testImplTerm, {0, r(106), X, 69, X, 69, X, X, X}},  // 66 implicit-termination test, then suspend (entry 2)
    {A::testImplTerm, {0, r(105), X, 69, X, 69, X, X, X}},  // 67 implicit-termination test, then break (entries 0, 3)
    {A::testImplTerm, {0, 70, X, 69, X, X, X, X, X}},  // 68 implicit-termination test before a redraw (entry 7)
    {A::destState, {0, 77, 71, 72, 74, X, X, 81, 78}},  // 69 destination of a job from 4
    {A::opticInitHideApp, {0, r(106), X, 75, X, 75, X, X, X}},  // 70 erase the old selection, suspend the application
    {A::opticInitVisibleMacro, {0, r(101), X, 79, X, 79, X, X, X}},  // 71 draw visible (to 2)
    {A::opticInitVisibleMacro, {0, r(101), X, 80, X, 80, X, X, X}},  // 72 draw session (to 3)
    {A::opticInitSelVisActVis, {0, r(101), X, 80, X, 80, X, X, X}},  // 73 application not running: redraw (to 3)
    {A::opticInitApplication, {0, r(103), X, 76, 73, 76, X, X, X}},  // 74 draw application, start it if needed (to 4)
    {A::opticApplication, {0, r(107), X, 76, X, 76, X, X, X}},  // 75 redraw, resume the application
    {A::opticVisibleMacro, {0, r(101), X, 82, X, 82, X, X, X}},  // 76 visible macro (to 4)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 77 destruct, finish in 0
    {A::invisibleFinish, {0, 1, X, X, X, X, X, X, X}},  // 78 erase, finish in 1
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 79 finish in 2
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 80 finish in 3
    {A::invisibleFinish, {0, 7, X, X, X, X, X, X, X}},  // 81 erase, finish in 7
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 82 finish in 4
    {A::destState, {0, 85, 84, X, X, 87, X, X, X}},  // 83 destination of a job from 5
    {A::opticInitVisibleMacro, {0, r(101), X, 86, X, 86, X, X, X}},  // 84 draw visible (to 2)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 85 destruct, finish in 0
    {A::visibleFinish, {0, 2, X, X, X, X, X, X, X}},  // 86 finish in 2
    {A::changeFinish, {0, 5, X, X, X, X, X, X, X}},  // 87 stay hidden, finish in 5
    {A::destState, {0, 90, X, 89, X, X, 92, X, X}},  // 88 destination of a job from 6
    {A::opticInitVisibleMacro, {0, r(101), X, 91, X, 91, X, X, X}},  // 89 draw session (to 3)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 90 destruct, finish in 0
    {A::visibleFinish, {0, 3, X, X, X, X, X, X, X}},  // 91 finish in 3
    {A::changeFinish, {0, 6, X, X, X, X, X, X, X}},  // 92 stay hidden, finish in 6
    {A::nop, {0, r(102), X, 95, X, 95, X, X, X}},  // 93 terminate the suspended application (entry 6)
    {A::testImplTerm, {0, r(105), X, 95, X, 95, X, X, X}},  // 94 implicit-termination test, then break (entry 0)
    {A::destState, {0, 98, X, X, 96, X, X, 100, X}},  // 95 destination of a job from 7
    {A::opticInitTestImplTerm, {0, r(107), X, 97, X, 97, X, X, X}},  // 96 draw application, resume it (to 4)
    {A::opticVisibleMacro, {0, r(101), X, 99, X, 99, X, X, X}},  // 97 visible macro (to 4)
    {A::logDestFinish, {0, 0, X, X, X, X, X, X, X}},  // 98 destruct, finish in 0
    {A::visibleFinish, {0, 4, X, X, X, X, X, X, X}},  // 99 finish in 4
    {A::changeFinish, {0, 7, X, X, X, X, X, X, X}},  // 100 stay hidden, finish in 7
    {A::subVisibleMacro, {R, X, 108, X, X, X, X, X, X}},  // 101 sub-state: start the visible macro
    {A::subTDApplication, {R, X, 109, X, X, R, X, X, X}},  // 102 sub-state: terminate the application
    {A::subStartApplication, {R, X, 110, X, R, R, X, X, X}},  // 103 sub-state: start the application
    {A::subStopApplication, {R, X, 111, X, R, R, X, X, X}},  // 104 sub-state: stop the application
    {A::subBreakApplication, {R, X, 112, X, X, R, X, X, X}},  // 105 sub-state: break the application
    {A::subSuspendApplication, {R, X, 113, X, X, R, X, X, X}},  // 106 sub-state: suspend the application
    {A::subResumeApplication, {R, X, 114, X, X, R, X, X, X}},  // 107 sub-state: resume the application
    {A::none, {R, X, X, X, X, R, X, X, X}},  // 108 wait for the visible macro
    {A::none, {R, X, X, X, R, R, X, X, X}},  // 109 wait for the termination
    {A::none, {R, X, X, X, R, R, X, X, X}},  // 110 wait for the start
    {A::none, {R, X, X, X, R, R, X, X, X}},  // 111 wait for the stop
    {A::none, {R, X, X, X, X, R, X, X, X}},  // 112 wait for the break
    {A::none, {R, X, X, X, X, R, X, X, X}},  // 113 wait for the suspension
    {A::none, {R, X, X, X, X, R, X, X, X}},  // 114 wait for the resumption
}};

constexpr screens::GroupingMachineData flatten() {
    screens::GroupingMachineData data{};
    std::size_t state = 0;
    std::size_t next = 0;
    for (const auto& row : kEntryRows) {
        data.actions[state++] = row.action;
        for (const std::uint16_t code : row.next) data.nextStates[next++] = code;
    }
    for (const auto& row : kStepRows) {
        data.actions[state++] = row.action;
        for (const std::uint16_t code : row.next) data.nextStates[next++] = code;
    }
    return data;
}

}  // namespace grouping_rows

const screens::GroupingMachineData kGroupingMachine = grouping_rows::flatten();

}  // namespace romdata
