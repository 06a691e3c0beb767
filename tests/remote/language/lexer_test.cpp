// The lexer cuts program text into typed tokens, whole or split into
// pieces anywhere, and removes interface escapes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "remote/language/scpi_parser.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {
namespace {

// Short names keep the expected token lists readable. A kind missing from the map is shown by its
// number, so a comparison fails with a useful text instead of the lookup failing.
std::string kindName(std::uint32_t kind) {
    static const std::map<std::uint32_t, std::string> names{
        {kTokenCommonKeyword, "common"}, {kTokenKeyword, "kw"},          {kTokenColonKeyword, "colon"},
        {kTokenQuery, "?"},              {kTokenWhiteSpace, "ws"},       {kTokenSemicolon, ";"},
        {kTokenLineFeed, "LF"},          {kTokenPositiveInteger, "+int"}, {kTokenNegativeInteger, "-int"},
        {kTokenPositiveReal, "+real"},   {kTokenNegativeReal, "-real"},  {kTokenIndefiniteBlock, "#0"},
        {kTokenDefiniteBlock, "#n"},     {kTokenHexadecimal, "hex"},     {kTokenBinary, "bin"},
        {kTokenOctal, "oct"},            {kTokenString, "str"},          {kTokenExpression, "expr"},
        {kTokenExponent, "exp"},         {kTokenCompoundSuffix, "suffix"}, {kTokenComma, ","},
        {kTokenInvalid, "invalid"}};
    const auto name = names.find(kind);
    return name != names.end() ? name->second : "kind " + std::to_string(kind);
}

// The tokens of `text` fed in pieces of `pieceSize` bytes, each as
// "<kind> <text>" with "/s<n>" for a numeric suffix of n digits.
struct Lexed {
    std::vector<std::string> tokens;
    std::string buffer;  // the input as the lexer left it
};

// With the default piece size the text goes in whole: substr stops at the end of the text, and
// adding npos to offset 0 ends the loop after one round.
Lexed lex(const std::string& text, std::size_t pieceSize = std::string::npos) {
    CScpiParser parser;
    RecordingSession session;
    parser.Init();
    // Cutting tokens needs neither executor nor status part; the session is linked because
    // interface escapes are answered through it.
    parser.SetLinks(nullptr, &session, nullptr);
    Lexed result;
    std::uint8_t newToken = 1;
    std::uint32_t kind = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += pieceSize) {
        // A copy that must outlive the inner loop: the parser reads from it and changes it in
        // place.
        std::string piece = text.substr(offset, pieceSize);
        parser.StartInput(piece.data(), static_cast<std::uint16_t>(piece.size()));
        while (parser.NextToken(newToken, kind) == kTokenComplete) {
            std::string token = kindName(kind);
            // Tokens without a text, such as separators, are shown by their kind alone.
            if (!parser.TokenText().empty()) {
                token += " " + std::string(parser.TokenText());
            }
            if (parser.SuffixLength() != 0) {
                token += "/s" + std::to_string(parser.SuffixLength());
            }
            result.tokens.push_back(token);
        }
        // Tells the parser that the next piece may go on with a token this one cut off. Fed byte
        // by byte, FREQ must still come out as one keyword.
        newToken = 0;
        // Collected after the tokens were read, so it holds the parser's changes to the piece.
        result.buffer += piece;
    }
    return result;
}

using Tokens = std::vector<std::string>;

struct LexCase {
    const char* text;
    Tokens tokens;
};

