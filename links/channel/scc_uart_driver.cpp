/*
 * Runs two SCCs as serial ports, units 1 and 2, each with its own record, descriptor rings and row
 * of hardware constants. Open programs the channel with defaults, setConfiguration may change them
 * until start, and start arms the receive ring and enables the channel. SccUartInterrupt, called
 * directly or through poll, passes received data, finished writes and line events to the client's
 * callbacks. In continuous mode each filled buffer goes to the client and a new one replaces it;
 * in client-paced mode the driver keeps its buffers and the client asks for data with read.
 */
#include "links/channel/scc_uart_driver.h"

#include <vector>

#include "modules/board/board_access.h"

namespace links::channel {
namespace {

namespace Result = ose::bios::DriverResult;
namespace Tag = ose::bios::UartTag;

// Registers and bits.
constexpr std::uint32_t kGsmrL = 0x00, kGsmrH = 0x04, kPsmr = 0x08, kScce = 0x10, kSccm = 0x14;
// These registers are shared by both units and stand at fixed offsets, while the channel registers
// above are added to a unit's `registers` base. Changes here must touch just the unit's own bits.
constexpr std::uint32_t kPadir = 0x950, kPapar = 0x952, kPaodr = 0x954;
constexpr std::uint32_t kPcdir = 0x960, kPcso = 0x964;
constexpr std::uint32_t kPbdir = 0xAB8, kPbpar = 0xABC, kPbodr = 0xAC0, kPbdat = 0xAC4;
constexpr std::uint32_t kSicr = 0xAEC, kCimr = 0x948, kCisr = 0x94C;
// Parameter RAM.
constexpr std::uint32_t kRbase = 0x00, kTbase = 0x02, kRfcrTfcr = 0x04, kMrblr = 0x06, kTbptr = 0x20;
constexpr std::uint32_t kMaxIdl = 0x38, kBrkcr = 0x3C, kParec = 0x3E, kFrmec = 0x40, kNosec = 0x42, kBrkec = 0x44;
constexpr std::uint32_t kUaddr1 = 0x48, kUaddr2 = 0x4A, kToseq = 0x4E, kCharacter1 = 0x50, kRccm = 0x60, kRccr = 0x62;

constexpr std::uint16_t kEmptyOrReady = 0x8000, kWrap = 0x2000, kInterrupt = 0x1000;
constexpr std::uint16_t kBreak = 0x0020, kFraming = 0x0010, kParity = 0x0008, kOverrun = 0x0002;
constexpr std::uint16_t kEventRx = 0x0001, kEventTx = 0x0002, kEventCcr = 0x0008, kEventBreak = 0x0020;
// Enabled and masked as a group: read turns them on for one transfer in client-paced mode, while
// in continuous mode start leaves them on.
constexpr std::uint16_t kReceiveEvents = kEventRx | kEventCcr | kEventBreak;  // 0x0029
constexpr std::uint32_t kEnableReceive = 0x20, kEnableTransmit = 0x10;
// Pauses the transmitter while set in kPsmr. channelProgram writes that register whole, without
// this bit, so programming the channel also lifts a pause.
constexpr std::uint16_t kFreeze = 0x0200;
// Set in kToseq together with a character to send it ahead of the queued data. The processor
// clears it once the character has been taken.
constexpr std::uint16_t kRequestToSend = 0x2000;
constexpr std::uint32_t kReceiveDescriptors = 6, kTransmitDescriptors = 4, kDescriptorBytes = 8;
constexpr BiosWord kLongest = kLongestUartTransfer;
// Marks an event code as a line condition. The low bits say which: 1 parity, 2 framing, 4 overrun
// and 8 break, so a framing error with a break is 0x1000A.
constexpr BiosWord kLineStatus = 0x10000;
constexpr std::uint8_t kXoff = 0x13, kXon = 0x11;

// Everything that differs between the two channels, so that the code below has no branches on the
// unit number. `sicrShift` says which byte of the shared kSicr register belongs to the unit.
struct UnitHardware {
    std::uint32_t registers;
    std::uint32_t parameters;
    std::uint32_t brgc;
    unsigned sicrShift;
    std::uint32_t sicrValue;
    std::uint16_t receivePin;
    std::uint16_t transmitPin;
    std::uint32_t rtsPin;
    std::uint16_t ctsPin;
    std::uint32_t interruptBit;
    BiosWord vector;
    std::uint32_t receiveRing;
    std::uint32_t transmitRing;
    std::uint32_t cpmChannel;
};

// The rings are packed without gaps: unit 1 receives at 0x640 to 0x66F and transmits at 0x670 to
// 0x68F, and unit 2 follows from 0x690 to 0x6DF. The first row names the same channel, interrupt
// bit and vector as the Ethernet driver, so the two must not use it at the same time.
constexpr std::array<UnitHardware, 2> kHardware{{
    {0xA00, 0x3C00, 0x9F0, 0, 0x80, 0x0001, 0x0002, 0x1000, 0x0010, 0x40000000, 126, 0x640, 0x670, 0},
    {0xA20, 0x3D00, 0x9F4, 8, 0x89, 0x0004, 0x0008, 0x2000, 0x0040, 0x20000000, 125, 0x690, 0x6C0, 4},
}};

std::array<SccUartUnit, 2> units{};

bool inRange(BiosWord unit) { return unit == 1 || unit == 2; }
// Units count from 1 and the arrays from 0, and nothing is checked here. Callers must have passed
// inRange or checkStarted first.
SccUartUnit& unitOf(BiosWord unit) { return units[unit - 1]; }
const UnitHardware& hardwareOf(BiosWord unit) { return kHardware[unit - 1]; }

// Unit, open and started checks in the frame's order.
BiosWord checkStarted(BiosWord unit) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    if (unitOf(unit).open == 0) return Result::unitNotOpen;
    if (unitOf(unit).started == 0) return Result::unitNotStarted;
    return Result::done;
}

// Connects the pins and puts the channel in a quiet state: its events are masked and the mode word
// leaves both enable bits clear. channelProgram must follow before the unit can start.
void channelInit(BiosWord unit) {
    const UnitHardware& hw = hardwareOf(unit);
    // Replaces the unit's own byte and keeps the rest: for unit 2 the mask clears 0xFF00 and
    // 0x8900 goes in, so a running unit 1 isn't disturbed.
    WriteRegister32(kSicr, (ReadRegister32(kSicr) & ~(0xFFu << hw.sicrShift)) | (hw.sicrValue << hw.sicrShift));
    SetBits16(kPapar, hw.receivePin | hw.transmitPin);
    ClearBits16(kPadir, hw.receivePin | hw.transmitPin);
    ClearBits16(kPaodr, hw.transmitPin);
    SetBits32(kPbdir, hw.rtsPin);
    SetBits32(kPbpar, hw.rtsPin);
    ClearBits32(kPbodr, hw.rtsPin);
    ClearBits16(kPcdir, hw.ctsPin);
    SetBits16(kPcso, hw.ctsPin);
    WriteRegister32(hw.registers + kGsmrH, 0x00000022);
    WriteRegister32(hw.registers + kGsmrL, 0x00028004);
    WriteRegister16(hw.parameters + kRfcrTfcr, 0x1515);
    WriteRegister16(hw.registers + kSccm, 0);
    ClearBits32(kCimr, hw.interruptBit);
    // No descriptor holds a buffer before the channel first starts.
    for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) ClearDescriptorBuffer(hw.receiveRing + i * kDescriptorBytes);
    for (std::uint32_t i = 0; i < kTransmitDescriptors; ++i) ClearDescriptorBuffer(hw.transmitRing + i * kDescriptorBytes);
    OrderInputOutput();
}

