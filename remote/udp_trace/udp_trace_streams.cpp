// The trace sender's spectra (digital scan, IF panorama), level lists
// (fast level measurement, list scan) and audio.
//
// The caller's arrays are only read: a destination that asked for SWAP
// has its values written little-endian into its own datagram, so the
// caller's data, audio included, never change.

#include <algorithm>

#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace remote {

namespace {

// Turns whole traces, level lists and audio into datagrams for the destinations that subscribe to
// them. Digital scan and IF panorama traces are built complete in the value packet and sent at
// once, while levels and audio samples collect behind the header of a pending block until it is
// full enough, is flushed or has to change. Traces and level lists share the value packet, so a
// trace first sends what the packet holds; audio has a packet and a block of its own. Everything
// leaves through transmit, which empties the packet for the next block.
constexpr std::uint16_t kDscanTag = 301;
constexpr std::uint16_t kAudioTag = 401;
constexpr std::uint16_t kIfpanTag = 501;
constexpr std::uint8_t kDscanOptionalBytes = 22;
constexpr std::uint8_t kIfpanOptionalBytes = 16;
constexpr std::uint8_t kAudioOptionalBytes = 24;
// Compared with the sample bytes collected, and exceeded before a block is sent: with 2-byte
// samples 227 (454 bytes) still wait and 228 (456 bytes) go out.
constexpr std::uint32_t kAudioSendThreshold = 455;
// A block of two speech frames is the largest sample.
constexpr std::int32_t kLargestSample = 65;
constexpr std::uint32_t kDscanFields = UdpSelector::level | UdpSelector::fieldStrength | UdpSelector::channel |
                                       UdpSelector::frequency;
constexpr std::uint32_t kLevelKinds = UdpTraceTag::fastLevel | UdpTraceTag::list;

// Appends up to `count` 16-bit or 32-bit values in the given order; the
// packet takes what fits.
template <typename T>
void appendValues(CUdpPacket& packet, const T* values, std::uint32_t count, bool little) {
    constexpr auto kWidth = static_cast<std::uint32_t>(sizeof(T));
    // Rounds down to whole values, so none is cut in half at the end of the packet. Callers that
    // announce a count in the header must have limited it to the room beforehand, because what
    // does not fit is dropped without notice.
    count = std::min<std::uint32_t>(count, packet.Room() / kWidth);
    std::uint8_t* at = packet.Tail();
    for (std::uint32_t n = 0; n < count; ++n, at += kWidth) {
        little ? byteorder::store_little(at, values[n]) : byteorder::store_big(at, values[n]);
    }
    packet.Advance(count * kWidth);
}

// Appends whole samples; 2- and 4-byte samples reversed for a SWAP
// destination.
void appendSamples(CUdpPacket& packet, const std::uint8_t* data, std::uint32_t bytes, std::uint32_t size,
                   bool swapped) {
    // Samples of any size other than 2 or 4 are copied unchanged even for a SWAP destination.
    if (!swapped || (size != 2 && size != 4)) {
        packet.Append(data, bytes);
        return;
    }
    bytes = std::min(bytes, packet.Room()) / size * size;
    std::uint8_t* at = packet.Tail();
    // Reversing into the packet leaves the caller's buffer as it is for the next destination: the
    // 4-byte sample 01 02 03 04 is stored as 04 03 02 01.
    for (std::uint32_t n = 0; n < bytes; n += size) std::reverse_copy(data + n, data + n + size, at + n);
    packet.Advance(bytes);
}

// The points of a trace that fit one datagram after its headers.
std::uint32_t pointsThatFit(std::uint32_t count, std::uint32_t headerBytes, std::uint32_t recordSize) {
    // Avoids a division by zero when the selector has no record field. Otherwise the trace is cut
    // to one datagram: with 600 bytes left after the headers and 6 bytes a point, 250 points
    // become 100, and the rest are not sent.
    if (recordSize == 0) return count;
    return std::min(count, (kDatagramBytes - kDatagramHeaderBytes - headerBytes) / recordSize);
}

}  // namespace

// ---- Digital scan ----

void CUdpTraceSender::SendDscanTrace(const std::array<std::intptr_t, 10>& block) {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        if (inUse(i) && (tags(i) & UdpTraceTag::dscan) != 0 && (flags(i) & kDscanFields) != 0) sendDscan(i, block);
    }
}

