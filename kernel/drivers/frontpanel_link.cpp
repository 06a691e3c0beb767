// The link with the front-panel controller: a state machine driven by
// events (requests, received bytes, transmit completions, time-outs) that
// sends one message at a time as code byte, length byte and payload, waits
// for the controller's acknowledgement and answer, and resynchronises the
// line after refusals, errors and time-outs.

#include "kernel/drivers/frontpanel_instance.h"
#include "kernel/core/interrupt_lock.h"
#include "platform/board/front_panel/front_panel_link.h"

namespace kernel::frontpanel {
namespace {

namespace link = board::frontpanel_link;
namespace Code = FrontpanelCode;

constexpr std::uint16_t kRefusedStatus = 2;
// Both statuses go to the requester through MessageHeader::status. An exchange that breaks off for
// another reason carries its failure code there instead, for example 11239 for an acknowledgement
// during the code byte.
constexpr std::uint16_t kAnsweredStatus = 1;

// What a step leads to: a failure, or the next event to run (none ends).
struct Outcome {
    // Tested first by runLink: anything but kDone ends the run, and `next` is then ignored.
    Result failure;
    std::uint16_t next;
};
// Ends the run with the link state as it is; the next event from outside continues it.
constexpr Outcome kStay{kDone, Event::none};
// Runs the current state again at once as if a transmission had just completed, for steps where no
// completion is due that could drive them.
constexpr Outcome kSendNext{kDone, Event::sendNext};

// Only records the state. runLink then runs the new state with `entered` in the same call, so
// chains of states need no recursion. A state that ignores `entered` simply waits for its first
// outside event.
Outcome moveTo(std::uint32_t state) {
    instance.linkState = state;
    return {kDone, Event::entered};
}

// Unlike fail, this gives the current request no result and leaves the link in its state; the code
// goes back to the caller of runLink.
Outcome error(Result code) { return {code, Event::none}; }

// Delivers the current request's result, then goes on in `after`.
Outcome deliver(std::uint16_t status, std::uint16_t resultKind, std::uint32_t after) {
    instance.current.status = status;
    instance.current.resultKind = resultKind;
    // stateAfter has two users: here it is where the link goes once the result is out, in
    // waitForClearToSend the state to resume. It must be set before the move, because the deliver
    // state reads it within the same run.
    instance.stateAfter = after;
    return moveTo(Link::deliver);
}

// The exchange failed: the request gets the status, the line resynchronises.
Outcome fail(std::uint16_t status) { return deliver(status, kNoAnswerCarried, Link::resynchronise); }

// Reads the operation table through a pointer that is nullptr when there is no channel. choose and
// startResync therefore test channelOpen before they lead into states that send.
Result channel(std::size_t operation, Argument argument = kNoArgument) {
    return callChannel(*instance.config.channel, operation, instance.config.channelNumber, argument);
}

// The clear-to-send byte can only come in with receive events on, and a
// flush leaves them off; no byte is on its way when the link gets here.
Outcome waitForClearToSend() {
    channel(SerialOperation::enableEvents);
    // Remembers the interrupted state. receivedByte restores it when the controller allows sending
    // again and runs it with `retry`, so each state that waits here must handle `retry` by
    // repeating the step it could not do.
    instance.stateAfter = instance.linkState;
    return moveTo(Link::awaitClearToSend);
}

// Receive events are switched off and on again around the request for
// transmit-complete events, which takes effect with EnableEvents.
void startTransmitEvents() {
    channel(SerialOperation::disableReceiveEvents);
    channel(SerialOperation::requestTransmitEvents);
    channel(SerialOperation::enableEvents);
}

Result writeByte(std::uint8_t byte) { return channel(SerialOperation::writeByte, byte); }

Outcome inputByte(std::uint16_t value) {
    receiveInputByte(static_cast<std::uint8_t>(value));
    return kStay;
}

// Before the configuration has reached the controller, its input bytes are
// dropped.
Outcome inputByteOnceConfigured(std::uint16_t value) {
    // `configured` is set when the configuration's result is delivered and cleared at the start of
    // a resynchronisation.
    return instance.configured ? inputByte(value) : kStay;
}

// New requests and returned answer memory both lead to choose, which looks at the queue afresh.
// The events in the error group belong to an exchange; they are reported, and the link stays idle.
Outcome idle(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::newRequest:
        case Event::answerMemory:
            return moveTo(Link::choose);
        case Event::byte:
            return inputByte(value);
        case Event::retry:
        case Event::timeout:
        case Event::acknowledge:
        case Event::refuse:
        case Event::sendNext:
            return error(Code::unexpectedWhenIdle);
        default:
            return kStay;
    }
}

Outcome choose(std::uint16_t event) {
    // Each path below leaves this state within the same run, so an event from outside should never
    // find the link here.
    if (event != Event::entered) return error(Code::chooseByOtherEvent);
    if (!takeRequest()) return moveTo(Link::idle);
    if (instance.channelOpen) return moveTo(Link::sendCode);
    // Without a channel the result is made on the spot. Returning to choose after the delivery
    // drains the queue until takeRequest finds nothing to take.
    answerLocally();
    instance.stateAfter = Link::choose;
    return moveTo(Link::deliver);
}

// Transmit events are switched on only once sending is allowed. The first byte is then written
// through kSendNext, since no earlier transmission exists whose completion could trigger it.
Outcome startSending() {
    if (!instance.clearToSend) return waitForClearToSend();
    startTransmitEvents();
    return kSendNext;
}

Outcome sendCode(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::entered:
        case Event::retry:  // clear to send again
            return startSending();
        case Event::sendNext: {
            if (!instance.clearToSend) return waitForClearToSend();
            const Result written = writeByte(link::codeByte(instance.current.code));
            // The channel still holds an earlier byte. The state does not change, so the next
            // transmit completion tries the same code byte again.
            if (written == SerialChannelCode::writeBusy) return kStay;
            // sendLength ignores `entered`, so the length byte waits for the completion of the
            // code byte.
            return written == kDone ? moveTo(Link::sendLength) : error(written);
        }
        case Event::refuse:
            return fail(kRefusedStatus);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::byte:
            return inputByte(value);
        case Event::acknowledge:
            // An acknowledgement can only follow a whole message; one that comes this early means
            // the two ends are out of step, so the request fails and the line resynchronises.
            return fail(Code::unexpectedSendingCode);
        default:
            return kStay;
    }
}

