#pragma once
// Runs a piece of work in the receiver's event-loop process, where the
// receiver object, the application and the hardware drivers run, and
// waits until it has run.

#include <functional>
#include <utility>

#include "receiver/device/device.h"
#include "receiver/startup/receiver_start.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/generic_message.h"

namespace programs::testing {

class InReceiverLoop final : public receiver::CGeneric {
public:
    static void run(std::function<void()> work) {
        InReceiverLoop probe(std::move(work));
        probe.Attach(receiver::TheDevice().OwnerProcess());
        auto* message = receiver::NewMessage<receiver::CGenericMessage>(1);
        probe.Call(message);
        receiver::DeleteMessage(message);
        Detach(&probe);
    }

    std::int32_t HandleSignal(receiver::CGenericMessage*) override {
        work_();
        return 0;
    }

private:
    explicit InReceiverLoop(std::function<void()> work) : work_(std::move(work)) {}
    std::function<void()> work_;
};

}  // namespace programs::testing
