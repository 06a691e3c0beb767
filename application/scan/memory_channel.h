#pragma once
// One memory channel's settings on their way between the receiver, the
// memory list and the hardware. The memory list itself is the receiver
// object's PAR_MEMORY_* arrays (the same entries MEMory:CONTents reads and
// writes): a channel is captured from the receiver's present settings or
// loaded from an entry, and stored into an entry or applied to the
// receiver through the application (which drives the hardware) and the
// receiver object (which keeps the values and tells the other listeners).
//
// Entry states: 2 and 3 hold a channel, 0 and 1 are empty; the low bit
// marks the entry for the memory scan and survives storing.

#include <cstdint>

#include "receiver/status_record.h"

namespace receiver {
class CDevice;
class CReceiverListener;
}  // namespace receiver

namespace application {

inline constexpr std::int16_t kFirstMemoryEntry = 0;
inline constexpr std::int16_t kLastMemoryEntry = 999;
// What recalling an empty entry answers: -221 "Settings conflict" with
// "Memory empty".
inline constexpr receiver::StatusRecord kMemoryEmpty{34, 17, 0};
// PAR_SQUELCH_CONTROL: the squelch follows the memory channels.
inline constexpr std::int32_t kSquelchFromChannel = 1;

class CMemoryChannel {
public:
    // A new channel is empty, with every field 0.
    CMemoryChannel(receiver::CDevice& device, receiver::CReceiverListener& application)
        : device_(device), application_(application) {}
    virtual ~CMemoryChannel() = default;
    CMemoryChannel(const CMemoryChannel&) = delete;
    CMemoryChannel& operator=(const CMemoryChannel&) = delete;

    // Tunes the receiver to the channel; an empty channel changes nothing
    // and answers kMemoryEmpty, else the answer is all zero. The squelch
    // follows the channel only while PAR_SQUELCH_CONTROL is 1.
    virtual receiver::StatusRecord Apply();
    // The receiver's present settings; the state stays unknown.
    virtual void Capture();
    // Writes the settings into `entry`, then its state: a known state as
    // it is, else a filled channel sets the entry's "holds a channel" bit
    // and an empty one clears it.
    virtual void Store(std::int16_t entry);
    // Reads `entry` with its state.
    virtual void Load(std::int16_t entry);
    virtual void SetState(std::int16_t state);

    bool empty() const { return empty_ != 0; }
    std::uint64_t frequency() const { return frequency_; }
    std::int16_t state() const { return state_; }
    std::int16_t squelchThreshold() const { return squelchThreshold_; }
    std::int16_t squelchState() const { return squelchState_; }

protected:
    // Tunes one setting as the scans tune: the application drives the
    // hardware, then the receiver object keeps the value and tells the
    // other listeners.
    template <typename Value>
    void TuneSetting(void (receiver::CReceiverListener::*set)(Value, receiver::CReceiverListener*), Value value);
    // The IF bandwidth table's row nearest to the channel's bandwidth.
    std::int16_t BandwidthIndex() const;

    receiver::CDevice& device_;
    receiver::CReceiverListener& application_;
    std::uint8_t empty_ = 1;
    std::uint8_t stateKnown_ = 0;
    std::uint64_t frequency_ = 0;
    std::int16_t demodulation_ = 0;
    std::int32_t bandwidth_ = 0;
    std::int16_t attenuator_ = 0;
    std::int16_t afc_ = 0;
    std::int16_t squelchThreshold_ = 0;
    std::int16_t squelchState_ = 0;
    std::int16_t antenna_ = 0;
    std::int16_t state_ = 0;
};

}  // namespace application
