// Userbase: the requests of the front-panel interface and the answers of
// drains. A request arrives in a memory block that belongs to the store from
// then on: the store frees it once handled, or turns it into the answer.
// Errors found in a request go to the user as system errors; every length
// and count a request gives is checked against the parameter and against
// the block before anything is read or stored.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "kernel/core/memory_blocks.h"
#include "paramdb/store/element_byte_order.h"
#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

namespace {

constexpr kernel::OperationName kProtocolName{kUserbaseSource, "Userbase - ReceiveProtocol"};
constexpr kernel::OperationName kSendResultName{kUserbaseSource, "Userbase - SendResult"};
// Room for one element of any parameter.
constexpr std::size_t kLongestElement = 256;

// Frees a request block at the end of a handler unless the handler kept
// it or handed it on; a kill may unwind the process from the free.
class RequestBlock {
public:
    explicit RequestBlock(std::intptr_t request) : request_(request) {}
    // The destructor goes through free(), which does nothing once the block is gone, so a handler
    // may free, keep or hand on the block early and still return normally.
    ~RequestBlock() noexcept(false) { free(); }
    RequestBlock(const RequestBlock&) = delete;
    RequestBlock& operator=(const RequestBlock&) = delete;

    std::intptr_t address() const { return request_; }
    // Gives up ownership: the caller must store or free the address, and address() answers
    // kNoBlock from then on.
    std::intptr_t keep() { return std::exchange(request_, kNoBlock); }
    void free() {
        // The member is cleared before the block is freed, so a second free(), or the destructor
        // after an unwinding free, can't free the same block twice.
        if (request_ != kNoBlock) {
            freeRequest(std::exchange(request_, kNoBlock));
        }
    }

private:
    std::intptr_t request_;
};

// A failure of a request and the parameter it concerns.
struct Refusal {
    Result code;
    std::int16_t parameter;
};
// Code and parameter of a request that needs no error report. The block may still be owned by
// RequestBlock at that point and is then freed on leaving userbase_receiveProtocol.
constexpr Refusal kHandled{kernel::kDone, kNoParameter};

// Checks the number before it serves as an index into the screen map. Outside the range p keeps
// the caller's value; for an entry that mirrors nothing p becomes kNoScreenParameter.
Result mirroredParameter(std::int16_t screen, std::int16_t& p) {
    if (screen < 0 || screen > kHighestScreenParameter) {
        return UserbaseCode::screenParameterRange;
    }
    p = ub.screenMap[static_cast<std::size_t>(screen)];
    return p == kNoScreenParameter ? Result{UserbaseCode::notMirrored} : kernel::kDone;
}

// The parameter a request names by its screen parameter, loaded.
Result requestedParameter(std::int16_t screen, std::int16_t& p) {
    if (const Result failure = mirroredParameter(screen, p); failure != kernel::kDone) {
        return failure;
    }
    // On this failure p already names the parameter, so the caller can put it into the refusal.
    return isLoaded(p) ? kernel::kDone : Result{UserbaseCode::notLoaded};
}

// first..first+count-1, which must lie inside the parameter.
Result rangeOf(std::int16_t p, std::uint16_t first, std::uint16_t count, Range& range) {
    // The sum is formed in 32 bits because it can pass 65535: first 65535 and count 2 give 65537
    // here and are refused, while 16 bits would wrap to 1 and pass the check.
    const std::uint32_t end = std::uint32_t{first} + count;
    if (count == 0 || end > descriptorOf(p).elementCount) {
        return UserbaseCode::rangeOutside;
    }
    // Both ends are inclusive: first 3 and count 4 give end 7 and the range 3..6. A count of 0 was
    // refused above, so end - 1 can't fall below first.
    range = {first, static_cast<std::uint16_t>(end - 1)};
    return kernel::kDone;
}

// Ends a limit or check question that got no usable answer. It can be called after the answer went
// out too, because sendKeptAnswer leaves kNoBlock here and then nothing is freed.
void dropRequestBuffer(ParameterState& s) {
    if (s.requestBuffer != kNoBlock) {
        freeRequest(std::exchange(s.requestBuffer, kNoBlock));
    }
    s.pendingRequest = kNoRequest;
}

// A request that must wait until the jobs on the pending list are sent.
Result deferRequest(RequestBlock& block) {
    // With a full list the block is not kept, so it stays with RequestBlock and is freed when the
    // refusal is reported.
    if (ub.deferredCount == ub.deferredRequests.size()) {
        return UserbaseCode::noRoomForRequest;
    }
    ub.deferredRequests[ub.deferredCount++] = block.keep();
    return kernel::kDone;
}

// ---- Limit and check ----

DrainEvent questionEvent(std::int16_t p, std::uint8_t kind, std::uint16_t element, const Drain& drain) {
    // Builds the question about a single element. A limit query goes out as it is; receiveCheck
    // adds the proposed value and attribute before asking.
    return {p,    element, element, descriptorOf(p).elementSize, 0, nullptr, kind, drain.subInstance, nullptr,
            kUserbaseModule, p, AnswerTag::interface};
}

// Keeps the request while its drain is asked; the drain answers within
// the call through userbase_sendResult, which sends the answer.
Refusal askDrain(std::int16_t p, RequestBlock& block, const DrainEvent& event, const Drain& drain,
                 std::uint8_t expectedReply) {
    // All of this state must be set before the drain is called: answerLimit and answerCheck run
    // inside that call, compare pendingRequest and write the answer into requestBuffer.
    ParameterState& s = stateOf(p);
    s.requestBuffer = block.keep();
    s.pendingRequest = event.kind == EventKind::limitQuery ? RequestCode::limit : RequestCode::check;
    s.requestedElement = event.first;
    // Cleared so that the reply to an earlier question can't pass for the answer to this one.
    s.replyKind = 0;
    const Result answer = callDrain(drain, &s.autoAnswer, event);
    // The time for answering ends with the call; an answer that comes later finds no pending
    // request and is refused with noRequestOutstanding.
    s.pendingRequest = kNoRequest;
    // A drain may have answered and still return an error. The answer block then belongs to the
    // sequence already, and dropRequestBuffer finds nothing to free.
    if (kernel::isReportable(answer)) {
        dropRequestBuffer(s);
        return {answer, p};
    }
    // replyKind is set by the answer functions just before they send, so equality means that the
    // block has been handed on as an answer of the right kind.
    if (s.replyKind == expectedReply) {
        return kHandled;
    }
    dropRequestBuffer(s);
    return {UserbaseCode::drainDidNotAnswer, p};
}

// Reads a request that names one screen parameter and finds the receiver
// parameter behind it.
template <typename Request>
Refusal readParameterRequest(RequestBlock& block, Request& r, std::int16_t& p) {
    if (!readRequest(block.address(), r)) {
        return {UserbaseCode::noArgument, kNoParameter};
    }
    // The refusal carries whatever p was found: kNoParameter for a screen number out of range, the
    // real parameter when it is merely not loaded.
    if (const Result failure = requestedParameter(r.screenParameter, p); failure != kernel::kDone) {
        return {failure, p};
    }
    return kHandled;
}

// Refuses parameters that travel one element to a message, then the element number, and only then
// gives the block to askDrain. Until that point each refusal leaves the block with its owner.
Refusal receiveLimit(RequestBlock& block) {
    LimitRequest r{};
    std::int16_t p = kNoParameter;
    if (const Refusal refusal = readParameterRequest(block, r, p); refusal.code != kernel::kDone) {
        return refusal;
    }
    const UserParameterDescriptor& d = descriptorOf(p);
    if (travelsOneToAMessage(d)) {
        return {UserbaseCode::limitForText, p};
    }
    // Elements count from 0, so a parameter with 4 elements accepts 0 to 3.
    if (r.element >= d.elementCount) {
        return {UserbaseCode::rangeOutside, p};
    }
    const Drain drain = stateOf(p).limitDrain;
    return askDrain(p, block, questionEvent(p, EventKind::limitQuery, r.element, drain), drain, EventKind::limitQuery);
}

Refusal receiveCheck(RequestBlock& block) {
    CheckRequest r{};
    std::int16_t p = kNoParameter;
    if (const Refusal refusal = readParameterRequest(block, r, p); refusal.code != kernel::kDone) {
        return refusal;
    }
    const UserParameterDescriptor& d = descriptorOf(p);
    // The size field counts elements for ordinary parameters, hence 1, but is the full element
    // size where one element fills a message. An element of 20 bytes of that sort needs size 20.
    const std::uint16_t expectedSize = travelsOneToAMessage(d) ? d.elementSize : 1;
    // The span is compared with the element size separately, because the conversion below reads a
    // whole element from the block whatever the size field says.
    if (r.size != expectedSize || r.value.size() < d.elementSize) {
        return {UserbaseCode::sizeDoesNotFit, p};
    }
    if (r.element >= d.elementCount) {
        return {UserbaseCode::rangeOutside, p};
    }
    // The value is converted in place, inside the request block. The event then points into that
    // block, which askDrain keeps allocated while the drain looks at the value.
    elementsFromBigEndian(d.valueType, d.elementSize, r.value.data(), r.value.data(), 1);
    const Drain drain = stateOf(p).checkDrain;
    DrainEvent event = questionEvent(p, EventKind::check, r.element, drain);
    event.proposedAttribute = r.attribute;
    event.value = r.value.data();
    return askDrain(p, block, event, drain, EventKind::check);
}

// ---- Transfer ----

// Checks a transfer part against the parameter and the block; answers the
// number of elements it carries.
Result checkTransfer(std::int16_t p, const TransferRequest& r, std::uint16_t& elements) {
    // The checks run before anything is stored, so a refused part leaves the storage, the
    // collected range and the waiting list as they were.
    const UserParameterDescriptor& d = descriptorOf(p);
    if (r.first >= d.elementCount) {
        return UserbaseCode::rangeOutside;
    }
    if (travelsOneToAMessage(d)) {
        if (r.count != d.elementSize) {
            return UserbaseCode::sizeDoesNotFit;
        }
        // For these parameters count is the length of the one element, so it must not be taken for
        // a number of elements. A count of 20 with element size 20 carries 1 element.
        elements = 1;
    } else {
        // No elements would make the range end at first - 1.
        if (r.count == 0 || std::uint32_t{r.first} + r.count > d.elementCount) {
            return UserbaseCode::rangeOutside;
        }
        elements = r.count;
    }
    // The values must all be in the block: never copy past its data.
    if (r.values.size() < std::size_t{elements} * d.elementSize) {
        return UserbaseCode::sizeDoesNotFit;
    }
    // While a limit or check question is open for the parameter, its value may not be changed by a
    // transfer, such as one arriving from within the drain's call.
    if (stateOf(p).pendingRequest != kNoRequest) {
        return UserbaseCode::transferWhileRequest;
    }
    if (!interfaceMayChange(d.reportKind)) {
        return UserbaseCode::notAllowed;
    }
    // Modes in which the drain gives the answer need a parameter whose drain is told of interface
    // changes. With notify digit 0 endTransfer notifies nobody, and the user would wait for an
    // answer that no one sends.
    const bool drainAnswers =
        r.mode == TransferMode::lastAnsweredByDrain || r.mode == TransferMode::partOfDrainAnswered;
    return drainAnswers && interfaceNotifyDigit(d.notifyKind) == 0 ? Result{UserbaseCode::notAllowed}
                                                                    : kernel::kDone;
}

// Relies on checkTransfer having matched first, elements and the length of the values with the
// parameter and the block. It makes no checks of its own.
void storeTransfer(std::int16_t p, const TransferRequest& r, std::uint16_t elements) {
    const UserParameterDescriptor& d = descriptorOf(p);
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        // One attribute serves the whole parameter, so even a part that carries a few elements
        // replaces it for all.
        d.storage[0] = r.attribute;
        break;
    case AttributeKind::PerElement:
        std::fill_n(d.storage + r.first, elements, r.attribute);
        break;
    default:
        break;
    }
    // The attributes lie in front of the values. With 10 attributes, 4-byte elements and first 3,
    // the values go to offset 10 + 4 * 3 = 22.
    std::uint8_t* storage = d.storage + attributeCount(d) + std::size_t{d.elementSize} * r.first;
    elementsFromBigEndian(d.valueType, d.elementSize, r.values.data(), storage, elements);
}

