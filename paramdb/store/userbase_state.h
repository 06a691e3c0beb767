#pragma once
// The RAM state of the parameter store and the routines its files share.
// Only the files of the Userbase module include this header.

#include <array>
#include <cstdint>
#include <source_location>

#include "kernel/core/error_store.h"
#include "kernel/core/framework_call.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/core/queues.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/store/nonvolatile_layout.h"
#include "paramdb/descriptors/parameter_descriptor.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "paramdb/store/userbase_protocol.h"
#include "platform/ose/ose.h"

namespace paramdb::userbase_detail {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::size_t kParameterCount = kReceiverParameterCount;
inline constexpr std::size_t kScreenParameterCount = kHighestScreenParameter + 1;
inline constexpr std::intptr_t kNoBlock = -1;
inline constexpr std::uint16_t kNoElement = 0xFFFF;

// Parameter states.
inline constexpr std::int16_t kNotInstalled = 0;
inline constexpr std::int16_t kInstalled = -1;
inline constexpr std::int16_t kLoaded = -10;
inline constexpr std::int16_t kFetchedAtStartup = -11;

// Value-drain states.
inline constexpr std::uint32_t kDrainInterfaceChange = 0;
inline constexpr std::uint32_t kDrainProgramChange = 1;
inline constexpr std::uint32_t kDrainFollowUp = 2;
inline constexpr std::uint32_t kDrainIdle = 3;
inline constexpr std::uint32_t kInterfaceChangeHeld = 7;

// Pending request codes: none, or the request code waiting for a drain.
inline constexpr std::uint8_t kNoRequest = 0xFE;

// Sequence kinds: what the one outgoing sequence sends.
namespace SequenceKind {
inline constexpr std::uint32_t done = 0;  // the current message is the last
inline constexpr std::uint32_t write = 1;
inline constexpr std::uint32_t writeAndShow = 2;
inline constexpr std::uint32_t show = 3;
inline constexpr std::uint32_t defaults = 4;
inline constexpr std::uint32_t current = 5;
inline constexpr std::uint32_t startupDefaults = 6;
inline constexpr std::uint32_t status = 7;
inline constexpr std::uint32_t checkAnswer = 8;
inline constexpr std::uint32_t limitAnswer = 9;
inline constexpr std::uint32_t resetValues = 10;
inline constexpr std::uint32_t setDefaultValues = 11;
inline constexpr std::uint32_t fatalError = 12;
inline constexpr std::uint32_t nonFatalError = 13;
inline constexpr std::uint32_t frameBegin = 14;
inline constexpr std::uint32_t frameEnd = 15;
}  // namespace SequenceKind

// Sequence steps.
inline constexpr std::uint32_t kStepBuild = 0;
inline constexpr std::uint32_t kStepWaitMemory = 1;
inline constexpr std::uint32_t kStepPost = 2;

// Pending-list links.
inline constexpr std::int16_t kNotListed = -6;
inline constexpr std::int16_t kLastListed = -4;

// Where a waiting non-fatal system error is kept.
inline constexpr std::uint16_t kInSharedBuffer = 0;
inline constexpr std::uint16_t kCodeOnly = 2;

struct Range {
    std::uint16_t first;
    std::uint16_t last;
};
inline constexpr Range kNoRange{kNoElement, kNoElement};

// The jobs of one parameter that wait on the pending list.
struct ReplyJobs {
    std::uint32_t fatalError;  // SequenceKind::fatalError when one waits
    std::int16_t nonFatalCount;
    std::int16_t freeSlots;  // 1 free, 0 taken
    kernel::Result slotCode;
    std::uint16_t slotWhere;
    std::int16_t statusCount;
    AnswerHead statusHead;
    std::uint32_t resultKind;  // 0 none
    Range resultRange;
    std::intptr_t resultMessage;  // the kept request block of kinds 7 to 9
    AnswerHead resultHead;        // whom a result of values answers
    std::uint32_t frameBegin;     // SequenceKind::frameBegin when waiting
    std::uint32_t frameEnd;       // SequenceKind::frameEnd when waiting
    std::uint32_t report;         // 0 none, 1 write, 2 write and show
    Range reportRange;
    std::uint16_t showCount;
    Range showRange;
};

struct ParameterState {
    std::int16_t state;
    std::uint16_t attributeCount;
    const std::uint8_t* attributes;  // nullptr none
    const std::uint8_t* values;
    std::uint32_t drainState;
    std::uint16_t pendingCount;
    std::uint8_t answerOutstanding;
    std::uint8_t replyKind;
    Range pending;
    std::uint32_t interfaceChangeMarker;
    Range interfaceChange;
    std::uint32_t autoAnswer;
    // The request protocol: the request of a limit or check while its
    // drain is asked.
    std::intptr_t requestBuffer;
    std::uint8_t pendingRequest;
    Range transfer;
    std::uint16_t requestedElement;
    std::int16_t link;
    ReplyJobs jobs;
    std::uint16_t frameDepth;
    // Non-volatile memory.
    std::uint32_t recordOffset;
    std::uint16_t nonvolatileAttributes;
    Range deferredSave;
    // Data.
    const std::uint8_t* defaultAttributes;
    const std::uint8_t* defaultValues;
    const std::uint8_t* resetAttributes;
    const std::uint8_t* resetValues;
    Drain valueDrain;
    Drain checkDrain;
    Drain limitDrain;
    std::uint16_t replaced;
};

struct ProtocolSequence {
    std::int16_t parameter;  // kNoParameter: idle
    std::uint32_t kind;
    std::uint32_t step;
    std::intptr_t message;
    std::uint16_t first;
    std::uint16_t current;
    std::uint16_t last;
    AnswerHead head;
    // Waits for memory or for room in the reply queue; a timer retries.
    bool waits;
};

struct SystemEventDrain {
    DrainClass drainClass;
    DrainCallback callback;
};
inline constexpr std::size_t kSystemEvents = 5;

// An answer whose parameter still has an earlier answer of its kind to
// send to another requester: several requesters may ask about one parameter
// at once (an edit's check and a knob's limit, two transfers) while the
// sequence waits for memory. It waits here, in order, until the earlier one
// has been sent. The interface's request machines have at most 60 requests
// outstanding, and each gets one answer, so the list never fills.
struct HeldAnswer {
    bool status;  // a status answer, else a result
    std::int16_t parameter;
    std::uint32_t kind;
    Range range;
    std::intptr_t message;
    AnswerHead head;
};
inline constexpr std::size_t kHeldAnswers = 64;

// A transfer whose answer the value drain gives keeps its request until the
// drain answers the notification that carries its change: the one sent for
// it, or, when the drain was busy, the held change it joined, sent once the
// drain has answered. Every transfer that joins a held change hears that
// change's answer. As with held answers, the interface's 60 request
// machines bound the list.
struct WaitingTransfer {
    std::int16_t parameter;
    std::intptr_t request;
    bool notified;  // its change went out to the drain, else it is held
};
inline constexpr std::size_t kWaitingTransfers = 64;

// The requests that wait until the jobs on the pending list are sent, in
// the order they came; bounded like the held answers.
inline constexpr std::size_t kDeferredRequests = 64;

struct UserbaseGlobals {
    std::int16_t ready;
    std::int16_t current;
    std::uint16_t maximumMessageLength;
    std::uint32_t systemState;
    std::int16_t reportedCount;
    // Non-volatile memory.
    std::array<std::int16_t, kNonvolatileAreaCount> areaParameters;
    std::array<std::uint16_t, kNonvolatileAreaCount> areaFirstEntry;
    std::array<kernel::NonvolatileField, kDirectoryEntryCount> directory;
    std::array<bool, kNonvolatileAreaCount> areaWiped;
    bool rebuildHeld;  // a wiped area is written anew later, not at once
    // The request protocol and the reply sequence.
    ProtocolSequence sequence;
    std::int16_t pendingHead;
    std::int16_t pendingTail;
    std::array<std::intptr_t, kDeferredRequests> deferredRequests;
    std::size_t deferredCount;
    std::array<HeldAnswer, kHeldAnswers> heldAnswers;
    std::size_t heldCount;
    std::array<WaitingTransfer, kWaitingTransfers> waitingTransfers;
    std::size_t waitingTransferCount;
    AnswerHead rangeHead;
    std::int16_t answerCount;
    std::uint16_t resetPending;
    std::uint16_t setdefPending;
    std::uint8_t replyCounter;
    SystemErrorEntry currentError;
    SystemErrorEntry waitingFatal;
    SystemErrorEntry sharedNonFatal;
    bool sharedInUse;
    bool fatal;
    bool workingPending;  // the pending list is being worked off
    ose::PROCESS frameworkProcess;
    std::array<std::int16_t, kScreenParameterCount> screenMap;
    std::int16_t firstReported;
    std::array<SystemEventDrain, kSystemEvents> systemDrains;
    std::uint16_t replacedSystemDrains;
    std::array<ParameterState, kParameterCount> parameters;
};

extern UserbaseGlobals ub;

// ---- userbase.cpp ----
DescriptorTable table();
const UserParameterDescriptor& descriptorOf(std::int16_t parameter);
ParameterState& stateOf(std::int16_t parameter);
bool isParameter(std::int32_t number);
bool isLoaded(std::int16_t parameter);
bool isShuttingDown();
bool hasScreenParameter(std::int16_t parameter);
Result failureOf(Result result);  // 0 for results below 100
// Ends a step of the system's course: a failure is reported under the
// step's name and leaves the state as it was; success enters `next`.
Result enterSystemState(Result failure, std::uint32_t next, const kernel::OperationName& name, Instance instance,
                        Argument argument, std::source_location where = std::source_location::current());
// Texts and byte strings travel one element to a message.
bool travelsOneToAMessage(const UserParameterDescriptor& descriptor);
Range wholeParameter(std::int16_t parameter);
// Grows a range (or an empty one) to cover another.
void widen(Range& range, Range by);
// Copies count elements of data laid out like the parameter's storage
// (attribute bytes, then elements) into the storage, or zeros without data.
void storeData(std::int16_t parameter, const std::uint8_t* attributes, const std::uint8_t* values,
               std::uint16_t first, std::uint16_t count);

// ---- userbase_drains.cpp ----
Result callDrain(const Drain& drain, std::uint32_t* autoAnswer, const DrainEvent& event);
// Notifies the value drain of a change of first..last, or lets it wait
// behind the outstanding notification.
Result notifyChange(std::int16_t parameter, Range range, std::uint16_t tag, std::uint32_t busyState,
                    std::uint32_t countingDigit);
DrainEvent valueEvent(std::int16_t parameter, Range range, std::uint16_t tag);

// ---- userbase_nonvolatile.cpp ----
Result layoutAreas();
void installNonvolatile(std::int16_t parameter);
Result saveChanged(std::int16_t parameter, std::uint16_t first, std::uint16_t count);
Result saveNonvolatile(std::int16_t parameter, std::uint16_t first, std::uint16_t count);
bool hasArea(std::int16_t parameter);

// ---- userbase_replies.cpp ----
void initReplies();
void installReplies(std::int16_t parameter);
bool isListed(std::int16_t parameter);
bool sequenceIdle();
// Sends a report, a result job, a status answer or a frame mark at once
// when the sequence is idle, else lets it wait on the pending list.
Result sendReport(std::int16_t parameter, std::uint32_t kind, Range range);
Result sendReply(std::int16_t parameter, std::uint32_t kind, Range range, std::intptr_t message);
Result sendStatusAnswer(std::int16_t parameter, const AnswerHead& head);
Result sendFrameMark(std::int16_t parameter, std::uint32_t kind);
std::uint8_t nextReplyNumber();
Result protocolFailure(std::int16_t parameter, const kernel::ErrorRecord& record);
// A failure of the request protocol, carried by the parameter concerned
// (the first reported parameter when none is known).
Result protocolFailureCode(std::int16_t parameter, Result code,
                           std::source_location where = std::source_location::current());

// ---- userbase_requests.cpp ----
void freeRequest(std::intptr_t request);
// The transfers of the parameter that wait for the value drain go out with
// the interface change about to be notified, whose answer is theirs.
void notifyWaitingTransfers(std::int16_t parameter);

// ---- system_events.cpp ----
void initSystemDrains();
// Raises a system event (mask bit of its row) answered with `tag`.
Result raiseSystemEvent(std::uint16_t eventBit, std::uint16_t tag);

}  // namespace paramdb::userbase_detail
