#pragma once
// Translator: executes the framework calls that arrive as queued messages.
// Nine call contexts belong to queues 0 to 8; the dispatcher hands each
// CallMessage of queue n to translator_call in context n. While a call runs,
// its method may call other modules through the context, send events out of
// the framework process, lock the context to answer later, and continue
// after a memory shortage through a recovery call. When the call returns, a
// fixed table decides what its result means: keep it, free the message,
// send an error answer, show a system error.

#include <array>
#include <cstdint>

#include "kernel/core/agency.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kContextCount = 9;
inline constexpr std::size_t kCallIdentifiers = 128;

// Definition flags.
inline constexpr std::uint8_t kInheritOnly = 0x01;
inline constexpr std::uint8_t kUnrestricted = 0x02;
inline constexpr std::uint8_t kHasCallback = 0x04;
inline constexpr std::uint8_t kShowsSystemErrors = 0x08;

inline constexpr std::uint8_t kNoAnswerMethod = 0xFF;

struct CallContextDefinition {
    std::uint8_t flags;
    CallTarget eventTarget;
    CallTarget errorAnswerTarget;
    std::uint8_t callbackEntry;
    Instance callbackInstance;
    std::uint8_t errorEventMethod;
    std::uint8_t answerMethod;
};

// Every context sends its events to extension_sendEventSignal and its error
// answers to queue_postOrWait on queue 11.
inline constexpr CallContextDefinition kContextDefinition{
    kUnrestricted | kShowsSystemErrors, {{129, 44}, 11}, {{5, 9}, 11}, 0xFF, kNone, 10, kNoAnswerMethod};
inline constexpr std::array<CallContextDefinition, kContextCount> CallContextDefinitions{
    kContextDefinition, kContextDefinition, kContextDefinition, kContextDefinition, kContextDefinition,
    kContextDefinition, kContextDefinition, kContextDefinition, kContextDefinition};

// The target of system errors after translator_init: notice_showSystemError.
inline constexpr CallTarget kSystemErrorTarget{{37, 4}, kSpecialInstance};
// The system-error box's screen text ("A SYSTEM ERROR OCCURRED!"), which
// the box follows with the error's code.
inline constexpr std::int16_t kSystemErrorText = 748;

// The record a system error is shown with.
struct SystemErrorRecord {
    std::int16_t textNumber;
    std::int16_t code;
};

// Argument of translator_event, translator_errorEvent and translator_callback.
struct EventRequest {
    std::intptr_t data;  // address of the message data
    std::uint16_t length;
    std::uint8_t mode;   // kCopyIntoBlock or kHandOnBlock
    AgencyWorkItem recovery;  // the call made when memory is free after a shortage
};
inline constexpr std::uint8_t kCopyIntoBlock = 1;
inline constexpr std::uint8_t kHandOnBlock = 2;

// Argument of translator_callSubroutine.
struct SubroutineCall {
    CallIdentifier callIdentifier;
    Instance instance;
    Argument argument;
};

// The argument of the error answer that a failing queued call sends.
struct ErrorAnswer {
    std::uint8_t reserved;
    Result result;
    std::array<std::uint8_t, 8> further;
};

namespace TranslatorCode {
enum : Result {
    notInitialised = 1300,
    contextNotInstalled = 1302,
    alreadyInstalled = 1303,
    resultRefused = 1305,
    contextRemoved = 1307,
    badDefinition = 1308,
    badContext = 1310,
    badModuleNumber = 1311,
    badMethodNumber = 1312,
    noOperation = 1313,
    methodLocked = 1314,
    badRemoveContext = 1315,
    badArgument = 1320,
    noFreeIdentifier = 1321,
    identifierNotTaken = 1322,
    holdsNoCall = 1330,
    contextLocked = 1331,
    contextNotLocked = 1332,
    contextBusy = 1333,
    noInheritTarget = 1334,
    contextInUse = 10909,
};
}

Result translator_init(Instance instance, Argument argument);
Result translator_install(Instance instance, Argument argument);
Result translator_remove(Instance instance, Argument argument);
// The method of every slot without an operation, and of the NullModule and
// NullDriver: reports and answers 1313.
Result translator_error(Instance instance, Argument argument);
Result translator_call(Instance instance, Argument argument);
Result translator_getResult(Instance instance, Argument argument);
Result translator_event(Instance instance, Argument argument);
Result translator_errorEvent(Instance instance, Argument argument);
Result translator_callback(Instance instance, Argument argument);
Result translator_callRecover(Instance instance, Argument argument);
Result translator_lockContext(Instance instance, Argument argument);
Result translator_releaseContext(Instance instance, Argument argument);
Result translator_inheritContext(Instance instance, Argument argument);
Result translator_callSubroutine(Instance instance, Argument argument);
Result translator_getId(Instance instance, Argument argument);
Result translator_freeId(Instance instance, Argument argument);

// Answers 0 when the identifier names an existing slot, else 1311 or 1312;
// reports nothing. Argument: the address of a CallIdentifier.
Result translator_checkCallId(Argument argument);

extern const ModuleDescriptor translatorDescriptor;

}  // namespace kernel
