/*
 * Two searches and a context swap, built on the receiver object's getters and setters; nothing is
 * kept here between calls. The searches only read the object and answer a number, negative when
 * nothing matches. The swap writes to it: the values in use go into one stored pair before the
 * other pair replaces them.
 */
#include "receiver/device/device_utilities.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "receiver/device/device.h"

namespace receiver {

namespace {

constexpr std::size_t kAntennaNameBytes = 14;

bool holdsNoSettings(std::int32_t state) { return state == 0 || state == 1; }

bool isNarrowbandDemodulation(std::int32_t demodulation) { return demodulation >= 3 && demodulation <= 5; }

// Ends the text after its last non-blank character.
void cutTrailingBlanks(char* text) {
    // The length is taken once and counted down, so an all-blank text ends up empty.
    for (std::size_t length = std::strlen(text); length > 0 && text[length - 1] == ' '; --length) {
        text[length - 1] = '\0';
    }
}

// The pair in use is kept as one context and the other context taken into
// use: save step, load step, save progression, load progression.
void exchangeContexts(CDevice& device, void (CDevice::*storeStep)(std::uint32_t),
                      std::uint32_t (CDevice::*loadStep)() const, void (CDevice::*storeProgression)(std::int16_t),
                      std::int32_t (CDevice::*loadProgression)() const) {
    (device.*storeStep)(device.GetFrequencyStep());
    // Overwrites the step in use, which is why the store has to come first; the progression below
    // follows the same order.
    device.SetFrequencyStep((device.*loadStep)(), &device);
    (device.*storeProgression)(static_cast<std::int16_t>(device.GetKnobProgression()));
    device.StoreKnobProgression(static_cast<std::int16_t>((device.*loadProgression)()));
}

}  // namespace

std::int16_t FindFreeMemoryChannel() {
    const CDevice* device = CurrentDevice();
    if (device == nullptr) return kNoUsableChannel;
    const std::int32_t channels = device->GetMaxMemoryChannel() + 1;
    std::int32_t channel = device->GetMemoryChannel();
    // With channels 0 to 99 and 98 current, the order is 98, 99, 0 and on to 97; a current number
    // outside the range starts at 0.
    if (channel < 0 || channel >= channels) channel = 0;
    for (std::int32_t tested = 0; tested < channels; ++tested) {
        if (holdsNoSettings(device->GetMemoryState(static_cast<std::int16_t>(channel), nullptr))) {
            return static_cast<std::int16_t>(channel);
        }
        channel = (channel + 1) % channels;
    }
    return kNoUsableChannel;
}

std::int16_t FindAntennaByName(const CDevice& device, char* name) {
    if (name == nullptr) return -1;
    cutTrailingBlanks(name);
    // Tested after the cut, so a name of blanks alone cannot match an antenna whose stored name is
    // empty.
    if (name[0] == '\0') return -1;
    for (std::int32_t i = std::max(device.GetMinAntennaNumber(), 0); i <= device.GetMaxAntennaNumber(); ++i) {
        std::array<char, kAntennaNameBytes + 1> stored{};
        device.GetAntennaNames(stored.data(), static_cast<std::int16_t>(i), nullptr);
        cutTrailingBlanks(stored.data());
        if (std::strcmp(stored.data(), name) == 0) return static_cast<std::int16_t>(i);
    }
    return -1;
}

void SwitchTuningContext(CDevice& device, std::int32_t oldDemodulation, std::int32_t newDemodulation) {
    const bool wasNarrowband = isNarrowbandDemodulation(oldDemodulation);
    // A change from 3 to 5 stays inside the group and touches neither context; 4 to 1 stores into
    // pair 2 and loads pair 3.
    if (wasNarrowband == isNarrowbandDemodulation(newDemodulation)) return;
    if (wasNarrowband) {
        exchangeContexts(device, &CDevice::StoreFrequencyStep2, &CDevice::GetFrequencyStep3,
                         &CDevice::StoreKnobProgression2, &CDevice::GetKnobProgression3);
    } else {
        exchangeContexts(device, &CDevice::StoreFrequencyStep3, &CDevice::GetFrequencyStep2,
                         &CDevice::StoreKnobProgression3, &CDevice::GetKnobProgression2);
    }
}

void NoOperation() {}

}  // namespace receiver