// Fills the channel's table of eight special characters. With handshake 1, one termination
// character 0x0D gives 0x4013, 0x4011, 0x000D and then five entries of 0x8000, which end the
// table.
void writeControlCharacters(BiosWord unit) {
    const UnitHardware& hw = hardwareOf(unit);
    const UartConfiguration& c = unitOf(unit).configuration;
    std::vector<std::uint16_t> table;
    // Bit 0x4000 keeps the character out of the data and reports it through kRccr, where
    // controlCharacter reads it. Termination characters lack the bit, so they stay in the buffer
    // they close. These two entries leave room for six terminations.
    if (c.handshake == 1) table = {0x4000 | kXoff, 0x4000 | kXon};
    for (std::uint8_t i = 0; i < c.terminationCount && table.size() < 8; ++i) table.push_back(c.terminations[i]);
    while (table.size() < 8) table.push_back(0x8000);
    for (std::uint32_t i = 0; i < 8; ++i) WriteRegister16(hw.parameters + kCharacter1 + 2 * i, table[i]);
}

void handshakePins(BiosWord unit) {
    const UnitHardware& hw = hardwareOf(unit);
    switch (unitOf(unit).configuration.handshake) {
        case 0:
        case 1:
            // Without hardware handshake the CTS pin is cut off from the channel, so an
            // unconnected pin can't hold up the transmitter.
            ClearBits16(kPcso, hw.ctsPin);
            break;
        // RTS becomes a plain output that starts low and is then moved by flowControl, while CTS
        // still gates the transmitter.
        case 2:
            SetBits32(kPbdir, hw.rtsPin);
            SetBits32(kPbpar, hw.rtsPin);
            ClearBits32(kPbodr, hw.rtsPin);
            ClearBits32(kPbpar, hw.rtsPin);
            ClearBits32(kPbdat, hw.rtsPin);
            ClearBits16(kPcdir, hw.ctsPin);
            SetBits16(kPcso, hw.ctsPin);
            break;
        // RTS is left to the channel itself, so flowControl has nothing to drive in this mode.
        default:
            SetBits32(kPbdir, hw.rtsPin);
            SetBits32(kPbpar, hw.rtsPin);
            ClearBits32(kPbodr, hw.rtsPin);
            ClearBits16(kPcdir, hw.ctsPin);
            SetBits16(kPcso, hw.ctsPin);
            break;
    }
}

