#pragma once
// The parameter store brought up as the framework process's start-up list
// brings it up (Init, Install, the Nonvolatile driver, TestRam, Reload, the
// driver's output control), on the kernel modules of the framework fixture,
// with its battery RAM in a temporary host file. Fakes stand in for the
// parameter processes (Prcsim, module 76) and the front-panel interface
// (Parameter, module 1); the messages the store sends to the interface are
// taken from queue 2 and decoded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/parameters/receiver_parameter_table.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "kernel/core/queues.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/store/userbase.h"
#include "paramdb/store/userbase_protocol.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/byteorder/byte_order.h"
#include "tests/kernel/framework_fixture.h"

namespace paramdb::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

using Table = std::array<UserParameterDescriptor, kReceiverParameterCount>;

inline Table romTable() {
    Table table{};
    std::copy(romdata::kReceiverParameterTable.begin(), romdata::kReceiverParameterTable.end(), table.begin());
    return table;
}

// Prcsim as the store sees it: a value, limit or check drain of class 76
// calls slot 11 with the process number, a system event slots 4 to 8.
struct FakePrcsim {
    using EventHandler = std::function<Result(Instance, const DrainEvent&)>;
    static inline std::vector<DrainEvent> events;
    static inline std::vector<Instance> processes;
    static inline EventHandler onEvent;
    static inline std::vector<std::uint8_t> systemEvents;
    static inline EventHandler onSystemEvent;

    static Result calculateEvent(Instance process, Argument argument) {
        const DrainEvent& event = kernel::recordAt<const DrainEvent>(argument);
        events.push_back(event);
        processes.push_back(process);
        return onEvent ? onEvent(process, event) : kernel::kDone;
    }
    static Result systemEvent(Instance instance, Argument argument) {
        const DrainEvent& event = kernel::recordAt<const DrainEvent>(argument);
        systemEvents.push_back(event.kind);
        return onSystemEvent ? onSystemEvent(instance, event) : kernel::kDone;
    }
    static void reset() {
        events.clear();
        processes.clear();
        onEvent = {};
        systemEvents.clear();
        onSystemEvent = {};
    }
};

inline const std::array<kernel::Method, 16> fakePrcsimSlots{
    kernel::translator_error, kernel::translator_error, kernel::translator_error, kernel::translator_error,
    FakePrcsim::systemEvent,  FakePrcsim::systemEvent,  FakePrcsim::systemEvent,  FakePrcsim::systemEvent,
    FakePrcsim::systemEvent,  kernel::translator_error, kernel::translator_error, FakePrcsim::calculateEvent,
    kernel::translator_error, kernel::translator_error, kernel::translator_error, kernel::translator_error};
inline const kernel::ModuleDescriptor fakePrcsimDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, fakePrcsimSlots);

// A message of the store as it was posted or delivered: a copy of its block.
struct Sent {
    kernel::MemoryBlock block;

    std::intptr_t data() { return kernel::dataAddressOf(block); }
    AnswerHead head() { return messageHead(data()); }
    std::uint8_t method() { return head().call.method; }
    Instance instance() { return head().instance; }
    template <typename Fields>
    Fields read() {
        Fields fields{};
        EXPECT_TRUE(readMessage(data(), fields));
        return fields;
    }
};

// The front-panel interface's Parameter module as the Translator calls it
// in the framework process: every method notes the message it received.
struct FakeParameter {
    static inline std::vector<Sent> received;

    template <std::size_t Slot>
    static Result method(Instance, Argument argument) {
        received.push_back({kernel::blockOf(messageOf(argument))});
        return kernel::kDone;
    }

    template <std::size_t... S>
    static constexpr std::array<kernel::Method, sizeof...(S)> slots(std::index_sequence<S...>) {
        return {method<S>...};
    }
};

inline const std::array<kernel::Method, 64> fakeParameterSlots = FakeParameter::slots(std::make_index_sequence<64>{});
inline const kernel::ModuleDescriptor fakeParameterDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, fakeParameterSlots);

