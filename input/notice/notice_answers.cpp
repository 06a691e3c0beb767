// How a notice ends: a key handed on by key automaton 73, or its display
// time running out.

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_actions.h"
#include "input/notice/notice_entries.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr OperationName kInputName{kNoticeSource, "Notice - Input"};
constexpr OperationName kProcessInputName{kNoticeSource, "Notice - ProcessInput"};
constexpr OperationName kShutDownName{kNoticeSource, "Notice - ShutDownErrorByTimerRequest"};
constexpr OperationName kProcessTimerName{kNoticeSource, "Notice - ProcessTimer"};

// This bit is in every mask keyMask returns, so an answer that accepts any key also matches keys
// the table lists.
constexpr std::uint32_t kAnyKey = 0x10;
constexpr Instance kKeyBlockPool = 4;
constexpr Instance kPassedKeyQueue = 1;
constexpr CallIdentifier kAutomatInput{kAutomatModule, 8};
// A notice's answer gives back keys, auxiliary input, timer and window; its
// time running out all but the timer, which has fired.
constexpr std::uint16_t kAnsweredByKey = Resource::input | Resource::timer | Resource::window;
constexpr std::uint16_t kAnsweredByTime = Resource::input | Resource::window;
// The resource sets in the order in which they receive keys: system errors,
// user errors, the functional error.
constexpr std::array<std::size_t, 3> kKeyOrder{2, 0, 1};

// A key missing from the table still gives 0x10 and can answer an any-key notice. A listed key
// adds its own bits: a table mask of 0x02 would give 0x12.
std::uint32_t keyMask(std::int16_t value) {
    for (const AnswerKey& key : romdata::kAnswerKeyTable) {
        if (key.value == value) return kAnyKey | key.mask;
    }
    return kAnyKey;
}

Result input(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    // Only the first set with a notice on show gets the key. If that notice has no answer for it,
    // the key is not offered to the next set. With nothing on show the key is ignored and the call
    // still succeeds.
    for (const std::size_t set : kKeyOrder) {
        const std::int16_t shown = noticeState().resources[set].shownNotice;
        if (shown == kNone) continue;
        const Result fed = feedMachine(shown, NoticeInput::key, argument);
        return isFailure(fed) ? fed : kDone;
    }
    return kDone;
}

// The answering key goes on to the key automata once the notice has ended;
// without a free block it is dropped.
void passKeyOn(std::int16_t notice, const AutomatonKey& key) {
    RamRequest request{kNoticeModule, notice, 0};
    // Success here is kHandedBack, not kDone, with the block in request.data.
    if (ram_alloc(kKeyBlockPool, argumentOf(&request)) != kHandedBack) return;
    writeCall(blockOf(request.data), kNoticeModule, kAutomatInput, kSpecialInstance, key);
    QueueEntry entry = request.data;
    // Once posted, the block belongs to the queue entry. If the post fails nobody else will give
    // it back, so it is freed here.
    if (isFailure(queue_post(kPassedKeyQueue, argumentOf(&entry)))) ram_free(kWholeModule, request.data);
}

// Gives back `mask` of what the ended notice holds: notice 5 holds its
// resources without an entry.
Result giveBackOnEnd(std::int16_t notice, std::uint16_t mask) {
    if (notice == kSystemErrorNotice) {
        const SwitchOutcome given = switchResources(notice, mask, false);
        return isFailure(given.result) ? given.result : kDone;
    }
    StackHeader* stack = stackOf(notice);
    UserErrorEntry entry{};
    // An empty stack's refusal is returned as it stands; callers stop on anything but kDone.
    if (const Result read = readTopEntry(stack, entry); read != kHandedBack) return read;
    // Limits the request to what the entry records as held: with input and window held, a mask of
    // input, timer and window switches only input and window.
    const SwitchOutcome given = switchResources(entry.notice, entry.resources & mask, false);
    // Clears only the bits that were really switched, so anything still held stays on record. The
    // entry is a copy and takes effect only when it is written back to the stack.
    entry.resources = static_cast<std::uint16_t>(entry.resources & ~given.switched);
    if (isFailure(given.result)) return given.result;
    return writeTopEntry(stack, entry);
}

Result processInput(const MachineContext* context, Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    const auto& key = recordAt<const AutomatonCallArgs>(argument);
    const std::int16_t notice = context->instance;
    // A negative index means the notice has no answer for this key. The machine is stepped with
    // outcome 1 and the notice keeps its resources.
    const int answer = answerIndex(notice, keyMask(key.value));
    if (answer < 0) return stepMachine(context, 1);
    setAnswerCode(answer);
    if (const Result given = giveBackOnEnd(notice, kAnsweredByKey); given != kDone) return given;
    // Comes after the resources are given back, so the key is not posted while this notice still
    // holds the keys.
    if ((behaviourOf(notice) & NoticeBehaviour::passKeyOn) != 0) passKeyOn(notice, key.key);
    return stepMachine(context, 0);
}

Result shutDown(Instance instance, Argument argument) {
    if (!isNotice(instance)) return Code::badNotice;
    if (argument != kNoArgument) return Code::argumentNotNone;
    // Only feeds the event; the notice's machine decides what follows, and processTimer does the
    // work of ending the notice.
    return feedMachine(instance, NoticeInput::timeOut, kNoArgument);
}

Result processTimer(const MachineContext* context) {
    const std::int16_t notice = context->instance;
    ResourceSet& set = resourceSetOf(notice);
    // Counts time-outs that must no longer end a notice. With a count of 1 the first message only
    // lowers it to 0, and the next one is taken as the real end of the display time.
    if (set.staleTimers != 0) {
        --set.staleTimers;
        return stepMachine(context, 1);
    }
    // The timer has fired and is not in kAnsweredByTime, so its mark is cleared by hand.
    set.timerArmed = false;
    // The system-error notice ends on time without an answer code. Other notices need a timed
    // answer; without one they stay, with outcome 1.
    if (notice != kSystemErrorNotice) {
        const int answer = timedAnswerIndex(notice);
        if (answer < 0) return stepMachine(context, 1);
        setAnswerCode(answer);
    }
    if (const Result given = giveBackOnEnd(notice, kAnsweredByTime); given != kDone) return given;
    return stepMachine(context, 0);
}

}  // namespace

namespace detail {

Result notice_processInput(const MachineContext* context, Argument argument) {
    return report(processInput(context, argument), kProcessInputName, context->instance, argument);
}

// The action's argument is not used by processTimer; it goes only to report.
Result notice_processTimer(const MachineContext* context, Argument argument) {
    return report(processTimer(context), kProcessTimerName, context->instance, argument);
}

}  // namespace detail

Result notice_input(Instance instance, Argument argument) {
    return report(input(instance, argument), kInputName, instance, argument);
}

Result notice_shutDownErrorByTimerRequest(Instance instance, Argument argument) {
    return report(shutDown(instance, argument), kShutDownName, instance, argument);
}

}  // namespace input
