// The front-panel driver's slots: Init, Install and Remove, the requests of
// its users (Inctl), the knob counters (Input), the periodic Tick, and the
// switch to and from emulation.

#include "kernel/drivers/frontpanel_driver.h"

#include "kernel/drivers/frontpanel_instance.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/queues.h"
#include "platform/board/front_panel/front_panel_link.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {
namespace frontpanel {

// Both records have external linkage, unlike the helpers below, so code outside this source file
// can share them through the instance header.
DriverState driver{};
InstanceState instance{};

}  // namespace frontpanel

namespace {

using namespace frontpanel;
namespace Code = FrontpanelCode;

constexpr const char* kSource = "FPL8055";
constexpr std::uint8_t kRemoveSyncByte = board::frontpanel_link::kSync;

// A namespace-scope constant has static storage, so the address given to the channel in
// openChannel stays valid after that call returns.
constexpr SerialChannelOpen kChannelOpen{frontpanel_channelEvent, kInstance, kChannelError, kByteReceived,
                                         kTransmitComplete};

// Entries 0 to 63 stand for key presses and 64 to 127 for the releases of the same keys, both with
// the same code. Key 10 gives 16 * 2 + 1 = 33, at entries 10 and 74. The highest code is 119, for
// key 63.
constexpr FrontpanelKeyMap makeKeyMap() {
    constexpr std::array<std::uint8_t, 8> repeatingKeys{1, 9, 17, 24, 32, 40, 48, 58};
    constexpr std::size_t kReleaseOfKey57 = 121;
    FrontpanelKeyMap map{};
    for (std::uint16_t key = 0; key < 64; ++key) {
        const auto code = static_cast<std::uint16_t>(16 * (key % 8) + key / 8);
        bool repeats = false;
        for (const std::uint8_t repeating : repeatingKeys) repeats = repeats || repeating == key;
        // The repeat flag goes to the listed keys' press entries alone; their release entries
        // never get it.
        map[key] = static_cast<std::uint16_t>((repeats ? kReportPressAndRepeats : kReportPress) | code);
        const std::size_t release = 64u + key;
        // Entry 121 is 64 + 57, the release of key 57, and is the one entry marked kReportRelease.
        map[release] = static_cast<std::uint16_t>((release == kReleaseOfKey57 ? kReportRelease : kReportPress) | code);
    }
    return map;
}

bool isInitialised() { return driver.initialised == -1; }
bool isInstalled() { return instance.installed == -1; }
bool isDriverInstance(Instance number) { return number == kWholeModule || number == kInstance; }

// Remembers an explicitly named instance for later calls with kCurrentInstance. After Init the
// stored value is kWholeModule, so such a call is refused until an instance has been named.
Instance resolve(Instance number) {
    if (number != kCurrentInstance) driver.current = number;
    return driver.current;
}

// Reading the stored error also clears it, so one caller gets it and the next call goes on
// normally. A stored value that is not a failure reads as kDone.
Result takeLastError() {
    const Result error = instance.lastError;
    instance.lastError = kDone;
    return isFailure(error) ? error : kDone;
}

// Dereferences the configured channel pointer, which may be null when the driver is emulated.
// Callers therefore go through here only when channelOpen is set.
Result channel(std::size_t operation, Argument argument = kNoArgument) {
    return callChannel(*instance.config.channel, operation, instance.config.channelNumber, argument);
}

// Needs the configuration in place already, because the key queue is taken from it. The three
// sequence numbers are left alone: only Init zeroes them, so they run on across Remove and
// Install.
void resetInstance() {
    instance.linkDown = false;
    // Zero means stopped for the three counters, since countDown ignores a counter at 0. They stay
    // idle until something gives them a new value.
    instance.answerTimeout = 0;
    instance.pollCounter = 0;
    instance.recoveryCounter = 0;
    instance.syncToSend = 0;
    instance.lastKey = kNoKey;
    instance.current = {0xFE, kNoFrontpanelAnswer, 0, 0, 0, kNoAnswerCarried};
    instance.clearToSend = true;
    instance.byteCount = 0;
    instance.position = 0;
    instance.lastError = kDone;
    instance.keyQueue = instance.config.keyQueue.queue;
    instance.knobCounters = {0, 0};
    instance.configured = false;
    clearRequests();
}

// The channel's Close only silences it, so an Install after a Remove (an
// emulation switched on and off again) finds it still open from the earlier
// Install, with this driver's handler, and goes on with it.
Result openChannel() {
    const Result opened = channel(SerialOperation::open, argumentOf(&kChannelOpen));
    if (isFailure(opened) && opened != SerialChannelCode::alreadyOpen) return Code::channelNotOpened;
    // A local copy is handed over, so the channel is not given the address of the stored
    // configuration.
    SerialAttributes attributes = instance.config.attributes;
    return channel(SerialOperation::setAttributes, argumentOf(&attributes));
}

Result install() {
    // Starts from the constant configuration each time, so knob parameters set through Inctl do
    // not survive a Remove and a new Install.
    instance.config = frontpanelConfig;
    // With no channel there is nothing to open, so emulation is forced on, even if it was just
    // switched off through Emulate.
    if (instance.config.channel == nullptr) instance.emulation.emulate = 1;
    instance.channelOpen = instance.emulation.emulate != 1;
    // Comes before the channel is opened: opening hands over frontpanel_channelEvent as the
    // handler, and an event must find fresh state.
    resetInstance();
    if (instance.channelOpen) {
        // Any result other than kDone ends the installation here, with installed still 0.
        if (const Result failure = openChannel(); failure != kDone) return failure;
    }
    instance.linkState = Link::resynchronise;
    // From here on interrupts are held off, so that none sees the driver marked as installed
    // before the link has entered its first state.
    InterruptLockHold hold;
    instance.installed = -1;
    const Result result = runLink(Event::entered);
    return isFailure(result) ? result : kDone;
}

Result checkInstall(Instance number, Argument argument) {
    if (!isInitialised()) return Code::installNotInitialised;
    if (argument != kNoArgument) return Code::installArgument;
    if (!isDriverInstance(number)) return Code::installInstance;
    // A whole-module call passes this check even when installed; frontpanel_installDriver then
    // answers kDone without installing again.
    if (number == kInstance && isInstalled()) return Code::alreadyInstalled;
    return kDone;
}

// One synchronisation byte goes out before the channel falls silent.
Result remove() {
    InterruptLockHold hold;
    Result result = kDone;
    if (instance.channelOpen) {
        // Receive events are switched off first, so no further input reaches the link while it is
        // being shut down.
        result = channel(SerialOperation::disableReceiveEvents);
        channel(SerialOperation::writeByte, kRemoveSyncByte);
        const Result closed = channel(SerialOperation::close);
        // The first failure wins: the result of Close counts only if switching off receive events
        // succeeded. The result of writing the byte is not looked at.
        if (!isFailure(result)) result = closed;
    }
    // Cleared whatever the channel answered, so the driver counts as removed even when a failure
    // is returned.
    instance.installed = 0;
    return isFailure(result) ? result : kDone;
}

Result checkRemove(Instance number, Argument argument) {
    if (!isInitialised()) return Code::removeNotInitialised;
    if (argument != kNoArgument) return Code::removeArgument;
    if (!isDriverInstance(number)) return Code::removeInstance;
    if (number == kInstance && !isInstalled()) return Code::removeNotInstalled;
    return kDone;
}

// The payload holds three big-endian 16-bit values: knob, threshold, gain. The bytes 00 01 01 00
// 10 00 give knob 1 a threshold of 256 and a gain of 4096. The knob is checked before it is used
// as an index.
Result setKnobParameters(const FrontpanelRequest& request) {
    const std::uint16_t knob = byteorder::load_be16(&request.payload[0]);
    if (knob > 1) return Code::badKnob;
    instance.config.knobs[knob].threshold = byteorder::load_be16(&request.payload[2]);
    instance.config.knobs[knob].gain = byteorder::load_be16(&request.payload[4]);
    return kDone;
}

Result setKeyQueue(const FrontpanelRequest& request) {
    instance.keyQueue = static_cast<Instance>(byteorder::load_be16(&request.payload[0]));
    // Steps counted but not yet read are dropped, so the new queue does not start with movement
    // that belonged to the old one.
    instance.knobCounters = {0, 0};
    return kDone;
}

// Queues the request and then tells the link about it, in that order, so the link finds it when it
// runs. kAnswerFollows tells the caller that an answer goes to the request's target; without a
// target the result is kDone.
Result submit(const FrontpanelRequest& request) {
    if (const Result failure = appendRequest(request); failure != kDone) return failure;
    const Result result = runLink(Event::newRequest);
    if (isFailure(result)) return result;
    return request.target.module != kNoAnswerModule ? kAnswerFollows : kDone;
}

Result control(const FrontpanelRequest& request) {
    // Held for the whole request, because the queue, the knob counters and the link state are also
    // changed outside this call.
    InterruptLockHold hold;
    switch (request.code) {
        case FrontpanelRequestCode::knobParameters:
            return setKnobParameters(request);
        case FrontpanelRequestCode::keyQueue:
            return setKeyQueue(request);
        // Triggers the same event as a recovery counter that runs out in tick, without waiting for
        // it and without changing the counter here.
        case FrontpanelRequestCode::retryNow: {
            const Result result = runLink(Event::recover);
            return isFailure(result) ? result : kDone;
        }
        case FrontpanelRequestCode::beep:
        case FrontpanelRequestCode::longBeep:
            // A beep that would take the room kept for the settings is
            // dropped: keys faster than a person beep faster than the link
            // carries, and a beep lost then is no fault, while a setting
            // lost would leave the controller at odds with the screen.
            return beepTakesKeptRoom(request) ? kDone : submit(request);
        default:
            return submit(request);
    }
}

// The order matters. The whole module is refused before resolve, so it never becomes the current
// instance, and the stored error is taken last, so a call that fails another check does not use it
// up. When an error is pending, the request is not carried out; the caller gets the error instead
// and has to repeat the call.
Result checkControl(Instance number, Argument argument) {
    if (!isInitialised()) return Code::inctlNotInitialised;
    if (number == kWholeModule) return Code::inctlWholeModule;
    if (resolve(number) != kInstance) return Code::inctlInstance;
    if (argument == kNoArgument) return Code::inctlArgument;
    if (!isInstalled()) return Code::inctlNotInstalled;
    return takeLastError();
}

// Counts a driver-tick counter down; answers true when it runs out now.
bool countDown(std::uint32_t& counter) { return counter != 0 && --counter == 0; }

// Polls when nothing else goes to the controller: no request is queued, or
// the first one waits for memory and would hold the line silent.
Result pollWhenQuiet() {
    if (instance.requests.count == 0) {
        FrontpanelRequest poll{FrontpanelRequestCode::poll, kNoFrontpanelAnswer, {}};
        // Goes through Inctl like a user's request, so a pending stored error is returned here and
        // no poll is queued this time. The interrupt lock that tick holds is taken again inside
        // control, so the lock has to nest.
        return frontpanel_inctlDriver(kInstance, argumentOf(&poll));
    }
    // The poll must go in front of the waiting request, since one added at the end would wait
    // behind it.
    if (const Result failure = insertPollAhead(); failure != kDone) return failure;
    const Result result = runLink(Event::newRequest);
    return isFailure(result) ? result : kDone;
}

// Handles the timers in a fixed order: answer timeout, recovery, poll, then retry. A failure ends
// the tick at once, so the counters after it are not decremented in that tick.
Result tick() {
    InterruptLockHold hold;
    // A counter set to 20 triggers on the twentieth tick and then stays at 0 until it is set
    // again.
    if (countDown(instance.answerTimeout)) {
        if (const Result result = runLink(Event::timeout); isFailure(result)) return result;
    }
    if (countDown(instance.recoveryCounter)) {
        if (const Result result = runLink(Event::recover); isFailure(result)) return result;
    }
    if (countDown(instance.pollCounter)) {
        const Result polled = pollWhenQuiet();
        // Reloaded before the result is examined, so a failed poll does not stop the polling.
        instance.pollCounter = instance.config.pollInterval;
        if (isFailure(polled)) return polled;
    }
    // These two states have no counter here; they are retried on every tick until the link leaves
    // them.
    if (instance.linkState == Link::deliver || instance.linkState == Link::linkLost) {
        if (const Result result = runLink(Event::retry); isFailure(result)) return result;
    }
    return kDone;
}

// A pending stored error is answered first and then nothing is flushed, so the caller must call
// again to empty the queue.
Result flush() {
    const Result error = takeLastError();
    if (error != kDone) return error;
    InterruptLockHold hold;
    markAllAborted();
    // In these two states the requests are marked but the link is not restarted, and its current
    // state is kept.
    if (instance.linkState == Link::deliver || instance.linkState == Link::flushAborted) return kDone;
    if (instance.channelOpen) channel(SerialOperation::disableReceiveEvents);
    // The state is set by hand and then given the entered event, the same way install starts the
    // link.
    instance.linkState = Link::flushAborted;
    const Result result = runLink(Event::entered);
    return isFailure(result) ? result : kDone;
}

// When the setting does not change, nothing is reinstalled and the call just hands out a stored
// error, if the driver is installed.
Result emulate(const FrontpanelEmulation& emulation) {
    if (emulation.emulate != instance.emulation.emulate) {
        if (!isInstalled()) {
            // Without an installation the setting is merely kept; the next Install reads it to
            // decide whether to open the channel.
            instance.emulation = emulation;
        } else {
            // Removing comes before the change and installing after it. The removal shuts the
            // channel down if the old mode used it, and the installation opens it only if the new
            // mode needs it. If the removal fails, the old setting stays.
            const Result removed = frontpanel_removeDriver(kInstance, kNoArgument);
            if (removed != kDone) return removed;
            instance.emulation = emulation;
            const Result installed = frontpanel_installDriver(kInstance, kNoArgument);
            if (installed != kDone) return installed;
        }
    }
    return isInstalled() ? takeLastError() : kDone;
}

}  // namespace

