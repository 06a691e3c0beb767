#pragma once
// The state of the front-panel driver's one instance, shared by the files
// that make up the driver: its slots, the link, the request queue and the
// input bytes. Everything here changes under the framework interrupt lock.

#include <array>
#include <cstdint>

#include "kernel/drivers/frontpanel_driver.h"

namespace kernel::frontpanel {

inline constexpr Instance kInstance = 0;
inline constexpr std::uint16_t kNoKey = 0xFFFF;
// The request queue's area: each entry takes 27 bytes plus its payload.
inline constexpr std::size_t kRequestAreaBytes = 1024;
inline constexpr std::size_t kEntryOverheadBytes = 27;
inline constexpr std::size_t kMostRequests = kRequestAreaBytes / kEntryOverheadBytes;
// Beeps leave half the area free for the requests that set the controller:
// those are few (one per setting at a time), while keys faster than a
// person raise beeps without end.
inline constexpr std::size_t kKeptFromBeepsBytes = kRequestAreaBytes / 2;
inline constexpr std::uint16_t kSyncBytes = 20;

// The kinds of the channel events the driver asks for when it opens the
// channel.
inline constexpr std::uint32_t kChannelError = 0;
inline constexpr std::uint32_t kByteReceived = 3;
inline constexpr std::uint32_t kTransmitComplete = 6;

struct MessageHeader {
    std::uint16_t code;
    FrontpanelAnswerTarget target;
    std::uint16_t sendLength;
    std::uint16_t answerLength;
    std::uint16_t status;
    std::uint16_t resultKind;
};

enum class AnswerState : std::uint8_t {
    waitingForMemory = 0,
    blockHeld = 1,
    noAnswerWanted = 2,
};

struct RequestEntry {
    std::uint16_t length;  // area bytes it takes
    AnswerState answerState;
    bool aborted;
    std::intptr_t answerBlock;  // data address, kEmptyLink none
    MessageHeader header;
    std::array<std::uint8_t, kFrontpanelTransferBytes> payload;
};

// Entries back to back in arrival order, within the area's byte budget.
struct RequestQueue {
    std::array<RequestEntry, kMostRequests> entries;
    std::size_t first;
    std::uint16_t count;
    std::uint16_t bytesUsed;
};

// Link states.
namespace Link {
enum : std::uint32_t {
    notStarted = 0,
    idle = 1,
    choose = 2,
    sendCode = 3,
    sendLength = 4,
    sendPayload = 5,
    awaitAnswerLength = 6,
    awaitAcknowledgement = 8,
    receiveAnswer = 9,
    awaitEndMark = 10,
    deliver = 11,
    flushAborted = 12,
    resynchronise = 13,
    awaitClearToSend = 14,
    linkLost = 15,
    recoveryWait = 16,
};
}

// Link events.
namespace Event {
enum : std::uint16_t {
    entered = 0,
    newRequest = 1,
    answerMemory = 2,
    retry = 3,
    recover = 4,
    none = 5,
    timeout = 6,
    acknowledge = 7,
    refuse = 8,
    sync = 9,
    byte = 10,
    sendNext = 11,
};
}

struct InstanceState {
    std::int16_t installed;  // 0 no, -1 yes
    FrontpanelConfig config;
    bool channelOpen;
    bool linkDown;
    std::uint8_t answerSequence;
    std::uint8_t inputSequence;
    std::uint8_t eventSequence;
    std::uint32_t answerTimeout;  // driver ticks; 0 not running
    std::uint32_t pollCounter;
    std::uint32_t recoveryCounter;
    std::uint16_t syncToSend;
    std::uint16_t lastKey;
    MessageHeader current;
    bool clearToSend;
    std::uint32_t linkState;
    std::uint32_t stateAfter;
    std::uint16_t byteCount;
    std::uint16_t position;
    std::array<std::uint8_t, kFrontpanelTransferBytes> transfer;
    FrontpanelEmulation emulation;
    RequestQueue requests;
    Result lastError;
    Instance keyQueue;
    std::array<std::int16_t, 2> knobCounters;
    bool configured;
};

struct DriverState {
    std::int16_t initialised;  // 0 no, -1 yes
    std::int16_t initWord;     // the driver-list index System passed
    Instance current;
};

extern DriverState driver;
extern InstanceState instance;

// The link (frontpanel_link.cpp). Answers 1, or a failure of a step.
Result runLink(std::uint16_t event, std::uint16_t value = 0);

// The request queue (frontpanel_requests.cpp).
Result appendRequest(const FrontpanelRequest& request);
// Whether a beep would reach into the room kept from beeps; a message the
// table refuses is left for appendRequest to refuse.
bool beepTakesKeptRoom(const FrontpanelRequest& request);
Result insertConfiguration();
// A poll ahead of a head request that waits for its answer block.
Result insertPollAhead();
bool takeRequest();
void answerLocally();
// Answers true once the current request's result is out.
Result deliverResult(bool& done);
void markAllAborted();
RequestEntry* head();
void makeHeadCurrent(std::uint16_t status, std::uint16_t resultKind);
void clearRequests();

// Input bytes (frontpanel_input.cpp).
void receiveInputByte(std::uint8_t byte);
// Answers true when the event call's block was had.
bool postEventCall(std::uint16_t value);

}  // namespace kernel::frontpanel
