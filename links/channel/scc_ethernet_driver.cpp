/*
 * Runs one SCC as an Ethernet port over two descriptor rings in dual-port RAM, with `record`
 * holding the client's callbacks, the configuration and the ring positions. The client opens the
 * unit, registers its frame types, starts it and then writes frames. Start fills the receive ring
 * from the client's allocate callback, and close hands back what the rings still hold. While the
 * unit runs, SccEthernetInterrupt, called directly or through poll, passes finished frames to
 * transmitDone and receiveDone. A non-zero buffer address marks a descriptor as holding a buffer,
 * and the status word's top bit gives it to the processor.
 */
#include "links/channel/scc_ethernet_driver.h"

#include <algorithm>
#include <vector>

#include "modules/board/board_access.h"

namespace links::channel {
namespace {

namespace Result = ose::bios::DriverResult;

constexpr BiosWord kUnit = 1;
// Registers.
constexpr std::uint32_t kGsmrL = 0xA00, kGsmrH = 0xA04, kPsmr = 0xA08, kTodr = 0xA0C, kDsr = 0xA0E;
constexpr std::uint32_t kScce = 0xA10, kSccm = 0xA14;
constexpr std::uint32_t kPadir = 0x950, kPapar = 0x952, kPaodr = 0x954;
constexpr std::uint32_t kPcdir = 0x960, kPcpar = 0x962, kPcso = 0x964, kPcdat = 0x966;
constexpr std::uint32_t kPbdir = 0xAB8, kPbpar = 0xABC, kPbdat = 0xAC4;
constexpr std::uint32_t kSicr = 0xAEC, kCimr = 0x948, kCisr = 0x94C;
// Parameter RAM.
constexpr std::uint32_t kParameters = 0x3C00;
constexpr std::uint32_t kRbase = 0x00, kTbase = 0x02, kRfcrTfcr = 0x04, kMrblr = 0x06;
constexpr std::uint32_t kCPres = 0x30, kCMask = 0x34, kCrcec = 0x38, kAlec = 0x3C, kDisfc = 0x40, kPads = 0x44;
constexpr std::uint32_t kRetLim = 0x46, kMflr = 0x4A, kMinflr = 0x4C, kMaxd1 = 0x4E, kMaxd2 = 0x50;
constexpr std::uint32_t kGaddr1 = 0x58, kPaddr1 = 0x72, kPPer = 0x78, kIaddr1 = 0x94, kTaddr = 0x9E;
// Bits.
constexpr std::uint32_t kInterruptBit = 0x40000000;
constexpr std::uint16_t kEmpty = 0x8000, kWrap = 0x2000, kInterrupt = 0x1000, kTransmitCrc = 0x0400;
constexpr std::uint16_t kReady = 0x8000, kPad = 0x4000, kLast = 0x0800;
constexpr std::uint16_t kReceiveErrors = 0x0020 | 0x0010 | 0x0008 | 0x0004;
constexpr std::uint16_t kTransmitErrors = 0x0080 | 0x0040 | 0x0002;
constexpr std::uint16_t kEventTxe = 0x0010, kEventRxf = 0x0008, kEventBsy = 0x0004, kEventTxb = 0x0002, kEventRxb = 0x0001;
// The rings lie end to end: seven receive descriptors of 8 bytes take 0x780 to 0x7B7, and the four
// transmit descriptors follow from 0x7B8 to 0x7D7. Raising a descriptor count therefore means
// moving a ring as well.
constexpr std::uint32_t kReceiveRing = 0x780, kTransmitRing = 0x7B8;
constexpr std::uint32_t kReceiveDescriptors = 7, kTransmitDescriptors = 4, kDescriptorBytes = 8;
// A frame of 1518 bytes, its CRC included, fits in one buffer, so each good frame takes one
// descriptor and receive never has to join pieces.
constexpr std::uint32_t kBufferBytes = 1520;
constexpr std::uint32_t kShortestFrame = 60;
constexpr std::uint32_t kCpmChannel = 0;
constexpr std::uint32_t kInitRxAndTx = 0, kRestartTransmit = 6, kSetGroupAddress = 8;
constexpr std::uint32_t kCpcr = 0x9C0;
// Must not exceed the size of the record's `types` array, because setConfiguration checks the
// count against this constant before it stores a type.
constexpr std::size_t kMostTypes = 6;
constexpr BiosWord kVector = 126;

// Open resets the callbacks, the context, the frame types and the counters, but leaves the station
// address, the groups and the polled flag. Those last from one open to the next until
// SccEthernetInit clears them.
SccEthernetRecord record{};

std::uint16_t wordOf(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }

// Steps by the wrap bit in the descriptor itself, not by a count, so whoever rewrites a status
// word must keep that bit. On the receive ring 0x780 leads to 0x788, and the last descriptor,
// 0x7B0, leads back to 0x780.
std::uint32_t nextOf(std::uint32_t position, std::uint32_t base) {
    return (DescriptorStatus(position) & kWrap) != 0 ? base : position + kDescriptorBytes;
}

void setInterruptsAtController(bool on) {
    if (on) {
        SetBits32(kCimr, kInterruptBit);
    } else {
        ClearBits32(kCimr, kInterruptBit);
    }
}

// The controller takes an address with its last byte first: 02:00:00:12:34:56 is written as
// 0x5634, 0x1200 and 0x0002. Interrupts stay off so that the three words are written without a
// break.
void writeStationAddress() {
    const auto& a = record.stationAddress;
    modules::ExternalInterruptsOff masked;
    WriteRegister16(kParameters + kPaddr1, wordOf(a[5], a[4]));
    WriteRegister16(kParameters + kPaddr1 + 2, wordOf(a[3], a[2]));
    WriteRegister16(kParameters + kPaddr1 + 4, wordOf(a[1], a[0]));
}

// Adds one address to the group hash filter: the address goes into the kTaddr words and the
// command sets the matching bit in the four filter words at kGaddr1. Bits already set remain, so
// repeated calls build up the filter.
void setGroupAddress(const std::array<std::uint8_t, 6>& a) {
    modules::ExternalInterruptsOff masked;
    // An earlier command may still be reading kTaddr, so the words must not change until the busy
    // bit clears. IssueCpmCommand's own wait would come too late for that.
    while ((ReadRegister16(kCpcr) & 1) != 0) {
    }
    WriteRegister16(kParameters + kTaddr, wordOf(a[5], a[4]));
    WriteRegister16(kParameters + kTaddr + 2, wordOf(a[3], a[2]));
    WriteRegister16(kParameters + kTaddr + 4, wordOf(a[1], a[0]));
    IssueCpmCommand(kSetGroupAddress, kCpmChannel);
}

// Zero empties the group filter and 0xFFFF lets every group address through. The value goes to
// parameter RAM alone, so removeGroupAddress and the next start rebuild the filter from the
// record's groups.
void setAllGroupBits(std::uint16_t value) {
    for (std::uint32_t i = 0; i < 4; ++i) WriteRegister16(kParameters + kGaddr1 + 2 * i, value);
}

// Several addresses can share one hash bit, so a single bit can't be cleared without perhaps
// losing another group. The filter is emptied instead and built again from the addresses that
// remain. An address that isn't in the record still causes the rebuild.
void removeGroupAddress(const std::array<std::uint8_t, 6>& a) {
    const auto found = std::find(record.groups.begin(), record.groups.end(), a);
    // A zero first byte can mark a free slot because a group address has the lowest bit of its
    // first byte set.
    if (found != record.groups.end()) (*found)[0] = 0;
    setAllGroupBits(0);
    for (const auto& group : record.groups) {
        if (group[0] != 0) setGroupAddress(group);
    }
}

void channelPins() {
    // Just the low byte of kSicr is replaced, since the other bytes route the other channels.
    WriteRegister32(kSicr, (ReadRegister32(kSicr) & ~0xFFu) | 0x26u);
    SetBits16(kPapar, 0x0003);
    ClearBits16(kPadir, 0x0003);
    ClearBits16(kPaodr, 0x0002);
    SetBits16(kPapar, 0x0500);
    ClearBits16(kPadir, 0x0500);
    ClearBits16(kPcpar, 0x0030);
    ClearBits16(kPcdir, 0x0030);
    SetBits16(kPcso, 0x0030);
    SetBits32(kPbpar, 0x1000);
    SetBits32(kPbdir, 0x1000);
    SetBits32(kPbdir, 0x00030000);
    ClearBits32(kPbpar, 0x00030000);
    SetBits32(kPbdat, 0x00010000);
    ClearBits32(kPbdat, 0x00020000);
    ClearBits16(kPcpar, 0x0008);
    SetBits16(kPcdir, 0x0008);
    SetBits16(kPcdat, 0x0008);
}

void parameterRam() {
    WriteRegister16(kParameters + kRbase, kReceiveRing);
    WriteRegister16(kParameters + kTbase, kTransmitRing);
    OrderInputOutput();
    // The command loads the channel's working descriptor pointers from the two ring bases, so they
    // must be written first. It also resets other parameters, which is why the rest of the table
    // is filled in after it.
    IssueCpmCommand(kInitRxAndTx, kCpmChannel);
    WriteRegister16(kParameters + kRfcrTfcr, 0x1818);
    WriteRegister16(kParameters + kMrblr, kBufferBytes);
    WriteRegister32(kParameters + kCPres, 0xFFFFFFFF);
    WriteRegister32(kParameters + kCMask, 0xDEBB20E3);
    for (const std::uint32_t counter : {kCrcec, kAlec, kDisfc}) WriteRegister32(kParameters + counter, 0);
    WriteRegister16(kParameters + kPads, 0x8888);
    WriteRegister16(kParameters + kRetLim, 15);
    // 1518 is the longest frame a client may write, 1514 bytes, plus the 4 bytes of CRC. It also
    // stays below kBufferBytes, so a frame can't run past its buffer.
    WriteRegister16(kParameters + kMflr, 1518);
    WriteRegister16(kParameters + kMinflr, 64);
    WriteRegister16(kParameters + kMaxd1, 1518);
    WriteRegister16(kParameters + kMaxd2, 1518);
    setAllGroupBits(0);
    // Groups added before the start, or during an earlier open, are put back here from the record,
    // because the filter words were just cleared.
    for (const auto& group : record.groups) {
        if (group[0] != 0) setGroupAddress(group);
    }
    writeStationAddress();
    WriteRegister16(kParameters + kPPer, 0);
    for (std::uint32_t i = 0; i < 4; ++i) WriteRegister16(kParameters + kIaddr1 + 2 * i, 0);
    // kTaddr is cleared last because setGroupAddress above uses it as its working area.
    for (std::uint32_t i = 0; i < 3; ++i) WriteRegister16(kParameters + kTaddr + 2 * i, 0);
}

// A descriptor is given to the CPM only with a buffer: one the client
// gives none for keeps its old buffer (its frame is dropped) or, at start,
// stays taken back.
void armReceive(std::uint32_t position, std::uint8_t* buffer) {
    // The wrap bit is read from the old status, so callers must have it right before the call:
    // rings writes it first, and receive keeps it when it clears the other bits.
    const std::uint16_t wrap = DescriptorStatus(position) & kWrap;
    ArmDescriptor(position, buffer, kBufferBytes, 0);
    // The processor may take the descriptor as soon as it sees kEmpty, so the address and length
    // must have reached memory before the status is written.
    OrderInputOutput();
    SetDescriptorStatus(position, static_cast<std::uint16_t>(wrap | kInterrupt | (buffer != nullptr ? kEmpty : 0)));
}

void rings() {
    for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) {
        const std::uint32_t position = kReceiveRing + i * kDescriptorBytes;
        // The last descriptor alone gets the wrap bit, and it must be there before armReceive,
        // which carries it over.
        SetDescriptorStatus(position, i + 1 == kReceiveDescriptors ? kWrap : 0);
        armReceive(position, record.callbacks.allocate(record.context, kBufferBytes));
    }
    for (std::uint32_t i = 0; i < kTransmitDescriptors; ++i) {
        const std::uint32_t position = kTransmitRing + i * kDescriptorBytes;
        // The CRC and wrap bits are set once here. Write adds its own bits to them and
        // transmitDone preserves them, so they last as long as the ring does.
        SetDescriptorStatus(position, static_cast<std::uint16_t>(kTransmitCrc | (i + 1 == kTransmitDescriptors ? kWrap : 0)));
        ClearDescriptorBuffer(position);
    }
    record.currentReceive = kReceiveRing;
    record.fillPosition = record.donePosition = kTransmitRing;
}

// Builds everything with the receiver and transmitter off and the interrupt masked at the
// controller. The caller, start, decides afterwards whether to unmask it.
void channelStart() {
    ClearBits32(kCimr, kInterruptBit);
    channelPins();
    parameterRam();
    rings();
    // An event bit is cleared by writing a one to it, so this drops whatever was left from earlier
    // use before the events are enabled.
    WriteRegister16(kScce, 0xFFFF);
    WriteRegister16(kSccm, kEventTxe | kEventRxf | kEventBsy | kEventTxb | kEventRxb);
    WriteRegister32(kGsmrH, 0);
    WriteRegister32(kGsmrL, 0x1088000C);
    WriteRegister16(kDsr, 0xD555);
    // Bit 0x0200 is the promiscuous setting, which setConfiguration writes straight to this
    // register. It is carried over so that a choice made before the start holds.
    WriteRegister16(kPsmr, static_cast<std::uint16_t>(0x080A | (ReadRegister16(kPsmr) & 0x0200)));
    SetBits32(kPbpar, 0x1000);
    SetBits32(kPbdir, 0x1000);
    // The same value as before plus 0x30, the receive and transmit enables. It comes last because
    // the channel begins to use the rings and the parameters at once.
    WriteRegister32(kGsmrL, 0x1088003C);
}

// Stopping the channel at close keeps every callback from reaching a
// client that has closed the unit: the buffers it lent go back to it now.
void channelStop() {
    // The buffers are gathered with interrupts off and handed back once they are on again, so no
    // client code runs inside the masked section.
    std::vector<std::pair<std::uint8_t*, std::uint16_t>> unsent;
    std::vector<std::uint8_t*> receiveBuffers;
    {
        modules::ExternalInterruptsOff masked;
        // The channel is switched off before its descriptors are touched, so the processor can't
        // fill or send a buffer that is about to be returned.
        ClearBits32(kGsmrL, 0x30);
        WriteRegister16(kSccm, 0);
        ClearBits32(kCimr, kInterruptBit);
        for (std::uint32_t i = 0; i < kTransmitDescriptors; ++i) {
            const std::uint32_t position = kTransmitRing + i * kDescriptorBytes;
            // Takes frames still waiting and frames already sent but not yet reported. Clearing
            // the address with interrupts off means that none of them can be reported twice.
            if (std::uint8_t* frame = DescriptorBuffer(position)) unsent.emplace_back(frame, DescriptorLength(position));
            ClearDescriptorBuffer(position);
            SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) & ~kReady));
        }
        for (std::uint32_t i = 0; i < kReceiveDescriptors; ++i) {
            const std::uint32_t position = kReceiveRing + i * kDescriptorBytes;
            if (std::uint8_t* buffer = DescriptorBuffer(position)) receiveBuffers.push_back(buffer);
            ClearDescriptorBuffer(position);
            SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) & ~kEmpty));
        }
    }
    for (const auto& [frame, length] : unsent) {
        static_cast<void>(length);
        record.callbacks.transmitDone(record.context, frame, 0, 0);
    }
    for (std::uint8_t* buffer : receiveBuffers) record.callbacks.release(record.context, buffer);
}

