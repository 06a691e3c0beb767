// The request protocol of the front-panel interface and the messages the
// store answers with: splitting into parts, transfers, limit and check
// questions, the pending list while the sequence waits for memory, system
// errors, and requests that do not fit.

#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;
using kernel::kHandedBack;

// Most tests send a request, then look at the messages in takeSent(), the events the fake process
// saw, and the count of free request blocks. To see what happens while the sequence waits, a test
// calls exhaustReplyPool(), starts a report that gets stuck, queues more work, and lets it all run
// with giveBack().
class UserbaseProtocolTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        startStore();
        // The messages of the start are thrown away, so that a test counts just those it caused
        // itself.
        takeSent();
    }

    // Takes every block of the reply pool, so that the sequence must wait.
    static std::vector<std::intptr_t> exhaustReplyPool() {
        // The blocks are returned to the caller, who must hand them to giveBack(); until then no
        // reply can be built.
        std::vector<std::intptr_t> blocks;
        for (;;) {
            kernel::RamRequest block{0, 0, 0};
            // Success is kHandedBack, with the block in data. Any other result means the pool is
            // empty and ends the loop.
            if (kernel::ram_alloc(6, argumentOf(&block)) != kHandedBack) {
                return blocks;
            }
            blocks.push_back(block.data);
        }
    }

    // Memory is back: the blocks are freed and the store's recovery runs,
    // as the Agency runs it in the framework process.
    static void giveBack(const std::vector<std::intptr_t>& blocks, Instance waiting) {
        // The blocks go back before the recovery runs, because the sequence needs them to
        // continue. The instance is the parameter whose report got stuck.
        for (std::intptr_t block : blocks) {
            kernel::ram_free(kernel::kWholeModule, block);
        }
        ASSERT_EQ(userbase_recover(waiting, kernel::kNoArgument), 0);
    }

    // Reports the stored values of the whole parameter. There is no value pointer and, by default,
    // no store flag, so nothing in the store changes.
    static Result reportWrite(Instance p, std::uint8_t flags = ChangeFlag::writeAndShow) {
        ValueDescriptor v{0, kAllElements, nullptr, nullptr, 0, flags};
        return userbase_changeValue(p, argumentOf(&v));
    }

    // A record as a parameter process would hand it over. Tests read the source, line and label
    // back from the message that is sent.
    static kernel::ErrorRecord nonFatal(Result code) {
        return {code, 1, "PRCSIM", 10, "Prcsim - Test", 0, -1};
    }
};

TEST_F(UserbaseProtocolTest, LongRangeIsWrittenInPartsThenShown) {
    ASSERT_EQ(reportWrite(PAR_MEMORY_FREQUENCY), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i) {
        ASSERT_EQ(sent[i].method(), ParameterMethod::write);
        const ValueReport write = sent[i].read<ValueReport>();
        EXPECT_EQ(write.first, i * 64);
        // A message has room for 272 - 13 = 259 bytes of elements, which is 64 elements of four
        // bytes. Fifteen writes carry 960 of the 1000 elements and the sixteenth carries the last
        // 40.
        EXPECT_EQ(write.count, i < 15 ? 64 : 40);
        EXPECT_EQ(write.elements.size(), write.count * 4u);
        EXPECT_EQ(write.valueType, 12);
        EXPECT_EQ(write.unit, 10);
    }
    // The screen is told to show once, after the last write, and for the whole range instead of
    // part by part.
    EXPECT_EQ(sent[16].method(), ParameterMethod::show);
    const ShowReport show = sent[16].read<ShowReport>();
    EXPECT_EQ(show.first, 0);
    EXPECT_EQ(show.count, 1000);
    EXPECT_EQ(sent[16].instance(), PAR_MEMORY_FREQUENCY);
    // Reply numbers run on from message to message within one report.
    EXPECT_EQ(sent[1].head().replyNumber, sent[0].head().replyNumber + 1);
}

// An empty range would name the elements first to first - 1, which wraps
// to the whole 16-bit range: it is refused before anything is stored,
// reported or notified.
TEST_F(UserbaseProtocolTest, ChangeOfNoElementsIsRefusedAndNothingIsReportedOrNotified) {
    // The two sets take the notification and the store-and-report path separately. The cast is
    // needed because the combined flags are an int, while the list must have one element type.
    for (const std::uint8_t flags : {ChangeFlag::notify, static_cast<std::uint8_t>(ChangeFlag::store | ChangeFlag::writeAndShow)}) {
        SCOPED_TRACE(int{flags});
        ValueDescriptor none{10, 0, nullptr, nullptr, 0, flags};
        EXPECT_EQ(userbase_changeValue(PAR_MEMORY_STATE, argumentOf(&none)), UserbaseCode::rangeOutside);
        EXPECT_EQ(storedLabels().back(), "Userbase - ChangeValue");
        EXPECT_TRUE(FakePrcsim::events.empty());
        EXPECT_TRUE(takeSent().empty());
    }
}

