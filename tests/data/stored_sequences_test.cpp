/*
 * Installs the stored sequences in a kernel fixture that records calls instead of carrying them
 * out, then compares the recorded calls with expected lists. Sequence 0 is started directly and
 * advances one run at a time, as the test delivers each outstanding answer. Sequence 1 is started
 * by a message posted to the running loop and must bring that loop to an end. Installation has to
 * come first in each test, and the fixture must know which calls answer later and how many
 * argument bytes they carry.
 */
#include "data/stored_sequences.h"
#include "tests/kernel/sequence_fixture.h"

namespace kernel::testing {
namespace {

using Calls = std::vector<RecordedCall>;
using Bytes = std::vector<std::uint8_t>;

constexpr CallIdentifier kParameterInstall{1, 3};
constexpr CallIdentifier kNoticeRegisterWindow{37, 3};
constexpr CallIdentifier kExtensionGetStartupMode{129, 2};
constexpr CallIdentifier kExtensionStartActions{129, 34};
constexpr CallIdentifier kMenuGoTo{29, 22};

// The answer address that sequence 0 puts into its calls: it leads back to the code module's
// answer routine for instance 0, which is how an arriving answer resumes the sequence.
const StoredAnswerAddress kToCode = storedAnswerAddress(kCodeGetAnswer, 0, 0);
const Bytes kAnswer(kToCode.begin(), kToCode.end());

// The answer address starts at byte 11, after the fixed bytes; SetUp names the same offset for
// kMenuGoTo, so both must change together.
Bytes menuOrder() {
    Bytes order{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
    order.insert(order.end(), kAnswer.begin(), kAnswer.end());
    order.push_back(0x03);
    return order;
}

RecordedCall call(std::uint8_t module, std::uint8_t method, Instance instance, Bytes arguments = {}) {
    return {{module, method}, instance, std::move(arguments)};
}

class StoredSequencesTest : public SequenceTest {
protected:
    explicit StoredSequencesTest(bool tickProcess = false) : SequenceTest(tickProcess) {}

    // Runs after the base SetUp and describes the recorded methods. Those registered with
    // answersLater leave an answer pending, which splits sequence 0 into separate runs.
    void SetUp() override {
        SequenceTest::SetUp();
        calls.answersLater(kNoticeRegisterWindow, kStoredAnswerAddressBytes);
        calls.answersLater(kParameterInstall, kStoredAnswerAddressBytes);
        calls.answersLater(kExtensionGetStartupMode, kStoredAnswerAddressBytes);
        calls.answersLater(kExtensionStartActions, kStoredAnswerAddressBytes);
        calls.answersLater(kMenuGoTo, 21, 11);
        // The sizes match the argument lists expected below: 5 bytes for {16, 1} and 12 for {15,
        // 1}.
        calls.argumentBytes[{16, 1}] = 5;
        calls.argumentBytes[{15, 1}] = 12;
    }
};

TEST_F(StoredSequencesTest, EverySequencePassesTheInstallationChecks) {
    EXPECT_EQ(install(romdata::kStoredSequences), kDone);
    EXPECT_TRUE(storedCodes().empty());
}

// Sequence 0 interpreted element by element: the calls up to each element
// that answers later, then the next run when its answer arrives.
TEST_F(StoredSequencesTest, StartUpSequenceMakesItsCallsInOrderAsItsAnswersArrive) {
    ASSERT_EQ(install(romdata::kStoredSequences), kDone);
    const std::vector<Calls> runs{
        {call(16, 1, 0, {0x00, 0x00, 0x00, 0x00, 0x01}), call(16, 15, 0), call(16, 16, 0),
         call(15, 1, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x40, 0xF6, 0x30, 0xFF, 0xFA}),
         call(15, 22, kWholeModule), call(37, 3, kWholeModule, kAnswer)},
        {call(1, 3, 3, kAnswer)},
        {call(1, 3, 5, kAnswer)},
        {call(1, 3, 193, kAnswer)},
        {call(1, 3, 194, kAnswer)},
        {call(1, 3, 195, kAnswer)},
        {call(37, 1, kWholeModule), call(37, 8, kWholeModule), call(1, 3, kWholeModule, kAnswer)},
        {call(129, 2, kWholeModule, kAnswer)},
        {call(13, 1, kWholeModule), call(19, 1, kWholeModule), call(13, 30, kWholeModule), call(29, 1, kWholeModule),
         call(129, 34, kWholeModule, kAnswer)},
        {call(29, 22, 0, menuOrder())},
        {call(29, 22, 1, menuOrder())},
        {call(129, 3, kWholeModule)},
    };
    EXPECT_EQ(start(0), kDone) << "started without an answer routine";
    for (std::size_t run = 0; run < runs.size(); ++run) {
        EXPECT_EQ(calls.calls, runs[run]) << "run " << run;
        // Emptied before the next answer is delivered, so that each comparison sees the calls of
        // one run only.
        calls.calls.clear();
        // The last run waits for nothing: 12 runs need 11 answers.
        if (run + 1 < runs.size()) {
            ASSERT_EQ(calls.pendingAnswers.size(), 1u) << "run " << run;
            // The pending address is inspected before answerNext, which uses it up; the next round
            // again expects exactly one.
            const AnswerAddress& address = calls.pendingAnswers.front();
            EXPECT_EQ(address.answerRoutine, code_getAnswer);
            EXPECT_EQ(address.module, kCodeModule);
            EXPECT_EQ(address.instance, 0);
            EXPECT_EQ(answerNext(), kDone);
        }
    }
    EXPECT_TRUE(calls.pendingAnswers.empty());
    // Entering automaton 2 serves as a probe: the change record reports what was on top before,
    // which shows where the sequence left the stack.
    AutomatonStackChange pushed{};
    automat_goSub(2, argumentOf(&pushed));
    EXPECT_EQ(pushed.previousTop, 1) << "the sequence entered automaton 1";
    EXPECT_EQ(code_remove(0, kNoArgument), kDone) << "the ended sequence holds no level";
    EXPECT_TRUE(storedCodes().empty());
}

// Passes true for tickProcess, unlike the tests above, because this sequence is started from
// inside the running loop.
class StopSequenceTest : public StoredSequencesTest {
protected:
    StopSequenceTest() : StoredSequencesTest(true) {}
};

TEST_F(StopSequenceTest, StopSequenceRemovesWindowAndSheetAndEndsTheLoop) {
    ASSERT_EQ(install(romdata::kStoredSequences), kDone);
    MemoryBlock message = staticBlock(0xFF, kWholeModule);
    // The message holds a start call for sequence 1 that asks for no answer.
    writeCall(message, 0, kCodeStart, 1, kNoAnswer);
    // runLoop returns only when the loop ends, so its result also shows that the sequence stopped
    // it. The removals recorded run from module 15 to module 16, the reverse of the order in which
    // sequence 0 first calls them.
    EXPECT_EQ(runLoop([&] { post(3, dataAddressOf(message)); }), kDone);
    EXPECT_EQ(calls.calls, (Calls{call(15, 2, 0), call(16, 2, 0)}));
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace
}  // namespace kernel::testing
