#pragma once
// Runs a piece of work in the receiver's event-loop process, where the
// receiver object, the application and the hardware drivers run, and
// waits until it has run. For the host tools and tests that look at or
// change the receiver from a process of their own.

#include <functional>
#include <utility>

#include "receiver/device/device.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/generic_message.h"
#include "receiver/startup/receiver_start.h"

namespace receiver {

class InReceiverLoop final : public CGeneric {
public:
    static void run(std::function<void()> work) {
        InReceiverLoop probe(std::move(work));
        probe.Attach(TheDevice().OwnerProcess());
        auto* message = NewMessage<CGenericMessage>(1);
        probe.Call(message);
        DeleteMessage(message);
        Detach(&probe);
    }

    std::int32_t HandleSignal(CGenericMessage*) override {
        work_();
        return 0;
    }

private:
    explicit InReceiverLoop(std::function<void()> work) : work_(std::move(work)) {}
    std::function<void()> work_;
};

}  // namespace receiver
