// Notice: user errors in the notice line with their arguments, display
// times, beeps and answers; errors put aside and shown again; questions
// answered with ENTER or ESC; the system-error box and its ring; the
// functional error; close; and the keys given back after every notice.

#include <cstring>
#include <memory>

#include "tests/input/notice/notice_fixture.h"

namespace input::testing {
namespace notice_test {

using namespace kernel;
using notice_fixture::answered;
using notice_fixture::beeps;
using notice_fixture::NoticeFixture;

class NoticeTest : public NoticeFixture {};

NumberValueItem stringItem(const char* text, std::size_t length) {
    NumberValueItem item{4, kNone, 0, static_cast<std::uint16_t>(length), {}};
    item.value.string = text;
    return item;
}

NumberValueItem shortItem(std::int16_t value, std::int16_t unit) {
    NumberValueItem item{NumberType::shortInteger, unit, 0, 0, {}};
    item.value.shortInteger = value;
    return item;
}

// Each class prepares its window through its sequence, and the text of
// user error n (text n + 652) is drawn from the pen of that window's
// context; window, beep and display time are taken.
TEST_F(NoticeTest, EachUserErrorIsDrawnInItsWindowThroughItsClassSequence) {
    struct Row {
        std::int16_t userError;
        Instance sequence;
        std::string text;
        std::int16_t window;
    };
    const Row rows[] = {
        {100, 66, "64:752", 27},  // class 1
        {129, 66, "64:781", 27},  // class 4
        {147, 66, "64:799", 27},  // class 3
        {233, 66, "64:885", 27},
        {234, 71, "65:886", 29},  // the functional error in the status line
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.userError);
        sequences.clear();
        drawn.clear();
        beeps.clear();
        ASSERT_EQ(show(request(row.userError)), kAnswerFollows);
        EXPECT_EQ(sequences, (std::vector<Instance>{row.sequence}));
        EXPECT_EQ(drawn, (std::vector<std::string>{row.text}));
        EXPECT_TRUE(isShown(row.window));
        EXPECT_EQ(beeps, (std::vector<std::uint16_t>{3}));
        ASSERT_EQ(press(500), kDone);
        EXPECT_FALSE(isShown(row.window));
        expectInputReleased();
    }
    EXPECT_EQ(answered.size(), std::size(rows));
}

TEST_F(NoticeTest, RequestsOutsideTheUserErrorsAreRefusedAndShowNothing) {
    const std::string longText(151, 'x');
    const NumberValueItem tooLong = stringItem(longText.c_str(), 151);
    auto withLongString = request(100);
    addArgument(withLongString, 0, tooLong, kNone);
    const std::pair<kernel::UserErrorRequest, Result> rows[] = {
        {request(99), NoticeCode::userErrorRange},
        {request(1000), NoticeCode::userErrorRange},
        {request(235), NoticeCode::userErrorAboveLast},  // its text 887 does not exist
        {request(236), NoticeCode::userErrorAboveLast},
        {withLongString, NoticeCode::stringTooLong},
    };
    for (const auto& [r, code] : rows) EXPECT_EQ(show(r), code) << r.userError;
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(sequences.empty());
    EXPECT_TRUE(answered.empty());
    EXPECT_EQ(show(request(100)), kAnswerFollows) << "the notices go on";
}

// The arguments are placed for the texts: strings whole again from their
// pieces, printed numbers with their unit texts, plain values as they are.
TEST_F(NoticeTest, ArgumentsArePlacedIntoTheScreenParametersOfTheirTexts) {
    // Exactly 120 characters, nothing behind them: the last piece holds
    // only what is left of the string.
    const auto text = std::make_unique<char[]>(120);
    for (int i = 0; i < 120; ++i) text[i] = static_cast<char>('A' + i % 26);
    const NumberValueItem string = stringItem(text.get(), 120);
    const NumberValueItem printed = shortItem(12, 37);  // printed without its unit, which goes apart
    NumberValueItem plain{NumberType::real, kNone, 0, 0, {}};
    plain.value.real = 2.5;
    auto r = request(104);
    addArgument(r, 0, string, kNone);
    addArgument(r, 1, printed, 5);
    addArgument(r, 3, plain, kNone);
    ASSERT_EQ(show(r), kAnswerFollows);

    const auto at = [this](std::int16_t parameter, std::uint16_t element) {
        for (const auto& p : placed) {
            if (p.parameter == parameter && p.element == element) return p;
        }
        return notice_fixture::Placed{-1, 0, "(not placed)", 0};
    };
    EXPECT_EQ(at(193, 0).text, std::string(text.get(), 120));
    EXPECT_EQ(at(194, 0).text, "");
    EXPECT_NE(at(193, 1).text.find("12"), std::string::npos) << at(193, 1).text;
    EXPECT_EQ(at(194, 1).text, "dB\xE6V");
    EXPECT_EQ(at(195, 3).value, 2.5);
    EXPECT_EQ(at(193, 2).parameter, -1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"64:756"}));

    placed.clear();
    ASSERT_EQ(show(request(101)), kAnswerFollows);
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(placed.size(), 6u) << "shown again, the arguments (texts and unit texts) are placed anew";
    ASSERT_EQ(press(500), kDone);
    expectInputReleased();
}

