// How program messages are executed: error details, executor and commit
// failures, the response message around queries, block data across pieces
// of input, interface escapes and the service command set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/language/parser_harness.h"

namespace remote::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(ErrorDetail, IsTheUnitTextWhenTheUnitBeganInThePieceAtHand) {
    ParserHarness harness;
    harness.feed("SYST:FOO 5\n");
    harness.feed("FREQ 1;:SYST:BAR 2;:FREQ 3\n");
    EXPECT_EQ(harness.errors(), (Strings{"-113,\"Undefined header;SYST:FOO 5\"",
                                         "-113,\"Undefined header;:SYST:BAR 2\""}));
}

TEST(ErrorDetail, IsEmptyWhenTheUnitBeganInAnEarlierPiece) {
    ParserHarness harness;
    harness.feed("SYST:F");
    harness.feed("OO 5\n");
    EXPECT_EQ(harness.errors(), (Strings{"-113,\"Undefined header\""}));
}

TEST(ErrorDetail, IsTheUserTextOfAnExecutorFailure) {
    ParserHarness harness;
    harness.executor.failures[17] = {35, 3, 0};
    harness.feed("SYST:AUD:VOL 500;BAL 3\n");
    EXPECT_EQ(harness.errors(), (Strings{"-222,\"Data out of range;Value too high\""}));
    EXPECT_EQ(harness.executor.calls, (Strings{"17 num#1 500 e0 u0 ;", "16 num#1 3 e0 u0 LF", "commit"}));
}

TEST(ErrorDetail, CarriesTheFrequencyOfThreeUserTexts) {
    ParserHarness harness;
    harness.executor.failures[132] = {57, 52, 433920000};
    harness.feed("FREQ 5\n");
    EXPECT_EQ(harness.errors(), (Strings{"1,\"Device dependent error;Level too low at 433 MHz\""}));
}

// The quotes of a unit's text are doubled in the detail, so that the
// answer to SYSTem:ERRor? stays one well-formed string.
TEST(ErrorDetail, KeepsOneStringWhenTheUnitHoldsQuotes) {
    ParserHarness harness;
    harness.feed("SYST:KLOC:LAB \"a\"\"b\",5\n");
    EXPECT_EQ(harness.errors(),
              (Strings{"-128,\"Numeric data not allowed;SYST:KLOC:LAB \"\"A\"\"\"\"B\"\",5\""}));
}

// Whether a piece of input ended inside a program message: the reader of
// a session whose client has gone finishes that message and no more.
TEST(Message, IsOpenUntilItsLineFeedHasArrived) {
    struct Case {
        std::vector<std::string> pieces;
        bool open;
    };
    const std::vector<Case> cases{
        {{"FREQ 5\n"}, false},
        {{"FREQ 5;BAND 3"}, true},
        {{"FREQ 5\nFR"}, true},
        {{"FREQ 5;", "BAND 3\n"}, false},
        {{"MMEM:DATA 'a',#15ab"}, true},
        {{"MMEM:DATA 'a',#15abcde\n"}, false},
        {{"SYST:FOO 5;FREQ 2"}, true},
        {{"SYST:FOO 5;FREQ 2\n"}, false},
    };
    for (const Case& c : cases) {
        ParserHarness harness;
        for (const std::string& piece : c.pieces) harness.feed(piece);
        EXPECT_EQ(harness.parser.WithinMessage(), c.open) << c.pieces.back();
    }
}

TEST(Commit, ReportsItsFailureWithoutDetail) {
    ParserHarness harness;
    harness.executor.commitResult = {34, 0, 0};
    harness.feed("FREQ 5\n");
    EXPECT_EQ(harness.errors(), (Strings{"-221,\"Settings conflict\""}));
}

TEST(Commit, ComesOnceAfterTheLastUnitOfAMessage) {
    ParserHarness harness;
    harness.feed("FREQ 5;BAND 3;DEM FM\n");
    ASSERT_EQ(harness.executor.calls.size(), 4u);
    EXPECT_EQ(harness.executor.calls.back(), "commit");
}

TEST(Response, OpensAtTheFirstQueryAndEndsWithTheMessage) {
    ParserHarness harness;
    harness.feed("FREQ 5;FREQ?;*IDN?\n");
    EXPECT_EQ(harness.session.events, (Strings{"begin", "end"}));
    EXPECT_EQ(harness.session.prepared, (Strings{"132", "132?", "4?"}));
}

// A failing last unit used to leave the response of the message's earlier
// queries open, so that the next message's answers were glued to it.
TEST(Response, EndsWhenTheMessagesLastUnitFails) {
    ParserHarness harness;
    harness.feed("*IDN?;FOO\n");
    harness.feed("*OPT?\n");
    EXPECT_EQ(harness.session.events, (Strings{"begin", "end", "begin", "end"}));
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-113}));
}

TEST(Response, IsDiscardedWhenTheBlockOfItsQueryFails) {
    ParserHarness harness;
    harness.executor.failBlock = true;
    harness.feed("MMEM:DATA? 'f',#15ABCDE\n");
    EXPECT_EQ(harness.session.events, (Strings{"begin", "discard"}));
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-161}));
}