// A message is at most 272 bytes long: 16-bit elements go 129 to a write
// (13 bytes besides the elements) and 127 to a result (17 bytes).
TEST_F(UserbaseProtocolTest, SixteenBitElementsGo129ToAWriteAnd127ToAResult) {
    ASSERT_EQ(reportWrite(PAR_MEMORY_STATE, ChangeFlag::write), 0);
    std::vector<std::uint16_t> writes;
    for (Sent& sent : takeSent()) {
        writes.push_back(sent.read<ValueReport>().count);
    }
    // 259 bytes hold 129 elements of two bytes with one byte left over. Seven writes carry 903
    // elements, the eighth the remaining 97. No show follows, since the flag asks for writes
    // alone.
    EXPECT_EQ(writes, (std::vector<std::uint16_t>{129, 129, 129, 129, 129, 129, 129, 97}));

    ASSERT_EQ(send(InstallRequest{PAR_MEMORY_STATE, 1, kAllElementsOfParameter, 0}), 0);
    std::vector<std::uint16_t> results;
    for (Sent& sent : takeSent()) {
        results.push_back(sent.read<ResultReply>().count);
    }
    // 272 - 17 = 255 bytes hold 127 elements. Seven results carry 889, the eighth the remaining
    // 111.
    EXPECT_EQ(results, (std::vector<std::uint16_t>{127, 127, 127, 127, 127, 127, 127, 111}));
}

TEST_F(UserbaseProtocolTest, ShortRangeIsOneWriteAndShow) {
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {0x01020304}, ChangeFlag::store | ChangeFlag::writeAndShow), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // A range that fits into one message needs no separate show: writing and showing are joined in
    // one method.
    EXPECT_EQ(sent[0].method(), ParameterMethod::writeAndShow);
    const ValueReport write = sent[0].read<ValueReport>();
    EXPECT_EQ(write.elements.size(), 4u);
    EXPECT_EQ(numbersOf<std::uint32_t>(write.elements), std::vector<std::uint32_t>{0x01020304});
}

TEST_F(UserbaseProtocolTest, TextsTravelOneElementToAMessage) {
    ASSERT_EQ(reportWrite(PAR_MODULE_LABELS, ChangeFlag::write), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 20u);
    const ValueReport last = sent[19].read<ValueReport>();
    // For texts the count field carries the size of the element, not a number of elements. That
    // works because a message holds exactly one text, named by first.
    EXPECT_EQ(last.first, 19);
    EXPECT_EQ(last.count, 15);  // the element size
}

TEST_F(UserbaseProtocolTest, ReportNeedsAReportedParameter) {
    // The parameter is not one that is reported to the screen, so the call itself fails and the
    // error is stored under the name of the calling service.
    EXPECT_EQ(reportWrite(PAR_TUNING_MODE), UserbaseCode::notAllowed);
    EXPECT_EQ(storedLabels().back(), "Userbase - ChangeValue");
}

TEST_F(UserbaseProtocolTest, GetRequestAnswersWithResults) {
    ASSERT_EQ(send(InstallRequest{PAR_MEMORY_STATE, 1, 990, 10}), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The answer goes to the method and instance that the requester named in the head of its
    // request, not to the parameter asked about.
    EXPECT_EQ(sent[0].head().call, kRequester.call);
    EXPECT_EQ(sent[0].instance(), kRequester.instance);
    const ResultReply result = sent[0].read<ResultReply>();
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.screenParameter, PAR_MEMORY_STATE);
    EXPECT_EQ(result.first, 990);
    EXPECT_EQ(result.count, 10);
    // 70 is the count with no request in work. Tests check it at the end to show that the store
    // has given back the block of every request it handled.
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, TransferInThreePartsIsSavedNotifiedAndAnsweredOnce) {
    // Values travel as big-endian 16-bit numbers, so this part holds the two elements 1 and 2.
    const std::vector<std::uint8_t> part1{0, 1, 0, 2};
    const std::vector<std::uint8_t> part2{0, 3};
    const std::vector<std::uint8_t> part3{0, 4, 0, 5};
    std::vector<std::uint8_t> bytes = part1;
    ASSERT_EQ(send(TransferRequest{TransferMode::partOfAnsweredAtOnce, PAR_MEMORY_STATE, 3, -6, 0, 10, 2, bytes}), 0);
    bytes = part2;
    ASSERT_EQ(send(TransferRequest{TransferMode::partOfAnsweredAtOnce, PAR_MEMORY_STATE, 3, -6, 0, 20, 1, bytes}), 0);
    // Parts before the last cause neither a notification nor an answer; both wait for the last
    // part.
    EXPECT_TRUE(FakePrcsim::events.empty());
    EXPECT_TRUE(takeSent().empty());
    bytes = part3;
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredAtOnce, PAR_MEMORY_STATE, 3, -6, 0, 4, 2, bytes}), 0);

    EXPECT_EQ(get<std::int16_t>(PAR_MEMORY_STATE, 4, 2), (std::vector<std::int16_t>{4, 5}));
    EXPECT_EQ(get<std::int16_t>(PAR_MEMORY_STATE, 10, 2), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(get<std::int16_t>(PAR_MEMORY_STATE, 20), (std::vector<std::int16_t>{3}));
    ASSERT_EQ(FakePrcsim::events.size(), 1u);
    // One event spans the parts: they cover 10 to 11, 20, and 4 to 5, so it runs from the lowest
    // element 4 to the highest 20. Elements in between that no part touched are included.
    EXPECT_EQ(FakePrcsim::events[0].first, 4);
    EXPECT_EQ(FakePrcsim::events[0].last, 20);
    EXPECT_EQ(FakePrcsim::events[0].answerTag, AnswerTag::interface);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].read<StatusReply>().status, 0);
    EXPECT_EQ(sent[0].read<StatusReply>().screenParameter, PAR_MEMORY_STATE);
    EXPECT_EQ(freeRequestBlocks(), 70);
}

