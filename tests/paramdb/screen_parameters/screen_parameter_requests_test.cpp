// The request road of the screen parameters: install answered through
// InstallResult, local changes transferred to the store, and the request
// watchdog.

#include <gtest/gtest.h>

#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

// Plays the store's part by hand: a test calls a parameter routine, reads the request that the
// recording port caught, and sends back an answer. The machine instance in the request's head ties
// the two together, so it has to be taken from the request before answering. What the requester
// hears is collected in Answers, under the fixture's tag 7 unless a test sets another. Where a
// test counts requests or answers after installAll, it clears the list first, since installing
// fills both.
std::vector<std::uint8_t> bigEndianI16(std::initializer_list<std::int16_t> values) {
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t v : values) {
        // The high byte goes first. Going through the unsigned type keeps the shift free of the
        // sign: -6 is FFFA and gives FF, then FA.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return bytes;
}

class ScreenParameterRequests : public ScreenParameterTest {
protected:
    // A failed ASSERT only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void answerWithZerosAfterInstall(std::int16_t p) {
        ASSERT_EQ(parameter_install(p, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        answerWithZeros(RecordingPort::requests.back().head.instance, p, true);
    }

};

TEST_F(ScreenParameterRequests, InstallOfOneReceiverParameterAsksTheStoreAndTheAnswerMakesItValid) {
    inFrameworkProcess([&] {
        ASSERT_EQ(parameter_install(2, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        Request& request = RecordingPort::requests[0];
        EXPECT_EQ(request.code, RequestCode::install);
        EXPECT_EQ(request.head.call.method, ParameterMethod::installResult);
        InstallRequest run{};
        ASSERT_TRUE(readRequest(request.data(), run));
        EXPECT_EQ(run.firstScreenParameter, 2);
        EXPECT_EQ(run.screenParameterCount, 1);
        // The request asks for the parameter as a whole instead of naming a first element.
        EXPECT_EQ(run.firstElement, kAllElementsOfParameter);
        // Status 0 means not yet valid and turns to -1 with the answer. Bit 0 of the state flags
        // is set when idle, so it is 0 while the request is out.
        EXPECT_EQ(parameter_status(2), 0);
        EXPECT_EQ(parameter_stateFlags(2) & 1, 0) << "busy while its values are fetched";

        const auto values = bigEndianI16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // The leading 0 says that no further part follows; then come parameter 2, its type and
        // unit, and first element 0 with count 10. That fills the parameter exactly, so the run is
        // complete.
        EXPECT_EQ(installAnswer(request.head.instance, ResultReply{0, 2, 3, -6, 0, 0, 10, values}), 0);
        EXPECT_EQ(parameter_status(2), -1);
        EXPECT_EQ(parameter_stateFlags(2) & 1, 1);
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 0);
        EXPECT_EQ(Answers::records[0].tag, 7);
        EXPECT_EQ(Answers::instances[0], 5);

        std::int16_t value = 0;
        // Element 9 is the last of the ten, so reading 10 shows that the whole answer was stored
        // and its byte order converted.
        kernel::ParameterReadAccess read{3, -6, 9, 2, 0, 0, 0, &value};
        EXPECT_EQ(parameter_getValue(2, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(value, 10);
    });
}

TEST_F(ScreenParameterRequests, InstallAnswersThatBreakTheRunAreRefusedAndHandedToTheRequester) {
    struct Case {
        const char* what;
        ResultReply reply;
        Result code;
    };
    const auto values = bigEndianI16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Each case departs from the accepted answer of ten elements. A part flag of 1 with all 10
    // delivered promises too much, and 0 after only 5 ends too early. First element 5 with count
    // 10 would reach 15. A flag value of 2 is neither of the two known ones.
    const std::vector<Case> cases{
        {"more parts at completion", ResultReply{1, 2, 3, -6, 0, 0, 10, values}, 1188},
        {"last part before completion", ResultReply{0, 2, 3, -6, 0, 0, 5, values}, 1189},
        {"another parameter", ResultReply{0, 8, 3, -6, 0, 0, 10, values}, 1186},
        {"another element", ResultReply{0, 2, 3, -6, 0, 1, 9, values}, 1187},
        {"beyond the parameter", ResultReply{0, 2, 3, -6, 0, 5, 10, values}, 1187},
        {"flags 2", ResultReply{2, 2, 3, -6, 0, 0, 10, values}, 1185},
    };
    inFrameworkProcess([&] {
        for (const Case& c : cases) {
            Answers::records.clear();
            // Installing again works only because the refused answer of the previous round left
            // the parameter invalid and idle.
            ASSERT_EQ(parameter_install(2, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
            const Instance machine = RecordingPort::requests.back().head.instance;
            EXPECT_EQ(installAnswer(machine, c.reply), c.code) << c.what;
            ASSERT_EQ(Answers::records.size(), 1u) << c.what;
            // The same code goes two ways: back to whoever delivered the answer, and to the
            // requester, who would otherwise go on waiting.
            EXPECT_EQ(Answers::records[0].result, c.code) << c.what;
            EXPECT_EQ(parameter_status(2), 0) << c.what;
            EXPECT_EQ(parameter_stateFlags(2) & 1, 1) << c.what << ": idle again";
        }
    });
}

TEST_F(ScreenParameterRequests, InstallOfAllWalksTheTableAndMakesTheModuleRun) {
    inFrameworkProcess([&] {
        installAll();
        EXPECT_EQ(parameter_status(0), -1);
        EXPECT_EQ(parameter_status(192), -1);
        EXPECT_EQ(parameter_status(280), -1);
        ASSERT_FALSE(Answers::records.empty());
        EXPECT_EQ(Answers::records.back().result, 0);
        // Once the module runs, a second install of everything is refused with 1101, and a single
        // parameter that is already valid with 1127.
        EXPECT_EQ(parameter_install(kernel::kWholeModule, kernel::argumentOf(&installOrder)), 1101);
        EXPECT_EQ(parameter_install(230, kernel::argumentOf(&installOrder)), 1127);
    });
}

TEST_F(ScreenParameterRequests, CopyThenTransferReachesTheStoreWithTheValueAndTheAnswerMode) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        Answers::records.clear();
        // The constant 267 (1) goes into element 4 of parameter 2.
        ParameterCopyOrder copy = copyOrder(0, 2, 4);
        // A successful copy returns 1, not 0. It changes only the local value; nothing reaches the
        // store before the transfer.
        ASSERT_EQ(parameter_copy(267, kernel::argumentOf(&copy)), 1);
        EXPECT_EQ(parameter_stateFlags(2) & 0x04, 0x04) << "placed";

        // Element 4, count 1. The final 2 makes the call return kAnswerFollows, whereas the
        // transfers here that end in 0 return 0 when accepted.
        ParameterTransferOrder transfer{answerAddress, 4, 1, 2};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&transfer)), kernel::kAnswerFollows);
        // The placed bit falls when the request is sent, before the store has answered.
        EXPECT_EQ(parameter_stateFlags(2) & 0x04, 0) << "no longer placed once sent";
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        Request& request = RecordingPort::requests[0];
        EXPECT_EQ(request.code, RequestCode::transfer);
        EXPECT_EQ(request.head.call.method, ParameterMethod::transferResult);
        TransferRequest sent{};
        ASSERT_TRUE(readRequest(request.data(), sent));
        EXPECT_EQ(sent.mode, TransferMode::lastAnsweredAtOnce);
        EXPECT_EQ(sent.screenParameter, 2);
        EXPECT_EQ(sent.valueType, 3);
        EXPECT_EQ(sent.unit, -6);
        EXPECT_EQ(sent.first, 4);
        EXPECT_EQ(sent.count, 1);
        // The single value 1 travels as the two bytes 00 01.
        EXPECT_EQ(std::vector<std::uint8_t>(sent.values.begin(), sent.values.end()), bigEndianI16({1}));

        // Status 0 accepts the transfer and 2 is the parameter it belongs to.
        EXPECT_EQ(answer(parameter_transferResult, ParameterMethod::transferResult, request.head.instance,
                         StatusReply{0, 2}),
                  0);
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 0);
    });
}

