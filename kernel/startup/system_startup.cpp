#include "kernel/startup/system_startup.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/core/agency.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "kernel/core/queues.h"
#include "kernel/startup/startup_list.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace kernel {
namespace {

// --- The stop request ---

// The stop request travels as a queued call, like any call that reaches the
// framework from outside: the layers' orderly stop (see FirmwareLayers).
// When that does not end the loop in time, the run watch ends it itself.
constexpr Instance kStopQueue = 1;

// Set by requestShutdown, from any thread or a signal handler; taken by the
// run watch in BswProcess and cleared when the run has ended.
std::atomic<bool> stopRequested{false};

MemoryBlock stopMessage = staticBlock(0xFF, kWholeModule);


// A sequence still waiting for an answer when the loop ends would be left
// half done, and Code - Remove refuses to remove a sequence in use: the
// shutdown list would fail. So the exit waits until no stored sequence is
// in progress, stored sequence 0 (the start of the user interface) included.
std::vector<Instance> sequencesInProgress() {
    std::vector<Instance> running;
    for (Instance instance = 0; instance < static_cast<Instance>(kSequenceInstances); ++instance) {
        if (code_isInProgress(instance)) running.push_back(instance);
    }
    return running;
}

// --- What the operator is told ---

void tellOperator(const std::string& line) {
    std::printf("firmware: %s\n", line.c_str());
    std::fflush(stdout);
}

// The report of Code - Start for sequence 0 in the error store, if any.
const ErrorStoreEntry* sequenceZeroFailure() {
    const ErrorStore& store = errorStore();
    for (std::size_t i = store.readIndex; i != store.writeIndex; i = (i + 1) % kErrorStoreSlots) {
        const ErrorStoreEntry& entry = store.entries[i];
        if (entry.instance == 0 && std::strcmp(entry.label.data(), "Code - Start") == 0) return &entry;
    }
    return nullptr;
}

// What the operator is told of the user interface's start: how stored
// sequence 0 ended, and when the parameter store runs.
struct StartWatch {
    bool sequenceTold;
    bool storeTold;
    bool stopAnnounced;
    std::uint32_t elementsRun;  // since the stop request
    int ticksStill;             // without an element run since
    bool stopPosted;
    int ticksSinceStopPosted;
};
StartWatch startWatch{};
bool (*isParameterStoreRunning)() = nullptr;

void tellSequenceZero() {
    const ErrorStoreEntry* failure = sequenceZeroFailure();
    tellOperator(failure == nullptr ? std::string("stored sequence 0 done")
                                    : "stored sequence 0 stopped with " + std::to_string(failure->code));
}

void tellStartProgress() {
    if (!startWatch.sequenceTold && !code_isInProgress(0)) {
        startWatch.sequenceTold = true;
        tellSequenceZero();
    }
    if (!startWatch.storeTold && isParameterStoreRunning != nullptr && isParameterStoreRunning()) {
        startWatch.storeTold = true;
        tellOperator("user interface running");
    }
}

// Sequences in progress that run no element for this long after a stop
// request wait for an answer that does not come (a front-panel controller
// that fell silent): they are ended where they stand, so that the stop goes
// on. Once the receiver runs, a sequence's answers come within milliseconds;
// half a second keeps every stop within a second.
constexpr int kLongestStillTicks = 50;

void endWaitingSequences() {
    for (const Instance instance : sequencesInProgress()) {
        tellOperator("stored sequence " + std::to_string(instance) + " ended unfinished for the stop");
    }
    code_endAll();
    startWatch.sequenceTold = true;
}

// Counts the ticks in which no element has run, and ends the sequences
// that stand still too long.
void watchStoppingSequences() {
    const std::uint32_t elementsRun = code_elementsRun();
    if (elementsRun != startWatch.elementsRun) {
        startWatch.elementsRun = elementsRun;
        startWatch.ticksStill = 0;
    } else if (++startWatch.ticksStill == kLongestStillTicks && !sequencesInProgress().empty()) {
        endWaitingSequences();
    }
}

// The power failure that an orderly stop stands for, from the layers above.
struct PowerFail {
    void (*fail)();
    bool (*isServed)();
};
PowerFail powerFail{};
void (*announceStop)() = nullptr;

void announceStopOnce() {
    if (startWatch.stopAnnounced) return;
    startWatch.stopAnnounced = true;
    if (announceStop != nullptr) announceStop();
}

constexpr ose::OSTIME kTickMs = 10;

// The power fails once the loop has ended: the user interface's own stop
// has reached the receiver side by then, which stops serving on the power
// failure. BswProcess waits (its loop no longer runs) until the receiver
// side has served the failure, or for the longest wait of a sequence.
void failPowerForTheStop() {
    if (powerFail.fail == nullptr) return;
    powerFail.fail();
    for (int tick = 0; tick < kLongestStillTicks && !powerFail.isServed(); ++tick) ose::delay(kTickMs);
}

Result post(MemoryBlock& message) {
    QueueEntry entry = dataAddressOf(message);
    return queue_post(kStopQueue, argumentOf(&entry));
}

// The user interface's stop is queued once; a stop that has not ended the
// loop within 3 s (an answer that does not come) is cut short. The
// receiver answers each of the Extension's four transfers within about a
// quarter of a second. The loop is then told to exit here, not through a
// queued call: the stop queue's association may be the one that waits.
// Answers true when nothing is left to do.
constexpr int kLongestInterfaceStopTicks = 300;
bool postStop() {
    if (!startWatch.stopPosted) {
        startWatch.stopPosted = post(stopMessage) == kDone;
        return false;
    }
    if (++startWatch.ticksSinceStopPosted < kLongestInterfaceStopTicks) return false;
    return dispatcher_exitLoop(kWholeModule, kNoArgument) == kDone;
}

void tellStoredError(const ErrorStoreEntry& entry) {
    tellOperator("error " + std::to_string(entry.code) + " " + entry.source.data() + " " + entry.label.data());
}

// The entries from the oldest on, and the overflow entry of a frozen store.
void tellErrorStore() {
    const ErrorStore& store = errorStore();
    std::size_t i = store.readIndex;
    for (; i != store.writeIndex; i = (i + 1) % kErrorStoreSlots) tellStoredError(store.entries[i]);
    if (store.frozen != 0) tellStoredError(store.entries[i]);
}

// --- A stop during the start ---

// Until the receiver runs, the start process, not the run watch, answers a
// stop.
std::atomic<bool> startInProgress{false};
constexpr ose::OSTIME kStartWatchPeriodMs = 1;

// The start cannot be left in order, so the stop is the board's power
// failing there and then: once this run has taken the memory over, it is
// marked as left in order with its cache written out; before, the memory
// still holds what the last run left, and is left so. The run then ends,
// telling what the start has stored in the error store so far.
void stopDuringTheStart() {
    if (nonvolatile_isTakenOver()) nonvolatile_leaveInOrder();
    tellOperator("power fail during the start");
    tellErrorStore();
    stopRequested.store(false);
    ose::host::request_exit(0);
}

// Looks for a stop every millisecond until the receiver runs; a stop after
// that is the run watch's.
void watchForAStopDuringTheStart(bool (*isReceiverRunning)()) {
    while (startInProgress.load()) {
        if (stopRequested.load()) {
            startInProgress.store(false);
            stopDuringTheStart();
        } else if (isReceiverRunning()) {
            startInProgress.store(false);
        } else {
            ose::delay(kStartWatchPeriodMs);
        }
    }
}

// The run watch: every tick from the start of the user interface on, it
// tells the start's progress and, once a stop is requested after the start,
// tells the receiver side of it at once and queues the orderly stop as soon
// as stored sequence 0 has ended and no sequence is in progress. Its timer is periodic (every tick from the first,
// unaligned), so that it stands for the whole run: one armed anew each tick
// would be lost, and with it every later stop, the first time a burst of
// work had taken every entry of the Agency.
Result watchRun(Instance, Argument) {
    tellStartProgress();
    const bool stopping = stopRequested.load() && !startInProgress.load();
    if (stopping) announceStopOnce();
    if (stopping) watchStoppingSequences();
    if (stopping && startWatch.sequenceTold && sequencesInProgress().empty() && postStop()) {
        AgencyTimerKey watch{watchRun, kWholeModule, kNoArgument};
        agency_removeTime(kUnalignedTimers, argumentOf(&watch));
    }
    return kDone;
}

// Once the start has been told, the run watch has nothing to do at a tick
// until a stop is requested, which wakes the host (see requestShutdown): the
// host need not wake for the ticks at which no other timer falls due.
std::uint64_t quietTicks() {
    if (stopRequested.load() || !startWatch.sequenceTold || !startWatch.storeTold) return 0;
    return agency_quietTicks(AgencyTimerKey{watchRun, kWholeModule, kNoArgument});
}

void startRunWatch() {
    startWatch = StartWatch{};
    AgencyTimerRequest watch{1, TimerKind::periodicCall, watchRun, kWholeModule, kNoArgument};
    agency_setTime(kUnalignedTimers, argumentOf(&watch));
    ose::host::set_quiet_ticks(quietTicks);
}

void tellListResult(const std::string& list, Result result) {
    if (result == kDone) {
        tellOperator(list + " list done");
    } else if (!isFailure(result)) {
        tellOperator(list + " list stopped early: a step answered " + std::to_string(result));
    } else {
        tellOperator(list + " list failed with " + std::to_string(result));
    }
}

bool loopFailed = false;

void tellStage(BswStage stage, Result result) {
    switch (stage) {
        case BswStage::startupListRun:
            tellListResult("start-up", result);
            break;
        case BswStage::interfaceStarted:
            startRunWatch();
            break;
        case BswStage::loopEnded:
            ose::host::set_quiet_ticks(nullptr);
            loopFailed = isFailure(result);
            if (const LoopExitFailure failure = dispatcher_exitFailure(); failure.reason != kDone) {
                tellOperator(std::string("dispatcher loop ended: ") + failure.words + " (" +
                             std::to_string(failure.reason) + ")");
            } else if (loopFailed) {
                tellOperator("dispatcher loop failed with " + std::to_string(result));
            }
            if (stopRequested.load()) failPowerForTheStop();
            break;
        case BswStage::shutDown:
            tellListResult("shutdown", result);
            tellErrorStore();
            break;
    }
}

// A failed loop ends the run with exit status 1; a stop request that came
// during the shutdown is spent with the run.
void bswProcessBody() {
    loopFailed = false;
    bswprocess_main();
    stopRequested.store(false);
    ose::host::request_exit(loopFailed ? 1 : 0);
}

}  // namespace

