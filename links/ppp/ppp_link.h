#pragma once
// The PPP link handler ose_ppplink: the IP stack's link process for PPP
// over serial lines. The stack forwards it the add, delete and attribute
// requests of PPP interfaces; for each link it opens the serial device unit
// itself through the channel driver protocol, frames and unframes the byte
// stream, runs LCP and IPCP (ppp_fsm.cpp) and PAP and CHAP (ppp_auth.cpp),
// and exchanges IP datagrams with the stack.
//
// Buffers the driver's callbacks hand back (receive chunks, framed frames)
// are the link's own memory, not kernel signals: the callbacks run in the
// device's interrupt process, and a signal may only be freed by its owner.

#include <array>
#include <cstddef>
#include <cstdint>

#include "links/network/inet_stack.h"
#include "links/ppp/ppp_buffer.h"
#include "links/ppp/ppp_hooks.h"
#include "platform/ose/bios_device_protocol.h"
#include "platform/ose/ose.h"

namespace links::ppp {

inline constexpr ose::SIGSELECT SIG_PPP_CREDENTIALS_REQUEST = 0x7E0E;
inline constexpr ose::SIGSELECT SIG_PPP_CREDENTIALS = 0x7E0F;
inline constexpr ose::SIGSELECT SIG_PPP_AUTH_RESULT = 0x7E10;
inline constexpr ose::SIGSELECT SIG_PPP_VERIFY_REQUEST = 0x7E11;
inline constexpr ose::SIGSELECT SIG_PPP_VERDICT = 0x7E12;
inline constexpr ose::SIGSELECT SIG_PPP_RX_DATA = 0x7E86;
inline constexpr ose::SIGSELECT SIG_PPP_TX_FRAME = 0x7E87;
inline constexpr ose::SIGSELECT SIG_PPP_LAYER_UP = 0x7E88;

inline constexpr const char* kPppLinkProcessName = "ose_ppplink";

// Answers to the stack's requests.
namespace PppStatus {
enum : std::int32_t {
    done = 0,
    stackRefused = 0x7001,
    notPpp = 0x7002,
    nameExists = 0x7003,
    noDevice = 0x7004,
    badUnit = 0x7005,
    notContinuous = 0x7006,
    unitInUse = 0x7007,
    openRefused = 0x7008,
    unknownAttribute = 0x7009,
    configurationRefused = 0x7011,
    badAddress = 0x7013,
    startRefused = 0x7014,
    deviceAttributes = 0x7015,
    removalRefused = 0x701E,
    reservedNotZero = 0x701F,
};
}

namespace Protocol {
enum : std::uint16_t { ip = 0x0021, ipcp = 0x8021, lcp = 0xC021, pap = 0xC023, chap = 0xC223 };
}

namespace FsmState {
enum : std::uint16_t {
    initial = 0, starting, closed, stopped, closing, stopping, requestSent, ackReceived, ackSent, opened
};
}

namespace Code {
enum : std::uint8_t {
    configureRequest = 1, configureAck, configureNak, configureReject, terminateRequest, terminateAck, codeReject,
    protocolReject, echoRequest, echoReply, discardRequest
};
}

inline constexpr std::uint32_t kReceiveMru = 1500;
inline constexpr std::size_t kFramingBytes = 3128;
inline constexpr std::size_t kReceiveChunkBytes = 2 * kReceiveMru + 12;
inline constexpr std::size_t kChallengeBytes = 128;
inline constexpr std::size_t kLongestChallenge = 63;
inline constexpr std::size_t kCredentialsBytes = 794;

// A frame on its way to the device, stuffed and with its check sequence.
struct FramingBuffer {
    FramingBuffer* next;
    PppBuffer* source;
    std::uint32_t length;
    std::array<std::uint8_t, kFramingBytes> data;
};

// The option negotiation automaton of one control protocol.
struct PppFsm {
    PppLink* link;
    std::uint32_t timer;
    std::uint8_t* reply;
    std::uint32_t replyLength;
    std::uint32_t protocolIndex;  // 0 LCP, 1 IPCP
    std::uint16_t nakCount;
    std::uint16_t state;
    std::uint16_t restartCount;
    std::uint16_t answered;
    std::uint8_t id;
    std::uint8_t requestId;
};

struct PppAuthentication {
    std::uint32_t pending;
    std::uint32_t peerProtocol;  // what the peer asked this side to use
    std::uint32_t authenticatee;
    ose::PROCESS agent;
    // A copy of the agent's last SIG_PPP_CREDENTIALS: its signal belongs to
    // the link process, while LCP resets also in the stack's process.
    std::array<std::uint8_t, kCredentialsBytes> credentials;
    std::uint32_t credentialsStored;
    std::uint8_t ownId;
    std::uint8_t chapAlgorithm;
    std::uint8_t peerId;
    std::uint8_t verificationPending;
    std::uint32_t papWish;
    ose::PROCESS papVerifier;
    std::uint32_t chapWish;
    ose::PROCESS chapVerifier;
    std::array<std::uint8_t, kChallengeBytes> challenge;
    std::uint32_t challengeLength;
    // Each direction counts once against the pending count, and a verdict
    // is taken only for a verification asked for.
    std::uint8_t ownAccepted;
    std::uint8_t peerAccepted;
    std::uint8_t verdictAwaited;
    // The verdict told the peer (Verdict::accepted or refused, 0 none): a
    // peer whose answer was lost asks again and is told the same.
    std::uint8_t verdictGiven;
};

struct PppLink {
    char deviceName[kDeviceNameBytes];
    std::uint32_t unit;
    const ose::bios::DriverFunctionTable* device;
    std::array<ose::PROCESS, ose::bios::kMostInterruptProcesses> interruptProcesses;
    std::uint32_t lineSpeed;
    std::uint32_t mru;
    std::uint32_t magicNumber;
    std::uint32_t transmitErrorsFatal;
    std::uint16_t restartTime;  // half-seconds
    std::uint16_t maxTerminate;
    std::uint16_t maxConfigure;
    std::uint16_t maxFailure;
    std::uint32_t sendOwnAddress;
    std::uint32_t synchronous;
    PppAuthentication auth;
    std::uint32_t ignorePeerAccm;
    std::uint32_t receiveAccm;
    std::uint32_t transmitAccm;
    PppFsm lcp;
    PppFsm ipcp;
    char interfaceName[kInterfaceNameBytes];
    std::int32_t linkId;
    std::uint32_t stackAttribute807;
    PppOpenHook openHook;
    PppFrameTap receiveTap;
    PppFrameTap transmitTap;
    PppBufferReturn bufferReturn;
    std::uint32_t refusedWrites;
    std::uint32_t queueLimit;
    std::uint32_t queueCount;
    FramingBuffer* queueHead;
    FramingBuffer* queueTail;
    std::uint32_t localAddress, configuredLocalAddress;
    std::uint32_t netmask, configuredNetmask;
    std::uint32_t peerAddress, configuredPeerAddress;
    std::uint32_t stackAttribute805;
    std::uint32_t ipUp;
    std::uint32_t receiveFlush;
    // The peer's ACCM, taken for sending once the answer to its request is
    // on the line (the peer reads that answer under the default map).
    std::uint32_t peerAccm;
    std::uint32_t peerAccmOffered;
    // Frames dropped on receipt.
    std::uint32_t badChecks;
    std::uint32_t tooLong;
};

// Creates and starts ose_ppplink; it makes itself known to ose_inet.
void StartPppLink();

// ---- Operations offered to other code of the board (none here calls them) ----

// The LCP Close event of the link with that stack link id: 0, or -1 for
// an unknown id.
std::int32_t PppCloseLinkById(std::int32_t linkId);
// Sends the frame at `data` (from its address field on) over the link as it
// stands. The bytes stay the caller's: once sent, or dropped, they come back
// through the link's foreign-buffer return hook with `owner`. 0; -1 for an
// unknown id; -7 when `room`, the bytes free in front of the data, is less
// than 64 plus the data's address modulo 4.
std::int32_t PppSendForeignBuffer(std::int32_t linkId, std::uint8_t* data, std::uint32_t length, std::uint32_t room,
                                  std::uint32_t owner);
// Fills the values of {tag, value} pairs ended by a tag of -1: 0x602 the
// line speed, 0x60A synchronous mode, 0x60D the value for stack attribute
// 0x805. 0; -1 for an unknown id; PppStatus::unknownAttribute at another
// tag.
std::int32_t PppReadLinkAttributes(std::int32_t linkId, std::uint32_t* pairs);
// The operations every link hands the stack when it is added.
const LinkOperations& PppLinkOperations();

// ---- Shared by the link's parts ----

const InetLinkServices& Services();
PppBuffer* PoolTake();
void PoolGive(PppBuffer* buffer);
// Frames (asynchronous mode) and writes `buffer`, or queues or drops it.
void PppSendFrame(PppLink& link, PppBuffer* buffer);
void PppReleaseFrame(PppLink& link, PppBuffer* buffer);
// Builds a control packet {FF 03 protocol code id length data} in a pool
// buffer and sends it.
void PppSendControl(PppLink& link, std::uint16_t protocol, std::uint8_t code, std::uint8_t id,
                    const std::uint8_t* data, std::size_t length);
PppLink* LinkById(std::int32_t linkId);
// Sends `message` as from the link process, which takes the answers of the
// agent and the verifiers whichever process asked.
void PppSendAsLinkProcess(ose::Signal* message, ose::PROCESS to);
// Frames waiting for the line belong to a layer that went away.
void PppDropQueuedFrames(PppLink& link);

// ppp_fsm.cpp
namespace Event { enum : int { up, down, open, close }; }
void PppFsmEvent(PppLink& link, PppFsm& fsm, int event);
void PppFsmTimeout(PppLink& link, PppFsm& fsm);
void PppFsmInput(PppLink& link, PppFsm& fsm, const std::uint8_t* packet, std::size_t length);
void PppResetOptions(PppLink& link, PppFsm& fsm);
void PppFsmStartTimer(PppLink& link, PppFsm& fsm);
void PppFsmCancelTimer(PppLink& link, PppFsm& fsm);
// The checks, on the options of a received packet (`options`, `length`).
// A request check writes the answer's options to `reply` (room for
// `length` bytes) and answers its code (Ack, Nak or Reject).
std::uint8_t LcpCheckRequest(PppLink& link, const std::uint8_t* options, std::size_t length, std::uint8_t* reply,
                             std::size_t& replyLength);
std::uint8_t IpcpCheckRequest(PppLink& link, const std::uint8_t* options, std::size_t length, std::uint8_t* reply,
                              std::size_t& replyLength);
// 0 close, 1 malformed, 2 send a new request.
int LcpCheckNakReject(PppLink& link, bool reject, const std::uint8_t* options, std::size_t length);
int IpcpCheckNakReject(PppLink& link, bool reject, const std::uint8_t* options, std::size_t length);

// ppp_auth.cpp
void PppAuthInput(PppLink& link, std::uint16_t protocol, const std::uint8_t* packet, std::size_t length);
void PppAuthStart(PppLink& link);
void PppAuthTimeout(PppLink& link, PppFsm& fsm);
void PppAuthReset(PppLink& link);
// The agent's and verifiers' messages; answers false for another number.
bool PppAuthMessage(ose::Signal* message);

}  // namespace links::ppp
