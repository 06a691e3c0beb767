/*
 * Builds small stored sequences as constant byte images, puts their definitions into the fixture's
 * table, installs them and checks how they run. Elements that answer at once let a sequence run on
 * inside the starting call, while an element that answers later suspends it until the test
 * delivers the pending answer. The recorded calls show the order of the elements, and the
 * starter's answers show what came back to whoever started the sequence. A definition has to be in
 * the table before install(), which checks what it finds there.
 */
#include "tests/kernel/sequence_fixture.h"

namespace kernel::testing {
namespace stored_sequence_test {

using Calls = std::vector<RecordedCall>;
using Element = SequenceImage<256>;

// The fakes: {15, 1} answers later at the stored AnswerAddress of its
// argument; {16, n} just records n.
constexpr CallIdentifier kLater{15, 1};
constexpr CallIdentifier kCallElement{kCodeModule, SequenceElementMethod::Call};
constexpr CallIdentifier kStartElement{kCodeModule, SequenceElementMethod::Start};
constexpr CallIdentifier kWaitTime{kCodeModule, SequenceElementMethod::WaitTime};

constexpr CallIdentifier mark(std::uint8_t n) { return {16, n}; }

// An AnswerAddress that sends the answer to Code - GetAnswer of `instance`.
constexpr ArgumentBytes answerTo(Instance instance) { return storedAnswerAddress(kCodeGetAnswer, instance, 0); }

RecordedCall marked(std::uint8_t n) { return {mark(n), 0, {}}; }
// The expected argument is empty although the element stores an answer address, because these
// tests set no recorded argument length for kLater.
RecordedCall later(Instance instance) { return {kLater, instance, {}}; }

class CodeTest : public SequenceTest {
protected:
    void SetUp() override {
        SequenceTest::SetUp();
        calls.answersLater(kLater, 0);
    }

    // The answers a starter's routine receives.
    AnswerAddress answered(Instance instance, std::uint16_t tag) {
        // The routine's number {13, 40} lies outside what marks() collects, so answers to the
        // starter do not disturb the comparisons of element order.
        calls.behaviours[{13, 40}] = [this](Instance, Argument argument) {
            starterAnswers.push_back(recordAt<const AnswerRecord>(argument));
            return kDone;
        };
        // The address points at the recording slot of {13, 40}, which leads a call to the
        // behaviour set above. The instance and tag are the test's own choice, so it can recognise
        // them when the answer arrives.
        return AnswerAddress{recordedSlot<13, 40>, 13, instance, tag};
    }

    Calls marks() const {
        Calls found;
        for (const RecordedCall& recorded : calls.calls) {
            // Other recorded calls, such as the answers to a starter, are left out. A test that
            // wants those looks at calls.calls itself.
            if (recorded.call.module == 16 || recorded.call == kLater) {
                found.push_back(recorded);
            }
        }
        return found;
    }

