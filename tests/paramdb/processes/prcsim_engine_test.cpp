// The process engine: starting processes for events and conditions, the
// answers they give, parking and calling them again, sub-processes,
// distribution to driven processes, and the ends of failing bodies.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/paramdb/prcsim_fixture.h"

namespace paramdb::testing {
namespace prcsim_engine_test {

// Processes of the ROM table used below, by the body slot they run.
constexpr std::int16_t kAnswerAtOnce = 1;         // PAR_REMOTE_INTERFACE
// Runs the same body slot as kAnswerAtOnce, so one script serves both and has to tell them apart
// by the current process.
constexpr std::int16_t kOtherAnswerAtOnce = 3;    // PAR_MESSAGE_FLAG
constexpr std::int16_t kParked = 17;              // PAR_AFC
// Runs another slot than the processes above, so a test can give it a script of its own beside
// theirs.
constexpr std::int16_t kSimulated = 8;            // PAR_MODULE_STATUS
// Limit and check events have processes of their own, so PAR_FREQUENCY is served under these
// numbers and not under its own.
constexpr std::int16_t kFrequencyLimit = 54;
constexpr std::int16_t kFrequencyCheck = 55;

struct Reply {
    Instance instance;
    ProcessReply reply;
    std::uint8_t result;
};

// The records are static because the scripts and the answer routine are called without a fixture
// object; SetUp empties them.
class PrcsimEngineTest : public PrcsimTest {
protected:
    void SetUp() override {
        PrcsimTest::SetUp();
        replies.clear();
        visits.clear();
    }

    static inline std::vector<Reply> replies;
    static inline std::vector<std::int16_t> visits;

    // Serves as the answer routine of an event, which the engine calls when a parked process ends.
    // The result byte is copied while its pointer is valid, and 0xEE stands for a reply without
    // one.
    static Result recordReply(Instance instance, Argument argument) {
        const ProcessReply& reply = kernel::recordAt<const ProcessReply>(argument);
        replies.push_back({instance, reply, reply.result != nullptr ? *reply.result : std::uint8_t{0xEE}});
        return kernel::kDone;
    }

    // A value event whose late answer goes to recordReply.
    static DrainEvent answeredEvent(std::int16_t parameter, std::uint16_t subInstance = kRomSubInstance) {
        // The sub-instance has no influence on the answer here; it lets a test tell two events for
        // the same parameter apart.
        DrainEvent event = eventFor(parameter, EventKind::valueChanged);
        event.answerRoutine = recordReply;
        event.subInstance = subInstance;
        return event;
    }

    static std::int16_t currentInstance() {
        std::int16_t instance = kNoInstance;
        prcsim_getCurrentInstNo(&instance);
        return instance;
    }

    // A script that parks with `park` on the first call and ends the event
    // when called again, noting the process then current.
    static Script parkThenAnswer(Result (*park)()) {
        // A parked body is not continued where it stopped but called again from its beginning. The
        // resume reason is what tells the calls apart: 0 on the first, something else afterwards.
        return [park](const DrainEvent&, ProcessControl& control, const ProcessSettings&, Scratch&) {
            if (control.resumeReason == 0) {
                return park();
            }
            visits.push_back(currentInstance());
            return answerEmpty();
        };
    }

