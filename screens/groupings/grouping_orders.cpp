// The GROUPING methods as orders: the entries with their argument checks,
// the common entry that runs an order at once or lets it wait, the two
// shared order records with the groupings' order lists, the posted
// ExecuteRequest that takes the next waiting order, the answers of the
// element applications, and the holding back of the key input.

#include <algorithm>
#include <cstring>

#include "input/keys/character.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/queues.h"
#include "screens/groupings/grouping_state.h"

namespace screens {
namespace grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;
namespace Slot = GroupingSlot;

constexpr const char* kOrdersSource = kGroupingSource;
constexpr OperationName kEnterApplicName{kOrdersSource, "Grouping - EnterApplic"};
constexpr OperationName kOrderPostName{kOrdersSource, "Grouping - OrderPost"};
constexpr OperationName kOrderJamName{kOrdersSource, "Grouping - OrderJam"};
constexpr OperationName kExecuteName{kOrdersSource, "GROUPING - ExecuteRequest"};
constexpr OperationName kAnswerName{kOrdersSource, "GROUPING - Answer"};

constexpr std::int16_t kFrameworkQueue = 0;
constexpr std::uint8_t kExecuteTag = kGroupingModule;

// One message serves every posted ExecuteRequest. It is static because the queue entry holds its
// address after postExecute has returned.
MemoryBlock& executeMessage() {
    static MemoryBlock block = staticBlock(kGroupingModule, kWholeModule);
    return block;
}

// kNone stands for no owner, window or value; other negative numbers are refused.
bool isNumberOrNone(std::int16_t value) { return value >= 0 || value == kNone; }
bool badMode(std::uint8_t mode) { return !isDrawingMode(mode); }

// Moves the first free record out of the free list and fills it from the source. The record is not
// linked to a grouping yet; orderPost and orderJam do that, at the end or at the front.
Result takeFreeOrder(const Ctx& c, const OrderSource& source, const OperationName& name, std::uint8_t& index) {
    GroupingModule& m = module();
    // The records are shared by all groupings, so one grouping's waiting orders can leave another
    // without a record.
    if (m.freeHead == kNoOrder) return report(Code::noOrderRecord, name, c.g, source.argument);
    index = m.freeHead;
    GroupingOrder& order = m.orders[index];
    m.freeHead = order.next;
    order.method = source.method;
    order.instance = source.instance;
    order.length = source.length;
    // The argument is copied because the order runs after the caller has returned and its argument
    // may be gone. The length must fit the record's argument array.
    if (source.length != 0 && source.argument != kNoArgument) {
        std::memcpy(order.argument.data(), reinterpret_cast<const void*>(source.argument), source.length);
    }
    order.next = kNoOrder;
    return kDone;
}

// Finds a waiting change of the same parameter for the same grouping. The first and count fields
// are not compared, so one waiting change stands for all later ones of that parameter.
bool sameActionWaits(const Ctx& c, const OrderSource& source) {
    const auto& change = recordAt<const ActionChange>(source.argument);
    for (std::uint8_t i = c.s.orderHead; i != kNoOrder; i = module().orders[i].next) {
        const GroupingOrder& order = module().orders[i];
        if (order.method != Slot::actionChangeByParam || order.instance != source.instance) continue;
        ActionChange waiting{};
        // The record holds plain bytes, so they are copied into a proper ActionChange before a
        // field is read.
        std::memcpy(&waiting, order.argument.data(), sizeof waiting);
        if (waiting.parameter == change.parameter) return true;
    }
    return false;
}

// Puts the record at the front of the free list. It overwrites next and does not take the record
// out of a grouping's list or the pending slots, so the caller must have done that first.
void freeOrder(std::uint8_t index) {
    GroupingOrder& order = module().orders[index];
    order.method = kFreeMethod;
    order.instance = kNone;
    order.next = module().freeHead;
    module().freeHead = index;
}

// A destruct can come as its own method or as a control call with the destruct code. The argument
// is read only for control, whose entry has already refused a missing one.
bool isDestruct(const OrderSource& source) {
    if (source.method == ScreenSlot::destruct) return true;
    return source.method == ScreenSlot::control &&
           recordAt<const ControlArgument>(source.argument).code == ControlCode::destruct;
}

bool isPending(std::uint8_t index) { return std::ranges::find(module().pending, index) != module().pending.end(); }

// A change of the state or cursor parameter that waits before a destruct
// moves nothing the destruct leaves standing, and the grouping reads both
// parameters again when it is built and watches them once more: the change
// is dropped as the destruct comes, which takes its record. A page switched
// off while its grouping still finishes its construction, and after its
// selection moved, would else find both records taken. A change whose
// ExecuteRequest is posted keeps its place: the request takes it.
void dropMootChanges(const Ctx& c) {
    // Points at the link that leads to the record under examination, first the list head and then
    // some record's next. That way a record is taken out in the same manner at the head and in the
    // middle.
    std::uint8_t* link = &c.s.orderHead;
    while (*link != kNoOrder) {
        const std::uint8_t index = *link;
        GroupingOrder& order = module().orders[index];
        if (order.method == Slot::actionChangeByParam && !isPending(index)) {
            *link = order.next;
            // The link was moved past the record just before, since freeOrder overwrites next.
            // link itself stays, because it now leads to the record that followed.
            freeOrder(index);
        } else {
            link = &order.next;
        }
    }
}

// The address points into the record, so it is good only until the record is freed and taken for
// another order.
Argument orderArgument(GroupingOrder& order) {
    return order.length == 0 ? kNoArgument : argumentOf(order.argument.data());
}

// ---- The entries ----

using Check = Result (*)(const Ctx& c, Argument argument);

// Describes one public method to the common entry. The length serves twice: 0 means that the
// method takes no argument, and any other value is the number of bytes copied if the order has to
// wait.
struct Entry {
    std::uint8_t method;
    std::uint16_t length;
    Check check;
    // Where the argument holds the caller's answer address; nullptr when
    // it holds none.
    const AnswerAddress* (*answer)(Argument argument);
};

// The checks every entry makes; `instance` comes back resolved.
Result checkEntry(const Entry& e, Instance& instance, Argument argument) {
    if (!isModuleReady()) return Code::notInitialised;
    // A change of a parameter arrives without a caller having chosen a grouping, so it must
    // neither mean nor move the current one. For the other methods the number given becomes
    // current, even if the checks below refuse it.
    if (e.method != Slot::actionChangeByParam) {
        if (instance == kCurrentInstance) instance = module().current;
        module().current = instance;
    }
    if (!isGrouping(instance)) return Code::instance;
    // A missing or surplus argument is sorted out here, so that the checks of the single methods
    // can read their record at once.
    if (e.length == 0 && argument != kNoArgument) return Code::argumentGiven;
    if (e.length != 0 && argument == kNoArgument) return Code::argumentMissing;
    if (stateOf(instance).installed != kInstalled) return Code::notInstalled;
    // Comes last because it relies on a valid grouping, a present argument and an installed state.
    return e.check(contextOf(instance), argument);
}

// Checks the call, then runs it or lets it wait. A call that waits comes back from enterApplic
// with kAnswerFollows, which is passed on only if the caller left an answer address; without one
// the caller just gets kDone.
Result runEntry(const Entry& e, Instance instance, Argument argument) {
    if (const Result r = checkEntry(e, instance, argument); r != kDone) return r;
    const Result r = enterApplic({e.method, instance, e.length, argument});
    if (isFailure(r)) return r;
    const AnswerAddress* answer = e.answer == nullptr ? nullptr : e.answer(argument);
    return answer != nullptr && !isEmpty(*answer) ? r : kDone;
}

Result checkNothing(const Ctx&, Argument) { return kDone; }
Result checkMode(const Ctx&, Argument argument) {
    return badMode(recordAt<const std::uint8_t>(argument)) ? Result{Code::drawingMode} : kDone;
}

// The element must lie below the count, while the cursor may equal its highest value: five
// elements allow 0 to 4, a highest cursor of 5 allows 0 to 5. kNoElement and kNoCursor mean no
// choice and pass.
Result checkSelection(const Ctx& c, std::uint16_t element, std::uint16_t cursor) {
    if (element != kNoElement && element >= c.d.elementCount) return Code::selectedElement;
    const bool hasCursor = any(c.d.flags, GroupingFlag::cursor);
    if (cursor != kNoCursor && (!hasCursor || cursor > c.d.highestCursor)) return Code::cursorPosition;
    return kDone;
}

// Kinds 2 to 7 and 10 are accepted by the construct method.
bool isConstructKind(std::int16_t kind) { return (kind >= 2 && kind <= 7) || kind == 10; }

Result checkControl(const Ctx& c, Argument argument) {
    const auto& a = recordAt<const ControlArgument>(argument);
    if (a.code >= 10) return Code::controlCode;
    // Codes 8 and 9 get a refusal of their own, apart from the codes of 10 and above that lie
    // outside the range.
    if (a.code == 8 || a.code == 9) return Code::controlCodeUnused;
    if (!isNumberOrNone(a.owner)) return Code::ownerMenu;
    if (!isNumberOrNone(a.window)) return Code::window;
    if (badMode(a.mode)) return Code::drawingMode;
    // The fields tested after this are read only for a construct, so another control code passes
    // whatever they hold.
    if (a.code != ControlCode::construct) return kDone;
    if (a.constructKind >= 8 && a.constructKind != 10) return Code::constructKind;
    // The comparison is signed: a byte of 255 counts as -1 and passes as lower than the highest
    // code.
    if (static_cast<std::int8_t>(a.selectCode) > static_cast<std::int8_t>(kHighestSelectCode)) return Code::selectCode;
    return checkSelection(c, static_cast<std::uint16_t>(a.firstWord), static_cast<std::uint16_t>(a.secondWord));
}

Result checkConstruct(const Ctx& c, Argument argument) {
    const auto& a = recordAt<const ConstructArgument>(argument);
    if (!isNumberOrNone(a.window)) return Code::window;
    if (badMode(a.mode)) return Code::drawingMode;
    if (!isConstructKind(a.constructKind)) return Code::constructKind;
    const auto code = static_cast<std::int8_t>(a.selectCode);
    // Here -1 is the one negative code allowed. checkSelect, by contrast, refuses it too.
    if (code != -1 && (code < 0 || code > static_cast<std::int8_t>(kHighestSelectCode))) return Code::selectCode;
    return checkSelection(c, static_cast<std::uint16_t>(a.firstWord), static_cast<std::uint16_t>(a.secondWord));
}

// The mask says which fields of the argument are meant, and only those are checked.
Result checkChange(const Ctx& c, Argument argument) {
    const auto& a = recordAt<const ChangeArgument>(argument);
    const std::uint16_t m = a.mask;
    const bool position = any(m, ChangeMask::x | ChangeMask::y);
    const bool placement = any(m, ChangeMask::context | ChangeMask::window);
    if (badMode(a.mode)) return Code::drawingMode;
    if (m == 0) return Code::changeNothing;
    // A call may change the position, the cursor or the placement, but not two of these at once. x
    // with y, or context with window, still go together.
    if ((position || any(m, ChangeMask::element)) && placement) return Code::changeCombination;
    if (position && any(m, ChangeMask::element)) return Code::changeCombination;
    if (any(m, ChangeMask::element)) {
        // In this module the element field carries a cursor position, so it needs a grouping whose
        // definition has a cursor and a value up to the highest one.
        if (!any(c.d.flags, GroupingFlag::cursor)) return Code::changeWithoutCursor;
        if (a.element > c.d.highestCursor) return Code::cursorPosition;
    }
    if (any(m, ChangeMask::context) && !isNumberOrNone(a.context)) return Code::changeContext;
    // A move to another window needs a real window number; kNone, which construct accepts, is
    // refused here.
    if (any(m, ChangeMask::window) && a.window < 0) return Code::window;
    if (placement && a.mode >= kDrawIntoWindow) return Code::drawingMode;
    // A grouping does not take a new size, parameter or unit through this method, so a mask with
    // one of these bits is refused, even next to an allowed one.
    if (any(m, ChangeMask::width | ChangeMask::height)) return Code::changeSize;
    if (any(m, ChangeMask::parameter)) return Code::changeParameter;
    if (any(m, ChangeMask::unit)) return Code::changeUnit;
    return kDone;
}

Result checkSelect(const Ctx&, Argument argument) {
    const auto& a = recordAt<const SelectArgument>(argument);
    if (badMode(a.mode)) return Code::drawingMode;
    const auto code = static_cast<std::int8_t>(a.code);
    return code < 0 || code > static_cast<std::int8_t>(kHighestSelectCode) ? Result{Code::selectCode} : kDone;
}

Result checkSession(const Ctx&, Argument argument) {
    const auto& a = recordAt<const GroupingSessionArgument>(argument);
    if (!isNumberOrNone(a.value)) return Code::applicationWord;
    if (!isNumberOrNone(a.none)) return Code::ownerMenu;
    // A failed key record is answered with the key's own status, so the caller sees the original
    // cause.
    if (isFailure(a.key.status)) return a.key.status;
    return badMode(a.mode) ? Result{Code::drawingMode} : kDone;
}

Result checkAction(const Ctx& c, Argument argument) {
    const auto& a = recordAt<const ActionChange>(argument);
    // The comparison with kNone keeps a grouping without a cursor parameter from accepting a
    // change that names none. The state parameter is tested in the same way.
    const bool cursor = a.parameter == c.d.cursorParameter && c.d.cursorParameter != kNone;
    const bool state = a.parameter == c.d.stateParameter && c.d.stateParameter != kNone;
    if (!cursor && !state) return Code::foreignParameter;
    // A change is taken only while the grouping watches that parameter; at other times it is
    // refused even though the parameter is its own.
    if (cursor && !any(c.s.controlFlags, Control::cursorWatched)) return Code::refusedInState;
    if (state && !any(c.s.controlFlags, Control::stateWatched)) return Code::refusedInState;
    // The change must be for exactly one element, at index 0, 1 or 2.
    if (a.first > 2) return Code::parameterElement;
    return a.count != 1 ? Result{Code::parameterCount} : kDone;
}

// This and the two functions below return a pointer into the caller's argument, so runEntry uses
// it before it returns to the caller.
const AnswerAddress* controlAnswer(Argument a) { return &recordAt<const ControlArgument>(a).answer; }
const AnswerAddress* constructAnswer(Argument a) { return &recordAt<const ConstructArgument>(a).answer; }
const AnswerAddress* sessionAnswer(Argument a) { return &recordAt<const GroupingSessionArgument>(a).answer; }

constexpr std::uint16_t kSessionLength = sizeof(GroupingSessionArgument);
// The session methods share argument, check and answer address, and differ in their method number
// alone.
constexpr Entry sessionEntry(std::uint8_t method) { return {method, kSessionLength, checkSession, sessionAnswer}; }

// Whether the grouping runs a session or an application, whose selection a
// key moves.
bool runsSession(const Ctx& c) { return c.s.state == GState::session || c.s.state == GState::application; }

// A key of a page whose grouping runs no session finds nothing to move: the
// grouping is not built (the page shows it only at times, as the suppressed
// ranges do while there are some) or its session has ended. It is dropped
// without a refusal; a key for a busy grouping waits as every order does.
Result modifyInput(Instance instance, Argument argument) {
    if (const Result r = checkEntry(sessionEntry(Slot::modifyInput), instance, argument); r != kDone) return r;
    const Ctx c = contextOf(instance);
    // runsSession leaves the hidden forms out, so a key for an idle hidden session is dropped with
    // kDone as well.
    if (!any(c.s.controlFlags, Control::busy) && !runsSession(c)) return kDone;
    auto& a = recordAt<GroupingSessionArgument>(argument);
    input::KeyGroupQuery query{a.value, 0, 0};
    // The character module fills the query with the key code, group and index that belong to the
    // given value.
    const Result r = callRegistered({input::kCharacterModule, 14}, kWholeModule, argumentOf(&query));
    if (isFailure(r)) return r;
    // The result is written into the caller's own argument, with the status kept as it was.
    // grouping_input then takes that argument through the full entry, so the converted key is
    // checked and may wait like a key input directly.
    a.key = {query.keyCode, query.group, query.index, a.key.status};
    return grouping_input(instance, argument);
}

// ---- Answers ----

// The machine input of an answer by the call it answers; a refusal code
// where the answer does not fit.
Result answerInput(const Ctx& c, const AnswerRecord& answer, std::uint8_t& input) {
    const std::uint8_t kind = answer.kind;
    // Both kinds mean that the application is not running as a result of the call.
    const bool stopped = kind == AnswerKind::notRunning || kind == AnswerKind::refused;
    switch (answer.tag) {
        case GroupingAnswerKey::visibleMacro:
        case GroupingAnswerKey::breakOff:
        case GroupingAnswerKey::suspend:
        case GroupingAnswerKey::resume:
            input = 5;
            return kind == AnswerKind::done ? kDone : Result{Code::answerKind};
        case GroupingAnswerKey::terminate:
            // An application that is not running is as terminated as one
            // that ended on the call: the job goes on (the states that wait
            // for a termination take no "not running").
            input = 5;
            return kind == AnswerKind::done || stopped ? kDone : Result{Code::answerKind};
        // A stop that was done goes on with input 5. If the application was not running or
        // refused, the input is 4 and the change of selection is withdrawn, so the old element
        // stays selected.
        case GroupingAnswerKey::stop:
            input = kind == AnswerKind::done ? 5 : 4;
            if (stopped) c.s.changeFlags = static_cast<std::uint8_t>(c.s.changeFlags & ~Change::selection);
            return kind == AnswerKind::done || stopped ? kDone : Result{Code::answerKind};
        case GroupingAnswerKey::start:
            break;
        default:
            return Code::answerKey;
    }
    // The start went through, and the waiting job goes on.
    if (kind == 0 || kind == AnswerKind::done) {
        input = 5;
        return kDone;
    }
    // The application did not start, so job state and target are set back to the session and the
    // machine takes its other branch with input 4.
    if (stopped) {
        input = 4;
        c.s.jobState = GState::session;
        c.s.target = GState::session;
        return kDone;
    }
    if (kind != AnswerKind::endedByItself && kind != AnswerKind::endedWithKey) return Code::answerKind;
    // An ending with a key is accepted only from a shown application; an ending without one may
    // also come from a hidden application.
    if (kind == AnswerKind::endedWithKey ? c.s.state != GState::application
                                         : c.s.state != GState::application && c.s.state != GState::hiddenApplication) {
        return Code::answerKind;
    }
    if (kind == AnswerKind::endedWithKey) {
        // The key is copied into the grouping's state because it is needed later, when afterOwnEnd
        // turns it into an input order.
        std::memcpy(&c.s.handedKey, reinterpret_cast<const void*>(answer.data), sizeof c.s.handedKey);
    }
    setFlags(c.s.controlFlags, Control::endedByItself);
    // A busy grouping must not have its machine entered by this ending, and a hidden one does not
    // react at once. The mark set above is all that remains, and calcDestState finds it in a later
    // job.
    if (any(c.s.controlFlags, Control::busy) || c.s.state != GState::application) {
        input = kDeferred;
        return kDone;
    }
    // The grouping is idle and shows the application, so the ending starts a job of its own.
    c.s.mode = kDrawAndShow;
    input = 4;
    return kDone;
}

// Takes the answer of an element's application and drives the machine on with it. The instance
// must name a grouping directly: -1 is not resolved here and the current grouping does not change.
Result answer(Instance instance, Argument argument) {
    if (!isModuleReady()) return Code::notInitialised;
    if (!isGrouping(instance)) return Code::instance;
    const Ctx c = contextOf(instance);
    // From here on the grouping is known, so a refusal also sends its machine the error input; the
    // two refusals above have no grouping to do this for.
    if (c.s.installed != kInstalled) return enterOnError(c, Code::notInstalled);
    if (argument == kNoArgument) return enterOnError(c, Code::argumentMissing);
    const auto& record = recordAt<const AnswerRecord>(argument);
    // Result and kind are noted before the answer is judged, so they are there for the method's
    // answer even if it is refused.
    c.s.method.message.result = record.result;
    c.s.method.message.kind = record.kind;
    std::uint8_t input = 0;
    if (const Result r = answerInput(c, record, input); r != kDone) return enterOnError(c, r);
    if (input == kDeferred) return kDone;
    // An ending that begins a job finds the grouping idle, so busy is set here as it is in
    // enterApplic.
    setFlags(c.s.controlFlags, Control::busy);
    const Result r = enterMachine(c, input);
    return isFailure(r) ? r : kDone;
}

// ---- ExecuteRequest ----

Result executeRequest(Instance instance, Argument argument) {
    // Takes the order noted in the first pending slot out of its record and runs it. The message
    // carries no grouping, so the slot and the record say which one is meant.
    GroupingModule& m = module();
    if (!isModuleReady()) return Code::notInitialised;
    if (instance != kWholeModule && !isGrouping(instance)) return Code::instance;
    if (argument != kNoArgument) return Code::argumentGiven;
    const std::uint8_t index = m.pending[0];
    if (index == kNoOrder) return Code::noOrderRecord;
    // The slots move up, so requests are served in the order they were posted: slots holding 1 and
    // 0 give order 1 now and leave 0 for the next request.
    m.pending[0] = m.pending[1];
    m.pending[1] = kNoOrder;
    GroupingOrder& order = m.orders[index];
    if (!isGrouping(order.instance)) return Code::orderInstance;
    if (stateOf(order.instance).installed != kInstalled) return Code::notInstalled;
    const Ctx c = contextOf(order.instance);
    std::uint8_t input = 0;
    // A key that waited while the grouping was busy comes too late when the
    // job has ended the session it was pressed for: it is dropped.
    const bool lateKey = order.method == Slot::input && !runsSession(c);
    // The argument still lies in the order record, so this has to happen before freeOrder hands
    // the record back.
    const Result cause = lateKey ? kDone : methodCause(c, order.method, orderArgument(order), input);
    // Cleared before the paths below, because postExecute does nothing while this flag stands and
    // the grouping's next order could not be requested.
    clearFlags(c.s.controlFlags, Control::executePosted);
    // next is read before freeOrder turns it into a link of the free list.
    c.s.orderHead = order.next;
    freeOrder(index);
    // The order is already off the list, so a failed one is not tried again.
    if (isFailure(cause)) return releaseAbortedJob(c, cause);
    if (lateKey) return releaseAbortedJob(c, kDone);
    setFlags(c.s.controlFlags, Control::methodAnswerDue);
    // An order whose change was recorded without a job, or deferred again,
    // has nothing to run: the grouping goes on with its next order.
    if (input == kRecordedOnly || input == kDeferred) return releaseAbortedJob(c, kDone);
    const Result r = enterMachine(c, input);
    return isFailure(r) ? r : kDone;
}

}  // namespace

