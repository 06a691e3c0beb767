// The trace sender's value records (frequency scan, memory scan, fixed
// frequency), its kinds and scan state, and the transmission of every
// datagram.

#include "remote/udp_trace/udp_trace_sender.h"

#include <algorithm>
#include <cstring>

#include "platform/ose/ose_host.h"
#include "receiver/device/device.h"

namespace remote {

namespace {

// Gathers measured values into one record block per destination, and numbers and sends the
// datagrams of the whole trace sender, spectra, level lists and audio included. A value goes
// through putValue into the open record of each block listed in valueTargets_; PutChannel closes
// the record, and sendValues serialises the block into the destination's packet for transmit and
// sendDatagram. The operating mode and the scan state decide which kind is current, and
// rebuildValueBlock makes blocks to match. valueTargets_ holds raw pointers to those blocks, so
// whatever replaces a block or changes a port, a mask or the kind must run findValueTargets
// afterwards.
constexpr std::uint32_t kValueKinds = UdpTraceTag::fscan | UdpTraceTag::mscan | UdpTraceTag::cw;
constexpr std::uint32_t kLevelKinds = UdpTraceTag::fastLevel | UdpTraceTag::list;
constexpr std::uint32_t kValueOrLevelKinds = kValueKinds | kLevelKinds;
constexpr std::int16_t kScanStopped = 0;
constexpr std::int16_t kScanRunning = 2;
// The kind of each operating mode 0 to 5.
constexpr std::uint32_t kKindOfMode[] = {UdpTraceTag::cw,    UdpTraceTag::mscan,     UdpTraceTag::fscan,
                                         UdpTraceTag::dscan, UdpTraceTag::fastLevel, UdpTraceTag::list};

// The tag of a kind bit k: 100 k + 101.
std::uint16_t tagOf(std::uint32_t kind) {
    // Counts the shifts that bring the single set bit down to bit 0. For cw, 0x80, that is 7
    // shifts, giving 100 * 7 + 101 = 801; fscan, 0x01, needs none and gives 101.
    std::uint16_t index = 0;
    while (kind > 1) {
        kind >>= 1;
        ++index;
    }
    return static_cast<std::uint16_t>(100 * index + 101);
}

}  // namespace

CUdpTraceSender::CUdpTraceSender(receiver::CDevice* device) : device_(device), currentKind_(UdpTraceTag::cw) {
    for (std::size_t i = 0; i < kDestinations; ++i) table_.SetSequence(i, 1);
}

CUdpTraceSender::~CUdpTraceSender() {
    *alive_ = false;
    // alive_ is cleared before this, so a callback still registered for the system's end returns
    // before it touches the deleted sender.
    for (std::size_t i = 0; i < kDestinations; ++i) closeSocket(i);
}

void CUdpTraceSender::SetDemodulationName(std::int32_t demodulation, const receiver::ScpiEnumEntry& entry) {
    if (demodulation < 0 || demodulation >= static_cast<std::int32_t>(demodulationNames_.size())) return;
    std::array<char, 8>& name = demodulationNames_[static_cast<std::size_t>(demodulation)];
    // Clearing first pads a short name with zeros up to 8 bytes. A name of 8 or more characters
    // fills the array without a terminator, so readers must take a fixed 8 bytes, as
    // startAudioBlock does.
    name.fill(0);
    std::memcpy(name.data(), entry.name, std::min(std::strlen(entry.name), name.size()));
}

// ---- Kind and scan state ----

void CUdpTraceSender::SetOperatingMode(std::int32_t mode) {
    // A mode outside 0 to 5 leaves the kind as it was.
    if (mode < 0 || mode >= static_cast<std::int32_t>(std::size(kKindOfMode))) return;
    currentKind_ = kKindOfMode[mode];
    // The fixed frequency has no scan start to wait for, so its blocks are made here; the other
    // value and level kinds get theirs when SetScanState sees the scan start. The target list
    // depends on the kind and is refreshed in either case, even if rebuildAll found no destination
    // to rebuild.
    if (currentKind_ == UdpTraceTag::cw) rebuildAll();
    findValueTargets();
}

// Acts only on a direct change between stopped (0) and running (2); any other status is just
// stored. The comparisons need the previous state, so scanState_ is overwritten last.
void CUdpTraceSender::SetScanState(std::int32_t status) {
    if (status == kScanStopped && scanState_ == kScanRunning && currentKind_ == UdpTraceTag::list) {
        device_->StartRefreshTimer();
    }
    if (status == kScanRunning && scanState_ == kScanStopped) {
        if (currentKind_ == UdpTraceTag::list) device_->StopRefreshTimer();
        // A digital scan is neither a value nor a level kind: sendDscan builds its header anew for
        // each trace, and a rebuild would only remove the existing blocks.
        if (currentKind_ != UdpTraceTag::dscan) rebuildAll();
    }
    scanState_ = static_cast<std::int16_t>(status);
}

void CUdpTraceSender::OnFrequencyChange(std::uint32_t) {
    // The optional header of a cw block carries the frequency, so records taken at the old one are
    // sent under the old header before a new block is made.
    if (currentKind_ == UdpTraceTag::cw) flushAndRebuild();
}

void CUdpTraceSender::OnSettingChange(std::int32_t) { flushAndRebuild(); }

void CUdpTraceSender::FlushAll(std::uint32_t) {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        if (inUse(i)) sendValues(i);
    }
}