const FrontpanelKeyMap frontpanelKeyMap = makeKeyMap();

// The values are matched to the structure's fields by position, so a field added or moved there
// needs the same change here. Install copies this record, and later changes affect the copy alone.
const FrontpanelConfig frontpanelConfig{
    0,
    0,
    &smcuartChannelTable.clientOperations,
    {9600, 8, 0, 1, 0},
    {{25, 17}, 1},
    {{129, 45}, 0},
    {3, queue_post},
    {4, queue_post},
    {5, queue_post},
    {3, ram_alloc},
    {7, ram_alloc},
    {8, ram_allocOrRecover},
    20,
    10,
    20,
    {{{{5, 2}, 16, 2, 4096, 32767}, {{5, 2}, 16, 0, 4096, 32767}}},
    {0x02, 0x08, 0x20, 0x0F, 0x01, 0x10},
    &frontpanelKeyMap,
};

Result frontpanel_initDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - InitDriver"};
    // Cleared first and set again near the end, so an Init with a wrong instance or no argument
    // leaves the other slots refusing calls.
    driver.initialised = 0;
    if (number != kWholeModule) return report(Code::initInstance, name, number, argument);
    if (argument == kNoArgument) return report(Code::initArgument, name, number, argument);
    driver.initWord = recordAt<const std::int16_t>(argument);
    // Marks the driver as not installed without touching the channel; openChannel accepts one that
    // is still open.
    instance.installed = 0;
    instance.emulation = {};
    instance.answerSequence = 0;
    instance.inputSequence = 0;
    instance.eventSequence = 0;
    driver.initialised = -1;
    driver.current = kWholeModule;
    return kDone;
}