    // Puts the processes back to idle in the middle of a test. A failed assertion leaves this
    // helper, not the test that called it.
    static void reinstall() {
        ASSERT_EQ(prcsim_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(prcsim_install(kernel::kWholeModule, kernel::kNoArgument), 0);
    }
};

// The change is applied to a finished event of the given kind; an empty one leaves the event as
// built.
struct EventCase {
    const char* name;
    std::int16_t process;
    std::int16_t parameter;
    std::uint8_t kind;
    std::function<void(DrainEvent&)> change;
    Result expected;
};

// The first case shows that the plain value event is accepted, so a later refusal comes from what
// its case alters. Process 264 is one past the last.
TEST_F(PrcsimEngineTest, EventsAreCheckedBeforeAProcessRuns) {
    static const std::uint8_t proposed[4] = {};
    const EventCase cases[] = {
        {"value event", kAnswerAtOnce, PAR_REMOTE_INTERFACE, EventKind::valueChanged, {}, 0},
        {"limit over two elements", kFrequencyLimit, PAR_FREQUENCY, EventKind::limitQuery,
         [](DrainEvent& e) { e.last = 1; }, 8600},
        {"check without value", kFrequencyCheck, PAR_FREQUENCY, EventKind::check, {}, 8627},
        {"kind 11", kAnswerAtOnce, PAR_REMOTE_INTERFACE, 11, {}, 8619},
        {"condition as event", kAnswerAtOnce, kNoParameter, EventKind::condition, {}, 8619},
        {"value event with value", kAnswerAtOnce, PAR_REMOTE_INTERFACE, EventKind::valueChanged,
         [](DrainEvent& e) { e.value = proposed; }, 8607},
        {"value event reversed", kAnswerAtOnce, PAR_REMOTE_INTERFACE, EventKind::valueChanged,
         [](DrainEvent& e) { e.first = 1; }, 8600},
        {"value event without size", kAnswerAtOnce, PAR_REMOTE_INTERFACE, EventKind::valueChanged,
         [](DrainEvent& e) { e.elementSize = 0; }, 8600},
        {"system event of a parameter", kStartupCompleteProcess, PAR_REMOTE_INTERFACE, EventKind::startupComplete,
         {}, 8600},
        {"queue event of a parameter", kSimulated, PAR_MODULE_STATUS, EventKind::queueEvent, {}, 8600},
        {"negative sub-instance", kAnswerAtOnce, PAR_REMOTE_INTERFACE, EventKind::valueChanged,
         [](DrainEvent& e) { e.subInstance = 0x8000; }, 8619},
        {"process 264", 264, PAR_REMOTE_INTERFACE, EventKind::valueChanged, {}, 8600},
    };
    for (const EventCase& c : cases) {
        // eventFor looks up the element size in the ROM table and cannot take a negative number,
        // so such an event is built from parameter 0 and gets its real number afterwards.
        DrainEvent event = c.parameter >= 0 ? eventFor(c.parameter, c.kind) : eventFor(0, c.kind);
        event.parameter = c.parameter;
        // Calling an empty std::function would throw.
        if (c.change) {
            c.change(event);
        }
        EXPECT_EQ(calculate(c.process, event), c.expected) << c.name;
    }
    // No event at all gives the same code as a check event without its value.
    EXPECT_EQ(prcsim_calculateEvent(kAnswerAtOnce, kernel::kNoArgument), 8627);
}

// The process does not park, so its whole run lies within the call and the store has the result
// when calculate returns.
TEST_F(PrcsimEngineTest, AnIdleProcessAnswersAValueEventAtOnceThroughTheStore) {
    EXPECT_EQ(calculate(kAnswerAtOnce, eventFor(PAR_REMOTE_INTERFACE, EventKind::valueChanged)), 0);
    ASSERT_EQ(FakeStore::results.size(), 1u);
    const DrainResult& r = FakeStore::results[0].result;
    EXPECT_EQ(FakeStore::results[0].parameter, PAR_REMOTE_INTERFACE);
    EXPECT_EQ(r.kind, EventKind::valueChanged);
    EXPECT_EQ(r.dataSize, 0);
    EXPECT_EQ(r.firstData, nullptr);
    EXPECT_EQ(r.resultClass, 0);
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).busy, 0);
    // The process stays the current one after its event has ended.
    EXPECT_EQ(currentInstance(), kAnswerAtOnce);
}

// The two events differ in their sub-instance: 3 is still there after the event with 4 has been
// refused, so the refusal did not overwrite the running event.
TEST_F(PrcsimEngineTest, ABusyProcessRefusesASecondEventAndKeepsTheFirst) {
    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer(prcsim_suspend);
    // 6 is the result of a process that has parked and will answer later.
    ASSERT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE, 3)), 6);
    EXPECT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE, 4)), 8610);
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).event.subInstance, 3);
    // The reason is set when the process parks, not when it is called again; a suspended process
    // has 5.
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).control.resumeReason, 5u);

    // Runs the body again within this call, so the reply is there when it returns.
    ASSERT_EQ(prcsim_resume(kAnswerAtOnce, kernel::kNoArgument), 0);
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).control.resumeCount, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].instance, PAR_REMOTE_INTERFACE);
    EXPECT_EQ(replies[0].reply.resultFlag, 0);
    EXPECT_EQ(replies[0].reply.kind, kReplyDone);
    EXPECT_EQ(replies[0].reply.answerTag, AnswerTag::programChange);
    // A late answer goes both ways: to the answer routine of the event and, as a result, to the
    // store.
    EXPECT_EQ(FakeStore::results.size(), 1u);
    // Back to 0 with the end of the event, so that the next event starts as a first call.
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).control.resumeReason, 0u);
}