// ---- Shared with the causes and the actions ----

Result enterApplic(const OrderSource& source) {
    if (!isGrouping(source.instance)) return report(Code::orderInstance, kEnterApplicName, source.instance, source.argument);
    const Ctx c = contextOf(source.instance);
    const std::uint16_t flags = c.s.controlFlags;
    // An order starts at once if the grouping is idle. A parameter change may also start in a busy
    // grouping while queryWaits is set.
    const bool startsNow = !any(flags, Control::busy) ||
                           (any(flags, Control::queryWaits) && source.method == Slot::actionChangeByParam);
    // A busy grouping keeps the order for later, and kAnswerFollows tells the caller so.
    if (!startsNow) return report(orderPost(c, source), kEnterApplicName, c.g, source.argument);
    std::uint8_t input = 0;
    // methodCause works out the machine input for the method. If it fails, the grouping is not
    // marked busy and the machine is not entered.
    if (const Result r = methodCause(c, source.method, source.argument, input); isFailure(r)) {
        return report(r, kEnterApplicName, c.g, source.argument);
    }
    if (input == kRecordedOnly || input == kDeferred) return kDone;
    // Set before the machine is entered, so that calls arriving out of the job's own actions wait
    // and do not enter the machine a second time.
    setFlags(c.s.controlFlags, Control::busy);
    return report(enterMachine(c, input), kEnterApplicName, c.g, source.argument);
}

