/*
 * Drives the communication processor's two DSP channels to run correlations as FIR filter jobs in
 * the board's dual-port RAM. One shared state record holds the buffer area, the pointer table, the
 * waiting objects and the late-run flags, and the first constructed object sets it up. A job is
 * laid out once as a chain of descriptors, the chain is given to a channel with the init command,
 * and each run then loads fresh samples, starts the channel and waits for its end. The end comes
 * either by polling the event register or as a message from an interrupt process, which needs
 * AttachInterrupt to have been called first.
 */
#include "modules/cpm_dsp/cpm_dsp.h"

#include <algorithm>
#include <array>
#include <bit>

#include "modules/board/board_access.h"
#include "platform/board/processor/cpm/dma_memory.h"
#include "platform/byteorder/byte_order.h"

namespace modules {

// Shared by every CCpmDsp object and the interrupt process. The zero start value is what tells the
// first constructor that the area is not yet set up.
CpmDspShared CpmDspState = {};

namespace {

constexpr std::uint32_t kCpcr = 0xF00009C0;
constexpr std::uint32_t kRccr = 0xF00009C4;
constexpr std::uint32_t kSdsr = 0xF0000908;
constexpr std::uint32_t kSdmr = 0xF000090C;
constexpr std::uint32_t kCimr = 0xF0000948;
constexpr std::uint32_t kCisr = 0xF000094C;
constexpr std::uint32_t kRccrDspEvents = 0x00200000;
constexpr std::uint32_t kSdmaSource = 0x00400000;
// Set in each command word written to the command register; it reads 0 again once the command has
// been taken.
constexpr std::uint16_t kCommandFlag = 0x0001;
constexpr std::uint32_t kInitDsp[2] = {0x0D91, 0x0DD1};
constexpr std::uint32_t kStartDsp[2] = {0x0C91, 0x0CD1};
constexpr std::uint8_t kEventBits[2] = {0x01, 0x02};
constexpr ose::SIGSELECT kDoneSignals[2] = {SIG_CPM_DSP1_DONE, SIG_CPM_DSP2_DONE};
constexpr std::uint32_t kParameterAreaOffsets[2] = {0x1EC0, 0x1FC0};
constexpr std::uint32_t kParameterAreaBytes = 44;
constexpr std::uint32_t kPollReads = 16'777'216;
constexpr ose::OSTIME kWaitMs = 10;
constexpr std::uint8_t kControl = 0x05;
// The top bit marks the end of a chain: 0xB5 has it, 0x05 does not, and IssueCommand counts
// descriptors by it.
constexpr std::uint8_t kLastControl = 0xB5;
constexpr std::uint8_t kFirFunction = 0x81;
constexpr std::size_t kDescriptorBytes = sizeof(FunctionDescriptor);
constexpr unsigned kLongestChain = 64;
constexpr const char* kInterruptProcessName = "DSPInt";
constexpr std::size_t kInterruptStack = 1024;
constexpr ose::OSPRIORITY kInterruptPriority = 3;
constexpr ose::OSVECTOR kInterruptVector = 118;

board::RegisterSpace& bus() { return BoardBus(); }

std::uint32_t offsetOf(std::uint32_t address) { return address - kDualPortRam; }

void write16(std::uint32_t offset, std::uint16_t value) { bus().write16(kDualPortRam + offset, value); }
std::uint16_t read16(std::uint32_t offset) { return bus().read16(kDualPortRam + offset); }

void setMask(std::uint8_t bits, bool on) {
    const std::uint8_t mask = bus().read8(kSdmr);
    bus().write8(kSdmr, static_cast<std::uint8_t>(on ? mask | bits : mask & ~bits));
}

// k samples on a boundary of twice the power of two at or above k bytes;
// 0 when the area has no room for them before its end.
std::uint32_t allocateSamples(std::uint32_t k) {
    CpmDspShared& shared = CpmDspState;
    // The alignment equals the buffer's byte size rounded up to a power of two, which lets
    // writeCircular find a buffer's base by masking any pointer into it. With k = 20 it is 64, so
    // a next free address of 0x100A gives a start of 0x1040 and moves the next free address to
    // 0x1068.
    const std::uint32_t alignment = 2 * std::bit_ceil(std::max(k, 1u));
    const std::uint32_t start = (shared.nextFree + alignment - 1) & ~(alignment - 1);
    // A buffer that would end exactly at the area's end is refused too, and a refusal leaves the
    // next free address unmoved.
    if (start + 2 * k >= shared.areaBase + shared.areaSize) return 0;
    shared.nextFree = start + 2 * k;
    return start;
}

void clearSamples(std::uint32_t address, std::uint32_t k) {
    for (std::uint32_t i = 0; i < k; ++i) write16(offsetOf(address) + 2 * i, 0);
}

std::uint16_t field(const FunctionDescriptor* descriptor, std::size_t offset) {
    return byteorder::load_be16(descriptor->bytes + offset);
}

// The area holds every buffer of every job, so no buffer has more words.
constexpr std::uint32_t kLongestBuffer = kCpmDspAreaBytes / 2;
using BufferWords = std::array<std::uint16_t, kLongestBuffer>;

// Writes `count` words into the circular buffer of `sizeBytes` that holds
// dual-port offset `start`, from there on: at most two runs of words.
void writeCircular(std::uint32_t start, std::uint32_t sizeBytes, const std::uint16_t* words, std::uint32_t count) {
    // With a 10-byte buffer and start 0x106, the base is 0x100 and two words fit before the end at
    // 0x10A; the other three of five go to 0x100 onwards.
    const std::uint32_t base = start & ~(std::bit_ceil(sizeBytes) - 1);
    const std::uint32_t beforeEnd = std::min(count, (base + sizeBytes - start) / 2);
    bus().writeBlock16(kDualPortRam + start, words, beforeEnd);
    bus().writeBlock16(kDualPortRam + base, words + beforeEnd, count - beforeEnd);
}

}  // namespace

// Only the first object resets the shared state; later ones return early, so buffers and pointer
// pairs already handed out stay valid.
CCpmDsp::CCpmDsp() {
    CpmDspShared& shared = CpmDspState;
    if (shared.initialised != 0) return;
    shared = {};
    shared.initialised = 1;
    shared.areaBase = kDualPortRam + kCpmDspAreaOffset;
    shared.areaSize = kCpmDspAreaBytes;
    shared.nextFree = shared.areaBase;
    shared.pointerTable = kDualPortRam + kPointerTableOffset;
    shared.capacity = kPointerTableEntries;
    shared.parameterAreas[0] = kDualPortRam + kParameterAreaOffsets[0];
    shared.parameterAreas[1] = kDualPortRam + kParameterAreaOffsets[1];
}

// Stale events are cleared and both channels masked before the interrupt process exists, and the
// interrupt source is enabled last, so no interrupt arrives without a server. The server is
// created once for all objects, but the attachment to the calling process is made on each call,
// because WaitDsp receives the done message there.
void CCpmDsp::AttachInterrupt() {
    CpmDspShared& shared = CpmDspState;
    if (shared.interruptAttached == 0) {
        bus().write32(kRccr, bus().read32(kRccr) | kRccrDspEvents);
        bus().write8(kSdsr, 0x03);
        bus().write8(kSdmr, 0);
        const ose::PROCESS server =
            ose::create_process(ose::ProcessType::interrupt, kInterruptProcessName, DspInterruptProcessBody,
                                kInterruptStack, kInterruptPriority, 0, 0, nullptr, kInterruptVector);
        ose::start(server);
        bus().write32(kCimr, bus().read32(kCimr) | kSdmaSource);
        shared.interruptAttached = 1;
    }
    Attach(ose::current_process());
}

// Lays out a job that slides n coefficients over m samples, giving m - n + 1 outputs: n = 5 and m
// = 20 give 16. A bad size returns before either result pointer is written; a lack of buffer or
// pointer-table room returns after both are, so the caller then holds an allocated block.
std::int32_t CCpmDsp::SetUpCorrelationJob(std::int32_t n, std::int32_t m, FunctionDescriptor** job, void** block) {
    const std::int32_t outputs = m - n + 1;
    if (n < 1 || outputs < 1) return CpmDspStatus::noRoom;
    const std::int32_t descriptors = (outputs + kOutputsPerDescriptor - 1) / kOutputsPerDescriptor;
    // The extra descriptor's worth of bytes leaves room to round the start up to a 16-byte
    // boundary. The block keeps the address as allocated, the job the rounded one.
    ose::Signal* pool = ose::alloc(static_cast<ose::OSBUFSIZE>(kDescriptorBytes * descriptors + kDescriptorBytes), 0);
    auto* first = reinterpret_cast<FunctionDescriptor*>((reinterpret_cast<std::uintptr_t>(pool) + 15) & ~std::uintptr_t{15});
    *job = first;
    *block = pool;
    const std::uint32_t input = allocateSamples(static_cast<std::uint32_t>(m));
    const std::uint32_t output = input != 0 ? allocateSamples(static_cast<std::uint32_t>(outputs)) : 0;
    // A failed allocation passes its 0 down this sequence, so testing the last result covers all
    // three buffers.
    const std::uint32_t coefficients = output != 0 ? allocateSamples(static_cast<std::uint32_t>(n)) : 0;
    CpmDspShared& shared = CpmDspState;
    if (coefficients == 0 || shared.count + 2 > shared.capacity) return CpmDspStatus::noRoom;
    // Each job takes two 16-bit table entries, the input pointer followed by the output pointer,
    // and all its descriptors refer to this same pair.
    const std::uint32_t pair = shared.pointerTable + 2 * static_cast<std::uint32_t>(shared.count);
    write16(offsetOf(pair), static_cast<std::uint16_t>(offsetOf(input)));
    write16(offsetOf(pair) + 2, static_cast<std::uint16_t>(offsetOf(output)));
    shared.count += 2;
    for (std::int32_t d = 0; d < descriptors; ++d) {
        const bool last = d == descriptors - 1;
        std::uint8_t* bytes = first[d].bytes;
        bytes[0] = last ? kLastControl : kControl;
        bytes[1] = kFirFunction;
        byteorder::store_be16(bytes + 2, static_cast<std::uint16_t>(last ? outputs - d * kOutputsPerDescriptor
                                                                         : kOutputsPerDescriptor));
        // Sizes are stored less one, the buffers' in bytes: n = 5, m = 20 and 16 outputs store 4,
        // 39 and 31. RunCorrelation recovers n and m from these fields.
        byteorder::store_be16(bytes + 4, static_cast<std::uint16_t>(n - 1));
        byteorder::store_be16(bytes + 6, static_cast<std::uint16_t>(offsetOf(coefficients)));
        byteorder::store_be16(bytes + 8, static_cast<std::uint16_t>(2 * m - 1));
        byteorder::store_be16(bytes + 10, static_cast<std::uint16_t>(offsetOf(pair)));
        byteorder::store_be16(bytes + 12, static_cast<std::uint16_t>(2 * outputs - 1));
        byteorder::store_be16(bytes + 14, 0);
    }
    // The coefficients are not cleared, since each run writes all of them before starting the
    // channel.
    clearSamples(input, static_cast<std::uint32_t>(m));
    clearSamples(output, static_cast<std::uint32_t>(outputs));
    return 0;
}

// The descriptors stay where the communication processor reads them for
// as long as the job lives, so they are pinned to the bus, not lent.
bool CCpmDsp::IssueCommand(std::uint32_t command, std::int32_t channel, FunctionDescriptor* first) {
    // Interrupts stay off from the first flag test to the last, so nothing can slip another
    // command in between the parameter set-up and the command write.
    ExternalInterruptsOff critical;
    const auto flagClear = [] {
        for (std::uint32_t reads = 0; reads < kCommandPolls; ++reads) {
            if ((bus().read16(kCpcr) & kCommandFlag) == 0) return true;
        }
        return false;
    };
    // The previous command must have been taken before the parameter area or the command register
    // is touched; if the flag stays set for the whole poll limit, nothing is written.
    if (!flagClear()) return false;
    if (first != nullptr) {
        const std::uint32_t area = CpmDspState.parameterAreas[channel];
        for (std::uint32_t i = 0; i < kParameterAreaBytes; i += 4) bus().write32(area + i, 0);
        // The chain's length is not passed in, so it is counted up to the descriptor with the end
        // bit, with a cap of 64, to pin the right number of bytes.
        unsigned descriptors = 1;
        while (descriptors < kLongestChain && (first[descriptors - 1].bytes[0] & 0x80) == 0) ++descriptors;
        bus().write32(area, board::PinToBus(first, descriptors * kDescriptorBytes));
    }
    bus().write16(kCpcr, static_cast<std::uint16_t>(command));
    return flagClear();
}

void CCpmDsp::InitDsp(std::int32_t channel, FunctionDescriptor* first) {
    IssueCommand(kInitDsp[channel & 1], channel & 1, first);
}

void CCpmDsp::StartDsp(std::int32_t channel) { IssueCommand(kStartDsp[channel & 1], channel & 1, nullptr); }

// Loads both operands into the job's buffers, starts the channel and waits for the done message.
// The job must already have been given to the channel by InitDsp, as the start command carries no
// descriptor.
std::int32_t CCpmDsp::RunCorrelation(std::int32_t channel, const std::int16_t* a, const std::int16_t* b,
                                     FunctionDescriptor* job) {
    channel &= 1;
    // An earlier run that timed out may still be using the buffers, so its end is awaited first;
    // if it does not come, the buffers are left alone.
    if (CpmDspState.lateRun[channel] != 0 && WaitDsp(channel, false) != 0) return CpmDspStatus::notCompleted;
    const std::uint32_t n = field(job, 4) + 1u;
    const std::uint32_t inputBytes = field(job, 8) + 1u;
    const std::uint32_t m = inputBytes / 2;
    if (n > kLongestBuffer || m > kLongestBuffer) return CpmDspStatus::notCompleted;
    BufferWords words;
    // The coefficients last to first.
    for (std::uint32_t i = 0; i < n; ++i) words[n - 1 - i] = static_cast<std::uint16_t>(a[i]);
    bus().writeBlock16(kDualPortRam + field(job, 6), words.data(), n);
    // From the input pointer on, circularly within the input buffer:
    // b[n-1] ... b[m-1], then b[0] ... b[n-2].
    if (m > 0) std::rotate_copy(b, b + (n - 1) % m, b + m, words.begin());
    // The start is read back from the pointer table on each run, because the input pointer need
    // not stand at the buffer's base.
    writeCircular(read16(field(job, 10)), inputBytes, words.data(), m);
    if (!IssueCommand(kStartDsp[channel], channel, nullptr)) return CpmDspStatus::notCompleted;
    return WaitDsp(channel, false);
}

// Polling clears the event bit itself and needs no interrupt; otherwise the calling process sleeps
// up to 10 ms for the done message. Both answer 0 on completion.
std::int32_t CCpmDsp::WaitDsp(std::int32_t channel, bool poll) {
    channel &= 1;
    const std::uint8_t event = kEventBits[channel];
    if (poll) {
        bool done = (bus().read8(kSdsr) & event) != 0;
        for (std::uint32_t reads = 0; !done && reads < kPollReads; ++reads) done = (bus().read8(kSdsr) & event) != 0;
        bus().write8(kSdsr, event);
        return done ? 0 : CpmDspStatus::notCompleted;
    }
    // The waiter is recorded before the event is unmasked, since the interrupt may come at once
    // and would otherwise find nobody to notify.
    CpmDspState.waiting[channel] = this;
    setMask(event, true);
    const ose::SIGSELECT selection[] = {1, receiver::stampedWith(kDoneSignals[channel], ObjectIndex())};
    ose::Signal* done = ose::receive_w_tmo(kWaitMs, selection);
    if (done == nullptr) {
        setMask(event, false);
        // Makes the next RunCorrelation on this channel wait for this run's end before it
        // overwrites the buffers.
        CpmDspState.lateRun[channel] = 1;
        return CpmDspStatus::notCompleted;
    }
    CpmDspState.lateRun[channel] = 0;
    receiver::DeleteMessage(receiver::messageOf(done));
    return 0;
}

// Sends the done message to each finished channel's waiter, then forgets the waiter and masks the
// channel, so one wait gets one message and the next wait must unmask again.
void DspInterruptProcessBody() {
    CpmDspShared& shared = CpmDspState;
    const std::uint8_t events = bus().read8(kSdsr);
    for (int channel = 0; channel < 2; ++channel) {
        if ((events & kEventBits[channel]) == 0) continue;
        if (receiver::CGeneric* waiting = shared.waiting[channel]; waiting != nullptr) {
            waiting->Post(receiver::NewMessage<receiver::CGenericMessage>(kDoneSignals[channel]));
            shared.waiting[channel] = nullptr;
        }
        setMask(kEventBits[channel], false);
    }
    // Only the events read at the start are cleared, so one raised meanwhile is kept. They are
    // cleared before the in-service bit, or the same events could request the interrupt again.
    bus().write8(kSdsr, events);
    bus().write32(kCisr, kSdmaSource);
}

}  // namespace modules