struct MisfitCase {
    const char* name;
    Script body;
    Result expected;
};

// A body's result must agree with what it did: 0 belongs to an event ended by prcsim_return, 6 to
// a parked process. Doing neither and answering 0 gives 8630; a result that contradicts the step
// taken gives 8609.
TEST_F(PrcsimEngineTest, AnswersThatDoNotFitTheStateTheBodyLeftAreRefused) {
    const MisfitCase cases[] = {
        {"0 without return", [](auto&&...) { return Result{0}; }, 8630},
        {"waits but answers 0",
         [](auto&&...) {
             // The result of the wait is dropped on purpose, so that the body parks but claims to
             // be done.
             prcsim_wait(3);
             return Result{0};
         },
         8609},
        {"returns but answers 6",
         [](auto&&...) {
             answerEmpty();
             return Result{6};
         },
         8609},
        {"suspends and answers 6", [](auto&&...) { return prcsim_suspend(); }, 6},
    };
    for (const MisfitCase& c : cases) {
        // A case may leave the process waiting, and a busy process would refuse the event of the
        // next case.
        reinstall();
        script(ProcessBody::simulateValueNoResponse) = c.body;
        EXPECT_EQ(calculate(kAnswerAtOnce, eventFor(PAR_REMOTE_INTERFACE, EventKind::valueChanged)), c.expected)
            << c.name;
    }
}

// The periods of the timers that post to a queue.
std::vector<std::uint16_t> timerPeriodsPostingTo(Instance queue) {
    // Walks the Agency's timer list with one query record: the first call starts at kTimerList,
    // later ones continue from the entry found last. The filter lets through timers whose handler
    // is queue_post with this queue as instance, so timers of other users do not count.
    std::vector<std::uint16_t> periods;
    kernel::AgencyQuery query{};
    query.mode = kernel::kStartSearch;
    query.filter = kernel::kMatchHandler | kernel::kMatchInstance;
    query.handler = kernel::queue_post;
    query.instance = queue;
    Instance list = kernel::kTimerList;
    while (kernel::agency_getList(list, kernel::argumentOf(&query)) == kernel::kHandedBack) {
        periods.push_back(query.period);
        query.mode = kernel::kContinueSearch;
        list = kernel::kCurrentInstance;
    }
    return periods;
}

