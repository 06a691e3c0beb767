// The front-panel driver's request queue: requests wait in arrival order
// (the configuration message goes to the head) within a fixed byte budget,
// the link takes them one at a time, and each result goes back as an answer
// call in the block that was reserved for it when the request was queued.

#include <algorithm>
#include <cstddef>
#include <span>

#include "kernel/core/call_message.h"
#include "kernel/drivers/frontpanel_instance.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "platform/board/front_panel/front_panel_link.h"

namespace kernel::frontpanel {
namespace {

namespace link = board::frontpanel_link;
namespace Code = FrontpanelCode;

static_assert(sizeof(FrontpanelAnswerCall) <= kCallArgumentBytes);

// Call these helpers with the queue protected from interrupts where needed; they take no lock
// themselves.
RequestQueue& requests() { return instance.requests; }

// Counts from the head and wraps round: with first at 6 in a ring of 8, n = 3 gives slot 1. An n
// equal to count names the next unused slot. No code here checks count against the ring size, so
// the ring must have a slot for every entry that the byte budget in fits() admits.
RequestEntry& entryAt(std::size_t n) {
    return requests().entries[(requests().first + n) % requests().entries.size()];
}

bool wantsAnswer(const FrontpanelAnswerTarget& target) { return target.module != kNoAnswerModule; }

// Refuses codes outside the message table and messages longer than the
// transfer buffer or than an answer call carries.
Result buildHeader(const FrontpanelRequest& request, MessageHeader& header) {
    const auto lengths = link::messageLengths(request.code, request.payload);
    if (!lengths || lengths->send > kFrontpanelTransferBytes || lengths->answer > kFrontpanelAnswerBytes) {
        return Code::badMessage;
    }
    // A code that isCommand() does not accept must name somebody to answer. The poll is excepted
    // because insertPollAhead() queues it without a target.
    if (!link::isCommand(request.code) && !wantsAnswer(request.target) &&
        request.code != FrontpanelRequestCode::poll) {
        return Code::noAnswerTarget;
    }
    header = {request.code, request.target, lengths->send, lengths->answer, 0, kNoAnswerCarried};
    return kDone;
}

// Only the bytes to send count against the budget; room for the answer comes from the answer pool.
std::uint16_t entryBytes(const MessageHeader& header) {
    return static_cast<std::uint16_t>(kEntryOverheadBytes + header.sendLength);
}

bool fits(const MessageHeader& header) {
    return requests().bytesUsed + entryBytes(header) <= kRequestAreaBytes;
}

void fillEntry(RequestEntry& entry, const MessageHeader& header, const FrontpanelRequest& request) {
    // Assigning the whole entry clears the abort flag and the block link that an earlier request
    // left in this slot. The stored length is the amount that dropHead() and dropLast() give back
    // later.
    entry = RequestEntry{entryBytes(header), AnswerState::noAnswerWanted, false, kEmptyLink, header, request.payload};
    ++requests().count;
    requests().bytesUsed = static_cast<std::uint16_t>(requests().bytesUsed + entry.length);
}

void dropLast() {
    // Count goes down first, so that it is then the index of the entry being dropped: from 3 to 2,
    // and entryAt(2) is the third entry.
    --requests().count;
    requests().bytesUsed = static_cast<std::uint16_t>(requests().bytesUsed - entryAt(requests().count).length);
}

void dropHead() {
    // The length must be read before first moves on, because head() would then name the next
    // entry.
    requests().bytesUsed = static_cast<std::uint16_t>(requests().bytesUsed - head()->length);
    requests().first = (requests().first + 1) % requests().entries.size();
    --requests().count;
}

// Asks for the answer block of an entry; when there is none now, the
// memory recovery calls frontpanel_answerMemoryReady later.
Result requestAnswerBlock(RequestEntry& entry) {
    RamRecoveryRequest request{{kFrontpanelDriver, instance.config.blockValue, 0},
                               {frontpanel_answerMemoryReady, kInstance, kNoArgument, {}}};
    const PoolBinding& pool = instance.config.answerPool;
    const Result result = pool.allocate(pool.pool, argumentOf(&request));
    if (result == kHandedBack) {
        entry.answerBlock = request.request.data;
        entry.answerState = AnswerState::blockHeld;
        return kDone;
    }
    // Waiting counts as success: the entry keeps its place in the queue and takeRequest() holds it
    // back until a block is there.
    if (result == kGoesOnLater) {
        entry.answerState = AnswerState::waitingForMemory;
        return kDone;
    }
    return Code::answerMemoryRefused;
}

std::uint16_t answerByteCount() {
    return instance.current.resultKind == kAnswerCarried ? instance.current.answerLength : std::uint16_t{0};
}

void writeAnswerCall(std::intptr_t data) {
    const MessageHeader& current = instance.current;
    const FrontpanelAnswerTarget& target = current.target;
    MemoryBlock& block = blockOf(data);
    // The sequence number advances only once a post succeeds, so a repeated attempt writes the
    // same number again.
    writeCall(block, instance.answerSequence, CallIdentifier{target.module, target.method}, target.instance,
              FrontpanelAnswerCall{});
    auto& call = recordAt<FrontpanelAnswerCall>(callArgument(data));
    const std::uint16_t count = answerByteCount();
    std::copy_n(instance.transfer.begin(), count, call.bytes.begin());
    // The data argument points at the bytes inside this same block, so the call is valid only
    // while the block stays where it is.
    call.header = {current.status, target.answerWord, static_cast<std::uint8_t>(current.resultKind),
                   count == 0 ? kNoAnswerData : argumentOf(call.bytes.data())};
    block.length = static_cast<std::uint16_t>(kCallArgumentOffset + sizeof(FrontpanelAnswerHeader) + count);
}

}  // namespace

RequestEntry* head() { return requests().count == 0 ? nullptr : &entryAt(0); }

void clearRequests() {
    requests().first = 0;
    requests().count = 0;
    requests().bytesUsed = 0;
}

Result appendRequest(const FrontpanelRequest& request) {
    MessageHeader header{};
    if (const Result failure = buildHeader(request, header); failure != kDone) return failure;
    if (!fits(header)) return Code::requestQueueFull;
    // The free slot has to be picked before fillEntry() raises count.
    RequestEntry& entry = entryAt(requests().count);
    fillEntry(entry, header, request);
    if (!wantsAnswer(header.target)) return kDone;
    const Result answerBlock = requestAnswerBlock(entry);
    // A refusal takes the new entry out again, which leaves count and the byte budget as they were
    // before the call.
    if (answerBlock != kDone) dropLast();
    return answerBlock;
}

// True when queuing the request would leave fewer than kKeptFromBeepsBytes free; leaving exactly
// that many is still allowed. A request that buildHeader() refuses gives false.
bool beepTakesKeptRoom(const FrontpanelRequest& request) {
    MessageHeader header{};
    return buildHeader(request, header) == kDone &&
           requests().bytesUsed + entryBytes(header) + kKeptFromBeepsBytes > kRequestAreaBytes;
}

namespace {

// A request that wants no answer, ahead of everything queued.
Result insertAtHead(const FrontpanelRequest& request) {
    MessageHeader header{};
    if (const Result failure = buildHeader(request, header); failure != kDone) return failure;
    if (wantsAnswer(header.target)) return Code::notAtHead;
    if (!fits(header)) return Code::requestQueueFull;
    // Adding the size less one steps back without going below zero: in a ring of 8, first goes
    // from 0 to 7. Entries already queued stay in their slots and only their distance from the
    // head grows.
    requests().first = (requests().first + requests().entries.size() - 1) % requests().entries.size();
    fillEntry(entryAt(0), header, request);
    return kDone;
}

}  // namespace

// The configuration message, ahead of everything queued.
Result insertConfiguration() {
    // Must not run between takeRequest() and deliverResult(): the request under way is still the
    // head, and deliverResult() would drop the new entry in its place.
    const FrontpanelConfig& config = instance.config;
    const auto& bytes = config.controllerConfiguration;
    const auto& knob = config.knobs[0].controllerBytes;
    FrontpanelRequest request{FrontpanelRequestCode::configuration, kNoFrontpanelAnswer, {}};
    // Not a plain copy of the configured bytes: after bytes 0 to 2 come bytes 5, 4 and 3 in
    // falling order, and the two knob bytes stand at either end.
    const std::array<std::uint8_t, 8> payload{knob[0],  bytes[0], bytes[1], bytes[2],
                                              bytes[5], bytes[4], bytes[3], knob[1]};
    std::copy(payload.begin(), payload.end(), request.payload.begin());
    return insertAtHead(request);
}

// A poll goes ahead of a request that waits for its answer block, so that
// the controller's keys keep coming while memory is short.
Result insertPollAhead() {
    const RequestEntry* first = head();
    // A waiting head has not been taken by the link, so inserting before it disturbs no transfer.
    // The poll itself wants no answer, so while it is the head a further call adds no second one.
    if (first == nullptr || first->answerState != AnswerState::waitingForMemory) return kDone;
    return insertAtHead(FrontpanelRequest{FrontpanelRequestCode::poll, kNoFrontpanelAnswer, {}});
}

bool takeRequest() {
    const RequestEntry* entry = head();
    if (entry == nullptr || entry->aborted || entry->answerState == AnswerState::waitingForMemory) return false;
    // The entry is copied, not removed. It stays the head until deliverResult() drops it, and its
    // payload remains intact while the transfer buffer is reused for the answer.
    instance.current = entry->header;
    instance.transfer = entry->payload;
    instance.byteCount = entry->header.sendLength;
    instance.position = 0;
    instance.answerTimeout = instance.config.answerTimeout;
    return true;
}

// Without the controller: zeros, or the emulation bytes for message 257.
void answerLocally() {
    std::fill(instance.transfer.begin(), instance.transfer.end(), std::uint8_t{0});
    if (instance.current.code == FrontpanelRequestCode::emulated) {
        // An emulation answer shorter than the expected length leaves zeros behind it.
        const std::size_t count =
            std::min<std::size_t>(instance.current.answerLength, instance.emulation.answer.size());
        std::copy_n(instance.emulation.answer.begin(), count, instance.transfer.begin());
    }
    instance.current.status = 0;
    instance.current.resultKind = kAnswerCarried;
}

Result deliverResult(bool& done) {
    done = false;
    instance.answerTimeout = 0;
    // The queue must not be empty here. With done false and kDone returned, the answer queue was
    // full; entry and block are kept so that the caller can try again.
    RequestEntry& entry = *head();
    if (entry.answerState == AnswerState::noAnswerWanted) {
        if (isFailure(static_cast<Result>(instance.current.status))) {
            instance.lastError = static_cast<Result>(instance.current.status);
        }
        dropHead();
        done = true;
        return kDone;
    }
    writeAnswerCall(entry.answerBlock);
    kernel::QueueEntry queued = entry.answerBlock;
    const QueueBinding& queue = instance.config.answerQueue;
    const Result posted = queue.post(queue.queue, argumentOf(&queued));
    if (posted == QueueCode::full) return kDone;
    if (isFailure(posted)) return posted;
    ++instance.answerSequence;
    dropHead();
    done = true;
    return kDone;
}

void markAllAborted() {
    // Only sets flags: the entries keep their place and their bytes, and takeRequest() returns
    // false while such an entry is the head.
    for (std::size_t n = 0; n < requests().count; ++n) entryAt(n).aborted = true;
}

void makeHeadCurrent(std::uint16_t status, std::uint16_t resultKind) {
    // Lets deliverResult() answer the head with a given status without a transfer. The queue must
    // not be empty.
    instance.current = head()->header;
    instance.current.status = status;
    instance.current.resultKind = resultKind;
}

}  // namespace kernel::frontpanel

namespace kernel {

Result frontpanel_answerMemoryReady(Instance, Argument) {
    using namespace frontpanel;
    // The lock covers the search, the new allocation and the link's step, so that the queue cannot
    // change between them.
    InterruptLockHold hold;
    for (std::size_t n = 0; n < instance.requests.count; ++n) {
        // The call brings no block with it; the first waiting entry asks the pool again and may be
        // told to wait once more, in which case the link is not started. One call serves one
        // entry.
        RequestEntry& entry = entryAt(n);
        if (entry.answerState != AnswerState::waitingForMemory) continue;
        if (const Result failure = requestAnswerBlock(entry); failure != kDone) return failure;
        return entry.answerState == AnswerState::blockHeld ? runLink(Event::answerMemory) : kDone;
    }
    return kDone;
}

}  // namespace kernel