// Runs at the completion of the code byte, or on `retry` after a stop. A busy channel is not
// waited out here as it is for the code byte: any result but kDone ends the run as a failure.
Outcome writeLength() {
    if (!instance.clearToSend) return waitForClearToSend();
    const Result written = writeByte(static_cast<std::uint8_t>(instance.byteCount));
    if (written != kDone) return error(written);
    if (instance.byteCount != 0) return moveTo(Link::sendPayload);
    // With no payload the length byte is the last one, so its completion must not be reported:
    // awaitAcknowledgement treats sendNext as a failure of the exchange.
    channel(SerialOperation::disableTransmitEvents);
    return moveTo(Link::awaitAcknowledgement);
}

// Refusals, time-outs and input bytes while the message is going out.
Outcome whileSending(std::uint16_t event, std::uint16_t value, Result unexpected) {
    switch (event) {
        case Event::byte:
            return inputByteOnceConfigured(value);
        case Event::refuse:
            return fail(kRefusedStatus);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::acknowledge:
            // The caller's code becomes the request's status and shows how far the message had
            // got: 11242 at the length byte, 11244 in the payload.
            return fail(static_cast<std::uint16_t>(unexpected));
        default:
            return kStay;
    }
}

Outcome sendLength(std::uint16_t event, std::uint16_t value) {
    if (event == Event::sendNext || event == Event::retry) return writeLength();
    return whileSending(event, value, Code::unexpectedSendingLength);
}

// One payload byte per transmit completion; the completion of the last one
// is not asked for, so the step after it runs at once.
Outcome writePayload() {
    // With byteCount 3, three calls write bytes 0, 1 and 2. The third switches transmit events off
    // first, raises position to 3 and returns kSendNext; the fourth call follows at once and
    // leaves through this line.
    if (instance.position >= instance.byteCount) return moveTo(Link::awaitAcknowledgement);
    if (instance.position + 1 == instance.byteCount) channel(SerialOperation::disableTransmitEvents);
    if (!instance.clearToSend) return waitForClearToSend();
    const Result written = writeByte(instance.transfer[instance.position]);
    if (written != kDone) return error(written);
    // Advances only after a successful write, so a stop by the controller resumes with the byte
    // that was held back.
    ++instance.position;
    return instance.position == instance.byteCount ? kSendNext : kStay;
}