// The period is the wait plus one, held within 16 bits: 0 gives 1 and 65534 gives 65535, while
// 65535 would give 65536 and stays at 65535.
TEST_F(PrcsimEngineTest, ATimedWaitRunsOneTickLongerUpToTheLongestTimer) {
    script(ProcessBody::simulateValueNoResponse) = [](auto&&...) {
        // The three processes share this body slot, so the script picks the wait by the process
        // that is running; the default branch serves PAR_MESSAGE_TEXT.
        switch (currentInstance()) {
        case 1:
            return prcsim_wait(0);
        case 3:
            return prcsim_wait(65534);
        default:
            return prcsim_wait(65535);
        }
    };
    // Below the first limit and check processes, a value process has its
    // parameter's number.
    for (const std::int16_t process : {PAR_REMOTE_INTERFACE, PAR_MESSAGE_FLAG, PAR_MESSAGE_TEXT}) {
        ASSERT_EQ(calculate(process, answeredEvent(process)), 6) << process;
    }
    EXPECT_EQ(timerPeriodsPostingTo(0), (std::vector<std::uint16_t>{1, 65535, 65535}));
}

// A wait of 0 still lasts one tick. Its timer does not run the process itself but posts a call
// message to queue 0, which names the engine's method 12 and the process.
TEST_F(PrcsimEngineTest, AnExpiredWaitCallsTheProcessAgainThroughItsMessage) {
    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer([] { return prcsim_wait(0); });
    ASSERT_EQ(calculate(kOtherAnswerAtOnce, answeredEvent(PAR_MESSAGE_FLAG)), 6);
    EXPECT_TRUE(takeEntries(0).empty());
    tick();
    const std::vector<kernel::QueueEntry> messages = takeEntries(0);
    ASSERT_EQ(messages.size(), 1u);
    const kernel::CallMessage& message = kernel::callMessageAt(messages[0]);
    EXPECT_EQ(message.callIdentifier, (kernel::CallIdentifier{kPrcsimModule, 12}));
    EXPECT_EQ(message.instance, kOtherAnswerAtOnce);
    EXPECT_EQ(kernel::blockOf(messages[0]).pool, 6);

    // Does by hand what a dispatcher does with the message: call the method with the instance and
    // argument it carries, then free its block.
    EXPECT_EQ(prcsim_returnFromWait(message.instance, kernel::callArgument(messages[0])), 0);
    kernel::ram_free(kernel::kWholeModule, messages[0]);
    EXPECT_EQ(visits, (std::vector<std::int16_t>{kOtherAnswerAtOnce}));
    // The count of waits is still readable after the event has ended.
    EXPECT_EQ(prcsim_state(kOtherAnswerAtOnce).control.waitCount, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].reply.kind, kReplyDone);
}

// Two processes are parked, but queue 6 holds a single message at a time. Calling the first one
// again brings the message for the second, so they run in the order in which they parked.
TEST_F(PrcsimEngineTest, GranulatedProcessesAreCalledAgainInTurnOnePerMessage) {
    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer(prcsim_granulate);
    ASSERT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE)), 6);
    ASSERT_EQ(calculate(kOtherAnswerAtOnce, answeredEvent(PAR_MESSAGE_FLAG)), 6);
    for (int round = 0; round < 2; ++round) {
        const std::vector<kernel::QueueEntry> messages = takeEntries(6);
        ASSERT_EQ(messages.size(), 1u) << round;
        const kernel::CallMessage& message = kernel::callMessageAt(messages[0]);
        EXPECT_EQ(message.callIdentifier, (kernel::CallIdentifier{kPrcsimModule, 13}));
        EXPECT_EQ(prcsim_returnFromGranulate(message.instance, kernel::callArgument(messages[0])), 0);
    }
    EXPECT_EQ(visits, (std::vector<std::int16_t>{kAnswerAtOnce, kOtherAnswerAtOnce}));
    EXPECT_TRUE(takeEntries(6).empty());
    EXPECT_EQ(replies.size(), 2u);
    // With no process left in turn, a call for the special instance is answered with 8613.
    EXPECT_EQ(prcsim_returnFromGranulate(kernel::kSpecialInstance, kernel::kNoArgument), 8613);
}

