// System start-up: BswProcess with its start-up and shutdown lists and the
// driver frame. The firmware's whole start and stop, with the real lists,
// is tested in tests/system.

#include <string>
#include <vector>

#include "kernel/core/agency.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/core/queues.h"
#include "kernel/core/semaphores.h"
#include "kernel/startup/startup_list.h"
#include "kernel/startup/system_module.h"
#include "tests/kernel/error_store_reading.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace kernel::testing {
namespace {

constexpr std::size_t kTimerIndex = 1;
constexpr std::size_t kFrontpanelIndex = 2;

// The steps and the abort routine are plain functions that capture nothing, so what they note and
// answer is kept at namespace scope. The fixture's constructor resets it for each test.
std::vector<std::string> calls;
std::vector<Result> answers;  // what the recording steps answer, by their number
bool aborted = false;

// A list step that notes its number and answers what the test set for it.
template <std::size_t N>
Result recordingStep(Instance instance, Argument argument) {
    EXPECT_EQ(instance, kWholeModule);
    EXPECT_EQ(argument, kNoArgument);
    calls.push_back("step " + std::to_string(N));
    // The step's number is used as the index directly, so answers[0] belongs to no step here. A
    // step beyond the end of the vector answers kDone.
    return N < answers.size() ? answers[N] : kDone;
}

// Puts lists of the test's own in place of the real ones and runs either BswProcess or a body of
// the test in a process of the kernel. Tests set answers and lists before running, and read calls
// afterwards.
class StartupTest : public ose::testing::KernelTest, protected ErrorStoreReading {
protected:
    StartupTest() {
        calls.clear();
        answers.clear();
        aborted = false;
        // The abort is only noted, so the test can go on and check it.
        bswprocess_setAbortRoutine([] { aborted = true; });
    }
    // The real lists are put back in the destructor's body, which runs before the members holding
    // the test's lists are destroyed.
    ~StartupTest() override { system_useLists(StartupList, ShutdownList); }

    void useLists(const std::vector<ListStep>& startup, const std::vector<ListStep>& shutdown) {
        // The lists are copied into members, so the steps stay in existence for the whole test
        // even when the caller passed temporaries.
        startup_ = startup;
        shutdown_ = shutdown;
        system_useLists(startup_, shutdown_);
    }

    // Runs BswProcess to its end, then ends the run.
    void runBswProcess() {
        spawn(kBswProcessName, kBswProcessPriority, [] {
            bswprocess_main();
            // This note shows that BswProcess came back to its caller, and where that falls in the
            // order of the steps.
            calls.push_back("returned");
            ose::host::request_exit(0);
        });
        run();
    }

