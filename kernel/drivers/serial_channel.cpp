/*
 * Drives one serial channel on top of a BIOS device and turns the device's callbacks into events
 * for a single client. Init must run first, then Open, which connects and starts the device; the
 * other operations refuse until both have succeeded. Bytes to send go into a pooled buffer handed
 * to the device, and the buffer returns to the pool through the transmit callback. Received bytes
 * arrive in buffers from the same pool and reach the client's handler one by one. All of this
 * state lives in one static channel record.
 */
#include "kernel/drivers/serial_channel.h"

#include <algorithm>

#include "platform/ose/ose.h"

namespace kernel {
namespace {

using ose::BiosWord;
namespace Request = ose::bios::Request;
namespace Code = SerialChannelCode;

constexpr Instance kChannel = 0;
// The pool serves both directions, so buffers held for receiving reduce what is left for writes.
constexpr std::size_t kTransferBuffers = 10;
constexpr std::size_t kTransferBufferBytes = 16;
constexpr std::uint8_t kLinesReady = 0x03;
// Reported as the error byte when the device returns a buffer that is not from the pool.
constexpr std::uint8_t kForeignBufferByte = 0xFF;

// The device's read and write lengths the channel asks for: one byte per
// delivery, so that every received byte becomes an event at once.
constexpr BiosWord kMaximumWriteLength = 100;
constexpr BiosWord kMaximumReadLength = 1;

struct ChannelTableEntry {
    std::int16_t channel;
    std::uint16_t deviceUnit;
};
// Maps channel number 0 to device unit 1; requests to the device carry the unit, not the channel
// number.
constexpr std::array<ChannelTableEntry, 1> ChannelTable{{{kChannel, 1}}};

constexpr SerialAttributes kDefaultAttributes{9600, 8, 0, 1, 0};

struct TransferBuffer {
    std::array<std::uint8_t, kTransferBufferBytes> bytes;
    bool inUse;
};

struct ChannelRecord {
    std::int16_t open;  // 0 closed, -1 open
    ChannelTableEntry entry;
    SerialChannelOpen client;
    // What EnableEvents copies into transmitEventsOn; changing it alone does not start events.
    bool transmitEventsRequested;
    SerialAttributes attributes;
    bool writeBusy;
    bool receiveEventsOn;
    bool transmitEventsOn;
    std::array<TransferBuffer, kTransferBuffers> buffers;
    // Its address goes to the device with the open request, and the interrupt processes are
    // created from its contents afterwards.
    ose::bios::InterruptProcessDescriptor interrupts;
    std::array<ose::PROCESS, ose::bios::kMostInterruptProcesses> interruptProcesses;
    ose::BiosHandle device;
};

// Kept outside the record because Open replaces the whole record.
bool initialised = false;
ChannelRecord channel{};

Result checkChannel(Instance number) {
    if (!initialised) return Code::notInitialised;
    // The whole-module instance gets its own code, distinct from that of a wrong channel number.
    if (number == kWholeModule) return Code::wholeModuleChannel;
    if (number != kChannel) return Code::badChannel;
    return kDone;
}

// The checks every operation from Close on makes first.
Result checkOpenChannel(Instance number) {
    if (const Result failure = checkChannel(number); failure != kDone) return failure;
    return channel.open == -1 ? kDone : Result{Code::notOpen};
}

// Hands out the first free buffer and marks it in use; nullptr means all ten are taken.
std::uint8_t* takeBuffer() {
    for (TransferBuffer& buffer : channel.buffers) {
        if (!buffer.inUse) {
            buffer.inUse = true;
            return buffer.bytes.data();
        }
    }
    return nullptr;
}

// Matches only the start address of a buffer, so a pointer into its middle counts as foreign.
TransferBuffer* bufferAt(const std::uint8_t* bytes) {
    for (TransferBuffer& buffer : channel.buffers) {
        if (buffer.bytes.data() == bytes) return &buffer;
    }
    return nullptr;
}

void tellClient(std::uint32_t kind, std::uint8_t byte) {
    // The event lives on the stack, so the handler may use it only until it returns.
    SerialEvent event{kind, byte};
    channel.client.handler(channel.client.handlerInstance, argumentOf(&event));
}

std::uint8_t* deviceGetBuffer(BiosWord, BiosWord size) {
    // Requests above 16 bytes get nullptr and take nothing from the pool.
    return size > kTransferBufferBytes ? nullptr : takeBuffer();
}

void deviceRaiseError(BiosWord, BiosWord code) {
    // The code is cut to its low byte: 0x0102 reaches the client as 2.
    tellClient(channel.client.errorKind, static_cast<std::uint8_t>(code));
}

void deviceReleaseBuffer(BiosWord context, std::uint8_t* bytes) {
    TransferBuffer* buffer = bufferAt(bytes);
    if (buffer == nullptr) {
        deviceRaiseError(context, kForeignBufferByte);
        return;
    }
    buffer->inUse = false;
}

void deviceReceived(BiosWord context, std::uint8_t* bytes, BiosWord, BiosWord) {
    // The byte is copied into the event before the buffer goes back to the pool. With events off
    // the byte is dropped, but the buffer must still be released or the pool would run dry.
    if (channel.receiveEventsOn) tellClient(channel.client.receiveKind, bytes[0]);
    deviceReleaseBuffer(context, bytes);
}

void deviceTransmitted(BiosWord context, std::uint8_t* bytes, BiosWord, BiosWord) {
    // The busy flag is cleared and the buffer released before the client is told, so that its
    // handler can write the next byte from within the event.
    channel.writeBusy = false;
    deviceReleaseBuffer(context, bytes);
    if (channel.transmitEventsOn) tellClient(channel.client.transmitCompleteKind, 0);
}

BiosWord invokeDevice(BiosWord request, std::initializer_list<BiosWord> words) {
    return ose::biosInvoke(channel.device, request, words);
}

BiosWord wordOf(const void* address) { return reinterpret_cast<BiosWord>(address); }

BiosWord parityLetter(std::uint32_t parity) {
    // Indexed by parity: 0 gives N, 1 gives O, 2 gives E. The caller must have ruled out larger
    // values.
    constexpr std::array<char, 3> letters{'N', 'O', 'E'};
    return static_cast<BiosWord>(letters[parity]);
}

// Hands the attributes to the device; only done while the channel is being
// opened.
Result applyAttributes(const SerialAttributes& attributes) {
    if (attributes.handshake == 2) return Code::handshakeNotSupported;
    // Guards the three-entry lookup in parityLetter.
    if (attributes.parity > 2) return Code::badParity;
    namespace Tag = ose::bios::UartTag;
    const std::array<ose::bios::AttributeEntry, 7> tags{{
        {Tag::speed, attributes.baudRate},
        {Tag::maximumWriteLength, kMaximumWriteLength},
        {Tag::maximumReadLength, kMaximumReadLength},
        {Tag::dataBits, attributes.dataBits},
        {Tag::stopBits, attributes.stopBits},
        {Tag::parity, parityLetter(attributes.parity)},
        {ose::bios::kEndOfList, 0},
    }};
    if (invokeDevice(Request::setConfiguration, {channel.entry.deviceUnit, wordOf(tags.data())}) != 0) {
        return Code::attributesRefused;
    }
    // Stored only once the device has accepted them, so a refusal leaves the previous attributes
    // in the record.
    channel.attributes = attributes;
    return kDone;
}

void resetRecord(const SerialChannelOpen& client) {
    // Frees every pool buffer and clears the busy flag, device handle and event request. The
    // client block is copied, so the caller need not keep its own after Open.
    channel = ChannelRecord{};
    channel.entry = ChannelTable[kChannel];
    channel.client = client;
    channel.attributes = kDefaultAttributes;
    channel.receiveEventsOn = true;
    channel.transmitEventsOn = true;
}

void createInterruptProcesses(const char* name) {
    // The count comes from the descriptor, so it is capped at the array's size before it is used
    // as an index.
    const std::size_t count = std::min<std::size_t>(channel.interrupts.count, channel.interrupts.processes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ose::bios::InterruptProcessDescription& description = channel.interrupts.processes[i];
        channel.interruptProcesses[i] = ose::create_process(
            ose::ProcessType::interrupt, name, description.entry, description.stackSize,
            static_cast<ose::OSPRIORITY>(description.priority), 0, 0, nullptr,
            static_cast<ose::OSVECTOR>(description.vector));
        ose::start(channel.interruptProcesses[i]);
    }
}

Result connectDevice() {
    channel.device = ose::biosOpen(smcuartChannelTable.deviceName);
    if (channel.device == nullptr) return Code::noDevice;
    // The identity is checked before any other request, so an unexpected device is never opened or
    // configured.
    if (invokeDevice(Request::identify, {}) != ose::bios::kDriverIdentity) return Code::wrongDevice;
    const BiosWord opened =
        invokeDevice(Request::open, {channel.entry.deviceUnit, ose::bios::kContinuousMode, 0,
                                     wordOf(&smcuartChannelTable.deviceCallbacks), wordOf(&channel.interrupts)});
    if (opened != 0) return Code::unitOpenRefused;
    // The descriptor is read only after the open request succeeded. Processes are created and
    // started before the unit itself is started.
    createInterruptProcesses(smcuartChannelTable.deviceName);
    if (const Result failure = applyAttributes(kDefaultAttributes); failure != kDone) return failure;
    if (invokeDevice(Request::start, {channel.entry.deviceUnit}) != 0) return Code::unitStartRefused;
    return kDone;
}

// Operations that the channel accepts without effect, and those it refuses.
Result accepted(Instance number, Argument) { return checkOpenChannel(number); }
Result refused(Instance number, Argument) {
    // The channel check comes first, so a closed channel answers notOpen rather than notSupported.
    const Result failure = checkOpenChannel(number);
    return failure != kDone ? failure : Result{Code::notSupported};
}

}  // namespace

Result smcuart_init(Instance, Argument) {
    if (ChannelTable[kChannel].channel != kChannel) return Code::badChannelTable;
    channel.open = 0;
    initialised = true;
    return kDone;
}

Result smcuart_open(Instance number, Argument argument) {
    if (const Result failure = checkChannel(number); failure != kDone) return failure;
    if (channel.open == -1) return Code::alreadyOpen;
    if (argument == kNoArgument) return Code::noParameterBlock;
    // The record is reset only after the alreadyOpen check; a refused second Open therefore leaves
    // the running channel untouched.
    resetRecord(recordAt<const SerialChannelOpen>(argument));
    if (const Result failure = connectDevice(); failure != kDone) return failure;
    // Set last, so a failed connection leaves the channel closed and Open can be tried again.
    channel.open = -1;
    return kDone;
}

// Silences the received bytes; the channel stays open.
Result smcuart_close(Instance number, Argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    // Since the channel still counts as open, a later Open answers alreadyOpen, while EnableEvents
    // turns reception back on.
    channel.receiveEventsOn = false;
    return kDone;
}

Result smcuart_getReceiveCount(Instance number, Argument argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    // Always 0, because received bytes go straight to the client as events and none are queued
    // here. The argument must address a 16-bit field.
    recordAt<std::uint16_t>(argument) = 0;
    return kDone;
}

// The attributes are fixed at Open; on the open channel this changes nothing.
Result smcuart_setAttributes(Instance number, Argument) { return checkOpenChannel(number); }

Result smcuart_getAttributes(Instance number, Argument argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    recordAt<SerialAttributes>(argument) = channel.attributes;
    return kDone;
}

// A write that is still on its way makes the client wait for its next
// event; the busy flag is cleared so that the try after that goes out.
Result smcuart_writeByte(Instance number, Argument argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    // For example, a second write before the first has completed answers writeBusy and sends
    // nothing; a third is passed to the device, which may itself answer busy.
    if (channel.writeBusy) {
        channel.writeBusy = false;
        return Code::writeBusy;
    }
    std::uint8_t* buffer = takeBuffer();
    if (buffer == nullptr) return Code::writeRefused;
    // The argument is the byte itself, not an address; only its low 8 bits are sent.
    buffer[0] = static_cast<std::uint8_t>(argument);
    std::uint32_t length = 1;
    const BiosWord written = invokeDevice(Request::write, {channel.entry.deviceUnit, wordOf(buffer), wordOf(&length)});
    if (written == 0) {
        channel.writeBusy = true;
        // From here the device holds the buffer until deviceTransmitted releases it.
        return kDone;
    }
    // A refused write leaves the buffer with the channel, whatever the reason.
    deviceReleaseBuffer(0, buffer);
    return written == ose::bios::DriverResult::busy ? Result{Code::transmitterBusy} : Result{Code::writeRefused};
}

Result smcuart_enableEvents(Instance number, Argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    channel.receiveEventsOn = true;
    // Open switches transmit events on but leaves the request flag false, so calling this without
    // an earlier RequestTransmitEvents switches them off.
    channel.transmitEventsOn = channel.transmitEventsRequested;
    return kDone;
}

Result smcuart_disableReceiveEvents(Instance number, Argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    channel.receiveEventsOn = false;
    return kDone;
}

Result smcuart_disableTransmitEvents(Instance number, Argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    channel.transmitEventsOn = false;
    // The request is withdrawn too, so a later EnableEvents does not bring the events back.
    channel.transmitEventsRequested = false;
    return kDone;
}

// Takes effect at the next EnableEvents.
Result smcuart_requestTransmitEvents(Instance number, Argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    channel.transmitEventsRequested = true;
    return kDone;
}

Result smcuart_getLineState(Instance number, Argument argument) {
    if (const Result failure = checkOpenChannel(number); failure != kDone) return failure;
    // The bits are ORed in, so the caller's other bits survive: 0x10 becomes 0x13. The caller must
    // set the byte beforehand.
    recordAt<std::uint8_t>(argument) |= kLinesReady;
    return kDone;
}

// The entries are matched by position, so moving one assigns it to another operation. Open passes
// the address of the callbacks in the first group to the device, and the name at the end selects
// the device and names the interrupt processes.
const SerialChannelTable smcuartChannelTable{
    {deviceGetBuffer, deviceReleaseBuffer, deviceRaiseError, deviceReceived, deviceTransmitted},
    {smcuart_init,
     smcuart_open,
     smcuart_close,
     smcuart_getReceiveCount,
     smcuart_setAttributes,
     smcuart_getAttributes,
     smcuart_writeByte,
     refused,
     smcuart_enableEvents,
     smcuart_disableReceiveEvents,
     smcuart_disableTransmitEvents,
     smcuart_requestTransmitEvents,
     refused,
     accepted,
     smcuart_getLineState,
     accepted,
     accepted,
     accepted,
     accepted,
     accepted,
     accepted,
     refused,
     refused,
     refused,
     refused,
     refused},
    "SMCUART",
};

}  // namespace kernel