// Tells the value drain of an interface change; a change with answer that
// finds a notification outstanding waits for its end, together with those
// that came before it in the meantime.
Result notifyInterfaceChange(std::int16_t p, Range range, std::uint8_t mode) {
    ParameterState& s = stateOf(p);
    const std::uint32_t digit = interfaceNotifyDigit(descriptorOf(p).notifyKind);
    // A change the drain need not answer goes out even while another notification is outstanding;
    // only one whose answer must be matched to its transfer has to wait.
    if (s.drainState == kDrainIdle || mode != TransferMode::lastAnsweredByDrain) {
        return notifyChange(p, range, AnswerTag::interface, kDrainInterfaceChange, digit);
    }
    // Several held changes share one range: with 2..3 held, a change of 6..7 makes it cover 2..7.
    // The first one sets the range afresh, so nothing is left over from an earlier wait.
    if (s.interfaceChangeMarker == kInterfaceChangeHeld) {
        widen(s.interfaceChange, range);
    } else {
        s.interfaceChangeMarker = kInterfaceChangeHeld;
        s.interfaceChange = range;
    }
    return kernel::kDone;
}

// The last part of a transfer: save and notify the whole range.
Result endTransfer(std::int16_t p, std::uint8_t mode) {
    ParameterState& s = stateOf(p);
    // The range gathered over all parts is taken and cleared before anything can fail, so the next
    // transfer starts with an empty range even if this one isn't saved.
    const Range range = s.transfer;
    s.transfer = kNoRange;
    if (hasArea(p)) {
        // Both ends are included: 2..5 are 4 elements. Saving comes before notifying, and a failed
        // save returns at once, so the drain isn't told of a change that didn't reach non-volatile
        // memory.
        const auto count = static_cast<std::uint16_t>(range.last - range.first + 1);
        if (const Result failure = failureOf(saveChanged(p, range.first, count)); failure != kernel::kDone) {
            return failure;
        }
    }
    if (interfaceNotifyDigit(descriptorOf(p).notifyKind) == 0) {
        return kernel::kDone;
    }
    return failureOf(notifyInterfaceChange(p, range, mode));
}