TEST_F(ScreenParameterRequests, ATransferOfAThousandElementsGoesOutInEightParts) {
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installLargeArray());
        RecordingPort::requests.clear();
        // kAllScreenElements selects the whole parameter, and the count of 0 beside it is
        // accepted. With a definite first element a count of 0 is refused.
        ParameterTransferOrder transfer{answerAddress, kAllScreenElements, 0, 0};
        ASSERT_EQ(parameter_transfer(38, kernel::argumentOf(&transfer)), 0);
        // All parts leave in one call without an answer in between.
        ASSERT_EQ(RecordingPort::requests.size(), 8u);
        std::uint16_t expectedFirst = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            TransferRequest part{};
            ASSERT_TRUE(readRequest(RecordingPort::requests[i].data(), part));
            EXPECT_EQ(part.first, expectedFirst);
            // Seven parts of 126 make 882, and the remaining 118 complete the 1000.
            EXPECT_EQ(part.count, i < 7 ? 126 : 118);
            // Only the final part carries the last mode; the earlier ones announce that more
            // follows.
            EXPECT_EQ(part.mode, i < 7 ? TransferMode::partOfAnsweredAtOnce : TransferMode::lastAnsweredAtOnce);
            // The first value of a part equals its element number, so a part cut at the wrong
            // place would show here.
            EXPECT_EQ(part.values[0] * 256 + part.values[1], expectedFirst);
            expectedFirst = static_cast<std::uint16_t>(expectedFirst + part.count);
        }
    });
}

