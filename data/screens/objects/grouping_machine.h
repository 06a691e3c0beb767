#pragma once
// The job machine that every grouping runs: entry states 0 to 7 (the
// grouping's states between jobs) take the eight entry inputs of an order;
// states 8 to 114 take the nine inputs of the steps.

#include <array>
#include <cstdint>

namespace screens {

// The state actions, by the ids the stored machine names them with.
enum class GroupingAction : std::uint8_t {
    none,
    nop,
    testImplTerm,
    initQuery,
    destState,
    insertAutomatPage,
    opticInitVisibleMacro,
    opticInitApplication,
    opticInitHideApp,
    opticInitSelVisActVis,
    opticInitTestImplTerm,
    opticVisibleMacro,
    opticApplication,
    invisibleFinish,
    visibleFinish,
    changeFinish,
    logDestFinish,
    subVisibleMacro,
    subTDApplication,
    subStartApplication,
    subStopApplication,
    subBreakApplication,
    subSuspendApplication,
    subResumeApplication,
};

inline constexpr std::uint16_t kGroupingEntryStates = 8;
inline constexpr std::uint8_t kGroupingEntryInputs = 8;
inline constexpr std::uint16_t kGroupingStepStates = 107;
inline constexpr std::uint8_t kGroupingStepInputs = 9;
inline constexpr std::size_t kGroupingMachineStates = kGroupingEntryStates + kGroupingStepStates;
inline constexpr std::size_t kGroupingNextStates =
    kGroupingEntryStates * kGroupingEntryInputs + kGroupingStepStates * kGroupingStepInputs;

struct GroupingMachineData {
    std::array<GroupingAction, kGroupingMachineStates> actions;
    std::array<std::uint16_t, kGroupingNextStates> nextStates;  // row after row
};

}  // namespace screens

namespace romdata {

extern const screens::GroupingMachineData kGroupingMachine;

}  // namespace romdata