// A failure ends the job through releaseAbortedJob, and the caller gets the machine's result
// whatever that clean-up answers.
Result enterMachine(const Ctx& c, std::uint8_t input) {
    const Result r = machine_enter(machineTable(), c.s.machine, input, machineContextOf(c.g), kNoArgument);
    if (!isFailure(r)) return r;
    releaseAbortedJob(c, r);
    return r;
}

Result orderPost(const Ctx& c, const OrderSource& source) {
    // The parameter already has a change waiting, so this one takes no record and is answered with
    // kDone, since no answer will follow for it.
    if (source.method == Slot::actionChangeByParam && sameActionWaits(c, source)) return kDone;
    // Done before a record is taken: if two droppable changes hold both records, the destruct
    // finds one of them free.
    if (isDestruct(source)) dropMootChanges(c);
    std::uint8_t index = kNoOrder;
    if (const Result r = takeFreeOrder(c, source, kOrderPostName, index); r != kDone) return r;
    GroupingModule& m = module();
    if (c.s.orderHead == kNoOrder) {
        c.s.orderHead = index;
    } else {
        // Walks to the last record, so waiting orders run in the order they came.
        std::uint8_t last = c.s.orderHead;
        while (m.orders[last].next != kNoOrder) last = m.orders[last].next;
        m.orders[last].next = index;
    }
    return kAnswerFollows;
}

