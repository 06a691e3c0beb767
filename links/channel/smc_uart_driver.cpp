/*
 * Drives one asynchronous serial line on the SMC of the communication processor (CPM), behind the
 * function table that the BIOS entry serves. Initialisation sets up the pins and default
 * configuration, open programs the channel, and start arms the descriptors and enables the line.
 * Received bytes go from a 16-byte descriptor buffer into the pending read, and callbacks report
 * finished reads and writes. The interrupt handler does this work in both modes: in polled mode
 * the client's poll call runs it. All calls share one unit record, so calls that touch it together
 * with the handler turn interrupts off around the change.
 */
#include "links/channel/smc_uart_driver.h"

#include <algorithm>
#include <array>

#include "modules/board/board_access.h"
#include "platform/ose/bios_registry.h"

namespace links::channel {
namespace {

namespace Result = ose::bios::DriverResult;
namespace Tag = ose::bios::UartTag;

constexpr BiosWord kUnit = 1;
// Registers and bits.
constexpr std::uint32_t kSmcmr = 0xA82, kSmce = 0xA86, kSmcm = 0xA8A, kBrgc3 = 0x9F8, kSimode = 0xAE0;
constexpr std::uint32_t kPbdir = 0xAB8, kPbpar = 0xABC, kPbodr = 0xAC0;
constexpr std::uint32_t kCimr = 0x948, kCisr = 0x94C;
constexpr std::uint32_t kParameters = 0x3E80;
constexpr std::uint32_t kRbase = 0x00, kTbase = 0x02, kRfcrTfcr = 0x04, kMrblr = 0x06, kMaxIdl = 0x28;
constexpr std::uint32_t kBrkec = 0x2E, kBrkcr = 0x30;
constexpr std::uint32_t kPins = 0x00C0, kInterruptBit = 0x00000010;
constexpr std::uint16_t kUartMode = 0x0020, kEnableReceive = 0x0001, kEnableTransmit = 0x0002;
constexpr std::uint8_t kEventRx = 0x01, kEventTx = 0x02;
// One descriptor for each direction, 8 bytes apart in dual-port RAM. With nothing to advance to,
// each carries the wrap bit so that the CPM comes back to the same one.
constexpr std::uint32_t kReceiveDescriptor = 0xB00, kTransmitDescriptor = 0xB08;
// This size is used for the allocation, for the limit given to the CPM and for the local copy in
// receive(), so the three cannot drift apart.
constexpr std::uint32_t kReceiveBufferBytes = 16;
constexpr std::uint32_t kCpmChannel = 9;
constexpr std::uint32_t kInitRxAndTx = 0, kStopTransmit = 4, kRestartTransmit = 6, kCloseRxBd = 7;
constexpr BiosWord kVector = 100;

SmcUartUnit unit{};

void setMask(std::uint8_t bits, bool on) {
    const std::uint8_t now = ReadRegister8(kSmcm);
    WriteRegister8(kSmcm, static_cast<std::uint8_t>(on ? now | bits : now & ~bits));
}

void setInterruptsAtController(bool on) {
    if (on) {
        SetBits32(kCimr, kInterruptBit);
    } else {
        ClearBits32(kCimr, kInterruptBit);
    }
}

// The number is tested before the state, so a wrong number is answered as out of range even while
// the unit is closed.
BiosWord checkOpen(BiosWord number) {
    if (number != kUnit) return Result::unitOutOfRange;
    if (unit.open == 0) return Result::unitNotOpen;
    return Result::done;
}

BiosWord checkStarted(BiosWord number) {
    if (const BiosWord refused = checkOpen(number); refused != Result::done) return refused;
    if (unit.started == 0) return Result::unitNotStarted;
    return Result::done;
}

void hardwareSetUp() {
    // Replaces only the four-bit field at bits 12 to 15 with 2. The other fields of this shared
    // register keep their values.
    WriteRegister32(kSimode, (ReadRegister32(kSimode) & ~0x0000F000u) | 0x00002000u);
    SetBits32(kPbpar, kPins);
    ClearBits32(kPbdir, kPins);
    ClearBits32(kPbodr, kPins);
    // Written without the enable bits, so the receiver and transmitter stay off until
    // channelStart() sets them.
    WriteRegister16(kSmcmr, kUartMode);
    WriteRegister16(kParameters + kRfcrTfcr, 0x1818);
    WriteRegister8(kSmcm, 0);
    WriteRegister16(kParameters + kBrkcr, 0);
    WriteRegister16(kParameters + kBrkec, 0);
    WriteRegister16(kParameters + kMrblr, kReceiveBufferBytes);
    // The CPM closes a partly filled buffer after two idle characters, so a short burst reaches
    // receive() without waiting for 16 bytes.
    WriteRegister16(kParameters + kMaxIdl, 2);
    ClearBits32(kCimr, kInterruptBit);
    // No descriptor holds a buffer before the channel first starts.
    ClearDescriptorBuffer(kReceiveDescriptor);
    ClearDescriptorBuffer(kTransmitDescriptor);
    OrderInputOutput();
}

// Writes the stored configuration into the channel. The mode word carries no enable bits, so the
// line is off afterwards and the caller must enable it again if the unit is running.
void channelProgram() {
    const UartConfiguration& c = unit.configuration;
    WriteRegister32(kBrgc3, BaudRateGeneratorValue(c.speed));
    WriteRegister16(kParameters + kRbase, kReceiveDescriptor);
    WriteRegister16(kParameters + kTbase, kTransmitDescriptor);
    std::uint16_t mode = kUartMode;
    if (c.stopBits == 2) mode |= 0x0400;
    if (c.parity == 'E') mode |= 0x0300;
    if (c.parity == 'O') mode |= 0x0200;
    // The character length goes into the field that starts at bit 11. With 8 data bits, 1 stop bit
    // and no parity, (8 + 1) << 11 is 0x4800, and the mode word becomes 0x4820.
    mode |= static_cast<std::uint16_t>((c.dataBits + c.stopBits) << 11);
    if (c.parity != 'N') mode |= 0x0800;
    WriteRegister16(kSmcmr, mode);
    OrderInputOutput();
    // Comes after the descriptor bases are written, because on this command the CPM reloads its
    // working descriptor pointers from them.
    IssueCpmCommand(kInitRxAndTx, kCpmChannel);
}

// The receive descriptor is given to the CPM only with a buffer; without
// one it stays taken back until a later interrupt, read or write finds one.
void armReceiveDescriptor() {
    // A buffer already attached is used again. The client's allocator is asked only when there is
    // none.
    std::uint8_t* buffer = DescriptorBuffer(kReceiveDescriptor);
    if (buffer == nullptr) buffer = unit.callbacks.allocate(unit.context, kReceiveBufferBytes);
    ArmDescriptor(kReceiveDescriptor, buffer, kReceiveBufferBytes, 0);
    // Buffer and length must be in place before the ready bit is seen, since from then on the CPM
    // may write into the buffer.
    OrderInputOutput();
    const auto status = static_cast<std::uint16_t>(kDescriptorWrap | kDescriptorInterrupt);
    SetDescriptorStatus(kReceiveDescriptor, static_cast<std::uint16_t>(status | (buffer != nullptr ? kDescriptorReady : 0)));
}

// Makes up for an earlier failed allocation. It does nothing when the unit is not started or the
// descriptor already holds a buffer, so it can be called freely on each path.
void retryReceiveDescriptor() {
    if (unit.started != 0 && DescriptorBuffer(kReceiveDescriptor) == nullptr) armReceiveDescriptor();
}

void channelStart() {
    // Forgets any old pointer, so that arming asks the client for a new buffer.
    ClearDescriptorBuffer(kReceiveDescriptor);
    armReceiveDescriptor();
    SetDescriptorStatus(kTransmitDescriptor, kDescriptorWrap | kDescriptorInterrupt);
    ClearDescriptorBuffer(kTransmitDescriptor);
    unit.currentReceive = unit.receiveBase;
    unit.transmit.fillPosition = unit.transmit.donePosition = unit.transmit.transmitBase;
    // Writing ones clears events left from before, so the first interrupt or poll sees only what
    // happens after the enable.
    WriteRegister8(kSmce, 0xFF);
    SetBits16(kSmcmr, kEnableReceive | kEnableTransmit);
    setInterruptsAtController(unit.polled == 0);
}

void channelStop() {
    // The channel is switched off before the receive buffer is released. Otherwise the CPM could
    // still write into memory the client has taken back.
    ClearBits16(kSmcmr, kEnableReceive | kEnableTransmit);
    WriteRegister8(kSmcm, 0);
    ClearBits32(kCimr, kInterruptBit);
    if (std::uint8_t* buffer = DescriptorBuffer(kReceiveDescriptor)) {
        ClearDescriptorBuffer(kReceiveDescriptor);
        unit.callbacks.release(unit.context, buffer);
    }
    // Only continuous reads use a buffer allocated by the driver. In client-paced mode the buffer
    // was passed in by the reader and is simply dropped, not released.
    if (unit.continuous != 0 && unit.readPending != 0 && unit.readBuffer != nullptr) {
        unit.callbacks.release(unit.context, unit.readBuffer);
    }
    unit.readPending = 0;
    unit.readBuffer = nullptr;
}

// Hands the read to the client; in continuous mode the next read starts at
// once in a fresh buffer. Answers false when no read is pending after it.
bool completeRead() {
    ++unit.deliveries;
    unit.readPending = 0;
    // In client-paced mode the receive event stays masked until the next read() unmasks it.
    if (unit.continuous == 0 && unit.polled == 0) setMask(kEventRx, false);
    // The count is taken and cleared before the callback, so reads refused from then on are
    // counted towards the next delivery.
    const BiosWord refused = unit.refusedReads;
    unit.refusedReads = 0;
    unit.callbacks.receiveDone(unit.context, unit.readBuffer, unit.fillIndex, refused);
    unit.readBuffer = nullptr;
    if (unit.continuous == 0) return false;
    unit.fillIndex = 0;
    unit.readBuffer = unit.callbacks.allocate(unit.context, unit.configuration.maximumReadLength);
    // Without a buffer continuous reading ends: the event tells the client, and readPending stays
    // 0, so receive() stores nothing more.
    if (unit.readBuffer == nullptr) {
        unit.callbacks.event(unit.context, ose::bios::kNoReceiveBuffer);
        return false;
    }
    unit.readPending = 1;
    return true;
}

// Only the first terminationCount entries take part. With a count of 0 the range is empty, no byte
// matches, and only the length ends a read.
bool isTermination(std::uint8_t byte) {
    const UartConfiguration& c = unit.configuration;
    return std::find(c.terminations.begin(), c.terminations.begin() + c.terminationCount, byte) !=
           c.terminations.begin() + c.terminationCount;
}

void receive() {
    retryReceiveDescriptor();
    for (;;) {
        const std::uint32_t position = unit.currentReceive;
        std::uint8_t* buffer = DescriptorBuffer(position);
        // A set ready bit means the CPM still owns the descriptor. As there is just one, the loop
        // visits it again and ends here once it has not been refilled.
        if (buffer == nullptr || (DescriptorStatus(position) & kDescriptorReady) != 0) return;
        // The bytes are copied out so that the descriptor can go back to the CPM before any client
        // callback runs. The line keeps receiving while the client works.
        std::array<std::uint8_t, kReceiveBufferBytes> copied{};
        const std::size_t count = std::min<std::size_t>(DescriptorLength(position), copied.size());
        std::copy_n(buffer, count, copied.begin());
        ArmDescriptor(position, buffer, kReceiveBufferBytes, 0);
        ++unit.handledReceiveDescriptors;
        OrderInputOutput();
        SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) | kDescriptorReady));
        // One descriptor can span several continuous reads: with a read length of 10, 16 bytes
        // complete one read and put 6 into the next. The loop ends early when no read follows.
        for (std::size_t i = 0; i < count && unit.readPending != 0; ++i) {
            unit.readBuffer[unit.fillIndex++] = copied[i];
            ++unit.receivedBytes;
            // The byte is stored before the test, so a termination byte is part of the delivered
            // data and counted in its length.
            if (unit.fillIndex >= unit.readLength || isTermination(copied[i])) completeRead();
        }
    }
}

