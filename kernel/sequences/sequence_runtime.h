#pragma once
// The run-time records of Code that its interpreter and its elements share:
// the element layout, the frames of the sequences in progress and the
// levels of their nesting stacks. Private to Code.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/sequences/stored_sequence.h"

namespace kernel::sequence {

// Bytes of an element that its length word L does not count.
inline constexpr std::uint32_t kElementOverhead = 4;
// Bytes that L counts besides the arguments: element number, call
// identifier, instance.
inline constexpr std::uint16_t kElementHeader = 5;

// One stored element, decoded.
struct ElementView {
    CallIdentifier callIdentifier;
    Instance instance;
    const std::uint8_t* arguments;  // nullptr when there are none
    std::uint16_t argumentBytes;
    std::uint16_t flags;
    const std::uint8_t* next;  // where the following element starts
};
// The element at `element`, which must hold at least L + 4 bytes.
ElementView elementAt(const std::uint8_t* element);

struct InstanceState {
    std::int16_t installed;        // 0 not installed, -1 installed
    std::uint16_t waitingEntry;    // kNoEntry: no element waits for an answer
};
inline constexpr std::uint16_t kNoEntry = 0xFFFF;
inline constexpr std::int16_t kInstanceInstalled = -1;

// Condition register values.
inline constexpr std::uint32_t kFalse = 0;
inline constexpr std::uint32_t kTrue = 1;
inline constexpr std::uint32_t kUndefined = 2;

enum class FrameState : std::uint32_t { free = 0, fresh = 1, waiting = 2, yielded = 3, running = 4, ended = 5 };

// One level of a frame's nesting stack: the run of one instance's sequence.
struct StackEntry {
    std::uint16_t frameIndex;  // kNoEntry when free
    StackEntry* next;          // toward the top; links the free list
    StackEntry* previous;      // toward the bottom
    Instance instance;         // kNone when free
    const SequenceDefinition* definition;
    InstanceState* state;
    std::uint8_t switchFlag;  // 1 inside a switch
    std::uint32_t condition;
    Result result;  // of the last element executed at this level
    const std::uint8_t* current;
    const std::uint8_t* nextElement;
};

// One sequence in progress.
struct Frame {
    Frame* next;
    Frame* previous;
    StackEntry* first;  // bottom of the nesting stack
    StackEntry* last;   // top
    AnswerAddress answer;
    FrameState state;
    // The Code - GetAnswer call that a WaitTime timer posts.
    MemoryBlock waitMessage;
};

// --- Provided by the interpreter ---

// Instance -1 stands for the current instance; any other value becomes it.
Instance resolveInstance(Instance instance);
bool isInstance(Instance instance);
InstanceState& instanceState(Instance instance);
Frame& frameOf(const StackEntry& entry);
std::uint16_t indexOf(const StackEntry& entry);
const std::uint8_t* sequenceEnd(const StackEntry& entry);
const std::uint8_t* sequenceStart(const StackEntry& entry);
bool endsWithLast(const SequenceDefinition& definition);
// The call buffer into which argument bytes are copied before a call.
std::uint8_t* callBuffer();
// Starts a sequence in a frame of its own, as Code - Start does, reporting
// under "Code - Start".
Result startSequence(Instance instance, const AnswerAddress& answer);
// Pushes a level for `instance` on the frame of `entry`.
Result pushCallLevel(const StackEntry& entry, Instance instance);
// Queues Code - EnterFromGran; answers the result of the post.
Result postEnterFromGran();
// Writes the frame's Code - GetAnswer message for `instance`; answers its
// data address.
std::intptr_t writeWaitMessage(Frame& frame, Instance instance);

// --- Provided by the elements ---

// The answer of callElement for an element after which the sequence yields.
inline constexpr Result kYielded = 5;
// The answer a finished sequence's starter receives, and that a WaitTime
// timer delivers.
inline constexpr AnswerRecord kSequenceEnded{kDone, 0, kAnswerKindDone, kNoAnswerData};

// Executes the current element of `entry`: 1 done, 5 yield, 6 wait for an
// answer, or an error.
Result callElement(StackEntry& entry);
// The condition, jump, switch and compile elements.
Result runControlElement(StackEntry& entry, const ElementView& element);

}  // namespace kernel::sequence