// Applies the whole configuration to a channel that isn't running. It resets the descriptor
// pointers, so open and setConfiguration call it only before the unit is started.
void channelProgram(BiosWord unit) {
    const UnitHardware& hw = hardwareOf(unit);
    const UartConfiguration& c = unitOf(unit).configuration;
    WriteRegister32(hw.brgc, BaudRateGeneratorValue(c.speed));
    WriteRegister16(hw.parameters + kRbase, static_cast<std::uint16_t>(hw.receiveRing));
    WriteRegister16(hw.parameters + kTbase, static_cast<std::uint16_t>(hw.transmitRing));
    // Builds the mode from fixed parts: 8 data bits, one stop bit and no parity give 0xB000, and 7
    // data bits, even parity and two stop bits give 0xE01A. Any data size other than 7 is taken as
    // 8.
    std::uint16_t psmr = 0x8000;
    if (c.stopBits == 2) psmr |= 0x4000;
    psmr |= c.dataBits == 7 ? 0x2000 : 0x3000;
    if (c.parity == 'E') psmr |= 0x001A;
    if (c.parity == 'O') psmr |= 0x0010;
    handshakePins(unit);
    WriteRegister16(hw.registers + kPsmr, psmr);
    // Zero turns the idle timeout off, so a quiet line doesn't close a partly filled buffer. A
    // termination character or abortRead can still bring out such data.
    WriteRegister16(hw.parameters + kMaxIdl, 0);
    WriteRegister16(hw.parameters + kBrkcr, 1);
    for (const std::uint32_t counter : {kParec, kFrmec, kNosec, kBrkec, kUaddr1, kUaddr2, kToseq}) {
        WriteRegister16(hw.parameters + counter, 0);
    }
    writeControlCharacters(unit);
    WriteRegister16(hw.parameters + kRccm, 0xC0FF);
    // The command makes the channel start at both ring bases, so they are written above it. It is
    // the last step here, and its completion isn't waited for.
    IssueCpmCommand(0, hw.cpmChannel, false);
}

// Arms receive descriptor `position` with a buffer from the client; a
// descriptor the client gives no buffer for stays taken back (no E, no
// buffer) until a later interrupt or write finds one.
bool armReceive(BiosWord unit, std::uint32_t position) {
    SccUartUnit& u = unitOf(unit);
    std::uint8_t* buffer = u.callbacks.allocate(u.context, u.configuration.maximumReadLength);
    // The wrap bit survives from the old status, so the caller must have left it in place. Losing
    // it on the sixth descriptor would let the channel run on into the transmit ring.
    const std::uint16_t keep = DescriptorStatus(position) & kWrap;
    ArmDescriptor(position, buffer, u.configuration.maximumReadLength, 0);
    OrderInputOutput();
    SetDescriptorStatus(position, static_cast<std::uint16_t>(keep | kInterrupt | (buffer != nullptr ? kEmptyOrReady : 0)));
    return buffer != nullptr;
}

// Restarts continuous reception after the client ran out of buffers. Receive leaves
// `currentReceive` on the empty descriptor, so that is the one tried again. If there is still no
// buffer, nothing changes and a later call tries again.
void retryTakenBack(BiosWord unit) {
    SccUartUnit& u = unitOf(unit);
    if (u.started == 0 || u.continuous == 0 || DescriptorBuffer(u.currentReceive) != nullptr) return;
    if (armReceive(unit, u.currentReceive)) u.readPending = 1;
}