// A value drain that answers a change with result class 5, code 3.
Result answersWithStatus(Instance, const DrainEvent* event) {
    DrainResult r{EventKind::valueChanged, event->first, event->last, 0, 0, nullptr, nullptr, 5, 3, 0};
    // The answer is given from inside the drain call, so the store must accept a result while it
    // is still notifying.
    return userbase_sendResult(event->parameter, argumentOf(&r));
}

TEST_F(UserbaseProtocolTest, TransferAnsweredByTheDrainCarriesItsStatus) {
    const Drain drain{DrainClass::Callback, answersWithStatus, 0, 0};
    ASSERT_EQ(userbase_setValueDrain(PAR_AUDIO_VOLUME, argumentOf(&drain)), 0);
    std::vector<std::uint8_t> value{0, 30};
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_AUDIO_VOLUME, 3, -6, 0, 0, 1, value}), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // In this mode the requester hears the class and code of the drain instead of a plain 0.
    EXPECT_EQ(sent[0].read<StatusReply>().status, statusWord(5, 3));
    // The value is stored in spite of the drain's status: the drain is told of a change already
    // made and does not decide on it.
    EXPECT_EQ(get<std::int16_t>(PAR_AUDIO_VOLUME), std::vector<std::int16_t>{30});
    EXPECT_EQ(freeRequestBlocks(), 70);  // the request became the answer
}

// Transfers with answer that find a notification outstanding wait for it
// as one held change, notified once for all their elements.
TEST_F(UserbaseProtocolTest, TransfersWithAnswerWaitForTheOutstandingNotificationAsOneChange) {
    // The drain promises a later answer, so the change below leaves its notification outstanding.
    FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
    ASSERT_EQ(change<std::int16_t>(PAR_MEMORY_STATE, 0, {1}), 0);
    std::vector<std::uint8_t> value{0, 31};
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_MEMORY_STATE, 3, -6, 0, 20, 1, value}), 0);
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_MEMORY_STATE, 3, -6, 0, 10, 1, value}), 0);
    // Still the one event of the program change. Both transfers are held, and neither requester
    // has an answer yet.
    EXPECT_EQ(FakePrcsim::events.size(), 1u);
    EXPECT_TRUE(takeSent().empty());
    // The tag must name the outstanding notification, which came from a program change and not
    // from a transfer.
    const ProcessReply reply{0, AnswerTag::programChange, kReplyDone, nullptr};
    ASSERT_EQ(userbase_enterAnswer(PAR_MEMORY_STATE, argumentOf(&reply)), 0);
    ASSERT_EQ(FakePrcsim::events.size(), 2u);
    // The held transfers changed 20 first and 10 afterwards; merged, they form the range 10 to 20.
    EXPECT_EQ(FakePrcsim::events[1].first, 10);
    EXPECT_EQ(FakePrcsim::events[1].last, 20);
}

TEST_F(UserbaseProtocolTest, HeldTransferIsNotifiedWhenTheDrainAnswers) {
    FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
    ASSERT_EQ(change<std::int16_t>(PAR_AUDIO_VOLUME, 0, {1}), 0);
    std::vector<std::uint8_t> value{0, 31};
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_AUDIO_VOLUME, 3, -6, 0, 0, 1, value}), 0);
    // The drain is exchanged before the late answer is entered, because the held change is
    // notified from within that call and should be answered at once.
    FakePrcsim::onEvent = [](Instance, const DrainEvent& e) {
        DrainResult r{EventKind::valueChanged, e.first, e.last, 0, 0, nullptr, nullptr, 0, 0, 0};
        return userbase_sendResult(e.parameter, argumentOf(&r));
    };
    const ProcessReply reply{0, AnswerTag::programChange, kReplyDone, nullptr};
    ASSERT_EQ(userbase_enterAnswer(PAR_AUDIO_VOLUME, argumentOf(&reply)), 0);
    ASSERT_EQ(FakePrcsim::events.size(), 2u);
    // A held change goes out as a follow-up, whatever first caused it.
    EXPECT_EQ(FakePrcsim::events[1].answerTag, AnswerTag::followUp);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].read<StatusReply>().status, 0);
}

