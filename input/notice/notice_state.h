#pragma once
// The state that the operations of Notice share, and the helpers that the
// machine's actions use to reach a notice's machine, stack and resources.

#include <array>
#include <cstdint>

#include "input/notice/notice.h"
#include "input/notice/notice_tables.h"
#include "input/notice/stack.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "kernel/machines/automaton.h"
#include "kernel/machines/state_machine.h"

namespace input::detail {

inline constexpr const char* kNoticeSource = "NOTICE";
inline constexpr std::int16_t kNotInitialised = 0;
inline constexpr std::int16_t kReady = -1;
inline constexpr std::int16_t kRegisteringWindow = -3;
inline constexpr std::int16_t kInstalled = -1;

// Two machines, two user-error stacks, three resource sets.
inline constexpr std::size_t kNoticeMachines = 2;
inline constexpr std::size_t kResourceSets = 3;
inline constexpr std::uint16_t kStackElementSize = 50;
inline constexpr std::uint16_t kStackElements = 10;
using UserErrorStack = StackArea<kStackElementSize, kStackElements>;

struct NoticeRecord {
    std::int16_t installed;  // kInstalled or 0
    std::uint8_t behaviour;
};

enum class WindowStage : std::uint8_t { notRegistered, running, registered };

struct WindowRegistration {
    WindowStage stage;
    std::uint8_t nextSequence;  // index into kNoticeWindowSequences
    bool answeredLater;         // a sequence answered through the caller-less routine
    kernel::AnswerAddress caller;
    std::int16_t width;  // of graphic context 63
    std::int16_t height;
};

// The system errors waiting to be shown; the one on show has left the ring.
struct SystemErrorRing {
    std::array<kernel::SystemErrorRecord, kSystemErrorSlots> records;
    std::uint16_t read;
    std::uint16_t write;
};

// What the notices of one selector share: their window, and the timer
// message that ends their display time.
struct ResourceSet {
    std::int16_t window;
    std::int16_t queue;       // of the timer message
    std::uint8_t staleTimers;  // timer messages on their way for timers given back
    std::int16_t shownNotice;  // kernel::kNone: none
    bool timerArmed;
    kernel::MemoryBlock timerMessage;
};

// The holders of the key automaton and of the auxiliary key input.
struct ResourceCounters {
    std::uint16_t keyHolders;
    std::uint16_t auxiliaryHolders;
    kernel::AutomatonPosition keyReturn;
};

struct NoticeState {
    std::int16_t state;  // kNotInitialised, kReady or kRegisteringWindow
    std::array<NoticeRecord, kNoticeCount> notices;
    WindowRegistration window;
    SystemErrorRing systemErrors;
    std::array<ResourceSet, kResourceSets> resources;
    ResourceCounters counters;
    std::array<kernel::StateRecord, kNoticeMachines> machines;
    std::array<UserErrorStack, kNoticeMachines> stacks;
    DisplayTimes displayTimes;
    kernel::AnswerRecord answer;  // handed to every answer routine
    std::int16_t testUserError;
    std::int16_t testFunctionalError;
};

NoticeState& noticeState();
const kernel::StateTable& noticeMachineTable();

inline bool isReady() { return noticeState().state == kReady; }

const NoticeDefinition& definitionOf(std::int16_t notice);
std::uint8_t behaviourOf(std::int16_t notice);
// Selector 1 uses machine, stack and resource set 1; selectors 0 and 2
// machine and stack 0 and resource set 0 or 2.
std::size_t machineOf(std::int16_t notice);
StackHeader* stackOf(std::int16_t notice);
ResourceSet& resourceSetOf(std::int16_t notice);

// Feeds an input to the notice's machine; a failure there resets the
// notices (initMachines) so that they stay usable.
kernel::Result feedMachine(std::int16_t notice, std::uint8_t input, kernel::Argument argument);
// An action's outcome into its own machine.
kernel::Result stepMachine(const kernel::MachineContext* context, std::uint8_t outcome);
// Puts both machines into state 0 and empties both stacks and the ring,
// giving back every resource held and answering every pending sender.
void initMachines();

// Resource bits of a switch.
namespace Resource {
inline constexpr std::uint16_t keys = 0x01;
inline constexpr std::uint16_t auxiliaryInput = 0x02;
inline constexpr std::uint16_t timer = 0x04;
inline constexpr std::uint16_t window = 0x08;
inline constexpr std::uint16_t beep = 0x10;
inline constexpr std::uint16_t input = keys | auxiliaryInput;
inline constexpr std::uint16_t shown = timer | window | beep;
}  // namespace Resource

// Takes (take = true) or gives back the resources of `mask` that the
// notice needs; answers the bits switched, or a failure.
struct SwitchOutcome {
    kernel::Result result;
    std::uint16_t switched;
    std::int16_t endingKind;  // 1 timed answer, + 2 key answers
};
SwitchOutcome switchResources(std::int16_t notice, std::uint16_t mask, bool take);

// Index of the first answer word that shares a bit with `events`, or -1.
int answerIndex(std::int16_t notice, std::uint32_t events);
// The first timed answer word, or -1.
int timedAnswerIndex(std::int16_t notice);
void setAnswerCode(int answerIndex);

}  // namespace input::detail