TEST_F(ScreenParameterRequests, ATransferOfNoElementsIsRefusedAndSendsNothing) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        ParameterTransferOrder none{answerAddress, 4, 0, 0};
        // The refusal comes before the parameter is marked busy, so the idle bit checked below is
        // still set.
        EXPECT_EQ(parameter_transfer(2, kernel::argumentOf(&none)), ParameterCode::rangeBeyond);
        EXPECT_TRUE(RecordingPort::requests.empty());
        EXPECT_EQ(parameter_stateFlags(2) & 1, 1) << "still idle";
    });
}

TEST_F(ScreenParameterRequests, AStalledTransferTakesALaterOneOfTheSameParameterIntoIt) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        // Without a block no request can be built, but the transfer is accepted and kept until the
        // port recovers.
        RecordingPort::shortOfBlocks = true;
        ParameterTransferOrder first{answerAddress, 2, 1, 0};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&first)), 0);
        ParameterTransferOrder second{answerAddress, 5, 2, 0};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&second)), 0);
        EXPECT_TRUE(RecordingPort::requests.empty());
        RecordingPort::recover();
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        TransferRequest sent{};
        ASSERT_TRUE(readRequest(RecordingPort::requests[0].data(), sent));
        EXPECT_EQ(sent.first, 2);
        // Element 2 and elements 5 to 6 are joined into one range from 2 to 6, which is 5
        // elements. Elements 3 and 4 travel too, although neither order named them.
        EXPECT_EQ(sent.count, 5);
    });
}

TEST_F(ScreenParameterRequests, ARefusedTransferAnswers1152AndReadsTheValueBack) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        Answers::records.clear();
        ParameterTransferOrder transfer{answerAddress, 0, 1, 0};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&transfer)), 0);
        const Instance machine = RecordingPort::requests.back().head.instance;
        // Status 2 is the store's refusal. Handling it is a success for the routine itself, so the
        // call returns 0.
        EXPECT_EQ(answer(parameter_transferResult, ParameterMethod::transferResult, machine, StatusReply{2, 2}), 0);
        EXPECT_EQ(parameter_stateFlags(2) & 0x08, 0x08) << "refused";
        // The local value no longer matches the store, so the parameter becomes invalid and an
        // install for it alone is sent without anyone asking.
        EXPECT_EQ(parameter_status(2), 0) << "to be read again";
        ASSERT_EQ(RecordingPort::requests.size(), 2u);
        EXPECT_EQ(RecordingPort::requests[1].code, RequestCode::install);
        InstallRequest run{};
        ASSERT_TRUE(readRequest(RecordingPort::requests[1].data(), run));
        EXPECT_EQ(run.firstScreenParameter, 2);
        EXPECT_EQ(run.screenParameterCount, 1);
    });
}