void CUdpTraceSender::sendDscan(std::size_t i, const std::array<std::intptr_t, 10>& block) {
    CUdpPacket& packet = *destinations_[i].valuePacket;
    // The packet may still hold a pending level block; it has to leave first, or the trace would
    // be appended behind it.
    transmit(i, packet);
    const std::uint32_t flagMask = flags(i);
    // The ten entries are two sets of five: a count, then pointers to levels, field strengths,
    // channels and frequencies. A destination with SQUelch gets the second set, which starts at
    // entry 5.
    const std::size_t set = (flagMask & UdpSelector::squelch) != 0 ? 5 : 0;
    // A negative count becomes 0 before the conversion, which would otherwise turn it into a huge
    // unsigned number.
    const auto count = static_cast<std::uint32_t>(std::max<std::intptr_t>(block[set], 0));
    const auto* levels = reinterpret_cast<const std::int16_t*>(block[set + 1]);
    const auto* fieldStrengths = reinterpret_cast<const std::int16_t*>(block[set + 2]);
    const auto* channels = reinterpret_cast<const std::int16_t*>(block[set + 3]);
    const auto* frequencies = reinterpret_cast<const std::uint32_t*>(block[set + 4]);
    std::uint32_t selector = flagMask & (UdpSelector::squelch | UdpSelector::level | UdpSelector::channel |
                                         UdpSelector::frequency | UdpSelector::swap | UdpSelector::optional);
    // The field strength bit is kept only if there are values for it, so that the record size and
    // the header do not announce a column that is missing.
    if (fieldStrengths != nullptr) selector |= flagMask & UdpSelector::fieldStrength;
    CUdpBlock header;
    header.Reset(kDscanTag, selector);
    if ((selector & UdpSelector::optional) != 0) {
        const receiver::CDevice& device = *device_;
        FieldWriter writer = header.OptionalWriter(kDscanOptionalBytes);
        writer.Put32(device.GetDscanStart());
        writer.Put32(device.GetDscanStop());
        writer.Put32(static_cast<std::uint32_t>(device.GetBandwidth() / 2));
        writer.Put32(device.GetFrequency());
        writer.Put16(static_cast<std::uint16_t>(device.GetDscanResolutionAuto()));
        writer.Put16(static_cast<std::uint16_t>(device.GetDscanRefLevel()));
        writer.Put16(static_cast<std::uint16_t>(device.GetDscanFirstChannel()));
    }
    const std::uint32_t recordSize = CUdpDatagram::RecordSize(selector);
    // Depends on the optional header being written already, since its bytes reduce the room for
    // points.
    const std::uint32_t points = pointsThatFit(count, header.HeaderBytes(), recordSize);
    // The header must know its count and data length before AppendHeader writes it, as it is not
    // kept pending like a level or audio block.
    header.Grow(static_cast<std::uint16_t>(points), points * recordSize);
    packet.AppendHeader(header);
    const bool little = header.Swapped();
    // The data follow column by column, not point by point: all levels, then all field strengths,
    // channels and frequencies. For 3 points with level and frequency that is 3 * 2 bytes followed
    // by 3 * 4 bytes.
    if ((selector & UdpSelector::level) != 0 && levels != nullptr) appendValues(packet, levels, points, little);
    if ((selector & UdpSelector::fieldStrength) != 0) appendValues(packet, fieldStrengths, points, little);
    if ((selector & UdpSelector::channel) != 0 && channels != nullptr) appendValues(packet, channels, points, little);
    if ((selector & UdpSelector::frequency) != 0 && frequencies != nullptr) {
        appendValues(packet, frequencies, points, little);
    }
    transmit(i, packet);
}

// ---- IF panorama ----

