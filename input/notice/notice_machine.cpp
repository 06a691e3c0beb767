// The notice machine: the actions of its states, how inputs reach the
// machine of a notice, and the reset that keeps the notices usable after a
// failure.

#include <vector>

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_actions.h"
#include "input/notice/notice_entries.h"

namespace input::detail {
namespace {

using namespace kernel;

constexpr MachineAction W = nullptr;  // a resting state

// One action per state: the six idle states, the 18 action states 6 to 23
// and the reserved states 24 to 30, which rest.
const std::array<MachineAction, kNoticeStates> kActions{
    W, W, W, W, W, W,
    notice_storeUserError,      //  6
    notice_startUserError,      //  7
    notice_processUserError,    //  8
    notice_prepareUserError,    //  9
    notice_prepareUserError,    // 10
    notice_storeUserError,      // 11
    notice_processTimer,        // 12
    notice_processInput,        // 13
    notice_resumeUserError,     // 14
    notice_suspendUserError,    // 15
    notice_processSystemError,  // 16
    notice_prepareUserError,    // 17
    notice_storeUserError,      // 18
    notice_processTimer,        // 19
    notice_processInput,        // 20
    notice_resumeSystemError,   // 21
    notice_terminateUserError,  // 22
    notice_deleteUserError,     // 23
    W, W, W, W, W, W, W,
};

const StateTable kTable{0,
                        kNoticeInputs,
                        kNoticeIdleStates,
                        kNoticeOutcomes,
                        kNoticeActionStates,
                        kActions.data(),
                        romdata::kNoticeNextStates.data()};

// A state number outside the table also counts as resting. That test comes first, so that no row
// address is asked for a state that has no row.
bool isResting(const StateRecord& record) {
    return record.current >= kNoticeStates || machine_rowAddress(kTable, record.current).action == kWaitingState;
}

// The senders of the pending user errors of a stack, top first.
void collectSenders(StackHeader* stack, std::vector<AnswerAddress>& senders) {
    StackMove top{StackMode::top, 0};
    if (stack->count == 0 || stack_setBase(stack, argumentOf(&top)) != kDone) return;
    // Walks from entry to entry, not from element to element: the element read at each stop is the
    // entry's own, and elementsBelow tells how many more belong to it.
    for (;;) {
        StackElement element{};
        if (stack_read(stack, argumentOf(element.data())) != kHandedBack) return;
        const auto entry = entryOf<UserErrorEntry>(element);
        // A sender is owed an answer only if its entry names a routine and the notice's behaviour
        // asks for answers; other entries are passed over.
        if (hasAnswerRoutine(entry) && (behaviourOf(entry.notice) & NoticeBehaviour::answerSender) != 0) {
            senders.push_back(entry.answer);
        }
        StackMove down{StackMode::down, static_cast<std::int16_t>(entry.elementsBelow + 1)};
        // The bottom entry ends the walk. With two elements below, an entry spans three: at
        // position 5 the move leads to position 2, while at position 2 the test 2 < 3 returns.
        if (stack->position < entry.elementsBelow + 1 || stack_setBase(stack, argumentOf(&down)) != kDone) return;
    }
}

void resetStacks() {
    const StackSetUp setUp{kStackElementSize, kStackElements};
    for (UserErrorStack& stack : noticeState().stacks) stack_init(&stack.header, argumentOf(&setUp));
}

}  // namespace

const StateTable& noticeMachineTable() { return kTable; }

std::size_t machineOf(std::int16_t notice) { return definitionOf(notice).selector == 1 ? 1 : 0; }

StackHeader* stackOf(std::int16_t notice) { return &noticeState().stacks[machineOf(notice)].header; }

ResourceSet& resourceSetOf(std::int16_t notice) { return noticeState().resources[definitionOf(notice).selector]; }

Result feedMachine(std::int16_t notice, std::uint8_t input, Argument argument) {
    StateRecord& record = noticeState().machines[machineOf(notice)];
    // The notice travels as the context's instance; stepMachine finds the same machine again
    // through it when an action reports its outcome.
    const MachineContext context{notice, 0, 0};
    const Result result = machine_enter(kTable, record, input, context, argument);
    // A failure that leaves the machine at rest needs no reset, as it can still take inputs. One
    // that leaves it in an action state would block it, so all notices are reset, those of the
    // other machine too. The caller still gets the first failure.
    if (isFailure(result) && !isResting(record)) initMachines();
    return result;
}

Result stepMachine(const MachineContext* context, std::uint8_t outcome) {
    return machine_recognize(kTable, noticeState().machines[machineOf(context->instance)], outcome);
}

// Every pending sender is answered (answer code 0: nothing was answered),
// after the notices are back in order, so that a sender may show its next
// notice at once.
void initMachines() {
    NoticeState& notice = noticeState();
    // The addresses are copied out first, because resetStacks below empties the stacks that hold
    // them.
    std::vector<AnswerAddress> senders;
    for (UserErrorStack& stack : notice.stacks) collectSenders(&stack.header, senders);
    releaseAllResources();
    for (StateRecord& record : notice.machines) machine_reset(kTable, record);
    resetStacks();
    // Equal read and write positions mean an empty ring; resumeSystemError relies on the same
    // rule.
    notice.systemErrors.read = 0;
    notice.systemErrors.write = 0;
    for (const AnswerAddress& sender : senders) {
        // Each sender gets its own tag back, by which it can tell which request the answer belongs
        // to.
        const AnswerRecord answer{kDone, sender.tag, 0, kNoAnswerData};
        answerTo(sender, answer);
    }
}

// Sets up the records and stacks without answering senders or giving back resources. With notices
// pending, initMachines is the one to call, or their senders would be lost with the stacks. If the
// table is refused, nothing is touched.
Result initMachineTable() {
    const Result checked = machine_init(kTable);
    if (checked != kDone) return checked;
    for (StateRecord& record : noticeState().machines) machine_reset(kTable, record);
    resetStacks();
    return kDone;
}

// Success is kHandedBack, not kDone, and entry is changed only then. The call also moves the
// stack's base to the top, so a walk through the stack cannot go on from its old place afterwards.
Result readTopEntry(StackHeader* stack, UserErrorEntry& entry) {
    StackMove top{StackMode::top, 0};
    if (const Result moved = stack_setBase(stack, argumentOf(&top)); moved != kDone) return moved;
    StackElement element{};
    const Result read = stack_read(stack, argumentOf(element.data()));
    if (read == kHandedBack) entry = entryOf<UserErrorEntry>(element);
    return read;
}

Result writeTopEntry(StackHeader* stack, const UserErrorEntry& entry) {
    StackMove top{StackMode::top, 0};
    if (const Result moved = stack_setBase(stack, argumentOf(&top)); moved != kDone) return moved;
    // Replaces the entry's own element alone; the elements below it that belong to the entry stay
    // as they are.
    StackElement element = elementOf(entry);
    return stack_write(stack, argumentOf(element.data()));
}

Result dropTopError(StackHeader* stack, const UserErrorEntry& entry) {
    // The entry must be the one on top, as its elementsBelow decides how much is freed: with 2
    // below, 3 elements go. A wrong count would cut into the next entry.
    StackCount count{static_cast<std::uint16_t>(entry.elementsBelow + 1)};
    const Result freed = stack_free(stack, argumentOf(&count));
    return freed == kHandedBack ? kDone : freed;
}

}  // namespace input::detail
