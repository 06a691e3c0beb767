#pragma once
// The framework's kernel modules brought up as the framework process brings
// them up, on a kernel stand-in in fast virtual time, with probe modules in
// place of the upper layers: the Extension (event target), Notice (system
// errors) and a test module whose methods run what a test tells them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/queues.h"
#include "kernel/core/semaphores.h"
#include "kernel/drivers/timer_reading.h"
#include "kernel/core/translator.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/error_store_reading.h"

namespace kernel::testing {

using Behaviour = std::function<Result(Instance, Argument)>;

inline constexpr std::size_t kProbeSlots = 48;
inline constexpr std::uint8_t kTestModule = 8;
inline constexpr std::uint8_t kNoticeModule = 37;
inline constexpr std::uint8_t kExtensionModule = 129;
inline constexpr std::uint8_t kSendEventSignal = 44;
inline constexpr std::uint8_t kShowSystemError = 4;

// A module whose slots run the behaviour a test gives them and answer 0
// otherwise.
struct Probe {
    std::array<Behaviour, kProbeSlots> methods{};
};

inline std::array<Probe, 3> probes;
enum ProbeIndex : std::size_t { testProbe, noticeProbe, extensionProbe };

template <std::size_t P, std::size_t S>
Result probeSlot(Instance instance, Argument argument) {
    const Behaviour& behaviour = probes[P].methods[S];
    return behaviour ? behaviour(instance, argument) : kDone;
}

template <std::size_t P, std::size_t... S>
constexpr std::array<Method, kProbeSlots> probeSlots(std::index_sequence<S...>) {
    return {probeSlot<P, S>...};
}

template <std::size_t P>
inline constexpr std::array<Method, kProbeSlots> probeTable = probeSlots<P>(std::make_index_sequence<kProbeSlots>{});

template <std::size_t P>
inline const ModuleDescriptor probeDescriptor = describeModule(kModuleKind, kAllMethodsLocked, probeTable<P>);

// The Timer driver as the Agency sees it: ticks counted by the test (or by a
// timer-interrupt process that posts each tick to queue 16).
struct FakeTimer {
    static inline std::uint32_t pendingTicks = 0;
    static inline std::uint32_t tickCount = 0;
    static inline bool runsTickProcess = false;
    static inline ose::PROCESS tickProcess = ose::no_process;

    static Result input(Instance, Argument argument) {
        TimerReading& reading = recordAt<TimerReading>(argument);
        if (reading.mode == kTakePendingTicks) {
            reading.ticks = pendingTicks;
            pendingTicks = 0;
        } else {
            reading.ticks = tickCount;
        }
        reading.microseconds = 0;
        return kHandedBack;
    }

    // One 10 ms tick as the Timer driver counts it.
    static void tick() {
        ++tickCount;
        if (pendingTicks++ == 0) {
            QueueEntry entry = -1;
            queue_post(kTickQueue, argumentOf(&entry));
        }
    }

    static Result install(Instance, Argument) {
        if (runsTickProcess) {
            tickProcess = ose::create_process(ose::ProcessType::timer_interrupt, "timer_irq", tick, 200, 5, 10);
            ose::start(tickProcess);
        }
        return kDone;
    }

    static Result remove(Instance, Argument) { return kDone; }

    static constexpr std::size_t slotOf(DriverOperation operation) {
        return DriverOperationIndex[static_cast<std::size_t>(operation)];
    }

    static DriverTable table() {
        return methodSlots<kDriverSlots>(translator_error, {{slotOf(DriverOperation::input), input},
                                                            {slotOf(DriverOperation::install), install},
                                                            {slotOf(DriverOperation::remove), remove}});
    }
};

inline const DriverTable fakeTimerTable = FakeTimer::table();

class FrameworkTest : public ::testing::Test, protected ErrorStoreReading {
protected:
    explicit FrameworkTest(bool tickProcess = false) : kernel_({.clock = ose::host::ClockMode::fast}) {
        probes = {};
        FakeTimer::pendingTicks = 0;
        FakeTimer::tickCount = 0;
        FakeTimer::runsTickProcess = tickProcess;
        probes[noticeProbe].methods[kShowSystemError] = [this](Instance, Argument argument) {
            systemErrors.push_back(recordAt<const SystemErrorRecord>(argument).code);
            return kDone;
        };
        probes[extensionProbe].methods[kSendEventSignal] = [this](Instance, Argument argument) {
            events.push_back(recordAt<const std::intptr_t>(argument));
            return kDone;
        };
        registerModule(kTestModule, &probeDescriptor<testProbe>);
        registerModule(kNoticeModule, &probeDescriptor<noticeProbe>);
        registerModule(kExtensionModule, &probeDescriptor<extensionProbe>);
        attachTimerDriver(&fakeTimerTable);
    }