Result endTransferWithPart(std::int16_t p, std::uint8_t mode) {
    // The other modes mark parts with more to follow. Their values are in storage already and
    // their ranges in s.transfer, so nothing is saved or notified yet.
    const bool last = mode == TransferMode::lastAnsweredByDrain || mode == TransferMode::lastAnsweredAtOnce;
    return last ? endTransfer(p, mode) : kernel::kDone;
}

// Sends the status answer itself, for the one mode that doesn't wait for the drain. It works from
// the copied head and needs no request block.
Refusal answerAtOnce(std::int16_t p, std::uint8_t mode, const AnswerHead& head) {
    if (mode != TransferMode::lastAnsweredAtOnce) {
        return kHandled;
    }
    const Result failure = failureOf(sendStatusAnswer(p, head));
    return {failure, failure == kernel::kDone ? kNoParameter : p};
}

// Keeps the request of a transfer that the value drain answers.
Result keepTransfer(std::int16_t p, RequestBlock& block) {
    // The check comes before block.keep(), so with a full list the request still belongs to
    // RequestBlock and is freed there.
    if (ub.waitingTransferCount == ub.waitingTransfers.size()) {
        return UserbaseCode::noRoomForTransfer;
    }
    // The entry starts as not notified. notifyWaitingTransfers marks it later, and until then
    // answerValueChange passes over it.
    ub.waitingTransfers[ub.waitingTransferCount++] = {p, block.keep(), false};
    return kernel::kDone;
}