// Walks from the oldest queued frame and stops at the first one the processor still owns, or at a
// descriptor with no frame. One event can therefore settle several frames, and an event with
// nothing left to settle does no harm.
void transmitDone() {
    for (;;) {
        const std::uint32_t position = record.donePosition;
        const std::uint16_t status = DescriptorStatus(position);
        std::uint8_t* frame = DescriptorBuffer(position);
        if ((status & kReady) != 0 || frame == nullptr) return;
        // Clearing the address frees the slot, since write looks only at the address to see
        // whether the ring is full. It comes before the callback so that the client can write
        // again from there.
        ClearDescriptorBuffer(position);
        // After one of these errors the transmitter stands still until it is told to restart, so
        // without the command the frames behind this one would stay in the ring.
        if ((status & kTransmitErrors) != 0) {
            SetDescriptorStatus(position, status & 0x7C00);
            IssueCpmCommand(kRestartTransmit, kCpmChannel);
        }
        // 0x7C00 keeps the wrap, CRC and other control bits and drops the result bits: 0x7C80
        // becomes 0x7C00. Losing the wrap bit would send nextOf past the end of the ring.
        SetDescriptorStatus(position, DescriptorStatus(position) & 0x7C00);
        record.donePosition = nextOf(position, kTransmitRing);
        // The count is taken and zeroed before the callback, so writes refused during the callback
        // are reported with the next frame.
        const BiosWord refused = record.refusedWrites;
        record.refusedWrites = 0;
        record.callbacks.transmitDone(record.context, frame, 0, refused);
    }
}