Outcome sendPayload(std::uint16_t event, std::uint16_t value) {
    if (event == Event::sendNext || event == Event::retry) return writePayload();
    return whileSending(event, value, Code::unexpectedSendingPayload);
}

Outcome awaitAnswerLength(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::byte:
            if (value != instance.current.answerLength) return error(Code::wrongAnswerLength);
            // byteCount held the payload length until now and holds the answer length from here
            // on. It comes from a received byte, so it is at most 255, the size of `transfer`.
            instance.byteCount = value;
            return moveTo(Link::receiveAnswer);
        case Event::refuse:
            return fail(kRefusedStatus);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::retry:
        case Event::acknowledge:
        case Event::sendNext:
            return fail(Code::unexpectedAwaitingLength);
        default:
            return kStay;
    }
}

Outcome awaitAcknowledgement(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::acknowledge:
            // A command is complete with its acknowledgement and reports status 0; other messages
            // still have a length byte, the answer and an end mark to come.
            if (link::isCommand(instance.current.code)) return deliver(0, kAnswerCarried, Link::choose);
            return moveTo(Link::awaitAnswerLength);
        case Event::refuse:
            instance.stateAfter = Link::resynchronise;
            return kStay;
        case Event::byte:
            return inputByteOnceConfigured(value);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::retry:
        case Event::sendNext:
            return fail(Code::unexpectedAwaitingAcknowledgement);
        default:
            return kStay;
    }
}

// Every byte is an answer byte here, control values included; an answer of
// no bytes goes straight on to its end mark.
Outcome receiveAnswer(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::entered:
            // `transfer` and `position` served the outgoing payload before; the answer overwrites
            // it from the start.
            instance.position = 0;
            return instance.byteCount == 0 ? moveTo(Link::awaitEndMark) : kStay;
        case Event::acknowledge:
        case Event::refuse:
        case Event::sync:
        case Event::byte:
            // Control values arrive as their own events, but receivedByte passes the byte along as
            // `value`, so it can be stored like the others. The index stays below byteCount,
            // because the state is left as soon as position reaches it.
            instance.transfer[instance.position++] = static_cast<std::uint8_t>(value);
            return instance.position >= instance.byteCount ? moveTo(Link::awaitEndMark) : kStay;
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::retry:
        case Event::sendNext:
            return fail(Code::unexpectedReceivingAnswer);
        default:
            return kStay;
    }
}

// A poll answered with 0xFF means the controller wants its configuration.
bool controllerAsksForResync() {
    return instance.current.code == FrontpanelRequestCode::poll && instance.transfer[0] == link::kSync;
}

Outcome awaitEndMark(std::uint16_t event) {
    switch (event) {
        case Event::acknowledge:
            // The acknowledge value serves as the end mark. A poll that asks for a
            // resynchronisation still gets its answer delivered first; only the state after it
            // differs.
            return deliver(kAnsweredStatus, kAnswerCarried,
                           controllerAsksForResync() ? Link::resynchronise : Link::choose);
        case Event::refuse:
            return fail(kRefusedStatus);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::retry:
        case Event::byte:
        case Event::sendNext:
            return fail(Code::unexpectedAwaitingEndMark);
        default:
            return kStay;
    }
}

Outcome deliverCurrent() {
    bool done = false;
    if (const Result failure = deliverResult(done); failure != kDone) return error(failure);
    // The result is not out yet: the link stays in this state, and `retry` attempts the delivery
    // again.
    if (!done) return kStay;
    // A configuration that failed sets the flag too, but fail leads on to resynchronise, which
    // clears it again.
    if (instance.current.code == FrontpanelRequestCode::configuration) instance.configured = true;
    return moveTo(instance.stateAfter);
}

Outcome deliverState(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::entered:
        case Event::retry:
            return deliverCurrent();
        case Event::byte:
            // Keys and knobs keep working while a result waits to be delivered.
            return inputByte(value);
        case Event::refuse:
            return error(Code::refusedWhileDelivering);
        case Event::timeout:
        case Event::acknowledge:
        case Event::sendNext:
            return error(Code::unexpectedWhileDelivering);
        default:
            return kStay;
    }
}