// Installing the whole module again is accepted, installing a single process that is already
// installed is not, and 264 is past the last process.
TEST_F(PrcsimEngineTest, InstallAndRemoveWalkTheProcessesInOrder) {
    EXPECT_EQ(prcsim_install(kernel::kWholeModule, kernel::kNoArgument), 0);
    EXPECT_EQ(prcsim_install(5, kernel::kNoArgument), 8600);
    EXPECT_EQ(prcsim_install(264, kernel::kNoArgument), 8624);

    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer(prcsim_suspend);
    ASSERT_EQ(calculate(kParked, answeredEvent(PAR_AFC)), 6);
    // Remove goes upwards from process 0 and stops at the first busy one. Process 17 is parked, so
    // 0 to 16 are gone and 17 onwards remain; what was removed is not brought back. An installed
    // process is marked with -1.
    EXPECT_EQ(prcsim_remove(kernel::kWholeModule, kernel::kNoArgument), 8603);
    for (std::int16_t process = 0; process < kProcessCount; ++process) {
        EXPECT_EQ(prcsim_state(process).installed, process < kParked ? 0 : -1) << process;
    }
    EXPECT_EQ(prcsim_remove(3, kernel::kNoArgument), 8604);
    // Tells whether a process is installed: 8606 for the removed process 3, 0 for the parked one,
    // which Remove did not reach.
    EXPECT_EQ(prcsim_nop(3, kernel::kNoArgument), 8606);
    EXPECT_EQ(prcsim_nop(kParked, kernel::kNoArgument), 0);
}

// The range 0 to 263 covers all processes with both ends included; among them, those whose
// settings name 232 as control process get the event.
TEST_F(PrcsimEngineTest, DistributionReachesExactlyTheDrivenProcessesInOrder) {
    script(ProcessBody::simulateValue) = [](auto&&...) {
        visits.push_back(currentInstance());
        return answerEmpty();
    };
    DrainEvent event{};
    event.parameter = kNoParameter;
    event.kind = EventKind::queueEvent;
    EXPECT_EQ(prcsim_distributeEvent(232, 0, 263, &event), 1);

    // Derived from the same table in ascending order, so the comparison covers the order as well.
    // The fixed count of 53 guards against two lists that are equal because both are empty.
    std::vector<std::int16_t> driven;
    for (const ProcessDescriptor& d : romdata::kParameterProcessTable) {
        if (d.settings.controlProcess == 232) {
            driven.push_back(static_cast<std::int16_t>(d.number));
        }
    }
    EXPECT_EQ(visits, driven);
    EXPECT_EQ(visits.size(), 53u);
    EXPECT_EQ(prcsim_distributeEvent(232, 0, 264, &event), 8600);
}

// The call returns 0 although the body failed: the failure travels to the store as a system error
// in place of a result, and the process is idle again.
TEST_F(PrcsimEngineTest, AFailingBodyEndsItsEventWithASystemErrorOfTheParameter) {
    script(ProcessBody::simulateValueNoResponse) = [](auto&&...) { return Result{26996}; };
    EXPECT_EQ(calculate(kAnswerAtOnce, eventFor(PAR_REMOTE_INTERFACE, EventKind::valueChanged)), 0);
    ASSERT_EQ(FakeStore::systemErrors.size(), 1u);
    const SentSystemError& error = FakeStore::systemErrors[0];
    EXPECT_EQ(error.parameter, PAR_REMOTE_INTERFACE);
    EXPECT_EQ(error.code, 26996);
    EXPECT_EQ(error.source, "PRCSIM");
    EXPECT_EQ(error.label, "Prcsim");
    // The instance is the process number, not the parameter's; for this process both are 1.
    EXPECT_EQ(error.instance, kAnswerAtOnce);
    EXPECT_TRUE(FakeStore::results.empty());
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).busy, 0);
}