BiosWord deviceAttributes(AttributeEntry* list) { return AnswerDeviceAttributes(list, {1, kSmcUartDeviceName}); }

BiosWord unitAttributes(BiosWord number, AttributeEntry* list) {
    if (number != kUnit) return Result::unitOutOfRange;
    return AnswerUnitAttributes(list, {ose::bios::kContinuousMode, unit.open != 0, kLongestUartTransfer});
}

// The configuration set since initialisation stays: it may be set before
// the unit is opened.
BiosWord open(BiosWord number, BiosWord mode, BiosWord context, const ose::bios::DriverCallbacks* callbacks,
              ose::bios::InterruptProcessDescriptor* descriptor) {
    if (number != kUnit) return Result::unitOutOfRange;
    if (mode != ose::bios::kClientPacedMode && mode != ose::bios::kContinuousMode) return Result::modeNotOffered;
    if (unit.open != 0) return Result::unitOpen;
    // The whole record is reset for the new client, which also clears started. Only the
    // configuration is carried across.
    const UartConfiguration configuration = unit.configuration;
    unit = SmcUartUnit{};
    unit.configuration = configuration;
    unit.open = 1;
    // Passing no interrupt descriptor selects polled mode, replacing whatever mode was set
    // earlier.
    unit.polled = descriptor == nullptr ? 1 : 0;
    unit.continuous = mode == ose::bios::kContinuousMode ? 1 : 0;
    unit.receiveBase = unit.currentReceive = kReceiveDescriptor;
    unit.transmit.transmitBase = unit.transmit.fillPosition = unit.transmit.donePosition = kTransmitDescriptor;
    unit.context = context;
    // The table is copied into the record, so the pointer is needed only during this call and must
    // not be null.
    unit.callbacks = *callbacks;
    if (descriptor != nullptr) {
        descriptor->count = 1;
        descriptor->processes[0] = {SmcUartInterrupt, 3, 1000, kVector};
    }
    channelProgram();
    return Result::done;
}

