#pragma once
// The Parameter module started as the framework process starts it (Init,
// TestRam, Reload) on the kernel modules of the framework fixture, inside a
// framework process of the kernel stand-in, with Unit installed over a fake
// Text module. Its requests do not travel to
// the store: a recording port takes them, keeps a decoded copy and frees
// their blocks; the test plays the store by calling the result methods with
// answers it writes into memory blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "data/parameters/screen_parameter_table.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit.h"
#include "paramdb/store/userbase_protocol.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/framework_fixture.h"
#include "tests/paramdb/stored_answer.h"
#include "tests/paramdb/unit_fixture.h"

namespace paramdb::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Value type codes as the screen parameters' descriptors carry them.
inline constexpr std::uint8_t kInt32 = 0;
inline constexpr std::uint8_t kDouble = 1;
inline constexpr std::uint8_t kFixed = 2;
inline constexpr std::uint8_t kInt16 = 3;
inline constexpr std::uint8_t kText = 4;

// A request as the port received it.
struct Request {
    std::uint8_t code;
    AnswerHead head;
    kernel::MemoryBlock block;  // a copy of the block as it was sent
    std::intptr_t data() { return kernel::dataAddressOf(block); }
};

// The receiving end of the request road: notes every request handed to it.
// A test can make it refuse blocks (no free block: the machine parks) or
// queue room.
struct RecordingPort {
    static inline std::vector<Request> requests;
    static inline bool shortOfBlocks = false;
    static inline bool shortOfRoom = false;
    static inline std::vector<kernel::AgencyWorkItem> parked;

    static Result allocate(Instance, Argument argument) {
        auto& request = kernel::recordAt<kernel::RamRecoveryRequest>(argument);
        if (shortOfBlocks) {
            parked.push_back(request.workItem);
            return kernel::kGoesOnLater;
        }
        return kernel::ram_alloc(2, kernel::argumentOf(&request.request));
    }
    static Result send(Instance, Argument argument) {
        const auto& event = kernel::recordAt<const kernel::EventRequest>(argument);
        if (shortOfRoom) {
            parked.push_back(event.recovery);
            return kernel::kGoesOnLater;
        }
        Request r{};
        readRequestCode(event.data, r.code);
        r.head = requestHead(event.data);
        r.block = kernel::blockOf(event.data);
        requests.push_back(std::move(r));
        return kernel::ram_free(kernel::kWholeModule, event.data);
    }
    // Runs the recovery calls of parked machines once room is back.
    static void recover() {
        shortOfBlocks = shortOfRoom = false;
        std::vector<kernel::AgencyWorkItem> calls;
        calls.swap(parked);
        for (const kernel::AgencyWorkItem& call : calls) {
            call.handler(call.instance, call.argument);
        }
    }
    static void reset() {
        requests.clear();
        parked.clear();
        shortOfBlocks = shortOfRoom = false;
    }
};

// An answer routine that notes what it receives.
struct Answers {
    static inline std::vector<kernel::AnswerRecord> records;
    static inline std::vector<Instance> instances;
    static Result take(Instance instance, Argument argument) {
        records.push_back(kernel::recordAt<const kernel::AnswerRecord>(argument));
        instances.push_back(instance);
        return kernel::kDone;
    }
};

