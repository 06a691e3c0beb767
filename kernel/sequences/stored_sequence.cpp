/*
 * Runs stored sequences of calls, several in progress at a time, by sharing the processor between
 * them. Starting one takes a frame and a bottom level from fixed pools; the work loop then
 * executes elements until the sequence ends, fails, waits for an answer or uses up its time slice.
 * A paused sequence stays on the active list until a queued continuation or an incoming answer
 * enters the work loop again. All of them share one state record, so code_init must come first,
 * then installation, which checks a sequence before it may start.
 */
#include "kernel/sequences/stored_sequence.h"

#include <algorithm>

#include "kernel/core/agency.h"
#include "kernel/machines/automaton.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "kernel/sequences/sequence_runtime.h"
#include "kernel/sequences/stored_answer_address.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {
namespace sequence {
namespace {

constexpr const char* kSource = "CODE";
constexpr OperationName kInitName{kSource, "Code - Init"};
constexpr OperationName kInstallName{kSource, "Code - Install"};
constexpr OperationName kRemoveName{kSource, "Code - Remove"};
constexpr OperationName kErrorName{kSource, "Code - Error"};
constexpr OperationName kStartName{kSource, "Code - Start"};
constexpr OperationName kStartReactionName{kSource, "Code - StartReaction"};
constexpr OperationName kControlName{kSource, "Code - Control"};
constexpr OperationName kStartActionName{kSource, "Code - StartAction"};
constexpr OperationName kEnterFromGranName{kSource, "Code - EnterFromGran"};
constexpr OperationName kGetAnswerName{kSource, "Code - GetAnswer"};
constexpr OperationName kInternalName{kSource, "Code - Internal"};
constexpr OperationName kWorkSequenceName{kSource, "Code - WorkSequence"};
constexpr OperationName kPushStackName{kSource, "Code - PushStack"};
constexpr OperationName kPopStackName{kSource, "Code - PopStack"};
constexpr OperationName kCalculateTimeName{kSource, "Code - CalculateTime"};
constexpr OperationName kTestInstanceName{kSource, "Code - TestInstance"};

constexpr std::int16_t kInitialised = -1;
constexpr Instance kYieldQueue = 6;
constexpr std::uint8_t kStaticMessageKind = 0x22;
constexpr std::uint8_t kStaticMessageMarker = 0x10;
// The answer of a sequence started without one.
constexpr AnswerAddress kNoAnswer{kNobodyAnswered, kStaticMessageKind, kWholeModule, 0};

// The time slice, in ten-thousandths of a timer tick.
constexpr std::uint32_t kFractionsPerTick = 10000;
constexpr std::uint32_t kLongestElapsedTicks = 214726;
// A slice lasts just over five ticks: exactly 5 ticks make 50000 and the sequence goes on, while
// one ten-thousandth more ends the slice.
constexpr std::int64_t kTimeSlice = 50001;

// Control record of a screen object, as Code - Control reads it.
constexpr std::size_t kControlKindByte = 0;
constexpr std::size_t kControlAnswerAddress = 5;
// The answer address fills bytes 5 to 13 and this word bytes 18 and 19, so a record that names its
// instance needs at least 20 bytes.
constexpr std::size_t kControlInstanceWord = 18;
constexpr std::uint8_t kStartNamedInstance = 0;
constexpr std::uint8_t kStartGivenInstance = 1;

// Answers of Code - GetAnswer.
constexpr Result kLowestReportedAnswer = 1001;
// Answers from 101 to 1000 become answerRefused and those from 1001 up are passed on unchanged;
// lower ones let the sequence continue.
constexpr Result kLowestRefusedAnswer = 101;

// Frames and levels live in fixed arrays, so running a sequence allocates none. After code_init a
// frame is on either the free or the active list, and a level is either free or on the stack of
// one frame.
struct CodeState {
    std::int16_t installed;
    Instance currentInstance;
    TimeStamp sliceStart;  // all zero when no slice is open
    Frame* freeFrames;
    StackEntry* freeEntries;
    // The order counts: enterFromGran resumes the first yielded frame it meets from the head.
    Frame* activeHead;
    Frame* activeTail;
    std::array<std::uint8_t, kCallBufferBytes> callBuffer;
    std::array<InstanceState, kSequenceInstances> instances;
    std::array<Frame, kSequenceFrames> frames;
    std::array<StackEntry, kSequenceStackEntries> entries;
    std::uint32_t elementsRun;
};

CodeState code{};
MemoryBlock enterFromGranMessage{};

constexpr SequenceTable makeEmptyTable() {
    SequenceTable table{};
    for (std::size_t instance = 0; instance < table.size(); ++instance) {
        // The definition carries its own number but no elements, so installing it passes the
        // number check and fails with noLastFlag.
        table[instance] = SequenceDefinition{static_cast<std::uint16_t>(instance), 0, nullptr};
    }
    return table;
}
constexpr SequenceTable emptyTable = makeEmptyTable();
const SequenceTable* sequences = &emptyTable;

// code_init stores kInitialised, which must stay equal to the constant compared here; both are -1.
bool isInitialised() { return code.installed == kInstanceInstalled; }

bool isZero(const TimeStamp& stamp) { return stamp.whole == 0 && stamp.fraction == 0; }

TimeStamp readTime() {
    TimeStamp now{};
    agency_getTime(kWholeModule, argumentOf(&now));
    return now;
}

// --- Frames and levels ---

void resetEntry(StackEntry& entry) {
    // The kNoEntry in frameIndex marks the level as free for isInUse. The links are cleared too,
    // so callers chain the level into the free list afterwards.
    entry = StackEntry{kNoEntry, nullptr, nullptr, kNone, nullptr, nullptr, 0, kUndefined, 0, nullptr, nullptr};
}

// The levels must have been given back before, since first and last are dropped without being
// followed.
void resetFrame(Frame& frame) {
    frame.next = nullptr;
    frame.previous = nullptr;
    frame.first = nullptr;
    frame.last = nullptr;
    frame.answer = kNoAnswer;
    frame.state = FrameState::free;
    // getAnswer refuses the whole module, so the message rewritten here can no longer continue a
    // sequence.
    writeWaitMessage(frame, kWholeModule);
}

std::uint16_t frameIndex(const Frame& frame) { return static_cast<std::uint16_t>(&frame - code.frames.data()); }

// Where a neighbour is absent, the frame is an end of the list and activeHead or activeTail
// changes instead. The frame must be on the active list; a free one would overwrite both ends.
void unlinkActive(Frame& frame) {
    (frame.previous != nullptr ? frame.previous->next : code.activeHead) = frame.next;
    (frame.next != nullptr ? frame.next->previous : code.activeTail) = frame.previous;
    frame.next = nullptr;
    frame.previous = nullptr;
}

// Expects next to be nullptr; takeFrame clears it because a frame fresh from the free list still
// points to the next free one.
void appendActive(Frame& frame) {
    frame.previous = code.activeTail;
    (code.activeTail != nullptr ? code.activeTail->next : code.activeHead) = &frame;
    code.activeTail = &frame;
}

void moveToHeadOfActive(Frame& frame) {
    unlinkActive(frame);
    frame.next = code.activeHead;
    (code.activeHead != nullptr ? code.activeHead->previous : code.activeTail) = &frame;
    code.activeHead = &frame;
}

// The frame joins the active list without a level, so the caller must push one or give the frame
// back with releaseEmptyFrame.
Result takeFrame(const AnswerAddress& answer, Frame*& frame) {
    frame = code.freeFrames;
    if (frame == nullptr) {
        return report(CodeCode::noFreeFrame, kPushStackName, kWholeModule, argumentOf(&answer));
    }
    code.freeFrames = frame->next;
    frame->next = nullptr;
    appendActive(*frame);
    frame->answer = answer;
    frame->state = FrameState::fresh;
    return kDone;
}

void releaseEmptyFrame(Frame& frame) {
    // Unlinking comes before the reset, which wipes the links to the neighbours.
    unlinkActive(frame);
    resetFrame(frame);
    frame.next = code.freeFrames;
    code.freeFrames = &frame;
}

// The instance must have passed isInstance, because it indexes both the sequence table and the
// instance states. When no level is free, the frame is left unchanged.
Result pushLevel(Frame& frame, Instance instance) {
    StackEntry* const entry = code.freeEntries;
    if (entry == nullptr) {
        return report(CodeCode::noFreeEntry, kPushStackName, instance, kNoArgument);
    }
    code.freeEntries = entry->next;
    entry->frameIndex = frameIndex(frame);
    entry->next = nullptr;
    entry->previous = frame.last;
    (frame.last != nullptr ? frame.last->next : frame.first) = entry;
    frame.last = entry;
    entry->instance = instance;
    // The level keeps this pointer while it is in use, so a table set later by
    // code_useSequenceTable affects only levels pushed after that.
    entry->definition = &(*sequences)[static_cast<std::size_t>(instance)];
    entry->state = &instanceState(instance);
    // condition is not set here; resetEntry left it at kUndefined when the level was last freed.
    entry->switchFlag = 0;
    entry->result = kDone;
    entry->current = entry->definition->elements;
    entry->nextElement = entry->definition->elements;
    return kDone;
}

// Only the top level may go. Removing the bottom one also releases the frame and wipes its answer
// address, so a caller must copy that address first.
Result popLevel(StackEntry& entry) {
    Frame& frame = frameOf(entry);
    if (frame.last != &entry) {
        return report(CodeCode::notTop, kPopStackName, entry.instance, argumentOf(&entry));
    }
    frame.last = entry.previous;
    (frame.last != nullptr ? frame.last->next : frame.first) = nullptr;
    resetEntry(entry);
    entry.next = code.freeEntries;
    code.freeEntries = &entry;
    if (frame.first == nullptr) {
        releaseEmptyFrame(frame);
    }
    return kDone;
}

// Gives back every level of a frame whose sequence has failed, and the frame
// itself: nothing could ever continue it, and keeping it would use up the
// frames and keep its instances from being removed.
void releaseFailedFrame(Frame& frame) {
    while (frame.last != nullptr) {
        StackEntry& top = *frame.last;
        // The mark is cleared only if it names this level, as it belongs to the instance and not
        // to the frame. Left behind, it would lead a late answer to a free level, whose frameIndex
        // names no frame.
        if (top.state->waitingEntry == indexOf(top)) {
            top.state->waitingEntry = kNoEntry;
        }
        popLevel(top);
    }
}

// --- The work loop ---

Result pause(Frame& frame, FrameState state) {
    // Closing the slice makes the next run of the work loop open a new one. Both kinds of pause
    // answer kAnswerFollows; only the frame's state tells them apart.
    code.sliceStart = TimeStamp{};
    frame.state = state;
    return kAnswerFollows;
}

// Answers true when the running sequence has used up its slice and a
// continuation has been queued.
bool isSliceUsedUp() {
    const TimeStamp now = readTime();
    const TimeStamp& start = code.sliceStart;
    const bool clockWentBack = now.whole < start.whole || (now.whole == start.whole && now.fraction < start.fraction);
    // This value stands when the clock has gone back: 214726 times 10000 is 2147260000, far beyond
    // the slice, so the sequence yields.
    std::int64_t elapsed = std::int64_t{kLongestElapsedTicks} * kFractionsPerTick;
    if (!clockWentBack) {
        const std::uint32_t ticks = std::min(now.whole - start.whole, kLongestElapsedTicks);
        // A smaller fraction is balanced by the ticks: from 12 ticks and 9000 to 13 ticks and 1000
        // gives 10000 + 1000 - 9000 = 2000.
        elapsed = std::int64_t{ticks} * kFractionsPerTick + now.fraction - start.fraction;
    }
    if (elapsed < kTimeSlice) {
        return false;
    }
    // Without a queued continuation the sequence keeps the processor rather
    // than stop for good.
    const Result posted = postEnterFromGran();
    report(posted, kCalculateTimeName, kWholeModule, kNoArgument);
    return posted == kDone;
}

// Runs the top level of a frame until its sequence waits, yields, ends or
// fails: 6 waits or yielded, 0 ended, or the failure.
Result workSequence(Frame& frame) {
    if (isZero(code.sliceStart)) {
        code.sliceStart = readTime();
    }
    for (;;) {
        // Looked up afresh on each round, since a Call pushes a level and the end of a called
        // sequence pops one.
        StackEntry& entry = *frame.last;
        // Installation checks this too, but code_useSequenceTable may have changed the table
        // since.
        if (!endsWithLast(*entry.definition)) {
            return report(CodeCode::noLastFlag, kWorkSequenceName, entry.instance, argumentOf(&entry));
        }
        frame.state = FrameState::running;
        while (frame.last == &entry && entry.nextElement < sequenceEnd(entry)) {
            // Both pointers move before the call, so the element can redirect nextElement and a
            // paused level resumes behind the element it ran last.
            entry.current = entry.nextElement;
            entry.nextElement = elementAt(entry.current).next;
            ++code.elementsRun;
            const Result result = callElement(entry);
            if (result == kYielded) {
                return pause(frame, FrameState::yielded);
            }
            if (result == kAnswerFollows) {
                return pause(frame, FrameState::waiting);
            }
            if (isFailure(result)) {
                return result;
            }
            if (result != kDone && result != kHandedBack) {
                return report(CodeCode::inconsistent, kWorkSequenceName, entry.instance, result);
            }
            // The clock is read only after an element has finished, so a slice that is used up
            // never cuts an element short.
            if (isSliceUsedUp()) {
                return pause(frame, FrameState::yielded);
            }
        }
        if (frame.last != &entry) {
            continue;  // a Call has pushed a level
        }
        // The bottom level stays on the stack, because popping it would release the frame and lose
        // the answer address that finishContinuation still needs.
        if (frame.first == &entry) {
            code.sliceStart = TimeStamp{};
            frame.state = FrameState::ended;
            return kDone;
        }
        // A called sequence has ended; the next round goes on with its caller, whose nextElement
        // already names the element to run.
        popLevel(entry);
    }
}

// What Start makes of the work loop's result.
Result finishStart(Frame& frame, Result result) {
    // A sequence that ends within its first run tells its starter by this return value alone; no
    // answer record is sent.
    if (result == kDone) {
        popLevel(*frame.last);
        return kDone;
    }
    if (result == kAnswerFollows) {
        // Here kAnswerFollows promises the starter the record that finishContinuation sends at the
        // end.
        if (frame.answer.answerRoutine != kNobodyAnswered) {
            return kAnswerFollows;
        }
        // With nobody to answer, the start counts as done. At the head of the list, a yielded
        // frame is the first to be resumed.
        moveToHeadOfActive(frame);
        return kDone;
    }
    releaseFailedFrame(frame);
    return result;
}

// What GetAnswer and EnterFromGran make of the work loop's result.
Result finishContinuation(Frame& frame, Result result) {
    // The continuation's own call is complete, even though the sequence has paused again.
    if (result == kAnswerFollows) {
        return kDone;
    }
    if (result != kDone) {
        releaseFailedFrame(frame);
        return result;
    }
    // Copied first, because popping the last level resets the frame. The answer goes out after the
    // release, so the frame and its level are free again should the answer routine start another
    // sequence.
    const AnswerAddress answer = frame.answer;
    popLevel(*frame.last);
    answerTo(answer, AnswerRecord{kDone, answer.tag, kAnswerKindDone, kNoAnswerData});
    return kDone;
}

Result start(Instance instance, const AnswerAddress& answer) {
    instance = resolveInstance(instance);
    if (instance == kWholeModule) {
        return CodeCode::wholeModuleRefused;
    }
    if (!isInstance(instance)) {
        return CodeCode::instanceOutOfRange;
    }
    if (instanceState(instance).installed != kInstanceInstalled) {
        return CodeCode::startNotInstalled;
    }
    Frame* frame = nullptr;
    if (const Result result = takeFrame(answer, frame); result != kDone) {
        return result;
    }
    if (const Result result = pushLevel(*frame, instance); result != kDone) {
        // An active frame without a level must not remain: releaseFailedFrame would do nothing
        // with it and code_endAll would loop forever.
        releaseEmptyFrame(*frame);
        return result;
    }
    return finishStart(*frame, workSequence(*frame));
}

// --- Installation ---

bool isAllowedFlags(std::uint16_t flags) {
    // True when at least one of the bits is set, so the test of SEQ_LAST refuses each of the four
    // flags beside it.
    const auto has = [flags](std::uint16_t bits) { return (flags & bits) != 0; };
    if (has(SEQ_IF_TRUE) && has(SEQ_IF_FALSE)) {
        return false;
    }
    if (has(SEQ_LAST) && has(SEQ_RETURN | SEQ_IF_TRUE | SEQ_IF_FALSE | SEQ_YIELD)) {
        return false;
    }
    return !(has(SEQ_RETURN) && has(SEQ_YIELD));
}

// The checks of a sequence before its instance is installed.
Result checkSequence(Instance instance) {
    const SequenceDefinition& definition = (*sequences)[static_cast<std::size_t>(instance)];
    // The table is indexed by instance, so a definition in the wrong place shows by its number.
    if (definition.instance != static_cast<std::uint16_t>(instance)) {
        return CodeCode::definitionNumber;
    }
    const std::uint8_t* element = definition.elements;
    const std::uint8_t* const end = element + definition.size;
    std::uint16_t lastFlags = 0;
    while (element != end) {
        const std::uint32_t room = static_cast<std::uint32_t>(end - element);
        // The first test makes sure the length word can be read. An element takes L + 4 bytes with
        // L at least 5: L = 7 needs 11 bytes, so with only 10 left the result is badEnd. As no
        // element passes the end, the walk meets it exactly.
        if (room < kElementOverhead || byteorder::load_be16(element) < kElementHeader ||
            byteorder::load_be16(element) + kElementOverhead > room) {
            return CodeCode::badEnd;
        }
        const ElementView view = elementAt(element);
        if (!isAllowedFlags(view.flags)) {
            return CodeCode::badFlags;
        }
        // Arguments are copied into the call buffer before a call and must fit there; Code's own
        // elements are exempt from this limit.
        if (view.callIdentifier.module != kCodeModule && view.argumentBytes > kCallBufferBytes) {
            return CodeCode::tooManyArguments;
        }
        lastFlags = view.flags;
        element = view.next;
    }
    // Only the flags of the final element count. An empty sequence leaves them at 0 and is refused
    // as well.
    return (lastFlags & SEQ_LAST) != 0 ? kDone : Result{CodeCode::noLastFlag};
}

// A refused sequence leaves the instance's state as it was. The failure is reported here under
// Code - TestInstance and again by code_install.
Result installOne(Instance instance) {
    if (const Result result = checkSequence(instance); result != kDone) {
        return report(result, kTestInstanceName, instance, kNoArgument);
    }
    instanceState(instance) = InstanceState{kInstanceInstalled, kNoEntry};
    return kDone;
}

// Searches the whole pool of levels, so it also finds an instance that runs as a called sequence
// above another one.
bool isInUse(Instance instance) {
    return std::any_of(code.entries.begin(), code.entries.end(), [instance](const StackEntry& entry) {
        return entry.frameIndex != kNoEntry && entry.instance == instance;
    });
}

// A sequence that waits or has yielded still holds its levels, so its instance cannot be removed
// until they are given back.
Result removeOne(Instance instance) {
    if (isInUse(instance)) {
        return CodeCode::inUse;
    }
    instanceState(instance).installed = 0;
    return kDone;
}

// The common checks of Install and Remove; answers the instance to treat.
Result checkInstallCall(Instance& instance, Argument argument) {
    if (!isInitialised()) {
        return CodeCode::notInitialised;
    }
    if (argument != kNoArgument) {
        return CodeCode::argumentNotNone;
    }
    // The result goes back through the reference, with -1 already replaced by the current
    // instance.
    instance = resolveInstance(instance);
    if (instance != kWholeModule && !isInstance(instance)) {
        return CodeCode::badInstance;
    }
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (const Result result = checkInstallCall(instance, argument); result != kDone) {
        return result;
    }
    if (instance != kWholeModule) {
        if (instanceState(instance).installed == kInstanceInstalled) {
            return CodeCode::alreadyInstalled;
        }
        return installOne(instance);
    }
    // Installed instances are skipped, and the first failure ends the loop with the earlier ones
    // left installed, so a repeated call takes up where this one stopped.
    for (Instance each = 0; each < static_cast<Instance>(kSequenceInstances); ++each) {
        if (instanceState(each).installed != kInstanceInstalled) {
            if (const Result result = installOne(each); result != kDone) {
                return result;
            }
        }
    }
    return kDone;
}

Result remove(Instance instance, Argument argument) {
    if (const Result result = checkInstallCall(instance, argument); result != kDone) {
        return result;
    }
    if (instance != kWholeModule) {
        return instanceState(instance).installed == kInstanceInstalled ? removeOne(instance) : Result{CodeCode::notInstalled};
    }
    // The first instance in use ends the loop; those removed before it stay removed.
    for (Instance each = 0; each < static_cast<Instance>(kSequenceInstances); ++each) {
        if (instanceState(each).installed == kInstanceInstalled) {
            if (const Result result = removeOne(each); result != kDone) {
                return result;
            }
        }
    }
    return kDone;
}

// --- Continuations ---

Result enterFromGran(Instance instance, Argument argument) {
    if (instance != kWholeModule) {
        return CodeCode::instanceNotWhole;
    }
    if (argument != kNoArgument) {
        return CodeCode::argumentNotNone;
    }
    // The message does not say which frame yielded, so the first one from the head is taken. There
    // may be none, for instance when code_endAll dropped the frames while the message was queued.
    Frame* frame = code.activeHead;
    while (frame != nullptr && frame->state != FrameState::yielded) {
        frame = frame->next;
    }
    if (frame == nullptr) {
        return CodeCode::nothingYielded;
    }
    if (frame->last->state->installed != kInstanceInstalled) {
        return CodeCode::startNotInstalled;
    }
    return finishContinuation(*frame, workSequence(*frame));
}

Result getAnswer(Instance instance, Argument argument) {
    if (argument == kNoArgument) {
        return CodeCode::noArgument;
    }
    instance = resolveInstance(instance);
    if (instance == kWholeModule) {
        return CodeCode::wholeModuleRefused;
    }
    if (!isInstance(instance)) {
        return CodeCode::instanceOutOfRange;
    }
    InstanceState& state = instanceState(instance);
    if (state.installed != kInstanceInstalled) {
        return CodeCode::startNotInstalled;
    }
    // Both refusals return before waitingEntry is touched, so the frame goes on waiting and a
    // later answer can still continue it.
    const Result answered = recordAt<const AnswerRecord>(argument).result;
    if (answered >= kLowestReportedAnswer) {
        return answered;
    }
    if (answered >= kLowestRefusedAnswer) {
        return CodeCode::answerRefused;
    }
    if (state.waitingEntry == kNoEntry) {
        return CodeCode::nobodyWaits;
    }
    StackEntry& entry = code.entries[state.waitingEntry];
    // An answer is used once: a second one finds kNoEntry and gets nobodyWaits. Clearing comes
    // before the work loop, which may bring the instance to another wait.
    state.waitingEntry = kNoEntry;
    Frame& frame = frameOf(entry);
    if (frame.state != FrameState::waiting) {
        return CodeCode::nobodyWaits;
    }
    // A frame pauses at its top level, so a mark on a lower one contradicts the stack.
    if (frame.last != &entry) {
        return CodeCode::inconsistent;
    }
    return finishContinuation(frame, workSequence(frame));
}

Result control(Instance instance, Argument argument) {
    if (!isInitialised()) {
        return CodeCode::notInitialised;
    }
    if (argument == kNoArgument) {
        return CodeCode::noArgument;
    }
    const auto* record = reinterpret_cast<const std::uint8_t*>(argument);
    // Decoded before the kind is known; kinds other than 0 and 1 ignore it and answer kDone
    // without starting a sequence.
    const AnswerAddress answer = decodeAnswerAddress(record + kControlAnswerAddress);
    switch (record[kControlKindByte]) {
    case kStartNamedInstance:
        return start(static_cast<Instance>(byteorder::load_be16(record + kControlInstanceWord)), answer);
    case kStartGivenInstance:
        return start(instance, answer);
    default:
        return kDone;
    }
}

}  // namespace

Instance resolveInstance(Instance instance) {
    if (instance == kCurrentInstance) {
        return code.currentInstance;
    }
    // Stored before the callers check it, so a number they refuse, or the whole module, becomes
    // current as well.
    code.currentInstance = instance;
    return instance;
}

bool isInstance(Instance instance) {
    return instance >= 0 && instance < static_cast<Instance>(kSequenceInstances);
}

InstanceState& instanceState(Instance instance) { return code.instances[static_cast<std::size_t>(instance)]; }

// Holds only for a level in use, since a free one has kNoEntry as its frameIndex.
Frame& frameOf(const StackEntry& entry) { return code.frames[entry.frameIndex]; }

std::uint16_t indexOf(const StackEntry& entry) {
    return static_cast<std::uint16_t>(&entry - code.entries.data());
}

const std::uint8_t* sequenceStart(const StackEntry& entry) { return entry.definition->elements; }

const std::uint8_t* sequenceEnd(const StackEntry& entry) {
    return entry.definition->elements + entry.definition->size;
}

bool endsWithLast(const SequenceDefinition& definition) {
    const std::uint8_t* const end = definition.elements + definition.size;
    const std::uint8_t* element = definition.elements;
    std::uint16_t flags = 0;
    // Lengths vary, so the final element can only be found by walking from the front. Without
    // elements the flags stay 0 and the answer is false.
    while (element < end) {
        const ElementView view = elementAt(element);
        flags = view.flags;
        element = view.next;
    }
    return (flags & SEQ_LAST) != 0;
}

std::uint8_t* callBuffer() { return code.callBuffer.data(); }

Result startSequence(Instance instance, const AnswerAddress& answer) {
    return report(start(instance, answer), kStartName, instance, argumentOf(&answer));
}

Result pushCallLevel(const StackEntry& entry, Instance instance) { return pushLevel(frameOf(entry), instance); }

// The static messages are written afresh before each use, as ROM would
// hold them, whatever a failed call may have written into them.
Result postEnterFromGran() {
    // One block serves each post. Its contents are the same every time, so writing it again does
    // not disturb posts still queued.
    enterFromGranMessage = staticBlock(kStaticMessageKind, kWholeModule);
    enterFromGranMessage.marker = kStaticMessageMarker;
    writeCall(enterFromGranMessage, 0, kCodeEnterFromGran, kWholeModule);
    QueueEntry entry = dataAddressOf(enterFromGranMessage);
    return queue_post(kYieldQueue, argumentOf(&entry));
}

std::intptr_t writeWaitMessage(Frame& frame, Instance instance) {
    // The block is part of the frame, so a frame has one such message and a new one replaces the
    // old. Its kSequenceEnded record carries kDone, which getAnswer accepts as a reason to
    // continue.
    frame.waitMessage = staticBlock(kStaticMessageKind, instance);
    frame.waitMessage.marker = kStaticMessageMarker;
    writeCall(frame.waitMessage, 0, kCodeGetAnswer, instance, kSequenceEnded);
    return dataAddressOf(frame.waitMessage);
}

}  // namespace sequence