// A second user error puts the first aside: the first gives back its timer
// and window and keeps the keys; when the second ends the first is shown
// again from its start.
TEST_F(NoticeTest, ASecondUserErrorPutsTheFirstAsideUntilItEnds) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    ASSERT_EQ(show(request(101, 2)), kAnswerFollows);
    EXPECT_EQ(drawn, (std::vector<std::string>{"64:752", "64:753"}));
    EXPECT_EQ(beeps.size(), 2u);
    pass(499);
    EXPECT_TRUE(answered.empty()) << "the second took a display time of its own";

    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].tag, 2);
    EXPECT_EQ(answered[0].code, 1);
    EXPECT_EQ(sequences, (std::vector<Instance>{66, 66, 66}));
    EXPECT_EQ(drawn.back(), "64:752") << "the first is drawn again";
    EXPECT_TRUE(isShown(27));
    EXPECT_EQ(beeps.size(), 3u) << "and beeps again";

    pass(500);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[1].tag, 1);
    EXPECT_EQ(answered[1].code, 1) << "notice 1's timed word is its key word";
    EXPECT_FALSE(isShown(27));
    expectInputReleased();
}

// The same error again on top is not shown twice; its second sender was
// told that an answer follows and hears at once (answer code 0).
TEST_F(NoticeTest, TheSameErrorAgainOnTopIsAnsweredAtOnceAndNotShownTwice) {
    ASSERT_EQ(show(request(120, 1)), kAnswerFollows);
    ASSERT_EQ(show(request(120, 2)), kAnswerFollows);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].tag, 2);
    EXPECT_EQ(answered[0].code, 0);
    EXPECT_EQ(drawn.size(), 1u);
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[1].tag, 1);
    expectInputReleased();
}

TEST_F(NoticeTest, DisplayTimesAndInvisibleNoticesEndAsTheirSettingsSay) {
    ASSERT_EQ(setDisplayTime(2, input::kNoTimeLimit), kDone);
    ASSERT_EQ(show(request(100)), kAnswerFollows);
    pass(2000);
    EXPECT_TRUE(answered.empty()) << "without a time limit it waits for a key";
    ASSERT_EQ(close(100), kDone);
    EXPECT_TRUE(answered.empty()) << "a closed error is not answered";
    EXPECT_FALSE(isShown(27));
    expectInputReleased();

    ASSERT_EQ(setDisplayTime(2, 1), kDone);
    ASSERT_EQ(show(request(100)), kAnswerFollows);
    pass(1);
    EXPECT_EQ(answered.size(), 1u) << "one tick";

    // User warnings off: answer the sender, no window, no beep, no keys.
    ASSERT_EQ(setDisplayTime(2, 500), kDone);
    ASSERT_EQ(setBehaviour(kWholeModule, 0, 0x0C, 1), kDone);
    beeps.clear();
    drawn.clear();
    ASSERT_EQ(show(request(100)), kAnswerFollows);
    EXPECT_EQ(auxiliarySwitches, 0);
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(beeps.empty());
    pass(1);
    EXPECT_EQ(answered.size(), 2u);
    expectInputReleased();
}