    ~FrameworkTest() override {
        registerModule(kTestModule, nullptr);
        registerModule(kNoticeModule, nullptr);
        registerModule(kExtensionModule, nullptr);
        attachTimerDriver(nullptr);
    }

    // The kernel modules in the order of the framework process's own start
    // and the start-up list.
    void SetUp() override {
        interruptLock_reset();
        ASSERT_EQ(returns_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(agency_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(semaphor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(queue_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(dispatcher_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(semaphor_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(dispatcher_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(ram_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(translator_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(translator_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(ram_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(agency_install(kWholeModule, kNoArgument), kDone);
    }

    Behaviour& method(std::uint8_t slot) { return probes[testProbe].methods[slot]; }

    ose::PROCESS spawn(const char* name, ose::OSPRIORITY priority, ose::ProcessEntry entry) {
        const ose::PROCESS pid =
            ose::create_process(ose::ProcessType::prioritized, name, std::move(entry), 4096, priority);
        ose::start(pid);
        return pid;
    }

    ose::host::RunResult run() { return kernel_.run(); }

    // Runs the dispatcher loop in a framework process (priority 4) until it
    // ends; `before` runs in that process first. Answers dispatcher_start's
    // result.
    Result runLoop(const std::function<void()>& before = {}) {
        Result result = -1;
        bool started = false;
        spawn("BswProcess", 4, [&] {
            started = true;
            if (before) {
                before();
            }
            result = dispatcher_start(kWholeModule, kNoArgument);
            ose::host::request_exit(0);
        });
        lastRun = run();
        EXPECT_TRUE(started) << "the framework process runs once per test";
        return result;
    }

    // Runs `body` in a framework process (priority 4) once `start` has run
    // there without a fatal failure; the run is to end by the process's own
    // request.
    void inStartedFrameworkProcess(const std::function<void()>& start, const std::function<void()>& body) {
        bool started = false;
        spawn("BswProcess", 4, [&] {
            started = true;
            start();
            if (!HasFatalFailure()) {
                body();
            }
            ose::host::request_exit(0);
        });
        lastRun = run();
        EXPECT_EQ(lastRun.outcome, ose::host::RunOutcome::exit_requested) << lastRun.report;
        // The kernel runs once per test: a second run ends at once, and its
        // body would be skipped without a word.
        EXPECT_TRUE(started) << "the framework process runs once per test";
    }

    static Result post(Instance queue, QueueEntry entry) { return queue_post(queue, argumentOf(&entry)); }

    // Posts a call of the test module's method to queue `queue`.
    Result postCall(Instance queue, std::uint8_t slot, Instance instance = 0) {
        return post(queue, callMessage(kMessagePool, slot, instance));
    }

    // A test method that notes its name and answers `answer`.
    Behaviour noting(std::string name, Result answer = kDone) {
        return [this, name, answer](Instance, Argument) {
            notes.push_back(name);
            return answer;
        };
    }

    static constexpr Instance kMessagePool = 6;
    std::vector<std::string> notes;
    ose::host::RunResult lastRun{};

    // A block of `pool` holding a call of the test module.
    std::intptr_t callMessage(Instance pool, std::uint8_t method, Instance instance, std::uint8_t tag = 0) {
        RamRequest request{kTestModule, 0, 0};
        EXPECT_EQ(ram_alloc(pool, argumentOf(&request)), kHandedBack);
        writeCall(blockOf(request.data), tag, {kTestModule, method}, instance);
        return request.data;
    }

    // Runs `work` inside a queued call of context 3, as the framework runs
    // every call (keys included); answers what `work` answered.
    Result inCall(const std::function<Result()>& work) {
        Result result = -1;
        method(20) = [&](Instance, Argument) {
            result = work();
            return kDone;
        };
        translator_call(3, callMessage(kMessagePool, 20, 0));
        return result;
    }

    std::int16_t freeBlocks() {
        FreeBlockCount counts{};
        ram_getFree(0, argumentOf(&counts));
        return counts.area;
    }

    static std::int16_t semaphoreCount(Instance semaphore) {
        std::int16_t count = -1;
        semaphor_test(semaphore, argumentOf(&count));
        return count;
    }

    std::vector<Result> systemErrors;
    std::vector<std::intptr_t> events;

private:
    ose::host::Kernel kernel_;
};

}  // namespace kernel::testing