void CUdpTraceSender::SendIfPanTrace(std::int32_t count, const std::int16_t* values, std::int32_t span) {
    // Also keeps a negative count from becoming a large unsigned one in the conversion below.
    if (values == nullptr || count <= 0) return;
    for (std::size_t i = 0; i < kDestinations; ++i) {
        // The panorama has levels as its only data, so a destination that did not select them gets
        // no datagram, even with the ifpan tag set.
        if (!inUse(i) || (tags(i) & UdpTraceTag::ifpan) == 0 || (flags(i) & UdpSelector::level) == 0) continue;
        CUdpPacket& packet = *destinations_[i].valuePacket;
        transmit(i, packet);
        CUdpBlock header;
        header.Reset(kIfpanTag, UdpSelector::level | (flags(i) & (UdpSelector::swap | UdpSelector::optional)));
        if ((flags(i) & UdpSelector::optional) != 0) {
            FieldWriter writer = header.OptionalWriter(kIfpanOptionalBytes);
            writer.Put32(device_->GetFrequency());
            writer.Put32(static_cast<std::uint32_t>(span));
            // Fills bytes 8 and 9 of the optional header; the average type follows at 10 and the
            // average time at 12, which makes the 16 bytes.
            writer.Put16(0);
            writer.Put16(static_cast<std::uint16_t>(device_->GetIfpanAverageType()));
            writer.Put32(static_cast<std::uint32_t>(device_->GetAverageTime()));
        }
        const std::uint32_t points = pointsThatFit(static_cast<std::uint32_t>(count), header.HeaderBytes(), 2);
        header.Grow(static_cast<std::uint16_t>(points), 2 * points);
        packet.AppendHeader(header);
        appendValues(packet, values, points, header.Swapped());
        transmit(i, packet);
    }
}

// ---- Level lists ----

void CUdpTraceSender::PutLevelBlock(std::int32_t count, const std::int16_t* levels) {
    if (levels == nullptr || count <= 0) return;
    for (std::size_t i = 0; i < kDestinations; ++i) {
        const Destination& d = destinations_[i];
        // Only a plain level block may take levels. A destination can subscribe to a level kind
        // and still hold a value block from another kind, and that one is left alone.
        if (!inUse(i) || (tags(i) & kLevelKinds) == 0 || d.valueBlock == nullptr || d.isValueBlock) continue;
        putLevels(i, static_cast<std::uint32_t>(count), levels);
    }
}

// A list that does not fit the block's room sends the block first; a list
// longer than a whole block goes out in blocks of 722 levels.
void CUdpTraceSender::putLevels(std::size_t i, std::uint32_t count, const std::int16_t* levels) {
    Destination& d = destinations_[i];
    CUdpBlock& block = *d.valueBlock;
    CUdpPacket& packet = *d.valuePacket;
    // Keeps a list together if it fits one block: with 700 levels collected and 50 arriving, 750
    // exceeds 722, so the 700 are sent and the 50 open a new block. With an empty packet transmit
    // does nothing.
    if (block.Count() + count > block.Capacity()) transmit(i, packet);
    while (count > 0) {
        // The block goes into the packet ahead of its levels and stays pending while Grow raises
        // its count. The selector is taken from the flags anew, so a changed SWAP applies from the
        // next block on.
        if (packet.IsEmpty()) {
            block.Reset(block.Tag(), UdpSelector::level | (flags(i) & UdpSelector::swap));
            packet.AppendPending(block);
        }
        const std::uint32_t taken = std::min<std::uint32_t>(count, block.Capacity() - block.Count());
        appendValues(packet, levels, taken, block.Swapped());
        block.Grow(static_cast<std::uint16_t>(taken), 2 * taken);
        levels += taken;
        count -= taken;
        // Sends only while levels remain, so the last part stays pending. A list of 1500 goes out
        // as 722 and 722, and the last 56 wait for more levels or for FlushLevelBlocks.
        if (count > 0) transmit(i, packet);
    }
}

void CUdpTraceSender::FlushLevelBlocks() {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        const Destination& d = destinations_[i];
        if (!inUse(i) || (tags(i) & kLevelKinds) == 0 || d.valueBlock == nullptr || d.isValueBlock) continue;
        // Sends a partly filled block; without levels there is nothing to send.
        if (d.valueBlock->Count() != 0) transmit(i, *d.valuePacket);
    }
}

// ---- Audio ----

void CUdpTraceSender::SendAudio(std::int32_t mode, std::int32_t sampleSize, const std::uint8_t* data,
                                std::uint32_t bytes) {
    for (std::size_t i = 0; i < kDestinations; ++i) {
        if (inUse(i) && (tags(i) & UdpTraceTag::audio) != 0) sendAudioTo(i, mode, sampleSize, data, bytes);
    }
}

