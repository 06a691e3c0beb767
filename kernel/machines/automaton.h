#pragma once
// Automat: decides what a front-panel key does. The user interface is a set
// of 74 key automata, one per input mode; each says, per key group, which
// call a key makes. Automata are stacked: five stacks of up to 20 entries
// hold the automata in force. A key is offered from the top of the first
// stack in the search order down to the bottom of the last; the first
// active automaton that has a call for it makes the call as a subroutine of
// the call that is running.
//
// The automaton definitions belong to the screens; they hand their table
// to Automat at start-up (automat_useDefinitions). Without one every
// automaton passes every key on.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "kernel/sequences/stored_answer_address.h"

namespace kernel {

inline constexpr std::uint8_t kAutomatModule = 27;
inline constexpr std::size_t kAutomata = 74;
inline constexpr std::size_t kAutomatonStacks = 5;
inline constexpr std::size_t kAutomatonStackDepth = 20;
inline constexpr std::size_t kKeyGroups = 21;
inline constexpr std::size_t kDispatchSlots = 11;
// The dispatch slot of a key group that no automaton handles.
inline constexpr std::uint8_t kUnhandledGroup = 24;
// A code-map entry of a key without a transition.
inline constexpr std::uint16_t kNoTransition = 0x7E0B;
// The automaton that notices enter while they hold the keys.
inline constexpr std::int16_t kNoticeAutomaton = 73;

// A key as the key input hands it on: a key group and the index within the
// group. A status of 100 or more carries an error instead of a key.
struct AutomatonKey {
    std::int16_t keyCode;  // the sender's; not read here
    std::uint8_t keyGroup;
    std::uint16_t index;
    std::int16_t status;
};

// What a key of one group looks like to the automata.
struct AutomatonGroup {
    std::uint8_t slot;  // dispatch slot 0 to 10, or kUnhandledGroup
    const std::uint16_t* codeMap;  // transition index per index in the group
    std::uint16_t codes;
    std::uint16_t transitions;  // transitions a slot table of this group holds
};

// One call a key makes.
struct AutomatonTransition {
    CallIdentifier callIdentifier;
    Instance instance;
    std::int16_t value;  // handed to the called method
};

// How an automaton handles one dispatch slot.
enum class DispatchKind : std::int8_t {
    passes = 1,        // the key goes on to the automaton below
    oneTransition = 2, // transitions[0] serves every code of the slot
    byIndex = 3,       // transitions[transition index]; any other value acts alike
};
struct AutomatonDispatch {
    DispatchKind kind;
    const AutomatonTransition* transitions;
};
using AutomatonDefinition = std::array<AutomatonDispatch, kDispatchSlots>;
using AutomatonDefinitionTable = std::array<const AutomatonDefinition*, kAutomata>;

// The argument every transition's method receives. It begins with the 21
// packed big-endian bytes that the navigation methods read (the value as
// their operation word at byte 0, -6, the key, the stored answer address at
// byte 11, the mode at byte 20); the same fields follow as records for the
// modules that take them as such.
inline constexpr std::size_t kPackedCallArgsBytes = 21;

struct AutomatonCallArgs {
    constexpr AutomatonCallArgs(std::int16_t value_, std::int16_t none_, AutomatonKey key_, AnswerAddress answer_,
                                std::uint8_t mode_)
        : packed(pack(value_, none_, key_, answer_, mode_)), value(value_), none(none_), key(key_), answer(answer_),
          mode(mode_) {}

    // The record that `bytes` describe, its fields read from them and the
    // answer address resolved through the module registry. Whoever hands a
    // packed block to methods hands this, never the bare bytes: a method
    // that takes the fields would read past them and could take data for
    // an answer routine.
    static AutomatonCallArgs fromPacked(const std::array<std::uint8_t, kPackedCallArgsBytes>& bytes);

    std::array<std::uint8_t, kPackedCallArgsBytes> packed;
    std::int16_t value;  // the transition's value
    std::int16_t none;   // -6
    AutomatonKey key;
    AnswerAddress answer;  // nobody is answered
    std::uint8_t mode;     // 3

private:
    AutomatonCallArgs(const std::array<std::uint8_t, kPackedCallArgsBytes>& bytes, std::int16_t value_,
                      std::int16_t none_, AutomatonKey key_, AnswerAddress answer_, std::uint8_t mode_)
        : packed(bytes), value(value_), none(none_), key(key_), answer(answer_), mode(mode_) {}

    // A routine has no stored form; a stored reader of an answered record
    // gets one that names no method, which fails when it is called.
    static constexpr std::uint32_t kUnstorableRoutine = 0xFFFFFFFF;

