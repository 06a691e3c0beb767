/*
 * Posts the start message to the event-loop process and, when that message is handled, reports the
 * start and runs the work registered beforehand, if any.
 */
#include "receiver/application_start.h"

#include <cstdio>

#include "kernel/core/framework_call.h"
#include "receiver/active_objects.h"
#include "receiver/event_loop.h"

namespace receiver {
namespace {

void (*startWork)() = nullptr;

}  // namespace

void SetApplicationStartWork(void (*work)()) { startWork = work; }

bool SendAppStart() {
    ose::PROCESS loop = ose::no_process;
    if (GetLoopProcess(kernel::kWholeModule, kernel::argumentOf(&loop)) != kernel::kHandedBack ||
        loop == ose::no_process) {
        return false;
    }
    // The top 8 bits of 0xD0001 are 0, so DispatchSignal routes this message to the application.
    auto* message = ose::alloc_record<GenericMessage>(SIG_APP_START);
    message->synchronous = 0;
    auto* signal = reinterpret_cast<ose::Signal*>(message);
    ose::send(&signal, loop);
    return true;
}

void HandleApplicationSignal(ose::Signal** signal) {
    if (messageNumberOf((*signal)->sig_no) == SIG_APP_START) {
        std::printf("firmware: receiver application started\n");
        std::fflush(stdout);
        if (startWork != nullptr) startWork();
    }
    // Messages with other numbers are freed without any action.
    ose::free_buf(signal);
}

}  // namespace receiver
