#include "kernel/startup/system_startup.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/core/agency.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/core/call_message.h"
#include "kernel/core/error_store.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "kernel/core/queues.h"
#include "kernel/startup/startup_list.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace kernel {
namespace {

// --- The stop request ---

// The stop request travels as Dispatcher - ExitLoop, queued like any call
// that reaches the framework from outside.
constexpr CallIdentifier kExitLoop{2, 9};
constexpr Instance kStopQueue = 1;

std::atomic<int> stopRequestWriter{-1};
int stopRequestReader = -1;
bool stopPosted = false;

MemoryBlock makeExitMessage() {
    MemoryBlock block = staticBlock(0xFF, kWholeModule);
    writeCall(block, 0, kExitLoop, kWholeModule);
    return block;
}
MemoryBlock exitMessage = makeExitMessage();

// Runs when a stop request is readable: takes the bytes and queues the exit
// once. A second exit could still wait in its queue when the loop has
// ended, and the Dispatcher refuses to remove a queue that holds an entry.
void passStopRequest() {
    char bytes[16];
    bool requested = false;
    while (::read(stopRequestReader, bytes, sizeof bytes) > 0) requested = true;
    if (!requested || stopPosted) return;
    QueueEntry exit = dataAddressOf(exitMessage);
    stopPosted = queue_post(kStopQueue, argumentOf(&exit)) == kDone;
}

void openStopRequests() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    stopRequestReader = ends[0];
    stopPosted = false;
    const ose::PROCESS watcher =
        ose::create_process(ose::ProcessType::interrupt, "stop_request", passStopRequest, 1024, 0);
    ose::start(watcher);
    ose::host::watch_fd(stopRequestReader, POLLIN, watcher);
    stopRequestWriter.store(ends[1]);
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
// sequence 0 ended, and when the parameter store runs. The watch looks
// every tick until it has told both.
struct StartWatch {
    bool sequenceTold;
    bool storeTold;
};
StartWatch startWatch{};
bool (*isParameterStoreRunning)() = nullptr;

void tellSequenceZero() {
    const ErrorStoreEntry* failure = sequenceZeroFailure();
    tellOperator(failure == nullptr ? std::string("stored sequence 0 done")
                                    : "stored sequence 0 stopped with " + std::to_string(failure->code));
}

Result watchStart(Instance, Argument) {
    if (!startWatch.sequenceTold && !code_isInProgress(0)) {
        startWatch.sequenceTold = true;
        tellSequenceZero();
    }
    if (!startWatch.storeTold && isParameterStoreRunning != nullptr && isParameterStoreRunning()) {
        startWatch.storeTold = true;
        tellOperator("user interface running");
    }
    const bool done = startWatch.sequenceTold && (startWatch.storeTold || isParameterStoreRunning == nullptr);
    if (!done) {
        AgencyTimerRequest again{1, TimerKind::singleCall, watchStart, kWholeModule, kNoArgument};
        agency_setTime(kTimerList, argumentOf(&again));
    }
    return kDone;
}

void watchSequenceZero() {
    startWatch = StartWatch{};
    AgencyTimerRequest watch{1, TimerKind::singleCall, watchStart, kWholeModule, kNoArgument};
    agency_setTime(kTimerList, argumentOf(&watch));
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

void tellListResult(const std::string& list, Result result) {
    if (result == kDone) {
        tellOperator(list + " list done");
    } else if (!isFailure(result)) {
        tellOperator(list + " list stopped early: a step answered " + std::to_string(result));
    } else {
        tellOperator(list + " list failed with " + std::to_string(result));
    }
}

void tellStage(BswStage stage, Result result) {
    switch (stage) {
        case BswStage::startupListRun:
            tellListResult("start-up", result);
            break;
        case BswStage::interfaceStarted:
            watchSequenceZero();
            break;
        case BswStage::shutDown:
            tellListResult("shutdown", result);
            tellErrorStore();
            break;
    }
}

void bswProcessBody() {
    bswprocess_main();
    ose::host::request_exit(0);
}

}  // namespace

void startProcessBody(board::SmcUart& frontPanelUart, board::RegisterSpace& nonvolatileMemory,
                      board::RegisterSpace& processorBus, const FirmwareLayers& layers) {
    if (layers.registerModules != nullptr) layers.registerModules();
    system_useEventLoopModule(layers.eventLoopModule);
    isParameterStoreRunning = layers.isParameterStoreRunning;
    if (layers.storedSequences != nullptr) code_useSequenceTable(*layers.storedSequences);
    bswprocess_setStageObserver(tellStage);
    frontPanelUart.install();
    nvllib_attachMemory(&nonvolatileMemory);
    openStopRequests();
    if (layers.startReceiverSide != nullptr) layers.startReceiverSide(processorBus);
    const ose::PROCESS bsw = ose::create_process(ose::ProcessType::prioritized, kBswProcessName, bswProcessBody,
                                                 kBswProcessStack, kBswProcessPriority);
    ose::start(bsw);
    ose::stop(ose::current_process());
}

void requestShutdown() {
    const int writer = stopRequestWriter.load();
    if (writer < 0) {
        ose::host::request_exit(0);
        return;
    }
    const char request = 1;
    [[maybe_unused]] const ssize_t written = ::write(writer, &request, 1);
}

}  // namespace kernel