// Puts the order in front of the waiting ones, for work that must follow the present job directly.
// Of two orders jammed in a row, the second runs first.
Result orderJam(const Ctx& c, const OrderSource& source) {
    std::uint8_t index = kNoOrder;
    if (const Result r = takeFreeOrder(c, source, kOrderJamName, index); r != kDone) return r;
    module().orders[index].next = c.s.orderHead;
    c.s.orderHead = index;
    return kDone;
}

// Requests the run of the order at the head of the grouping's list. There must be one waiting: a
// head of kNoOrder would leave the slot looking free.
Result postExecute(const Ctx& c) {
    // The call already posted takes the grouping's next order; a second
    // would find that order taken and freed.
    if (any(c.s.controlFlags, Control::executePosted)) return kDone;
    GroupingModule& m = module();
    // A slot is looked for before the call is posted: a call without a
    // slot would find nothing to take, and the grouping would stay busy.
    const std::size_t slot = m.pending[0] == kNoOrder ? 0 : m.pending[1] == kNoOrder ? 1 : kPendingSlots;
    if (slot == kPendingSlots) return Code::noOrderRecord;
    MemoryBlock& block = executeMessage();
    // The content is the same each time, so writing it again does not disturb an earlier request
    // that is still in the queue.
    writeCall(block, kExecuteTag, {kGroupingModule, Slot::executeRequest}, kWholeModule);
    QueueEntry entry = dataAddressOf(block);
    // The flag and the slot are set only after the post has succeeded; otherwise the grouping
    // would count on a request that does not exist.
    if (const Result r = queue_post(kFrameworkQueue, argumentOf(&entry)); isFailure(r)) return r;
    setFlags(c.s.controlFlags, Control::executePosted);
    m.pending[slot] = c.s.orderHead;
    return kDone;
}

