// The option negotiation automaton of LCP and IPCP: events, received
// packets, the option checks of both protocols and the layer actions.

#include <algorithm>
#include <vector>

#include "links/ppp/ppp_link.h"
#include "platform/byteorder/byte_order.h"

namespace links::ppp {
namespace ppp_fsm_detail {

namespace Option {
// The numbers are per protocol: 3 is authentication in LCP and the address in IPCP.
enum : std::uint8_t { mru = 1, accm = 2, authentication = 3, ipAddress = 3 };
}
constexpr std::uint8_t kChapMd5 = 5;
constexpr std::uint32_t kStackMru = 0x102, kStackLocal = 0x800, kStackMask = 0x801, kStackPeer = 0x802,
                        kStackUp = 0x803;
constexpr ose::OSTIME kLayerSettleMs = 25;
constexpr std::size_t kHeaderBytes = 4;  // code, identifier, length

bool isLcp(const PppFsm& fsm) { return fsm.protocolIndex == 0; }
std::uint16_t protocolOf(const PppFsm& fsm) { return isLcp(fsm) ? Protocol::lcp : Protocol::ipcp; }

bool negotiating(std::uint16_t state) {
    return state == FsmState::requestSent || state == FsmState::ackReceived || state == FsmState::ackSent;
}

// The mask of the address's class; 0 outside classes A to D.
std::uint32_t classNetmask(std::uint32_t address) {
    if ((address >> 31) == 0) return 0xFF000000;
    if ((address >> 30) == 2) return 0xFFFF0000;
    if ((address >> 29) == 6) return 0xFFFFFF00;
    if ((address >> 28) == 14) return 0xF0000000;
    return 0;
}

// Blocks the caller for kLayerSettleMs, then tells the link process. Without such a process the
// signal is skipped and the callers go on all the same.
void layerCameUp(PppLink& link) {
    PppDropQueuedFrames(link);
    link.receiveFlush = 1;
    ose::delay(kLayerSettleMs);
    ose::PROCESS process = ose::no_process;
    if (!ose::hunt(kPppLinkProcessName, 0, &process, nullptr)) return;
    ose::Signal* up = ose::alloc(2 * sizeof(std::uint32_t), SIG_PPP_LAYER_UP);
    // Word 0 of an OSE signal is its number, so the link id goes into word 1.
    reinterpret_cast<std::uint32_t*>(up)[1] = static_cast<std::uint32_t>(link.linkId);
    ose::send(&up, process);
}

void lcpUp(PppLink& link) {
    layerCameUp(link);
    // IPCP may be waiting in starting, where the up event sends a Configure-Request at once. That
    // request carries link.localAddress, so the reset must come first.
    PppResetOptions(link, link.ipcp);
    PppFsmEvent(link, link.ipcp, Event::up);
    PppAuthStart(link);
}

// An opened IPCP goes to starting on down and to initial on close. While auth.pending is set the
// close is left out, so IPCP stays in starting and negotiates by itself on the next lcpUp.
// auth.pending is read before the last reset, as that one calls PppAuthReset.
void lcpDown(PppLink& link) {
    PppResetOptions(link, link.ipcp);
    PppFsmEvent(link, link.ipcp, Event::down);
    if (link.auth.pending == 0) {
        PppFsmEvent(link, link.ipcp, Event::close);
    } else {
        PppFsmCancelTimer(link, link.lcp);
    }
    PppResetOptions(link, link.lcp);
}

void lcpFinished(PppLink& link) {
    PppResetOptions(link, link.lcp);
    // Closed would answer a peer's Configure-Request with just a Terminate-Ack; stopped lets
    // receiveConfigureRequest start a new negotiation.
    if (link.lcp.state == FsmState::closed) link.lcp.state = FsmState::stopped;
}

// IPCP must already be in opened here: with an address still 0, the close event then sends a
// Terminate-Request and moves to closing. ipUp is set only after interfaceUp was called, so
// ipcpDown reports the interface down just when it had been reported up.
void ipcpUp(PppLink& link) {
    layerCameUp(link);
    if (link.localAddress == 0 || link.peerAddress == 0) {
        PppFsmEvent(link, link.ipcp, Event::close);
        return;
    }
    // The stack sends the link nothing longer than the MRU the peer asked.
    const std::uint32_t pairs[] = {kStackMru,  link.mru,         kStackLocal, link.localAddress, kStackMask,
                                   link.netmask, kStackPeer, link.peerAddress, kStackUp, 1, kAttributesEnd};
    if (Services().setAttributes(link.linkId, pairs) != 0) return;
    Services().interfaceUp(link.linkId);
    link.ipUp = 1;
}

void ipcpDown(PppLink& link) {
    if (link.ipUp == 0) return;
    link.ipUp = 0;
    Services().interfaceDown(link.linkId);
}

void thisLayerUp(PppLink& link, PppFsm& fsm) { isLcp(fsm) ? lcpUp(link) : ipcpUp(link); }
void thisLayerDown(PppLink& link, PppFsm& fsm) { isLcp(fsm) ? lcpDown(link) : ipcpDown(link); }
void thisLayerFinished(PppLink& link, PppFsm& fsm) {
    if (isLcp(fsm)) {
        lcpFinished(link);
    } else {
        // An IPCP that has ended or given up closes LCP as well.
        PppFsmEvent(link, link.lcp, Event::close);
    }
}

// A new request takes the next identifier and refills restartCount; a repeat keeps the identifier
// and goes on counting down. With maxConfigure 3 the first request leaves 2, two repeats leave 0,
// and the third timeout gives up.
void sendConfigureRequest(PppLink& link, PppFsm& fsm, bool retransmit) {
    // Looks at the state the request is sent from, so callers assign requestSent after the call;
    // set earlier, it would carry an old Nak count into the new negotiation.
    if (!negotiating(fsm.state)) fsm.nakCount = 0;
    if (!retransmit) {
        fsm.restartCount = link.maxConfigure;
        fsm.requestId = ++fsm.id;
    }
    // Opens the way for one reply; once an Ack, Nak or Reject has counted, further ones with this
    // identifier are dropped.
    fsm.answered = 0;
    std::uint8_t options[6] = {};
    std::size_t length = 0;
    // At most one option is asked, CHAP before PAP when both wishes are set.
    if (isLcp(fsm) && link.auth.chapWish != 0) {
        options[0] = Option::authentication;
        options[1] = 5;
        byteorder::store_be16(options + 2, Protocol::chap);
        options[4] = kChapMd5;
        length = 5;
    } else if (isLcp(fsm) && link.auth.papWish != 0) {
        options[0] = Option::authentication;
        options[1] = 4;
        byteorder::store_be16(options + 2, Protocol::pap);
        length = 4;
    } else if (!isLcp(fsm) && link.sendOwnAddress != 0) {
        options[0] = Option::ipAddress;
        options[1] = 6;
        byteorder::store_be32(options + 2, link.localAddress);
        length = 6;
    }
    PppSendControl(link, protocolOf(fsm), Code::configureRequest, fsm.requestId, options, length);
    if (fsm.restartCount > 0) --fsm.restartCount;
    // A running timer is left alone, so a caller that wants a full restart period cancels it
    // first.
    if (fsm.timer == 0) PppFsmStartTimer(link, fsm);
}

// Takes a new identifier each time, repeats included. The caller sets restartCount beforehand:
// with maxTerminate 2 the close sends one request, the first timeout another, and the second
// timeout ends the layer.
void sendTerminateRequest(PppLink& link, PppFsm& fsm) {
    PppSendControl(link, protocolOf(fsm), Code::terminateRequest, ++fsm.id, nullptr, 0);
    if (fsm.timer == 0) PppFsmStartTimer(link, fsm);
    if (fsm.restartCount > 0) --fsm.restartCount;
}

void sendTerminateAck(PppLink& link, PppFsm& fsm, std::uint8_t id) {
    PppSendControl(link, protocolOf(fsm), Code::terminateAck, id, nullptr, 0);
}

// The reply follows the verdict of the protocol's check function. An opened layer asks anew first
// and stays in opened until the verdict makes it ackSent or requestSent.
void receiveConfigureRequest(PppLink& link, PppFsm& fsm, std::uint8_t id, const std::uint8_t* options,
                             std::size_t length) {
    switch (fsm.state) {
        case FsmState::closed: sendTerminateAck(link, fsm, id); return;
        case FsmState::closing:
        case FsmState::stopping: return;
        case FsmState::stopped:
            fsm.restartCount = link.maxConfigure;
            sendConfigureRequest(link, fsm, false);
            fsm.state = FsmState::requestSent;
            break;
        case FsmState::opened:
            // Must precede the check: lcpDown resets the LCP options, and would otherwise wipe the
            // MRU just read from this request.
            thisLayerDown(link, fsm);
            sendConfigureRequest(link, fsm, false);
            break;
        default: break;
    }
    // A reply never outgrows the request: it holds the request's own options, or one 6-byte Nak
    // for a 6-byte address option.
    std::vector<std::uint8_t> reply(std::max<std::size_t>(length, 1));
    std::size_t replyLength = 0;
    const std::uint8_t verdict = isLcp(fsm) ? LcpCheckRequest(link, options, length, reply.data(), replyLength)
                                            : IpcpCheckRequest(link, options, length, reply.data(), replyLength);
    PppSendControl(link, protocolOf(fsm), verdict, id, reply.data(), replyLength);
    // The peer's map is taken over only after the reply was passed to PppSendControl, so the Ack
    // that agrees to it is handed over under the previous map.
    if (link.peerAccmOffered != 0) {
        link.transmitAccm = link.peerAccm;
        link.peerAccmOffered = 0;
    }
    if (verdict == Code::configureAck) {
        fsm.nakCount = 0;
        if (fsm.state == FsmState::ackReceived) {
            PppFsmCancelTimer(link, fsm);
            fsm.state = FsmState::opened;
            thisLayerUp(link, fsm);
        } else {
            fsm.state = FsmState::ackSent;
        }
        return;
    }
    if (fsm.state != FsmState::ackReceived) fsm.state = FsmState::requestSent;
    if (verdict == Code::configureNak) ++fsm.nakCount;
}

// Takes the Ack of the latest request only. In requestSent half of the agreement stands and the
// timer runs on, in case the peer's own request never becomes acceptable; in ackSent the agreement
// is complete and the layer opens.
void receiveConfigureAck(PppLink& link, PppFsm& fsm, std::uint8_t id) {
    if (id != fsm.requestId || fsm.answered != 0) return;
    fsm.answered = 1;
    switch (fsm.state) {
        case FsmState::closed:
        case FsmState::stopped: sendTerminateAck(link, fsm, id); break;
        case FsmState::requestSent:
            fsm.state = FsmState::ackReceived;
            fsm.restartCount = link.maxConfigure;
            break;
        case FsmState::ackReceived:
            PppFsmCancelTimer(link, fsm);
            sendConfigureRequest(link, fsm, false);
            fsm.state = FsmState::requestSent;
            break;
        case FsmState::ackSent:
            PppFsmCancelTimer(link, fsm);
            fsm.state = FsmState::opened;
            // Refilled before thisLayerUp: if ipcpUp closes the layer, the count set from
            // maxTerminate must survive.
            fsm.restartCount = link.maxConfigure;
            thisLayerUp(link, fsm);
            break;
        case FsmState::opened:
            thisLayerDown(link, fsm);
            sendConfigureRequest(link, fsm, false);
            fsm.state = FsmState::requestSent;
            break;
        default: break;
    }
}

// The check function applies the peer's answer to the link and tells how to go on: 1 for a
// malformed packet, 0 to give up, 2 to ask again. The next request is built from the changed
// fields.
void receiveConfigureNakReject(PppLink& link, PppFsm& fsm, std::uint8_t code, std::uint8_t id,
                               const std::uint8_t* options, std::size_t length) {
    if (id != fsm.requestId || fsm.answered != 0) return;
    const bool reject = code == Code::configureReject;
    const int verdict = isLcp(fsm) ? LcpCheckNakReject(link, reject, options, length)
                                   : IpcpCheckNakReject(link, reject, options, length);
    // answered stays 0, so a proper reply can still count, or the timer repeats the request.
    if (verdict == 1) return;
    fsm.answered = 1;
    switch (fsm.state) {
        case FsmState::closed:
        case FsmState::stopped: sendTerminateAck(link, fsm, id); break;
        case FsmState::ackReceived:
            PppFsmCancelTimer(link, fsm);
            sendConfigureRequest(link, fsm, false);
            fsm.state = FsmState::requestSent;
            break;
        case FsmState::requestSent:
        case FsmState::ackSent:
            // Cancelled so that the new request gets a full restart period. ackSent is kept, as
            // our Ack to the peer still holds.
            PppFsmCancelTimer(link, fsm);
            if (verdict == 0) {
                PppFsmEvent(link, fsm, Event::close);
            } else {
                sendConfigureRequest(link, fsm, false);
            }
            break;
        case FsmState::opened:
            thisLayerDown(link, fsm);
            sendConfigureRequest(link, fsm, false);
            fsm.state = FsmState::requestSent;
            break;
        default: break;
    }
}

// Every state that gets here sends a Terminate-Ack. An opened layer waits in stopping with
// restartCount 0, so the next timeout finishes it without a Terminate-Request of its own.
void receiveTerminateRequest(PppLink& link, PppFsm& fsm, std::uint8_t id) {
    switch (fsm.state) {
        case FsmState::ackReceived:
        case FsmState::ackSent: fsm.state = FsmState::requestSent; break;
        case FsmState::opened:
            thisLayerDown(link, fsm);
            fsm.restartCount = 0;
            if (fsm.timer == 0) PppFsmStartTimer(link, fsm);
            fsm.state = FsmState::stopping;
            break;
        default: break;
    }
    sendTerminateAck(link, fsm, id);
}

void receiveTerminateAck(PppLink& link, PppFsm& fsm) {
    switch (fsm.state) {
        case FsmState::closing:
        case FsmState::stopping:
            PppFsmCancelTimer(link, fsm);
            // Assigned before thisLayerFinished, because lcpFinished looks for closed and turns it
            // into stopped.
            fsm.state = fsm.state == FsmState::closing ? FsmState::closed : FsmState::stopped;
            thisLayerFinished(link, fsm);
            break;
        case FsmState::ackReceived: fsm.state = FsmState::requestSent; break;
        case FsmState::opened:
            thisLayerDown(link, fsm);
            sendConfigureRequest(link, fsm, false);
            break;
        default: break;
    }
}

// Walks options: `each` gets the type, the option's bytes and its length;
// answers false at an option whose length is below 2 or runs past the end,
// with `at` where it starts.
template <typename Each>
bool walkOptions(const std::uint8_t* options, std::size_t length, std::size_t& at, Each each) {
    for (at = 0; at < length;) {
        // Refusing lengths below 2 keeps the walk moving. For 01 04 05 DC 03 it takes one option
        // of 4 bytes, then fails with `at` 4, as a single byte is left.
        if (length - at < 2 || options[at + 1] < 2 || options[at + 1] > length - at) return false;
        const std::size_t optionLength = options[at + 1];
        each(options + at, optionLength);
        at += optionLength;
    }
    return true;
}

// Does no bounds check: the buffer behind `reply` must have room for replyLength + length bytes.
void append(std::uint8_t* reply, std::size_t& replyLength, const std::uint8_t* bytes, std::size_t length) {
    std::copy(bytes, bytes + length, reply + replyLength);
    replyLength += length;
}

}  // namespace ppp_fsm_detail


void PppFsmStartTimer(PppLink& link, PppFsm& fsm) {
    Services().startTimer(link.linkId, link.restartTime, &fsm.timer, &fsm);
}

// May be called with no timer running; a nonzero fsm.timer is what marks a running one.
void PppFsmCancelTimer(PppLink& link, PppFsm& fsm) {
    if (fsm.timer != 0) Services().cancelTimer(link.linkId, &fsm.timer);
    fsm.timer = 0;
}

// Puts one protocol's negotiated values back to their starting point. For LCP the maps become all
// ones, so all bytes below 0x20 are escaped until the peer's map is agreed; for IPCP the
// configured addresses replace what a Nak or the peer's request had put there.
void PppResetOptions(PppLink& link, PppFsm& fsm) {
    if (ppp_fsm_detail::isLcp(fsm)) {
        link.mru = kReceiveMru;
        link.receiveAccm = 0xFFFFFFFF;
        link.transmitAccm = 0xFFFFFFFF;
        link.peerAccmOffered = 0;
        PppAuthReset(link);
        return;
    }
    link.localAddress = link.configuredLocalAddress;
    link.netmask = link.configuredNetmask;
    link.peerAddress = link.configuredPeerAddress;
    link.sendOwnAddress = 1;
}

// The tests use the state on entry, not fsm.state, so a change made by one line does not set off
// the next. An event that fits no line leaves the state alone.
void PppFsmEvent(PppLink& link, PppFsm& fsm, int event) {
    const std::uint16_t state = fsm.state;
    switch (event) {
        case Event::up:
            if (state == FsmState::initial) fsm.state = FsmState::closed;
            if (state == FsmState::starting) {
                ppp_fsm_detail::sendConfigureRequest(link, fsm, false);
                fsm.state = FsmState::requestSent;
            }
            return;
        case Event::down:
            if (state == FsmState::closed) fsm.state = FsmState::initial;
            if (state == FsmState::stopped) fsm.state = FsmState::starting;
            if (state == FsmState::closing) {
                PppFsmCancelTimer(link, fsm);
                fsm.state = FsmState::initial;
            }
            if (state == FsmState::stopping || ppp_fsm_detail::negotiating(state)) {
                PppFsmCancelTimer(link, fsm);
                fsm.state = FsmState::starting;
            }
            if (state == FsmState::opened) {
                ppp_fsm_detail::thisLayerDown(link, fsm);
                fsm.state = FsmState::starting;
            }
            return;
        case Event::open:
            // When the hook answers nonzero the state is untouched, and the open event has to be
            // raised again.
            if (link.openHook != nullptr && link.openHook(link.linkId, ppp_fsm_detail::protocolOf(fsm)) != 0) return;
            if (state == FsmState::initial) fsm.state = FsmState::starting;
            if (state == FsmState::closed) {
                ppp_fsm_detail::sendConfigureRequest(link, fsm, false);
                fsm.state = FsmState::requestSent;
            }
            // Closing passes through stopping so that the down event below leads to starting; from
            // closing it would lead to initial, where the up event gives only closed and sends no
            // request.
            if (state == FsmState::closing) fsm.state = FsmState::stopping;
            if (state == FsmState::closing || state == FsmState::stopped || state == FsmState::opened) {
                PppResetOptions(link, fsm);
                PppFsmEvent(link, fsm, Event::down);
                // The up event builds its Configure-Request from these fields. An opened layer
                // thus goes through starting to requestSent and negotiates from the beginning.
                PppResetOptions(link, fsm);
                PppFsmEvent(link, fsm, Event::up);
            }
            return;
        case Event::close:
            if (state == FsmState::starting) fsm.state = FsmState::initial;
            if (state == FsmState::stopped) fsm.state = FsmState::closed;
            if (state == FsmState::stopping) fsm.state = FsmState::closing;
            if (ppp_fsm_detail::negotiating(state) || state == FsmState::opened) {
                if (state == FsmState::opened) {
                    ppp_fsm_detail::thisLayerDown(link, fsm);
                } else {
                    PppFsmCancelTimer(link, fsm);
                }
                fsm.restartCount = link.maxTerminate;
                ppp_fsm_detail::sendTerminateRequest(link, fsm);
                fsm.state = FsmState::closing;
            }
            return;
        default: return;
    }
}

// Ends a layer whose restartCount is used up, else repeats the request. The count is judged before
// sending, so the last request also gets its full wait.
void PppFsmTimeout(PppLink& link, PppFsm& fsm) {
    // Clears fsm.timer; otherwise the senders below would take a timer as still running and start
    // none.
    PppFsmCancelTimer(link, fsm);
    if (fsm.state == FsmState::closing || fsm.state == FsmState::stopping) {
        if (fsm.restartCount == 0) {
            fsm.state = fsm.state == FsmState::closing ? FsmState::closed : FsmState::stopped;
            ppp_fsm_detail::thisLayerFinished(link, fsm);
        } else {
            ppp_fsm_detail::sendTerminateRequest(link, fsm);
        }
    } else if (ppp_fsm_detail::negotiating(fsm.state)) {
        if (fsm.restartCount == 0) {
            fsm.state = FsmState::stopped;
            ppp_fsm_detail::thisLayerFinished(link, fsm);
        } else {
            ppp_fsm_detail::sendConfigureRequest(link, fsm, true);
            // The repeated request needs a new answer, so the earlier Ack no longer counts.
            if (fsm.state == FsmState::ackReceived) fsm.state = FsmState::requestSent;
        }
    }
}

// Nothing is answered in initial or starting, and a packet without a full header is dropped. The
// options are measured by `length`, so it must end where the packet ends.
void PppFsmInput(PppLink& link, PppFsm& fsm, const std::uint8_t* packet, std::size_t length) {
    if (fsm.state == FsmState::initial || fsm.state == FsmState::starting || length < ppp_fsm_detail::kHeaderBytes) return;
    const std::uint8_t code = packet[0];
    const std::uint8_t id = packet[1];
    const std::uint8_t* data = packet + ppp_fsm_detail::kHeaderBytes;
    const std::size_t dataLength = length - ppp_fsm_detail::kHeaderBytes;
    switch (code) {
        case Code::configureRequest: ppp_fsm_detail::receiveConfigureRequest(link, fsm, id, data, dataLength); return;
        case Code::configureAck: ppp_fsm_detail::receiveConfigureAck(link, fsm, id); return;
        case Code::configureNak:
        case Code::configureReject: ppp_fsm_detail::receiveConfigureNakReject(link, fsm, code, id, data, dataLength); return;
        case Code::terminateRequest: ppp_fsm_detail::receiveTerminateRequest(link, fsm, id); return;
        case Code::terminateAck: ppp_fsm_detail::receiveTerminateAck(link, fsm); return;
        case Code::codeReject:
            if (fsm.state == FsmState::ackReceived) fsm.state = FsmState::requestSent;
            return;
        case Code::echoRequest:
            // LCP answers with its own magic number when opened and stays silent in other states;
            // in IPCP the code gets a Code-Reject.
            if (ppp_fsm_detail::isLcp(fsm)) {
                if (fsm.state == FsmState::opened) {
                    std::uint8_t magic[4];
                    byteorder::store_be32(magic, link.magicNumber);
                    PppSendControl(link, Protocol::lcp, Code::echoReply, id, magic, sizeof magic);
                }
                return;
            }
            break;
        default: break;
    }
    PppSendControl(link, ppp_fsm_detail::protocolOf(fsm), Code::codeReject, ++fsm.id, packet, length);
}

// Takes over acceptable options while walking and copies the others to the reply, so a Reject
// lists just the refused ones. For 01 04 05 DC 07 02 the MRU becomes 1500 and the reply is 07 02.
// Nothing is answered with a Nak.
std::uint8_t LcpCheckRequest(PppLink& link, const std::uint8_t* options, std::size_t length, std::uint8_t* reply,
                             std::size_t& replyLength) {
    bool rejected = false;
    std::size_t rejectLength = 0;
    std::size_t at = 0;
    const bool sound = ppp_fsm_detail::walkOptions(options, length, at, [&](const std::uint8_t* option, std::size_t size) {
        bool taken = false;
        if (option[0] == ppp_fsm_detail::Option::mru && size == 4) {
            link.mru = byteorder::load_be16(option + 2);
            taken = true;
        } else if (option[0] == ppp_fsm_detail::Option::accm && size == 6 && link.ignorePeerAccm == 0) {
            link.peerAccm = byteorder::load_be32(option + 2);
            link.peerAccmOffered = 1;
            taken = true;
        } else if (option[0] == ppp_fsm_detail::Option::authentication && size >= 4 && link.auth.authenticatee != 0) {
            const std::uint16_t protocol = byteorder::load_be16(option + 2);
            if (protocol == Protocol::pap) {
                link.auth.peerProtocol = Protocol::pap;
                taken = true;
            } else if (protocol == Protocol::chap && size >= 5) {
                link.auth.peerProtocol = Protocol::chap;
                link.auth.chapAlgorithm = option[4];
                taken = true;
            }
        }
        if (!taken) {
            rejected = true;
            ppp_fsm_detail::append(reply, rejectLength, option, size);
        }
    });
    if (!sound) {
        rejected = true;
        // After a bad length the option borders are lost, so the rest is refused as one piece.
        ppp_fsm_detail::append(reply, rejectLength, options + at, length - at);
    }
    if (rejected) {
        // The peer's map holds only once we have acked it: a rejected
        // request is asked again, and the peer reads our answer meanwhile
        // under the default map.
        link.peerAccmOffered = 0;
        replyLength = rejectLength;
        return Code::configureReject;
    }
    // The assignment passes replyLength itself, set to 0, so append leaves the full length in it.
    ppp_fsm_detail::append(reply, replyLength = 0, options, length);
    return Code::configureAck;
}

std::uint8_t IpcpCheckRequest(PppLink& link, const std::uint8_t* options, std::size_t length, std::uint8_t* reply,
                              std::size_t& replyLength) {
    std::uint8_t verdict = Code::configureAck;
    std::vector<std::uint8_t> rejects(length);
    std::size_t rejectLength = 0;
    std::uint8_t nak[6] = {};
    std::size_t at = 0;
    const bool sound = ppp_fsm_detail::walkOptions(options, length, at, [&](const std::uint8_t* option, std::size_t size) {
        if (option[0] != ppp_fsm_detail::Option::ipAddress || size != 6) {
            ppp_fsm_detail::append(rejects.data(), rejectLength, option, size);
            return;
        }
        const std::uint32_t asked = byteorder::load_be32(option + 2);
        const std::uint32_t configured = link.configuredPeerAddress;
        // A configured peer address is the one the peer gets (and the route
        // goes through); any other, 0 included, is answered with it.
        if (asked != 0 && (configured == 0 || asked == configured)) {
            link.peerAddress = asked;
        } else if (configured == 0 || link.ipcp.nakCount > link.maxFailure) {
            ppp_fsm_detail::append(rejects.data(), rejectLength, option, size);
        } else if (verdict == Code::configureAck) {
            verdict = Code::configureNak;
            std::copy(option, option + 2, nak);
            byteorder::store_be32(nak + 2, configured);
            link.peerAddress = configured;
        }
    });
    if (!sound) ppp_fsm_detail::append(rejects.data(), rejectLength, options + at, length - at);
    replyLength = 0;
    if (rejectLength != 0) {
        ppp_fsm_detail::append(reply, replyLength, rejects.data(), rejectLength);
        return Code::configureReject;
    }
    if (verdict == Code::configureNak) {
        ppp_fsm_detail::append(reply, replyLength, nak, sizeof nak);
        return verdict;
    }
    ppp_fsm_detail::append(reply, replyLength, options, length);
    return Code::configureAck;
}

// Picks the next authentication proposal. A Nak's suggestion is followed if that protocol has a
// verifier process. A rejected CHAP falls back to PAP when there is a PAP verifier; a rejected
// PAP, or another protocol, answers 0. A reply without an authentication option answers 2.
int LcpCheckNakReject(PppLink& link, bool reject, const std::uint8_t* options, std::size_t length) {
    PppAuthentication& auth = link.auth;
    int answer = 2;
    std::size_t at = 0;
    bool malformed = false;
    const bool sound = ppp_fsm_detail::walkOptions(options, length, at, [&](const std::uint8_t* option, std::size_t size) {
        if (answer != 2 || malformed || option[0] != ppp_fsm_detail::Option::authentication) return;
        if (size < 4) {
            malformed = true;
            return;
        }
        const std::uint16_t protocol = byteorder::load_be16(option + 2);
        if (protocol == Protocol::pap) {
            if (size != 4) {
                malformed = true;
            } else if (reject || auth.papVerifier == ose::no_process) {
                answer = 0;
            } else {
                auth.papWish = 1;
                auth.chapWish = 0;
            }
        } else if (protocol == Protocol::chap) {
            if (size != 5) {
                malformed = true;
            } else if (reject && auth.papVerifier != ose::no_process) {
                auth.papWish = 1;
                // sendConfigureRequest prefers chapWish, so with it left set CHAP would be
                // proposed again.
                auth.chapWish = 0;
            } else if (reject || auth.chapVerifier == ose::no_process) {
                answer = 0;
            } else {
                auth.chapWish = 1;
                auth.papWish = 0;
            }
        } else {
            answer = 0;
        }
    });
    if (!sound || malformed) return 1;
    return answer;
}

int IpcpCheckNakReject(PppLink& link, bool reject, const std::uint8_t* options, std::size_t length) {
    int answer = 2;
    bool malformed = false;
    std::size_t at = 0;
    const bool sound = ppp_fsm_detail::walkOptions(options, length, at, [&](const std::uint8_t* option, std::size_t size) {
        if (option[0] != ppp_fsm_detail::Option::ipAddress) return;
        if (size != 6) {
            malformed = true;
            return;
        }
        if (reject) {
            // The next request leaves the address option out, while localAddress keeps its value.
            link.sendOwnAddress = 0;
            return;
        }
        const std::uint32_t offered = byteorder::load_be32(option + 2);
        if (offered == 0) return;
        if (link.sendOwnAddress == 0 || link.localAddress != 0) {
            answer = 0;
            return;
        }
        link.localAddress = offered;
        link.netmask = ppp_fsm_detail::classNetmask(offered);
    });
    if (!sound || malformed) return 1;
    return answer;
}

}  // namespace links::ppp