// The type is bytes 12 and 13 with the high byte first, so 08 06 is looked up as 0x0806. The
// caller must have checked for at least 14 bytes. With no types registered the answer is false and
// no frame is delivered.
bool typeRegistered(const std::uint8_t* frame) {
    const std::uint16_t type = wordOf(frame[12], frame[13]);
    return std::find(record.types.begin(), record.types.begin() + record.typeCount, type) !=
           record.types.begin() + record.typeCount;
}

// Takes filled descriptors in ring order until it meets one that the processor still owns or that
// has no buffer. Each one is armed again, either with a new buffer or with its old one when the
// frame is dropped.
void receive() {
    for (;;) {
        const std::uint32_t position = record.currentReceive;
        const std::uint16_t status = DescriptorStatus(position);
        std::uint8_t* frame = DescriptorBuffer(position);
        if ((status & kEmpty) != 0 || frame == nullptr) return;
        const std::uint16_t length = DescriptorLength(position);
        if ((status & kReceiveErrors) == 0 && length >= 14 && typeRegistered(frame)) {
            // The replacement is obtained before the frame is given away. If the client has none,
            // the frame is dropped and its buffer stays in the ring, so the ring doesn't lose
            // descriptors when memory runs short.
            std::uint8_t* fresh = record.callbacks.allocate(record.context, kBufferBytes);
            if (fresh != nullptr) {
                // The descriptor's length counts the 4 CRC bytes, which the client doesn't get: 64
                // becomes 60. From here the buffer belongs to the client.
                record.callbacks.receiveDone(record.context, frame, static_cast<BiosWord>(length - 4), 0);
                frame = fresh;
            }
        }
        SetDescriptorStatus(position, static_cast<std::uint16_t>(status & 0xFC00 & ~kEmpty));
        armReceive(position, frame);
        record.currentReceive = nextOf(position, kReceiveRing);
    }
}