// Transfers and a check of one parameter from several requesters while
// the value drain has yet to answer the first transfer: each requester gets
// its own answer, the first transfer's when the drain answers it, and every
// request block comes back.
TEST_F(UserbaseProtocolTest, TransfersAndAQuestionAboutOneParameterAreEachAnsweredToTheirOwnRequester) {
    // Gives each request a requester of its own, so that the order of the instances below tells
    // who was answered when.
    const auto from = [](Instance instance) {
        return AnswerHead{0, {kParameterModule, ParameterMethod::transferResult}, instance};
    };
    // Checks are answered at once while value changes stay open, so the first transfer is still
    // waiting when the later requests arrive.
    FakePrcsim::onEvent = [](Instance, const DrainEvent& e) {
        if (e.kind != EventKind::check) {
            return kernel::kAnswerFollows;
        }
        DrainResult r{EventKind::check, e.first, e.last, 0, 2, e.value, nullptr, 0, 0, 0};
        return userbase_sendResult(e.parameter, argumentOf(&r));
    };
    std::vector<std::uint8_t> value{0, 3};
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}, from(4)), 0);
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredAtOnce, PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}, from(6)), 0);
    ASSERT_EQ(send(CheckRequest{PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}, from(7)), 0);
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}, from(5)), 0);
    // The drain's result for the first transfer. It settles what requester 4 hears; the
    // notification itself stays outstanding until userbase_enterAnswer() below.
    DrainResult answered{EventKind::valueChanged, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&answered)), 0);
    FakePrcsim::onEvent = [](Instance, const DrainEvent& e) {
        DrainResult r{EventKind::valueChanged, e.first, e.last, 0, 0, nullptr, nullptr, 0, 0, 0};
        return userbase_sendResult(e.parameter, argumentOf(&r));
    };
    // The outstanding notification was caused by a transfer, so its tag is interface and not
    // programChange.
    const ProcessReply reply{0, AnswerTag::interface, kReplyDone, nullptr};
    ASSERT_EQ(userbase_enterAnswer(PAR_ATTENUATOR, argumentOf(&reply)), 0);
    std::vector<Instance> answeredRequesters;
    for (Sent& sent : takeSent()) {
        answeredRequesters.push_back(sent.head().instance);
    }
    // 6 and 7 did not depend on the value drain and were answered while 4 waited. 4 follows with
    // the drain's result, and 5 last, since its change was held for the follow-up notification.
    EXPECT_EQ(answeredRequesters, (std::vector<Instance>{6, 7, 4, 5}));
    EXPECT_EQ(freeRequestBlocks(), 70);
}

// Three requesters' transfers of one parameter, each to be answered by the
// value drain, while the drain has yet to answer the first: the later two
// are notified together once it has, and each requester hears the answer
// of the notification that carried its change. The store runs on.
TEST_F(UserbaseProtocolTest, TransfersAnsweredByTheDrainBehindAWaitingOneAreEachAnswered) {
    FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
    for (const Instance requester : {Instance{4}, Instance{5}, Instance{8}}) {
        const AnswerHead head{0, {kParameterModule, ParameterMethod::transferResult}, requester};
        // The requesters send 14, 15 and 18, so the stored value shows whose transfer came last.
        std::vector<std::uint8_t> value{0, static_cast<std::uint8_t>(10 + requester)};
        ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}, head),
                  0);
    }
    EXPECT_TRUE(takeSent().empty());
    // The first notification is answered with code 3 and the follow-up with code 1. That makes
    // visible which of the two a requester's status came from.
    DrainResult first{EventKind::valueChanged, 0, 0, 0, 0, nullptr, nullptr, 5, 3, 0};
    ASSERT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&first)), 0);
    FakePrcsim::onEvent = [](Instance, const DrainEvent& e) {
        DrainResult r{EventKind::valueChanged, e.first, e.last, 0, 0, nullptr, nullptr, 5, 1, 0};
        return userbase_sendResult(e.parameter, argumentOf(&r));
    };
    const ProcessReply reply{0, AnswerTag::interface, kReplyDone, nullptr};
    ASSERT_EQ(userbase_enterAnswer(PAR_ATTENUATOR, argumentOf(&reply)), 0);

    // Three transfers, two notifications: the changes of requesters 5 and 8 share the second one.
    ASSERT_EQ(FakePrcsim::events.size(), 2u);
    std::vector<std::pair<Instance, std::uint16_t>> answers;
    for (Sent& sent : takeSent()) {
        answers.emplace_back(sent.head().instance, sent.read<StatusReply>().status);
    }
    EXPECT_EQ(answers, (std::vector<std::pair<Instance, std::uint16_t>>{
                           {4, statusWord(5, 3)}, {5, statusWord(5, 1)}, {8, statusWord(5, 1)}}));
    // Holding back a notification does not hold back the store: the values went in as they
    // arrived, and the last one stands.
    EXPECT_EQ(get<std::int16_t>(PAR_ATTENUATOR), std::vector<std::int16_t>{18});
    EXPECT_EQ(freeRequestBlocks(), 70);
    EXPECT_EQ(change<std::int16_t>(PAR_ATTENUATOR, 0, {1}), 0);
}

