/*
 * Starts a process that waits for front-panel event signals and has the parameter store serve them
 * one after another, then gives the process id to the extension.
 */
#include "receiver/event_loop.h"

#include "extension/extension.h"
#include "paramdb/ui_event.h"

namespace receiver {
namespace {

constexpr std::size_t kEventLoopStack = 4096;
// The first element is the number of signal numbers that follow.
constexpr ose::SIGSELECT kUiEvents[] = {1, paramdb::SIG_UI_EVENT};

// The store takes the request block and frees the signal.
[[noreturn]] void loopReceive() {
    for (;;) {
        ose::Signal* event = ose::receive(kUiEvents);
        paramdb::userbase_serveUiEvent(&event);
    }
}

}  // namespace

void startEventLoop() {
    const ose::PROCESS loop = ose::create_process(ose::ProcessType::prioritized, kEventLoopName, loopReceive,
                                                  kEventLoopStack, kEventLoopPriority);
    ose::start(loop);
    extension::extension_recordEventProcess(loop);
}

}  // namespace receiver
