#pragma once
// A receiver application for the receiver side's own tests: it sits in
// slot 0 of the listener table while it lives and says when its start
// message arrives.

#include <cstdio>

#include "receiver/listener/application_listener.h"
#include "receiver/listener/listener_table.h"

namespace receiver::testing {

class AnnouncingApplication : public ApplicationListener {
public:
    AnnouncingApplication() {
        ListenerTable& table = GetListenerTable();
        table.slots[0] = this;
        if (table.used == 0) table.used = 1;
    }
    ~AnnouncingApplication() override { GetListenerTable().slots[0] = nullptr; }

    std::int32_t HandleSignal(CGenericMessage* message) override {
        if (messageNumberOf(message->signalNumber) != SIG_APP_START) return 0;
        std::printf("firmware: receiver application started\n");
        std::fflush(stdout);
        return CGeneric::HandleSignal(message);
    }
};

}  // namespace receiver::testing
