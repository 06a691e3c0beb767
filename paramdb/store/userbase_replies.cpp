// Userbase: the messages to the front-panel interface. One outgoing
// sequence builds the messages of a job one memory block at a time and posts
// them to queue 2; long ranges are cut into as many messages as needed.
// While the sequence waits for memory (or, in the framework process, for
// room in queue 2) further jobs wait per parameter on a pending list and
// are worked off when it goes on. System errors go the same way; the first
// fatal one ends the user interface.

#include <algorithm>
#include <cstring>

#include "kernel/core/agency.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "paramdb/store/element_byte_order.h"
#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

namespace {

// Sends values, answers, frame marks and system errors as messages, through one state machine kept
// in ub.sequence. The send functions start it when it is idle and otherwise record the job in the
// parameter's ReplyJobs. workProtocolSeq then takes a block, lets buildMessage fill it and posts
// it, while the builders change the sequence's kind until it is done. After that continuePending
// takes listed jobs by urgency and, once the list is empty, deferred requests. The state lives in
// ub, so the two entry points at the end hold UserbaseHold, and initReplies and installReplies
// must have run before.
constexpr Instance kReplyPool = 6;
constexpr Instance kReplyQueue = 2;
constexpr kernel::OperationName kSequenceName{kUserbaseSource, "Userbase - WorkProtocolSeq"};
constexpr const char* kProtocolLabel = "Userbase";
constexpr Instance kSystemErrorInstance = kernel::kWholeModule;

ProtocolSequence& sequence() { return ub.sequence; }

// Decides how postMessage treats a full queue: the process compared here is the one that empties
// it.
bool inFrameworkProcess() { return ose::current_process() == ub.frameworkProcess; }

// ---- Building messages ----

struct Source {
    // Either pointer may be null. attributeAt then answers 0, and elementBytes sends zeros for
    // missing values.
    const std::uint8_t* attributes;
    const std::uint8_t* values;
};

// Picks the value set by job kind, so a set-default answer reads the defaults and a reset answer
// the reset values. Kinds not named here, writes included, read the current values.
Source sourceOf(std::int16_t p, std::uint32_t kind) {
    const ParameterState& s = stateOf(p);
    switch (kind) {
    case SequenceKind::defaults:
    case SequenceKind::startupDefaults:
    case SequenceKind::setDefaultValues:
        return {s.defaultAttributes, s.defaultValues};
    case SequenceKind::resetValues:
        return {s.resetAttributes, s.resetValues};
    default:
        return {s.attributes, s.values};
    }
}

// A parameter with one attribute for the whole reads byte 0 whatever the element; one with an
// attribute per element is indexed by it, so the element must lie within the parameter.
std::uint8_t attributeAt(std::int16_t p, const Source& source, std::uint32_t element) {
    if (source.values == nullptr || source.attributes == nullptr) {
        return 0;
    }
    switch (descriptorOf(p).attributeKind) {
    case AttributeKind::Whole:
        return source.attributes[0];
    case AttributeKind::PerElement:
        return source.attributes[element];
    default:
        return 0;
    }
}

// As many elements from the current one as fit a message, ending before an
// element whose attribute byte differs.
std::uint16_t elementsInMessage(std::int16_t p, const Source& source, std::uint16_t overhead) {
    const UserParameterDescriptor& d = descriptorOf(p);
    const ProtocolSequence& seq = sequence();
    // Such a parameter sends one element per message; countField then puts the element size in the
    // count field instead of a number of elements.
    if (travelsOneToAMessage(d)) {
        return 1;
    }
    // Computed in 32 bits: a range from 0 to 65535 has 65536 elements, which 16 bits would turn
    // into 0.
    const std::uint32_t remaining = std::uint32_t{seq.last} - seq.current + 1;
    // The division rounds down to whole elements. With a maximum length of 271 and 2-byte
    // elements, a write takes (271 - 13) / 2 = 129 elements and a result (271 - 17) / 2 = 127.
    auto n = static_cast<std::uint16_t>(
        std::min<std::uint32_t>((ub.maximumMessageLength - overhead) / d.elementSize, remaining));
    // A message has a single attribute field, so its elements must share one attribute. With
    // attributes 5, 5, 7 from the current element on, this returns 2 and the next message starts
    // at the 7.
    if (d.attributeKind == AttributeKind::PerElement) {
        const std::uint8_t attribute = attributeAt(p, source, seq.current);
        for (std::uint16_t k = 1; k < n; ++k) {
            if (attributeAt(p, source, seq.current + k) != attribute) {
                return k;
            }
        }
    }
    return n;
}

using ElementBuffer = std::array<std::uint8_t, kernel::kCallArgumentBytes>;

// Converts n elements from the sequence's current position into the caller's buffer. The returned
// span points into that buffer, which must therefore live until writeMessage has run, and the
// position must not have been advanced yet.
std::span<const std::uint8_t> elementBytes(std::int16_t p, const Source& source, std::uint16_t n,
                                           ElementBuffer& buffer) {
    const UserParameterDescriptor& d = descriptorOf(p);
    const std::size_t bytes = std::size_t{d.elementSize} * n;
    if (source.values != nullptr) {
        elementsToBigEndian(d.valueType, d.elementSize, source.values + std::size_t{d.elementSize} * sequence().current,
                            buffer.data(), n);
    } else {
        // Defaults may be sent without stored values; the receiver then gets zero bytes of the
        // right length.
        std::fill_n(buffer.data(), bytes, std::uint8_t{0});
    }
    return {buffer.data(), bytes};
}

std::uint16_t countField(const UserParameterDescriptor& d, std::uint16_t n) {
    return travelsOneToAMessage(d) ? d.elementSize : n;
}

// Moves the sequence past n elements; true when that was the last message.
bool advance(std::uint16_t n) {
    ProtocolSequence& seq = sequence();
    // The comparison uses the 32-bit sum. With last at 65535 the stored position wraps to 0, but
    // 65536 is still greater than last, so the job ends. For 0 to 299 in steps of 129 the sums are
    // 129, 258 and, after the remaining 42, 300, which ends it.
    const std::uint32_t next = std::uint32_t{seq.current} + n;
    seq.current = static_cast<std::uint16_t>(next);
    return next > seq.last;
}

// Each call uses up a reply number, so the builders call it once per message.
AnswerHead headFor(std::uint8_t method, Instance instance) {
    return {nextReplyNumber(), {kParameterModule, method}, instance};
}

// Builds one message of a write job and picks the state that follows. A write and show that fits
// one message goes out as a single call; a longer one goes out as plain writes and leaves the kind
// at show. 300 elements of 16 bits thus give writes of 129, 129 and 42 elements, then a show of
// all 300.
Result buildWrite() {
    ProtocolSequence& seq = sequence();
    const std::int16_t p = seq.parameter;
    const UserParameterDescriptor& d = descriptorOf(p);
    const Source source = sourceOf(p, SequenceKind::current);
    // Must be read before advance moves the position; together with advance answering true it
    // means that the whole job fits this message.
    const bool firstOfJob = seq.current == seq.first;
    const std::uint16_t n = elementsInMessage(p, source, kWriteOverhead);
    ElementBuffer buffer{};
    // The attribute and bytes are taken at the current position, so the report has to be complete
    // before advance is called.
    const ValueReport report{codeOf(d.valueType), d.unit,          attributeAt(p, source, seq.current),
                             seq.current,         countField(d, n), elementBytes(p, source, n, buffer)};
    std::uint8_t method = ParameterMethod::write;
    if (advance(n)) {
        if (seq.kind == SequenceKind::writeAndShow && firstOfJob) {
            method = ParameterMethod::writeAndShow;
            seq.kind = SequenceKind::done;
        } else {
            seq.kind = seq.kind == SequenceKind::writeAndShow ? SequenceKind::show : SequenceKind::done;
        }
    }
    writeMessage(seq.message, headFor(method, d.screenParameter), report);
    return kernel::kDone;
}

Result buildShow() {
    ProtocolSequence& seq = sequence();
    // Uses first, not current: after a long write the current position already lies behind the
    // range.
    const ShowReport show{seq.first, static_cast<std::uint16_t>(seq.last - seq.first + 1)};
    seq.kind = SequenceKind::done;
    writeMessage(seq.message, headFor(ParameterMethod::show, descriptorOf(seq.parameter).screenParameter), show);
    return kernel::kDone;
}

// The flags and screen parameter of the last result of a job.
void endResults(ResultReply& result, std::uint32_t kind) {
    // ub.answerCount holds the answers still to be finished for a request. It goes down once per
    // finished job, not per message, so the earlier messages of a long range keep kMoreFollow.
    // With a count of 3 the final messages of three jobs carry flags 1, 1 and 0.
    const bool resetOrSetDefault = kind == SequenceKind::resetValues || kind == SequenceKind::setDefaultValues;
    if (kind == SequenceKind::defaults) {
        result.flags = 0;
    } else if (resetOrSetDefault && ub.answerCount == 0) {
        // The end mark, sent when no parameter had to be answered.
        result.flags = 0;
        result.screenParameter = kNoScreenParameter;
    } else {
        if (ub.answerCount > 0) {
            --ub.answerCount;
        }
        if (ub.answerCount == 0) {
            // Reached as well when the count was 0 from the start, so a lone answer is marked as
            // the last.
            result.flags = 0;
        }
    }
}

Result buildResult() {
    ProtocolSequence& seq = sequence();
    const std::int16_t p = seq.parameter;
    const UserParameterDescriptor& d = descriptorOf(p);
    const Source source = sourceOf(p, seq.kind);
    // Current and reset values must exist, otherwise the job fails. The default kinds go on
    // without values and send zeros.
    const bool needsValues = seq.kind == SequenceKind::current || seq.kind == SequenceKind::resetValues;
    if (needsValues && source.values == nullptr) {
        return UserbaseCode::noArgument;
    }
    const std::uint16_t n = elementsInMessage(p, source, kResultOverhead);
    ElementBuffer buffer{};
    // Starts out as a message with more to follow; endResults clears the flag or turns the message
    // into an end mark when this is the last one of the job.
    ResultReply result{kMoreFollow, d.screenParameter, codeOf(d.valueType),
                       d.unit,      attributeAt(p, source, seq.current),
                       seq.current, countField(d, n),    elementBytes(p, source, n, buffer)};
    if (advance(n)) {
        endResults(result, seq.kind);
        seq.kind = SequenceKind::done;
    }
    // The answer repeats the call and instance of the requester saved in the sequence, with a
    // fresh reply number in place of the request's own.
    writeMessage(seq.message, {nextReplyNumber(), seq.head.call, seq.head.instance}, result);
    return kernel::kDone;
}

Result buildStatus() {
    ProtocolSequence& seq = sequence();
    seq.kind = SequenceKind::done;
    // A status of 0 has class 0 and code 0, so this path reports only a drain without a failure;
    // other results arrive as prepared messages.
    writeMessage(seq.message, {nextReplyNumber(), seq.head.call, seq.head.instance},
                 StatusReply{0, descriptorOf(seq.parameter).screenParameter});
    return kernel::kDone;
}

// Sends ub.currentError, which must stay unchanged from the start of the sequence until here, even
// across a wait for memory. That is why it is filled only while the sequence is idle.
Result buildSystemError() {
    ProtocolSequence& seq = sequence();
    seq.kind = SequenceKind::done;
    writeMessage(seq.message, headFor(ParameterMethod::systemError, kSystemErrorInstance), ub.currentError);
    return kernel::kDone;
}

Result buildFrameMark() {
    ProtocolSequence& seq = sequence();
    const std::uint16_t mark = seq.kind == SequenceKind::frameBegin ? kFrameBegin : kFrameEnd;
    seq.kind = SequenceKind::done;
    writeFrameMark(seq.message, headFor(ParameterMethod::measureFrame, descriptorOf(seq.parameter).screenParameter),
                   mark);
    return kernel::kDone;
}

// Runs one step of the job by its kind. The builder sets the kind for the next step, and done
// tells workProtocolSeq to stop. seq.message must already hold a block, since the builders write
// straight into it.
Result buildMessage() {
    switch (sequence().kind) {
    case SequenceKind::write:
    case SequenceKind::writeAndShow:
        return buildWrite();
    case SequenceKind::show:
        return buildShow();
    case SequenceKind::defaults:
    case SequenceKind::current:
    case SequenceKind::startupDefaults:
    case SequenceKind::resetValues:
    case SequenceKind::setDefaultValues:
        return buildResult();
    case SequenceKind::status:
        return buildStatus();
    case SequenceKind::fatalError:
    case SequenceKind::nonFatalError:
        return buildSystemError();
    case SequenceKind::frameBegin:
    case SequenceKind::frameEnd:
        return buildFrameMark();
    default:
        return UserbaseCode::badSequenceKind;
    }
}

// ---- Running the sequence ----

// The sequence waits for a block or for room in queue 2 and tries again at
// the next timer tick, in the framework process. (A recovery call
// registered with Ram would need a dispatcher association being served,
// which the receiver's event-loop process never has.)
Result retryAtNextTick(std::uint32_t step) {
    // The step saved here decides how the sequence resumes: kStepWaitMemory takes a block and
    // builds, kStepPost posts the message already built. The waits flag and the parameter passed
    // as instance are what checkRecover compares when the timer calls userbase_recover.
    ProtocolSequence& seq = sequence();
    seq.step = step;
    seq.waits = true;
    kernel::AgencyTimerRequest retry{1, kernel::TimerKind::singleCall, userbase_recover, seq.parameter,
                                     kernel::kNoArgument};
    const Result armed = kernel::agency_setTime(kernel::kTimerList, kernel::argumentOf(&retry));
    // If the timer cannot be set, nothing would wake the sequence again, so the failure goes back
    // and the caller abandons the job.
    return kernel::isFailure(armed) ? armed : kernel::kGoesOnLater;
}

// Posts the current message. The framework process empties queue 2 and so
// may never wait for room in it: a full queue there makes the sequence wait
// for the next tick instead. Another process waits, leaving the store open
// to the framework process meanwhile.
Result postMessage() {
    kernel::QueueEntry entry = sequence().message;
    if (inFrameworkProcess()) {
        const Result posted = kernel::queue_post(kReplyQueue, kernel::argumentOf(&entry));
        return posted == kernel::QueueCode::full ? retryAtNextTick(kStepPost) : posted;
    }
    // The entry was copied before the gap opens. The sequence still names its parameter during the
    // gap, so sequenceIdle is false and jobs arriving meanwhile are queued instead of overwriting
    // it.
    UserbaseGap gap;
    return kernel::queue_postOrWait(kReplyQueue, kernel::argumentOf(&entry));
}

// Clearing the parameter is what makes sequenceIdle true. A block still held is not freed here: it
// has either been posted or been freed by abandonSequence.
void endSequence() {
    ProtocolSequence& seq = sequence();
    seq.parameter = kNoParameter;
    seq.kind = SequenceKind::done;
    seq.step = kStepBuild;
    seq.message = kNoBlock;
    seq.waits = false;
}

// A message that cannot be built or posted is dropped with its job.
Result abandonSequence(Result failure) {
    // The parameter is read first because endSequence clears it and the report needs it. A block
    // not yet posted still belongs to the sequence and is freed, a kept request block included.
    const std::int16_t p = sequence().parameter;
    if (sequence().message != kNoBlock) {
        kernel::ram_free(kernel::kWholeModule, sequence().message);
    }
    endSequence();
    return kernel::report(failure, kSequenceName, p, kernel::kNoArgument);
}

// Three outcomes matter to the caller: kHandedBack with the block in seq.message, kGoesOnLater
// when the pool is empty and a retry is set, and anything else as a failure.
Result takeBlock() {
    ProtocolSequence& seq = sequence();
    kernel::RamRequest request{kUserbaseModule, seq.parameter, 0};
    const Result taken = kernel::ram_alloc(kReplyPool, kernel::argumentOf(&request));
    if (taken == kernel::RamCode::noBlock) {
        return retryAtNextTick(kStepWaitMemory);
    }
    if (taken == kernel::kHandedBack) {
        seq.message = request.data;
    }
    return taken;
}

Result continuePending();

// Runs the sequence until it is idle or waits.
Result workProtocolSeq() {
    ProtocolSequence& seq = sequence();
    for (;;) {
        // With kStepPost the message is already complete, either from before a full queue or
        // prepared in a request block. Building again would take a second block and advance the
        // range twice.
        if (seq.step != kStepPost) {
            const Result taken = takeBlock();
            if (taken == kernel::kGoesOnLater) {
                // Waiting counts as success for the caller; the job stays in ub.sequence and goes
                // on in userbase_recover.
                return kernel::kDone;
            }
            if (taken != kernel::kHandedBack) {
                return abandonSequence(kernel::isFailure(taken) ? taken : Result{UserbaseCode::badSequenceKind});
            }
            if (const Result failure = buildMessage(); failure != kernel::kDone) {
                return abandonSequence(failure);
            }
        }
        const Result posted = postMessage();
        if (posted == kernel::kGoesOnLater) {
            return kernel::kDone;
        }
        if (posted != kernel::kDone) {
            return abandonSequence(posted);
        }
        // Once posted, the block no longer belongs to the sequence. Forgetting it here keeps a
        // later abandonSequence from freeing it, and the step goes back to building.
        seq.step = kStepBuild;
        seq.message = kNoBlock;
        if (seq.kind == SequenceKind::done) {
            // The sequence must be idle before the list is worked, because workPending refuses to
            // start a job otherwise.
            endSequence();
            return ub.pendingHead != kNotListed ? continuePending() : kernel::kDone;
        }
    }
}

// Overwrites the whole sequence, so it may be called only while it is idle. The range is inclusive
// at both ends, and the current position starts at its first element.
Result startSequence(std::int16_t p, std::uint32_t kind, Range range, const AnswerHead& head) {
    ub.sequence = {p, kind, kStepBuild, kNoBlock, range.first, range.first, range.last, head, false};
    return workProtocolSeq();
}

// Posts a message prepared in a kept request block.
Result startPrepared(std::int16_t p, std::intptr_t message) {
    // Starting at kStepPost with kind done makes workProtocolSeq skip the builders, post this one
    // block and end.
    ub.sequence = {p, SequenceKind::done, kStepPost, message, 0, 0, 0, kNoRequester, false};
    return workProtocolSeq();
}

// ---- The pending list ----

std::int16_t nextListed(std::int16_t p) {
    const std::int16_t link = stateOf(p).link;
    return link == kLastListed ? kNotListed : link;
}

// Appends at the tail. A parameter has one link and so can stand in the list once; further jobs
// are merged into its ReplyJobs.
Result listParameter(std::int16_t p) {
    if (isListed(p)) {
        return UserbaseCode::alreadyListed;
    }
    if (ub.pendingHead == kNotListed) {
        ub.pendingHead = p;
    } else {
        stateOf(ub.pendingTail).link = p;
    }
    ub.pendingTail = p;
    stateOf(p).link = kLastListed;
    return kernel::kDone;
}

// The parameter must be in the list, since the walk ends only on reaching it. Removing 9 from 4,
// 7, 9 finds 7 before it and nothing after, so 7 gets kLastListed and becomes the tail. Removing
// the sole entry leaves head and tail at kNotListed.
void unlist(std::int16_t p) {
    std::int16_t previous = kNotListed;
    for (std::int16_t q = ub.pendingHead; q != p; q = nextListed(q)) {
        previous = q;
    }
    const std::int16_t after = nextListed(p);
    if (previous == kNotListed) {
        ub.pendingHead = after;
    } else {
        stateOf(previous).link = after == kNotListed ? kLastListed : after;
    }
    if (ub.pendingTail == p) {
        ub.pendingTail = previous;
    }
    stateOf(p).link = kNotListed;
}

// Takes an unlisted parameter; kNotListed as previous means the head. It inherits the link of its
// predecessor, so behind the last entry it gets kLastListed and becomes the tail.
void insertBehind(std::int16_t previous, std::int16_t p) {
    if (previous == kNotListed) {
        stateOf(p).link = ub.pendingHead == kNotListed ? kLastListed : ub.pendingHead;
        ub.pendingHead = p;
    } else {
        stateOf(p).link = stateOf(previous).link;
        stateOf(previous).link = p;
    }
    if (stateOf(p).link == kLastListed) {
        ub.pendingTail = p;
    }
}

bool hasSystemErrorWaiting(std::int16_t p) {
    const ReplyJobs& jobs = stateOf(p).jobs;
    return jobs.fatalError != 0 || jobs.nonFatalCount > 0;
}

// Follows the list itself instead of trusting the link as isListed does, which guarantees that the
// walk in unlist ends.
bool isInList(std::int16_t p) {
    for (std::int16_t q = ub.pendingHead; q != kNotListed; q = nextListed(q)) {
        if (q == p) {
            return true;
        }
    }
    return false;
}

// A parameter with a system error moves to the head of the list, behind
// the parameters at the head that have errors waiting when the head has a
// fatal one and it has not.
Result promoteParameter(std::int16_t p) {
    if (!isInList(p)) {
        return UserbaseCode::notInPendingList;
    }
    unlist(p);
    std::int16_t previous = kNotListed;
    // Read after unlist, because the parameter may itself have been the head. With 3 (fatal), 5
    // (non-fatal) and 8 (no error) listed, a non-fatal error of 9 gives 3, 5, 9, 8; a fatal error
    // of 9 puts it first.
    const std::int16_t head = ub.pendingHead;
    if (head != kNotListed && stateOf(head).jobs.fatalError != 0 && stateOf(p).jobs.fatalError == 0) {
        for (std::int16_t q = head; q != kNotListed && hasSystemErrorWaiting(q); q = nextListed(q)) {
            previous = q;
        }
    }
    insertBehind(previous, p);
    return kernel::kDone;
}

// The jobs that a parameter entering the list must not carry over.
void clearOldJobs(std::int16_t p) {
    ReplyJobs& jobs = stateOf(p).jobs;
    jobs.report = 0;
    jobs.showCount = 0;
    jobs.statusCount = 0;
    jobs.resultKind = 0;
    jobs.fatalError = 0;
}

bool sameRange(Range a, Range b) { return a.first == b.first && a.last == b.last; }

// Merges a report into the waiting ones. jobs.report is 0 for none, 1 for a write, and 2 for a
// write and show in one message, which needs equal ranges. A write and show of 0 to 9 gives 2; a
// write of 10 to 12 after it widens only the report range, so the value falls to 1 and the show
// goes out separately.
Result queueReport(std::int16_t p, std::uint32_t kind, Range range) {
    const bool listed = isListed(p);
    if (!listed) {
        clearOldJobs(p);
    }
    ReplyJobs& jobs = stateOf(p).jobs;
    const bool hadReport = jobs.report != 0;
    if (kind != SequenceKind::show) {
        if (hadReport) {
            widen(jobs.reportRange, range);
        } else {
            jobs.reportRange = range;
        }
    }
    if (kind != SequenceKind::write) {
        if (jobs.showCount == 0) {
            jobs.showRange = range;
            jobs.showCount = 1;
        } else {
            widen(jobs.showRange, range);
            // Only parameters with this report kind count each waiting show; for others, several
            // shows shrink to one over the widened range.
            if (descriptorOf(p).reportKind % 3 == 2) {
                ++jobs.showCount;
            }
        }
    }
    // The choice comes after both ranges are updated, because it compares them in their final
    // form.
    if (!hadReport && kind != SequenceKind::show) {
        const bool together = kind == SequenceKind::writeAndShow && sameRange(jobs.showRange, jobs.reportRange);
        jobs.report = together ? 2 : 1;
    } else if (jobs.report == 2 && !sameRange(jobs.showRange, jobs.reportRange)) {
        jobs.report = 1;
    }
    return listed ? kernel::kDone : listParameter(p);
}

// The reply number is left out, so two requests from the same place count as one requester.
bool sameRequester(const AnswerHead& a, const AnswerHead& b) { return a.call == b.call && a.instance == b.instance; }

// An answer with no room to wait is refused; a kept request it was built
// in goes back.
Result holdAnswer(const HeldAnswer& answer) {
    // The answers stand in order of arrival, which takeHeldAnswer relies on to find the oldest.
    if (ub.heldCount == ub.heldAnswers.size()) {
        if (answer.message != kNoBlock) {
            freeRequest(answer.message);
        }
        return UserbaseCode::noRoomForAnswer;
    }
    ub.heldAnswers[ub.heldCount++] = answer;
    return kernel::kDone;
}

// A parameter has room for one result job; a second is held until takeResultJob empties that
// place. Holding happens only while the parameter is listed, so there is a job whose removal will
// bring the held answer forward.
Result queueReply(std::int16_t p, std::uint32_t kind, Range range, std::intptr_t message) {
    const bool listed = isListed(p);
    ReplyJobs& jobs = stateOf(p).jobs;
    if (listed && jobs.resultKind != 0) {
        return holdAnswer({false, p, kind, range, message, ub.rangeHead});
    }
    if (!listed) {
        clearOldJobs(p);
    }
    jobs.resultKind = kind;
    jobs.resultRange = range;
    jobs.resultMessage = message;
    // Copied now because ub.rangeHead is shared and may name another requester by the time the
    // answer is sent.
    jobs.resultHead = ub.rangeHead;
    return listed ? kernel::kDone : listParameter(p);
}

Result queueStatusAnswer(std::int16_t p, const AnswerHead& head) {
    const bool listed = isListed(p);
    if (!listed) {
        clearOldJobs(p);
    }
    ReplyJobs& jobs = stateOf(p).jobs;
    // Answers to the same requester are only counted, as they are identical; one for another
    // requester needs its own head and is held. For an unlisted parameter the count has just been
    // cleared, so nothing is held without a job to wait behind.
    if (jobs.statusCount != 0 && !sameRequester(jobs.statusHead, head)) {
        return holdAnswer({true, p, SequenceKind::status, kNoRange, kNoBlock, head});
    }
    if (jobs.statusCount++ == 0) {
        jobs.statusHead = head;
    }
    return listed ? kernel::kDone : listParameter(p);
}

Result queueFrame(std::int16_t p, std::uint32_t kind) {
    ReplyJobs& jobs = stateOf(p).jobs;
    if (kind == SequenceKind::frameBegin && jobs.frameEnd != 0) {
        // A begin cancels an end still waiting, so neither is sent and the frame simply stays open
        // for the interface. This can leave a listed parameter without jobs, which workPending
        // takes off the list.
        jobs.frameEnd = 0;
    } else if (kind == SequenceKind::frameBegin) {
        jobs.frameBegin = kind;
    } else {
        jobs.frameEnd = kind;
    }
    return isListed(p) ? kernel::kDone : listParameter(p);
}

void copyText(char* to, std::size_t room, const char* from) {
    // Zeroing the whole field and copying at most room - 1 characters keeps the text terminated; a
    // longer one is cut and a null pointer gives an empty text.
    std::memset(to, 0, room);
    if (from != nullptr) {
        std::strncpy(to, from, room - 1);
    }
}

// The texts are copied into the entry, so it can wait in ub after the record's own strings are
// gone. An extra value of -1 becomes 0xFFFFFFFF.
SystemErrorEntry entryOf(const kernel::ErrorRecord& record, std::uint16_t severity) {
    SystemErrorEntry entry{};
    entry.severity = severity;
    entry.code = record.code;
    copyText(entry.source.data(), entry.source.size(), record.source);
    entry.line = record.line;
    copyText(entry.label.data(), entry.label.size(), record.label);
    entry.instance = record.instance;
    entry.extra = static_cast<std::uint32_t>(record.extra);
    return entry;
}

// A request refused because there is no room to let it wait is no fault of
// the interface's: the store and the user interface go on.
bool isLackOfRoom(Result code) {
    return code == UserbaseCode::noRoomForAnswer || code == UserbaseCode::noRoomForTransfer ||
           code == UserbaseCode::noRoomForRequest;
}

kernel::ErrorRecord protocolRecord(Result code, std::int16_t p, std::uint32_t line) {
    // Stored in the field that isFatal tests: 0 makes the error fatal, so codes other than lack of
    // room end the user interface.
    const std::uint8_t nonFatal = isLackOfRoom(code) ? 1 : 0;
    return {code, nonFatal, kUserbaseSource, line, kProtocolLabel, p, -1};
}

bool isFatal(const kernel::ErrorRecord& record) { return record.reserved == 0; }

// Fatal errors share one entry, which suffices because protocolFailure lets no error through after
// the first fatal one. A non-fatal error takes the parameter's one slot if it is free; its full
// text is kept only while the shared buffer is free, otherwise just the code. Later ones are
// merely counted.
Result queueSystemError(std::int16_t p, const kernel::ErrorRecord& record) {
    ReplyJobs& jobs = stateOf(p).jobs;
    if (isFatal(record)) {
        jobs.fatalError = SequenceKind::fatalError;
        ub.waitingFatal = entryOf(record, kFatalSeverity);
    } else {
        ++jobs.nonFatalCount;
        if (jobs.freeSlots == 1) {
            jobs.slotCode = record.code;
            jobs.slotWhere = ub.sharedInUse ? kCodeOnly : kInSharedBuffer;
            if (!ub.sharedInUse) {
                ub.sharedNonFatal = entryOf(record, kNonFatalSeverity);
                ub.sharedInUse = true;
            }
            jobs.freeSlots = 0;
        }
    }
    if (!isListed(p)) {
        if (const Result failure = listParameter(p); failure != kernel::kDone) {
            return failure;
        }
    }
    return promoteParameter(p);
}

// ---- Working off the pending list ----

// The non-fatal error to send next: the slot's own entry, or, when more
// errors came than the slot holds, one that says so.
SystemErrorEntry nextNonFatalError(std::int16_t p) {
    ReplyJobs& jobs = stateOf(p).jobs;
    --jobs.nonFatalCount;
    // A free slot with errors still counted means their details were not kept. After three errors
    // in a row the first call returns the first error, and the next two return slotTaken entries.
    if (jobs.freeSlots != 0) {
        return entryOf(protocolRecord(UserbaseCode::slotTaken, p, __LINE__), kNonFatalSeverity);
    }
    jobs.freeSlots = 1;
    if (jobs.slotWhere == kInSharedBuffer) {
        ub.sharedInUse = false;
        return ub.sharedNonFatal;
    }
    return entryOf(protocolRecord(jobs.slotCode, p, __LINE__), kNonFatalSeverity);
}

// Must name each kind of job that takeNextJob can return, because workPending unlists the
// parameter when this is false and a job left out would stay unsent.
bool hasJobs(const ReplyJobs& jobs) {
    return jobs.fatalError != 0 || jobs.nonFatalCount > 0 || jobs.statusCount > 0 || jobs.resultKind != 0 ||
           jobs.frameBegin != 0 || jobs.report != 0 || jobs.showCount > 0 || jobs.frameEnd != 0;
}

// The next job of a parameter, taken off its jobs.
struct Job {
    std::uint32_t kind;  // SequenceKind::done: none
    Range range;
    AnswerHead head;
    std::intptr_t prepared;  // a kept request block to post, else kNoBlock
    bool takesTurns;         // the parameter goes to the tail afterwards
};

// A result job of a kind the sequence cannot send.
constexpr std::uint32_t kBadJob = 0xFFFFFFFF;

bool isValueResult(std::uint32_t kind) {
    switch (kind) {
    case SequenceKind::defaults:
    case SequenceKind::current:
    case SequenceKind::startupDefaults:
    case SequenceKind::resetValues:
    case SequenceKind::setDefaultValues:
        return true;
    default:
        return false;
    }
}

bool isPreparedAnswer(std::uint32_t kind) {
    // These answers were built in the kept request block, so they are posted as they are instead
    // of passing through the builders.
    return kind == SequenceKind::status || kind == SequenceKind::checkAnswer || kind == SequenceKind::limitAnswer;
}

// Takes the first answer held for the parameter, a status answer or a
// result; false when none is held.
bool takeHeldAnswer(std::int16_t p, bool status, HeldAnswer& answer) {
    const auto held = ub.heldAnswers.begin();
    const auto end = held + static_cast<std::ptrdiff_t>(ub.heldCount);
    const auto found = std::find_if(held, end, [p, status](const HeldAnswer& waiting) {
        return waiting.parameter == p && waiting.status == status;
    });
    if (found == end) {
        return false;
    }
    answer = *found;
    // Closes the gap by moving the later answers down one place, which keeps them in order of
    // arrival.
    std::copy(found + 1, end, found);
    --ub.heldCount;
    return true;
}

// The first result held for the parameter becomes its result job.
void promoteHeldResult(std::int16_t p, ReplyJobs& jobs) {
    HeldAnswer answer{};
    if (takeHeldAnswer(p, false, answer)) {
        jobs.resultKind = answer.kind;
        jobs.resultRange = answer.range;
        jobs.resultMessage = answer.message;
        jobs.resultHead = answer.head;
    }
}

// The first status answer held for the parameter, to another requester,
// becomes its status job.
void promoteHeldStatus(std::int16_t p, ReplyJobs& jobs) {
    HeldAnswer answer{};
    if (takeHeldAnswer(p, true, answer)) {
        jobs.statusCount = 1;
        jobs.statusHead = answer.head;
    }
}

Job takeResultJob(std::int16_t p, ReplyJobs& jobs) {
    Job job{jobs.resultKind, jobs.resultRange, jobs.resultHead, kNoBlock, true};
    if (isPreparedAnswer(jobs.resultKind)) {
        job.prepared = jobs.resultMessage;
    } else if (!isValueResult(jobs.resultKind)) {
        job.kind = kBadJob;
    }
    // The place is emptied before a held result moves in. This happens while the job is being
    // taken, so hasJobs in workPending already sees the next result and keeps the parameter
    // listed.
    jobs.resultKind = 0;
    jobs.resultMessage = kNoBlock;
    promoteHeldResult(p, jobs);
    return job;
}

// The order of the tests is the order of urgency: errors, status, result, frame begin, write,
// show, frame end. Waiting values therefore go out between the marks of their frame. Errors and
// status answers leave the parameter at the head, while the other kinds let the next parameter
// have its turn.
Job takeNextJob(std::int16_t p) {
    ReplyJobs& jobs = stateOf(p).jobs;
    if (jobs.fatalError != 0) {
        jobs.fatalError = 0;
        // Filled only as the job is taken, when the sequence is idle and no earlier error still
        // has to be built from it.
        ub.currentError = ub.waitingFatal;
        return {SequenceKind::fatalError, kNoRange, kNoRequester, kNoBlock, false};
    }
    if (jobs.nonFatalCount > 0) {
        ub.currentError = nextNonFatalError(p);
        return {SequenceKind::nonFatalError, kNoRange, kNoRequester, kNoBlock, false};
    }
    if (jobs.statusCount > 0) {
        // The head is copied first, because promoteHeldStatus may replace it with that of another
        // requester.
        const Job job{SequenceKind::status, kNoRange, jobs.statusHead, kNoBlock, false};
        if (--jobs.statusCount == 0) {
            promoteHeldStatus(p, jobs);
        }
        return job;
    }
    if (jobs.resultKind != 0) {
        return takeResultJob(p, jobs);
    }
    if (jobs.frameBegin != 0) {
        jobs.frameBegin = 0;
        return {SequenceKind::frameBegin, kNoRange, kNoRequester, kNoBlock, true};
    }
    if (jobs.report != 0) {
        const bool withShow = jobs.report == 2;
        jobs.report = 0;
        if (withShow && jobs.showCount > 0) {
            --jobs.showCount;  // the write and show carries one show
        }
        return {withShow ? SequenceKind::writeAndShow : SequenceKind::write, jobs.reportRange, kNoRequester,
                kNoBlock, true};
    }
    if (jobs.showCount > 0) {
        --jobs.showCount;
        return {SequenceKind::show, jobs.showRange, kNoRequester, kNoBlock, true};
    }
    if (jobs.frameEnd != 0) {
        jobs.frameEnd = 0;
        return {SequenceKind::frameEnd, kNoRange, kNoRequester, kNoBlock, true};
    }
    return {SequenceKind::done, kNoRange, kNoRequester, kNoBlock, false};
}

Result startJob(std::int16_t p, const Job& job) {
    if (job.prepared != kNoBlock) {
        return startPrepared(p, job.prepared);
    }
    if (job.kind == kBadJob) {
        return UserbaseCode::badResultJob;
    }
    return startSequence(p, job.kind, job.range, job.head);
}

// Starts the most urgent job of the parameter at the head of the list.
Result workPending() {
    if (!sequenceIdle()) {
        return UserbaseCode::pendingWhileRunning;
    }
    const std::int16_t p = ub.pendingHead;
    const Job job = takeNextJob(p);
    // The list is put in order before the job starts, since posting may open the store to the
    // other process. Jobs arriving then find the parameter either properly listed or free to be
    // listed again.
    if (!hasJobs(stateOf(p).jobs)) {
        unlist(p);
    } else if (job.takesTurns && ub.pendingTail != p) {
        // Moving to the tail shares the sequence out: with 4 holding a write and a show and 7
        // holding a write, the order is 4, 7, 4.
        unlist(p);
        listParameter(p);
    }
    if (job.kind == SequenceKind::done && job.prepared == kNoBlock) {
        return kernel::kDone;
    }
    return startJob(p, job);
}

// Handles the request that has waited longest, which reports its own
// failure; false when none waits.
bool handleDeferredRequest() {
    if (ub.deferredCount == 0) {
        return false;
    }
    const auto waiting = ub.deferredRequests.begin();
    const std::intptr_t request = *waiting;
    // The request leaves the waiting list before it is handled, so the list is consistent if the
    // call looks at it or adds to it.
    std::copy(waiting + 1, waiting + static_cast<std::ptrdiff_t>(ub.deferredCount), waiting);
    --ub.deferredCount;
    userbase_receiveProtocol(kernel::kSpecialInstance, request);
    return true;
}

// Works off the waiting jobs while the sequence is idle; whenever none is
// left, the request that has waited longest for them is handled.
Result continuePending() {
    // workProtocolSeq calls this when a job ends, also for jobs started from the loop below.
    // Returning at once there lets the outer loop start the next job, so the calls do not nest
    // deeper with the length of the list.
    if (ub.workingPending) {
        return kernel::kDone;
    }
    ub.workingPending = true;
    Result result = kernel::kDone;
    // Stops as well when a job has to wait, as the sequence is then not idle; userbase_recover
    // takes up the rest. After a failure the remaining jobs stay listed.
    while (sequenceIdle() && !kernel::isFailure(result)) {
        if (ub.pendingHead != kNotListed) {
            result = workPending();
        } else if (!handleDeferredRequest()) {
            break;
        }
    }
    ub.workingPending = false;
    return result;
}

bool sequenceWaits() { return sequence().waits; }

// Checks that a timer call belongs to the sequence now waiting. The carrier is the parameter that
// will carry the error message: the first reported one until the instance has proved to be the
// waiting parameter, then that instance.
Result checkRecover(Instance instance, Argument argument, std::int16_t& carrier) {
    carrier = ub.firstReported;
    if (instance < 0) {
        return UserbaseCode::badInstance;
    }
    if (argument != kernel::kNoArgument) {
        return UserbaseCode::argumentNotNone;
    }
    if (!sequenceWaits()) {
        return UserbaseCode::recoverWithoutWait;
    }
    if (sequence().parameter != instance) {
        return UserbaseCode::recoverForOther;
    }
    carrier = instance;
    if (!isParameter(instance) || !isLoaded(instance)) {
        return UserbaseCode::notLoaded;
    }
    return hasScreenParameter(instance) ? kernel::kDone : Result{UserbaseCode::noScreenParameter};
}

Result showSystemError(std::int16_t p, const kernel::ErrorRecord& record) {
    const bool fatal = isFatal(record);
    // While a sequence runs, ub.currentError may still be needed for its message, so the error is
    // queued and the entry left alone.
    if (!sequenceIdle()) {
        return queueSystemError(p, record);
    }
    ub.currentError = entryOf(record, fatal ? kFatalSeverity : kNonFatalSeverity);
    // The same kind serves a non-fatal error too: buildMessage treats both alike, and the severity
    // is already in the entry.
    return startSequence(p, SequenceKind::fatalError, kNoRange, kNoRequester);
}

}  // namespace