class ScreenParameterTest : public kernel::testing::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        RecordingPort::reset();
        Answers::records.clear();
        Answers::instances.clear();
        parameter_useRequestPort({RecordingPort::allocate, RecordingPort::send, RecordingPort::send});
        FakeText::texts = unitTexts();
        kernel::registerModule(kTextModule, &FakeText::descriptor);
        parameter_register();
    }
    void TearDown() override {
        parameter_useRequestPort(parameter_standardRequestPort());
        kernel::registerModule(kTextModule, nullptr);
        kernel::registerModule(kParameterModule, nullptr);
    }

    // Runs `body` in a framework process: memory blocks and queues are
    // kernel calls and need one.
    void inFrameworkProcess(const std::function<void()>& body) {
        inStartedFrameworkProcess(startModule, body);
    }

    // As the start-up list orders it: the module's Init installs pool 2
    // before Ram installs the others.
    static void startModule() {
        ASSERT_EQ(kernel::ram_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(parameter_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(kernel::ram_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(unit_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(parameter_testRam(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(parameter_reload(kernel::kWholeModule, kernel::kNoArgument), 0);
    }

    // An answer of the store to machine `machine`, written into a block.
    static std::intptr_t answerBlock() {
        kernel::RamRequest request{1, kernel::kWholeModule, 0};
        EXPECT_EQ(kernel::ram_alloc(2, kernel::argumentOf(&request)), kernel::kHandedBack);
        return request.data;
    }
    template <typename Fields>
    static Result answer(kernel::Method resultMethod, std::uint8_t slot, Instance machine, const Fields& fields) {
        const std::intptr_t block = answerBlock();
        writeMessage(block, AnswerHead{0, {kParameterModule, slot}, machine}, fields);
        const Result r = resultMethod(machine, kernel::callArgument(block));
        kernel::ram_free(kernel::kWholeModule, block);
        return r;
    }
    static Result installAnswer(Instance machine, const ResultReply& reply) {
        return answer(parameter_installResult, ParameterMethod::installResult, machine, reply);
    }

    // Installs receiver parameter p from the values the store answers with
    // (big-endian element bytes).
    void installFromStore(std::int16_t p, std::uint8_t valueType, std::int16_t unit, std::uint16_t count,
                          std::vector<std::uint8_t> elements) {
        ASSERT_EQ(parameter_install(p, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        ASSERT_FALSE(RecordingPort::requests.empty());
        const Instance machine = RecordingPort::requests.back().head.instance;
        ASSERT_EQ(installAnswer(machine, ResultReply{0, p, valueType, unit, 0, 0, count, elements}), 0);
        ASSERT_EQ(parameter_status(p), -1);
    }

    // Installs every parameter as the start-up sequence does, the store
    // answering every run with zero values.
    void installAll() {
        ASSERT_EQ(parameter_install(kernel::kWholeModule, kernel::argumentOf(&installOrder)),
                  kernel::kAnswerFollows);
        for (int guard = 0; parameter_moduleState() == -4 && guard < 400; ++guard) {
            ASSERT_FALSE(RecordingPort::requests.empty());
            Request request = RecordingPort::requests.back();
            InstallRequest run{};
            ASSERT_TRUE(readRequest(request.data(), run));
            const auto last = static_cast<std::int16_t>(run.firstScreenParameter + run.screenParameterCount - 1);
            for (std::int16_t p = run.firstScreenParameter; p <= last; ++p) {
                ASSERT_NO_FATAL_FAILURE(answerWithZeros(request.head.instance, p, p == last));
            }
        }
        ASSERT_EQ(parameter_moduleState(), -7);
    }

    // Answers the whole of parameter p with zero values, in parts that fit a
    // block (a string: one element per part); `lastOfRun` marks the end.
    void answerWithZeros(Instance machine, std::int16_t p, bool lastOfRun) {
        const ScreenParameterDescriptor& d = romdata::screenParameterTable()[static_cast<std::size_t>(p)];
        const bool string = d.valueType == 4 || d.valueType == 5;
        const std::uint16_t size = string ? d.elementSize : typeSize(d.receiverType);
        const auto perPart = static_cast<std::uint16_t>(string ? 1 : 240 / size);
        const std::int16_t unit = (d.flags & 0x18) == 0x10 ? std::int16_t{-6} : d.receiverUnit;
        for (std::uint16_t first = 0; first < d.elementCount; first = static_cast<std::uint16_t>(first + perPart)) {
            const auto count = static_cast<std::uint16_t>(std::min<int>(perPart, d.elementCount - first));
            const bool last = lastOfRun && first + count == d.elementCount;
            std::vector<std::uint8_t> zeros(std::size_t{size} * count, 0);
            ASSERT_EQ(installAnswer(machine, ResultReply{static_cast<std::uint16_t>(last ? 0 : 1), p, d.receiverType,
                                                         unit, 0, first, string ? size : count, zeros}),
                      0)
                << "parameter " << p << " from element " << first;
        }
    }

    // Installs the 1000 i16 elements of receiver parameter 38 from answers
    // of 100 elements each, element i holding i.
    void installLargeArray() {
        ASSERT_EQ(parameter_install(38, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        const Instance machine = RecordingPort::requests.back().head.instance;
        for (std::uint16_t first = 0; first < 1000; first = static_cast<std::uint16_t>(first + 100)) {
            std::vector<std::uint8_t> bytes;
            for (std::uint16_t i = first; i < first + 100; ++i) {
                bytes.push_back(static_cast<std::uint8_t>(i >> 8));
                bytes.push_back(static_cast<std::uint8_t>(i & 0xFF));
            }
            const std::uint16_t flags = first + 100 < 1000 ? 1 : 0;
            ASSERT_EQ(installAnswer(machine, ResultReply{flags, 38, 3, -6, 0, first, 100, bytes}), 0);
        }
        ASSERT_EQ(parameter_status(38), -1);
    }

    static std::uint16_t typeSize(std::uint8_t type) {
        constexpr std::uint16_t sizes[] = {4, 8, 8, 2, 0, 0, 4, 1, 1, 2, 1, 2, 4};
        return type < 13 ? sizes[type] : 0;
    }

    kernel::AnswerAddress answerAddress{Answers::take, kernel::kNotAModule, 5, 7};
    // The same answer address in the stored form that Install takes.
    ParameterInstallOrder installOrder = storedAnswerTo(answerAddress.answerRoutine, answerAddress.instance, answerAddress.tag);
};

}  // namespace paramdb::testing