// The caller was told 6 and is waiting for an answer, so a body that fails later must still lead
// to a reply, marked as ended by a system error.
TEST_F(PrcsimEngineTest, AFailureAfterParkingAnswersTheWaitingCallerAsEndedBySystemError) {
    script(ProcessBody::simulateValueNoResponse) = [](const DrainEvent&, ProcessControl& control, auto&&...) {
        return control.resumeReason == 0 ? prcsim_suspend() : Result{26998};
    };
    ASSERT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE)), 6);
    EXPECT_EQ(prcsim_resume(kAnswerAtOnce, kernel::kNoArgument), 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].reply.kind, kReplyEndedBySystemError);
    EXPECT_EQ(FakeStore::systemErrors.size(), 1u);
    // Now there is no parked event to go on with. The call returns 0 all the same, and the
    // complaint shows up as one more system error, 8612.
    EXPECT_EQ(prcsim_resume(kAnswerAtOnce, kernel::kNoArgument), 0);
    EXPECT_EQ(FakeStore::systemErrors.size(), 2u);
    EXPECT_EQ(FakeStore::systemErrors[1].code, 8612);
}

// A condition is answered to its asker alone: the result appears as the return value and in the
// request, and the store hears nothing.
TEST_F(PrcsimEngineTest, ConditionsAreAnsweredInTheirRequest) {
    script(ProcessBody::simulateValueNoResponse) = [](auto&&...) {
        // Static, so that the record the answer points to outlives the call of the body.
        static const ConditionResult yes{kConditionResultTag, 1};
        const ProcessAnswer answer{&yes, {0, 0, 0}, 0, nullptr, nullptr, 0};
        return prcsim_return(&answer);
    };
    ConditionRequest request{0xEE, eventFor(0, EventKind::condition)};
    request.event.parameter = kNoParameter;
    EXPECT_EQ(prcsim_calculateCondition(kAnswerAtOnce, kernel::argumentOf(&request)), 1);
    EXPECT_EQ(request.result, 1);
    // The request belongs to the caller, here to the test, so the engine must not keep its address
    // once the condition is answered.
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).conditionRequest, nullptr);
    EXPECT_TRUE(FakeStore::results.empty());

    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer(prcsim_suspend);
    ASSERT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE)), 6);
    request.result = 0xEE;
    EXPECT_EQ(prcsim_calculateCondition(kAnswerAtOnce, kernel::argumentOf(&request)), 8610);
    // A refused condition is set to 0 and does not keep the 0xEE from before the call.
    EXPECT_EQ(request.result, 0);
}

// The caller runs the simulated-value slot, its sub-process the
// answer-at-once slot.
class SubProcessTest : public PrcsimEngineTest {
protected:
    // What the call of the sub-process returned to the caller's body: 0 if it answered at once, 6
    // if it parked, 8631 if it was busy.
    static inline Result subAnswer = 0;

    void SetUp() override {
        PrcsimEngineTest::SetUp();
        script(ProcessBody::simulateValue) = [](const DrainEvent&, ProcessControl& control, auto&&...) {
            if (control.resumeReason != 0) {
                // Notes how many sub-processes had answered when the caller was called again.
                visits.push_back(static_cast<std::int16_t>(control.subProcessAnswerCount));
                return answerEmpty();
            }
            subAnswer = prcsim_callSubEvent(kAnswerAtOnce);
            // The caller has to park when its sub-process has, so it passes the 6 on. In any other
            // case, a refusal included, it ends its event at once.
            return subAnswer == 6 ? Result{6} : answerEmpty();
        };
    }
};

// The sub-process runs its standard body here. Its answer raises the caller's count and goes no
// further, so the one result in the store is the caller's.
TEST_F(SubProcessTest, ASubProcessThatAnswersAtOnceIsCountedAndTellsTheStoreNothing) {
    EXPECT_EQ(calculate(kSimulated, answeredEvent(PAR_MODULE_STATUS)), 0);
    EXPECT_EQ(subAnswer, 0);
    EXPECT_EQ(prcsim_state(kSimulated).control.subProcessAnswerCount, 1);
    ASSERT_EQ(FakeStore::results.size(), 1u);
    EXPECT_EQ(FakeStore::results[0].parameter, PAR_MODULE_STATUS);
    // Cleared again after the answer, so that the next event of this process is not taken for a
    // sub-event.
    EXPECT_EQ(prcsim_state(kAnswerAtOnce).answerToCallerProcess, 0);
}

