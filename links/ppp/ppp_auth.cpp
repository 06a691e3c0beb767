// PAP and CHAP between LCP and IPCP: the link asks its verifiers to judge
// the peer and its agent to answer for this side, and tells the peer the
// verdicts. Names, passwords and responses pass through; nothing is shown.

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "links/ppp/ppp_auth.h"
#include "platform/byteorder/byte_order.h"

namespace links::ppp {
namespace ppp_auth_detail {

// The count is loaded when a challenge or this side's own packet goes out, and falls by one with
// each repeat after a timeout.
constexpr std::uint16_t kAuthRestarts = 10;
constexpr std::size_t kShortestChallenge = 48;
constexpr std::uint8_t kChapMd5 = 5;

namespace PapCode {
enum : std::uint8_t { request = 1, ack = 2, nak = 3 };
}
namespace ChapCode {
enum : std::uint8_t { challenge = 1, response = 2, success = 3, failure = 4 };
}

// Everything after the signal number is zeroed, so unset fields read as 0 and text is terminated.
// The size is passed in because the messages end at their last field: a verify request is 538
// bytes, while its struct may be padded beyond that.
template <typename Message>
Message* newMessage(std::size_t bytes, ose::SIGSELECT number) {
    ose::Signal* signal = ose::alloc(static_cast<ose::OSBUFSIZE>(bytes), number);
    std::memset(reinterpret_cast<std::uint8_t*>(signal) + sizeof(ose::SIGSELECT), 0, bytes - sizeof(ose::SIGSELECT));
    return reinterpret_cast<Message*>(signal);
}

void sendTo(void* message, ose::PROCESS to) { PppSendAsLinkProcess(static_cast<ose::Signal*>(message), to); }

// The room includes the terminating zero: a 300-byte name for a 256-byte field keeps its first 255
// bytes.
void copyText(char* to, std::size_t room, const std::uint8_t* from, std::size_t length) {
    const std::size_t taken = std::min(length, room - 1);
    std::memcpy(to, from, taken);
    to[taken] = '\0';
}

// A fresh challenge of 48 to 63 bytes from the system's random source.
void makeChallenge(PppAuthentication& auth) {
    // The first random byte picks the length and the rest supply the challenge itself.
    std::uint8_t draw[1 + kLongestChallenge];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the draw goes on until
    // the array is full.
    while (got < sizeof draw) {
        const ssize_t n = getrandom(draw + got, sizeof draw - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    // A first byte of 37 gives 48 + 37 % 16 = 53 bytes. As 256 is a multiple of 16, the sixteen
    // lengths are equally likely.
    auth.challengeLength = static_cast<std::uint32_t>(kShortestChallenge + draw[0] % 16);
    std::copy(draw + 1, draw + 1 + auth.challengeLength, auth.challenge.begin());
}

// Authentication uses LCP's timer and restart count instead of its own. The count is loaded afresh
// each time, but a timer already running keeps its course.
void startAuthTimer(PppLink& link) {
    link.lcp.restartCount = kAuthRestarts;
    if (link.lcp.timer == 0) PppFsmStartTimer(link, link.lcp);
}

// The challenge stays in the link's state because the verifier needs it together with the peer's
// response. On the wire it is a length byte, the value and the three-letter name: 53 bytes of
// challenge make 57 bytes of data.
void sendChallenge(PppLink& link) {
    PppAuthentication& auth = link.auth;
    makeChallenge(auth);
    std::uint8_t data[1 + kLongestChallenge + 3];
    data[0] = static_cast<std::uint8_t>(auth.challengeLength);
    std::copy(auth.challenge.begin(), auth.challenge.begin() + auth.challengeLength, data + 1);
    std::memcpy(data + 1 + auth.challengeLength, kChapOwnName, 3);
    PppSendControl(link, Protocol::chap, ChapCode::challenge, ++auth.ownId, data, 1 + auth.challengeLength + 3);
    startAuthTimer(link);
}

PppCredentials* credentialsRequest(const PppLink& link, std::uint16_t protocol) {
    auto* request = newMessage<PppCredentials>(kCredentialsBytes, SIG_PPP_CREDENTIALS_REQUEST);
    request->link = static_cast<std::uint32_t>(link.linkId);
    request->protocol = protocol;
    return request;
}

// Builds the packet from the agent's stored answer, so the same function serves the first sending
// and the repeats after a timeout. The answer's protocol decides the form: PAP sends name and
// password, each after a length byte; CHAP sends the response after its length byte and lets the
// name run to the end.
void sendOwnPacket(PppLink& link) {
    PppAuthentication& auth = link.auth;
    const auto& stored = *reinterpret_cast<const PppCredentials*>(auth.credentials.data());
    std::uint8_t data[2 + 2 * kAuthNameBytes];
    std::size_t length = 0;
    if (stored.protocol == Protocol::pap) {
        // The limit of 255 lets the length fit its single byte on the wire.
        const std::size_t nameLength = strnlen(stored.peerName, kAuthNameBytes - 1);
        const auto* password = reinterpret_cast<const char*>(stored.challenge);
        const std::size_t passwordLength = strnlen(password, kAuthValueBytes - 1);
        data[length++] = static_cast<std::uint8_t>(nameLength);
        std::memcpy(data + length, stored.peerName, nameLength);
        length += nameLength;
        data[length++] = static_cast<std::uint8_t>(passwordLength);
        std::memcpy(data + length, password, passwordLength);
        length += passwordLength;
        PppSendControl(link, Protocol::pap, PapCode::request, ++auth.ownId, data, length);
    } else {
        const std::size_t valueSize = std::min<std::size_t>(stored.responseSize, kAuthValueBytes);
        const std::size_t nameLength = strnlen(stored.peerName, kAuthNameBytes - 1);
        data[length++] = static_cast<std::uint8_t>(valueSize);
        std::memcpy(data + length, stored.response, valueSize);
        length += valueSize;
        std::memcpy(data + length, stored.peerName, nameLength);
        length += nameLength;
        PppSendControl(link, Protocol::chap, ChapCode::response, auth.peerId, data, length);
    }
    std::memset(data, 0, sizeof data);
}

// The peer's verdict on this side's credentials goes to the agent, with the
// peer's message.
void reportToAgent(PppLink& link, std::uint32_t result, const std::uint8_t* message, std::size_t length) {
    PppAuthentication& auth = link.auth;
    if (auth.credentialsStored == 0 || auth.agent == ose::no_process) return;
    // Handled as raw bytes because the result and the message are laid over a copy of the agent's
    // own answer, at bytes 8 and 12. The agent so gets back the link number it answered for.
    auto* report = newMessage<std::uint8_t>(kCredentialsBytes, SIG_PPP_AUTH_RESULT);
    std::memcpy(report + sizeof(ose::SIGSELECT), auth.credentials.data() + sizeof(ose::SIGSELECT),
                kCredentialsBytes - sizeof(ose::SIGSELECT));
    constexpr std::size_t kMessageAt = 12;
    std::memcpy(report + 8, &result, sizeof result);
    // One byte is kept back for the terminating zero, so a long message is cut at the end of the
    // signal.
    const std::size_t taken = std::min(length, kCredentialsBytes - kMessageAt - 1);
    std::memcpy(report + kMessageAt, message, taken);
    report[kMessageAt + taken] = 0;
    sendTo(report, auth.agent);
    PppFsmCancelTimer(link, link.lcp);
}

// The flag makes a repeated verdict count once. With authentication in both directions pending
// starts at 2, the first success leaves 1, and the second reaches 0 and opens IPCP.
void oneDone(PppLink& link, std::uint8_t& done) {
    if (done != 0) return;
    done = 1;
    if (link.auth.pending > 0 && --link.auth.pending == 0) PppFsmEvent(link, link.ipcp, Event::open);
}

// The peer accepted (Ack, Success) or refused this side: counted only when
// the peer was asked to judge us with this protocol and we answered.
void peerJudgedUs(PppLink& link, std::uint16_t protocol, bool accepted, const std::uint8_t* message,
                  std::size_t length) {
    PppAuthentication& auth = link.auth;
    if (auth.peerProtocol != protocol || auth.credentialsStored == 0) return;
    // A refusal leaves pending as it is, so it does not open IPCP; it is just passed on to the
    // agent.
    if (accepted) oneDone(link, auth.ownAccepted);
    reportToAgent(link, accepted ? Verdict::accepted : Verdict::refused, message, length);
}

// The verdict as the peer reads it, with the peer's identifier.
void sendVerdictPacket(PppLink& link, std::uint16_t protocol, bool accepted) {
    const char* text = accepted ? kLoginAccepted : kLoginRefused;
    const std::size_t textLength = std::strlen(text);
    // The longer text has 26 characters, which with PAP's length byte makes 27 of the 32 bytes. A
    // longer text needs a larger array.
    std::uint8_t data[32];
    std::size_t length = 0;
    // PAP puts a length byte before its message; a CHAP message runs to the end of the packet.
    if (protocol == Protocol::pap) data[length++] = static_cast<std::uint8_t>(textLength);
    std::memcpy(data + length, text, textLength);
    length += textLength;
    std::uint8_t code = accepted ? ChapCode::success : ChapCode::failure;
    if (protocol == Protocol::pap) code = accepted ? PapCode::ack : PapCode::nak;
    PppSendControl(link, protocol, code, link.auth.peerId, data, length);
}

void askVerifier(PppLink& link, std::uint16_t protocol, PppVerifyRequest* request, ose::PROCESS verifier) {
    request->link = static_cast<std::uint32_t>(link.linkId);
    request->protocol = protocol;
    // takeVerdict ignores a verdict while this is 0, so it has to be set before the request
    // leaves.
    link.auth.verdictAwaited = 1;
    sendTo(request, verifier);
}

void papInput(PppLink& link, const std::uint8_t* packet, std::size_t length) {
    PppAuthentication& auth = link.auth;
    const std::uint8_t code = packet[0];
    if (code == PapCode::request) {
        // Noted before the checks below: when the peer repeats its request while the verifier is
        // still busy, the verdict goes out under the newer identifier.
        auth.peerId = packet[1];
        AuthFields fields{};
        if (auth.papWish == 0 || !ParsePapRequest(packet, length, fields)) return;
        // The peer asks again when its answer was lost, so the known verdict is repeated without
        // troubling the verifier.
        if (auth.verdictGiven != 0) {
            sendVerdictPacket(link, Protocol::pap, auth.verdictGiven == Verdict::accepted);
            return;
        }
        if (auth.verificationPending != 0) return;
        auth.verificationPending = 1;
        auto* request = newMessage<PppVerifyRequest>(kVerifyRequestBytes, SIG_PPP_VERIFY_REQUEST);
        copyText(request->peerName, kAuthNameBytes, fields.name, fields.nameLength);
        copyText(reinterpret_cast<char*>(request->credential), sizeof request->credential, fields.value,
                 fields.valueLength);
        askVerifier(link, Protocol::pap, request, auth.papVerifier);
        return;
    }
    if (code == PapCode::ack || code == PapCode::nak) {
        // PppAuthInput lets no PAP packet under 5 bytes through, so byte 4 exists and the
        // subtraction cannot wrap. A message length of 20 in a 10-byte packet is cut to the 5
        // bytes present.
        const std::size_t messageLength = std::min<std::size_t>(packet[4], length - 5);
        peerJudgedUs(link, Protocol::pap, code == PapCode::ack, packet + 5, messageLength);
    }
}

// The link does not compute the response: it hands the agent the value, identifier and algorithm,
// and takeCredentials sends what comes back.
void chapChallenge(PppLink& link, const std::uint8_t* packet, std::size_t length) {
    PppAuthentication& auth = link.auth;
    AuthFields fields{};
    if (auth.peerProtocol != Protocol::chap || auth.agent == ose::no_process || !ParseChapValue(packet, length, fields)) {
        return;
    }
    auth.peerId = packet[1];
    PppCredentials* request = credentialsRequest(link, Protocol::chap);
    copyText(request->peerName, kAuthNameBytes, fields.name, fields.nameLength);
    const std::size_t taken = std::min(fields.valueLength, kAuthValueBytes);
    std::memcpy(request->challenge, fields.value, taken);
    request->challengeSize = static_cast<std::uint32_t>(taken);
    request->algorithm = auth.chapAlgorithm;
    request->identifier = packet[1];
    sendTo(request, auth.agent);
}

void chapResponse(PppLink& link, const std::uint8_t* packet, std::size_t length) {
    PppAuthentication& auth = link.auth;
    AuthFields fields{};
    if (auth.chapWish == 0 || packet[1] != auth.ownId || !ParseChapValue(packet, length, fields)) return;
    auth.peerId = packet[1];
    if (auth.verdictGiven != 0) {
        sendVerdictPacket(link, Protocol::chap, auth.verdictGiven == Verdict::accepted);
        return;
    }
    auto* request = newMessage<PppVerifyRequest>(kVerifyRequestBytes, SIG_PPP_VERIFY_REQUEST);
    copyText(request->peerName, kAuthNameBytes, fields.name, fields.nameLength);
    // The credential field has two halves: the challenge starts at 0 and the response at 128,
    // whatever their lengths. A 53-byte challenge and a 16-byte response fill bytes 0 to 52 and
    // 128 to 143.
    std::copy(auth.challenge.begin(), auth.challenge.begin() + auth.challengeLength, request->credential);
    const std::size_t taken = std::min(fields.valueLength, kAuthValueBytes);
    std::memcpy(request->credential + kAuthValueBytes, fields.value, taken);
    request->challengeLength = auth.challengeLength;
    request->responseLength = static_cast<std::uint32_t>(taken);
    request->algorithm = kChapMd5;
    request->identifier = packet[1];
    askVerifier(link, Protocol::chap, request, auth.chapVerifier);
}

void chapInput(PppLink& link, const std::uint8_t* packet, std::size_t length) {
    switch (packet[0]) {
        case ChapCode::challenge: chapChallenge(link, packet, length); return;
        case ChapCode::response: chapResponse(link, packet, length); return;
        case ChapCode::success:
        case ChapCode::failure:
            // The message is whatever follows the 4-byte header and may be empty.
            peerJudgedUs(link, Protocol::chap, packet[0] == ChapCode::success, packet + 4, length - 4);
            return;
        default: return;
    }
}

void sendVerdict(PppLink& link, std::uint16_t protocol, bool accepted) {
    // The packet goes first, so that a refused peer is sent the reason before LCP is told to
    // close.
    sendVerdictPacket(link, protocol, accepted);
    link.auth.verdictGiven = static_cast<std::uint8_t>(accepted ? Verdict::accepted : Verdict::refused);
    if (accepted) {
        oneDone(link, link.auth.peerAccepted);
    } else {
        PppFsmEvent(link, link.lcp, Event::close);
    }
}

void takeVerdict(const PppVerdict& verdict) {
    PppLink* link = LinkById(static_cast<std::int32_t>(verdict.link));
    if (link == nullptr || link->auth.verdictAwaited == 0) return;
    // An unknown value leaves the verdict awaited, so a proper one can still follow.
    if (verdict.verdict != Verdict::accepted && verdict.verdict != Verdict::refused) return;
    link->auth.verdictAwaited = 0;
    const bool accepted = verdict.verdict == Verdict::accepted;
    // The verdict names no protocol; the link's own wish tells which one to answer in.
    if (link->auth.papWish != 0) {
        sendVerdict(*link, Protocol::pap, accepted);
    } else if (link->auth.chapWish != 0) {
        sendVerdict(*link, Protocol::chap, accepted);
    }
}

void takeCredentials(ose::Signal* message) {
    const auto& answer = *reinterpret_cast<const PppCredentials*>(message);
    PppLink* link = LinkById(static_cast<std::int32_t>(answer.link));
    if (link == nullptr || ose::sigsize(&message) < kCredentialsBytes) return;
    PppAuthentication& auth = link->auth;
    // An answer that comes after authentication has ended, or for a protocol other than the one
    // agreed, is ignored.
    if (auth.pending == 0 || answer.protocol != auth.peerProtocol) return;
    // The whole answer is kept so that a timeout can repeat the packet without asking the agent
    // again.
    std::memcpy(auth.credentials.data(), message, kCredentialsBytes);
    auth.credentialsStored = 1;
    sendOwnPacket(*link);
    startAuthTimer(*link);
}

}  // namespace ppp_auth_detail

// The 6 bytes are the 4-byte header and the two length bytes, and each length is checked before
// anything behind it is read. For a 3-byte name and a 6-byte password the packet needs 15 bytes,
// with the name at 5, the password's length at 8 and the password at 9. The fields point into the
// packet and hold no longer than it does.
bool ParsePapRequest(const std::uint8_t* packet, std::size_t length, AuthFields& fields) {
    if (length < 6) return false;
    const std::size_t nameLength = packet[4];
    if (length < 6 + nameLength) return false;
    const std::size_t passwordLength = packet[5 + nameLength];
    if (length < 6 + nameLength + passwordLength) return false;
    fields = {packet + 5, nameLength, packet + 6 + nameLength, passwordLength};
    return true;
}

bool ParseChapValue(const std::uint8_t* packet, std::size_t length, AuthFields& fields) {
    if (length < 5) return false;
    const std::size_t valueSize = packet[4];
    if (length < 5 + valueSize) return false;
    // The name has no length of its own and takes what the value leaves: a 24-byte packet with a
    // 16-byte value has a 3-byte name at 21.
    fields = {packet + 5 + valueSize, length - 5 - valueSize, packet + 5, valueSize};
    return true;
}

// The agent, the authenticatee and the two verifiers outlive the reset; identifiers, challenge,
// stored credentials and verdicts start again from their defaults. What this side demands of the
// peer follows from which verifiers are set.
void PppAuthReset(PppLink& link) {
    PppAuthentication& auth = link.auth;
    const ose::PROCESS agent = auth.agent;
    const ose::PROCESS papVerifier = auth.papVerifier;
    const ose::PROCESS chapVerifier = auth.chapVerifier;
    const std::uint32_t authenticatee = auth.authenticatee;
    auth = PppAuthentication{};
    auth.agent = agent;
    auth.authenticatee = authenticatee;
    auth.papVerifier = papVerifier;
    auth.chapVerifier = chapVerifier;
    auth.papWish = papVerifier != ose::no_process ? 1 : 0;
    auth.chapWish = chapVerifier != ose::no_process ? 1 : 0;
}

void PppAuthStart(PppLink& link) {
    PppAuthentication& auth = link.auth;
    // Counts directions, not protocols, from 0 to 2: being judged by the peer is one, judging the
    // peer is another, even with both wishes set.
    auth.pending = (auth.peerProtocol != 0 ? 1 : 0) + (auth.papWish != 0 || auth.chapWish != 0 ? 1 : 0);
    if (auth.pending == 0) {
        PppFsmEvent(link, link.ipcp, Event::open);
        return;
    }
    if (auth.chapWish != 0) ppp_auth_detail::sendChallenge(link);
    // With PAP this side speaks first, so the agent is asked now. With CHAP the agent needs the
    // peer's challenge and is asked when that arrives.
    if (auth.peerProtocol == Protocol::pap && auth.agent != ose::no_process) {
        ppp_auth_detail::sendTo(ppp_auth_detail::credentialsRequest(link, Protocol::pap), auth.agent);
    }
}

void PppAuthInput(PppLink& link, std::uint16_t protocol, const std::uint8_t* packet, std::size_t length) {
    if (length < 4) return;
    // Once authenticated, only the peer's repeated request is still heard:
    // its answer may have been lost (RFC 1334 2.2.1, RFC 1994 4.2).
    const std::uint8_t repeatable = protocol == Protocol::pap ? 1 : 2;  // Authenticate-Request, Response
    if (link.auth.pending == 0 && (link.auth.verdictGiven == 0 || packet[0] != repeatable)) return;
    const std::size_t declared = byteorder::load_be16(packet + 2);
    // The handlers get the declared length, so padding is cut off: 30 bytes received with 24
    // declared count as 24. PAP needs a fifth byte because its packets carry a length byte right
    // after the header.
    if (declared > length || declared < (protocol == Protocol::pap ? 5u : 4u)) return;
    if (protocol == Protocol::pap) {
        ppp_auth_detail::papInput(link, packet, declared);
    } else {
        ppp_auth_detail::chapInput(link, packet, declared);
    }
}

void PppAuthTimeout(PppLink& link, PppFsm& fsm) {
    PppFsmCancelTimer(link, fsm);
    // From a count of 10 the packet is repeated ten times, and the timeout after that closes LCP.
    if (fsm.restartCount == 0) {
        PppFsmEvent(link, link.lcp, Event::close);
        return;
    }
    if (link.auth.credentialsStored == 0) return;
    ppp_auth_detail::sendOwnPacket(link);
    PppFsmStartTimer(link, fsm);
    --fsm.restartCount;
}

// True means the message was one of the two kinds handled here and has been freed, even if it had
// no effect; on false it still belongs to the caller.
bool PppAuthMessage(ose::Signal* message) {
    if (message->sig_no == SIG_PPP_VERDICT) {
        if (ose::sigsize(&message) >= sizeof(PppVerdict)) {
            ppp_auth_detail::takeVerdict(*reinterpret_cast<const PppVerdict*>(message));
        }
    } else if (message->sig_no == SIG_PPP_CREDENTIALS) {
        ppp_auth_detail::takeCredentials(message);
    } else {
        return false;
    }
    ose::free_buf(&message);
    return true;
}

}  // namespace links::ppp