TEST(Response, EndsWhenABlockFailsAfterAnAnsweredQuery) {
    ParserHarness harness;
    harness.executor.failBlock = true;
    harness.feed("*IDN?;MMEM:DATA 'f',#15ABCDE\n");
    harness.feed("*OPT?\n");
    EXPECT_EQ(harness.session.events, (Strings{"begin", "end", "begin", "end"}));
}

TEST(BlockData, ContinuesItsLengthInTheNextPiece) {
    ParserHarness harness;
    harness.feed("MMEM:DATA 'f',#3");
    harness.feed("005hello\n");
    EXPECT_EQ(harness.executor.calls, (Strings{"114 str#1 'f' ,", "114 blk#2 len5 'hello'", "commit"}));
}

// A failed block ends its program message: the rest of the message is
// skipped up to its line feed, and the next message runs, whether it came
// in the same piece or later and wherever the input was cut.
TEST(BlockData, EndsItsMessageAndTheNextMessageRunsHoweverTheInputIsCut) {
    const struct {
        const char* text;
        bool failBlock;
    } cases[] = {
        {"MMEM:DATA 'f',#15ABCDE;*IDN?\n*OPT?\n", true},  // refused by the executor
        {"MMEM:DATA 'f',#2x1;*IDN?\n*OPT?\n", false},     // a length digit that is none
        {"MMEM:DATA 'f',#10;*IDN?\n*OPT?\n", false},      // an empty block
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
            ParserHarness harness;
            harness.executor.failBlock = c.failBlock;
            harness.feed(text, pieceSize);
            EXPECT_EQ(harness.executor.calls, (Strings{"114 str#1 'f' ,", "7? query", "commit"}))
                << text << " in pieces of " << pieceSize;
            EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-161})) << text << " in pieces of " << pieceSize;
            EXPECT_EQ(harness.session.events, (Strings{"begin", "end"})) << text << " in pieces of " << pieceSize;
        }
    }
}

// A unit whose block ran over a piece boundary has no text of its own in
// the piece at hand; the earlier piece's buffer is gone by then.
TEST(BlockData, LeavesNoDetailFromAnEarlierPiece) {
    ParserHarness harness;
    harness.feed("MMEM:DATA 'f',#15AB");
    harness.feed("CDE 7\n");
    EXPECT_EQ(harness.errors(), (Strings{"-103,\"Invalid separator\""}));
}

TEST(InterfaceEscapes, AreRemovedFromTheStream) {
    ParserHarness harness;
    harness.feed("&GTLSYST&LLO:ERR?\n&POL");
    EXPECT_EQ(harness.executor.calls, (Strings{"20? query", "commit"}));
    EXPECT_EQ(harness.session.events, (Strings{"begin", "end", "poll"}));
    EXPECT_TRUE(harness.errors().empty());
}

TEST(InterfaceEscapes, AnUnknownOneIsAnInvalidToken) {
    ParserHarness harness;
    harness.feed("&XYZ\n");
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-101}));
}

TEST(OverlongInput, IsOneInvalidTokenUpToTheLineFeed) {
    ParserHarness harness;
    harness.feed(std::string(100, 'A') + "\n*IDN?\n");
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-101}));
    EXPECT_EQ(harness.executor.calls, (Strings{"4? query", "commit"}));
}

TEST(OverlongInput, StringsKeepUpToEightyOneCharacters) {
    ParserHarness harness;
    const std::string longest(81, 'x');
    harness.feed("SYST:KLOC:LAB '" + longest + "'\n");
    harness.feed("SYST:KLOC:LAB '" + longest + "x'\n");
    EXPECT_EQ(harness.executor.calls, (Strings{"23 str#1 '" + longest + "' LF", "commit"}));
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-102}));
}

TEST(OverlongInput, OfAnyLengthLeavesTheParserWorking) {
    ParserHarness harness;
    std::string garbage;
    for (int i = 0; i < 20000; ++i) {
        garbage += "\"(#9&9'";
    }
    harness.feed(garbage, 1000);
    harness.feed("'\"\n*IDN?\n");
    EXPECT_EQ(harness.executor.calls.back(), "commit");
    EXPECT_EQ(harness.executor.calls[harness.executor.calls.size() - 2], "4? query");
}

TEST(ServiceSet, HasItsOwnRoot) {
    ParserHarness harness;
    harness.parser.SetRoot(kServiceRootTable);
    harness.feed("DIAG:EEPR 1,#H20,4,#14abcd;:SYST:ERR?;:STAT:QUES:ENAB 4;:FREQ 5\n");
    harness.feed("RET\n");
    EXPECT_EQ(harness.executor.calls,
              (Strings{"217 num#1 1 e0 u0 ,", "217 num#2 32 e0 u0 ,", "217 num#3 4 e0 u0 ,", "217 blk#4 len4 'abcd'",
                       "20? query", "58 num#1 4 e0 u0 ;", "commit", "219 query", "commit"}));
    EXPECT_EQ(harness.errorCodes(), (std::vector<int>{-113}));
}

}  // namespace
}  // namespace remote::testing
