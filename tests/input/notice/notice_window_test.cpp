// Notice: the registration of the notice windows through the stored call
// sequences 65, 64 and 63, and Install, which needs it.

#include <vector>

#include "data/sequences/notice_tables.h"
#include "graphics/draw/graphic_info.h"
#include "input/notice/notice.h"
#include "input/notice/notice_table_checks.h"
#include "kernel/sequences/stored_answer_address.h"
#include "tests/input/fake_modules.h"

namespace input::testing {
namespace notice_window_test {

using namespace kernel;

// Drives the registration of the notice windows step by step, with the test playing both the
// module that runs the sequences and the caller that waits. The faked start records each sequence
// with the address to answer; endSequence answers that address, which enters the registration
// again and starts the next sequence. After the last one the module asks for the graphic info and
// answers the caller's slot. Install is accepted only once this chain is through. The table tests
// at the end need no fixture and call the check functions directly.
constexpr std::uint8_t kCallerSlot = 1;
constexpr std::uint16_t kCallerTag = 0x1234;
constexpr Instance kCallerInstance = 7;

class NoticeWindowTest : public InputModuleTest {
protected:
    // Only init is done here; each test registers and installs for itself, as those steps are what
    // is being tested.
    void SetUp() override {
        InputModuleTest::SetUp();
        ASSERT_EQ(notice_init(kWholeModule, kNoArgument), kDone);
        // Each start overwrites answerAddress, so endSequence answers the sequence started last.
        // The address is copied because it is used after this call has returned.
        fake(fakeCode, 8) = [this](Instance sequence, Argument argument) {
            started.push_back(sequence);
            answerAddress = recordAt<const AnswerAddress>(argument);
            return sequenceResult;
        };
        // Fills in the bounds and hands the record back; the recorded contexts show for which
        // window the module asked.
        fake(fakeGraphic, graphics::kGraphicGetInfo) = [this](Instance context, Argument argument) {
            infoContexts.push_back(context);
            auto& info = recordAt<graphics::GraphicInfo>(argument);
            info.boundsWidth = 200;
            info.boundsHeight = 49;
            return kHandedBack;
        };
        // Stands for the caller's method. It gets the instance and the answer record, with which a
        // test checks that both the instance and the tag of the caller's address came back.
        method(kCallerSlot) = [this](Instance instance, Argument argument) {
            answers.push_back({instance, recordAt<const AnswerRecord>(argument)});
            return kDone;
        };
    }

    // As the start-up sequence calls it: the caller's answer address in its
    // stored form.
    Result registerWindow() {
        return notice_registerWindow(kWholeModule, argumentOf(callerAddress.data()));
    }

    // What Code does when a sequence that answered 6 has ended.
    Result endSequence() {
        // Returns what the registration gives back when entered again: kAnswerFollows while
        // another sequence is running, kDone after the last, or the code of a failed start.
        AnswerRecord ended{kDone, answerAddress.tag, kAnswerKindDone, kNoAnswerData};
        return answerTo(answerAddress, ended);
    }