// Answers the aborted requests one by one, then resynchronises (at once, or
// after the recovery delay when the link was lost).
Outcome flushAborted(std::uint16_t event) {
    if (event != Event::entered && event != Event::newRequest) {
        return event == Event::sync ? kStay : error(Code::unexpectedFlushing);
    }
    const RequestEntry* entry = head();
    // Entries stand in arrival order, so the first one that is not aborted came in after the loss.
    // It ends the flush and stays queued until the link is up again.
    if (entry == nullptr || !entry->aborted) {
        return moveTo(instance.linkDown ? Link::recoveryWait : Link::resynchronise);
    }
    if (entry->answerState == AnswerState::waitingForMemory) return kStay;
    makeHeadCurrent(0, kNoAnswerCarried);
    // Comes back here after each delivery, which makes the loop over the aborted entries.
    instance.stateAfter = Link::flushAborted;
    return moveTo(Link::deliver);
}

Outcome startResync() {
    instance.configured = false;
    if (!instance.channelOpen) return moveTo(Link::choose);
    instance.pollCounter = 0;
    // A time-out that is already running keeps its remaining ticks, so entering this state
    // repeatedly cannot put off the loss of the link.
    if (instance.answerTimeout == 0) instance.answerTimeout = instance.config.answerTimeout;
    instance.syncToSend = kSyncBytes;
    return startSending();
}

Outcome sendSyncByte() {
    // A completion that comes in after the last sync byte has nothing left to send.
    if (instance.syncToSend == 0) return kStay;
    if (!instance.clearToSend) return waitForClearToSend();
    const Result written = writeByte(link::kSync);
    if (written == SerialChannelCode::writeBusy) return kStay;
    if (written != kDone) return error(written);
    // Counts only bytes the channel took. Starting from 20, the twentieth write brings it to 0;
    // transmit events then go off, and the link waits for the controller's own sync byte.
    if (--instance.syncToSend == 0) {
        channel(SerialOperation::disableTransmitEvents);
        channel(SerialOperation::enableEvents);
    }
    return kStay;
}

Outcome resynchronise(std::uint16_t event) {
    switch (event) {
        case Event::entered:
            return startResync();
        case Event::retry:  // clear to send again
            // A full count means no sync byte has gone out and transmit events may never have been
            // switched on, so the start is repeated. Otherwise sending goes on where it stopped.
            return instance.syncToSend == kSyncBytes ? startSending() : sendSyncByte();
        case Event::sendNext:
            return sendSyncByte();
        case Event::sync: {
            // A sync byte counts as the controller's reply only after the whole run has been sent;
            // earlier ones are ignored.
            if (instance.syncToSend != 0) return kStay;
            // The configuration must be queued before choose runs. If that fails, the link stays
            // here with nothing left to send, and another sync byte tries again.
            if (const Result failure = insertConfiguration(); failure != kDone) return error(failure);
            instance.pollCounter = instance.config.pollInterval;
            return moveTo(Link::choose);
        }
        case Event::timeout:
            return moveTo(Link::linkLost);
        // Acknowledgements, refusals and other bytes may be left over from the broken exchange, so
        // they are dropped here.
        default:
            return kStay;
    }
}

Outcome awaitClearToSend(std::uint16_t event, std::uint16_t value) {
    switch (event) {
        case Event::refuse:
            return fail(Code::refusedWhileStopped);
        case Event::byte:
            return inputByte(value);
        case Event::timeout:
            return moveTo(Link::linkLost);
        case Event::retry:
        case Event::acknowledge:
        case Event::sendNext:
            // The `retry` that follows a clear-to-send byte does not arrive here, since
            // receivedByte restores the interrupted state first. A `retry` in this state has
            // another source.
            return error(Code::unexpectedWhileStopped);
        default:
            return kStay;
    }
}

Outcome linkLost(std::uint16_t event) {
    // Done once per loss. A later `retry` only repeats the event call, so requests that arrived in
    // between are not aborted.
    if (event == Event::entered) {
        markAllAborted();
        instance.linkDown = true;
    }
    if (event != Event::entered && event != Event::retry) return kStay;
    // kLinkLost is 0x100, above any byte value, so the receiver can tell it from a controller
    // event. Without a block for the call the link waits here for `retry`, and the aborted
    // requests are answered only after the call was made.
    return postEventCall(kLinkLost) ? moveTo(Link::flushAborted) : kStay;
}

