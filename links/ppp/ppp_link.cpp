/*
 * Runs PPP links between an IP stack and serial device drivers, with one OSE process that serves
 * the stack's requests and does the asynchronous framing. A received chunk goes by signal from the
 * device callback to that process, is deframed there and handed to the stack, whose input call
 * then separates control packets from IP datagrams. An outgoing datagram passes through the
 * stack's output call, a signal, framing and a device write, or waits in the link's queue until a
 * transmit-done callback fetches it. Synchronous links skip the signals and the escaping. The
 * process must join the stack before it can add links.
 */
#include "links/ppp/ppp_link.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "links/ppp/ppp_framing.h"
#include "platform/byteorder/byte_order.h"

namespace links::ppp {
namespace ppp_link_detail {

namespace Request = ose::bios::Request;
namespace DeviceTag = ose::bios::AttributeTag;
namespace UartTag = ose::bios::UartTag;
using ose::bios::AttributeEntry;
using ose::BiosWord;
using ose::bios::kEndOfList;

constexpr std::size_t kProcessStack = 16384;
constexpr ose::OSPRIORITY kProcessPriority = 3;
constexpr ose::OSTIME kHuntStepMs = 30000;
constexpr ose::OSERRCODE kStackMissing = 0x700500;
constexpr ose::OSERRCODE kNoStackEntry = 0x700200;
constexpr ose::OSERRCODE kWriteFailed = 0x704000;
// As a tag, this does not set anything: its value slot receives the index of the first pair that
// is refused. It works only when it stands before the refused pair in the list.
constexpr std::uint32_t kRefusedIndex = 0xFFFFFFFE;
constexpr std::uint32_t kStackMruTag = 0x102;
constexpr std::uint32_t kHeaderLength = 4;
constexpr std::uint32_t kPppHeaderBytes = 4;
constexpr std::uint16_t kDefaultRestartTime = 6;
constexpr std::uint16_t kDefaultMaxTerminate = 2, kDefaultMaxConfigure = 10, kDefaultMaxFailure = 5;
constexpr std::uint32_t kDefaultSpeed = 9600;

namespace LinkAttribute {
// Tags of the pairs in an add request, read by takeAttributes. Only speed, synchronous and
// stack805 can be read back, through readAttributes.
enum : std::uint32_t {
    netmask = 0x601, speed = 0x602, peer = 0x603, ignoreAccm = 0x604, queueLimit = 0x605, restartTime = 0x606,
    ignored607 = 0x607, stack807 = 0x608, ignored609 = 0x609, synchronous = 0x60A, stack805 = 0x60D, agent = 0x60E,
    papVerifier = 0x60F, chapVerifier = 0x611, openHook = 0x8620, receiveTap = 0x8621, transmitTap = 0x8622,
    bufferReturn = 0x8623
};
}
namespace StackAttribute {
enum : std::uint32_t { local = 0x800, mask = 0x801, peer = 0x802, value805 = 0x805, linkType = 0x806, value807 = 0x807 };
}
namespace Operation {
// Results of the link operations that the stack calls; they are separate from the PppStatus values
// that answer requests.
enum : std::int32_t { done = 0, ipNotUp = -9, queueFull = -4, tooLong = -5, alreadyUp = -10, unknownTag = -6 };
}

// SIG_PPP_RX_DATA: a received chunk, copied out of the driver's buffer.
struct ReceivedChunk {
    ose::SIGSELECT sig_no;
    std::uint32_t unused;
    PppLink* link;
    std::uint32_t length;
    // First byte of a variable tail: the signal is allocated with the offset of this field plus
    // the chunk's length, so sizeof must not be used for it.
    std::uint8_t data[1];
};

// SIG_PPP_TX_FRAME: a datagram to frame and send in the link's process.
struct DatagramToSend {
    ose::SIGSELECT sig_no;
    PppLink* link;
    PppBuffer* datagram;
};

struct InterfaceAttributes {
    ose::SIGSELECT sig_no;
    // Has to lie where InetInterfaceName has its status, because answer writes the result through
    // that type for each kind of request.
    std::int32_t status;
    char interfaceName[kInterfaceNameBytes];
    std::uint32_t reserved;
    char deviceName[kDeviceNameBytes];
    std::uint32_t unit;
    // First word of tag and value pairs that run to the end tag or the end of the signal; the
    // values are filled in place, so the request becomes the reply.
    std::uint32_t attributes[1];
};

struct ReceiveBuffer {
    ReceiveBuffer* next;
    // The device sees only the address of this member, and containerOf gets back from it to the
    // buffer.
    std::array<std::uint8_t, kReceiveChunkBytes> data;
};

struct LinkProcessState {
    ose::PROCESS process = ose::no_process;
    // Null until joinStack has found the stack's entry; Services() dereferences it without a
    // check.
    const InetLinkServices* services = nullptr;
    // Held by unique_ptr so that a link keeps its address while the vector grows or shifts: the
    // device and the stack both hold the raw pointer as their context.
    std::vector<std::unique_ptr<PppLink>> links;  // the newest first
    BufferPool<PppBuffer> pool;
    BufferPool<FramingBuffer> framing;
    BufferPool<ReceiveBuffer> receiving;
    // Units, by device name, whose interrupt processes have been created. Removing a link does not
    // take its unit out, so adding it again creates no second set.
    std::map<std::string, std::set<std::uint32_t>> openedUnits;
};

LinkProcessState& state() {
    static LinkProcessState s;
    return s;
}

// Steps back from the data member to the buffer around it. The pointer must be the exact start of
// that member, as it was handed to the device, not a place further in.
template <typename Buffer>
Buffer* containerOf(std::uint8_t* data) {
    return reinterpret_cast<Buffer*>(data - offsetof(Buffer, data));
}

// Compares addresses without dereferencing the pointer, so it can be asked about a link that has
// been erased since a signal naming it was sent.
bool isLink(const PppLink* link) {
    const auto& links = state().links;
    return std::any_of(links.begin(), links.end(), [link](const auto& each) { return each.get() == link; });
}

PppLink* linkNamed(const char* name) {
    for (const auto& link : state().links) {
        if (std::strncmp(link->interfaceName, name, kInterfaceNameBytes) == 0) return link.get();
    }
    return nullptr;
}

// The context is the link's own address, given to the device in openDevice.
PppLink& linkOf(BiosWord context) { return *reinterpret_cast<PppLink*>(context); }

// ---- Transmission ----

void releaseFraming(PppLink& link, FramingBuffer* framing) {
    if (framing->source != nullptr) PppReleaseFrame(link, framing->source);
    framing->source = nullptr;
    state().framing.give(framing);
}

BiosWord writeFraming(PppLink& link, FramingBuffer* framing) {
    // The device gets the address of a copy, so whatever it stores there leaves framing->length as
    // it was.
    std::uint32_t length = framing->length;
    return link.device->write(link.unit, framing->data.data(), &length);
}

// Drops a frame the device would not take. The failure is also reported as an error, with the
// device's result in the low bits, unless removeLink has cleared transmitErrorsFatal.
void refuseWrite(PppLink& link, FramingBuffer* framing, BiosWord result) {
    if (link.transmitErrorsFatal != 0) ose::error(kWriteFailed | static_cast<ose::OSERRCODE>(result));
    releaseFraming(link, framing);
}

void queueOrDrop(PppLink& link, FramingBuffer* framing) {
    // Interrupts are off because deviceTransmitDone takes from the same queue in the device's
    // interrupt process; head, tail and count must change together.
    const bool were = ose::disable_interrupts();
    const bool room = link.queueCount < link.queueLimit;
    if (room) {
        framing->next = nullptr;
        (link.queueTail != nullptr ? link.queueTail->next : link.queueHead) = framing;
        link.queueTail = framing;
        ++link.queueCount;
    }
    ose::restore_interrupts(were);
    // The frame is released only after interrupts are back on, since this can call the stack or a
    // hook.
    if (!room) releaseFraming(link, framing);
}

FramingBuffer* dequeue(PppLink& link) {
    const bool were = ose::disable_interrupts();
    FramingBuffer* framing = link.queueHead;
    if (framing != nullptr) {
        link.queueHead = framing->next;
        // Without this the tail would still point at the buffer just taken, and the next
        // queueOrDrop would append to it instead of setting the head.
        if (link.queueHead == nullptr) link.queueTail = nullptr;
        --link.queueCount;
    }
    ose::restore_interrupts(were);
    return framing;
}

void sendFraming(PppLink& link, FramingBuffer* framing) {
    // A direct write is tried only when nothing waits; otherwise the frame would overtake the
    // queued ones.
    if (link.queueHead == nullptr) {
        BiosWord result = writeFraming(link, framing);
        // The device counts refused writes in its transmit-done callback. If some were counted
        // since the last retry, one further attempt is made and the count starts again from zero.
        if (result == ose::bios::DriverResult::busy && link.refusedWrites != 0) {
            link.refusedWrites = 0;
            result = writeFraming(link, framing);
        }
        // The device now has the framing buffer; deviceTransmitDone releases it, so it must not be
        // touched here any more.
        if (result == ose::bios::DriverResult::done) return;
        if (result != ose::bios::DriverResult::busy) {
            refuseWrite(link, framing, result);
            return;
        }
    }
    queueOrDrop(link, framing);
}

// LCP's configuration, termination and code-reject packets always go with
// every control character escaped (RFC 1661, section 6), so that a peer
// whose map is not settled yet, or was reset, reads them.
std::uint32_t transmitMapOf(const PppLink& link, const PppBuffer& frame) {
    // Last of the LCP codes that get the full map. A protocol-reject or an echo request, whose
    // codes are higher, uses the negotiated map like any other frame.
    constexpr std::uint8_t kLastDefaultMapCode = Code::codeReject;
    // The length must exceed the header's four bytes, because the code read next is the fifth
    // byte.
    const bool lcpControl = frame.length > kPppHeaderBytes && byteorder::load_be16(frame.data + 2) == Protocol::lcp &&
                            frame.data[kPppHeaderBytes] >= Code::configureRequest &&
                            frame.data[kPppHeaderBytes] <= kLastDefaultMapCode;
    return lcpControl ? 0xFFFFFFFF : link.transmitAccm;
}

// ---- Device callbacks (in the device's interrupt process) ----

std::uint8_t* deviceGetReceiveBuffer(BiosWord, BiosWord size) {
    // A request larger than a receive buffer gets null rather than a buffer that is too short.
    if (size > kReceiveChunkBytes) return nullptr;
    return state().receiving.take()->data.data();
}

void deviceFreeReceiveBuffer(BiosWord, std::uint8_t* buffer) { state().receiving.give(containerOf<ReceiveBuffer>(buffer)); }

void deviceEvent(BiosWord, BiosWord) {}

// Synchronous mode: the chunk is a frame and goes to the stack at once.
void deliverUnframed(PppLink& link, const std::uint8_t* bytes, std::size_t length) {
    if (length > kDataAreaBytes) return;
    PppBuffer* frame = PoolTake();
    frame->linkId = link.linkId;
    std::memcpy(frame->data, bytes, length);
    frame->length = static_cast<std::uint32_t>(length);
    state().services->deliverFrame(link.linkId, frame);
}

// Takes the bytes out of the device's buffer and gives the buffer back in each case, also when the
// length is outside 4 to kReceiveChunkBytes and the data is dropped. Asynchronous data is only
// copied into a signal here, which leaves decoding to the link process.
void deviceReceiveData(BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord) {
    PppLink& link = linkOf(context);
    if (length >= 4 && length <= kReceiveChunkBytes) {
        if (link.synchronous != 0) {
            deliverUnframed(link, buffer, length);
        } else {
            ose::Signal* signal =
                ose::alloc(static_cast<ose::OSBUFSIZE>(offsetof(ReceivedChunk, data) + length), SIG_PPP_RX_DATA);
            auto* chunk = reinterpret_cast<ReceivedChunk*>(signal);
            chunk->link = &link;
            chunk->length = static_cast<std::uint32_t>(length);
            std::memcpy(chunk->data, buffer, length);
            ose::send(&signal, state().process);
        }
    }
    deviceFreeReceiveBuffer(context, buffer);
}

// Called when the device has finished with a buffer. It keeps transmission going by writing the
// next queued frame first, and then releases the finished one. This callback is what drains the
// queue in normal running.
void deviceTransmitDone(BiosWord context, std::uint8_t* buffer, BiosWord, BiosWord refused) {
    PppLink& link = linkOf(context);
    link.refusedWrites += static_cast<std::uint32_t>(refused);
    if (FramingBuffer* next = dequeue(link)) {
        // A busy result counts as a failure here, unlike in sendFraming: the frame has already
        // left the queue and is not put back.
        if (const BiosWord result = writeFraming(link, next); result != ose::bios::DriverResult::done) {
            refuseWrite(link, next, result);
        }
    }
    releaseFraming(link, containerOf<FramingBuffer>(buffer));
}

const ose::bios::DriverCallbacks kDeviceCallbacks{deviceGetReceiveBuffer, deviceFreeReceiveBuffer, deviceEvent,
                                                  deviceReceiveData, deviceTransmitDone};

// ---- Reception ----

void deframe(ReceivedChunk& chunk) {
    PppLink& link = *chunk.link;
    PppBuffer* frame = PoolTake();
    frame->linkId = link.linkId;
    // The limit allows six bytes beyond the MRU: four of address, control and protocol, and two of
    // frame check sequence.
    const Deframed result = FrameDecode({chunk.data, chunk.length}, link.receiveAccm, kReceiveMru + 6,
                                        {frame->data, kDataAreaBytes});
    if (result.tooLong) ++link.tooLong;
    // An overlong or empty frame is not counted as a bad check, so each lost frame raises at most
    // one counter.
    if (!result.tooLong && result.length > 0 && !result.fcsGood) ++link.badChecks;
    // While receiveFlush is set even good frames are discarded; SIG_PPP_LAYER_UP clears it in
    // serve.
    if (!result.fcsGood || result.length == 0 || link.receiveFlush != 0) {
        PoolGive(frame);
        return;
    }
    frame->length = static_cast<std::uint32_t>(result.length);
    state().services->deliverFrame(link.linkId, frame);
}

std::uint32_t classMask(std::uint32_t address) {
    if (address == 0) return 0;
    if ((address >> 31) == 0) return 0xFF000000;
    if ((address >> 30) == 2) return 0xFFFF0000;
    if ((address >> 29) == 6) return 0xFFFFFF00;
    return 0xF0000000;
}

bool isBroadcast(const PppLink& link, std::uint32_t destination) {
    return destination == 0 || destination == 0xFFFFFFFF || destination == (link.localAddress & link.netmask) ||
           destination == classMask(link.localAddress);
}

// Answers true when the stack takes the frame as a datagram.
bool demultiplex(PppLink& link, PppBuffer& frame) {
    const std::uint8_t* data = frame.data;
    if (frame.length < kPppHeaderBytes || data[0] != 0xFF || data[1] != 0x03) return false;
    const std::uint16_t protocol = byteorder::load_be16(data + 2);
    const std::uint8_t* packet = data + kPppHeaderBytes;
    const std::size_t length = frame.length - kPppHeaderBytes;
    // The packet's own length field may be smaller than what arrived but not larger. With 10 bytes
    // received and a field of 8, the state machine gets 8 and the padding is left out.
    const bool soundControl = length >= 4 && byteorder::load_be16(packet + 2) <= length;
    switch (protocol) {
        case Protocol::lcp:
            if (soundControl) PppFsmInput(link, link.lcp, packet, byteorder::load_be16(packet + 2));
            return false;
        case Protocol::ipcp:
            // IPCP packets are ignored until LCP is open and authentication has finished, so a
            // peer cannot bring IP up before it has proved itself.
            if (soundControl && link.lcp.state == FsmState::opened && link.auth.pending == 0) {
                PppFsmInput(link, link.ipcp, packet, byteorder::load_be16(packet + 2));
            }
            return false;
        case Protocol::pap:
        case Protocol::chap: PppAuthInput(link, protocol, packet, length); return false;
        case Protocol::ip: {
            constexpr std::size_t kDestinationAt = 16;
            // The destination lies at byte 16 of the IPv4 header, so at least 20 bytes are needed
            // before it is read.
            if (link.ipcp.state != FsmState::opened || length < kDestinationAt + 4) return false;
            frame.broadcast = isBroadcast(link, byteorder::load_be32(packet + kDestinationAt)) ? 1 : 0;
            // The header is skipped by moving the start, not the bytes. A 104-byte frame becomes
            // 100 bytes with four more of headroom, so the three fields have to change together.
            frame.data += kPppHeaderBytes;
            frame.length -= kPppHeaderBytes;
            frame.headroom += kPppHeaderBytes;
            return true;
        }
        default: return false;
    }
}

// ---- Link operations (called by the stack in its process) ----

std::int32_t linkSetAttributes(void* context, std::int32_t* pairs) {
    PppLink& link = *static_cast<PppLink*>(context);
    std::int32_t* refusedAt = nullptr;
    for (std::int32_t i = 0; pairs[i] != -1; i += 2) {
        const auto tag = static_cast<std::uint32_t>(pairs[i]);
        const auto value = static_cast<std::uint32_t>(pairs[i + 1]);
        switch (tag) {
            // The value in force and the configured one are set together, here and in the two
            // cases below.
            case 0x700: link.localAddress = link.configuredLocalAddress = value; break;
            case 0x701: link.netmask = link.configuredNetmask = value; break;
            case 0x702: link.peerAddress = link.configuredPeerAddress = value; break;
            case 0x710: break;
            // Answers a question rather than setting something: the value slot receives 1 when the
            // transmit queue is full.
            case 0x719: pairs[i + 1] = link.queueCount >= link.queueLimit ? 1 : 0; break;
            case kRefusedIndex: refusedAt = &pairs[i + 1]; break;
            default:
                // i counts words, so half of it is the pair's index: a refusal at i = 4 reports
                // pair 2. The kRefusedIndex pair itself is counted too.
                if (refusedAt != nullptr) *refusedAt = i / 2;
                return Operation::unknownTag;
        }
    }
    return Operation::done;
}

// A tap that returns nonzero has claimed the frame, and the caller then stops its normal handling;
// a null tap claims nothing.
bool tapped(PppLink& link, PppFrameTap tap, PppBuffer& frame) {
    return tap != nullptr && tap(link.linkId, frame.data, frame.length, frame.headroom) != 0;
}

// Returns the frame when it is an IP datagram for the stack, and null when it was a control
// packet, was claimed by the tap or was dropped. On null the buffer is already back in the pool,
// so the caller must not use it.
void* linkInput(void* context, void* buffer) {
    PppLink& link = *static_cast<PppLink*>(context);
    auto* frame = static_cast<PppBuffer*>(buffer);
    if (!tapped(link, link.receiveTap, *frame) && demultiplex(link, *frame)) return frame;
    PoolGive(frame);
    return nullptr;
}

// Takes a datagram for sending. The refusals all come before the datagram is changed and none
// releases it. A result of done means accepted, not sent, as the frame can still be dropped later.
std::int32_t linkOutput(void* context, void* buffer) {
    PppLink& link = *static_cast<PppLink*>(context);
    auto* datagram = static_cast<PppBuffer*>(buffer);
    if (link.ipUp == 0) return Operation::ipNotUp;
    if (datagram->length > link.mru) return Operation::tooLong;  // the peer asked for no longer
    if (link.queueCount >= link.queueLimit) return Operation::queueFull;
    // A datagram always comes with the pool's headroom; one without room
    // for the header cannot be sent.
    if (datagram->data - datagram->area.data() < static_cast<std::ptrdiff_t>(kPppHeaderBytes)) return Operation::queueFull;
    // The inverse of what demultiplex does: the header goes into the headroom in front, so the
    // datagram itself is not moved.
    datagram->data -= kPppHeaderBytes;
    datagram->length += kPppHeaderBytes;
    datagram->headroom -= kPppHeaderBytes;
    // Address 0xFF, control 0x03 and protocol 0x0021, which is IPv4.
    const std::uint8_t header[] = {0xFF, 0x03, 0x00, 0x21};
    std::memcpy(datagram->data, header, sizeof header);
    if (link.synchronous != 0) {
        PppSendFrame(link, datagram);
        return Operation::done;
    }
    // The count covers datagrams on their way to the link process as well as queued framings, so
    // queueLimit bounds both together. serve lowers it again when the signal arrives.
    ++link.queueCount;
    ose::Signal* signal = ose::alloc(sizeof(DatagramToSend), SIG_PPP_TX_FRAME);
    reinterpret_cast<DatagramToSend*>(signal)->link = &link;
    reinterpret_cast<DatagramToSend*>(signal)->datagram = datagram;
    ose::send(&signal, state().process);
    return Operation::done;
}

void linkFreeBuffer(void*, void* buffer) { PoolGive(static_cast<PppBuffer*>(buffer)); }

void linkTimeout(void* context, void* timer) {
    PppLink& link = *static_cast<PppLink*>(context);
    PppFsm& fsm = *static_cast<PppFsm*>(timer);
    fsm.timer = 0;
    // Authentication shares LCP's timer. Once LCP is open with authentication pending, an expiry
    // belongs to the authentication; before that it belongs to the LCP negotiation.
    if (&fsm == &link.lcp && link.auth.pending != 0 && link.lcp.state == FsmState::opened) {
        PppAuthTimeout(link, fsm);
    } else {
        PppFsmTimeout(link, fsm);
    }
}

// Only starts the negotiation through LCP, so done does not mean that the link is up.
std::int32_t linkOpen(void* context) {
    PppLink& link = *static_cast<PppLink*>(context);
    if (link.ipUp != 0) return Operation::alreadyUp;
    PppFsmEvent(link, link.lcp, Event::open);
    return Operation::done;
}

// Closes IPCP only and leaves LCP alone; PppCloseLinkById is the call that closes LCP.
std::int32_t linkClose(void* context) {
    PppLink& link = *static_cast<PppLink*>(context);
    if (link.ipUp == 0) return Operation::ipNotUp;
    PppFsmEvent(link, link.ipcp, Event::close);
    return Operation::done;
}

const LinkOperations kLinkOperations{1,          7,          linkSetAttributes, linkInput, linkOutput,
                                     linkFreeBuffer, linkTimeout, linkOpen,     linkClose};

// ---- Requests of the stack ----

// A hook's attribute names its routine by a handle of the hook table.
bool takeHook(PppLink& link, std::uint32_t tag, std::uint32_t handle) {
    switch (tag) {
        case LinkAttribute::openHook: return PppHookOf(handle, link.openHook);
        case LinkAttribute::receiveTap: return PppHookOf(handle, link.receiveTap);
        case LinkAttribute::transmitTap: return PppHookOf(handle, link.transmitTap);
        case LinkAttribute::bufferReturn: return PppHookOf(handle, link.bufferReturn);
        default: return false;
    }
}

// Reads pairs up to the end tag or the end of the signal, whichever comes first; a last tag
// without room for its value is ignored. The link is still private to addLink here, so a refusal
// halfway discards it with the pairs already taken.
std::int32_t takeAttributes(PppLink& link, std::uint32_t* pairs, std::size_t words) {
    std::uint32_t* refusedAt = nullptr;
    for (std::size_t i = 0; i + 1 < words && pairs[i] != kAttributesEnd; i += 2) {
        const std::uint32_t value = pairs[i + 1];
        switch (pairs[i]) {
            case LinkAttribute::netmask: link.netmask = link.configuredNetmask = value; break;
            case LinkAttribute::speed: link.lineSpeed = value; break;
            case LinkAttribute::peer: link.peerAddress = link.configuredPeerAddress = value; break;
            case LinkAttribute::ignoreAccm: link.ignorePeerAccm = value != 0 ? 1 : 0; break;
            // Zero, or a value that is negative when read as signed, becomes 4. A link whose
            // request leaves this tag out keeps the 1 set by newLink.
            case LinkAttribute::queueLimit: link.queueLimit = static_cast<std::int32_t>(value) < 1 ? 4 : value; break;
            case LinkAttribute::restartTime:
                // Stored doubled: a value of 3 gives 6, which is also the default, and 0 is raised
                // to 1 and gives 2. The upper clamp of 0x7FFF doubles to 65534, which still fits
                // in 16 bits.
                link.restartTime = static_cast<std::uint16_t>(2 * std::clamp<std::int32_t>(static_cast<std::int32_t>(value), 1, 0x7FFF));
                break;
            case LinkAttribute::ignored607:
            case LinkAttribute::ignored609: break;
            case LinkAttribute::stack807: link.stackAttribute807 = value; break;
            case LinkAttribute::synchronous: link.synchronous = value != 0 ? 1 : 0; break;
            case LinkAttribute::stack805: link.stackAttribute805 = value; break;
            case LinkAttribute::agent:
                // Naming an agent is also what makes this side ready to authenticate itself to the
                // peer.
                link.auth.agent = value;
                link.auth.authenticatee = 1;
                break;
            case LinkAttribute::papVerifier: link.auth.papVerifier = value; break;
            case LinkAttribute::chapVerifier: link.auth.chapVerifier = value; break;
            case kRefusedIndex: refusedAt = &pairs[i + 1]; break;
            default:
                // Tags not listed above may be hooks. An unknown tag and a hook handle that is
                // refused both end as unknownAttribute.
                if (takeHook(link, pairs[i], value)) break;
                if (refusedAt != nullptr) *refusedAt = static_cast<std::uint32_t>(i / 2);
                return PppStatus::unknownAttribute;
        }
    }
    return PppStatus::done;
}

BiosWord configureDevice(PppLink& link) {
    // Escaping can turn each byte into two, so an asynchronous frame needs twice the MRU plus
    // twice the six bytes of header and check. An MRU of 1500 gives 3012.
    const BiosWord longest = link.synchronous != 0 ? link.mru : 2 * link.mru + 12;
    std::vector<AttributeEntry> list{{UartTag::maximumReadLength, longest}, {UartTag::maximumWriteLength, longest}};
    if (link.synchronous == 0) {
        // Making the flag the terminating character lets a read end at a frame boundary, which
        // suits deframe's decoding of each chunk by itself.
        list.insert(list.end(), {{UartTag::speed, link.lineSpeed}, {UartTag::dataBits, 8}, {UartTag::stopBits, 1},
                                 {UartTag::parity, 'N'}, {UartTag::terminationCharacter, kFlag}});
    }
    list.push_back({kEndOfList, 0});
    return link.device->setConfiguration(link.unit, list.data());
}

void createInterruptProcesses(PppLink& link, const ose::bios::InterruptProcessDescriptor& descriptor) {
    std::set<std::uint32_t>& units = state().openedUnits[link.deviceName];
    // The insertion doubles as the test: it fails when the unit's processes already exist, and
    // creating them twice would put two handlers on one vector.
    if (!units.insert(link.unit).second) return;
    for (BiosWord i = 0; i < descriptor.count; ++i) {
        const auto& each = descriptor.processes[i];
        link.interruptProcesses[i] = ose::create_process(
            ose::ProcessType::interrupt, link.deviceName, each.entry, each.stackSize,
            static_cast<ose::OSPRIORITY>(each.priority), 0, 0, nullptr, static_cast<ose::OSVECTOR>(each.vector));
        ose::start(link.interruptProcesses[i]);
    }
}

// Finds the driver, checks that the unit exists, supports continuous mode and is free, and then
// opens and configures it. Once opened is true the caller must close the unit on any failure,
// including those that happen later in this function.
std::int32_t openDevice(PppLink& link, bool& opened) {
    const ose::BiosHandle handle = ose::biosOpen(link.deviceName);
    if (handle == nullptr) return PppStatus::noDevice;
    const BiosWord table = ose::biosInvoke(handle, Request::functionTable);
    if (table == 0 || table == ose::bios_unknown_request) return PppStatus::noDevice;
    link.device = reinterpret_cast<const ose::bios::DriverFunctionTable*>(table);
    AttributeEntry device[] = {{DeviceTag::firstUnit, 0}, {DeviceTag::lastUnit, 0}, {DeviceTag::device260, 0}, {kEndOfList, 0}};
    if (link.device->deviceAttributes(device) != 0) return PppStatus::deviceAttributes;
    if (link.unit < device[0].value || link.unit > device[1].value) return PppStatus::badUnit;
    AttributeEntry unit[] = {{DeviceTag::openModes, 0}, {DeviceTag::unitInUse, 0}, {kEndOfList, 0}};
    if (link.device->unitAttributes(link.unit, unit) != 0) return PppStatus::badUnit;
    if ((unit[0].value & ose::bios::kContinuousMode) == 0) return PppStatus::notContinuous;
    if (unit[1].value != 0) return PppStatus::unitInUse;
    ose::bios::InterruptProcessDescriptor descriptor{};
    if (link.device->open(link.unit, ose::bios::kContinuousMode, reinterpret_cast<BiosWord>(&link), &kDeviceCallbacks,
                          &descriptor) != 0) {
        return PppStatus::openRefused;
    }
    // Set before the remaining checks, so that a refusal by one of them still makes addLink close
    // the unit.
    opened = true;
    // Has to come before createInterruptProcesses, which uses the count to index the link's
    // process array.
    if (descriptor.count > ose::bios::kMostInterruptProcesses) return PppStatus::openRefused;
    if (configureDevice(link) != 0) return PppStatus::configurationRefused;
    createInterruptProcesses(link, descriptor);
    return PppStatus::done;
}

// Copies at most room - 1 characters and zeroes the rest, so the result is terminated and holds no
// old bytes. With room for 4, "ppp10" becomes "ppp".
void copyName(char* to, const char* from, std::size_t room) {
    std::memset(to, 0, room);
    std::memcpy(to, from, strnlen(from, room - 1));
}

std::unique_ptr<PppLink> newLink(const InetInterfaceAdd& add) {
    auto link = std::make_unique<PppLink>();
    copyName(link->deviceName, add.deviceName, kDeviceNameBytes);
    copyName(link->interfaceName, add.interfaceName, kInterfaceNameBytes);
    link->unit = add.unit;
    link->lineSpeed = kDefaultSpeed;
    link->mru = kReceiveMru;
    link->transmitErrorsFatal = 1;
    link->restartTime = kDefaultRestartTime;
    link->maxTerminate = kDefaultMaxTerminate;
    link->maxConfigure = kDefaultMaxConfigure;
    link->maxFailure = kDefaultMaxFailure;
    link->sendOwnAddress = 1;
    // All control characters count as escaped in both directions until negotiation settles smaller
    // maps.
    link->receiveAccm = link->transmitAccm = 0xFFFFFFFF;
    link->lcp.link = link->ipcp.link = link.get();
    link->ipcp.protocolIndex = 1;
    link->queueLimit = 1;
    link->localAddress = link->configuredLocalAddress = add.address;
    return link;
}

void setStackAttributes(const PppLink& link) {
    const std::uint32_t pairs[] = {StackAttribute::local,    link.localAddress,  StackAttribute::mask,
                                   link.netmask,             StackAttribute::peer, link.peerAddress,
                                   StackAttribute::value805, link.stackAttribute805, StackAttribute::linkType,
                                   kPppLinkType,             StackAttribute::value807, link.stackAttribute807,
                                   kAttributesEnd};
    state().services->setAttributes(link.linkId, pairs);
}

// Builds the link, opens its device, registers it with the stack and starts the device, in that
// order; a failure undoes the steps already taken. The link joins the list only after all have
// succeeded, and negotiation begins after that.
std::int32_t addLink(ose::Signal* request) {
    auto* add = reinterpret_cast<InetInterfaceAdd*>(request);
    if (add->linkType != kPppLinkType) return PppStatus::notPpp;
    if (add->address == 0xFFFFFFFF) return PppStatus::badAddress;
    // The names come from another process, so they are terminated here before they are compared or
    // copied.
    add->interfaceName[kInterfaceNameBytes - 1] = '\0';
    add->deviceName[kDeviceNameBytes - 1] = '\0';
    if (linkNamed(add->interfaceName) != nullptr) return PppStatus::nameExists;
    std::unique_ptr<PppLink> link = newLink(*add);
    const std::size_t words = (ose::sigsize(&request) - offsetof(InetInterfaceAdd, attributes)) / sizeof(std::uint32_t);
    std::int32_t status = takeAttributes(*link, add->attributes, words);
    bool opened = false;
    if (status == PppStatus::done) status = openDevice(*link, opened);
    if (status == PppStatus::done) {
        const LinkRegistration registration{link.get(), &kLinkOperations, kHeaderLength, kStackMruTag, link->mru,
                                            kAttributesEnd};
        link->linkId = state().services->addLink(link->interfaceName, &registration);
        if (link->linkId < 0) status = link->linkId == -2 ? PppStatus::nameExists : PppStatus::stackRefused;
        if (status == PppStatus::done && link->device->start(link->unit) != 0) {
            // The stack already knows the link and holds a pointer to it, so the registration is
            // withdrawn before the link is destroyed on return.
            state().services->removeLink(link->linkId);
            status = PppStatus::startRefused;
        }
    }
    // A unit left open would refuse every later add of the link.
    if (status != PppStatus::done) {
        if (opened) link->device->close(link->unit);
        return status;
    }
    // Taken before the move, which leaves the object where it is and only transfers ownership.
    // Chunks received meanwhile wait as signals, because this runs in the process that serves
    // them, and isLink finds the link by then.
    PppLink& added = *link;
    state().links.insert(state().links.begin(), std::move(link));
    PppResetOptions(added, added.lcp);
    PppFsmEvent(added, added.lcp, Event::up);
    setStackAttributes(added);
    // Skipped when the events above have already brought IP up.
    if (added.ipUp == 0) PppFsmEvent(added, added.lcp, Event::open);
    return PppStatus::done;
}

std::int32_t removeLink(ose::Signal* request) {
    auto* named = reinterpret_cast<InetInterfaceName*>(request);
    named->interfaceName[kInterfaceNameBytes - 1] = '\0';
    PppLink* link = linkNamed(named->interfaceName);
    if (link == nullptr) return PppStatus::nameExists;
    // Writes may fail while the link is taken down; from here on such frames are dropped without
    // raising an error.
    link->transmitErrorsFatal = 0;
    if (link->ipUp != 0) PppFsmEvent(*link, link->ipcp, Event::close);
    const std::int32_t removed = state().services->removeLink(link->linkId);
    // When the stack refuses, the link stays in the list with its device open, since the stack may
    // still call it.
    if (removed == -10) return PppStatus::removalRefused;
    if (removed == -1) return PppStatus::nameExists;
    // The device is closed before the queue is emptied and the link is erased, because its
    // callbacks work on both through a raw pointer.
    link->device->close(link->unit);
    PppDropQueuedFrames(*link);
    PppAuthReset(*link);  // no credentials stay behind in freed memory
    std::erase_if(state().links, [link](const auto& each) { return each.get() == link; });
    return PppStatus::done;
}

// Fills the pairs' values, up to the end tag or `words` words.
std::int32_t readAttributes(const PppLink& link, std::uint32_t* pairs, std::size_t words) {
    for (std::size_t i = 0; i + 1 < words && pairs[i] != kAttributesEnd; i += 2) {
        switch (pairs[i]) {
            case LinkAttribute::speed: pairs[i + 1] = link.lineSpeed; break;
            case LinkAttribute::synchronous: pairs[i + 1] = link.synchronous; break;
            case LinkAttribute::stack805: pairs[i + 1] = link.stackAttribute805; break;
            // Stops at the first tag that cannot be read; the pairs before it have been filled in
            // already.
            default: return PppStatus::unknownAttribute;
        }
    }
    return PppStatus::done;
}

std::int32_t linkAttributes(ose::Signal* request) {
    auto* asked = reinterpret_cast<InterfaceAttributes*>(request);
    asked->interfaceName[kInterfaceNameBytes - 1] = '\0';
    const PppLink* link = linkNamed(asked->interfaceName);
    if (link == nullptr) return PppStatus::nameExists;
    if (asked->reserved != 0) return PppStatus::reservedNotZero;
    copyName(asked->deviceName, link->deviceName, kDeviceNameBytes);
    asked->unit = link->unit;
    const std::size_t words =
        (ose::sigsize(&request) - offsetof(InterfaceAttributes, attributes)) / sizeof(std::uint32_t);
    return readAttributes(*link, asked->attributes, words);
}

// Turns the request itself into the reply, numbered one above the request, and sends it to whoever
// asked. The buffer is given away, so the caller must not free it.
void answer(ose::Signal* request, std::int32_t status) {
    const ose::PROCESS asker = ose::sender(&request);
    ++request->sig_no;
    reinterpret_cast<InetInterfaceName*>(request)->status = status;
    ose::send(&request, asker);
}

// Handles one signal and disposes of its buffer. Requests return early, because answer has sent
// the buffer on; the other cases fall through to the release at the end, unless PppAuthMessage has
// taken the message.
void serve(ose::Signal* message) {
    switch (message->sig_no) {
        case SIG_INET_IF_ADD: answer(message, addLink(message)); return;
        case SIG_INET_IF_DELETE: answer(message, removeLink(message)); return;
        case SIG_INET_IF_GET_ATTRIBUTES: answer(message, linkAttributes(message)); return;
        case SIG_PPP_RX_DATA:
            if (auto* chunk = reinterpret_cast<ReceivedChunk*>(message); isLink(chunk->link)) deframe(*chunk);
            break;
        case SIG_PPP_TX_FRAME:
            if (auto* frame = reinterpret_cast<DatagramToSend*>(message); isLink(frame->link)) {
                // The datagram leaves the signal stage before it can enter the queue stage, or it
                // would count twice. With a limit of 1, linkOutput raises the count to 1, this
                // brings it back to 0, and queueOrDrop finds room.
                --frame->link->queueCount;
                PppSendFrame(*frame->link, frame->datagram);
            }
            break;
        case SIG_PPP_LAYER_UP:
            if (PppLink* link = LinkById(static_cast<std::int32_t>(reinterpret_cast<std::uint32_t*>(message)[1]))) {
                link->receiveFlush = 0;
            }
            break;
        default:
            if (PppAuthMessage(message)) return;
            break;
    }
    ose::free_buf(&message);
}

// Waits for ose_inet, makes this process its link handler and takes its
// services.
bool joinStack() {
    static const ose::SIGSELECT kHunt[] = {1, SIG_INET_HUNT};
    // The hunt signal comes back once ose_inet exists, with that process as its sender, and this
    // is how the address for the exchange below is learned.
    ose::Signal* hunt = ose::alloc(sizeof(InetHunt), SIG_INET_HUNT);
    ose::hunt("ose_inet", 0, nullptr, &hunt);
    ose::Signal* found = nullptr;
    while ((found = ose::receive_w_tmo(kHuntStepMs, kHunt)) == nullptr) ose::error(kStackMissing);
    reinterpret_cast<InetHunt*>(found)->flags = 0;
    ose::send(&found, ose::sender(&found));
    ose::Signal* reply = ose::receive(kHunt);
    std::string name = kInetRegistryName;
    const std::size_t size = ose::sigsize(&reply);
    // Bit 0 of the flags says that a registry name follows the structure. The size check and
    // strnlen keep the copy inside the signal even when the text has no terminator.
    if ((reinterpret_cast<InetHunt*>(reply)->flags & 1) != 0 && size > sizeof(InetHunt)) {
        const char* text = reinterpret_cast<const char*>(reply) + sizeof(InetHunt);
        name.assign(text, strnlen(text, size - sizeof(InetHunt)));
    }
    ose::free_buf(&reply);
    const ose::BiosHandle entry = ose::biosOpen(name.c_str());
    if (entry == nullptr) return false;
    state().services = reinterpret_cast<const InetLinkServices*>(ose::biosInvoke(entry, kInetServicesRequest));
    return true;
}

void linkProcess() {
    // No link can work without the stack's services, so the process reports the error and ends
    // itself.
    if (!joinStack()) {
        ose::error(kNoStackEntry);
        ose::kill_proc(ose::current_process());
        return;
    }
    for (;;) serve(ose::receive(ose::any_signal));
}

}  // namespace ppp_link_detail

const LinkOperations& PppLinkOperations() { return ppp_link_detail::kLinkOperations; }

const InetLinkServices& Services() { return *ppp_link_detail::state().services; }

PppBuffer* PoolTake() { return TakeEmptyBuffer(ppp_link_detail::state().pool, kPoolMark); }

void PoolGive(PppBuffer* buffer) { ppp_link_detail::state().pool.give(buffer); }

PppLink* LinkById(std::int32_t linkId) {
    for (const auto& link : ppp_link_detail::state().links) {
        if (link->linkId == linkId) return link.get();
    }
    return nullptr;
}

// Gives a frame back to its owner: a foreign buffer's data to the bufferReturn hook, an IP
// datagram to the stack, anything else to the pool. The protocol is read from the PPP header,
// which must therefore still be in front of the data.
void PppReleaseFrame(PppLink& link, PppBuffer* buffer) {
    // Tested before the protocol, because a foreign buffer may carry IP too and its memory does
    // not belong to the stack.
    if (buffer->typeMark == kForeignMark) {
        if (link.bufferReturn != nullptr) {
            link.bufferReturn(link.linkId, buffer->data, static_cast<std::uint32_t>(buffer->owner));
        }
        // Only the descriptor came from the pool; the data went to the hook above.
        PoolGive(buffer);
    } else if (buffer->length >= 4 && byteorder::load_be16(buffer->data + 2) == Protocol::ip) {
        Services().returnBuffer(link.linkId, buffer);
    } else {
        PoolGive(buffer);
    }
}

// Takes ownership of a complete frame, header included, and releases it on each path, at once or
// after the write. It returns nothing, so callers do not learn of a dropped frame.
void PppSendFrame(PppLink& link, PppBuffer* buffer) {
    using namespace ppp_link_detail;
    if (tapped(link, link.transmitTap, *buffer)) {
        PppReleaseFrame(link, buffer);
        return;
    }
    FramingBuffer* framing = state().framing.take();
    // Ties the frame to the framing buffer, so that releaseFraming frees both wherever the
    // transmission ends.
    framing->source = buffer;
    if (link.synchronous != 0) {
        framing->length = std::min<std::uint32_t>(buffer->length, kFramingBytes);
        std::memcpy(framing->data.data(), buffer->data, framing->length);
    } else {
        framing->length = static_cast<std::uint32_t>(
            FrameEncode({buffer->data, buffer->length}, ppp_link_detail::transmitMapOf(link, *buffer), framing->data));
    }
    // Nothing was encoded, so there is nothing to write; releasing the framing also releases the
    // frame.
    if (framing->length == 0) {
        releaseFraming(link, framing);
        return;
    }
    sendFraming(link, framing);
}

void PppSendControl(PppLink& link, std::uint16_t protocol, std::uint8_t code, std::uint8_t id,
                    const std::uint8_t* data, std::size_t length) {
    constexpr std::size_t kHeader = 8;
    // Longer data is cut so that header and data fit the buffer's data area.
    length = std::min(length, kDataAreaBytes - kHeader);
    PppBuffer* buffer = PoolTake();
    std::uint8_t* at = buffer->data;
    at[0] = 0xFF;
    at[1] = 0x03;
    byteorder::store_be16(at + 2, protocol);
    at[4] = code;
    at[5] = id;
    // The packet's length field counts code, identifier and itself, but not the four PPP header
    // bytes. Six bytes of data give a field of 10 and a frame of 14 bytes.
    byteorder::store_be16(at + 6, static_cast<std::uint16_t>(length + 4));
    if (data != nullptr) std::copy_n(data, length, at + kHeader);
    buffer->length = static_cast<std::uint32_t>(kHeader + length);
    PppSendFrame(link, buffer);
}

// Names the link process as sender whichever process calls this, so that replies reach serve and,
// through its default case, PppAuthMessage.
void PppSendAsLinkProcess(ose::Signal* message, ose::PROCESS to) {
    ose::send_w_s(&message, ppp_link_detail::state().process, to);
}

// Empties only the waiting queue; a frame the device already holds is not in it.
void PppDropQueuedFrames(PppLink& link) {
    while (FramingBuffer* framing = ppp_link_detail::dequeue(link)) ppp_link_detail::releaseFraming(link, framing);
}

std::int32_t PppCloseLinkById(std::int32_t linkId) {
    PppLink* link = LinkById(linkId);
    if (link == nullptr) return -1;
    PppFsmEvent(*link, link->lcp, Event::close);
    return 0;
}

// Sends a frame from memory that the pool does not own. The data must begin with the PPP header,
// as none is added. After a result of 0 the memory is in use until the bufferReturn hook gets it
// back with the owner value; a refusal does not call the hook.
std::int32_t PppSendForeignBuffer(std::int32_t linkId, std::uint8_t* data, std::uint32_t length, std::uint32_t room,
                                  std::uint32_t owner) {
    constexpr std::int32_t kNoRoom = -7;
    PppLink* link = LinkById(linkId);
    if (link == nullptr) return -1;
    // An unaligned start needs its offset on top of the normal headroom: an address that leaves 3
    // when divided by 4 needs kHeadroom + 3 bytes.
    if (room < kHeadroom + reinterpret_cast<std::uintptr_t>(data) % 4) return kNoRoom;
    PppBuffer* buffer = PoolTake();
    buffer->typeMark = kForeignMark;
    buffer->linkId = linkId;
    buffer->data = data;
    buffer->length = length;
    buffer->headroom = room;
    buffer->owner = owner;
    PppSendFrame(*link, buffer);
    return 0;
}

std::int32_t PppReadLinkAttributes(std::int32_t linkId, std::uint32_t* pairs) {
    const PppLink* link = LinkById(linkId);
    if (link == nullptr) return -1;
    // No size is known here, so the caller's list must finish with kAttributesEnd.
    return ppp_link_detail::readAttributes(*link, pairs, SIZE_MAX);
}

// Resets the shared state before the process exists, so that the new process finds no links and no
// services until it has joined the stack.
void StartPppLink() {
    auto& s = ppp_link_detail::state();
    s.links.clear();
    s.openedUnits.clear();
    s.services = nullptr;
    s.process = ose::create_process(ose::ProcessType::prioritized, kPppLinkProcessName, ppp_link_detail::linkProcess,
                                    ppp_link_detail::kProcessStack, ppp_link_detail::kProcessPriority);
    ose::start(s.process);
}

}  // namespace links::ppp