// Arms all six receive descriptors in both modes, so a client-paced client must supply buffers
// through allocate too. The driver's positions go back to the ring starts, where the command in
// channelProgram has put the channel's own.
BiosWord channelStart(BiosWord unit) {
    SccUartUnit& u = unitOf(unit);
    const UnitHardware& hw = hardwareOf(unit);
    for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) {
        const std::uint32_t position = hw.receiveRing + i * kDescriptorBytes;
        SetDescriptorStatus(position, i + 1 == kReceiveDescriptors ? kWrap : 0);
        armReceive(unit, position);
    }
    for (std::uint32_t i = 0; i < kTransmitDescriptors; ++i) {
        const std::uint32_t position = hw.transmitRing + i * kDescriptorBytes;
        SetDescriptorStatus(position, static_cast<std::uint16_t>(kInterrupt | (i + 1 == kTransmitDescriptors ? kWrap : 0)));
        ClearDescriptorBuffer(position);
    }
    u.currentReceive = u.receiveBase;
    u.transmit.fillPosition = u.transmit.donePosition = u.transmit.transmitBase;
    // Clears events left from before the start, as a one written to an event bit resets it. It
    // comes before the enable so that no new event is lost.
    WriteRegister16(hw.registers + kScce, 0x1BEF);
    SetBits32(kCimr, hw.interruptBit);
    // The channel begins to use the rings here, so every descriptor must be complete by now.
    SetBits32(hw.registers + kGsmrL, kEnableReceive | kEnableTransmit);
    if (u.polled != 0) {
        ClearBits32(kCimr, hw.interruptBit);
    } else {
        SetBits32(kCimr, hw.interruptBit);
    }
    return Result::done;
}

// Gives back every receive buffer the descriptors hold, once.
void channelStop(BiosWord unit) {
    SccUartUnit& u = unitOf(unit);
    const UnitHardware& hw = hardwareOf(unit);
    // Events are masked and the channel is switched off before any buffer is taken, so neither the
    // interrupt nor the processor is still using the ring.
    WriteRegister16(hw.registers + kSccm, 0);
    ClearBits32(hw.registers + kGsmrL, kEnableReceive | kEnableTransmit);
    ClearBits32(kCimr, hw.interruptBit);
    OrderInputOutput();
    for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) {
        const std::uint32_t position = hw.receiveRing + i * kDescriptorBytes;
        std::uint8_t* buffer = DescriptorBuffer(position);
        ClearDescriptorBuffer(position);
        if (buffer != nullptr) u.callbacks.release(u.context, buffer);
    }
    // In continuous mode `readBuffer` is the spare that start obtained, so it goes back as well.
    // In client-paced mode it is the client's own read buffer and must not be released.
    if (u.continuous != 0 && u.readBuffer != nullptr) u.callbacks.release(u.context, u.readBuffer);
    u.readBuffer = nullptr;
}

// Delivers filled buffers in ring order until the channel still owns the next one or it has no
// buffer. The two modes differ after the callback: continuous mode gives the buffer away,
// client-paced mode arms the same one again.
void receive(BiosWord unit) {
    SccUartUnit& u = unitOf(unit);
    const UnitHardware& hw = hardwareOf(unit);
    retryTakenBack(unit);
    for (;;) {
        const std::uint32_t position = u.currentReceive;
        const std::uint16_t status = DescriptorStatus(position);
        std::uint8_t* buffer = DescriptorBuffer(position);
        if ((status & kEmptyOrReady) != 0 || buffer == nullptr) return;
        const std::uint16_t length = DescriptorLength(position);
        // Cleared before the callback so that a client-paced client can issue its next read from
        // inside receiveDone without being answered busy.
        u.readPending = 0;
        // The error is reported first and the data is still delivered after it. A break on its own
        // isn't reported here, because SccUartInterrupt reports it from its own event bit.
        if ((status & (kFraming | kParity | kOverrun)) != 0) {
            BiosWord code = kLineStatus;
            if ((status & kBreak) != 0) code |= 8;
            if ((status & kFraming) != 0) code |= 2;
            if ((status & kParity) != 0) code |= 1;
            if ((status & kOverrun) != 0) code |= 4;
            u.callbacks.event(u.context, code);
        }
        ++u.handledReceiveDescriptors;
        u.receivedBytes += length;
        ++u.deliveredBuffers;
        // Masks the events until the next read asks for them. It must come before the callback: a
        // read made there turns them on again, and masking afterwards would undo that.
        if (u.continuous == 0 && u.polled == 0) ClearBits16(hw.registers + kSccm, kReceiveEvents);
        const BiosWord refused = u.refusedReads;
        u.refusedReads = 0;
        // In client-paced mode the buffer stays with the driver and is armed again below, so the
        // client must copy the data before it returns.
        u.callbacks.receiveDone(u.context, buffer, length, refused);
        if (u.continuous != 0) {
            // Just the wrap bit is kept, which armReceive then carries into the new status.
            SetDescriptorStatus(position, static_cast<std::uint16_t>(status & kWrap));
            if (!armReceive(unit, position)) {
                // Reception pauses here with `currentReceive` unmoved. The client is told through
                // the event, and retryTakenBack takes over from the same descriptor.
                ClearDescriptorBuffer(position);
                u.callbacks.event(u.context, ose::bios::kNoReceiveBuffer);
                return;
            }
            u.readPending = 1;
        } else {
            SetDescriptorLength(position, 0);
            // The old error bits are removed before the descriptor goes back to the channel, so
            // they can't be mistaken for errors of the next buffer.
            SetDescriptorStatus(position,
                                static_cast<std::uint16_t>((status & ~(kBreak | kFraming | kParity | kOverrun)) | kEmptyOrReady));
        }
        u.currentReceive = NextDescriptor(position, u.receiveBase);
    }
}