// A transfer with no room left to wait for the drain's answer is refused
// with an error the user interface survives, and its block comes back.
TEST_F(UserbaseProtocolTest, TransferWithNoRoomLeftToWaitIsRefusedAndTheStoreGoesOn) {
    FakePrcsim::onEvent = [](Instance, const DrainEvent&) { return kernel::kAnswerFollows; };
    std::vector<std::uint8_t> value{0, 3};
    std::vector<Sent> sent;
    std::int16_t waiting = 0;
    // Sends transfers that all wait until one draws a message, which is the refusal. The second
    // condition ends the loop if the request blocks run out first; sent is then empty and the
    // check after the loop fails.
    while (sent.empty() && freeRequestBlocks() > 0) {
        ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}), 0);
        sent = takeSent();
        // A transfer that drew no message is waiting and holds its block. The refused one is not
        // counted.
        waiting = static_cast<std::int16_t>(waiting + (sent.empty() ? 1 : 0));
    }
    ASSERT_EQ(sent.size(), 1u);
    const SystemErrorEntry error = sent[0].read<SystemErrorEntry>();
    EXPECT_EQ(error.code, UserbaseCode::noRoomForTransfer);
    EXPECT_EQ(error.severity, kNonFatalSeverity);
    // Just the waiting transfers still hold blocks, so the refused request has given its block
    // back.
    EXPECT_EQ(freeRequestBlocks(), 70 - waiting);
    // The state has not moved to ended, as it would after a fatal error, and the change below is
    // still accepted.
    EXPECT_EQ(userbase_systemState(), SystemState::startup);
    EXPECT_EQ(change<std::int16_t>(PAR_AUDIO_VOLUME, 0, {1}), 0);
}

// Two requesters' transfers answered at once while the sequence waits:
// each answer goes to its own requester.
TEST_F(UserbaseProtocolTest, StatusAnswersWhileWaitingGoToTheirOwnRequesters) {
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    // With no reply block to be had, this report gets stuck, and later messages have to queue
    // behind it.
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    std::vector<std::uint8_t> value{0, 31};
    // Requester 5 appears twice on purpose: two answers to the same requester about the same
    // parameter must not be merged into one.
    for (const Instance requester : {Instance{4}, Instance{5}, Instance{5}}) {
        const AnswerHead head{0, {kParameterModule, ParameterMethod::transferResult}, requester};
        ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredAtOnce, PAR_AUDIO_VOLUME, 3, -6, 0, 0, 1, value}, head),
                  0);
    }
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].head().call.method, ParameterMethod::writeAndShow);
    std::vector<Instance> answeredRequesters;
    // Message 0 is the report that was stuck; the three answers follow it in the order of their
    // requests.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        answeredRequesters.push_back(sent[i].head().instance);
    }
    EXPECT_EQ(answeredRequesters, (std::vector<Instance>{4, 5, 5}));
}

// The number of value bytes is given apart from the count, so that a case can announce more
// elements than it brings.
struct BadTransfer {
    const char* name;
    std::uint16_t first;
    std::uint16_t count;
    std::size_t valueBytes;
    Result code;
};

TEST_F(UserbaseProtocolTest, TransferThatDoesNotFitIsRefusedAndStoresNothing) {
    // The parameter has 1000 elements of two bytes. 100 elements would need 200 bytes, not 20. 995
    // and ten elements would end at 1004. 5 + 0xFFFF is 65540, which in 16 bits becomes 4 and
    // would look like a valid end.
    const BadTransfer cases[] = {
        {"values beyond the block", 0, 100, 20, UserbaseCode::sizeDoesNotFit},
        {"range beyond the parameter", 995, 10, 20, UserbaseCode::rangeOutside},
        {"count wraps 16 bits", 5, 0xFFFF, 20, UserbaseCode::rangeOutside},
        {"no elements", 5, 0, 0, UserbaseCode::rangeOutside},
    };
    for (const BadTransfer& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh start, because the refusal is a fatal error and ends the store
        // for the requests after it.
        startStore();
        takeSent();
        // The filler is not zero, so even a single stored byte would show in the check of the
        // storage below.
        std::vector<std::uint8_t> values(c.valueBytes, 0x11);
        // Sending succeeds although the transfer is refused: the refusal travels as a system error
        // message, not as the result of the call.
        ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredAtOnce, PAR_MEMORY_STATE, 3, -6, 0, c.first, c.count,
                                       values}),
                  0);
        const std::uint8_t* storage = romdata::kReceiverParameterTable[PAR_MEMORY_STATE].storage;
        EXPECT_TRUE(std::all_of(storage, storage + 2000, [](std::uint8_t b) { return b == 0; }));
        std::vector<Sent> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        const SystemErrorEntry error = sent[0].read<SystemErrorEntry>();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.severity, kFatalSeverity);
        EXPECT_EQ(std::string(error.label.data()), "Userbase");
        EXPECT_EQ(error.instance, PAR_MEMORY_STATE);
        EXPECT_EQ(freeRequestBlocks(), 70);
    }
}