BiosWord deviceAttributes(AttributeEntry* list) { return AnswerDeviceAttributes(list, {1, kSccEthernetDeviceName}); }

BiosWord unitAttributes(BiosWord unit, AttributeEntry* list) {
    if (unit != kUnit) return Result::unitOutOfRange;
    return AnswerUnitAttributes(list, {kEthernetMode, record.open != 0, kLongestEthernetFrame});
}

BiosWord open(BiosWord unit, BiosWord mode, BiosWord context, const ose::bios::DriverCallbacks* callbacks,
              ose::bios::InterruptProcessDescriptor* descriptor) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (mode != kEthernetMode) return Result::modeNotOffered;
    if (record.open != 0) return Result::unitOpen;
    // The descriptor is required even if the unit will be polled, because polling is chosen by the
    // interruptMode tag and not by leaving the descriptor out.
    if (descriptor == nullptr) return Result::notOffered;
    record.context = context;
    record.callbacks = *callbacks;
    descriptor->count = 1;
    descriptor->processes[0] = {SccEthernetInterrupt, 3, 512, kVector};
    // Frame types don't carry over from an earlier open, so the client must register them again to
    // receive anything.
    record.typeCount = 0;
    record.open = 1;
    record.started = 0;
    record.refusedWrites = 0;
    return Result::done;
}