void transmitDone(BiosWord unit) {
    SccUartUnit& u = unitOf(unit);
    CompleteTransmissions(u.transmit, u.callbacks, u.context);
}

// Obeys the peer's XOFF and XON by pausing and resuming the transmitter. The other handshake
// settings don't use these characters, so the event is ignored for them.
void controlCharacter(BiosWord unit) {
    const UnitHardware& hw = hardwareOf(unit);
    if (unitOf(unit).configuration.handshake != 1) return;
    const auto character = static_cast<std::uint8_t>(ReadRegister16(hw.parameters + kRccr));
    if (character == kXoff) SetBits16(hw.registers + kPsmr, kFreeze);
    if (character == kXon) ClearBits16(hw.registers + kPsmr, kFreeze);
}

BiosWord deviceAttributes(AttributeEntry* list) { return AnswerDeviceAttributes(list, {2, kSccUartDeviceName}); }

BiosWord unitAttributes(BiosWord unit, AttributeEntry* list) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    return AnswerUnitAttributes(list, {ose::bios::kContinuousMode, unitOf(unit).open != 0, kLongest});
}

BiosWord open(BiosWord unit, BiosWord mode, BiosWord context, const ose::bios::DriverCallbacks* callbacks,
              ose::bios::InterruptProcessDescriptor* descriptor) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    if (mode != ose::bios::kClientPacedMode && mode != ose::bios::kContinuousMode) return Result::modeNotOffered;
    SccUartUnit& u = unitOf(unit);
    if (u.open != 0) return Result::unitOpen;
    const UnitHardware& hw = hardwareOf(unit);
    // Everything from an earlier open is dropped, including the configuration, so a client must
    // set its choices again after each open.
    u = SccUartUnit{};
    u.open = 1;
    // Leaving out the descriptor selects polling. The interruptMode tag can still change the
    // choice before start.
    u.polled = descriptor == nullptr ? 1 : 0;
    u.continuous = mode == ose::bios::kContinuousMode ? 1 : 0;
    channelInit(unit);
    u.configuration = kUartDefaults;
    u.receiveBase = u.currentReceive = hw.receiveRing;
    u.transmit.transmitBase = u.transmit.fillPosition = u.transmit.donePosition = hw.transmitRing;
    u.context = context;
    u.callbacks = *callbacks;
    if (descriptor != nullptr) {
        descriptor->count = 1;
        // The handler captures the unit number, which lets one interrupt routine serve both
        // vectors.
        descriptor->processes[0] = {[unit] { SccUartInterrupt(unit); }, 3, 1000, hw.vector};
    }
    // Comes last because it reads the configuration stored above. After it, a client that is
    // content with the defaults can start at once.
    channelProgram(unit);
    return Result::done;
}