bool isListed(std::int16_t parameter) { return stateOf(parameter).link != kNotListed; }

bool sequenceIdle() { return sequence().parameter == kNoParameter; }

// The result is a byte, so after 255 comes 0 again; the first number after initReplies is 1.
std::uint8_t nextReplyNumber() { return ++ub.replyCounter; }

// Resets what the parameters share. Their links and jobs are reset by installReplies, and both are
// needed before the first report, since a stale link would make isListed answer wrongly.
void initReplies() {
    endSequence();
    sequence().head = kNoRequester;
    ub.pendingHead = kNotListed;
    ub.pendingTail = kNotListed;
    ub.deferredCount = 0;
    ub.heldCount = 0;
    ub.waitingTransferCount = 0;
    ub.rangeHead = kNoRequester;
    ub.answerCount = 0;
    ub.replyCounter = 0;
    ub.currentError = {};
    ub.waitingFatal = {};
    ub.sharedNonFatal = {};
    ub.sharedInUse = false;
    ub.fatal = false;
    ub.workingPending = false;
}

void installReplies(std::int16_t parameter) {
    ParameterState& s = stateOf(parameter);
    s.requestBuffer = kNoBlock;
    s.pendingRequest = kNoRequest;
    s.transfer = kNoRange;
    s.requestedElement = kNoElement;
    s.link = kNotListed;
    s.jobs = {};
    // Zero would mean that the slot for a non-fatal error is taken, so it has to be set after the
    // jobs are cleared.
    s.jobs.freeSlots = 1;
    s.jobs.statusHead = kNoRequester;
    s.jobs.resultMessage = kNoBlock;
    s.frameDepth = 0;
}