    // Kept as a member so that the stored address outlives the call and stays valid while
    // sequences are still running.
    const StoredAnswerAddress callerAddress =
        storedAnswerAddress({kernel::testing::kTestModule, kCallerSlot}, kCallerInstance, kCallerTag);
    Result sequenceResult = kAnswerFollows;
    std::vector<Instance> started;
    std::vector<Instance> infoContexts;
    AnswerAddress answerAddress{};
    std::vector<std::pair<Instance, AnswerRecord>> answers;
};

// The first call starts 65, the first end starts 64 and the second starts 63. Only the third end
// reads the graphic info and answers the caller, so answers is still empty just before it.
TEST_F(NoticeWindowTest, RunsSequences65To63InTurnThenAnswersTheCallerOnce) {
    EXPECT_EQ(registerWindow(), kAnswerFollows);
    EXPECT_EQ(notice_install(kWholeModule, kNoArgument), NoticeCode::notReady) << "while the sequences run";
    // The registration names itself as the answer routine, so the same method serves the caller's
    // first call and the end of every sequence.
    EXPECT_EQ(answerAddress.answerRoutine, notice_registerWindow);
    EXPECT_EQ(answerAddress.module, kNoticeModule);
    EXPECT_EQ(answerAddress.instance, kWholeModule);
    EXPECT_EQ(endSequence(), kAnswerFollows);
    EXPECT_EQ(endSequence(), kAnswerFollows);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(endSequence(), kDone);

    EXPECT_EQ(started, (std::vector<Instance>{65, 64, 63}));
    EXPECT_EQ(infoContexts, (std::vector<Instance>{63}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, kCallerInstance);
    EXPECT_EQ(answers[0].second.result, kDone);
    EXPECT_EQ(answers[0].second.tag, kCallerTag);
    EXPECT_EQ(answers[0].second.kind, 0);

    EXPECT_EQ(registerWindow(), NoticeCode::windowRegistered);
    EXPECT_EQ(notice_install(kWholeModule, kNoArgument), kDone);
    // The two refusals in this test, in order: install while the sequences ran, then the second
    // registration.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{4700, 4708}));
}

TEST_F(NoticeWindowTest, SequencesThatEndAtOnceFinishTheRegistrationWithoutAnAnswer) {
    // All three sequences now run inside one call. Its kDone tells the caller the outcome, so an
    // answer on top would report the end twice.
    sequenceResult = kDone;
    EXPECT_EQ(registerWindow(), kDone);
    EXPECT_EQ(started, (std::vector<Instance>{65, 64, 63}));
    EXPECT_EQ(infoContexts, (std::vector<Instance>{63}));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(notice_install(kWholeModule, kNoArgument), kDone);
}

// A failed start ends the registration; the module stays ready, so system
// errors are still shown, and the registration can run again.
TEST_F(NoticeWindowTest, AFailedStartEndsTheRegistrationAndLeavesTheNoticesUsable) {
    // Sequence 65 starts well and the failure hits the start of 64, so 4403 comes out of
    // endSequence and not out of the caller's own call.
    ASSERT_EQ(registerWindow(), kAnswerFollows);
    sequenceResult = 4403;
    EXPECT_EQ(endSequence(), 4403);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(storedLabels().back(), "Notice - RegisterWindow");

    SystemErrorRecord record{kSystemErrorText, 1001};
    EXPECT_EQ(notice_showSystemError(kSpecialInstance, argumentOf(&record)), NoticeCode::noticeNotInstalled)
        << "ready, but nothing installed yet";

    sequenceResult = kDone;
    // Forgets 65 and 64 from the failed attempt, so that the list below proves the new run begins
    // again with 65.
    started.clear();
    EXPECT_EQ(registerWindow(), kDone);
    EXPECT_EQ(started, (std::vector<Instance>{65, 64, 63}));
}

TEST_F(NoticeWindowTest, RegistrationRefusesOtherInstancesAMissingAddressAndAnUnreadyModule) {
    EXPECT_EQ(notice_registerWindow(0, argumentOf(callerAddress.data())), NoticeCode::instanceNotWhole);
    EXPECT_EQ(notice_registerWindow(kWholeModule, kNoArgument), NoticeCode::noArgument);
    // The refused init leaves the module not ready, so it follows the two refusals that need a
    // ready one. None of the three calls gets as far as starting a sequence.
    ASSERT_EQ(notice_init(0, kNoArgument), NoticeCode::instanceNotWhole);
    EXPECT_EQ(registerWindow(), NoticeCode::notReady);
    EXPECT_TRUE(started.empty());
}

struct InstallCase {
    const char* what;
    bool registered;
    Instance instance;
    Argument argument;
    Result expected;
};

// The rows share one module and depend on their order: the first needs an unregistered window, and
// notice 2 must be installed before it can be refused as installed already.
TEST_F(NoticeWindowTest, InstallRefusals) {
    const std::vector<InstallCase> cases{
        {"window not registered", false, kWholeModule, kNoArgument, NoticeCode::windowNotRegistered},
        {"an argument", true, kWholeModule, 0, NoticeCode::argumentNotNone},
        {"notice 6", true, 6, kNoArgument, NoticeCode::badNotice},
        {"current notice", true, kCurrentInstance, kNoArgument, NoticeCode::badNotice},
        {"notice 2 once", true, 2, kNoArgument, kDone},
        {"notice 2 again", true, 2, kNoArgument, NoticeCode::alreadyInstalled},
        {"the others", true, kWholeModule, kNoArgument, kDone},
    };
    sequenceResult = kDone;
    for (const InstallCase& c : cases) {
        // An empty started list means that no registration has run yet, so it runs once, before
        // the first row that asks for it. A second one would be refused.
        if (c.registered && started.empty()) {
            ASSERT_EQ(registerWindow(), kDone);
        }
        // The last row installs the whole module although notice 2 is already in place, and this
        // counts as success, unlike naming notice 2 itself again.
        EXPECT_EQ(notice_install(c.instance, c.argument), c.expected) << c.what;
    }
}

TEST(NoticeTables, ShippedTablesPassTheirChecks) {
    for (std::size_t notice = 0; notice < kNoticeCount; ++notice) {
        EXPECT_EQ(checkNoticeDefinition(notice, romdata::kNoticeDefinitions[notice]), kDone) << notice;
    }
    EXPECT_EQ(checkUserErrorClasses(romdata::kUserErrorClassTable, romdata::kUserErrorClassRecords), kDone);
}

TEST(NoticeTables, DefinitionRefusals) {
    struct Case {
        const char* what;
        std::size_t notice;
        NoticeDefinition definition;
        Result expected;
    };
    // The second and third rows differ only in their last word, 0x80 against 0x18: passing the key
    // on is refused for the one and accepted for the other.
    const std::vector<Case> cases{
        {"system notice without answer", 5, {0x0C, 5, 2, 4, {0, 0x80}}, NoticeCode::systemNoticeUnanswered},
        {"passed-on key 503", 1, {0x0F, 1, 0, 3, {0, 0x80}}, NoticeCode::passedOnAnswerKey},
        {"passed-on any key", 1, {0x0F, 1, 0, 3, {0, 0x18}}, kDone},
        {"duration code 6", 1, {0x0E, 1, 0, 3, {0, 0x16}}, NoticeCode::badDuration},
        {"two timed words", 0, {0x0E, 0, 1, 3, {0, 0x10, 0x04, 0x08}}, NoticeCode::badDuration},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkNoticeDefinition(c.notice, c.definition), c.expected) << c.what;
    }
}

TEST(NoticeTables, ClassRefusals) {
    const std::array<std::uint16_t, 2> classes{1, 0};
    const std::array<std::uint16_t, 2> unknownClass{1, 6};
    // One record is enough for class 1, and the entry 0 is accepted beside it. kNone is a valid
    // sequence here, while -1 in the last case is not.
    const std::array<UserErrorClassRecord, 1> sequenceNone{{{kNone, 1}}};
    EXPECT_EQ(checkUserErrorClasses(classes, sequenceNone), kDone);
    EXPECT_EQ(checkUserErrorClasses(unknownClass, sequenceNone), NoticeCode::classRange);
    const std::array<UserErrorClassRecord, 1> noticeSix{{{66, 6}}};
    EXPECT_EQ(checkUserErrorClasses(classes, noticeSix), NoticeCode::classNoticeRange);
    // Notice 5 exists, unlike 6 above, but it is the system notice and no user error class may
    // name it.
    const std::array<UserErrorClassRecord, 1> systemNotice{{{66, 5}}};
    EXPECT_EQ(checkUserErrorClasses(classes, systemNotice), NoticeCode::classNamesSystemNotice);
    const std::array<UserErrorClassRecord, 1> badSequence{{{-1, 1}}};
    EXPECT_EQ(checkUserErrorClasses(classes, badSequence), NoticeCode::classSequence);
}

}  // namespace notice_window_test
}  // namespace input::testing