BiosWord start(BiosWord unit) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    SccUartUnit& u = unitOf(unit);
    if (u.open == 0) return Result::unitNotOpen;
    if (u.started != 0) return Result::unitStarted;
    const UnitHardware& hw = hardwareOf(unit);
    u.started = 1;
    // The channel closes a buffer at this length, and armReceive asks for buffers of the same
    // length, so the two must stay in step. It is set here because the configuration is fixed from
    // now on.
    WriteRegister16(hw.parameters + kMrblr, static_cast<std::uint16_t>(u.configuration.maximumReadLength));
    if (u.continuous != 0) {
        u.refusedReads = 0;
        u.readLength = u.configuration.maximumReadLength;
        // This spare isn't put into the ring. abortRead gives it to the descriptor whose data it
        // delivers, or hands it back empty.
        u.readBuffer = u.callbacks.allocate(u.context, u.configuration.maximumReadLength);
        if (u.readBuffer == nullptr) return Result::noBuffer;
        u.readPending = 1;
        // In client-paced mode the events stay masked until the first read asks for data.
        if (u.polled == 0) SetBits16(hw.registers + kSccm, kReceiveEvents);
    }
    return channelStart(unit);
}

BiosWord abortWrite(BiosWord unit);
BiosWord abortRead(BiosWord unit);

// With interrupts in use, pending writes and the pending read are first returned through their
// callbacks, which needs the unit to be still started. channelStop then releases what remains.
// abortRead clears the spare when it uses it, so the spare isn't given back twice.
BiosWord close(BiosWord unit) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    SccUartUnit& u = unitOf(unit);
    if (u.open == 0) return Result::unitNotOpen;
    if (u.started != 0) {
        if (u.polled == 0) {
            abortWrite(unit);
            abortRead(unit);
        }
        channelStop(unit);
    }
    u.open = u.started = 0;
    return Result::done;
}

BiosWord getConfiguration(BiosWord unit, AttributeEntry* list) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    const SccUartUnit& u = unitOf(unit);
    if (u.open == 0) return Result::unitNotOpen;
    return AnswerUartConfiguration(list, u.configuration, u.polled != 0, true);
}

BiosWord setConfiguration(BiosWord unit, AttributeEntry* list) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    SccUartUnit& u = unitOf(unit);
    if (u.open == 0) return Result::unitNotOpen;
    if (u.started != 0) return Result::unitStarted;
    // The line settings are collected in a copy, so a refused entry leaves the stored
    // configuration and the channel as they were. The interrupt mode is the exception: it goes
    // straight into the record.
    UartConfiguration copy = u.configuration;
    bool firstTermination = true;
    const BiosWord answer = WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        if (entry.tag != Tag::interruptMode) return CheckUartEntry(copy, firstTermination, entry);
        if (entry.value <= 1) u.polled = entry.value == 0 ? 1 : 0;
        return Result::done;
    });
    if (answer != Result::done) return answer;
    u.configuration = copy;
    channelProgram(unit);
    return Result::done;
}

BiosWord write(BiosWord unit, std::uint8_t* buffer, std::uint32_t* length) {
    if (const BiosWord refused = checkStarted(unit); refused != Result::done) return refused;
    SccUartUnit& u = unitOf(unit);
    if (*length == 0 || *length > u.configuration.maximumWriteLength) return Result::badLength;
    // A write is also a chance to find a buffer for stalled reception, because with no buffer
    // armed a receive interrupt may not come.
    retryTakenBack(unit);
    if (const BiosWord queued = QueueTransmit(u.transmit, buffer, *length); queued != Result::done) return queued;
    // The transmit event is enabled after the buffer is queued, so the interrupt finds it in the
    // ring.
    if (u.polled == 0) SetBits16(hardwareOf(unit).registers + kSccm, kEventTx);
    return Result::done;
}

// Asks for one delivery in client-paced mode; in continuous mode data comes unasked and read isn't
// offered. The data arrives later through receiveDone, in the driver's buffer.
BiosWord read(BiosWord unit, std::uint8_t* buffer, std::uint32_t* length) {
    if (!inRange(unit)) return Result::unitOutOfRange;
    SccUartUnit& u = unitOf(unit);
    if (u.open == 0) return Result::unitNotOpen;
    if (u.continuous != 0) return Result::notOffered;
    if (u.started == 0) return Result::unitNotStarted;
    if (*length == 0 || *length > u.configuration.maximumReadLength) return Result::badLength;
    // The check and the setting of `readPending` must not be split by the interrupt, which clears
    // the same flag.
    modules::ExternalInterruptsOff masked;
    if (u.readPending != 0) {
        // One read can wait at a time. The number refused is passed on with the next receiveDone,
        // so the client knows that it may ask again.
        ++u.refusedReads;
        return Result::busy;
    }
    u.readPending = 1;
    u.readLength = *length;
    u.readBuffer = buffer;
    // Event bits are recorded even while masked, so data that came in before this read raises the
    // interrupt straight away.
    if (u.polled == 0) SetBits16(hardwareOf(unit).registers + kSccm, kReceiveEvents);
    return Result::done;
}