Result frontpanel_installDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - InstallDriver"};
    if (const Result failure = checkInstall(number, argument); failure != kDone) {
        return report(failure, name, number, argument);
    }
    if (isInstalled()) return kDone;
    const Result result = install();
    // A channel that cannot be opened is answered without a report.
    return result == Code::channelNotOpened ? result : report(result, name, number, argument);
}

Result frontpanel_removeDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - RemoveDriver"};
    if (const Result failure = checkRemove(number, argument); failure != kDone) {
        return report(failure, name, number, argument);
    }
    // A whole-module call is answered with kDone when nothing is installed, while the same call
    // for the single instance has already failed in checkRemove.
    return isInstalled() ? report(remove(), name, number, argument) : kDone;
}

Result frontpanel_inctlDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - InctlDriver"};
    // The failure may also be a stored error from earlier link activity, which is then reported
    // under this operation's name.
    if (const Result failure = checkControl(number, argument); failure != kDone) {
        return report(failure, name, number, argument);
    }
    return report(control(recordAt<const FrontpanelRequest>(argument)), name, number, argument);
}

Result frontpanel_inputDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - InputDriver"};
    Result failure = kDone;
    if (!isInitialised()) {
        failure = Code::inputNotInitialised;
    } else if (number == kWholeModule) {
        failure = Code::inputWholeModule;
    } else if (resolve(number) != kInstance) {
        failure = Code::inputInstance;
    } else if (argument == kNoArgument) {
        failure = Code::inputArgument;
    } else if (!isInstalled()) {
        failure = Code::inputNotInstalled;
    }
    if (failure != kDone) return report(failure, name, number, argument);
    // The record works both ways: the caller fills in the knob number, and the steps since the
    // last reading are written back into it.
    KnobReading& reading = recordAt<KnobReading>(argument);
    if (reading.knob > 1) return Code::badKnobReading;
    // Reading and clearing must not be split by an interrupt, or steps counted between the two
    // would be lost.
    InterruptLockHold hold;
    reading.steps = instance.knobCounters[reading.knob];
    instance.knobCounters[reading.knob] = 0;
    // Success is kHandedBack rather than kDone, so callers must not compare with kDone to see
    // whether the reading worked.
    return kHandedBack;
}