// The MESSAGE settings switch a kind of notice off or on while one of it is
// up: it ends as it was shown, and what it took goes back with it, so that
// the next key reaches the screens instead of a notice that has ended.
TEST_F(NoticeTest, ANoticeSwitchedOffOrOnWhileUpGivesBackWhatItTook) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    ASSERT_EQ(setBehaviour(kWholeModule, 0, 0x0C, 1), kDone);
    EXPECT_EQ(pressThroughAutomata(410, 16, 0), kDone) << "the key answers the notice";
    EXPECT_EQ(answered.size(), 1u);
    EXPECT_FALSE(isShown(27));
    expectInputReleased();

    ASSERT_EQ(show(request(100, 2)), kAnswerFollows);
    ASSERT_EQ(setBehaviour(kWholeModule, 0x0C, 0, 1), kDone);
    pass(1);
    EXPECT_EQ(answered.size(), 2u) << "shown unseen, it ends after its tick";
    expectInputReleased();
}

TEST_F(NoticeTest, TheBeeperSettingSuppressesEveryBeep) {
    beeperSetting = 0;
    ASSERT_EQ(show(request(100)), kAnswerFollows);
    EXPECT_TRUE(isShown(27));
    EXPECT_TRUE(beeps.empty());
    ASSERT_EQ(press(500), kDone);
}

// A timer that fired while the key answered the notice has queued its
// message: that message is absorbed and changes nothing.
TEST_F(NoticeTest, ATimerMessageOfAnAnsweredNoticeIsAbsorbed) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    for (int tick = 0; tick < 500; ++tick) {
        kernel::testing::FakeTimer::pendingTicks = 1;
        agency_tick(0, kNoArgument);
    }
    ASSERT_EQ(press(500), kDone) << "before the timer message is served";
    ASSERT_EQ(show(request(101, 2)), kAnswerFollows);
    serveTimerMessages();
    EXPECT_EQ(answered.size(), 1u) << "the stale message does not end the next error";
    EXPECT_TRUE(isShown(27));
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(answered.size(), 2u);
    expectInputReleased();
}

// A question: the answering key goes on to the key automata (behaviour
// 0x01) after its sender has heard the answer, so that ENTER takes and ESC
// leaves what was asked.
TEST_F(NoticeTest, AQuestionIsAnsweredWithEnterOrEscAndTheKeyReachesTheSender) {
    ASSERT_EQ(setBehaviour(1, input::NoticeBehaviour::passKeyOn, 0), kDone);
    const std::pair<std::int16_t, AutomatonKey> keys[] = {{503, {320, 12, 0, 0}}, {504, {321, 12, 1, 0}}};
    for (const auto& [value, key] : keys) {
        SCOPED_TRACE(value);
        answered.clear();
        ASSERT_EQ(show(request(151, static_cast<std::uint16_t>(value))), kAnswerFollows);
        ASSERT_EQ(press(value, key), kDone);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].tag, value);
        QueueEntry entry = 0;
        ASSERT_EQ(queue_accept(1, argumentOf(&entry)), kHandedBack) << "the key is passed on";
        const CallMessage& call = callMessageAt(entry);
        EXPECT_EQ(call.callIdentifier, (CallIdentifier{27, 8}));
        AutomatonKey passed{};
        std::memcpy(&passed, call.argument, sizeof passed);
        EXPECT_EQ(passed.index, key.index);
        ram_free(kWholeModule, entry);
        expectInputReleased();
    }
}

