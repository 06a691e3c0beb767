#pragma once
// The UDP trace sender: the receiver object hands it every measured value,
// trace, level list and audio block, and it sends them as datagrams to up
// to four subscribed destinations, each with its own kinds (tag mask),
// values and options (flag mask) and sequence counter. It runs only in
// the receiver object's process and takes no lock.
//
// On the host each destination has a datagram socket of its own,
// connected at its first datagram and non-blocking: a datagram the host
// cannot take at once (a full buffer, or a peer that answered with
// "port unreachable") is dropped and the destination kept. The sockets
// end with the system (the start) that opened them: the sender then
// forgets their numbers, which the next start may give to others, and the
// next datagram opens a socket anew. Broadcast and
// multicast destinations are refused unless the firmware was started to
// allow them, so that a remote client cannot aim the receiver's traffic at
// a whole network; every new destination is told to the operator.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/net/sockets.h"
#include "receiver/device/remote_control_links.h"
#include "remote/udp_trace/udp_datagram.h"
#include "remote/udp_trace/udp_trace_request.h"

namespace remote {

// Allows broadcast and multicast trace destinations (off by default).
void AllowBroadcastTraceDestinations(bool allowed);
// Where new destinations are told; none by default.
void SetTraceDestinationReporter(void (*report)(std::size_t destination, std::uint32_t address, std::uint16_t port));

class CUdpTraceSender : public receiver::CUdpTraceSender {
public:
    static constexpr std::size_t kDestinations = receiver::CUdpTraceTable::kDestinations;

    explicit CUdpTraceSender(receiver::CDevice* device);
    ~CUdpTraceSender() override;

    void SetDemodulationName(std::int32_t demodulation, const receiver::ScpiEnumEntry& entry) override;
    void SetDefaultDestination(std::uint32_t address, std::int16_t port, std::uint32_t tagMask,
                               std::uint32_t flagMask) override;
    const receiver::CUdpTraceTable& Destinations() const override { return table_; }
    void ApplyRequest(const std::uint8_t* record, std::intptr_t argument) override;
    void SetOperatingMode(std::int32_t mode) override;
    void SetScanState(std::int32_t status) override;
    void OnFrequencyChange(std::uint32_t frequency) override;
    void OnSettingChange(std::int32_t kind) override;
    void FlushAll(std::uint32_t periodUs) override;
    void FlushValues() override;
    void PutLevel(std::int32_t value, std::int32_t status) override;
    void PutFrequencyOffset(std::int32_t value, std::int32_t status) override;
    void PutFieldStrength(std::int32_t value, std::int32_t status) override;
    void PutPm(std::int32_t value, std::int32_t status) override;
    void PutBandwidth(std::int32_t value, std::int32_t status) override;
    void PutAm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) override;
    void PutFm(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status) override;
    void PutChannel(std::int32_t channel, std::int32_t frequency, std::int32_t squelch) override;
    void SendDscanTrace(const std::array<std::intptr_t, 10>& block) override;
    void SendIfPanTrace(std::int32_t count, const std::int16_t* values, std::int32_t span) override;
    void SendAudio(std::int32_t mode, std::int32_t sampleSize, const std::uint8_t* data, std::uint32_t bytes) override;
    void PutLevelBlock(std::int32_t count, const std::int16_t* levels) override;
    void FlushLevelBlocks() override;

    // Changes the table after a request; answers the destination index,
    // -1 after removing all or a failed removal, 4 when the table is full.
    std::int32_t SetDestination(const UdpTraceRequest& request, receiver::StatusRecord& status);
    // Stores the port; creates the destination's packets and audio block
    // for a port, deletes them for port 0, together with its value or
    // level block and the records it still held.
    void ConfigureDestination(std::size_t destination, std::uint16_t port);
    std::uint32_t CurrentKind() const { return currentKind_; }
    net::Socket SocketOf(std::size_t destination) const { return destinations_[destination].socket; }

private:
    struct Destination {
        net::Socket socket = net::kNoSocket;
        std::unique_ptr<CUdpPacket> valuePacket;
        std::unique_ptr<CUdpPacket> audioPacket;
        std::unique_ptr<CUdpBlock> valueBlock;  // a CUdpDatagram, or a level block
        std::unique_ptr<CUdpAudioBlock> audioBlock;
        bool isValueBlock = false;
    };

    bool inUse(std::size_t i) const { return table_.Port(i) != 0; }
    std::uint32_t tags(std::size_t i) const { return table_.Tags(i); }
    std::uint32_t flags(std::size_t i) const { return table_.Flags(i); }
    void setMasks(std::size_t i, std::uint32_t tagMask, std::uint32_t flagMask);
    void closeSocket(std::size_t i);
    void closeSocketsWithTheSystem();
    void storeDefault(bool removed);

    // Values of the scans and the fixed frequency. A value is stored in
    // every value block that takes values of the current kind; the list of
    // them is kept up to date with every change of a destination, its
    // masks, its block or the kind, so that storing a value asks nothing
    // else.
    struct ValueTarget {
        std::size_t destination;
        CUdpDatagram* block;
        bool openSquelchOnly;
    };
    void putValue(std::size_t field, std::uint32_t value, std::int32_t squelch);
    void findValueTargets();
    void rebuildValueBlock(std::size_t i);
    void writeValueOptionalHeader(CUdpBlock& block);
    void sendValues(std::size_t i);
    void flushValues();
    void flushAndRebuild();
    void rebuildAll();

    // Spectra, level lists and audio.
    void sendDscan(std::size_t i, const std::array<std::intptr_t, 10>& block);
    void putLevels(std::size_t i, std::uint32_t count, const std::int16_t* levels);
    void sendAudioTo(std::size_t i, std::int32_t mode, std::int32_t size, const std::uint8_t* data,
                     std::uint32_t bytes);
    void startAudioBlock(std::size_t i, std::int32_t mode, std::int32_t size);

    void transmit(std::size_t i, CUdpPacket& packet);
    std::int32_t sendDatagram(std::size_t i, const std::uint8_t* data, std::uint32_t length);

    receiver::CDevice* device_;
    receiver::CUdpTraceTable table_;
    std::array<Destination, kDestinations> destinations_{};
    std::array<ValueTarget, kDestinations> valueTargets_{};
    std::size_t valueTargetCount_ = 0;
    std::uint32_t currentKind_;
    std::int16_t scanState_ = 0;
    std::array<std::array<char, 8>, 7> demodulationNames_{};
    // Cleared when the sender is deleted, so that the end of its system
    // finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool closingWithTheSystem_ = false;
};

// The sender the receiver object makes at its start.
receiver::CUdpTraceSender* CreateUdpTraceSender(receiver::CDevice& device);

}  // namespace remote