TEST_F(UserbaseProtocolTest, ShortOrUnknownRequestIsRefused) {
    // The block is built by hand, because the request must end after its code, without the fields
    // a limit question needs.
    kernel::RamRequest block{kParameterModule, 0, 0};
    ASSERT_EQ(kernel::ram_alloc(kRequestPool, argumentOf(&block)), kHandedBack);
    writeRequest(kernel::blockOf(block.data), kRequester, RequestCode::limit);  // no fields
    ASSERT_EQ(receive(block.data), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].read<SystemErrorEntry>().code, UserbaseCode::noArgument);
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, FirstFatalErrorEndsTheInterfaceAndLaterOnesAreDropped) {
    // A known request that calls for no answer, to show that silence alone is no error.
    ASSERT_EQ(send(RequestCode::editStart), 0);
    EXPECT_TRUE(takeSent().empty());
    // The first unknown code is fatal. The second arrives when the interface has already ended,
    // and no message is sent for it.
    ASSERT_EQ(send(std::uint8_t{0x77}), 0);
    ASSERT_EQ(send(std::uint8_t{0x78}), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method(), ParameterMethod::systemError);
    // A system error is addressed to the module as a whole, not to the requester whose request
    // caused it.
    EXPECT_EQ(sent[0].instance(), kernel::kWholeModule);
    EXPECT_EQ(sent[0].read<SystemErrorEntry>().code, UserbaseCode::unknownRequest);
    // The processes are told of the shutdown once, although two bad requests came in.
    EXPECT_EQ(FakePrcsim::systemEvents, std::vector<std::uint8_t>{EventKind::shutdown});
    EXPECT_EQ(userbase_systemState(), SystemState::ended);
    EXPECT_EQ(change<std::int16_t>(PAR_AUDIO_VOLUME, 0, {1}), UserbaseCode::shuttingDown);
}

// A limit drain that answers with the limits 0 and 36.
Result answersLimits(Instance, const DrainEvent& e) {
    // The limits are static because the result carries their addresses and not their values, so
    // they remain valid after this function has returned.
    static const std::int16_t low = 0;
    static const std::int16_t high = 36;
    DrainResult r{EventKind::limitQuery,
                  e.first,
                  e.last,
                  1,
                  2,
                  reinterpret_cast<const std::uint8_t*>(&low),
                  reinterpret_cast<const std::uint8_t*>(&high),
                  0,
                  0,
                  0};
    return userbase_sendResult(e.parameter, argumentOf(&r));
}

TEST_F(UserbaseProtocolTest, LimitQuestionIsAnsweredInTheRequestBlock) {
    FakePrcsim::onEvent = answersLimits;
    ASSERT_EQ(send(LimitRequest{PAR_ATTENUATOR, 3, -6, 0}), 0);
    // Limit questions go to process 31; the check question further down goes to process 32. The
    // two kinds of drain are set separately for one parameter.
    ASSERT_EQ(FakePrcsim::processes, std::vector<Instance>{31});
    EXPECT_EQ(FakePrcsim::events[0].kind, EventKind::limitQuery);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head().call, kRequester.call);
    const LimitReply limits = sent[0].read<LimitReply>();
    EXPECT_EQ(limits.screenParameter, PAR_ATTENUATOR);
    // The flag and both limits are taken over from the result that answersLimits() sent.
    EXPECT_EQ(limits.flag, 1);
    EXPECT_EQ(numbersOf<std::int16_t>(limits.low), std::vector<std::int16_t>{0});
    EXPECT_EQ(numbersOf<std::int16_t>(limits.high), std::vector<std::int16_t>{36});
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, LimitDrainThatDoesNotAnswerIsAFatalError) {
    // No onEvent function is set, so the drain returns without having sent limits. The store
    // cannot make up an answer and ends.
    ASSERT_EQ(send(LimitRequest{PAR_ATTENUATOR, 3, -6, 0}), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].read<SystemErrorEntry>().code, UserbaseCode::drainDidNotAnswer);
    EXPECT_EQ(freeRequestBlocks(), 70);
    EXPECT_EQ(send(LimitRequest{PAR_MODULE_LABELS, 3, -6, 0}), 0);  // shutting down: freed, unanswered
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, CheckDrainSeesTheProposedValue) {
    std::int16_t proposed = 0;
    FakePrcsim::onEvent = [&](Instance, const DrainEvent& e) {
        // The value is copied out during the call, through memcpy because the event hands it over
        // as plain bytes. By then it is in the processor's own byte order.
        std::memcpy(&proposed, e.value, 2);
        DrainResult r{EventKind::check, e.first, e.last, 0, 2, e.value, nullptr, 4, 2, 0};
        return userbase_sendResult(e.parameter, argumentOf(&r));
    };
    // Big-endian: 0x01 * 256 + 0x2C = 256 + 44 = 300.
    std::vector<std::uint8_t> value{0x01, 0x2C};
    ASSERT_EQ(send(CheckRequest{PAR_ATTENUATOR, 3, -6, 0, 0, 1, value}), 0);
    EXPECT_EQ(proposed, 300);
    EXPECT_EQ(FakePrcsim::processes, std::vector<Instance>{32});
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const CheckReply check = sent[0].read<CheckReply>();
    // The answer carries both the drain's verdict and the value the drain sent back, here the
    // proposed one unchanged.
    EXPECT_EQ(check.status, statusWord(4, 2));
    EXPECT_EQ(check.count, 1);
    EXPECT_EQ(numbersOf<std::int16_t>(check.value), std::vector<std::int16_t>{300});
}