TEST_F(NoticeTest, TheSystemErrorBoxShowsTheCodeAndEndsWithEnterOrEsc) {
    ASSERT_EQ(showSystemError(1313), kDone);
    EXPECT_EQ(cleared, (std::vector<Instance>{63}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"63:%{T749}1313@0,-3"}));
    EXPECT_TRUE(isShown(28));
    EXPECT_EQ(beeps, (std::vector<std::uint16_t>{4}));
    ASSERT_EQ(press(500), kDone);
    EXPECT_TRUE(isShown(28)) << "any other key leaves it";
    ASSERT_EQ(showSystemError(-2), kDone);
    ASSERT_EQ(press(503), kDone);
    EXPECT_EQ(drawn.back(), "63:%{T749}-2@0,-3") << "the waiting one is shown next";
    ASSERT_EQ(press(504), kDone);
    EXPECT_FALSE(isShown(28));
    expectInputReleased();
}

// A system error puts the shown user error aside; the user error comes back
// when the last system error is answered, and one that arrives meanwhile
// waits behind it.
TEST_F(NoticeTest, SystemErrorsSuspendTheUserErrorsUntilTheyAreAnswered) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    ASSERT_EQ(showSystemError(2000), kDone);
    EXPECT_FALSE(isShown(27));
    EXPECT_TRUE(isShown(28));
    ASSERT_EQ(show(request(101, 2)), kAnswerFollows);
    pass(600);
    EXPECT_TRUE(answered.empty()) << "nothing times out behind the system error";
    ASSERT_EQ(press(500), kDone);
    EXPECT_TRUE(answered.empty()) << "keys go to the system error";
    ASSERT_EQ(press(503), kDone);
    EXPECT_FALSE(isShown(28));
    EXPECT_TRUE(isShown(27));
    EXPECT_EQ(drawn.back(), "64:753") << "the newer user error shows first";
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(drawn.back(), "64:752");
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].tag, 2);
    EXPECT_EQ(answered[1].tag, 1);
    expectInputReleased();
}

TEST_F(NoticeTest, ASystemErrorBehindSevenWaitingOnesEndsTheDispatcherLoop) {
    for (Result code = 1001; code <= 1008; ++code) ASSERT_EQ(showSystemError(code), kDone);
    drawn.clear();
    EXPECT_EQ(showSystemError(1009), NoticeCode::ringFull);
    EXPECT_EQ(drawn, (std::vector<std::string>{"63:750@100,24"}));
    EXPECT_EQ(storedCodes().back(), NoticeCode::ringFull);
    EXPECT_EQ(kernel::dispatcher_exitFailure().reason, NoticeCode::ringFull) << "no orderly stop";
    for (Result code = 1002; code <= 1008; ++code) {
        ASSERT_EQ(press(503), kDone);
        EXPECT_EQ(drawn.back(), "63:%{T749}" + std::to_string(code) + "@0,-3") << "the seven keep their order";
    }
    ASSERT_EQ(press(503), kDone);
    expectInputReleased();
}

TEST_F(NoticeTest, ClosingMarksAWaitingErrorAndRemovesAShownOneWithoutAnswer) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    ASSERT_EQ(show(request(101, 2)), kAnswerFollows);
    EXPECT_EQ(close(100), kDone);
    EXPECT_EQ(close(100), kDone) << "twice";
    EXPECT_EQ(close(102), kDone) << "not pending";
    drawn.clear();
    ASSERT_EQ(press(500), kDone);
    EXPECT_TRUE(drawn.empty()) << "the closed one is not shown again";
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].tag, 2);
    expectInputReleased();
}

