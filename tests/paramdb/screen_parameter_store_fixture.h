#pragma once
// The screen parameters against the real parameter store: requests handed
// to the store as the receiver's event loop hands them, the store's answers
// taken from queue 2 and run as the Translator runs them. Modules above the
// screen parameters (the Editor) use it to reach the store the same way.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/parameters/screen_parameter_table.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "kernel/core/dispatcher_loop.h"
#include "tests/paramdb/stored_answer.h"
#include "tests/paramdb/unit_fixture.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {

// Answers the interface's requesters receive; a test hangs the next step
// of its script on them.
struct StoreAnswers {
    static inline std::vector<kernel::AnswerRecord> records;
    static inline std::function<void(const kernel::AnswerRecord&)> next;
    static Result take(Instance, Argument argument) {
        const auto& record = kernel::recordAt<const kernel::AnswerRecord>(argument);
        records.push_back(record);
        if (next) {
            auto step = std::move(next);
            next = {};
            step(record);
        }
        return kernel::kDone;
    }
};

// The event loop's part of the road: a request block goes to the store,
// which owns it from then on.
struct StorePort {
    static Result allocate(Instance, Argument argument) {
        auto& request = kernel::recordAt<kernel::RamRecoveryRequest>(argument);
        return kernel::ram_alloc(2, kernel::argumentOf(&request.request));
    }
    static Result send(Instance, Argument argument) {
        const auto& event = kernel::recordAt<const kernel::EventRequest>(argument);
        const Result r = userbase_receiveProtocol(kernel::kSpecialInstance, event.data);
        return kernel::isFailure(r) ? r : kernel::kDone;
    }
};

class ScreenParameterThroughStore : public StoreTest {
protected:
    ScreenParameterThroughStore() : StoreTest(true) {}

    void SetUp() override {
        StoreTest::SetUp();
        StoreAnswers::records.clear();
        StoreAnswers::next = {};
        parameter_useRequestPort({StorePort::allocate, StorePort::send, StorePort::send});
        FakeText::texts = unitTexts();
        kernel::registerModule(kTextModule, &FakeText::descriptor);
        method(kExitSlot) = [](Instance, Argument) {
            return kernel::dispatcher_exitLoop(kernel::kWholeModule, kernel::kNoArgument);
        };
    }
    void TearDown() override {
        parameter_useRequestPort(parameter_standardRequestPort());
        kernel::registerModule(kTextModule, nullptr);
        StoreTest::TearDown();
    }

    // The framework process: the interface and the store start as the
    // start-up list starts them, `script` starts the work, and the
    // dispatcher loop runs the store's answers until a step ends it.
    void runFrameworkProcess(const std::function<void()>& script) {
        runLoop([&] {
            ASSERT_EQ(kernel::ram_init(kernel::kWholeModule, kernel::kNoArgument), 0);
            ASSERT_EQ(parameter_init(kernel::kWholeModule, kernel::kNoArgument), 0);
            ASSERT_EQ(kernel::ram_install(kernel::kWholeModule, kernel::kNoArgument), 0);
            parameter_register();
            ASSERT_EQ(unit_init(kernel::kWholeModule, kernel::kNoArgument), 0);
            ASSERT_EQ(unit_install(kernel::kWholeModule, kernel::kNoArgument), 0);
            ASSERT_EQ(parameter_testRam(kernel::kWholeModule, kernel::kNoArgument), 0);
            ASSERT_EQ(parameter_reload(kernel::kWholeModule, kernel::kNoArgument), 0);
            startStore();
            // Should an answer never come, the loop ends all the same.
            spawn("guard", 6, [this] {
                ose::delay(60000);
                endLoop();
            });
            script();
        });
        EXPECT_EQ(lastRun.outcome, ose::host::RunOutcome::exit_requested) << lastRun.report;
    }

    void endLoop() { postCall(1, kExitSlot); }

    kernel::AnswerAddress answerAddress{StoreAnswers::take, kernel::kNotAModule, 0, 3};
    // The same answer address in the stored form that Install takes.
    ParameterInstallOrder installOrder = storedAnswerTo(answerAddress.answerRoutine, answerAddress.instance, answerAddress.tag);
};

}  // namespace paramdb::testing
