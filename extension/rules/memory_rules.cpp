// Memory channels: the current settings stored into a channel, a channel's
// settings made current, and the memory commands (deactivate, activate,
// exchange, clear one, clear all). Channel n is element n of the nine
// memory arrays; the store refuses an element outside them.

#include <array>
#include <cstdint>
#include <vector>

#include "extension/rules/filter_tables.h"
#include "extension/rules/rule_steps.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using rules::RuleSteps;
using rules::RuleChange::kept;
using rules::RuleChange::shown;

// Clearing all channels covers elements 0 to 999 of each memory array.
constexpr std::uint16_t kChannelCount = 1000;
// Written to PAR_MEMORY_STORE in place of a channel number, this picks the channel that
// PAR_MEMORY_CHANNEL names.
constexpr std::int16_t kCurrentChannel = -1;
// The two low bits of a channel's state are independent: 2 is a deactivated channel that still has
// its settings, 3 an activated one.
constexpr std::int16_t kActivated = 0x01;
constexpr std::int16_t kHoldsSettings = 0x02;
constexpr std::int16_t kStoredChannel = kActivated | kHoldsSettings;
constexpr std::int16_t kSquelchFollowsChannel = 1;

enum class MemoryCommand : std::int16_t { deactivate = 0, activate = 1, exchange = 2, clearChannel = 3, clearAll = 4 };

// A setting and the memory array that keeps it, with its element size.
struct ChannelField {
    std::int16_t current;
    std::int16_t memory;
    // Has to match the element size of both parameters, since copying and clearing take their byte
    // counts from it.
    std::uint16_t bytes;
};

constexpr ChannelField kAttenuator{PAR_ATTENUATOR, PAR_MEMORY_ATTENUATOR, 2};
constexpr ChannelField kAfc{PAR_AFC, PAR_MEMORY_AFC, 2};
constexpr ChannelField kDemodulation{PAR_DEMODULATION, PAR_MEMORY_DEMODULATION, 2};
constexpr ChannelField kAntenna{PAR_ANTENNA_NUMBER, PAR_MEMORY_ANTENNA, 2};
constexpr ChannelField kSquelchThreshold{PAR_SQUELCH_THRESHOLD, PAR_MEMORY_SQUELCH_THRESHOLD, 2};
constexpr ChannelField kSquelchState{PAR_SQUELCH_STATE, PAR_MEMORY_SQUELCH_STATE, 2};
constexpr ChannelField kBandwidth{PAR_BANDWIDTH, PAR_MEMORY_BANDWIDTH, 4};
constexpr ChannelField kFrequency{PAR_FREQUENCY, PAR_MEMORY_FREQUENCY, 4};

// The order in which the current settings go into a channel.
constexpr std::array<ChannelField, 8> kStoredOrder{kAttenuator,       kAfc,          kDemodulation, kAntenna,
                                                   kSquelchThreshold, kSquelchState, kBandwidth,    kFrequency};

// The channel state has no current setting to pair with, so clearing works on this smaller type
// instead of ChannelField.
struct MemoryArray {
    std::int16_t parameter;
    std::uint16_t bytes;
};

constexpr MemoryArray arrayOf(const ChannelField& field) { return {field.memory, field.bytes}; }

// The order in which a channel's arrays are cleared.
constexpr std::array<MemoryArray, 9> kClearedOrder{{{PAR_MEMORY_STATE, 2},
                                                    arrayOf(kDemodulation),
                                                    arrayOf(kAttenuator),
                                                    arrayOf(kAfc),
                                                    arrayOf(kAntenna),
                                                    arrayOf(kSquelchThreshold),
                                                    arrayOf(kSquelchState),
                                                    arrayOf(kBandwidth),
                                                    arrayOf(kFrequency)}};

// A negative channel wraps to a high element, -2 to 65534, which lies outside the arrays and is
// left to the store to refuse.
std::uint16_t elementOf(std::int16_t channel) { return static_cast<std::uint16_t>(channel); }