using namespace sequence;

namespace {

// Slots 14 to 28 are the built-in elements, which only the interpreter runs.
constexpr std::array<Method, 29> codeSlots{
    code_init,          // 0
    code_install,       // 1
    code_remove,        // 2
    code_error,         // 3
    code_error,         // 4
    code_error,         // 5
    code_error,         // 6
    code_error,         // 7
    code_start,         // 8
    code_startReaction, // 9
    code_control,       // 10
    code_startAction,   // 11
    code_enterFromGran, // 12
    code_getAnswer,     // 13
    code_internal, code_internal, code_internal, code_internal, code_internal,
    code_internal, code_internal, code_internal, code_internal, code_internal,
    code_internal, code_internal, code_internal, code_internal, code_internal,
};

}  // namespace

const ModuleDescriptor codeDescriptor = describeModule(kModuleKind, kAllMethodsLocked, codeSlots);

// Keeps the address and no copy, so the table must outlive its use here and the levels still
// running on it. Installed instances stay installed.
void code_useSequenceTable(const SequenceTable& table) { sequences = &table; }

Result code_init(Instance instance, Argument argument) {
    // Cleared first, so a refused call leaves the module uninitialised even if it was initialised
    // before.
    code.installed = 0;
    if (instance != kWholeModule) {
        return report(CodeCode::instanceNotWhole, kInitName, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(CodeCode::argumentNotNone, kInitName, instance, argument);
    }
    // Sequences in progress are forgotten without an answer. The sequence table and the count of
    // elements run are kept.
    code.currentInstance = kWholeModule;
    code.sliceStart = TimeStamp{};
    code.instances.fill(InstanceState{0, kNoEntry});
    code.activeHead = nullptr;
    code.activeTail = nullptr;
    code.freeFrames = nullptr;
    // Going from the last frame to the first makes frame 0 the first one taken; the levels below
    // are chained the same way.
    for (auto frame = code.frames.rbegin(); frame != code.frames.rend(); ++frame) {
        resetFrame(*frame);
        frame->next = code.freeFrames;
        code.freeFrames = &*frame;
    }
    code.freeEntries = nullptr;
    for (auto entry = code.entries.rbegin(); entry != code.entries.rend(); ++entry) {
        resetEntry(*entry);
        entry->next = code.freeEntries;
        code.freeEntries = &*entry;
    }
    code.callBuffer.fill(0);
    code.installed = kInitialised;
    return kDone;
}

Result code_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result code_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

Result code_error(Instance instance, Argument argument) {
    return report(CodeCode::noOperation, kErrorName, instance, argument);
}

Result code_internal(Instance instance, Argument argument) {
    return report(CodeCode::builtInElement, kInternalName, instance, argument);
}

Result code_start(Instance instance, Argument argument) {
    if (!isInitialised()) {
        return report(CodeCode::notInitialised, kStartName, instance, argument);
    }
    if (argument == kNoArgument) {
        return report(CodeCode::noArgument, kStartName, instance, argument);
    }
    return startSequence(instance, recordAt<const AnswerAddress>(argument));
}

// Calls start directly and not through startSequence, so its result is reported under Code -
// StartReaction.
Result code_startReaction(Instance instance, Argument argument) {
    Result result = CodeCode::notInitialised;
    if (isInitialised()) {
        result = argument == kNoArgument ? Result{CodeCode::noArgument}
                                         : start(instance, recordAt<const AutomatonCallArgs>(argument).answer);
    }
    return report(result, kStartReactionName, instance, argument);
}

Result code_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}

Result code_startAction(Instance instance, Argument argument) {
    // With kNoAnswer, finishStart turns a pause into kDone, so the caller cannot tell a sequence
    // that has ended from one still in progress.
    Result result = isInitialised() ? start(instance, kNoAnswer) : Result{CodeCode::notInitialised};
    if (!isFailure(result)) {
        result = kDone;
    }
    return report(result, kStartActionName, instance, argument);
}

Result code_enterFromGran(Instance instance, Argument argument) {
    return report(enterFromGran(instance, argument), kEnterFromGranName, instance, argument);
}

Result code_getAnswer(Instance instance, Argument argument) {
    return report(getAnswer(instance, argument), kGetAnswerName, instance, argument);
}

bool code_isInProgress(Instance instance) { return isInUse(instance); }

// code_init does not reset this count, and it wraps to 0 after 4294967295.
std::uint32_t code_elementsRun() { return code.elementsRun; }

// The starters receive no answer. An element must not call this, because the work loop would
// return to a frame that has no level left.
void code_endAll() {
    while (code.activeHead != nullptr) {
        releaseFailedFrame(*code.activeHead);
    }
    code.sliceStart = TimeStamp{};
}

}  // namespace kernel
