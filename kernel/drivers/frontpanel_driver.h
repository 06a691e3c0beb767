#pragma once
// Frontpanel: the framework driver of the front-panel link. The keys, the
// two knobs and the beeper sit on a front-panel controller at the far end of
// a serial line (the serial channel). The driver runs the link with the
// controller one message at a time, turns the controller's input bytes into
// framework calls (keys and knob steps to Character through the key queue,
// controller events to the Extension through queue 4), queues its users'
// requests and delivers each result as a call through queue 5. Without the
// controller (emulation) it answers every request itself.

#include <array>
#include <cstdint>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"
#include "kernel/drivers/serial_channel.h"

namespace kernel {

inline constexpr std::uint8_t kFrontpanelDriver = 102;
inline constexpr std::size_t kFrontpanelTransferBytes = 255;

// Where the result of a request goes: a call of {module, method} with the
// instance, carrying the answer word. kNoFrontpanelAnswer asks for none.
struct FrontpanelAnswerTarget {
    std::uint8_t module;  // kNoAnswerModule: no answer
    Instance instance;
    std::uint8_t method;
    std::uint16_t answerWord;
};
inline constexpr std::uint8_t kNoAnswerModule = 0xFF;
inline constexpr FrontpanelAnswerTarget kNoFrontpanelAnswer{kNoAnswerModule, kNone, 0xFD, 0};

// Argument of Inctl: a message for the controller with its payload bytes,
// or one of the driver's own requests below (their words are big-endian
// payload bytes).
struct FrontpanelRequest {
    std::uint16_t code;
    FrontpanelAnswerTarget target;
    std::array<std::uint8_t, kFrontpanelTransferBytes> payload;
};
namespace FrontpanelRequestCode {
enum : std::uint16_t {
    configuration = 128,
    poll = 37,
    beep = 162,
    longBeep = 163,
    emulated = 257,         // answered from the emulation bytes when emulating
    knobParameters = 0x100,  // words: knob 0 or 1, threshold, gain
    keyQueue = 0x102,        // word: the queue for key and knob calls
    retryNow = 0x103,
};
}

// Argument of Emulate.
struct FrontpanelEmulation {
    std::uint8_t emulate;  // 1: run without the controller
    std::array<std::uint8_t, 16> answer;  // the answer of message 257
};

// Argument of Input: the steps counted for a knob since the last reading.
struct KnobReading {
    std::uint8_t knob;  // 0 or 1
    std::int32_t steps;
};

// The argument of the input call (Character's receiveProtocol).
struct FrontpanelInputCall {
    std::uint16_t value;
    std::uint8_t kind;
};
inline constexpr std::uint8_t kKnob1Input = 1;
inline constexpr std::uint8_t kKnob2Input = 2;
inline constexpr std::uint8_t kKeyInput = 3;
inline constexpr std::uint16_t kKeyReleased = 0x100;
inline constexpr std::uint16_t kKeyRepeated = 0x200;

// The argument of the event call (the Extension's receiveFplEvent): a
// controller event byte, or kLinkLost.
struct FrontpanelEventCall {
    std::uint16_t value;
};
inline constexpr std::uint16_t kLinkLost = 0x100;

// The argument of the answer call of a request.
struct FrontpanelAnswerHeader {
    std::uint16_t status;  // 1 answered, 2 refused, 0 or a failure code otherwise
    std::uint16_t answerWord;
    std::uint8_t resultKind;   // kAnswerCarried or kNoAnswerCarried
    std::intptr_t answerBytes;  // address of the bytes below, kNoAnswerData without
};
inline constexpr std::size_t kFrontpanelAnswerBytes = 248;
struct FrontpanelAnswerCall {
    FrontpanelAnswerHeader header;
    std::array<std::uint8_t, kFrontpanelAnswerBytes> bytes;
};
inline constexpr std::uint8_t kAnswerCarried = 10;
inline constexpr std::uint8_t kNoAnswerCarried = 12;

// Knob acceleration of one knob: big steps are multiplied.
struct KnobAcceleration {
    std::array<std::uint8_t, 2> controllerBytes;  // sent with the configuration
    std::uint16_t threshold;
    std::uint16_t gain;
    std::uint32_t limit;
    std::int16_t maximum;
};

// 128 entries: key k pressed at k, released at 64 + k. The low byte is the
// raw key code; the high byte says what is reported.
using FrontpanelKeyMap = std::array<std::uint16_t, 128>;
inline constexpr std::uint16_t kReportPress = 0x0100;
inline constexpr std::uint16_t kReportRelease = 0x0200;
inline constexpr std::uint16_t kReportPressAndRepeats = 0x0400;
extern const FrontpanelKeyMap frontpanelKeyMap;

struct QueueBinding {
    Instance queue;
    Method post;
};
struct PoolBinding {
    Instance pool;
    Method allocate;
};

// Install data, copied at every Install.
struct FrontpanelConfig {
    std::int16_t blockValue;  // given to memory requests
    Instance channelNumber;
    const SerialClientOperations* channel;  // nullptr: no channel
    SerialAttributes attributes;
    CallTarget inputCall;
    CallTarget eventCall;
    QueueBinding keyQueue;
    QueueBinding eventQueue;
    QueueBinding answerQueue;
    PoolBinding inputPool;
    PoolBinding eventPool;
    PoolBinding answerPool;  // allocates or registers a recovery
    std::uint32_t pollInterval;   // driver ticks
    std::uint32_t answerTimeout;  // driver ticks
    std::uint32_t recoveryDelay;  // driver ticks
    std::array<KnobAcceleration, 2> knobs;
    std::array<std::uint8_t, 6> controllerConfiguration;
    const FrontpanelKeyMap* keyMap;
};
extern const FrontpanelConfig frontpanelConfig;

namespace FrontpanelCode {
enum : Result {
    initInstance = 11200,
    initArgument = 11201,
    installNotInitialised = 11204,
    installArgument = 11205,
    installInstance = 11206,
    alreadyInstalled = 11207,
    channelNotOpened = 11209,
    removeNotInitialised = 11211,
    removeInstance = 11212,
    removeNotInstalled = 11213,
    removeArgument = 11214,
    emulateNotInitialised = 11216,
    emulateInstance = 11217,
    emulateArgument = 11218,
    inctlNotInitialised = 11219,
    inctlWholeModule = 11220,
    inctlInstance = 11221,
    inctlArgument = 11222,
    inctlNotInstalled = 11223,
    badKnob = 11224,
    tickNotInitialised = 11226,
    tickInstance = 11227,
    tickArgument = 11228,
    inemptyNotInitialised = 11229,
    inemptyInstance = 11231,
    inemptyArgument = 11232,
    inemptyNotInstalled = 11233,
    badChannelEvent = 11234,
    unexpectedWhenIdle = 11235,
    refusedWhileStopped = 11236,
    unexpectedWhileStopped = 11237,
    unexpectedSendingCode = 11239,
    unexpectedSendingLength = 11242,
    unexpectedSendingPayload = 11244,
    unexpectedAwaitingLength = 11248,
    unexpectedAwaitingAcknowledgement = 11250,
    refusedWhileDelivering = 11251,
    unexpectedWhileDelivering = 11252,
    unexpectedReceivingAnswer = 11253,
    unexpectedAwaitingEndMark = 11255,
    unexpectedResynchronising = 11256,
    unexpectedFlushing = 11257,
    badLinkState = 11260,
    requestQueueFull = 11261,
    notAtHead = 11262,
    answerMemoryRefused = 11263,
    requestQueueEmpty = 11264,
    badMessage = 11268,
    noAnswerTarget = 11269,
    channelError = 11270,
    chooseByOtherEvent = 11271,
    wrongAnswerLength = 11272,
    noOperation = 11273,
    testNotInitialised = 11274,
    testInstance = 11275,
    testArgument = 11276,
    testNotInstalled = 11277,
    inputNotInitialised = 11278,
    inputInstance = 11279,
    inputArgument = 11280,
    inputNotInstalled = 11281,
    badKnobReading = 11282,
    inputWholeModule = 11283,
};
}

Result frontpanel_initDriver(Instance instance, Argument argument);
Result frontpanel_test(Instance instance, Argument argument);
Result frontpanel_emulate(Instance instance, Argument argument);
Result frontpanel_inctlDriver(Instance instance, Argument argument);
Result frontpanel_inputDriver(Instance instance, Argument argument);
Result frontpanel_inemptyDriver(Instance instance, Argument argument);
Result frontpanel_installDriver(Instance instance, Argument argument);
Result frontpanel_removeDriver(Instance instance, Argument argument);
Result frontpanel_tickDriver(Instance instance, Argument argument);
Result frontpanel_error(Instance instance, Argument argument);
// Called by the serial channel with the instance and a SerialEvent.
Result frontpanel_channelEvent(Instance instance, Argument argument);
// Called when memory is free again after an answer block was refused.
Result frontpanel_answerMemoryReady(Instance instance, Argument argument);

extern const DriverTable frontpanelDriverTable;

}  // namespace kernel