BiosWord start(BiosWord number) {
    if (const BiosWord refused = checkOpen(number); refused != Result::done) return refused;
    if (unit.started != 0) return Result::unitStarted;
    unit.started = 1;
    BiosWord answer = Result::done;
    if (unit.continuous != 0) {
        unit.refusedReads = 0;
        unit.fillIndex = 0;
        unit.readLength = unit.configuration.maximumReadLength;
        unit.readBuffer = unit.callbacks.allocate(unit.context, unit.configuration.maximumReadLength);
        if (unit.readBuffer == nullptr) {
            // This answer does not prevent the start: started is already set and the channel is
            // still enabled below, but with no read pending.
            answer = Result::noBuffer;
        } else {
            unit.readPending = 1;
            setMask(kEventRx, unit.polled == 0);
        }
    }
    channelStart();
    return answer;
}

BiosWord abortWrite(BiosWord number);
BiosWord abortRead(BiosWord number);

BiosWord close(BiosWord number) {
    if (const BiosWord refused = checkOpen(number); refused != Result::done) return refused;
    if (unit.started != 0) {
        // The aborts return pending buffers through the callbacks and must run while open is still
        // set, because both refuse a closed unit. Polled units skip them, as abortRead() is not
        // offered there.
        if (unit.polled == 0) {
            abortWrite(number);
            abortRead(number);
        }
        channelStop();
    }
    unit.open = 0;
    return Result::done;
}