    std::vector<AnswerRecord> starterAnswers;
};

TEST_F(CodeTest, SequenceWhoseElementsAllAnswerAtOnceRunsToItsEndInsideStart) {
    static constexpr auto sequence = Element{}.element(0, mark(1), 0).element(1, mark(2), 0, {1, 2, 3}).element(
        2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    // The recorder is told to keep three argument bytes of {16, 2}. Without a length set, as for
    // {16, 1}, the expected record has none.
    calls.argumentBytes[{16, 2}] = 3;
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(start(3, answered(7, 9)), kDone);
    EXPECT_EQ(marks(), (Calls{marked(1), {mark(2), 0, {1, 2, 3}}}));
    // The starter learns the end from the kDone that start() returned, so its answer address stays
    // unused.
    EXPECT_TRUE(starterAnswers.empty());
}

// A method that reads a longer record than its element stores finds zeros
// behind the stored bytes (an answer address that answers nobody), never
// what an earlier element left in the call buffer.
TEST_F(CodeTest, NothingOfAnEarlierElementsArgumentStaysBehindAShorterOne) {
    static constexpr auto sequence = Element{}
                                         .element(0, mark(1), 0, {9, 9, 9, 9, 9, 9})
                                         .element(1, mark(2), 0, {1, 2})
                                         .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    // Both calls are recorded with six bytes although the second element stores two, so the record
    // also shows the four bytes behind them.
    calls.argumentBytes[{16, 1}] = 6;
    calls.argumentBytes[{16, 2}] = 6;
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(start(3, answered(7, 9)), kDone);
    EXPECT_EQ(marks(), (Calls{{mark(1), 0, {9, 9, 9, 9, 9, 9}}, {mark(2), 0, {1, 2, 0, 0, 0, 0}}}));
}

TEST_F(CodeTest, ElementAnsweringLaterSuspendsTheSequenceUntilGetAnswer) {
    // The stored address names instance 3, the sequence's own, so the late answer finds the run
    // that is waiting.
    static constexpr auto sequence = Element{}.element(0, kLater, 3, answerTo(3)).element(1, mark(1), 0).element(
        2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);
    // The starter gave an answer address and the sequence is not at its end, so it is told that
    // the answer follows.
    EXPECT_EQ(start(3, answered(7, 9)), kAnswerFollows);
    EXPECT_EQ(marks(), (Calls{later(3)}));
    EXPECT_EQ(answerNext(), kDone);
    // The rest of the sequence ran inside the delivery of the answer, not in a later turn of a
    // loop.
    EXPECT_EQ(marks(), (Calls{later(3), marked(1)}));
    ASSERT_EQ(starterAnswers.size(), 1u);
    EXPECT_EQ(starterAnswers[0].result, kDone);
    EXPECT_EQ(starterAnswers[0].tag, 9);
    EXPECT_EQ(starterAnswers[0].kind, kAnswerKindDone);
    EXPECT_EQ(starterAnswers[0].data, kNoAnswerData);
    EXPECT_EQ(calls.calls.back().instance, 7) << "the answer routine got the starter's instance";
}

TEST_F(CodeTest, RefusedAndFailingAnswersLeaveTheSequenceWaiting) {
    static constexpr auto sequence = Element{}.element(0, kLater, 3, answerTo(3)).element(1, mark(1), 0).element(
        2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);
    start(3);
    // The address is copied, as it is used four times here, also after the wait it belongs to is
    // over.
    const AnswerAddress address = calls.pendingAnswers.front();
    // The two failures are passed on differently: 150 comes back as answerRefused, 1500 as itself.
    // Neither uses up the wait, so the kDone that follows still takes the sequence on.
    EXPECT_EQ(answer(address, 150), CodeCode::answerRefused);
    EXPECT_EQ(answer(address, 1500), 1500);
    EXPECT_EQ(storedLabels().back(), "Code - GetAnswer");
    EXPECT_EQ(marks(), (Calls{later(3)}));
    EXPECT_EQ(answer(address, kDone), kDone);
    EXPECT_EQ(marks(), (Calls{later(3), marked(1)}));
    // The successful answer ended the wait, so the same address now reaches nobody.
    EXPECT_EQ(answer(address, kDone), CodeCode::nobodyWaits);
}

TEST_F(CodeTest, SecondWaitingElementOfOneInstanceIsRefused) {
    static constexpr auto sequence =
        Element{}.element(0, kLater, 3, answerTo(3)).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);
    // Without a starter's address the answer is kDone even though the sequence is still waiting.
    // This means that the start succeeded, not that the sequence has ended.
    EXPECT_EQ(start(3), kDone);
    // The second run reaches the same element while the first still waits under instance 3. An
    // answer could not be told apart between the two, so the new run fails.
    EXPECT_EQ(start(3), CodeCode::alreadyWaiting);
    // The refused run has not disturbed the first, which still takes its answer and ends.
    EXPECT_EQ(answerNext(), kDone);
}

TEST_F(CodeTest, ReturnFlagEndsTheLevelAfterItsElement) {
    static constexpr auto caller = Element{}
                                       .element(0, mark(1), 0)
                                       .element(1, kCallElement, 4)
                                       .element(2, mark(2), 0)
                                       .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto called = Element{}
                                       .element(0, mark(3), 0)
                                       .element(1, mark(4), 0, {}, SEQ_RETURN)
                                       .element(2, mark(5), 0)
                                       .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = caller.definition(3);
    table[4] = called.definition(4);
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(start(3), kDone);
    // Sequence 3 marks 1 and calls 4, which marks 3 and 4. The return flag then leaves the called
    // level, so 5 is skipped, and sequence 3 goes on with 2.
    EXPECT_EQ(marks(), (Calls{marked(1), marked(3), marked(4), marked(2)}));
    // The record is emptied so that the second start is compared by itself.
    calls.calls.clear();
    EXPECT_EQ(start(4), kDone) << "on the outermost level the sequence ends";
    EXPECT_EQ(marks(), (Calls{marked(3), marked(4)}));
}

TEST_F(CodeTest, StartElementWaitsForTheSequenceItStartedWhenItNamesItselfAsAnswer) {
    // The Start element carries GetAnswer of instance 3 as the answer address of the sequence it
    // starts. The end of sequence 4 therefore arrives as the answer that sequence 3 is waiting
    // for.
    static constexpr auto starter = Element{}
                                        .element(0, kStartElement, 4, answerTo(3))
                                        .element(1, mark(1), 0)
                                        .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto started = Element{}
                                        .element(0, kLater, 4, answerTo(4))
                                        .element(1, mark(2), 0)
                                        .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = starter.definition(3);
    table[4] = started.definition(4);
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(start(3, answered(1, 1)), kAnswerFollows);
    // One delivered answer sets off the whole chain: sequence 4 goes on, marks 2 and ends, its
    // answer resumes sequence 3, which marks 1, ends and answers the outer starter.
    EXPECT_EQ(answerNext(), kDone);
    EXPECT_EQ(marks(), (Calls{later(4), marked(2), marked(1)}));
    EXPECT_EQ(starterAnswers.size(), 1u);
}

TEST_F(CodeTest, TwentyFirstSequenceInProgressFindsNoFrame) {
    // The element names kCurrentInstance instead of a fixed number, so one image can serve all the
    // instances of this test.
    static constexpr auto waiting =
        Element{}.element(0, kLater, kCurrentInstance, {}).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    // This replaces the fake from SetUp with one that promises an answer and keeps no address, so
    // the sequences stay in progress.
    calls.behaviours[{kLater.module, kLater.method}] = [](Instance, Argument) { return kAnswerFollows; };
    // Instances 2 to 22 make 21 sequences. The loop below starts 2 to 21, which takes 20 frames,
    // and leaves 22 as the one too many.
    for (Instance instance = 2; instance < 23; ++instance) {
        table[static_cast<std::size_t>(instance)] = waiting.definition(static_cast<std::uint16_t>(instance));
    }
    ASSERT_EQ(install(), kDone);
    for (Instance instance = 2; instance < 22; ++instance) {
        ASSERT_EQ(start(instance), kDone);
    }
    EXPECT_EQ(start(22), CodeCode::noFreeFrame);
    EXPECT_EQ(code_remove(2, kNoArgument), CodeCode::inUse);
    // The refused start left nothing in progress for 22, so it can be removed, while 2 still holds
    // its frame and cannot.
    EXPECT_EQ(code_remove(22, kNoArgument), kDone);
}

TEST_F(CodeTest, NestingBeyondAHundredLevelsFailsAndGivesTheFrameBack) {
    // The sequence calls itself, so each level opens another until no entry is left.
    static constexpr auto recursive =
        Element{}.element(0, kCallElement, 3).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = recursive.definition(3);
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(start(3), CodeCode::noFreeEntry);
    EXPECT_EQ(code_remove(3, kNoArgument), kDone) << "no level of the failed sequence is left";
}

TEST_F(CodeTest, FailedSequenceGivesItsFrameBack) {
    static constexpr auto failing = Element{}.element(0, mark(1), 0).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = failing.definition(3);
    calls.behaviours[{16, 1}] = [](Instance, Argument) { return Result{2000}; };
    ASSERT_EQ(install(), kDone);
    // 25 attempts are more than the 20 frames there are. If a failure kept its frame, the 21st
    // attempt would answer noFreeFrame instead of 2000.
    for (int attempt = 0; attempt < 25; ++attempt) {
        ASSERT_EQ(start(3), 2000) << attempt;
    }
    EXPECT_EQ(code_remove(3, kNoArgument), kDone);
}

TEST_F(CodeTest, FailureAfterAWaitGivesTheFrameBackAndAnswersNobody) {
    static constexpr auto sequence = Element{}.element(0, kLater, 3, answerTo(3)).element(1, mark(1), 0).element(
        2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    calls.behaviours[{16, 1}] = [](Instance, Argument) { return Result{2000}; };
    ASSERT_EQ(install(), kDone);
    start(3, answered(1, 1));
    // The starting call returned long before the failure, so the failure comes back to the one who
    // delivered the answer.
    EXPECT_EQ(answerNext(), 2000);
    EXPECT_TRUE(starterAnswers.empty());
    EXPECT_EQ(code_remove(3, kNoArgument), kDone);
}

// The firmware's stop ends sequences that wait for answers that do not
// come, nested ones included, so that Code - Remove takes them all; the
// starters are not answered and a late answer finds nobody.
TEST_F(CodeTest, EndAllEndsEverySequenceInProgressWithoutAnswers) {
    static constexpr auto waiting = Element{}.element(0, kLater, 3, answerTo(3)).element(1, mark(1), 0).element(
        2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto calling =
        Element{}.element(0, kCallElement, 3).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = waiting.definition(3);
    table[4] = calling.definition(4);
    ASSERT_EQ(install(), kDone);
    // Starting 4 calls 3 on a nested level, where the waiting element stops both. The two checks
    // below make sure that both are in progress before they are ended.
    start(4, answered(1, 1));
    ASSERT_TRUE(code_isInProgress(3));
    ASSERT_TRUE(code_isInProgress(4));
    code_endAll();
    EXPECT_FALSE(code_isInProgress(3));
    EXPECT_FALSE(code_isInProgress(4));
    // The pending answer still exists on the side of the fake, but its wait is gone. Element 1
    // must not run because of it, as the marks show.
    EXPECT_EQ(answerNext(), CodeCode::nobodyWaits);
    EXPECT_EQ(marks(), (Calls{later(3)}));
    EXPECT_TRUE(starterAnswers.empty());
    EXPECT_EQ(code_remove(kWholeModule, kNoArgument), kDone);
}

TEST_F(CodeTest, InstallChecksEverySequence) {
    static constexpr auto noLast = Element{}.element(0, kCodeNop, kWholeModule);
    static constexpr auto bothConditions = Element{}.element(0, kCodeNop, kWholeModule, {}, SEQ_LAST | SEQ_IF_TRUE);
    static constexpr auto returnAndYield =
        Element{}.element(0, mark(1), 0, {}, SEQ_RETURN | SEQ_YIELD).element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto trueAndFalse = Element{}
                                             .element(0, mark(1), 0, {}, SEQ_IF_TRUE | SEQ_IF_FALSE)
                                             .element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    // One element with 257 argument bytes: L = 262.
    std::vector<std::uint8_t> tooLong(2 + 262 + 2, 0);
    // The first two bytes hold the length, high byte first: 1 * 256 + 6 = 262, the 257 argument
    // bytes and five more. The vector adds two bytes for the length itself and two for the flags
    // at the end, 266 in all.
    tooLong[1] = 6;
    tooLong[0] = 1;
    tooLong[3] = 16;
    tooLong[4] = 1;
    tooLong.back() = SEQ_LAST;
    struct Case {
        // A definition points at its bytes and does not contain them, so tooLong has to live until
        // the loop below is done.
        SequenceDefinition definition;
        Result expected;
    };
    // The images break one rule each. The last two cases use the valid kEmpty: once with its size
    // cut by one byte, so that the end is wrong, and once with number 4 although it is placed in
    // entry 3.
    const Case cases[] = {
        {noLast.definition(3), CodeCode::noLastFlag},
        {bothConditions.definition(3), CodeCode::badFlags},
        {returnAndYield.definition(3), CodeCode::badFlags},
        {trueAndFalse.definition(3), CodeCode::badFlags},
        {{3, static_cast<std::uint32_t>(tooLong.size()), tooLong.data()}, CodeCode::tooManyArguments},
        {{3, static_cast<std::uint32_t>(kEmpty.size - 1), kEmpty.bytes.data()}, CodeCode::badEnd},
        {kEmpty.definition(4), CodeCode::definitionNumber},
    };
    for (const Case& c : cases) {
        table[3] = c.definition;
        EXPECT_EQ(install(), c.expected);
        // A failed check leaves the instance uninstalled, so it cannot be started, and the next
        // case can be put into the same entry.
        EXPECT_EQ(code_start(3, argumentOf(&kNoAnswer)), CodeCode::startNotInstalled);
    }
    // The first stored error comes from the check of the instance, before any of the refused
    // starts is reported.
    EXPECT_EQ(storedLabels().front(), "Code - TestInstance");
}

TEST_F(CodeTest, InstallAndRemoveOfSingleInstances) {
    ASSERT_EQ(install(), kDone);
    // install() has already taken in the whole table, so the single instance 5 is there.
    EXPECT_EQ(code_install(5, kNoArgument), CodeCode::alreadyInstalled);
    EXPECT_EQ(code_remove(5, kNoArgument), kDone);
    EXPECT_EQ(code_remove(kCurrentInstance, kNoArgument), CodeCode::notInstalled) << "5 is the current instance";
    EXPECT_EQ(code_install(5, kNoArgument), kDone);
    EXPECT_EQ(code_install(73, kNoArgument), CodeCode::badInstance);
    // Zero is not the same as kNoArgument. Instance 5 is installed again at this point, so the
    // answer also shows that the argument is checked before the state of the instance.
    EXPECT_EQ(code_install(5, 0), CodeCode::argumentNotNone);
}

TEST_F(CodeTest, MethodTableRefusesUndefinedSlotsAndBuiltInElements) {
    ASSERT_EQ(install(), kDone);
    EXPECT_EQ(code_error(0, kNoArgument), CodeCode::noOperation);
    // Jump has a slot in the table, but called from outside a sequence it does nothing except
    // refuse.
    EXPECT_EQ(codeDescriptor.slots[SequenceElementMethod::Jump](kWholeModule, kNoArgument), CodeCode::builtInElement);
    EXPECT_EQ(codeDescriptor.highestMethod, 28);
    // The three starts differ in one input each: the whole module, a number beyond the range, and
    // a valid instance without an answer address record.
    EXPECT_EQ(code_start(kWholeModule, argumentOf(&kNoAnswer)), CodeCode::wholeModuleRefused);
    EXPECT_EQ(code_start(73, argumentOf(&kNoAnswer)), CodeCode::instanceOutOfRange);
    EXPECT_EQ(code_start(3, kNoArgument), CodeCode::noArgument);
    EXPECT_EQ(code_enterFromGran(kWholeModule, kNoArgument), CodeCode::nothingYielded);
}

TEST_F(CodeTest, ElementsRefusedWhenTheyRun) {
    static constexpr auto getAnswerElement = Element{}
                                                 .element(0, kCodeGetAnswer, 3)
                                                 .element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    // The condition stands on the very first element, so no earlier result exists that it could
    // test.
    static constexpr auto undefinedCondition = Element{}
                                                   .element(0, mark(1), 0, {}, SEQ_IF_FALSE)
                                                   .element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    static constexpr auto nopWithInstance = Element{}.element(0, kCodeNop, 3, {}, SEQ_LAST);
    struct Case {
        SequenceDefinition definition;
        Result expected;
    };
    const Case cases[] = {
        {getAnswerElement.definition(3), CodeCode::refusedMethod},
        {undefinedCondition.definition(3), CodeCode::conditionUndefined},
        {nopWithInstance.definition(3), CodeCode::instanceNotWhole},
    };
    for (const Case& c : cases) {
        table[3] = c.definition;
        // Installation accepts these sequences. Their faults come to light when the element runs,
        // which is why the error is stored under Start.
        ASSERT_EQ(install(), kDone);
        EXPECT_EQ(start(3), c.expected);
        EXPECT_EQ(storedLabels().back(), "Code - Start");
    }
}

TEST_F(CodeTest, WaitTimeOfZeroGoesStraightOn) {
    static constexpr auto sequence = Element{}
                                         .element(0, kWaitTime, kWholeModule, be16(0))
                                         .element(1, mark(1), 0)
                                         .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);
    // No loop runs in this test, so kDone from start() shows that a wait of zero does not suspend
    // the sequence.
    EXPECT_EQ(start(3), kDone);
    EXPECT_EQ(marks(), (Calls{marked(1)}));
}

TEST_F(CodeTest, StartVariantsTakeTheirAnswerAddressFromTheirRecords) {
    static constexpr auto sequence = Element{}.element(0, kLater, 3, answerTo(3)).element(
        1, kCodeNop, kWholeModule, {}, SEQ_LAST);
    table[3] = sequence.definition(3);
    ASSERT_EQ(install(), kDone);

    AutomatonCallArgs reaction{0, kNone, {}, answered(1, 21), 3};
    EXPECT_EQ(inCall([&] { return code_startReaction(3, argumentOf(&reaction)); }), kAnswerFollows);
    // Each run is answered before the next start, since a second run waiting under instance 3
    // would be refused.
    answerNext();

    std::array<std::uint8_t, 20> control{};
    const StoredAnswerAddress toTest = storedAnswerAddress(CallIdentifier{13, 40}, 2, 22);
    // The control record holds the stored answer address from byte 5 on. The call itself goes to
    // the whole module, so the sequence to start, 3, is given by the record's last byte.
    std::copy(toTest.begin(), toTest.end(), control.begin() + 5);
    control[19] = 3;
    EXPECT_EQ(inCall([&] { return code_control(kWholeModule, argumentOf(control.data())); }), kAnswerFollows);
    answerNext();

    // This variant has no record and so no answer address. It answers kDone while the sequence
    // waits, and its end adds nothing to the two answers counted below.
    EXPECT_EQ(inCall([] { return code_startAction(3, kNoArgument); }), kDone);
    answerNext();
    ASSERT_EQ(starterAnswers.size(), 2u);
    EXPECT_EQ(starterAnswers[0].tag, 21);
    EXPECT_EQ(starterAnswers[1].tag, 22);
}

}  // namespace stored_sequence_test
}  // namespace kernel::testing