Result sendReport(std::int16_t parameter, std::uint32_t kind, Range range) {
    if (!sequenceIdle()) {
        return queueReport(parameter, kind, range);
    }
    return startSequence(parameter, kind, range, kNoRequester);
}

// A message given here passes to the store's replies: it is posted, held or, on refusal, freed.
// Without one the answer is built from the range and goes to ub.rangeHead, which the caller must
// have set before.
Result sendReply(std::int16_t parameter, std::uint32_t kind, Range range, std::intptr_t message) {
    if (!sequenceIdle()) {
        return queueReply(parameter, kind, range, message);
    }
    if (message != kNoBlock) {
        return startPrepared(parameter, message);
    }
    return startSequence(parameter, kind, range, ub.rangeHead);
}

Result sendStatusAnswer(std::int16_t parameter, const AnswerHead& head) {
    if (!sequenceIdle()) {
        return queueStatusAnswer(parameter, head);
    }
    return startSequence(parameter, SequenceKind::status, kNoRange, head);
}

Result sendFrameMark(std::int16_t parameter, std::uint32_t kind) {
    if (!sequenceIdle()) {
        return queueFrame(parameter, kind);
    }
    return startSequence(parameter, kind, kNoRange, kNoRequester);
}

// After the first fatal error, later ones are dropped and answered with kDone, so the user sees
// the original cause. The shutdown event is raised only once the message has been sent or queued
// without a failure.
Result protocolFailure(std::int16_t parameter, const kernel::ErrorRecord& record) {
    if (!hasScreenParameter(parameter)) {
        return UserbaseCode::noScreenParameter;
    }
    if (ub.fatal) {
        return kernel::kDone;
    }
    const bool fatal = isFatal(record);
    if (fatal) {
        // Set before the message goes out, so an error reported during the sending is dropped
        // above instead of starting another one.
        ub.fatal = true;
    }
    if (const Result failure = failureOf(showSystemError(parameter, record)); failure != kernel::kDone) {
        return failure;
    }
    return fatal ? failureOf(raiseSystemEvent(SystemEventBit::shutdown, AnswerTag::shutdownKeepLoop)) : kernel::kDone;
}