BiosWord getConfiguration(BiosWord number, AttributeEntry* list) {
    if (number != kUnit) return Result::unitOutOfRange;
    return AnswerUartConfiguration(list, unit.configuration, unit.polled != 0, false);
}

// Accepted in every state. Programming the channel again stops its
// receiver and transmitter, so a started unit has them enabled again:
// an accepted configuration never leaves the line dead.
BiosWord setConfiguration(BiosWord number, AttributeEntry* list) {
    if (number != kUnit) return Result::unitOutOfRange;
    // Entries are gathered in a copy, so a refused list leaves the stored configuration and the
    // programmed line settings as they were.
    UartConfiguration copy = unit.configuration;
    bool firstTermination = true;
    const BiosWord answer = WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        if (entry.tag == Tag::handshake) return Result::unrecognisedTag;
        if (entry.tag != Tag::interruptMode) return CheckUartEntry(copy, firstTermination, entry);
        if (entry.value > 1) return Result::done;
        unit.polled = entry.value == 0 ? 1 : 0;
        if (unit.started != 0) setInterruptsAtController(entry.value == 1);
        return Result::done;
    });
    if (answer != Result::done) return answer;
    unit.configuration = copy;
    channelProgram();
    // close() leaves started set until the next open, so open is tested as well. A closed unit is
    // programmed but stays disabled.
    if (unit.started != 0 && unit.open != 0) SetBits16(kSmcmr, kEnableReceive | kEnableTransmit);
    return Result::done;
}