// Covers just the entries in use. Taking or adding a transfer changes the count, so a span must be
// fetched anew after that.
std::span<WaitingTransfer> waitingTransfers() {
    return {ub.waitingTransfers.data(), ub.waitingTransferCount};
}

// Takes a transfer off the list; false when it is not there (any more).
bool takeWaitingTransfer(std::intptr_t request) {
    const std::span<WaitingTransfer> waiting = waitingTransfers();
    const auto found = std::find_if(waiting.begin(), waiting.end(),
                                    [request](const WaitingTransfer& w) { return w.request == request; });
    if (found == waiting.end()) {
        return false;
    }
    // The later entries move up by one instead of the last one filling the gap, which keeps the
    // order of arrival that answerValueChange depends on.
    std::copy(found + 1, waiting.end(), found);
    --ub.waitingTransferCount;
    return true;
}

// Steps in order: check, keep the request if the drain is to answer, store, then save and notify
// with the last part. Keeping must come before notifying because the drain may answer within that
// call.
Refusal receiveChange(RequestBlock& block) {
    TransferRequest r{};
    std::int16_t p = kNoParameter;
    if (const Refusal refusal = readParameterRequest(block, r, p); refusal.code != kernel::kDone) {
        return refusal;
    }
    std::uint16_t elements = 0;
    if (const Result failure = checkTransfer(p, r, elements); failure != kernel::kDone) {
        return {failure, p};
    }
    // Head and address are read while the block is still owned here; after keepTransfer
    // block.address() would answer kNoBlock.
    const AnswerHead head = requestHead(block.address());
    const std::intptr_t request = block.address();
    // Done before the values are stored, so a full waiting list refuses the part without changing
    // the parameter. The values in r can still be read afterwards, since the kept block stays
    // allocated.
    if (r.mode == TransferMode::lastAnsweredByDrain) {
        if (const Result failure = keepTransfer(p, block); failure != kernel::kDone) {
            return {failure, p};
        }
    }
    ParameterState& s = stateOf(p);
    // First 4 with 3 elements adds 4..6 to the range. elements is at least 1 after checkTransfer,
    // so the end is never below first.
    widen(s.transfer, {r.first, static_cast<std::uint16_t>(r.first + elements - 1)});
    storeTransfer(p, r, elements);
    if (const Result failure = endTransferWithPart(p, r.mode); failure != kernel::kDone) {
        // A drain that answered within the call has had the request already.
        if (takeWaitingTransfer(request)) {
            freeRequest(request);
        }
        return {failure, p};
    }
    return answerAtOnce(p, r.mode, head);
}

// ---- Get, defaults ----

std::uint32_t installAnswerKind(std::int16_t p) {
    // At start-up the front panel begins in its default menu.
    const bool menu = p == PAR_MENU_SELECTION || p == PAR_GOTO_MENU;
    return menu && ub.systemState == SystemState::startup ? SequenceKind::startupDefaults : SequenceKind::current;
}

// Counts a parameter the interface fetches for the first time at start-up;
// true when it was the last one.
bool countFetched(std::int16_t p) {
    ParameterState& s = stateOf(p);
    // A parameter is counted once: its state leaves kLoaded here, and a second fetch during
    // start-up ends at this test.
    if (ub.systemState != SystemState::startup || s.state != kLoaded ||
        descriptorOf(p).storageClass != StorageClass::Variable) {
        return false;
    }
    s.state = kFetchedAtStartup;
    return --ub.reportedCount == 0;
}