    // Runs `body` in a process after System and the Agency are initialised.
    void runWithSystem(const std::function<void()>& body) {
        spawn("framework", kBswProcessPriority, [&] {
            // A failing ASSERT leaves this lambda at once, so neither the body nor the request to
            // exit is reached.
            ASSERT_EQ(system_init(kWholeModule, kNoArgument), kDone);
            ASSERT_EQ(agency_init(kWholeModule, kNoArgument), kDone);
            ASSERT_EQ(returns_init(kWholeModule, kNoArgument), kDone);
            body();
            ose::host::request_exit(0);
        });
        run();
    }

private:
    std::vector<ListStep> startup_;
    std::vector<ListStep> shutdown_;
};

TEST_F(StartupTest, AStepThatAnswersBelow100HasDoneItsWorkAndTheStartupGoesOn) {
    // Step 1 answers 1, step 2 answers 6, and step 3 lies beyond the vector and answers kDone.
    // None of them reaches 100, so all three run.
    answers = {0, 1, 6};
    useLists({{1, "one", recordingStep<1>}, {2, "two", recordingStep<2>}, {3, "three", recordingStep<3>}}, {});
    runWithSystem([] { EXPECT_EQ(system_startup(kWholeModule, kNoArgument), kDone); });
    EXPECT_EQ(calls, (std::vector<std::string>{"step 1", "step 2", "step 3"}));
}

TEST_F(StartupTest, AFailingStepEndsTheStartWithTheShutdownListAndTheAbortSeam) {
    // By step number: 2 answers 4400, 4 answers 1234, 5 answers 0 and 6 answers 999. The value for
    // step 3 is never asked for, as the start ends with step 2.
    answers = {0, 0, 4400, 0, 1234, 0, 999};
    // The real returns_init stands first in the list because runBswProcess, unlike runWithSystem,
    // initialises nothing beforehand.
    useLists({{24, "returns_init", returns_init}, {2, "fails", recordingStep<2>}, {3, "never", recordingStep<3>}},
             {{4, "fails", recordingStep<4>}, {5, "goes on", recordingStep<5>}, {6, "also fails", recordingStep<6>}});
    runBswProcess();
    EXPECT_EQ(calls, (std::vector<std::string>{"step 2", "step 4", "step 5", "step 6", "returned"}));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(reports(4400, "System - Startup"), 1);
    EXPECT_EQ(reports(1234, "System - Shutdown"), 1);
}

TEST_F(StartupTest, ShutdownCallsEveryStepAndAnswersTheFirstFailureFrom1000) {
    // Step 2 answers 999, step 3 answers 4404 and step 4 answers 1235. The first is below 1000 and
    // is passed over, and the last comes too late, so 4404 is the answer.
    answers = {0, 0, 999, 4404, 1235};
    useLists({}, {{1, "a", recordingStep<1>}, {2, "b", recordingStep<2>}, {3, "c", recordingStep<3>},
                  {4, "d", recordingStep<4>}});
    runWithSystem([] {
        EXPECT_EQ(system_shutdown(kWholeModule, kNoArgument), 4404);
        EXPECT_EQ(system_shutdown(0, kNoArgument), SystemCode::shutdownInstance);
        EXPECT_EQ(system_startup(kWholeModule, 0), SystemCode::startupArgument);
    });
    // Each step appears once, so the two refused calls were turned away before they reached a
    // list.
    EXPECT_EQ(calls, (std::vector<std::string>{"step 1", "step 2", "step 3", "step 4"}));
}

// A driver's event that reaches one of the loop's queues after the loop has
// ended (the front-panel controller's late answer) is for no one: the
// associations are removed all the same.
Result postLateEvent(Instance, Argument) {
    QueueEntry entry = 0x100;
    return queue_post(kPrcsimQueue, argumentOf(&entry));
}

TEST_F(StartupTest, AnEntryPostedAfterTheLoopEndedDoesNotKeepTheShutdownFromRemovingTheLoop) {
    // The order of the steps matters: the entry has to lie in the queue before dispatcher_remove
    // looks at it.
    useLists({}, {{2, "a late event", postLateEvent}, {6, "dispatcher_remove", dispatcher_remove}});
    runWithSystem([] {
        ASSERT_EQ(semaphor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(queue_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(dispatcher_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(semaphor_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(dispatcher_install(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(system_shutdown(kWholeModule, kNoArgument), kDone);
    });
    // The error store is asked as well, since system_shutdown does not pass on the answers of
    // steps below 1000.
    EXPECT_EQ(reports(DispatcherCode::queueBusy, "Dispatcher - Remove"), 0);
}

TEST_F(StartupTest, SystemInstallsAndRemovesTheDriversOfItsList) {
    runWithSystem([] {
        ASSERT_EQ(system_install(kAllFittedDrivers, kNoArgument), kDone);
        EXPECT_EQ(driverState(kTimerIndex).state, kDriverInstalled);
        EXPECT_EQ(driverState(kTimerIndex).tick, kNoTickTimer);
        EXPECT_EQ(driverState(kFrontpanelIndex).index, 2);
        EXPECT_EQ(driverState(kFrontpanelIndex).tick, 0);
        // Naming one driver that is already there is an error, while the install of all present
        // drivers below passes over it and answers kDone.
        EXPECT_EQ(system_install(2, kNoArgument), SystemCode::alreadyInstalled);
        EXPECT_EQ(system_install(10, kNoArgument), SystemCode::installIndex);
        EXPECT_EQ(system_install(kAllPresentDrivers, kNoArgument), kDone);
        // Neither of the installs over the whole list has put in driver 3, so there is nothing to
        // remove.
        EXPECT_EQ(system_remove(3, kNoArgument), SystemCode::notInstalled);
        EXPECT_EQ(system_remove(2, kNoArgument), kDone);
        EXPECT_EQ(system_remove(2, kNoArgument), SystemCode::notInstalled);
        // The two reports come from driver 3 and from the second removal of driver 2.
        EXPECT_EQ(reports(SystemCode::notInstalled, "System - Remove"), 2);
        // Initialising again clears the state of all entries, also of the timer driver, which was
        // not removed before.
        EXPECT_EQ(system_init(kWholeModule, kNoArgument), kDone);
        for (std::size_t index = 0; index < kDriverListEntries; ++index) EXPECT_EQ(driverState(index).state, 0);
        EXPECT_EQ(system_error(kWholeModule, kNoArgument), SystemCode::noOperation);
        EXPECT_EQ(systemDescriptor.slots[10](kWholeModule, kNoArgument), SystemCode::noOperation);
    });
}

}  // namespace
}  // namespace kernel::testing