// Ignores everything but `recover`; requests that come in meanwhile stay queued until the
// resynchronisation has put the configuration through choose.
Outcome recoveryWait(std::uint16_t event) {
    if (event == Event::entered) instance.recoveryCounter = instance.config.recoveryDelay;
    return event == Event::recover ? moveTo(Link::resynchronise) : kStay;
}

Outcome step(std::uint16_t event, std::uint16_t value) {
    switch (instance.linkState) {
        case Link::notStarted:
            return kStay;
        case Link::idle:
            return idle(event, value);
        case Link::choose:
            return choose(event);
        case Link::sendCode:
            return sendCode(event, value);
        case Link::sendLength:
            return sendLength(event, value);
        case Link::sendPayload:
            return sendPayload(event, value);
        case Link::awaitAnswerLength:
            return awaitAnswerLength(event, value);
        case Link::awaitAcknowledgement:
            return awaitAcknowledgement(event, value);
        case Link::receiveAnswer:
            return receiveAnswer(event, value);
        case Link::awaitEndMark:
            return awaitEndMark(event);
        case Link::deliver:
            return deliverState(event, value);
        case Link::flushAborted:
            return flushAborted(event);
        case Link::resynchronise:
            return resynchronise(event);
        case Link::awaitClearToSend:
            return awaitClearToSend(event, value);
        case Link::linkLost:
            return linkLost(event);
        case Link::recoveryWait:
            return recoveryWait(event);
        default:
            // Reached by a value that has no state, for example 7, which the Link values leave
            // out.
            return error(Code::badLinkState);
    }
}

Result receivedByte(std::uint8_t byte) {
    // The order of the tests matters. Acknowledge, refuse and sync go to the state machine in each
    // state; stop and clear-to-send act as flow control except while an answer is received, when
    // they are answer data like any other byte.
    switch (byte) {
        case link::kAcknowledge:
            return runLink(Event::acknowledge, byte);
        case link::kRefuse:
            return runLink(Event::refuse, byte);
        case link::kSync:
            return runLink(Event::sync, byte);
        default:
            break;
    }
    if (instance.linkState == Link::receiveAnswer) return runLink(Event::byte, byte);
    if (byte == link::kStopSending) {
        // Only the flag changes; the sending states test it before each write, so a byte already
        // handed to the channel still goes out.
        instance.clearToSend = false;
        return kHandedBack;
    }
    if (byte != link::kClearToSend) return runLink(Event::byte, byte);
    instance.clearToSend = true;
    if (instance.linkState != Link::awaitClearToSend) return kHandedBack;
    // Set directly instead of through moveTo, because the state must see `retry` and not
    // `entered`: resynchronise, for one, would start its run of sync bytes over again.
    instance.linkState = instance.stateAfter;
    return runLink(Event::retry);
}

Result channelEvent(const SerialEvent& event) {
    switch (event.kind) {
        case kChannelError:
            // Only reported: the state machine gets no event, so the exchange goes on or runs into
            // its time-out.
            return Code::channelError;
        case kByteReceived:
            return receivedByte(event.byte);
        case kTransmitComplete:
            return runLink(Event::sendNext);
        default:
            return Code::badChannelEvent;
    }
}

}  // namespace

Result runLink(std::uint16_t event, std::uint16_t value) {
    // One outside event can pass through several states. A new request in idle goes to choose,
    // then sendCode, writes the code byte and enters sendLength, which stays and ends the run.
    while (event != Event::none) {
        // Done before the step, so that a flush after the resynchronisation does not take the link
        // for lost and wait for the recovery delay again.
        if (event == Event::recover) {
            instance.linkDown = false;
            instance.recoveryCounter = 0;
        }
        const Outcome outcome = step(event, value);
        if (outcome.failure != kDone) return outcome.failure;
        event = outcome.next;
        // The byte belongs to the first event only; follow-up events carry none.
        value = 0;
    }
    return kHandedBack;
}

}  // namespace kernel::frontpanel

namespace kernel {

Result frontpanel_channelEvent(Instance, Argument argument) {
    using namespace frontpanel;
    // Held for the whole run, because the states, the queue and the counters are shared with the
    // driver's other entry points.
    InterruptLockHold hold;
    const Result result = channelEvent(recordAt<const SerialEvent>(argument));
    // Keeps the latest failure; a later success does not clear it.
    if (isFailure(result)) instance.lastError = result;
    return result;
}

}  // namespace kernel