Refusal answerInstall(const InstallRequest& r, bool& lastFetched) {
    // A count of zero or below skips the loop and the request is handled without a reply. At the
    // first failure the loop stops, but replies already passed to sendReply are not taken back.
    for (std::int32_t i = 0; i < r.screenParameterCount; ++i) {
        std::int16_t p = kNoParameter;
        // The sum is capped before it is narrowed: 32767 + 1 stays 32767, where a plain cast would
        // give -32768. mirroredParameter then judges the number.
        const auto screen = static_cast<std::int16_t>(std::min<std::int32_t>(r.firstScreenParameter + i, 0x7FFF));
        if (const Result failure = requestedParameter(screen, p); failure != kernel::kDone) {
            return {failure, p};
        }
        Range range = wholeParameter(p);
        // An element range has a meaning only for a single screen parameter. A request for several
        // gets each of them whole, whatever its element fields say.
        if (r.screenParameterCount == 1 && r.firstElement != kAllElementsOfParameter) {
            if (const Result failure = rangeOf(p, r.firstElement, r.elementCount, range); failure != kernel::kDone) {
                return {failure, p};
            }
        }
        const std::uint32_t kind = installAnswerKind(p);
        // countFetched must stand on the left: with the operands swapped it would no longer be
        // called once lastFetched is true, and a parameter would go uncounted.
        lastFetched = countFetched(p) || lastFetched;
        if (const Result failure = failureOf(sendReply(p, kind, range, kNoBlock)); failure != kernel::kDone) {
            return {failure, p};
        }
    }
    return kHandled;
}

Refusal receiveInstall(RequestBlock& block) {
    InstallRequest r{};
    if (!readRequest(block.address(), r)) {
        return {UserbaseCode::noArgument, kNoParameter};
    }
    // While jobs are pending the whole request is put off, before answerCount and rangeHead are
    // touched, since replies under way may still use them.
    if (ub.pendingHead != kNotListed) {
        return {deferRequest(block), kNoParameter};
    }
    // A negative count becomes 0. Count and head are set before the first reply is sent.
    ub.answerCount = std::max<std::int16_t>(r.screenParameterCount, 0);
    ub.rangeHead = requestHead(block.address());
    bool lastFetched = false;
    if (const Refusal refusal = answerInstall(r, lastFetched); refusal.code != kernel::kDone) {
        return refusal;
    }
    // The replies need only the copied head, so the block goes back before the start-up event is
    // raised.
    block.free();
    if (lastFetched) {
        return {failureOf(raiseSystemEvent(SystemEventBit::startupComplete, AnswerTag::interface)), kNoParameter};
    }
    return kHandled;
}

Refusal receiveDefault(RequestBlock& block) {
    DefaultRequest r{};
    std::int16_t p = kNoParameter;
    if (const Refusal refusal = readParameterRequest(block, r, p); refusal.code != kernel::kDone) {
        return refusal;
    }
    Range range = wholeParameter(p);
    // Without an element range the defaults of the whole parameter are sent; otherwise rangeOf
    // refuses an empty or overlong range.
    if (r.first != kAllElementsOfParameter) {
        if (const Result failure = rangeOf(p, r.first, r.count, range); failure != kernel::kDone) {
            return {failure, p};
        }
    }
    ub.rangeHead = requestHead(block.address());
    const Result sent = failureOf(sendReply(p, SequenceKind::defaults, range, kNoBlock));
    return {sent, p};
}

// ---- Reset and set-default ----

void copyResetData(std::int16_t p) {
    const UserParameterDescriptor& d = descriptorOf(p);
    const ParameterState& s = stateOf(p);
    // Reset attributes are optional: without them the attributes in storage stay as they are and
    // only the values are replaced.
    if (s.attributeCount > 0 && s.resetAttributes != nullptr) {
        std::memcpy(d.storage, s.resetAttributes, s.attributeCount);
    }
    // The values follow the attributes in storage. resetValues must not be null here, which
    // receiveReset ensures by choosing only parameters that have them.
    std::memcpy(d.storage + s.attributeCount, s.resetValues, std::size_t{d.elementSize} * d.elementCount);
}

void copyDefaultData(std::int16_t p) {
    const ParameterState& s = stateOf(p);
    storeData(p, s.defaultAttributes, s.defaultValues, 0, descriptorOf(p).elementCount);
}

// Puts the reset (set-default) data of every parameter concerned into its
// storage and into non-volatile memory, counting those the interface holds.
template <typename Concerned, typename Copy>
Refusal replaceAll(Concerned concerned, Copy copy) {
    ub.answerCount = 0;
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        // Parameters not loaded and constants are passed over before concerned is asked, so copy
        // and save see only loaded parameters that may change.
        if (!isLoaded(p) || descriptorOf(p).storageClass == StorageClass::Constant || !concerned(p)) {
            continue;
        }
        copy(p);
        // Only parameters the interface fetched at start-up count, as it holds no value of the
        // others that would need renewing.
        if (hasScreenParameter(p) && stateOf(p).state == kFetchedAtStartup) {
            ++ub.answerCount;
        }
        if (hasArea(p)) {
            // A failed save ends the loop. Parameters handled before it keep their new data, and
            // receiveReplaceAll then neither sets the pending mark nor raises the event.
            if (const Result failure = saveNonvolatile(p, 0, descriptorOf(p).elementCount); failure != kernel::kDone) {
                return {failure, p};
            }
        }
    }
    return kHandled;
}

