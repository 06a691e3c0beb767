/*
 * Carries one channel's settings in its fields: Capture and Load fill them from the receiver or a
 * memory entry, Store and Apply write them to an entry or the receiver. Two flags steer this:
 * empty_ decides whether Apply does anything, and stateKnown_ decides whether Store writes state_
 * whole or just adjusts one bit of the entry's state.
 */
#include "application/scan/memory_channel.h"

#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace application {
namespace {

// The bit that separates states 2 and 3 from 0 and 1.
constexpr std::int16_t kHoldsChannel = 2;

std::int16_t narrow(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

// One member pointer serves both calls because the application and the receiver object share the
// listener interface. The receiver object is given the application as second argument, the
// application gets null.
template <typename Value>
void CMemoryChannel::TuneSetting(void (receiver::CReceiverListener::*set)(Value, receiver::CReceiverListener*),
                                 Value value) {
    (application_.*set)(value, nullptr);
    (static_cast<receiver::CReceiverListener&>(device_).*set)(value, &application_);
}

// The template's body is in this source file, but the memory scan calls it from another one, so
// the value types in use are instantiated here. A setter with a further value type needs its own
// instantiation or the program won't link.
template void CMemoryChannel::TuneSetting(void (receiver::CReceiverListener::*)(std::int16_t,
                                                                                  receiver::CReceiverListener*),
                                          std::int16_t);
template void CMemoryChannel::TuneSetting(void (receiver::CReceiverListener::*)(std::uint32_t,
                                                                                  receiver::CReceiverListener*),
                                          std::uint32_t);

// The channel keeps the bandwidth itself while the setter takes a table row, so the row is looked
// up at the time of tuning; the lookup's status is dropped.
std::int16_t CMemoryChannel::BandwidthIndex() const {
    receiver::StatusRecord ignored{};
    return narrow(receiver::IfBandwidthTable->FindNearest(&ignored, bandwidth_));
}

// Makes the channel filled but of unknown state, so a later Store keeps the entry's scan mark.
void CMemoryChannel::Capture() {
    empty_ = 0;
    stateKnown_ = 0;
    frequency_ = device_.GetFrequency();
    demodulation_ = narrow(device_.GetDemodulation());
    bandwidth_ = device_.GetBandwidth();
    attenuator_ = narrow(device_.GetAttenuator());
    afc_ = narrow(device_.GetAfc());
    squelchThreshold_ = narrow(device_.GetSquelchThreshold());
    squelchState_ = narrow(device_.GetSquelchState());
    antenna_ = narrow(device_.GetAntennaNumber());
}

void CMemoryChannel::Store(std::int16_t entry) {
    receiver::CReceiverListener* self = &application_;
    device_.SetMemoryFrequency(static_cast<std::uint32_t>(frequency_), entry, self);
    device_.SetMemoryDemodulation(demodulation_, entry, self);
    device_.SetMemoryBandwidth(bandwidth_, entry, self);
    device_.SetMemoryAttenuator(attenuator_, entry, self);
    device_.SetMemoryAfc(afc_, entry, self);
    device_.SetMemorySquelchThreshold(squelchThreshold_, entry, self);
    device_.SetMemorySquelchState(squelchState_, entry, self);
    device_.SetMemoryAntenna(antenna_, entry, self);
    // A state from Load or SetState replaces the entry's state whole, scan mark included.
    if (stateKnown_ != 0) {
        device_.SetMemoryState(state_, entry, self);
        return;
    }
    const std::int32_t present = device_.GetMemoryState(entry, nullptr);
    const bool holds = (present & kHoldsChannel) != 0;
    // Leaves the state alone when it is outside 0 to 3 or its bit already agrees with the channel.
    // A filled channel stored into state 1 makes it 3, an empty one turns 3 into 1, and a filled
    // one leaves 2 as it is.
    if (present < 0 || present > 3 || holds == (empty_ == 0)) return;
    device_.SetMemoryState(narrow(present ^ kHoldsChannel), entry, self);
}

void CMemoryChannel::Load(std::int16_t entry) {
    stateKnown_ = 1;
    frequency_ = device_.GetMemoryFrequency(entry, nullptr);
    demodulation_ = narrow(device_.GetMemoryDemodulation(entry, nullptr));
    bandwidth_ = device_.GetMemoryBandwidth(entry, nullptr);
    attenuator_ = narrow(device_.GetMemoryAttenuator(entry, nullptr));
    afc_ = narrow(device_.GetMemoryAfc(entry, nullptr));
    squelchThreshold_ = narrow(device_.GetMemorySquelchThreshold(entry, nullptr));
    squelchState_ = narrow(device_.GetMemorySquelchState(entry, nullptr));
    antenna_ = narrow(device_.GetMemoryAntenna(entry, nullptr));
    state_ = narrow(device_.GetMemoryState(entry, nullptr));
    // States other than 2 and 3, negative ones included, make the channel empty, so Apply will
    // refuse it.
    empty_ = state_ == kHoldsChannel || state_ == (kHoldsChannel | 1) ? 0 : 1;
}

// Affects what Store writes; empty_ stays as it was, so Apply behaves as before.
void CMemoryChannel::SetState(std::int16_t state) {
    stateKnown_ = 1;
    state_ = state;
}

receiver::StatusRecord CMemoryChannel::Apply() {
    if (empty_ != 0) return kMemoryEmpty;
    using L = receiver::CReceiverListener;
    TuneSetting(&L::SetFrequency, static_cast<std::uint32_t>(frequency_));
    TuneSetting(&L::SetDemodulation, demodulation_);
    TuneSetting(&L::SetBandwidthIndex, BandwidthIndex());
    TuneSetting(&L::SetAttenuator, attenuator_);
    TuneSetting(&L::SetAfc, afc_);
    // With any other control value the receiver keeps its own squelch threshold and state.
    if (device_.GetSquelchControl() == kSquelchFromChannel) {
        TuneSetting(&L::SetSquelchThreshold, squelchThreshold_);
        TuneSetting(&L::SetSquelchState, squelchState_);
    }
    TuneSetting(&L::SetAntennaNumber, antenna_);
    return {};
}

}  // namespace application