BiosWord poll(BiosWord unit) {
    if (const BiosWord refused = checkStarted(unit); refused != Result::done) return refused;
    if ((ReadRegister16(hardwareOf(unit).registers + kScce) & (kEventRx | kEventTx)) != 0) SccUartInterrupt(unit);
    return Result::done;
}

// Every buffer the transmit ring holds is handed back, in ring order from
// the done position, each once: those the channel sent as sent, the others
// unsent; both positions then stand where the channel goes on.
BiosWord abortWrite(BiosWord unit) {
    if (const BiosWord refused = checkStarted(unit); refused != Result::done) return refused;
    SccUartUnit& u = unitOf(unit);
    const UnitHardware& hw = hardwareOf(unit);
    struct Taken {
        std::uint8_t* buffer;
        std::uint16_t length;
    };
    std::vector<Taken> taken;
    {
        modules::ExternalInterruptsOff masked;
        // An empty ring needs no stop and no callback, so the transmitter is left running.
        if (DescriptorBuffer(u.transmit.donePosition) == nullptr) return Result::done;
        if (u.polled == 0) ClearBits16(hw.registers + kSccm, kEventTx);
        // Transmission is stopped by command and then switched off, so that the channel no longer
        // uses the descriptors changed below.
        IssueCpmCommand(4, hw.cpmChannel);
        ClearBits32(hw.registers + kGsmrL, kEnableTransmit);
        // Starting at the oldest entry keeps the order of the writes. For unit 1 with
        // `donePosition` at 0x680, the walk goes 0x680, 0x688, 0x670, 0x678.
        std::uint32_t position = u.transmit.donePosition;
        for (std::uint32_t i = 0; i < kTransmitDescriptors; ++i) {
            SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) & ~kEmptyOrReady));
            if (std::uint8_t* buffer = DescriptorBuffer(position)) {
                taken.push_back({buffer, DescriptorLength(position)});
                ClearDescriptorBuffer(position);
            }
            position = NextDescriptor(position, u.transmit.transmitBase);
        }
        // The ring is now empty, so both positions and the channel's own pointer meet at the next
        // slot to fill. If kTbptr stayed behind, the channel would wait at a descriptor that no
        // write is going to fill next.
        u.transmit.donePosition = u.transmit.fillPosition;
        WriteRegister16(hw.registers + kScce, kEventTx);
        WriteRegister16(hw.parameters + kTbptr, static_cast<std::uint16_t>(u.transmit.fillPosition));
        IssueCpmCommand(6, hw.cpmChannel);
    }
    for (const Taken& each : taken) {
        // The first callback carries the refused count, and the following ones carry 0 unless more
        // writes were refused in between.
        const BiosWord refused = u.transmit.refusedWrites;
        u.transmit.refusedWrites = 0;
        u.callbacks.transmitDone(u.context, each.buffer, each.length, refused);
    }
    // The transmitter comes back on after the callbacks, so writes queued from inside them go out
    // from here.
    SetBits32(hw.registers + kGsmrL, kEnableTransmit);
    return Result::done;
}

// The client gets the bytes the channel had gathered: in continuous mode
// the current descriptor's buffer (the spare got at start takes its place),
// in client-paced mode the driver's buffer to copy from.
BiosWord abortRead(BiosWord unit) {
    if (const BiosWord refused = checkStarted(unit); refused != Result::done) return refused;
    SccUartUnit& u = unitOf(unit);
    if (u.polled != 0) return Result::notOffered;
    const UnitHardware& hw = hardwareOf(unit);
    std::uint8_t* delivered = nullptr;
    std::uint16_t length = 0;
    {
        modules::ExternalInterruptsOff masked;
        // With no read pending there is nothing to return, so the receiver isn't disturbed and no
        // callback is made.
        if (u.readPending == 0) return Result::done;
        u.readPending = 0;
        ClearBits16(hw.registers + kSccm, kReceiveEvents);
        ClearBits32(hw.registers + kGsmrL, kEnableReceive);
        // The command closes the buffer in progress, which puts the number of bytes gathered so
        // far into its descriptor. The length read below depends on it.
        IssueCpmCommand(7, hw.cpmChannel);
        for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) {
            const std::uint32_t position = hw.receiveRing + i * kDescriptorBytes;
            SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) & ~kEmptyOrReady));
        }
        WriteRegister16(hw.registers + kScce, kEventRx);
        length = DescriptorLength(u.currentReceive);
        delivered = DescriptorBuffer(u.currentReceive);
        if (u.continuous != 0) {
            // If 5 bytes had arrived, the client gets that buffer with length 5 and the spare
            // takes its place in the ring. If none had, the spare itself is delivered with length
            // 0 and the ring keeps its buffer.
            if (length > 0 && delivered != nullptr && u.readBuffer != nullptr) {
                ArmDescriptor(u.currentReceive, u.readBuffer, u.configuration.maximumReadLength, 0);
            } else {
                delivered = u.readBuffer;
                length = 0;
            }
            // The spare has now gone to the ring or to the client, so the record forgets it and
            // channelStop can't release it a second time.
            u.readBuffer = nullptr;
        }
    }
    const BiosWord refused = u.refusedReads;
    u.refusedReads = 0;
    if (delivered != nullptr) u.callbacks.receiveDone(u.context, delivered, length, refused);
    SetBits32(hw.registers + kGsmrL, kEnableReceive);
    return Result::done;
}