    static constexpr std::array<std::uint8_t, kPackedCallArgsBytes> pack(std::int16_t value, std::int16_t none,
                                                                         AutomatonKey key, AnswerAddress answer,
                                                                         std::uint8_t mode) {
        std::array<std::uint8_t, kPackedCallArgsBytes> bytes{};
        std::size_t at = 0;
        const auto put16 = [&](std::uint16_t v) {
            bytes[at++] = static_cast<std::uint8_t>(v >> 8);
            bytes[at++] = static_cast<std::uint8_t>(v);
        };
        put16(static_cast<std::uint16_t>(value));
        put16(static_cast<std::uint16_t>(none));
        put16(static_cast<std::uint16_t>(key.keyCode));
        bytes[at++] = key.keyGroup;
        put16(key.index);
        put16(static_cast<std::uint16_t>(key.status));
        const std::uint32_t routine = answer.answerRoutine == kNobodyAnswered ? kStoredNobodyAnswered : kUnstorableRoutine;
        for (const std::uint8_t b : storedAnswerAddress(routine, answer.module, answer.instance, answer.tag)) bytes[at++] = b;
        bytes[at] = mode;
        return bytes;
    }
};

// Written by automat_goTo and automat_goSub; automat_rts writes the first
// two fields and reads the last two.
struct AutomatonStackChange {
    std::int16_t previousTop;  // -6 when there was none
    std::int16_t newTop;
    std::int16_t stack;
    std::int16_t entry;
};

struct AutomatonGoSubRecord {
    std::uint16_t searchPosition;
    AutomatonStackChange change;
};

// Stack number in the high half, entry index in the low half.
using AutomatonPosition = std::int32_t;
inline constexpr AutomatonPosition kOnNoStack = -1;
constexpr AutomatonPosition automatonPosition(std::uint16_t stack, std::uint16_t entry) {
    return static_cast<AutomatonPosition>((std::uint32_t{stack} << 16) | entry);
}

// The request with which automat_nop shows a user error (the notice
// module's record).
struct UserErrorRequest {
    std::int16_t userError;
    AnswerAddress answer;
    std::uint16_t argumentMask;  // bit i: argument i is present
    std::array<std::intptr_t, 4> argumentValues;  // addresses of the arguments' values
    std::array<std::int16_t, 4> argumentViews;
};

namespace AutomatCode {
enum : Result {
    notInitialised = 3700,
    notInstalled = 3701,
    instanceNotWhole = 3702,
    badAutomatonToPush = 3703,
    badAutomaton = 3704,
    alreadyInstalled = 3706,
    badKeyGroup = 3708,
    emptyStack = 3712,
    removeNotInstalled = 3715,
    instanceNotSpecial = 3718,
    noOperation = 3719,
    argumentNotNone = 3722,
    noArgument = 3723,
    keyNotTaken = 3724,
    badEntry = 3725,
    alreadyActive = 3726,
    notActive = 3727,
    stackFull = 3728,
    badStack = 3729,
    badSearchPosition = 3730,
    badControlKind = 3731,
    badIndex = 3732,
    badSlot = 3733,
    badTransitionIndex = 3734,
};
}

// The key groups 0 to 20.
extern const std::array<AutomatonGroup, kKeyGroups> AutomatonGroupTable;

// Hands Automat the screens' automaton definitions.
void automat_useDefinitions(const AutomatonDefinitionTable& definitions);
// How many entries a stack (0 to 4) holds, and the automaton at an entry
// with its flags in the high byte (bit 0 present, bit 1 active), for those
// who watch the stacks.
std::uint16_t automat_stackDepth(std::size_t stack);
std::int32_t automat_stackEntry(std::size_t stack, std::size_t entry);

Result automat_init(Instance instance, Argument argument);
Result automat_install(Instance instance, Argument argument);
Result automat_remove(Instance instance, Argument argument);
Result automat_error(Instance instance, Argument argument);
Result automat_control(Instance instance, Argument argument);
Result automat_input(Instance instance, Argument argument);
Result automat_goTo(Instance instance, Argument argument);
Result automat_goSub(Instance instance, Argument argument);
Result automat_rts(Instance instance, Argument argument);
Result automat_nop(Instance instance, Argument argument);
Result automat_backTrack(Instance instance, Argument argument);
Result automat_activate(Instance instance, Argument argument);
Result automat_deactivate(Instance instance, Argument argument);
Result automat_setCurrentStack(Instance instance, Argument argument);
Result automat_goSubSpecial(Instance instance, Argument argument);

extern const ModuleDescriptor automatDescriptor;

}  // namespace kernel