BiosWord write(BiosWord number, std::uint8_t* buffer, std::uint32_t* length) {
    if (const BiosWord refused = checkStarted(number); refused != Result::done) return refused;
    if (*length == 0 || *length > unit.configuration.maximumWriteLength) return Result::badLength;
    retryReceiveDescriptor();
    if (const BiosWord queued = QueueTransmit(unit.transmit, buffer, *length); queued != Result::done) return queued;
    // Unmasked only after the transfer is queued. In polled mode the event stays masked, and
    // completion is found by poll().
    setMask(kEventTx, unit.polled == 0);
    return Result::done;
}

BiosWord read(BiosWord number, std::uint8_t* buffer, std::uint32_t* length) {
    if (const BiosWord refused = checkOpen(number); refused != Result::done) return refused;
    if (unit.continuous != 0) return Result::notOffered;
    if (unit.started == 0) return Result::unitNotStarted;
    if (*length == 0 || *length > unit.configuration.maximumReadLength) return Result::badLength;
    retryReceiveDescriptor();
    // Interrupts stay off from the test until all four fields are set. Otherwise receive() could
    // see a pending read that still has the old buffer or length.
    modules::ExternalInterruptsOff masked;
    if (unit.readPending != 0) {
        // Refused reads are counted and reported with the next receiveDone.
        ++unit.refusedReads;
        return Result::busy;
    }
    unit.readPending = 1;
    unit.fillIndex = 0;
    unit.readBuffer = buffer;
    unit.readLength = *length;
    if (unit.polled == 0) setMask(kEventRx, true);
    return Result::done;
}

BiosWord poll(BiosWord number) {
    if (const BiosWord refused = checkStarted(number); refused != Result::done) return refused;
    // Looks at the event register itself, which records events even when they are masked, and then
    // runs the same handler as an interrupt would.
    if ((ReadRegister8(kSmce) & (kEventRx | kEventTx)) != 0) SmcUartInterrupt();
    return Result::done;
}

BiosWord abortWrite(BiosWord number) {
    if (const BiosWord refused = checkStarted(number); refused != Result::done) return refused;
    std::uint8_t* buffer = nullptr;
    std::uint16_t length = 0;
    {
        modules::ExternalInterruptsOff masked;
        const std::uint32_t position = unit.transmit.donePosition;
        // A clear ready bit means nothing is waiting to be sent, so there is nothing to abort and
        // no callback is made.
        if ((DescriptorStatus(position) & kDescriptorReady) == 0) return Result::done;
        if (unit.polled == 0) setMask(kEventTx, false);
        // Transmission is stopped and disabled before the ready bit is cleared, so the CPM has let
        // go of the buffer when it is handed back.
        IssueCpmCommand(kStopTransmit, kCpmChannel);
        ClearBits16(kSmcmr, kEnableTransmit);
        SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) & ~kDescriptorReady));
        buffer = DescriptorBuffer(position);
        length = DescriptorLength(position);
        ClearDescriptorBuffer(position);
        // Marks the ring as empty. Clearing the event next keeps the handler from acting on an old
        // transmit event.
        unit.transmit.donePosition = unit.transmit.fillPosition;
        WriteRegister8(kSmce, kEventTx);
        IssueCpmCommand(kRestartTransmit, kCpmChannel);
    }
    const BiosWord refused = unit.transmit.refusedWrites;
    unit.transmit.refusedWrites = 0;
    // Called after interrupts are allowed again. The length is the one in the descriptor, not a
    // count of the bytes that went out.
    unit.callbacks.transmitDone(unit.context, buffer, length, refused);
    SetBits16(kSmcmr, kEnableTransmit);
    return Result::done;
}