void CUdpTraceSender::FlushValues() { flushValues(); }

void CUdpTraceSender::flushValues() {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        // Narrower than FlushAll: the destination must also subscribe to a value or level kind and
        // select at least one function. sendValues itself passes over blocks without records.
        if (inUse(i) && (tags(i) & kValueOrLevelKinds) != 0 && (flags(i) & UdpSelector::functions) != 0) {
            sendValues(i);
        }
    }
}

void CUdpTraceSender::rebuildAll() {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        if (inUse(i) && (tags(i) & kValueOrLevelKinds) != 0) rebuildValueBlock(i);
    }
}

void CUdpTraceSender::flushAndRebuild() {
    // The flush must come first, because rebuildValueBlock discards the records of a value block
    // that were not sent. Only a level block still pending in its packet is sent by the rebuild
    // itself.
    flushValues();
    rebuildAll();
}

// ---- The value or level block ----

// A block whose selector selects no field would hold records of no bytes:
// such a destination gets no value datagrams.
void CUdpTraceSender::rebuildValueBlock(std::size_t i) {
    Destination& d = destinations_[i];
    // The packet still refers to this block while it is pending. Sending now saves its levels and
    // keeps transmit from resetting a deleted block later.
    if (d.valuePacket != nullptr && d.valueBlock != nullptr && d.valuePacket->Pending() == d.valueBlock.get()) {
        transmit(i, *d.valuePacket);
    }
    d.valueBlock.reset();
    d.isValueBlock = false;
    if ((currentKind_ & kValueKinds) != 0) {
        // A function goes into the record only if both the device's function mask and the
        // destination's flags have it; the option bits come from the destination alone.
        const std::uint32_t selector =
            (device_->GetFunctionMask() & flags(i)) | (flags(i) & UdpSelector::options);
        if (CUdpDatagram::RecordSize(selector) != 0) {
            auto block = std::make_unique<CUdpDatagram>();
            block->Reset(tagOf(currentKind_), selector);
            if ((selector & UdpSelector::optional) != 0) writeValueOptionalHeader(*block);
            block->Layout();
            d.valueBlock = std::move(block);
            // Marks the block as a CUdpDatagram. findValueTargets and sendValues cast on the
            // strength of this flag, so it must stay false for the plain CUdpBlock of the level
            // kinds.
            d.isValueBlock = true;
        }
    } else if ((currentKind_ & kLevelKinds) != 0) {
        auto block = std::make_unique<CUdpBlock>();
        block->Reset(tagOf(currentKind_), UdpSelector::level | (flags(i) & UdpSelector::swap));
        block->SetCapacity(kLevelBlockCapacity);
        d.valueBlock = std::move(block);
    }
    // The old block is gone, and a pointer to it may still stand in valueTargets_; the list must
    // be made anew before the next value is stored.
    findValueTargets();
}

