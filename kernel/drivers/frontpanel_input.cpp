// The controller's input bytes: keys, key releases and knob steps become
// calls of the input target in the key queue, controller events calls of
// the event target in the event queue.

#include <algorithm>

#include "kernel/core/call_message.h"
#include "kernel/drivers/frontpanel_instance.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "platform/board/front_panel/front_panel_link.h"

namespace kernel::frontpanel {
namespace {

namespace link = board::frontpanel_link;

constexpr std::uint16_t kReportBits = 0x0700;
constexpr std::int32_t kLargestFactor = 4096;
constexpr std::int32_t kUnaccelerated = 8;  // the factor of a step that stays as it is (in eighths)
constexpr std::int16_t kCounterLimit = 32767;

// A block of the pool, or 0 when there is none.
std::intptr_t allocateBlock(const PoolBinding& pool) {
    RamRequest request{kFrontpanelDriver, instance.config.blockValue, 0};
    return pool.allocate(pool.pool, argumentOf(&request)) == kHandedBack ? request.data : 0;
}

// Answers true when the queue took the call; a refused call is freed.
bool post(Instance queue, Method postRoutine, std::intptr_t data) {
    kernel::QueueEntry entry = data;
    if (!isFailure(postRoutine(queue, argumentOf(&entry)))) return true;
    ram_free(kWholeModule, data);
    return false;
}

bool postInputCall(std::uint16_t value, std::uint8_t kind) {
    const std::intptr_t data = allocateBlock(instance.config.inputPool);
    if (data == 0) return false;
    const CallTarget& target = instance.config.inputCall;
    writeCall(blockOf(data), instance.inputSequence++, target.callIdentifier, target.instance,
              FrontpanelInputCall{value, kind});
    return post(instance.keyQueue, instance.config.keyQueue.post, data);
}

std::uint16_t keyMapEntry(std::uint8_t index) { return (*instance.config.keyMap)[index]; }

void keyPressed(std::uint8_t key) {
    const std::uint16_t entry = keyMapEntry(key);
    const auto code = static_cast<std::uint16_t>(entry & ~kReportBits);
    bool posted = false;
    if (key == instance.lastKey) {
        if ((entry & kReportPressAndRepeats) == 0) return;
        posted = postInputCall(code | kKeyRepeated, kKeyInput);
    } else if ((entry & (kReportPress | kReportPressAndRepeats)) != 0) {
        posted = postInputCall(code, kKeyInput);
    }
    if (posted) instance.lastKey = key;
}

void keyReleased(std::uint8_t byte) {
    const std::uint16_t entry = keyMapEntry(byte);
    if ((entry & kReportRelease) != 0) {
        postInputCall(static_cast<std::uint16_t>((entry & ~kReportBits) | kKeyReleased), kKeyInput);
    }
    instance.lastKey = kNoKey;
}

// Big steps are multiplied: the faster the knob turns, the further it goes.
std::int32_t accelerate(std::int32_t step, const KnobAcceleration& acceleration) {
    const std::int32_t square = step * step;
    if (square <= acceleration.threshold) return step;
    if (square >= static_cast<std::int32_t>(acceleration.limit)) {
        return step < 0 ? -acceleration.maximum : acceleration.maximum;
    }
    // factor = (square * 8 / threshold) * gain + 8. A threshold of 0 would
    // divide by zero: it makes every step infinitely fast, so the factor is
    // the largest, except that a gain of 0 never accelerates.
    std::int32_t factor = kUnaccelerated;
    if (acceleration.gain != 0) {
        factor = acceleration.threshold == 0
                     ? kLargestFactor
                     : std::min((square * 8) / acceleration.threshold * acceleration.gain + 8, kLargestFactor);
    }
    return (factor * step) >> 3;
}

void knobTurned(std::size_t knob, std::int32_t step) {
    const std::int32_t accelerated = accelerate(step, instance.config.knobs[knob]);
    if (!postInputCall(0, knob == 0 ? kKnob1Input : kKnob2Input)) return;
    const std::int32_t sum = instance.knobCounters[knob] + accelerated;
    if (sum < kCounterLimit && sum > -kCounterLimit) instance.knobCounters[knob] = static_cast<std::int16_t>(sum);
}

std::int32_t knobStep(std::uint8_t byte, int largest, std::uint8_t negative) {
    const std::int32_t magnitude = byte & largest;
    return (byte & negative) != 0 ? -magnitude : magnitude;
}

}  // namespace

void receiveInputByte(std::uint8_t byte) {
    if (byte < link::kFirstKeyRelease) {
        keyPressed(byte);
    } else if (byte < link::kFirstKnob1Step) {
        keyReleased(byte);
    } else if (byte < link::kFirstKnob2Step) {
        knobTurned(0, knobStep(byte, link::kKnob1LargestStep, link::kKnob1Negative));
    } else if (byte < link::kFirstEvent) {
        knobTurned(1, knobStep(byte, link::kKnob2LargestStep, link::kKnob2Negative));
    } else {
        postEventCall(byte);
    }
}

bool postEventCall(std::uint16_t value) {
    const std::intptr_t data = allocateBlock(instance.config.eventPool);
    if (data == 0) return false;
    const CallTarget& target = instance.config.eventCall;
    writeCall(blockOf(data), instance.eventSequence++, target.callIdentifier, target.instance,
              FrontpanelEventCall{value});
    post(instance.config.eventQueue.queue, instance.config.eventQueue.post, data);
    return true;
}

}  // namespace kernel::frontpanel
