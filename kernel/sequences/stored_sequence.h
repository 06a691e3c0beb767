#pragma once
// Code: runs stored call sequences, lists of framework calls kept in
// read-only tables, one list per numbered instance: the start-up of the
// front-panel interface (instance 0), its stop (1) and the drawing of the
// fixed screen pictures (2 to 72).
//
// A sequence is interpreted element by element. An element calls a method
// of another module through the Translator, with its stored argument bytes
// as they stand (big-endian, packed), or is one of Code's own elements
// (nested sequences, timed waits, conditions, jumps, switches, compiled
// calls). A called method may answer later: the sequence then sleeps until
// the answer arrives through Code - GetAnswer. A sequence that has run for
// more than a time slice gives the processor back and goes on through a
// queued Code - EnterFromGran. Up to 20 sequences are in progress at once,
// nested up to 100 levels in total.
//
// The sequence table is ROM data of the screens; it is handed to Code at
// start-up with code_useSequenceTable, before Code - Install.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::uint8_t kCodeModule = 34;
inline constexpr std::size_t kSequenceInstances = 73;
inline constexpr std::size_t kSequenceFrames = 20;
inline constexpr std::size_t kSequenceStackEntries = 100;
inline constexpr std::size_t kCallBufferBytes = 256;

// Element flags.
inline constexpr std::uint16_t SEQ_IF_TRUE = 0x0004;
inline constexpr std::uint16_t SEQ_IF_FALSE = 0x0008;
inline constexpr std::uint16_t SEQ_LAST = 0x0010;
inline constexpr std::uint16_t SEQ_YIELD = 0x0080;
inline constexpr std::uint16_t SEQ_COMPILE_END = 0x0200;
inline constexpr std::uint16_t SEQ_RETURN = 0x0400;

// Code's own elements, selected by the method number of a module-34 element.
namespace SequenceElementMethod {
inline constexpr std::uint8_t Start = 8;
inline constexpr std::uint8_t Call = 14;
inline constexpr std::uint8_t Nop = 15;
inline constexpr std::uint8_t TestResult = 16;
inline constexpr std::uint8_t TestEnable = 17;
inline constexpr std::uint8_t TestParameter = 18;
inline constexpr std::uint8_t SetCondition = 19;
inline constexpr std::uint8_t Compile = 20;
inline constexpr std::uint8_t Jump = 21;
inline constexpr std::uint8_t ComputedJump = 22;
inline constexpr std::uint8_t SwitchBegin = 23;
inline constexpr std::uint8_t SwitchCase = 24;
inline constexpr std::uint8_t SwitchDefault = 25;
inline constexpr std::uint8_t SwitchBreak = 26;
inline constexpr std::uint8_t SwitchEnd = 27;
inline constexpr std::uint8_t WaitTime = 28;
}  // namespace SequenceElementMethod

// Where a stored sequence lies: its `size` bytes of elements start at
// `elements`. A SequenceElement is {u16 L; u8 element number; u8 module;
// u8 method; i16 instance; L - 5 argument bytes; u16 flags}.
struct SequenceDefinition {
    std::uint16_t instance;  // equals the index in the table
    std::uint32_t size;
    const std::uint8_t* elements;
};
using SequenceTable = std::array<SequenceDefinition, kSequenceInstances>;

// The call identifiers of Code's methods that other tables name.
inline constexpr CallIdentifier kCodeStart{kCodeModule, 8};
inline constexpr CallIdentifier kCodeEnterFromGran{kCodeModule, 12};
inline constexpr CallIdentifier kCodeGetAnswer{kCodeModule, 13};

namespace CodeCode {
enum : Result {
    instanceNotWhole = 4400,
    argumentNotNone = 4401,
    instanceOutOfRange = 4403,
    notInitialised = 4404,
    badInstance = 4405,
    alreadyInstalled = 4407,
    definitionNumber = 4410,
    noLastFlag = 4411,
    badEnd = 4412,
    notInstalled = 4414,
    inUse = 4415,
    noArgument = 4416,
    inconsistent = 4428,
    startNotInstalled = 4429,
    nothingYielded = 4430,
    inconsistentResult = 4431,
    answerRefused = 4432,
    nobodyWaits = 4433,
    wholeModuleRefused = 4434,
    noOperation = 4435,
    builtInElement = 4436,
    noFreeFrame = 4437,
    noFreeEntry = 4438,
    notTop = 4439,
    conditionUndefined = 4440,
    badFlags = 4441,
    refusedMethod = 4442,
    tooManyArguments = 4443,
    alreadyWaiting = 4444,
    badComparison = 4446,
    badCombination = 4447,
    undefinedCombination = 4448,
    readFailed = 4449,
    badKind = 4450,
    referencesFailed = 4451,
    badReceiverType = 4452,
    attributeSet = 4453,
    fixpointCompareFailed = 4455,
    jumpOutside = 4456,
    jumpValueOutOfRange = 4457,
    timerFailed = 4458,
    nestedSwitch = 4460,
    noSwitchLabel = 4461,
    breakOutsideSwitch = 4462,
    badCompileKind = 4464,
    badCompiledLength = 4465,
    compiledTooLong = 4466,
    typeWithoutSize = 4467,
    badElementRange = 4468,
    arrayReadFailed = 4469,
};
}

// Hands Code the stored sequences.
void code_useSequenceTable(const SequenceTable& table);

Result code_init(Instance instance, Argument argument);
Result code_install(Instance instance, Argument argument);
Result code_remove(Instance instance, Argument argument);
Result code_error(Instance instance, Argument argument);
// Argument: the caller's AnswerAddress.
Result code_start(Instance instance, Argument argument);
// Argument: an AutomatonCallArgs, whose AnswerAddress names the answer.
Result code_startReaction(Instance instance, Argument argument);
// Argument: a screen object's control record (packed big-endian bytes):
// u8 kind at byte 0, a stored AnswerAddress at bytes 5-13, i16 instance at
// bytes 18-19.
Result code_control(Instance instance, Argument argument);
Result code_startAction(Instance instance, Argument argument);
Result code_enterFromGran(Instance instance, Argument argument);
// Argument: an AnswerRecord.
Result code_getAnswer(Instance instance, Argument argument);
Result code_internal(Instance instance, Argument argument);

// Answers true while a sequence in progress runs `instance` at one of its
// levels (it may be waiting for an answer or yielded).
bool code_isInProgress(Instance instance);

// How many elements the sequences have run so far, a measure of their
// progress; it wraps round.
std::uint32_t code_elementsRun();

// Ends every sequence in progress where it stands, as a failure of its
// element would, without answering anybody: for the stop of the firmware,
// when a sequence still waits for an answer that does not come.
void code_endAll();

extern const ModuleDescriptor codeDescriptor;

}  // namespace kernel