void CUdpTraceSender::writeValueOptionalHeader(CUdpBlock& block) {
    const receiver::CDevice& device = *device_;
    if (currentKind_ == UdpTraceTag::cw) {
        block.OptionalWriter(4).Put32(device.GetFrequency());
        return;
    }
    const bool fscan = currentKind_ == UdpTraceTag::fscan;
    // The size must match the fields written below: five 16-bit fields make 10 bytes for a memory
    // scan. A frequency scan adds a 16-bit zero and three 32-bit fields, 10 + 2 + 12 = 24.
    FieldWriter writer = block.OptionalWriter(fscan ? 24 : 10);
    writer.Put16(static_cast<std::uint16_t>(fscan ? device.GetFscanCount(nullptr) : device.GetMscanCount(nullptr)));
    writer.Put16(static_cast<std::uint16_t>(fscan ? device.GetFscanHoldTime() : device.GetMscanHoldTime()));
    writer.Put16(static_cast<std::uint16_t>(fscan ? device.GetFscanDwell(nullptr) : device.GetMscanDwell(nullptr)));
    writer.Put16(static_cast<std::uint16_t>(fscan ? device.GetFscanDirection() : device.GetMscanDirection()));
    writer.Put16(static_cast<std::uint16_t>(fscan ? device.GetFscanControl() : device.GetMscanControl()));
    if (!fscan) return;
    // Fills bytes 10 and 11, so that the 32-bit start, stop and step begin at offset 12.
    writer.Put16(0);
    writer.Put32(device.GetFscanStart());
    writer.Put32(device.GetFscanStop());
    writer.Put32(device.GetFscanStep());
}

// ---- Values ----

// The destinations in use that subscribe to the current kind and have a
// value block; one with SQUelch takes values only while the squelch is
// open.
void CUdpTraceSender::findValueTargets() {
    valueTargetCount_ = 0;
    for (std::size_t i = 0; i < kDestinations; ++i) {
        Destination& d = destinations_[i];
        // With the tag mask 0x81 (fscan and cw) a destination matches while either of the two
        // kinds is current; with 0x01 it is passed over during cw. At most one entry per
        // destination is added, so the array cannot overflow.
        if (!inUse(i) || (tags(i) & currentKind_) == 0 || !d.isValueBlock) continue;
        valueTargets_[valueTargetCount_++] = {i, static_cast<CUdpDatagram*>(d.valueBlock.get()),
                                              (flags(i) & UdpSelector::squelch) != 0};
    }
}

// A squelch of 0 means closed; the Put methods pass their status here. The value goes into the
// block's open record at the given field number, signed values as their 32-bit pattern, so -1 is
// stored as 0xFFFFFFFF.
void CUdpTraceSender::putValue(std::size_t field, std::uint32_t value, std::int32_t squelch) {
    for (std::size_t t = 0; t < valueTargetCount_; ++t) {
        const ValueTarget& target = valueTargets_[t];
        if (squelch == 0 && target.openSquelchOnly) continue;
        target.block->PutField(field, value);
    }
}

void CUdpTraceSender::PutLevel(std::int32_t value, std::int32_t status) {
    putValue(0, static_cast<std::uint32_t>(value), status);
}

void CUdpTraceSender::PutFrequencyOffset(std::int32_t value, std::int32_t status) {
    putValue(1, static_cast<std::uint32_t>(value), status);
}

void CUdpTraceSender::PutFieldStrength(std::int32_t value, std::int32_t status) {
    putValue(2, static_cast<std::uint32_t>(value), status);
}

void CUdpTraceSender::PutAm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) {
    putValue(3, static_cast<std::uint32_t>(value), status);
    putValue(4, static_cast<std::uint32_t>(positive), status);
    putValue(5, static_cast<std::uint32_t>(negative), status);
}

void CUdpTraceSender::PutFm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) {
    putValue(6, static_cast<std::uint32_t>(value), status);
    putValue(7, static_cast<std::uint32_t>(positive), status);
    putValue(8, static_cast<std::uint32_t>(negative), status);
}

void CUdpTraceSender::PutPm(std::int32_t value, std::int32_t status) {
    putValue(9, static_cast<std::uint32_t>(value), status);
}

void CUdpTraceSender::PutBandwidth(std::int32_t value, std::int32_t status) {
    putValue(10, static_cast<std::uint32_t>(value), status);
}

// Closes the record; a destination that skipped the measurement (its
// squelch closed) keeps the record open for the next one to overwrite.
void CUdpTraceSender::PutChannel(std::int32_t channel, std::int32_t frequency, std::int32_t squelch) {
    for (std::size_t t = 0; t < valueTargetCount_; ++t) {
        const ValueTarget& target = valueTargets_[t];
        if (squelch == 0 && target.openSquelchOnly) continue;
        target.block->PutField(CUdpDatagram::kChannelField, static_cast<std::uint32_t>(channel));
        target.block->PutField(CUdpDatagram::kFrequencyField, static_cast<std::uint32_t>(frequency));
        if (target.block->CloseRecord()) sendValues(target.destination);
    }
}