// The whole module may be flushed without an installation and then answers kDone; the single
// instance answers inemptyNotInstalled.
Result frontpanel_inemptyDriver(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - InemptyDriver"};
    Result failure = kDone;
    if (!isInitialised()) {
        failure = Code::inemptyNotInitialised;
    } else if (!isDriverInstance(number)) {
        failure = Code::inemptyInstance;
    } else if (argument != kNoArgument) {
        failure = Code::inemptyArgument;
    } else if (number == kInstance && !isInstalled()) {
        failure = Code::inemptyNotInstalled;
    }
    if (failure != kDone) return report(failure, name, number, argument);
    return isInstalled() ? report(flush(), name, number, argument) : kDone;
}

// Does not require an installation, so emulation can be chosen between Init and Install.
Result frontpanel_emulate(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - Emulate"};
    Result failure = kDone;
    if (!isInitialised()) {
        failure = Code::emulateNotInitialised;
    } else if (argument == kNoArgument) {
        failure = Code::emulateArgument;
    } else if (!isDriverInstance(number)) {
        failure = Code::emulateInstance;
    }
    if (failure != kDone) return report(failure, name, number, argument);
    return report(emulate(recordAt<const FrontpanelEmulation>(argument)), name, number, argument);
}

// Sends nothing to the controller. It answers the error the link stored last and clears it, so a
// second call straight after answers kDone unless a new error has come in.
Result frontpanel_test(Instance number, Argument argument) {
    const OperationName name{kSource, "Frontpanel - Test"};
    Result failure = kDone;
    if (!isInitialised()) {
        failure = Code::testNotInitialised;
    } else if (number != kInstance) {
        failure = Code::testInstance;
    } else if (argument != kNoArgument) {
        failure = Code::testArgument;
    } else if (!isInstalled()) {
        failure = Code::testNotInstalled;
    } else {
        failure = takeLastError();
    }
    return report(failure, name, number, argument);
}

// Takes the whole module alone, where the beep driver's tick takes instance 0. Failures are
// answered without a call to report, and a driver that is not installed answers kDone.
Result frontpanel_tickDriver(Instance number, Argument argument) {
    if (!isInitialised()) return Code::tickNotInitialised;
    if (number != kWholeModule) return Code::tickInstance;
    if (argument != kNoArgument) return Code::tickArgument;
    return isInstalled() ? tick() : kDone;
}

Result frontpanel_error(Instance number, Argument argument) {
    return report(Code::noOperation, {kSource, "Frontpanel - Error"}, number, argument);
}

// The numbers are slots, reached through DriverOperationIndex: the beep driver's inctl is
// operation 9, which leads to slot 3.
const DriverTable frontpanelDriverTable = methodSlots<kDriverSlots>(frontpanel_error, {
    {0, frontpanel_initDriver},
    {1, frontpanel_test},
    {2, frontpanel_emulate},
    {3, frontpanel_inctlDriver},
    {4, frontpanel_inputDriver},
    {7, frontpanel_inemptyDriver},
    {13, frontpanel_installDriver},
    {14, frontpanel_removeDriver},
    {18, frontpanel_tickDriver},
});

}  // namespace kernel