TEST_F(ScreenParameterRequests, TwoWatchdogTicksWithoutAnAnswerFailEveryTakenMachine) {
    inFrameworkProcess([&] {
        installAll();
        Answers::records.clear();
        // Ticks with no machine taken must leave no trace; otherwise the counts for the requests
        // below would start too high.
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_TRUE(Answers::records.empty()) << "nothing outstanding, nothing failed";

        // Taken before any request is out, as the measure for whether a failed machine gives back
        // or replaces its block.
        const std::int16_t freeBefore = freeBlocks();
        ParameterTransferOrder transfer{answerAddress, 0, 1, 2};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&transfer)), kernel::kAnswerFollows);
        // A valid parameter cannot be installed again, so 8 is removed first. This gives the
        // watchdog an install to fail beside the transfer.
        ASSERT_EQ(parameter_remove(8, kernel::kNoArgument), 0);
        ASSERT_EQ(parameter_install(8, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        // The first tick only counts; a machine fails on the second tick without an answer.
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_TRUE(Answers::records.empty());
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        // One record for the transfer and one for the install, both with code 1182 and data -1.
        ASSERT_EQ(Answers::records.size(), 2u);
        for (const kernel::AnswerRecord& record : Answers::records) {
            EXPECT_EQ(record.result, 1182);
            EXPECT_EQ(record.tag, 7);
            EXPECT_EQ(record.kind, 0);
            EXPECT_EQ(record.data, -1);
        }
        EXPECT_EQ(freeBlocks(), freeBefore) << "every free machine holds exactly one block again";
        Answers::records.clear();
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_TRUE(Answers::records.empty()) << "the machines are free and both counts 0";

        // The failed install machine serves the next install with a block of its own.
        ASSERT_NO_FATAL_FAILURE(answerWithZerosAfterInstall(8));
        EXPECT_EQ(parameter_status(8), -1);
        // A complete install and answer also leaves the number of free blocks as it was, so the
        // failed machine neither kept nor lost one.
        EXPECT_EQ(freeBlocks(), freeBefore);
    });
}

// An answer that is lost while the others still come: its machine fails
// after two watchdog periods all the same, so that its requester (an editor
// holding the keys back for it) hears of it.
TEST_F(ScreenParameterRequests, AMachineWhoseAnswerIsLostFailsWhileOtherAnswersStillCome) {
    inFrameworkProcess([&] {
        installAll();
        ParameterTransferOrder lost{answerAddress, 0, 1, 2};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&lost)), kernel::kAnswerFollows);
        ParameterTransferOrder answered{answerAddress, 0, 1, 2};
        // A tag of its own tells the answered transfer from the lost one, which keeps 7.
        answered.answerAddress.tag = 8;
        ASSERT_EQ(parameter_transfer(3, kernel::argumentOf(&answered)), kernel::kAnswerFollows);
        // The last request is that of the second transfer, so this is the machine to answer; the
        // first one never gets an answer.
        const Instance machine = RecordingPort::requests.back().head.instance;
        Answers::records.clear();
        // Both machines are outstanding at this tick, and it counts towards each.
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(answer(parameter_transferResult, ParameterMethod::transferResult, machine, StatusReply{0, 3}), 0);
        // The answer in between does not restart the count of the other machine, so this second
        // tick fails it.
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(Answers::records.size(), 2u);
        // The order shows the course: the real answer arrived first, the failure with the second
        // tick.
        EXPECT_EQ(Answers::records[0].tag, 8);
        EXPECT_EQ(Answers::records[0].result, 0);
        EXPECT_EQ(Answers::records[1].tag, 7);
        EXPECT_EQ(Answers::records[1].result, 1182);
    });
}

}  // namespace
}  // namespace paramdb::testing