// The receive descriptor is given back to the CPM empty after the close,
// so that the line receives again once the reader reads.
BiosWord abortRead(BiosWord number) {
    if (const BiosWord refused = checkStarted(number); refused != Result::done) return refused;
    if (unit.polled != 0) return Result::notOffered;
    std::uint8_t* delivered = nullptr;
    {
        modules::ExternalInterruptsOff masked;
        if (unit.readPending == 0) return Result::done;
        unit.readPending = 0;
        setMask(kEventRx, false);
        ClearBits16(kSmcmr, kEnableReceive);
        // Makes the CPM close the buffer it is filling, so that the descriptor can be changed with
        // the receiver off.
        IssueCpmCommand(kCloseRxBd, kCpmChannel);
        SetDescriptorStatus(kReceiveDescriptor,
                            static_cast<std::uint16_t>(DescriptorStatus(kReceiveDescriptor) & ~kDescriptorReady));
        WriteRegister8(kSmce, kEventRx);
        delivered = unit.readBuffer;
        unit.readBuffer = nullptr;
        // Arms the same buffer again, so bytes in it that receive() had not taken are not
        // delivered. A descriptor without a buffer is left to retryReceiveDescriptor().
        if (DescriptorBuffer(kReceiveDescriptor) != nullptr) armReceiveDescriptor();
    }
    const BiosWord refused = unit.refusedReads;
    unit.refusedReads = 0;
    // The length covers what receive() had already stored: aborting a read of 100 bytes after 16
    // have arrived reports 16.
    unit.callbacks.receiveDone(unit.context, delivered, unit.fillIndex, refused);
    SetBits16(kSmcmr, kEnableReceive);
    return Result::done;
}

// The entries are positional, so their order must match the fields of DriverFunctionTable.
const DriverFunctionTable kTable{deviceAttributes, unitAttributes, open,  start, close,      getConfiguration,
                                 setConfiguration, write,          read,  poll,  abortWrite, abortRead,
                                 "QUICC/SMC/UART"};

}  // namespace

std::int32_t SmcUartInit() {
    hardwareSetUp();
    unit = SmcUartUnit{};
    unit.configuration = kUartDefaults;
    // Handshake is forced to 0 whatever the defaults hold, and setConfiguration() refuses its tag,
    // so it stays 0.
    unit.configuration.handshake = 0;
    return 0;
}

BiosWord SmcUartBiosEntry(BiosWord request, const ose::BiosArguments& words) {
    // Initialisation is answered here because the function table has no entry for it.
    if (request == ose::bios::Request::initialise) return static_cast<BiosWord>(SmcUartInit());
    return ServeDriverRequest(kTable, request, words);
}

const DriverFunctionTable* SmcUartGetDriverTable() { return &kTable; }

void SmcUartInterrupt() {
    const std::uint8_t events = ReadRegister8(kSmce);
    if ((events & kEventRx) != 0) {
        // The event is cleared before the work. One that arrives during receive() then sets the
        // bit again and is handled on a later pass instead of being wiped.
        WriteRegister8(kSmce, kEventRx);
        receive();
    }
    if ((events & kEventTx) != 0) {
        WriteRegister8(kSmce, kEventTx);
        // A transmit event is also a chance to find a receive buffer if an earlier allocation
        // failed.
        retryReceiveDescriptor();
        CompleteTransmissions(unit.transmit, unit.callbacks, unit.context);
    }
    // Clears the in-service bit by writing a one, after the channel's events have been handled, so
    // the controller can present this source again.
    WriteRegister32(kCisr, kInterruptBit);
}

void SmcUartInstall() {
    SmcUartInit();
    ose::biosInstall(kSmcUartRegistrationName, SmcUartBiosEntry, kSmcUartRegistrationArgument);
}

const SmcUartUnit& SmcUartUnitRecord() { return unit; }

}  // namespace links::channel