void startProcessBody(board::RegisterSpace& nonvolatileMemory, board::RegisterSpace& processorBus,
                      const FirmwareLayers& layers) {
    if (layers.registerModules != nullptr) layers.registerModules();
    system_useEventLoopModule(layers.eventLoopModule);
    isParameterStoreRunning = layers.isParameterStoreRunning;
    if (layers.storedSequences != nullptr) code_useSequenceTable(*layers.storedSequences);
    if (layers.keyAutomata != nullptr) automat_useDefinitions(*layers.keyAutomata);
    bswprocess_setStageObserver(tellStage);
    powerFail = {layers.failPower, layers.isPowerFailServed};
    announceStop = layers.announceStop;
    writeCall(stopMessage, 0, layers.orderlyStop, kWholeModule);
    if (layers.installConsoleDriver != nullptr) layers.installConsoleDriver();
    nvllib_attachMemory(&nonvolatileMemory);
    if (layers.startReceiverSide != nullptr) layers.startReceiverSide(processorBus);
    startInProgress.store(layers.isReceiverRunning != nullptr);
    const ose::PROCESS bsw = ose::create_process(ose::ProcessType::prioritized, kBswProcessName, bswProcessBody,
                                                 kBswProcessStack, kBswProcessPriority);
    ose::start(bsw);
    watchForAStopDuringTheStart(layers.isReceiverRunning);
    ose::stop(ose::current_process());
}

void requestShutdown() {
    stopRequested.store(true);
    ose::host::wake_host();
}

bool isShutdownRequested() { return stopRequested.load(); }

}  // namespace kernel