void CUdpTraceSender::sendAudioTo(std::size_t i, std::int32_t mode, std::int32_t size, const std::uint8_t* data,
                                  std::uint32_t bytes) {
    Destination& d = destinations_[i];
    CUdpAudioBlock& block = *d.audioBlock;
    CUdpPacket& packet = *d.audioPacket;
    // Mode 0 ends the audio: collected samples are sent first, then a block without samples that
    // carries the mode in its optional header, if the destination asked for one. Every call with
    // mode 0 sends such a block, and data is not read.
    if (mode == 0) {
        if (block.Count() != 0) transmit(i, packet);
        packet.Empty();
        startAudioBlock(i, 0, 0);
        transmit(i, packet);
        return;
    }
    // A block carries one mode, so samples of the old mode are sent before the new block starts.
    if (block.mode != mode || packet.IsEmpty()) {
        if (block.Count() != 0) transmit(i, packet);
        // A started block without samples leaves its header in the packet, and transmit was
        // skipped for it. It is discarded here, or the next block would be appended behind it.
        packet.Empty();
        startAudioBlock(i, mode, size);
    }
    // A size of 0 would divide by zero below.
    if (size <= 0 || size > kLargestSample || data == nullptr) return;
    const auto sample = static_cast<std::uint32_t>(size);
    while (bytes > packet.Room()) {
        // Only whole samples go in: 101 bytes of room take 100 bytes of 2-byte samples. A freshly
        // started packet must have room for at least one sample, otherwise fits would be 0 and the
        // loop would not end.
        const std::uint32_t fits = packet.Room() / sample * sample;
        appendSamples(packet, data, fits, sample, block.Swapped());
        block.Grow(static_cast<std::uint16_t>(fits / sample), fits);
        transmit(i, packet);
        startAudioBlock(i, mode, size);
        data += fits;
        bytes -= fits;
    }
    // The rest fits the packet now. The block's count grows by whole samples, so bytes has to be a
    // multiple of the sample size.
    appendSamples(packet, data, bytes, sample, block.Swapped());
    block.Grow(static_cast<std::uint16_t>(bytes / sample), bytes);
    if (std::uint32_t{block.Count()} * sample > kAudioSendThreshold) {
        transmit(i, packet);
        // The next block is started right away with its header in the packet, which is why a
        // packet that is not empty does not mean that samples are waiting; Count() tells that.
        startAudioBlock(i, mode, size);
    }
}

// Expects an empty audio packet. The optional header takes frequency, bandwidth and demodulation
// as they are when the block starts, not when it is sent.
void CUdpTraceSender::startAudioBlock(std::size_t i, std::int32_t mode, std::int32_t size) {
    Destination& d = destinations_[i];
    CUdpAudioBlock& block = *d.audioBlock;
    const std::uint32_t selector =
        (flags(i) & (UdpSelector::optional | UdpSelector::swap)) | (mode != 0 ? UdpSelector::audio : 0);
    block.Reset(kAudioTag, selector);
    if ((selector & UdpSelector::optional) != 0) {
        const receiver::CDevice& device = *device_;
        FieldWriter writer = block.OptionalWriter(kAudioOptionalBytes);
        writer.Put16(static_cast<std::uint16_t>(mode));
        writer.Put16(static_cast<std::uint16_t>(size));
        writer.Put32(device.GetFrequency());
        writer.Put32(static_cast<std::uint32_t>(device.GetBandwidth()));
        const std::int32_t demodulation = device.GetDemodulation();
        writer.Put16(static_cast<std::uint16_t>(demodulation));
        // A demodulation outside 0 to 6 has no entry in the name table; its number is still
        // written, but no name.
        if (demodulation >= 0 && demodulation < static_cast<std::int32_t>(demodulationNames_.size())) {
            writer.PutBytes(demodulationNames_[static_cast<std::size_t>(demodulation)].data(), 8);
        }
    }
    // sendAudioTo compares this mode with that of the next samples to decide whether they may join
    // the block.
    block.mode = mode;
    block.sampleSize = size;
    // Comes last, once the selector and the optional header are set, because the samples are
    // appended directly behind the block's header.
    d.audioPacket->AppendPending(block);
}

}  // namespace remote