TEST_F(UserbaseProtocolTest, DrainAnswerOfTheWrongShapeIsRefused) {
    // An element size of 2 is given, but neither limit: the result is refused for its missing
    // data.
    DrainResult noLimits{EventKind::limitQuery, 0, 0, 0, 2, nullptr, nullptr, 0, 0, 0};
    EXPECT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&noLimits)), UserbaseCode::dataMissing);
    // Class 4 with code 1 is not among the results allowed for a value change.
    DrainResult badClass{EventKind::valueChanged, 0, 0, 0, 0, nullptr, nullptr, 4, 1, 0};
    EXPECT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&badClass)), UserbaseCode::resultNotAllowed);
    const std::int16_t low = 0;
    // This result is complete and well formed, but nobody has asked for limits, so there is no
    // request to answer.
    DrainResult unasked{EventKind::limitQuery, 0, 0, 0, 2, reinterpret_cast<const std::uint8_t*>(&low),
                        reinterpret_cast<const std::uint8_t*>(&low), 0, 0, 0};
    EXPECT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&unasked)), UserbaseCode::noRequestOutstanding);
    // Results for system events are accepted without an outstanding question.
    DrainResult systemEvent{EventKind::reset, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0};
    EXPECT_EQ(userbase_sendResult(kSystemEventParameter, argumentOf(&systemEvent)), 0);
}

struct ResultCase {
    std::uint8_t kind;
    std::uint16_t resultClass;
    std::uint16_t code;
    Result expected;  // data missing (7647) means the class and code passed
};

TEST_F(UserbaseProtocolTest, DrainResultClassesAndCodes) {
    // No case carries data. A value change needs none and gives 0 when class and code are allowed;
    // a limit or check result that gets past them stops at the missing data. Neighbouring codes
    // mark the border: 11 passes for limits where 10 does not, and 5 passes for a check where 6
    // does not.
    const ResultCase cases[] = {
        {EventKind::valueChanged, 4, 2, 0},
        {EventKind::valueChanged, 4, 1, UserbaseCode::resultNotAllowed},
        {EventKind::valueChanged, 5, 13, 0},
        {EventKind::valueChanged, 7, 0, UserbaseCode::resultNotAllowed},
        {EventKind::limitQuery, 5, 11, UserbaseCode::dataMissing},
        {EventKind::limitQuery, 5, 10, UserbaseCode::resultNotAllowed},
        {EventKind::limitQuery, 1, 0, UserbaseCode::resultNotAllowed},
        {EventKind::check, 6, 5, UserbaseCode::dataMissing},
        {EventKind::check, 6, 6, UserbaseCode::resultNotAllowed},
        {EventKind::condition, 0, 0, UserbaseCode::resultForKind},
    };
    for (const ResultCase& c : cases) {
        // The kind is widened to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(::testing::Message() << "kind " << int{c.kind} << " class " << c.resultClass << " code " << c.code);
        DrainResult r{c.kind, 0, 0, 0, 0, nullptr, nullptr, c.resultClass, c.code, 0};
        EXPECT_EQ(userbase_sendResult(PAR_ATTENUATOR, argumentOf(&r)), c.expected);
    }
}

TEST_F(UserbaseProtocolTest, WaitingJobsGoOutMostUrgentFirst) {
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);  // the sequence now waits for memory
    // The jobs are queued with the least urgent first: a write, an answer, then a system error.
    // Going out in order of arrival would therefore fail the test.
    ASSERT_EQ(reportWrite(PAR_MGC_LEVEL, ChangeFlag::write), 0);
    ASSERT_EQ(send(DefaultRequest{PAR_MGC_LEVEL, kAllElementsOfParameter, 0}), 0);
    const kernel::ErrorRecord error = nonFatal(8610);
    ASSERT_EQ(userbase_sendSystemError(PAR_MGC_LEVEL, argumentOf(&error)), 0);
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    // The report that was already stuck is finished first. Behind it urgency decides: the error,
    // then the answer to the requester, then the write.
    EXPECT_EQ(methodsOf(sent), (std::vector<std::uint8_t>{ParameterMethod::writeAndShow, ParameterMethod::systemError,
                                                         kRequester.call.method, ParameterMethod::write}));
    EXPECT_EQ(sent[1].read<SystemErrorEntry>().severity, kNonFatalSeverity);
    EXPECT_EQ(sent[1].read<SystemErrorEntry>().code, 8610);
}

