#pragma once
// What the receiver object takes from the remote control, which lies above
// it: the session factory that makes a listener object for a new remote
// connection, the UDP trace sender that the receiver object owns, and the
// parser's enumeration of the demodulation names. The remote control hands
// them over at start-up through SetRemoteControlLinks; until then no
// remote session can be made and the receiver object has no trace sender.

#include <array>
#include <cstdint>

#include "receiver/device/device_request.h"
#include "receiver/device/scpi_enum_entry.h"
#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CDevice;

// Session kinds of CreateRemoteSession.
namespace SessionKind {
inline constexpr std::uint32_t serial = 1;
inline constexpr std::uint32_t network = 4;
}  // namespace SessionKind

// A remote session as the receiver object starts it: a listener whose
// first operation after the interface's starts the session on its
// connection, with the receiver object, its slot and the six session
// arguments the connection was handed over with. A session acts on the
// interface operations it overrides and ignores the others.
class CRemoteSession : public EmptyListener {
public:
    virtual void Init(CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) = 0;
    // The measurement functions (bits 0 to 10) the session's client asked
    // for with SetFunctions.
    virtual std::uint32_t FunctionMask() const = 0;
};

// The table of the UDP trace destinations, as the message that carries a
// copy of it (SIG_TRACE_DESTINATIONS, 219 bytes): bytes 25 to 217 hold
// the destinations; byte 217 is 1 in a copy that could not be made
// because there is no trace sender. Per destination, in four arrays of
// four: the address (from byte 25), the UDP port, 0 for a free
// destination (from 41), the sender's four resources (from 49, 8 bytes
// each), the sequence number (from 177), the tag mask (from 185) and the
// flag mask (from 201), each big-endian.
struct CUdpTraceTable : CGenericMessage {
    static constexpr std::size_t kBytes = 219;
    static constexpr std::size_t kDestinations = 4;
    static constexpr std::size_t kFirstDestinationByte = 25;
    static constexpr std::size_t kEndOfDestinations = 218;
    static constexpr std::size_t kNotAvailableByte = 217;
    static constexpr std::size_t kAddressByte = 25;
    static constexpr std::size_t kPortByte = 41;
    static constexpr std::size_t kSequenceByte = 177;
    static constexpr std::size_t kTagsByte = 185;
    static constexpr std::size_t kFlagsByte = 201;

    std::uint32_t Address(std::size_t destination) const { return read32(kAddressByte, destination); }
    std::uint16_t Port(std::size_t destination) const;
    std::uint32_t Tags(std::size_t destination) const { return read32(kTagsByte, destination); }
    std::uint32_t Flags(std::size_t destination) const { return read32(kFlagsByte, destination); }
    // The sequence number of the destination's next datagram.
    std::uint16_t Sequence(std::size_t destination) const;
    void SetSequence(std::size_t destination, std::uint16_t sequence);
    void StoreDestination(std::size_t destination, std::uint32_t address, std::uint16_t port, std::uint32_t tags,
                        std::uint32_t flags);
    // One destination as text: its label ("DEF" for destination 0, else
    // 001 to 003) and, when it is in use and its tags share a bit with
    // `tagFilter` (-1: any), a blank, its address in double quotes, its
    // port and a separator: DEF "10.0.0.9", 19000, . A buffer of fewer
    // than 240 bytes stays empty.
    void Format(std::size_t destination, char* buffer, std::size_t size, std::int32_t tagFilter) const;

    CUdpTraceTable() : CGenericMessage(SIG_TRACE_DESTINATIONS) {}

    // The byte at `offset` of the message (9 to 218).
    std::uint8_t& At(std::size_t offset) { return payload[offset - kGenericMessageHeaderBytes]; }
    std::uint8_t At(std::size_t offset) const { return payload[offset - kGenericMessageHeaderBytes]; }
    // Copies bytes 25 to 217 of `source` into `target`.
    static void CopyDestinations(CUdpTraceTable& target, const CUdpTraceTable& source);

    std::array<std::uint8_t, kBytes - kGenericMessageHeaderBytes> payload{};

private:
    std::uint32_t read32(std::size_t firstByte, std::size_t destination) const;
};

// The UDP trace sender as the receiver object drives it: its destinations,
// the state it formats its datagrams by, and the measurement values and
// trace blocks it sends to the destinations that selected them.
class CUdpTraceSender {
public:
    virtual ~CUdpTraceSender() = default;
    // Names a demodulation value 0..6 after the entry's first 8 characters.
    virtual void SetDemodulationName(std::int32_t demodulation, const ScpiEnumEntry& entry) = 0;
    // Sets destination 0.
    virtual void SetDefaultDestination(std::uint32_t address, std::int16_t port, std::uint32_t tagMask,
                                       std::uint32_t flagMask) = 0;
    // The sender's own destination table.
    virtual const CUdpTraceTable& Destinations() const = 0;
    // Adds or deletes a destination after a TRACe:UDP request record (40
    // bytes); `argument` is the address of the request's error record.
    virtual void ApplyRequest(const std::uint8_t* record, std::intptr_t argument) = 0;
    virtual void SetOperatingMode(std::int32_t mode) = 0;
    // 0 stopped, 2 running.
    virtual void SetScanState(std::int32_t status) = 0;
    virtual void OnFrequencyChange(std::uint32_t frequency) = 0;
    // 1 measurement functions, 2 memory-scan run, 3 frequency-scan run.
    virtual void OnSettingChange(std::int32_t kind) = 0;
    // Every refresh period: sends what is pending for every destination.
    virtual void FlushAll(std::uint32_t periodUs) = 0;
    virtual void FlushValues() = 0;
    virtual void PutLevel(std::int32_t value, std::int32_t status) = 0;
    virtual void PutFrequencyOffset(std::int32_t value, std::int32_t status) = 0;
    virtual void PutFieldStrength(std::int32_t value, std::int32_t status) = 0;
    virtual void PutPm(std::int32_t value, std::int32_t status) = 0;
    virtual void PutBandwidth(std::int32_t value, std::int32_t status) = 0;
    virtual void PutAm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) = 0;
    virtual void PutFm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) = 0;
    virtual void PutChannel(std::int32_t channel, std::int32_t frequency, std::int32_t squelch) = 0;
    virtual void SendDscanTrace(const std::array<std::intptr_t, 10>& block) = 0;
    virtual void SendIfPanTrace(std::int32_t count, const std::int16_t* values, std::int32_t span) = 0;
    // An audio block; mode 0 without data ends the stream.
    virtual void SendAudio(std::int32_t mode, std::int32_t sampleSize, const std::uint8_t* data,
                           std::uint32_t bytes) = 0;
    virtual void PutLevelBlock(std::int32_t count, const std::int16_t* levels) = 0;
    virtual void FlushLevelBlocks() = 0;
};

struct RemoteControlLinks {
    // A new, unstarted session of a kind; null for a kind the factory
    // does not know.
    CRemoteSession* (*createSession)(std::uint32_t kind);
    // The trace sender of the receiver object.
    CUdpTraceSender* (*createTraceSender)(CDevice& device);
    // The demodulation modes' enumeration, ended by an empty name.
    const ScpiEnumEntry* demodulationNames;
};

void SetRemoteControlLinks(const RemoteControlLinks& links);
const RemoteControlLinks& GetRemoteControlLinks();

// A new session of the kind, or null.
CRemoteSession* CreateRemoteSession(std::uint32_t kind);

}  // namespace receiver