template <typename Concerned, typename Copy>
Refusal receiveReplaceAll(RequestBlock& block, std::uint16_t& pending, std::uint16_t eventBit, Concerned concerned,
                          Copy copy) {
    if (ub.pendingHead != kNotListed) {
        return {deferRequest(block), kNoParameter};
    }
    // The head is copied because the block is freed before the event goes out.
    ub.rangeHead = requestHead(block.address());
    if (const Refusal refusal = replaceAll(concerned, copy); refusal.code != kernel::kDone) {
        return refusal;
    }
    block.free();
    // Set once all data has been replaced but before the event is raised, so refusedAsPending
    // already sees the mark if another request arrives from then on.
    pending = 1;
    return {failureOf(raiseSystemEvent(eventBit, AnswerTag::interface)), kNoParameter};
}

Refusal receiveReset(RequestBlock& block) {
    return receiveReplaceAll(
        block, ub.resetPending, SystemEventBit::reset, [](std::int16_t p) { return stateOf(p).resetValues != nullptr; },
        copyResetData);
}

// Only parameters with a non-volatile area are concerned; the others keep their present value.
Refusal receiveSetdef(RequestBlock& block) {
    return receiveReplaceAll(block, ub.setdefPending, SystemEventBit::setDefault, hasArea, copyDefaultData);
}

// ---- Dispatch ----

// A reset or set-default while the last one is still pending is refused
// unless the system is running.
Result refusedAsPending(std::uint8_t code) {
    // The two marks are independent: a pending reset does not hold back a set-default, nor the
    // other way round.
    const bool running = ub.systemState == SystemState::running;
    if (code == RequestCode::reset && ub.resetPending != 0 && !running) {
        return UserbaseCode::resetPending;
    }
    if (code == RequestCode::setDefault && ub.setdefPending != 0 && !running) {
        return UserbaseCode::setdefPending;
    }
    return kernel::kDone;
}

// Picks the handler by request code. Handlers that neither free nor keep the block leave that to
// RequestBlock, as the edit requests do, which need no action at all.
Refusal handle(std::uint8_t code, RequestBlock& block) {
    switch (code) {
    case RequestCode::install:
        return receiveInstall(block);
    case RequestCode::limit:
        return receiveLimit(block);
    case RequestCode::check:
        return receiveCheck(block);
    case RequestCode::transfer:
        return receiveChange(block);
    case RequestCode::defaults:
        return receiveDefault(block);
    case RequestCode::reset:
        return receiveReset(block);
    case RequestCode::setDefault:
        return receiveSetdef(block);
    case RequestCode::editStart:
    case RequestCode::editEnd:
        return kHandled;
    case RequestCode::shutdown:
        block.free();
        return {failureOf(userbase_shutdown(kernel::kWholeModule, kernel::kNoArgument)), kNoParameter};
    case RequestCode::error:
        block.free();
        // The state changes before the event is raised, so whatever the event sets off already
        // finds the system shutting down.
        ub.systemState = SystemState::shuttingDown;
        return {failureOf(raiseSystemEvent(SystemEventBit::error, AnswerTag::interface)), kNoParameter};
    default:
        return {UserbaseCode::unknownRequest, kNoParameter};
    }
}

// ---- Drain answers ----

// The result codes a drain may answer with, one bit per code, by result
// class (0 to 6) and by the kind of event answered: value change, limit
// query, check, any other kind.
constexpr std::uint32_t kAnyCode = 0xFFFFFFFF;
constexpr std::array<std::array<std::uint32_t, 4>, 7> kAllowedCodes{{
    {0x0001, 0x0001, 0x0001, 0x0001},
    {0x00FF, 0x0000, 0x00FF, kAnyCode},
    {0x00FF, 0x0000, 0x00FF, kAnyCode},
    {0x00FF, 0x0000, 0x00FF, kAnyCode},
    {0x0005, 0x0000, 0x000E, 0x000F},
    {0x3FFF, 0x3B00, 0x3BFF, kAnyCode},
    {0x00FF, 0x0021, 0x003F, kAnyCode},
}};

bool isAllowedResult(std::uint8_t kind, std::uint16_t resultClass, std::uint16_t code) {
    // The class comes from the drain and serves as an index below, so it is bounded first.
    if (resultClass >= kAllowedCodes.size()) {
        return false;
    }
    const std::size_t column = kind == EventKind::valueChanged ? 0
                               : kind == EventKind::limitQuery ? 1
                               : kind == EventKind::check      ? 2
                                                               : 3;
    const std::uint32_t allowed = kAllowedCodes[resultClass][column];
    // Bit n stands for code n: 0x000E admits codes 1, 2 and 3 but not 0. kAnyCode is tested apart
    // because it also admits codes of 32 and above, by which a 32-bit value may not be shifted.
    return allowed == kAnyCode || (code < 32 && (allowed >> code & 1u) != 0);
}

// The bytes of one element, big-endian, for an answer message.
std::span<const std::uint8_t> elementOut(std::int16_t p, const std::uint8_t* element,
                                         std::array<std::uint8_t, kLongestElement>& buffer) {
    // The span returned points into the caller's buffer, which must live until the message is
    // written. The copy also leaves the drain's own data in its original byte order.
    const UserParameterDescriptor& d = descriptorOf(p);
    elementsToBigEndian(d.valueType, d.elementSize, element, buffer.data(), 1);
    return {buffer.data(), d.elementSize};
}