// Two requesters ask about one parameter while the sequence waits: each
// answer goes out to its own requester, one after the other.
TEST_F(UserbaseProtocolTest, AnswersAboutOneParameterWhileWaitingAreSentInTurn) {
    constexpr AnswerHead kFirst{0, {kParameterModule, ParameterMethod::limitResult}, 4};
    constexpr AnswerHead kSecond{0, {kParameterModule, ParameterMethod::limitResult}, 5};
    // The third asks a different question about the same parameter, so its answer has to keep its
    // own method as well as its own instance.
    constexpr AnswerHead kThird{0, {kParameterModule, ParameterMethod::defaultResult}, 6};
    // The limit drain answers at once, so both limit answers are ready while the sequence still
    // waits for memory.
    FakePrcsim::onEvent = answersLimits;
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    ASSERT_EQ(send(LimitRequest{PAR_ATTENUATOR, 3, -6, 0}, kFirst), 0);
    ASSERT_EQ(send(LimitRequest{PAR_ATTENUATOR, 3, -6, 0}, kSecond), 0);
    ASSERT_EQ(send(DefaultRequest{PAR_ATTENUATOR, kAllElementsOfParameter, 0}, kThird), 0);
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    // The stuck report and three answers: none has replaced another, although they concern the
    // same parameter.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].head().instance, kFirst.instance);
    EXPECT_EQ(sent[2].head().instance, kSecond.instance);
    EXPECT_EQ(sent[3].head().instance, kThird.instance);
    EXPECT_EQ(sent[2].read<LimitReply>().screenParameter, PAR_ATTENUATOR);
    EXPECT_EQ(sent[3].head().call, kThird.call);
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, SecondNonFatalErrorWhileWaitingIsSentAsSlotTaken) {
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    const kernel::ErrorRecord first = nonFatal(8610);
    const kernel::ErrorRecord second = nonFatal(8611);
    ASSERT_EQ(userbase_sendSystemError(PAR_LEVEL, argumentOf(&first)), 0);
    // Both errors name PAR_LEVEL, and while the sequence waits a parameter has one place for such
    // an error. The first one holds it.
    ASSERT_EQ(userbase_sendSystemError(PAR_LEVEL, argumentOf(&second)), 0);
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 3u);
    // The first error arrives with its own code and label, untouched by the second.
    EXPECT_EQ(sent[1].read<SystemErrorEntry>().code, 8610);
    EXPECT_EQ(std::string(sent[1].read<SystemErrorEntry>().label.data()), "Prcsim - Test");
    // The second error is not lost without trace: a message goes out for it, with slotTaken in
    // place of its code 8611.
    EXPECT_EQ(sent[2].read<SystemErrorEntry>().code, UserbaseCode::slotTaken);
}

TEST_F(UserbaseProtocolTest, FrameEndAndBeginThatCancelSendNothing) {
    ASSERT_EQ(userbase_beginMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    // Drops whatever the first begin sent, so the frame counts as open for the screen before the
    // sequence is made to wait.
    takeSent();
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    // The end and the new begin both wait behind the report. Together they leave the frame open as
    // it was, so neither needs a message.
    ASSERT_EQ(userbase_endMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    ASSERT_EQ(userbase_beginMeasureFrame(PAR_LEVEL, kernel::kNoArgument), 0);
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    EXPECT_EQ(methodsOf(sent), std::vector<std::uint8_t>{ParameterMethod::writeAndShow});
}

TEST_F(UserbaseProtocolTest, GetRequestWaitsForTheWaitingJobs) {
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    ASSERT_EQ(reportWrite(PAR_MGC_LEVEL, ChangeFlag::write), 0);
    // Unlike the default question, which overtakes a waiting write, a get request is taken up
    // after the jobs that were already waiting.
    ASSERT_EQ(send(InstallRequest{PAR_AUDIO_VOLUME, 1, kAllElementsOfParameter, 0}), 0);
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    EXPECT_EQ(methodsOf(sent), (std::vector<std::uint8_t>{ParameterMethod::writeAndShow, ParameterMethod::write,
                                                         kRequester.call.method}));
    // The request keeps its block while it waits; once it has been answered the block is back in
    // the pool.
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, RequestsThatMustWaitAreHandledInTurn) {
    const std::vector<std::intptr_t> blocks = exhaustReplyPool();
    ASSERT_EQ(reportWrite(PAR_FREQUENCY), 0);
    ASSERT_EQ(reportWrite(PAR_MGC_LEVEL, ChangeFlag::write), 0);
    // Both requesters ask the same about the same parameter, so the instance is all that tells the
    // answers apart.
    for (const Instance requester : {Instance{4}, Instance{5}}) {
        const AnswerHead head{0, {kParameterModule, ParameterMethod::installResult}, requester};
        ASSERT_EQ(send(InstallRequest{PAR_AUDIO_VOLUME, 1, kAllElementsOfParameter, 0}, head), 0);
    }
    giveBack(blocks, PAR_FREQUENCY);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(methodsOf(sent), (std::vector<std::uint8_t>{ParameterMethod::writeAndShow, ParameterMethod::write,
                                                         ParameterMethod::installResult,
                                                         ParameterMethod::installResult}));
    // The requests are answered in the order of their arrival, after the two reports that were
    // waiting before them.
    EXPECT_EQ(sent[2].instance(), 4);
    EXPECT_EQ(sent[3].instance(), 5);
    EXPECT_EQ(freeRequestBlocks(), 70);
}

TEST_F(UserbaseProtocolTest, SystemErrorFromAParameterProcess) {
    const kernel::ErrorRecord error = nonFatal(8611);
    // An error need not belong to a parameter. With free memory it is sent at once, without
    // waiting as a job.
    ASSERT_EQ(userbase_sendSystemError(kNoParameter, argumentOf(&error)), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const SystemErrorEntry entry = sent[0].read<SystemErrorEntry>();
    EXPECT_EQ(entry.severity, kNonFatalSeverity);
    // Source and line are passed on as the process recorded them.
    EXPECT_EQ(std::string(entry.source.data()), "PRCSIM");
    EXPECT_EQ(entry.line, 10u);
    EXPECT_EQ(userbase_systemState(), SystemState::startup);  // not fatal
}

}  // namespace
}  // namespace paramdb::testing