TEST_F(NoticeTest, TheFunctionalErrorFollowsScreenParameter3AndAnswersThroughParameter5) {
    ASSERT_EQ(notice_registerAction(kWholeModule, kNoArgument), kDone);
    functionalState = 1;
    ASSERT_EQ(notice_showFunctionalError(kSpecialInstance, kNoArgument), kDone);
    EXPECT_EQ(drawn, (std::vector<std::string>{"65:886"}));
    EXPECT_TRUE(isShown(29));
    functionalState = 0;
    ASSERT_EQ(notice_showFunctionalError(kSpecialInstance, kNoArgument), kDone);
    EXPECT_FALSE(isShown(29)) << "state 0 closes it";
    EXPECT_TRUE(placed.empty()) << "without an answer";

    // The answer, once the message has gone: state 0 first (the status
    // window names the mode again), then the code in parameter 5.
    const auto placements = [this] {
        std::vector<std::pair<std::int16_t, double>> out;
        for (const auto& p : placed) out.emplace_back(p.parameter, p.value);
        return out;
    };
    functionalState = 1;
    ASSERT_EQ(notice_showFunctionalError(kSpecialInstance, kNoArgument), kDone);
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(placements(), (std::vector<std::pair<std::int16_t, double>>{{3, 0}, {5, 1}})) << "a key";
    ASSERT_EQ(notice_showFunctionalError(kSpecialInstance, kNoArgument), kDone);
    pass(300);
    EXPECT_EQ(placements(), (std::vector<std::pair<std::int16_t, double>>{{3, 0}, {5, 1}, {3, 0}, {5, 2}}))
        << "display time 2 ran out";
    EXPECT_EQ(transferred, (std::vector<std::int16_t>{5, 5})) << "the state stays the panel's own";
    functionalState = 2;
    EXPECT_EQ(notice_showFunctionalError(kSpecialInstance, kNoArgument), NoticeCode::userErrorAboveLast);
    expectInputReleased();
}

// A user error that does not fit into its stack is dropped whole, without
// a failure; the errors below it stay intact and the notices go on.
TEST_F(NoticeTest, AnErrorThatDoesNotFitIsDroppedWholeAndTheStackStaysUsable) {
    const std::string text(150, 'y');
    const NumberValueItem big = stringItem(text.c_str(), 150);
    auto fourElements = request(100, 1);
    addArgument(fourElements, 0, big, kNone);  // 3 pieces, its entry, the error's entry
    ASSERT_EQ(show(fourElements), kAnswerFollows);
    fourElements.userError = 101;
    fourElements.answer.tag = 2;
    ASSERT_EQ(show(fourElements), kAnswerFollows);
    fourElements.userError = 102;
    EXPECT_EQ(show(fourElements), kDone) << "5 elements in a stack of 10 holding 10";
    ASSERT_EQ(show(request(103, 3)), kDone);
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[1].tag, 1);
    EXPECT_EQ(show(request(103, 3)), kAnswerFollows);
    ASSERT_EQ(press(500), kDone);
    expectInputReleased();
}

// A failing action leaves no machine in its action state: the notices are
// reset, what they held is given back and the waiting senders are answered.
TEST_F(NoticeTest, AFailedActionResetsTheNoticesAndAnswersEverySender) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    sequenceResult = 3000;
    EXPECT_EQ(show(request(101, 2)), 3000);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0].code, 0);
    EXPECT_EQ(answered[1].code, 0);
    EXPECT_FALSE(isShown(27));
    expectInputReleased();
    sequenceResult = kDone;
    EXPECT_EQ(show(request(102, 3)), kAnswerFollows);
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(answered.back().tag, 3);
}