AnswerHead answerHeadOf(std::intptr_t request) {
    // Takes over the head of the request, so the answer can be matched to it, and gives it a reply
    // number of its own.
    AnswerHead head = requestHead(request);
    head.replyNumber = nextReplyNumber();
    return head;
}

// Hands the kept request block, now an answer, to the sequence.
Result sendKeptAnswer(std::int16_t p, std::uint32_t kind) {
    ParameterState& s = stateOf(p);
    // The block leaves the parameter before it is sent. Otherwise dropRequestBuffer in askDrain
    // could free a block that the sequence owns by then.
    const std::intptr_t answer = std::exchange(s.requestBuffer, kNoBlock);
    s.pendingRequest = kNoRequest;
    return sendReply(p, kind, {s.requestedElement, s.requestedElement}, answer);
}

Result answerLimit(std::int16_t p, const DrainResult& r, std::uint16_t status) {
    const UserParameterDescriptor& d = descriptorOf(p);
    ParameterState& s = stateOf(p);
    // A refused answer changes nothing: the request stays pending, and the drain can still send a
    // proper one before its call ends.
    if (r.firstData == nullptr || r.secondData == nullptr) {
        return UserbaseCode::dataMissing;
    }
    if (r.dataSize != d.elementSize) {
        return UserbaseCode::dataSizeMismatch;
    }
    if (s.pendingRequest != RequestCode::limit) {
        return UserbaseCode::noRequestOutstanding;
    }
    // Both limits are copied out of the drain's data before the message is written, because the
    // answer overwrites the request block.
    std::array<std::uint8_t, kLongestElement> low{};
    std::array<std::uint8_t, kLongestElement> high{};
    const LimitReply reply{status, d.screenParameter,           codeOf(d.valueType),
                           d.unit, r.flag,                      s.requestedElement,
                           elementOut(p, r.firstData, low),     elementOut(p, r.secondData, high)};
    writeMessage(s.requestBuffer, answerHeadOf(s.requestBuffer), reply);
    // Set before sending, so askDrain counts the question as answered even when the sending fails;
    // that failure goes to the drain as the result of its call.
    s.replyKind = EventKind::limitQuery;
    return sendKeptAnswer(p, SequenceKind::limitAnswer);
}

Result answerCheck(std::int16_t p, const DrainResult& r, std::uint16_t status) {
    const UserParameterDescriptor& d = descriptorOf(p);
    ParameterState& s = stateOf(p);
    if (r.firstData == nullptr) {
        return UserbaseCode::dataMissing;
    }
    // A check is answered with a single value, the one in firstData; a second pointer is refused.
    if (r.secondData != nullptr) {
        return UserbaseCode::argumentNotNone;
    }
    if (r.dataSize != d.elementSize) {
        return UserbaseCode::dataSizeMismatch;
    }
    if (s.pendingRequest != RequestCode::check) {
        return UserbaseCode::noRequestOutstanding;
    }
    // The drain may answer with the very value it was shown, which lies in the request block. The
    // copy keeps it intact while the answer is written over that block.
    std::array<std::uint8_t, kLongestElement> value{};
    const CheckReply reply{status,
                           d.screenParameter,
                           codeOf(d.valueType),
                           d.unit,
                           r.flag,
                           s.requestedElement,
                           travelsOneToAMessage(d) ? d.elementSize : std::uint16_t{1},
                           elementOut(p, r.firstData, value)};
    writeMessage(s.requestBuffer, answerHeadOf(s.requestBuffer), reply);
    s.replyKind = EventKind::check;
    return sendKeptAnswer(p, SequenceKind::checkAnswer);
}

// The drain's answer to a change goes to every transfer whose change went
// out with the notification answered, in the order they came.
Result answerValueChange(std::int16_t p, const DrainResult& r, std::uint16_t status) {
    // An answer to a change carries a status alone, so data pointers or a size are refused before
    // any waiting transfer is touched.
    if (r.firstData != nullptr || r.secondData != nullptr) {
        return UserbaseCode::argumentNotNone;
    }
    if (r.dataSize != 0) {
        return UserbaseCode::dataSizeMismatch;
    }
    Result failure = kernel::kDone;
    for (std::size_t i = 0; i < ub.waitingTransferCount;) {
        // A copy, because taking the transfer off the list moves the later entries into its place.
        const WaitingTransfer waiting = ub.waitingTransfers[i];
        // A transfer not yet marked arrived after the notification now answered; it stays for the
        // answer to its own.
        if (waiting.parameter != p || !waiting.notified) {
            ++i;
            continue;
        }
        // After removal the next entry stands at index i, so i is not advanced: taking entry 1 of
        // 3 brings entry 2 to index 1. The removal also tells receiveChange that the block is no
        // longer its to free.
        takeWaitingTransfer(waiting.request);
        writeMessage(waiting.request, answerHeadOf(waiting.request),
                     StatusReply{status, descriptorOf(p).screenParameter});
        const Result sent = failureOf(sendReply(p, SequenceKind::status, kNoRange, waiting.request));
        // The first failure is remembered, and the remaining transfers still get their answers.
        failure = failure == kernel::kDone ? sent : failure;
    }
    return failure;
}