// Compares whole values, so 2 and 3 pass; 0 and 1 do not, 1 being a channel that was activated
// without ever being stored.
bool holdsSettings(std::int16_t state) { return state == kHoldsSettings || state == kStoredChannel; }

void copyToChannel(RuleSteps& steps, const ChannelField& field, std::uint16_t channel) {
    steps.copy(field.current, 0, field.memory, channel, field.bytes, kept);
}

void copyFromChannel(RuleSteps& steps, const ChannelField& field, std::uint16_t channel) {
    steps.copy(field.memory, channel, field.current, 0, field.bytes, kept);
}

void storeCurrentSettings(RuleSteps& steps, std::uint16_t channel) {
    for (const ChannelField& field : kStoredOrder) copyToChannel(steps, field, channel);
}

bool squelchFollowsChannel(RuleSteps& steps) { return steps.read16(PAR_SQUELCH_CONTROL) == kSquelchFollowsChannel; }

// A channel's bandwidth becomes current together with the index standing for it.
void makeBandwidthCurrent(RuleSteps& steps, std::uint32_t bandwidth) {
    // The index is rounded up to a table entry, but the bandwidth is kept exactly: 10000 Hz gives
    // index 7, the entry for 15000 Hz, while PAR_BANDWIDTH receives 10000.
    steps.write16(PAR_BANDWIDTH_INDEX, 0, rules::bandwidthIndexOf(static_cast<std::int32_t>(bandwidth)), kept);
    steps.write32(PAR_BANDWIDTH, 0, bandwidth, kept);
}

// Bandwidth is not copied like the other fields because its index has to be set with it.
void recallSettings(RuleSteps& steps, std::uint16_t channel) {
    for (const ChannelField& field : {kAttenuator, kAfc, kDemodulation, kAntenna}) {
        copyFromChannel(steps, field, channel);
    }
    // Under any other squelch control the operator's present threshold and state stay in force.
    if (squelchFollowsChannel(steps)) {
        copyFromChannel(steps, kSquelchThreshold, channel);
        copyFromChannel(steps, kSquelchState, channel);
    }
    makeBandwidthCurrent(steps, steps.read32(PAR_MEMORY_BANDWIDTH, channel));
    copyFromChannel(steps, kFrequency, channel);
}

// The current settings and the channel's change places; the channel's
// state stays as it is.
void exchangeSettings(RuleSteps& steps, std::uint16_t channel) {
    // All eight values of the channel are read before storeCurrentSettings overwrites them;
    // reading any of them later would return the current setting just stored.
    const std::int16_t demodulation = steps.read16(PAR_MEMORY_DEMODULATION, channel);
    const std::int16_t attenuator = steps.read16(PAR_MEMORY_ATTENUATOR, channel);
    const std::int16_t afc = steps.read16(PAR_MEMORY_AFC, channel);
    const std::int16_t antenna = steps.read16(PAR_MEMORY_ANTENNA, channel);
    const std::int16_t squelchThreshold = steps.read16(PAR_MEMORY_SQUELCH_THRESHOLD, channel);
    const std::int16_t squelchState = steps.read16(PAR_MEMORY_SQUELCH_STATE, channel);
    const std::uint32_t bandwidth = steps.read32(PAR_MEMORY_BANDWIDTH, channel);
    const std::uint32_t frequency = steps.read32(PAR_MEMORY_FREQUENCY, channel);
    storeCurrentSettings(steps, channel);
    steps.write16(PAR_DEMODULATION, 0, demodulation, kept);
    steps.write16(PAR_ATTENUATOR, 0, attenuator, kept);
    steps.write16(PAR_AFC, 0, afc, kept);
    steps.write16(PAR_ANTENNA_NUMBER, 0, antenna, kept);
    // The channel has received the current squelch settings by now in either case; the control
    // decides only whether the channel's former ones become current.
    if (squelchFollowsChannel(steps)) {
        steps.write16(PAR_SQUELCH_THRESHOLD, 0, squelchThreshold, kept);
        steps.write16(PAR_SQUELCH_STATE, 0, squelchState, kept);
    }
    makeBandwidthCurrent(steps, bandwidth);
    steps.write32(PAR_FREQUENCY, 0, frequency, kept);
}

