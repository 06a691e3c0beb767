/*
 * Starts BswProcess and turns a stop request from outside into a queued call that ends its
 * dispatcher loop. requestShutdown only writes a byte to a pipe; an interrupt process watching the
 * other end posts the exit message from within the OSE kernel, where queue calls belong. Once
 * bswprocess_main returns, the run ends.
 */
#include "kernel/system_startup.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "kernel/bsw_process.h"
#include "kernel/call_message.h"
#include "kernel/queues.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace kernel {
namespace {

// The stop request travels as Dispatcher - ExitLoop, queued like any call
// that reaches the framework from outside.
constexpr CallIdentifier kExitLoop{2, 9};
constexpr Instance kStopQueue = 1;

// Stays -1 until the watcher is ready, or for the whole run if the pipe could not be made;
// requestShutdown then ends the run directly.
std::atomic<int> stopRequestWriter{-1};
int stopRequestReader = -1;

MemoryBlock makeExitMessage() {
    MemoryBlock block = staticBlock(0xFF, kWholeModule);
    writeCall(block, 0, kExitLoop, kWholeModule);
    return block;
}
// Static because the queue entry carries the block's address, not its contents.
MemoryBlock exitMessage = makeExitMessage();

// Runs when a stop request is readable: takes the bytes and queues the exit.
void passStopRequest() {
    char bytes[16];
    // Emptying the pipe merges requests: 20 waiting bytes are read as 16 and 4, the next read
    // fails because the pipe is non-blocking, and one exit is posted.
    bool requested = false;
    while (::read(stopRequestReader, bytes, sizeof bytes) > 0) requested = true;
    if (!requested) return;
    kernel::QueueEntry exit = dataAddressOf(exitMessage);
    queue_post(kStopQueue, argumentOf(&exit));
}

void openStopRequests() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    stopRequestReader = ends[0];
    const ose::PROCESS watcher =
        ose::create_process(ose::ProcessType::interrupt, "stop_request", passStopRequest, 1024, 0);
    ose::start(watcher);
    ose::host::watch_fd(stopRequestReader, POLLIN, watcher);
    // Published last, so that no byte is written before the reader is being watched.
    stopRequestWriter.store(ends[1]);
}

void bswProcessBody() {
    bswprocess_main();
    ose::host::request_exit(0);
}

}  // namespace

void startProcessBody(board::SmcUart& frontPanelUart) {
    frontPanelUart.install();
    openStopRequests();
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
    // The value is never looked at. A write refused by a full pipe loses nothing, as unread
    // requests are already waiting there.
    const char request = 1;
    [[maybe_unused]] const ssize_t written = ::write(writer, &request, 1);
}

}  // namespace kernel