// A class sequence that answers later: keys that come meanwhile are
// ignored, and the error is shown when the sequence has ended.
TEST_F(NoticeTest, AnErrorWaitsForItsClassSequenceToEnd) {
    sequenceResult = kAnswerFollows;
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(lastSequenceAnswer.answerRoutine, notice_recoverEnd);
    ASSERT_EQ(press(500), kDone);
    AnswerRecord done{kDone, 0, kAnswerKindDone, kNoAnswerData};
    AnswerRecord failed{1313, 0, kAnswerKindDone, kNoAnswerData};
    EXPECT_EQ(answerTo(lastSequenceAnswer, failed), NoticeCode::sequenceNotDone);
    ASSERT_EQ(answerTo(lastSequenceAnswer, done), kDone);
    EXPECT_EQ(drawn, (std::vector<std::string>{"64:752"}));
    sequenceResult = kDone;
    ASSERT_EQ(press(500), kDone);
    EXPECT_EQ(answered.size(), 1u);
    expectInputReleased();
}

// Through the real key automata: while a notice is shown automaton 73 takes
// every key; the key answers it and the keys go back.
TEST_F(NoticeTest, WhileAUserErrorIsShownAutomaton73TakesEveryKey) {
    ASSERT_EQ(show(request(100, 1)), kAnswerFollows);
    EXPECT_EQ(auxiliarySwitches, 1);
    EXPECT_EQ(pressThroughAutomata(410, 16, 0), kDone) << "SK1";
    EXPECT_EQ(answered.size(), 1u);
    expectInputReleased();
}

TEST_F(NoticeTest, RedrawDrawsTheShownErrorsTextsAgain) {
    ASSERT_EQ(show(request(100)), kAnswerFollows);
    ASSERT_EQ(show(request(234)), kAnswerFollows);
    drawn.clear();
    updated.clear();
    ASSERT_EQ(notice_redrawUserError(kSpecialInstance, kNoArgument), kDone);
    EXPECT_EQ(cleared, (std::vector<Instance>{64, 65}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"64:752", "65:886"}));
    EXPECT_EQ(updated, (std::vector<std::int16_t>{27, 29}));
    EXPECT_EQ(notice_redrawUserError(kSpecialInstance, 5), NoticeCode::argumentNotNone);
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(press(500), kDone);
    expectInputReleased();
}

TEST_F(NoticeTest, TheTestAidsStepTheirCounters) {
    std::int16_t step = 0x4001;
    ASSERT_EQ(notice_testUserError(kWholeModule, argumentOf(&step)), kDone);
    EXPECT_EQ(drawn.back(), "64:752");
    ASSERT_EQ(press(500), kDone);
    step = -1;
    ASSERT_EQ(notice_testUserError(kWholeModule, argumentOf(&step)), kDone);
    EXPECT_EQ(drawn.back(), "64:753") << "counter 101";
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(notice_testUserError(kWholeModule, argumentOf(&step)), kDone);
    EXPECT_EQ(drawn.back(), "64:752") << "counter 100 again";
    ASSERT_EQ(press(500), kDone);
    ASSERT_EQ(notice_testUserError(kWholeModule, argumentOf(&step)), kDone);
    EXPECT_EQ(drawn.back(), "64:885") << "wrapped to 233";
    ASSERT_EQ(press(500), kDone);
    expectInputReleased();
}

TEST_F(NoticeTest, SlotsRefuseWhatTheyDoNotTake) {
    EXPECT_EQ(notice_input(kWholeModule, kNoArgument), NoticeCode::instanceNotSpecial);
    EXPECT_EQ(press(500), kDone) << "no notice shown: ignored";
    EXPECT_EQ(notice_shutDownErrorByTimerRequest(6, kNoArgument), NoticeCode::badNotice);
    EXPECT_EQ(notice_remove(3, kNoArgument), kDone);
    EXPECT_EQ(notice_remove(3, kNoArgument), NoticeCode::noticeNotInstalledToRemove);
    EXPECT_EQ(show(request(121)), NoticeCode::noticeNotInstalled);
    EXPECT_EQ(setBehaviour(6, 0, 0), NoticeCode::noticeRange);
    EXPECT_EQ(noticeDescriptor.slots[12](kWholeModule, kNoArgument), NoticeCode::noOperation);
    EXPECT_EQ(noticeDescriptor.highestMethod, 18);
}

}  // namespace notice_test
}  // namespace input::testing