BiosWord start(BiosWord unit) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (record.open == 0) return Result::unitNotOpen;
    if (record.started != 0) return Result::unitStarted;
    // Calls the client's allocate callback seven times, so the callbacks must be ready to work
    // before start is requested.
    channelStart();
    setInterruptsAtController(record.polled == 0);
    record.started = 1;
    return Result::done;
}

BiosWord close(BiosWord unit) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (record.open == 0) return Result::unitNotOpen;
    // The unit still counts as open while channelStop runs its callbacks, and no further callback
    // follows once it has returned.
    if (record.started != 0) channelStop();
    record.open = 0;
    record.started = 0;
    return Result::done;
}

BiosWord getConfiguration(BiosWord unit, AttributeEntry* list) {
    if (unit != kUnit) return Result::unitOutOfRange;
    // Successive frameType entries list successive types, and 0 fills the entries past the end:
    // with two types registered, three entries receive the first, the second and 0.
    std::size_t nextType = 0;
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        switch (entry.tag) {
            case EthernetTag::interruptMode: entry.value = record.polled != 0 ? 0 : 1; return Result::done;
            case EthernetTag::stationAddress:
                // For this tag the entry's value is the address of six bytes of client memory,
                // which are written directly.
                std::copy(record.stationAddress.begin(), record.stationAddress.end(), reinterpret_cast<std::uint8_t*>(entry.value));
                return Result::done;
            case EthernetTag::frameType:
                entry.value = nextType < record.typeCount ? record.types[nextType] : 0;
                ++nextType;
                return Result::done;
            default: return Result::unrecognisedTag;
        }
    });
}