// The elements of a message as host-order 16- or 32-bit numbers.
template <typename T>
std::vector<T> numbersOf(std::span<const std::uint8_t> bytes) {
    std::vector<T> numbers;
    for (std::size_t i = 0; i + sizeof(T) <= bytes.size(); i += sizeof(T)) {
        numbers.push_back(byteorder::load_big<T>(bytes.data() + i));
    }
    return numbers;
}

class StoreTest : public kernel::testing::FrameworkTest {
protected:
    explicit StoreTest(bool tickProcess = false) : FrameworkTest(tickProcess) {}

    static constexpr Instance kRequestPool = 2;
    static constexpr AnswerHead kRequester{0, {kParameterModule, ParameterMethod::getResult}, 3};

    void SetUp() override {
        FrameworkTest::SetUp();
        FakePrcsim::reset();
        kernel::registerModule(kUserbaseModule, &userbaseDescriptor);
        kernel::registerModule(76, &fakePrcsimDescriptor);
        kernel::registerModule(kParameterModule, &fakeParameterDescriptor);
        FakeParameter::received.clear();
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold slashes, which are no part of a file name.
        std::string name = std::string(test.test_suite_name()) + "_" + test.name();
        std::replace(name.begin(), name.end(), '/', '_');
        ramPath_ = std::filesystem::path(::testing::TempDir()) / ("battery_ram_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove(ramPath_);
        openRam();
    }

    void TearDown() override {
        kernel::nvllib_attachMemory(nullptr);
        kernel::registerModule(kUserbaseModule, nullptr);
        kernel::registerModule(76, nullptr);
        kernel::registerModule(kParameterModule, nullptr);
        userbase_useTable(romdata::kReceiverParameterTable);
        ram_.reset();
        std::filesystem::remove(ramPath_);
    }

    // The battery RAM as a new board finds it in its file; `bus` stands
    // between the processor and the memory when given.
    void openRam(board::RegisterSpace* bus = nullptr) {
        kernel::nvllib_attachMemory(nullptr);
        ram_.reset();
        ram_ = std::make_unique<board::BatteryRam>(ramPath_);
        kernel::nvllib_attachMemory(bus != nullptr ? bus : ram_.get());
    }

    // The start-up list's steps for the store and its memory.
    void startStore() {
        ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        installAndLoad();
    }

    void installAndLoad() {
        std::int16_t driverIndex = 9;
        ASSERT_EQ(kernel::nonvolatile_initDriver(kernel::kWholeModule, kernel::argumentOf(&driverIndex)), 0);
        ASSERT_EQ(userbase_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(kernel::nonvolatile_installDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(userbase_testRam(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(userbase_reload(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(kernel::nonvolatile_outctlDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    }

    // The power-fail interrupt and the flush that follows it.
    static void powerFail() {
        ASSERT_EQ(kernel::nonvolatile_powerFail(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument), 0);
    }

    // Power off and on: the battery RAM keeps its file, RAM forgets.
    void restart() {
        powerFail();
        startAgain();
    }

    // Power on after the power went however it went; the error store in
    // RAM starts empty.
    void startAgain() {
        takeSent();
        ASSERT_EQ(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        openRam();
        scrambleStorage();
        startStore();
    }

    static void scrambleStorage() {
        for (const UserParameterDescriptor& d : romdata::kReceiverParameterTable) {
            const std::size_t bytes = attributeCount(d) + std::size_t{d.elementSize} * d.elementCount;
            std::memset(d.storage, 0xA5, bytes);
        }
    }

    // ---- The two processes ----

    static constexpr std::uint8_t kExitSlot = 40;

    // Runs the framework process (the store's start-up, then the dispatcher
    // loop) and the receiver's event-loop process, which the start-up
    // creates and which runs `script`. The loop ends once the script has
    // ended and the framework process has worked off what it caused.
    void runSystem(std::function<void()> script) {
        method(kExitSlot) = [](Instance, Argument) {
            return kernel::dispatcher_exitLoop(kernel::kWholeModule, kernel::kNoArgument);
        };
        // A framework process that never comes back to its loop ends the run.
        ose::host::add_timer(kStuckAfter, [] { ose::host::request_exit(kStuck); });
        runLoop([&] {
            startStore();
            eventLoop_ = spawn("enterusb_loopReceive", 4, [&] {
                script();
                ose::delay(2000);
                postCall(1, kExitSlot);
            });
        });
        EXPECT_EQ(lastRun.outcome, ose::host::RunOutcome::exit_requested) << lastRun.report;
        EXPECT_NE(lastRun.exit_code, kStuck) << "the framework process did not come back to its loop";
    }

    static constexpr std::uint64_t kStuckAfter = 60'000'000;  // microseconds of virtual time
    static constexpr int kStuck = 99;

    ose::PROCESS eventLoop_ = ose::no_process;

    // ---- Values ----

    template <typename T>
    static Result change(Instance parameter, std::uint16_t first, std::vector<T> values,
                         std::uint8_t flags = ChangeFlag::store | ChangeFlag::save | ChangeFlag::notify) {
        ValueDescriptor v{first,
                          static_cast<std::uint16_t>(values.size()),
                          nullptr,
                          reinterpret_cast<std::uint8_t*>(values.data()),
                          static_cast<std::uint16_t>(values.size() * sizeof(T)),
                          flags};
        return userbase_changeValue(parameter, kernel::argumentOf(&v));
    }

    template <typename T>
    static std::vector<T> get(Instance parameter, std::uint16_t first = 0, std::uint16_t count = 1) {
        std::vector<T> values(count);
        ValueDescriptor v{first, count, nullptr, reinterpret_cast<std::uint8_t*>(values.data()),
                          static_cast<std::uint16_t>(count * sizeof(T)), 0};
        EXPECT_EQ(userbase_getValue(parameter, kernel::argumentOf(&v)), kernel::kHandedBack);
        return values;
    }

    // ---- Messages ----

    // Takes every message the store has posted to queue 2, oldest first.
    static std::vector<Sent> takeSent() {
        std::vector<Sent> sent;
        for (;;) {
            kernel::QueueInquiry inquiry{};
            kernel::queue_inquiry(2, kernel::argumentOf(&inquiry));
            if (inquiry.count == 0) {
                return sent;
            }
            kernel::QueueEntry entry = 0;
            kernel::queue_accept(2, kernel::argumentOf(&entry));
            sent.push_back({kernel::blockOf(entry)});
            kernel::ram_free(kernel::kWholeModule, entry);
        }
    }

    static std::vector<std::uint8_t> methodsOf(std::vector<Sent>& sent) {
        std::vector<std::uint8_t> methods;
        for (Sent& s : sent) {
            methods.push_back(s.method());
        }
        return methods;
    }

    // ---- Requests ----

    template <typename Fields>
    static std::intptr_t request(const Fields& fields, AnswerHead head = kRequester) {
        kernel::RamRequest block{kParameterModule, 0, 0};
        EXPECT_EQ(kernel::ram_alloc(kRequestPool, kernel::argumentOf(&block)), kernel::kHandedBack);
        writeRequest(kernel::blockOf(block.data), head, fields);
        return block.data;
    }

    static Result receive(std::intptr_t block) { return userbase_receiveProtocol(kernel::kSpecialInstance, block); }

    template <typename Fields>
    static Result send(const Fields& fields, AnswerHead head = kRequester) {
        return receive(request(fields, head));
    }

    // Fetches every parameter as the interface does at start-up.
    static void fetchAll() {
        ASSERT_EQ(send(InstallRequest{0, kReceiverParameterCount, kAllElementsOfParameter, 0}), 0);
    }

    std::int16_t freeRequestBlocks() {
        kernel::FreeBlockCount counts{};
        kernel::ram_getFree(kRequestPool, kernel::argumentOf(&counts));
        return counts.pool;
    }

    // Whether a code was reported to the error store.
    static bool reported(Result code) {
        const std::vector<Result> codes = storedCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    board::BatteryRam& ram() { return *ram_; }
    const std::filesystem::path& ramPath() const { return ramPath_; }

private:
    std::filesystem::path ramPath_;
    std::unique_ptr<board::BatteryRam> ram_;
};

}  // namespace paramdb::testing
