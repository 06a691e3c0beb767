#pragma once
// A framework process in fast virtual time with the kernel modules the
// drivers rely on (error store, Agency lists, semaphores, queues, memory
// blocks), and helpers to read what the drivers queued and reported.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/error_store.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/core/semaphores.h"
#include "tests/kernel/error_store_reading.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace kernel::testing {

// A call taken out of a queue, with a copy of its argument record.
struct TakenCall {
    std::uint8_t tag;
    CallIdentifier callIdentifier;
    Instance instance;
    std::uint16_t length;
    CallMessage message;

    template <typename Record>
    Record argument() const {
        Record record{};
        std::memcpy(&record, message.argument, sizeof(Record));
        return record;
    }
};

class DriverTest : public ose::testing::KernelTest, protected ErrorStoreReading {
protected:
    // Runs `body` in a process of the framework's priority, after starting
    // the kernel modules, and ends the run when it returns.
    void runFramework(const std::function<void()>& body) {
        spawn("BswProcess", 4, [&] {
            startKernelModules();
            body();
            ose::host::request_exit(0);
        });
        run();
    }

    static void startKernelModules() {
        interruptLock_reset();
        ASSERT_EQ(agency_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(semaphor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(semaphor_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(queue_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(queue_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(ram_install(kWholeModule, kNoArgument), kDone);
        for (Instance list = 1; list < static_cast<Instance>(kAgencyLists); ++list) {
            agency_install(list, kNoArgument);
        }
        // The store starts empty: the lists that the queues installed already
        // were reported above.
        ASSERT_EQ(returns_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(returns_install(kWholeModule, kNoArgument), kDone);
    }

    // The oldest call waiting in a queue; its block is freed.
    static std::optional<TakenCall> takeCall(Instance queue) {
        kernel::QueueEntry entry = 0;
        if (queue_accept(queue, argumentOf(&entry)) != kHandedBack) return std::nullopt;
        const CallMessage& message = callMessageAt(entry);
        TakenCall taken{message.tag, message.callIdentifier, message.instance, blockOf(entry).length, message};
        ram_free(kWholeModule, entry);
        return taken;
    }

    static std::size_t waiting(Instance queue) {
        QueueInquiry inquiry{};
        queue_inquiry(queue, argumentOf(&inquiry));
        return inquiry.count;
    }
};

}  // namespace kernel::testing