std::array<std::uint8_t, 6> addressAt(BiosWord value) {
    std::array<std::uint8_t, 6> address{};
    std::copy_n(reinterpret_cast<const std::uint8_t*>(value), 6, address.begin());
    return address;
}

// Each entry takes effect as it is met, so a refused entry leaves the earlier ones applied. The
// unit needn't be open or started.
BiosWord setConfiguration(BiosWord unit, AttributeEntry* list) {
    if (unit != kUnit) return Result::unitOutOfRange;
    bool firstType = true;
    return WalkAttributes(list, [&](AttributeEntry& entry) -> BiosWord {
        switch (entry.tag) {
            case EthernetTag::interruptMode:
                record.polled = entry.value == 0 ? 1 : 0;
                // Before the start just the choice is kept, since the interrupt must stay masked
                // until the rings exist. Start then applies it.
                if (record.started != 0) setInterruptsAtController(entry.value != 0);
                return Result::done;
            case EthernetTag::stationAddress:
                record.stationAddress = addressAt(entry.value);
                writeStationAddress();
                return Result::done;
            case EthernetTag::frameType:
                // The first frameType entry of a list empties the old set and later ones append,
                // so one list replaces the whole set. A seventh type in the list is refused and
                // the first six stay registered.
                if (firstType) record.typeCount = 0;
                firstType = false;
                if (record.typeCount == kMostTypes) return Result::unrecognisedTag;
                record.types[record.typeCount++] = static_cast<std::uint16_t>(entry.value);
                return Result::done;
            case EthernetTag::addGroup: {
                const auto free = std::find_if(record.groups.begin(), record.groups.end(), [](const auto& g) { return g[0] == 0; });
                if (free == record.groups.end()) return Result::done;
                *free = addressAt(entry.value);
                setGroupAddress(*free);
                return Result::done;
            }
            case EthernetTag::removeGroup: removeGroupAddress(addressAt(entry.value)); return Result::done;
            case EthernetTag::everyGroup: setAllGroupBits(0xFFFF); return Result::done;
            case EthernetTag::noGroup: setAllGroupBits(0); return Result::done;
            case EthernetTag::promiscuous:
                if (entry.value != 0) {
                    SetBits16(kPsmr, 0x0200);
                } else {
                    ClearBits16(kPsmr, 0x0200);
                }
                return Result::done;
            default: return Result::unrecognisedTag;
        }
    });
}