// The flag ties one disable to one enable per grouping, so repeated calls within a job do not add
// up. It is set only once the dispatcher has accepted the call.
Result disableDispatcher(const Ctx& c) {
    if (any(c.s.controlFlags, Control::dispatcherDisabled)) return kDone;
    if (const Result r = dispatcher_disable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    setFlags(c.s.controlFlags, Control::dispatcherDisabled);
    return kDone;
}

Result enableDispatcher(const Ctx& c) {
    if (!any(c.s.controlFlags, Control::dispatcherDisabled)) return kDone;
    // If this fails the flag stays set, so a later call tries again.
    if (const Result r = dispatcher_enable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    clearFlags(c.s.controlFlags, Control::dispatcherDisabled);
    return kDone;
}

// Frees every order the grouping still has waiting.
void dropOrders(const Ctx& c) {
    while (c.s.orderHead != kNoOrder) {
        const std::uint8_t index = c.s.orderHead;
        c.s.orderHead = module().orders[index].next;
        // A pending slot that still named the record would make the posted request run whatever
        // order takes that record next.
        for (std::uint8_t& slot : module().pending) slot = slot == index ? kNoOrder : slot;
        freeOrder(index);
    }
}

}  // namespace grouping_internal

using namespace grouping_internal;
using kernel::OperationName;
using kernel::report;

namespace {


// Runs a method through the common entry and reports the result under the label. The Entry may be
// a temporary, since it is not used after the call returns.
Result entryCall(const Entry& e, const char* label, Instance instance, Argument argument) {
    return report(runEntry(e, instance, argument), OperationName{kGroupingSource, label}, instance, argument);
}

}  // namespace

Result grouping_control(Instance instance, Argument argument) {
    // The answer address is given because a control call may have to wait, and its caller can then
    // be told the result later.
    return entryCall({ScreenSlot::control, sizeof(ControlArgument), checkControl, controlAnswer}, "GROUPING - Control",
                     instance, argument);
}
Result grouping_change(Instance instance, Argument argument) {
    // The argument holds no answer address, so a call that waits is answered with kDone at once.
    // The same goes for Select, Show, Hide, Destruct, Online and Offline.
    return entryCall({ScreenSlot::change, sizeof(ChangeArgument), checkChange, nullptr}, "GROUPING - Change", instance,
                     argument);
}
Result grouping_select(Instance instance, Argument argument) {
    return entryCall({ScreenSlot::select, sizeof(SelectArgument), checkSelect, nullptr}, "GROUPING - Select", instance,
                     argument);
}
Result grouping_show(Instance instance, Argument argument) {
    // The argument is a single byte with the drawing mode, hence the length of 1.
    return entryCall({ScreenSlot::show, 1, checkMode, nullptr}, "GROUPING - Show", instance, argument);
}
Result grouping_hide(Instance instance, Argument argument) {
    return entryCall({ScreenSlot::hide, 1, checkMode, nullptr}, "GROUPING - Hide", instance, argument);
}
Result grouping_construct(Instance instance, Argument argument) {
    return entryCall({ScreenSlot::construct, sizeof(ConstructArgument), checkConstruct, constructAnswer},
                     "GROUPING - Construct", instance, argument);
}
Result grouping_destruct(Instance instance, Argument argument) {
    return entryCall({ScreenSlot::destruct, 1, checkMode, nullptr}, "GROUPING - Destruct", instance, argument);
}
Result grouping_online(Instance instance, Argument argument) {
    return entryCall({ScreenSlot::online, 1, checkMode, nullptr}, "GROUPING - Online", instance, argument);
}
Result grouping_offline(Instance instance, Argument argument) {
    // The only entry of length 0: it refuses any argument and so has nothing to check.
    return entryCall({ScreenSlot::offline, 0, checkNothing, nullptr}, "GROUPING - Offline", instance, argument);
}
Result grouping_startSession(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::startSession), "GROUPING - StartSession", instance, argument);
}
Result grouping_stopSession(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::stopSession), "GROUPING - StopSession", instance, argument);
}
Result grouping_breakSession(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::breakSession), "GROUPING - BreakSession", instance, argument);
}
Result grouping_suspendSession(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::suspendSession), "GROUPING - SuspendSession", instance, argument);
}
Result grouping_resumeSession(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::resumeSession), "GROUPING - ResumeSession", instance, argument);
}
Result grouping_startApp(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::startApp), "GROUPING - StartApp", instance, argument);
}
Result grouping_stopApp(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::stopApp), "GROUPING - StopApp", instance, argument);
}
Result grouping_breakApp(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::breakApp), "GROUPING - BreakApp", instance, argument);
}
Result grouping_input(Instance instance, Argument argument) {
    return entryCall(sessionEntry(GroupingSlot::input), "GROUPING - Input", instance, argument);
}
Result grouping_modifyInput(Instance instance, Argument argument) {
    // Does not go through entryCall, because the character has to be turned into a key before the
    // common entry sees it. A key that passes is reported as Input first and then as ModifyInput.
    return report(modifyInput(instance, argument), OperationName{kGroupingSource, "GROUPING - ModifyInput"}, instance,
                  argument);
}
Result grouping_actionChangeByParam(Instance instance, Argument argument) {
    // The one method for which checkEntry leaves the current grouping alone and which may run in a
    // busy one.
    return entryCall({GroupingSlot::actionChangeByParam, sizeof(kernel::ActionChange), checkAction, nullptr},
                     "GROUPING - ActionChangeByParam", instance, argument);
}
Result grouping_executeRequest(Instance instance, Argument argument) {
    return report(executeRequest(instance, argument), kExecuteName, instance, argument);
}
Result grouping_answer(Instance instance, Argument argument) {
    // Like ExecuteRequest, this bypasses the common entry: both belong to work already under way
    // and would otherwise be made to wait behind the very job they carry on.
    return report(answer(instance, argument), kAnswerName, instance, argument);
}

}  // namespace screens