TEST_F(SubProcessTest, AParkedSubProcessAnswersItsCallerWhenItEnds) {
    script(ProcessBody::simulateValueNoResponse) = [](const DrainEvent&, ProcessControl& control, auto&&...) {
        return control.resumeReason == 0 ? prcsim_suspend() : answerEmpty();
    };
    ASSERT_EQ(calculate(kSimulated, answeredEvent(PAR_MODULE_STATUS)), 6);
    // A caller waiting for its sub-process has resume reason 7, unlike the 5 of a process that
    // suspended itself.
    EXPECT_EQ(prcsim_state(kSimulated).control.resumeReason, 7u);
    // One call runs the whole chain: the sub-process ends, its answer calls the waiting caller
    // again, and the caller ends its event with a result to the store and a reply.
    ASSERT_EQ(prcsim_resume(kAnswerAtOnce, kernel::kNoArgument), 0);
    EXPECT_EQ(visits, (std::vector<std::int16_t>{1}));  // called again with one answer counted
    ASSERT_EQ(FakeStore::results.size(), 1u);
    EXPECT_EQ(FakeStore::results[0].parameter, PAR_MODULE_STATUS);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].instance, PAR_MODULE_STATUS);
}

// The refused call must not turn the busy process into a sub-process. When it ends, its result
// still goes to the store for its own event, as the second one after the caller's.
TEST_F(SubProcessTest, ABusySubProcessIsRefusedAndStillAnswersItsOwnCaller) {
    script(ProcessBody::simulateValueNoResponse) = parkThenAnswer(prcsim_suspend);
    ASSERT_EQ(calculate(kAnswerAtOnce, answeredEvent(PAR_REMOTE_INTERFACE)), 6);
    EXPECT_EQ(calculate(kSimulated, answeredEvent(PAR_MODULE_STATUS)), 0);
    EXPECT_EQ(subAnswer, 8631);
    ASSERT_EQ(prcsim_resume(kAnswerAtOnce, kernel::kNoArgument), 0);
    ASSERT_EQ(FakeStore::results.size(), 2u);
    EXPECT_EQ(FakeStore::results[1].parameter, PAR_REMOTE_INTERFACE);
}

TEST_F(PrcsimEngineTest, QueueEventsNameTheirProcessInTheEntrysLowHalf) {
    script(ProcessBody::simulateValue) = [](const DrainEvent& event, auto&&...) {
        visits.push_back(currentInstance());
        visits.push_back(event.parameter);
        return answerEmpty();
    };
    // The low 16 bits are 8, the process to run. The upper half is set as well, to show that it
    // does not disturb the number.
    kernel::QueueEntry entry = static_cast<std::int32_t>(0xFFFA0000u | kSimulated);
    EXPECT_EQ(prcsim_translateQueueEvent(kernel::kSpecialInstance, kernel::argumentOf(&entry)), 0);
    EXPECT_EQ(visits, (std::vector<std::int16_t>{kSimulated, kNoParameter}));
    // One past the last process, so there is nothing to run.
    entry = 264;
    EXPECT_EQ(prcsim_translateQueueEvent(kernel::kSpecialInstance, kernel::argumentOf(&entry)), 8624);
    EXPECT_EQ(prcsim_translateQueueEvent(kSimulated, 0), 8607);
    // Queue events name no parameter, and their end sends no result to the store.
    EXPECT_TRUE(FakeStore::results.empty());
}

}  // namespace prcsim_engine_test
}  // namespace paramdb::testing