Result answerOtherKind(const DrainResult& r) {
    if (r.firstData != nullptr || r.secondData != nullptr) {
        return UserbaseCode::argumentNotNone;
    }
    return r.dataSize == 0 ? kernel::kDone : Result{UserbaseCode::dataSizeMismatch};
}

Result sendResult(Instance instance, const DrainResult& r) {
    if (ub.ready != -1) {
        return UserbaseCode::notInitialised;
    }
    if (!isParameter(instance)) {
        return UserbaseCode::badInstance;
    }
    // Cleared as soon as the instance is known to be valid, even if the answer is refused further
    // down. askDrain passes the address of this flag to callDrain.
    stateOf(instance).autoAnswer = 0;
    if (!isLoaded(instance)) {
        return UserbaseCode::notLoaded;
    }
    if (isShuttingDown()) {
        return UserbaseCode::shuttingDown;
    }
    // Tested before the status word is built, so only combinations the table admits reach an
    // answer message.
    if (r.reserved != 0 || !isAllowedResult(r.kind, r.resultClass, r.resultCode)) {
        return UserbaseCode::resultNotAllowed;
    }
    const std::uint16_t status = statusWord(r.resultClass, r.resultCode);
    switch (r.kind) {
    case EventKind::limitQuery:
        return failureOf(answerLimit(instance, r, status));
    case EventKind::check:
        return failureOf(answerCheck(instance, r, status));
    case EventKind::valueChanged:
        return failureOf(answerValueChange(instance, r, status));
    // These kinds expect no result from a drain, so any answer to them is an error.
    case EventKind::condition:
    case EventKind::queueEvent:
        return UserbaseCode::resultForKind;
    default:
        return answerOtherKind(r);
    }
}

}  // namespace

void notifyWaitingTransfers(std::int16_t parameter) {
    // Marks are only ever added here. A transfer that arrives later starts unmarked and so isn't
    // answered by the reply to an earlier notification.
    for (WaitingTransfer& waiting : waitingTransfers()) {
        waiting.notified = waiting.notified || waiting.parameter == parameter;
    }
}

void freeRequest(std::intptr_t request) {
    // A failure to free is only recorded through protocolFailureCode and not returned, so callers
    // carry on as if the block were gone and must not use it again.
    const Result freed = kernel::ram_free(kernel::kWholeModule, request);
    if (kernel::isFailure(freed)) {
        protocolFailureCode(ub.firstReported, freed);
    }
}

}  // namespace userbase_detail

using namespace userbase_detail;

Result userbase_receiveProtocol(Instance instance, Argument argument) {
    // Declared before the RequestBlock, so it is destroyed after it: the block is still freed
    // under the hold.
    UserbaseHold hold;
    if (ub.ready != -1) {
        return kernel::report(UserbaseCode::notInitialised, kProtocolName, instance, argument);
    }
    if (instance != kernel::kSpecialInstance || argument == kernel::kNoArgument) {
        const Result code = instance != kernel::kSpecialInstance ? UserbaseCode::badInstance : UserbaseCode::noArgument;
        return kernel::report(protocolFailureCode(ub.firstReported, code), kProtocolName, instance, argument);
    }
    // From here on every way out frees the block unless a handler has kept it or handed it on.
    RequestBlock block(argument);
    // During shutdown requests are dropped without an error, and the block is freed on return.
    if (isShuttingDown()) {
        return kernel::kDone;
    }
    std::uint8_t code = 0;
    if (!readRequestCode(argument, code)) {
        return kernel::report(protocolFailureCode(ub.firstReported, UserbaseCode::unknownRequest), kProtocolName,
                              instance, argument);
    }
    if (const Result refused = refusedAsPending(code); refused != kernel::kDone) {
        return kernel::report(refused, kProtocolName, instance, argument);
    }
    const Refusal refusal = handle(code, block);
    if (refusal.code == kernel::kDone) {
        return kernel::kDone;
    }
    // Frees the block before the error is reported. If the handler gave it away this does nothing,
    // so a request on a waiting list is not affected.
    block.free();
    return kernel::report(protocolFailureCode(refusal.parameter, refusal.code), kProtocolName, instance, argument);
}

Result userbase_sendResult(Instance instance, Argument argument) {
    UserbaseHold hold;
    if (argument == kernel::kNoArgument) {
        return kernel::report(UserbaseCode::noArgument, kSendResultName, instance, argument);
    }
    const DrainResult& r = kernel::recordAt<const DrainResult>(argument);
    // Answers to system events are accepted as they are: they concern no request or transfer, so
    // none of the checks in sendResult apply.
    if (instance == kSystemEventParameter && isSystemEventKind(r.kind)) {
        return kernel::kDone;
    }
    return kernel::report(sendResult(instance, r), kSendResultName, instance, argument);
}

}  // namespace paramdb