void CUdpTraceSender::sendValues(std::size_t i) {
    Destination& d = destinations_[i];
    if (d.valueBlock == nullptr || d.valuePacket == nullptr) return;
    // Levels were already written into the packet by putLevels, so it can go as it is. Value
    // records live in the block until they are serialised below.
    if (!d.isValueBlock) {
        if (d.valueBlock->Count() != 0) transmit(i, *d.valuePacket);
        return;
    }
    auto& block = static_cast<CUdpDatagram&>(*d.valueBlock);
    if (block.Count() == 0) return;
    d.valuePacket->Empty();
    block.Serialise(*d.valuePacket);
    transmit(i, *d.valuePacket);
}

// ---- Transmission ----

void CUdpTraceSender::transmit(std::size_t i, CUdpPacket& packet) {
    if (packet.IsEmpty()) return;
    // One counter serves both the value and the audio packet of a destination. It advances even if
    // the datagram is then dropped, so a loss shows as a gap at the receiver, and it wraps from
    // 65535 to 0.
    const std::uint16_t sequence = table_.Sequence(i);
    packet.Seal(sequence);
    table_.SetSequence(i, static_cast<std::uint16_t>(sequence + 1));
    sendDatagram(i, packet.Data(), packet.Used());
    // The pending block is made ready for new records under the same tag and selector, but only
    // after the data has gone out. Its optional header is not written again here; startAudioBlock
    // does that for audio.
    if (CUdpBlock* pending = packet.Pending()) pending->Reset(pending->Tag(), pending->Selector());
    packet.Empty();
}

// A datagram the host cannot take at once is dropped; the socket stays.
std::int32_t CUdpTraceSender::sendDatagram(std::size_t i, const std::uint8_t* data, std::uint32_t length) {
    Destination& d = destinations_[i];
    if (!inUse(i)) return 1;
    if (d.socket == net::kNoSocket) {
        const net::Socket s = net::socket(net::kFamilyInternet, net::kTypeDatagram, 0);
        if (s == net::kNoSocket) return 1;
        const net::SocketAddress peer = net::InternetAddress(table_.Address(i), table_.Port(i));
        // Connecting a datagram socket only fixes the peer, which lets send work without an
        // address. After a failure d.socket stays empty, and the next datagram tries again from
        // the start.
        if (net::connect(s, &peer, sizeof peer) != 0) {
            net::close(s);
            return 1;
        }
        const int noProcess = 0;
        const int sendBuffer = static_cast<int>(kDatagramBytes);
        const int nonBlocking = 1;
        net::setsockopt(s, net::kLevelSocket, net::kOptionEventProcess, &noProcess, sizeof noProcess);
        net::setsockopt(s, net::kLevelSocket, net::kOptionSendBuffer, &sendBuffer, sizeof sendBuffer);
        net::ioctl(s, net::kIoctlNonBlocking, const_cast<int*>(&nonBlocking));
        d.socket = s;
        closeSocketsWithTheSystem();
    }
    if (net::send(d.socket, data, static_cast<int>(length), 0) >= 0) return 0;
    return net::errno_of_process() == net::kErrorWouldBlock ? 0 : 1;
}

void CUdpTraceSender::closeSocket(std::size_t i) {
    Destination& d = destinations_[i];
    if (d.socket != net::kNoSocket) net::close(d.socket);
    // Forgetting the number makes a second call harmless and lets the next datagram open a new
    // socket.
    d.socket = net::kNoSocket;
}

// The stack closes every socket of a system when it ends, whether its
// holder does or not; a number kept beyond would name a socket of the next
// start once the host gives it out again. Closing here is safe in any
// order with the stack: a socket it has already closed is no longer its.
void CUdpTraceSender::closeSocketsWithTheSystem() {
    if (closingWithTheSystem_) return;
    closingWithTheSystem_ = true;
    // The callback holds its own share of alive_, so the flag can be read even after the sender is
    // deleted; only then may it use this. Clearing closingWithTheSystem_ lets the first socket of
    // the next start register again.
    ose::host::at_system_end([this, alive = alive_] {
        if (!*alive) return;
        for (std::size_t i = 0; i < kDestinations; ++i) closeSocket(i);
        closingWithTheSystem_ = false;
    });
}

receiver::CUdpTraceSender* CreateUdpTraceSender(receiver::CDevice& device) { return new CUdpTraceSender(&device); }

}  // namespace remote