// Holds off or releases the peer: a non-zero value means stop. Handshake 1 sends a character and 2
// moves the RTS pin, while the other settings answer done without doing anything.
BiosWord flowControl(BiosWord unit, AttributeEntry* list) {
    if (const BiosWord refused = checkStarted(unit); refused != Result::done) return refused;
    const UnitHardware& hw = hardwareOf(unit);
    const std::uint32_t handshake = unitOf(unit).configuration.handshake;
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        if (entry.tag != Tag::handshake) return Result::unrecognisedTag;
        if (handshake == 1) {
            const std::uint8_t character = entry.value != 0 ? kXoff : kXon;
            // A stop request writes 0x2013. If that character is still waiting, a second stop
            // request has nothing to add and is answered done, while a release has to wait and is
            // answered busy.
            const std::uint16_t waiting = ReadRegister16(hw.parameters + kToseq);
            if ((waiting & kRequestToSend) == 0) {
                WriteRegister16(hw.parameters + kToseq, static_cast<std::uint16_t>(kRequestToSend | character));
            } else if ((waiting & 0xFF) != character) {
                return Result::busy;
            }
        } else if (handshake == 2) {
            if (entry.value != 0) {
                SetBits32(kPbdat, hw.rtsPin);
            } else {
                ClearBits32(kPbdat, hw.rtsPin);
            }
        }
        return Result::done;
    });
}

const DriverFunctionTable kTable{deviceAttributes, unitAttributes, open,  start, close,    getConfiguration,
                                 setConfiguration, write,          read,  poll,  abortWrite, abortRead,
                                 "QUICC/SCC/UART"};

}  // namespace

std::int32_t SccUartReset() {
    units = {};
    return 0;
}

BiosWord SccUartBiosEntry(BiosWord request, const ose::BiosArguments& words) {
    if (request == ose::bios::Request::initialise) return static_cast<BiosWord>(SccUartReset());
    // Flow control has no slot in the function table, so it is picked out here, with the unit in
    // the first word and the list's address in the second.
    if (request == ose::bios::Request::flowControl) return flowControl(words[0], reinterpret_cast<AttributeEntry*>(words[1]));
    return ServeDriverRequest(kTable, request, words);
}

const DriverFunctionTable* SccUartGetDriverTable() { return &kTable; }

// Each event bit is cleared before its handler runs, so that anything arriving in the meantime
// sets it again and isn't lost. Receive comes first, then transmit, the control character and the
// break.
void SccUartInterrupt(BiosWord unit) {
    if (!inRange(unit)) return;
    const UnitHardware& hw = hardwareOf(unit);
    const std::uint16_t events = ReadRegister16(hw.registers + kScce);
    if ((events & kEventRx) != 0) {
        WriteRegister16(hw.registers + kScce, kEventRx);
        receive(unit);
    }
    if ((events & kEventTx) != 0) {
        WriteRegister16(hw.registers + kScce, kEventTx);
        transmitDone(unit);
    }
    if ((events & kEventCcr) != 0) {
        WriteRegister16(hw.registers + kScce, kEventCcr);
        controlCharacter(unit);
    }
    if ((events & kEventBreak) != 0) {
        WriteRegister16(hw.registers + kScce, kEventBreak);
        const SccUartUnit& u = unitOf(unit);
        // A break is reported as 0x10008, the same form that receive uses for line errors.
        u.callbacks.event(u.context, kLineStatus | 8);
    }
    WriteRegister32(kCisr, hw.interruptBit);
}

// The unit must be 1 or 2, as the number is used as an index without a check.
const SccUartUnit& SccUartUnitRecord(BiosWord unit) { return unitOf(unit); }

}  // namespace links::channel