Result protocolFailureCode(std::int16_t parameter, Result code, std::source_location where) {
    // An error without a valid parameter of its own is shown under the first reported one, since
    // the message needs some parameter to travel with.
    const std::int16_t carrier = isParameter(parameter) ? parameter : ub.firstReported;
    return protocolFailure(carrier, protocolRecord(code, carrier, where.line()));
}

}  // namespace userbase_detail

using namespace userbase_detail;

Result userbase_recover(Instance instance, Argument argument) {
    UserbaseHold hold;
    if (ub.ready != -1) {
        return UserbaseCode::notInitialised;
    }
    std::int16_t carrier = kNoParameter;
    if (const Result failure = checkRecover(instance, argument, carrier); failure != kernel::kDone) {
        return protocolFailureCode(carrier, failure);
    }
    // Cleared before the work goes on; retryAtNextTick sets it again if the sequence has to wait
    // once more.
    sequence().waits = false;
    if (const Result failure = workProtocolSeq(); failure >= 1000) {
        return protocolFailureCode(instance, failure);
    }
    // Needed although workProtocolSeq works off the list itself: with an empty list it returns
    // without looking at deferred requests, which are handled here. If the sequence waits again,
    // this does nothing.
    return continuePending();
}

// Lets a caller report an error through the interface. The argument is the address of an
// ErrorRecord; without an instance, or with the whole module, the first reported parameter carries
// it. Refusals go through kernel::report under the caller's instance.
Result userbase_sendSystemError(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - SendSystemError"};
    if (ub.ready != -1) {
        return kernel::report(UserbaseCode::notInitialised, name, instance, argument);
    }
    const bool carriedByFirst = instance == kNoInstance || instance == kernel::kWholeModule;
    if (!carriedByFirst && !isParameter(instance)) {
        return kernel::report(UserbaseCode::badInstance, name, instance, argument);
    }
    if (argument == kernel::kNoArgument) {
        return kernel::report(UserbaseCode::noArgument, name, instance, argument);
    }
    const std::int16_t carrier = carriedByFirst ? ub.firstReported : instance;
    // Happens when no parameter is reported yet, so there is none to carry the message.
    if (carrier == kNoParameter) {
        return kernel::report(UserbaseCode::badInstance, name, instance, argument);
    }
    if (!isLoaded(carrier)) {
        return kernel::report(UserbaseCode::notLoaded, name, instance, argument);
    }
    if (isShuttingDown()) {
        return kernel::report(UserbaseCode::shuttingDown, name, instance, argument);
    }
    return kernel::report(protocolFailure(carrier, kernel::recordAt<const kernel::ErrorRecord>(argument)), name,
                          instance, argument);
}

}  // namespace paramdb