// Writes are refused before the unit starts (the ring is not set up), above
// the longest frame and below a header. A frame shorter than 60 bytes goes
// out with length 60: its buffer must hold 60 bytes.
BiosWord write(BiosWord unit, std::uint8_t* frame, std::uint32_t* length) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (record.open == 0) return Result::unitNotOpen;
    if (record.started == 0) return Result::unitNotStarted;
    if (*length < 14 || *length > kLongestEthernetFrame) return Result::badLength;
    // Bytes 6 to 11 of the client's own buffer are overwritten with the source address, so the
    // client needn't fill them in.
    std::copy(record.stationAddress.begin(), record.stationAddress.end(), frame + 6);
    {
        modules::ExternalInterruptsOff masked;
        const std::uint32_t position = record.fillPosition;
        // The ring is full when the slot to fill still holds a frame. The refusal is counted, and
        // the next transmitDone callback tells the client that room has come free.
        if (DescriptorBuffer(position) != nullptr) {
            ++record.refusedWrites;
            return Result::busy;
        }
        // A 42-byte frame is sent as 60 bytes, and the 18 bytes after it are read from the buffer
        // as they stand.
        const std::uint32_t sent = std::max(*length, kShortestFrame);
        ArmDescriptor(position, frame, sent, static_cast<std::uint16_t>(sent));
        OrderInputOutput();
        // The bits are added to the CRC and wrap bits from rings, giving 0xDC00, or 0xFC00 for the
        // last descriptor. kReady passes ownership, hence the barrier before it.
        SetDescriptorStatus(position, static_cast<std::uint16_t>(DescriptorStatus(position) | kReady | kPad | kInterrupt | kLast));
        record.fillPosition = nextOf(position, kTransmitRing);
    }
    // Asks the processor to look at the ring now and not at its next regular poll.
    WriteRegister16(kTodr, 0x8000);
    return Result::done;
}

BiosWord notOffered(BiosWord, std::uint8_t*, std::uint32_t*) { return Result::notOffered; }
BiosWord notOfferedOnUnit(BiosWord) { return Result::notOffered; }

BiosWord poll(BiosWord unit) {
    if (unit != kUnit) return Result::unitOutOfRange;
    if (record.open == 0) return Result::unitNotOpen;
    if (record.started == 0) return Result::unitNotStarted;
    // Besides frame events it tests those that are merely acknowledged, so that they don't stay
    // pending in a polled unit.
    if ((ReadRegister16(kScce) & (kEventTxb | kEventTxe | kEventRxf | kEventBsy | kEventRxb)) != 0) SccEthernetInterrupt();
    return Result::done;
}

// The order of the entries is the calling protocol. The read slot and the two abort slots answer
// notOffered, as frames arrive through the callback alone.
const DriverFunctionTable kTable{deviceAttributes, unitAttributes, open,       start, close,           getConfiguration,
                                 setConfiguration, write,          notOffered, poll,  notOfferedOnUnit, notOfferedOnUnit,
                                 "QUICC/SCC/Ethernet"};

}  // namespace

std::int32_t SccEthernetInit() {
    ClearBits32(kCimr, kInterruptBit);
    record = SccEthernetRecord{};
    return 0;
}

BiosWord SccEthernetBiosEntry(BiosWord request, const ose::BiosArguments& words) {
    if (request == ose::bios::Request::initialise) return static_cast<BiosWord>(SccEthernetInit());
    return ServeDriverRequest(kTable, request, words);
}

const DriverFunctionTable* SccEthernetGetDriverTable() { return &kTable; }

// Each event is acknowledged before its ring is walked. One that arrives during the walk then sets
// its bit again and brings another call; acknowledging afterwards could wipe it out unseen.
void SccEthernetInterrupt() {
    const std::uint16_t events = ReadRegister16(kScce);
    // With no client open there are no callbacks to use, so the events are just cleared to let the
    // interrupt line drop.
    if (record.open == 0) {
        WriteRegister16(kScce, events);
        WriteRegister32(kCisr, kInterruptBit);
        return;
    }
    if ((events & (kEventTxb | kEventTxe)) != 0) {
        WriteRegister16(kScce, kEventTxb | kEventTxe);
        transmitDone();
    }
    if ((events & kEventRxf) != 0) {
        WriteRegister16(kScce, kEventRxf);
        receive();
    }
    if ((events & kEventBsy) != 0) WriteRegister16(kScce, kEventBsy);
    if ((events & kEventRxb) != 0) WriteRegister16(kScce, kEventRxb);
    // The in-service bit is cleared last, once the handlers are done. Leaving it set would hold
    // back further interrupts from this channel.
    WriteRegister32(kCisr, kInterruptBit);
}

const SccEthernetRecord& SccEthernetDriverRecord() { return record; }

}  // namespace links::channel