// Found by GoogleTest through the argument's namespace; a failing case is then named by its text.
void PrintTo(const LexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Hexadecimal digits above 9 are kept as '0' plus their value, so F is 0x30 + 15 = 0x3F, a '?',
// and 1F reads "1?". Blanks around ',' and ';' and before a line feed give no token. Digits count
// as a suffix only at a keyword's end: A0 has one, A0B none. For a block the lexer takes only '#'
// and the digit after it; the length and data come out here as ordinary tokens.
const LexCase kLexCases[] = {
    {"freq 10khz\n", {"kw FREQ", "ws", "+int 10", "kw KHZ", "LF"}},
    {"*idn?;:syst:err?\n", {"common IDN", "?", ";", "colon SYST", "colon ERR", "?", "LF"}},
    {"1.5E-3\n", {"+real 1.5", "exp -3", "LF"}},
    {"1 e+12 mhz\n", {"+int 1", "ws", "exp +12", "ws", "kw MHZ", "LF"}},
    {"-7\n-7.25\n.5\n+5\n", {"-int -7", "LF", "-real -7.25", "LF", "+real .5", "LF", "+int +5", "LF"}},
    {"1-2\n", {"-int 1", "-int -2", "LF"}},
    {"TRAC2:DATA\n", {"kw TRAC2/s1", "colon DATA", "LF"}},
    {"OUTP:BITA12 ON\n", {"kw OUTP", "colon BITA12/s2", "ws", "kw ON", "LF"}},
    {"A0\n", {"kw A0/s1", "LF"}},
    {"A0B\n", {"kw A0B", "LF"}},
    {"ENAB 1;E?\n", {"kw ENAB", "ws", "+int 1", ";", "kw E", "?", "LF"}},
    {"DBUV/M dBuV/m\n", {"suffix DBUV/M", "ws", "suffix DBUV/M", "LF"}},
    {"#H1F #hff\n", {"hex 1?", "ws", "hex ??", "LF"}},
    {"#B101 #Q17\n", {"bin 101", "ws", "oct 17", "LF"}},
    {"#B102\n", {"invalid 102", "LF"}},
    {"#Q8\n", {"invalid 8", "LF"}},
    {"#X1\n", {"invalid 1", "LF"}},
    {"'it''s' \"Say \"\"hi\"\"\"\n", {"str it's", "ws", "str Say \"hi\"", "LF"}},
    {"\"a;b,\n&POL\"\n", {"str a;b,\n&POL", "LF"}},
    {"(@1,(2:3))\n", {"expr @1,(2:3)", "LF"}},
    {"(@((1)))\n", {"invalid @((1)))", "LF"}},
    {"(@1;2)\n", {"invalid @1", ";", "+int 2", "invalid )", "LF"}},
    {"1.5(2)\n", {"invalid 1.5(2)", "LF"}},
    {"  *IDN? \r\n", {"ws", "common IDN", "?", "LF"}},
    {"A , B ; C\n", {"kw A", ",", "kw B", ";", "kw C", "LF"}},
    {"#15ABCDE\n", {"#n", "+int 5", "kw ABCDE", "LF"}},
    {"SY&GTLST\n", {"kw SYST", "LF"}},
    {"*IDN?;&GTL*OPT?\n", {"common IDN", "?", ";", "common OPT", "?", "LF"}},
    {"SYST&LLO:ERR?\n", {"kw SYST", "colon ERR", "?", "LF"}},
    {"&gtl*IDN?\n", {"common IDN", "?", "LF"}},
    {"&XYZ\n", {"invalid XYZ", "LF"}},
    {"&X1\n", {"invalid 1", "LF"}},
    {"*1\n", {"invalid 1", "LF"}},
};

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, CutTextIntoTokens) { EXPECT_EQ(lex(GetParam().text).tokens, GetParam().tokens); }

// Puts a piece boundary inside every token longer than one byte, including quoted strings and
// escapes, and expects the same tokens as for the whole text.
TEST_P(LexerCases, CutTextAlikeWhenSplitAfterEveryByte) {
    EXPECT_EQ(lex(GetParam().text, 1).tokens, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Texts, LexerCases, ::testing::ValuesIn(kLexCases));

TEST(Lexer, LeavesTheInputInUpperCaseAndSevenBits) {
    EXPECT_EQ(lex("freq 10khz\n").buffer, "FREQ 10KHZ\n");
    // The top bit is dropped: 0xC6 becomes 0x46, an 'F'. The escape ends before the R, which is no
    // hexadecimal digit.
    EXPECT_EQ(lex("\xC6REQ\n").buffer, "FREQ\n");
}

TEST(Lexer, MakesAnOverlongTokenOneInvalidTokenUpToTheUnitsEnd) {
    const std::string letters(100, 'A');
    const Tokens tokens = lex(letters + " 5;*IDN?\n").tokens;
    ASSERT_EQ(tokens.size(), 5u);
    // The text stops at the token capacity, but the token swallows the remaining letters and the "
    // 5" too, so the next token is the semicolon.
    EXPECT_EQ(tokens[0], "invalid " + std::string(CScpiParser::kTokenCapacity, 'A'));
    EXPECT_EQ(tokens[1], ";");
}

TEST(Lexer, AnswersASerialPollEscapeThroughTheSession) {
    CScpiParser parser;
    RecordingSession session;
    parser.Init();
    parser.SetLinks(nullptr, &session, nullptr);
    // A string of its own, not a literal, because the parser writes into the buffer it is given.
    std::string text = "&POL\n&\n&P";
    parser.StartInput(text.data(), static_cast<std::uint16_t>(text.size()));
    std::uint8_t newToken = 1;
    std::uint32_t kind = 0;
    // The tokens themselves don't matter here; reading them to the end is what makes the session
    // record its events.
    while (parser.NextToken(newToken, kind) == kTokenComplete) {
    }
    EXPECT_EQ(session.events, (Tokens{"poll", "poll"}));
}

}  // namespace
}  // namespace remote::testing