// One buffer of zeros serves every array: it is sized for 4-byte elements, and the 2-byte arrays
// use its first half. For 1000 channels that is 4000 bytes, of which a 2-byte array takes 2000.
// The state goes first, so a channel stops counting as stored before its settings are wiped.
void clearChannels(RuleSteps& steps, std::uint16_t first, std::uint16_t count) {
    const std::vector<std::uint8_t> zeros(std::size_t{count} * 4);
    for (const MemoryArray& array : kClearedOrder) {
        steps.writeRun(array.parameter, first, count, {zeros.data(), std::size_t{count} * array.bytes}, kept);
    }
}

void setActivation(RuleSteps& steps, std::uint16_t channel, bool activated) {
    const std::int16_t state = steps.read16(PAR_MEMORY_STATE, channel);
    // Touches the activation bit alone, so deactivating turns 3 into 2 and the channel can still
    // be recalled or exchanged; activating an empty channel turns 0 into 1, which cannot.
    const auto changed = static_cast<std::int16_t>(activated ? state | kActivated : state & ~kActivated);
    steps.write16(PAR_MEMORY_STATE, channel, changed, kept);
}

}  // namespace

// The settings go in before the state that declares them present. Storing sets the state to 3
// outright, so a channel that had been deactivated becomes active again. The answer is sent only
// when no step has failed.
std::int16_t rules_memoryStore(std::int16_t, const paramdb::DrainEvent* event) {
    RuleSteps steps;
    std::int16_t channel = steps.read16(PAR_MEMORY_STORE);
    if (channel == kCurrentChannel) channel = steps.read16(PAR_MEMORY_CHANNEL);
    storeCurrentSettings(steps, elementOf(channel));
    steps.writeUnchecked16(PAR_MEMORY_STATE, elementOf(channel), kStoredChannel, kept);
    // Puts the command parameter back to 0 once the channel number in it has been used.
    steps.write16(PAR_MEMORY_STORE, 0, 0, shown);
    if (!steps.failed()) steps.take(rules_sendAnswer(*event));
    return steps.result();
}

// The channel comes from PAR_MEMORY_CHANNEL, not from the value written to PAR_MEMORY_RECALL. A
// channel without settings leaves the current ones alone, yet the recall parameter is still reset
// to 0.
std::int16_t rules_memoryRecall(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint16_t channel = elementOf(steps.read16(PAR_MEMORY_CHANNEL));
    if (holdsSettings(steps.read16(PAR_MEMORY_STATE, channel))) recallSettings(steps, channel);
    steps.write16(PAR_MEMORY_RECALL, 0, 0, shown);
    return steps.result();
}

// Commands 5 and above do nothing; the command is not reset.
std::int16_t rules_memoryCommand(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint16_t channel = elementOf(steps.read16(PAR_MEMORY_CHANNEL));
    const auto command = static_cast<MemoryCommand>(steps.read16(PAR_MEMORY_COMMAND));
    // Needed before the switch because 0 is itself a command, deactivate: a command that could not
    // be read must not be acted on.
    if (steps.failed()) return steps.result();
    switch (command) {
        case MemoryCommand::deactivate:
            setActivation(steps, channel, false);
            break;
        case MemoryCommand::activate:
            setActivation(steps, channel, true);
            break;
        case MemoryCommand::exchange:
            // Without this test an empty channel's contents would replace the current settings.
            if (holdsSettings(steps.read16(PAR_MEMORY_STATE, channel))) exchangeSettings(steps, channel);
            break;
        case MemoryCommand::clearChannel:
            clearChannels(steps, channel, 1);
            break;
        case MemoryCommand::clearAll:
            // Starts at channel 0 and ignores the selected channel, though PAR_MEMORY_CHANNEL must
            // still have been read without failure to get here.
            clearChannels(steps, 0, kChannelCount);
            break;
    }
    return steps.result();
}

}  // namespace extension
