// Program messages resolve to the command ids and typed parameters of the
// command tree, and every error to its SCPI error number; the same holds
// when the message arrives one byte at a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/language/parser_harness.h"

namespace remote::testing {
namespace {

struct MessageCase {
    // Ends in a line feed except in two block rows. Those break off inside the block, so no
    // message end is reached and no commit is expected.
    const char* message;
    // Each parameter is one entry: command id, kind and position, value, and the separator that
    // ended it. "132 num#1 10 e0 u6 LF" is command 132 with the number 10, exponent 0 and a unit
    // of ten to the sixth (MHZ). A '?' after the id marks the query form. Brackets hold the two
    // numeric suffixes, where one left out counts as 1: OUTP:BITA3 gives [1,3].
    std::vector<std::string> calls;  // executor calls; commits shown once each
    // Oldest first. A refused unit doesn't stop the message: later units still run and the commit
    // still comes.
    std::vector<int> errors;         // SCPI error numbers in the queue
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

// After ';' a header goes on at the level of the one before: BAL is found beside SYST:AUD:VOL, but
// SYST:ERR? after SYST:FOO needs a leading colon. Parameters are handed over one by one, so a unit
// that fails at its second has already delivered the first, as in the #0abc row. A separator is
// checked before its parameter goes out, so FREQ 1,2 delivers nothing. Numbers may have 40
// characters, not 41. In #210 the 2 announces two length digits and 10 is the length, so the line
// feed and quotes among those ten bytes are data.
const MessageCase kMessages[] = {
    // Paths, continued and restarted after ';', optional keywords, forms.
    {"SYST:AUD:VOL 5;BAL 3\n", {"17 num#1 5 e0 u0 ;", "16 num#1 3 e0 u0 LF", "commit"}, {}},
    {"SYST:AUD:VOL 5;:SYST:BEEP:VOL 2\n", {"17 num#1 5 e0 u0 ;", "19 num#1 2 e0 u0 LF", "commit"}, {}},
    {"syst:aud:vol 5\n", {"17 num#1 5 e0 u0 LF", "commit"}, {}},
    {"SyStEm:AuD:vOlUmE 5\n", {"17 num#1 5 e0 u0 LF", "commit"}, {}},
    {"SYSTE:AUD:VOL 5\n", {"commit"}, {-113}},
    {":SYST:ERR?\n", {"20? query", "commit"}, {}},
    {"MMEM:DEL 'a';:MMEMORY:DELETE 'b'\n", {"115 str#1 'a' ;", "115 str#1 'b' LF", "commit"}, {}},
    {"FREQ 100;BAND 1000\n", {"132 num#1 100 e0 u0 ;", "131 num#1 1000 e0 u0 LF", "commit"}, {}},
    {"SENSE:FREQUENCY:CW 100\n", {"132 num#1 100 e0 u0 LF", "commit"}, {}},
    {"FREQ:CW 5;STEP 1\n", {"132 num#1 5 e0 u0 ;", "133 num#1 1 e0 u0 LF", "commit"}, {}},
    {"FREQ:FIX:STEP:INCR 7\n", {"133 num#1 7 e0 u0 LF", "commit"}, {}},
    {"SYST:COMM:SER:PAR ODD\n", {"38 set#1 g0 v1 LF", "commit"}, {}},
    {"TRAC:UDP:TAG \"x\";:DATA:UDP:TAG \"y\"\n", {"94 str#1 'x' ;", "94 str#1 'y' LF", "commit"}, {}},
    {"*RST;VOL 5\n", {"9 query", "commit"}, {-113}},
    {"*CLS\n*RST\n", {"1 query", "commit", "9 query", "commit"}, {}},
    {"\n", {"commit"}, {}},
    {"  *IDN?\r\n", {"4? query", "commit"}, {}},
    {"*IDN?;;*OPT?\n", {"4? query", "7? query", "commit"}, {}},
    // Numeric suffixes.
    {"OUTP:BITA3 ON\n", {"207[1,3] set#1 g3 v1 LF", "commit"}, {}},
    {"SYST:AUD1:VOL 5\n", {"17 num#1 5 e0 u0 LF", "commit"}, {}},
    {"SYST:AUD3:VOL 5\n", {"commit"}, {-114}},
    {"OUTP:BITA0 ON\n", {"commit"}, {-114}},
    {"OUTP:BITA123 ON\n", {"commit"}, {-114}},
    {"SENS2:FREQ 5\n", {"132[2,1] num#1 5 e0 u0 LF", "commit"}, {}},
    // Numbers, exponents, units and multipliers.
    {"FREQ 10 MHZ\n", {"132 num#1 10 e0 u6 LF", "commit"}, {}},
    {"FREQ 10MHZ\n", {"132 num#1 10 e0 u6 LF", "commit"}, {}},
    {"FREQ 1E6\n", {"132 num#1 1 e6 u0 LF", "commit"}, {}},
    {"FREQ -1.5E-3 KHZ\n", {"132 num#1 -1.5 e-3 u3 LF", "commit"}, {}},
    {"FREQ +.5 MAHZ\n", {"132 num#1 .5 e0 u6 LF", "commit"}, {}},
    {"SWE:DWEL 20 MS\n", {"161 num#1 20 e0 u-3 LF", "commit"}, {}},
    {"FREQ 10 M\n", {"commit"}, {-131}},
    {"FREQ 10 DBUV/M\n", {"commit"}, {-131}},
    {"FREQ 10 ABCDEFGHIJKLM\n", {"commit"}, {-134}},
    {"FREQ 1E1234\n", {"commit"}, {-123}},
    {"FREQ 12345678901234567890123456789012345678901\n", {"commit"}, {-124}},
    {"FREQ 1234567890123456789012345678901234567890\n",
     {"132 num#1 1234567890123456789012345678901234567890 e0 u0 LF", "commit"},
     {}},
    {"*SRE #H1F\n", {"10 num#1 31 e0 u0 LF", "commit"}, {}},
    {"*SRE #hff\n", {"10 num#1 255 e0 u0 LF", "commit"}, {}},
    {"*SRE #B1111111111111111\n", {"10 num#1 65535 e0 u0 LF", "commit"}, {}},
    {"*SRE #H12345\n", {"commit"}, {-124}},
    {"*SRE #Q17\n", {"commit"}, {-104}},
    {"OUTP:BYTA #Q17\n", {"208 num#1 15 e0 u0 LF", "commit"}, {}},
    {"*SRE #B102\n", {"commit"}, {-102}},
    {"SYST:COMM:LAN:PORT -5\n", {"commit"}, {-104}},
    {"FREQ 1.5(2)\n", {"commit"}, {-102}},
    // Character data, strings, names, expressions.
    {"FREQ MAX\n", {"132 set#1 g1 v2 LF", "commit"}, {}},
    {"FREQ? MAX\n", {"132? set#1 g1 v2 LF", "commit"}, {}},
    {"DEM A0\n", {"157 set#1 g5 v6 LF", "commit"}, {}},
    {"DEM XY\n", {"commit"}, {-141}},
    {"DEM ABCDEFGHIJKLM\n", {"commit"}, {-144}},
    {"DEM 5\n", {"commit"}, {-128}},
    {"FREQ \"x\"\n", {"commit"}, {-158}},
    {"FREQ (@1)\n", {"commit"}, {-178}},
    {"SYST:KLOC:LAB 'it''s',\"a;b\"\n", {"23 str#1 'it's' ,", "23 str#2 'a;b' LF", "commit"}, {}},
    {"ROUT:PATH:DEL MyPath\n", {"195 name#1 MYPATH LF", "commit"}, {}},
    {"ROUT:CLOS (@1,3:5)\n", {"189 chl#1 @1,3:5 LF", "commit"}, {}},
    {"ROUT:CLOS (@(1),2)\n", {"189 chl#1 @(1),2 LF", "commit"}, {}},
    {"ROUT:CLOS (@((1)))\n", {"commit"}, {-102}},
    {"TRAC:UDP:TAG \"x\",1,FSC,MSC\n",
     {"94 str#1 'x' ,", "94 num#2 1 e0 u0 ,", "94 set#3 g0 v1 ,", "94 set#4 g0 v2 LF", "commit"},
     {}},
    // Blocks.
    {"MMEM:DATA 'f',#15ABCDE\n", {"114 str#1 'f' ,", "114 blk#2 len5 'ABCDE'", "commit"}, {}},
    {"MMEM:DATA 'f',#210ab;\n\"'#()x\n", {"114 str#1 'f' ,", "114 blk#2 len10 'ab;\n\"'#()x'", "commit"}, {}},
    {"MMEM:DATA 'f',#0abc\n", {"114 str#1 'f' ,", "commit"}, {-104}},
    {"MMEM:DATA 'f',#10", {"114 str#1 'f' ,"}, {-161}},
    {"MMEM:DATA 'f',#2x", {"114 str#1 'f' ,"}, {-161}},
    {"FREQ #15ABCDE\n", {"commit"}, {-168}},
    // Separators and parameter counts.
    {"*CLS 5\n", {"commit"}, {-102}},
    {"SYST:SEC:PASS;\n", {"commit"}, {-103}},
    {"SYST:SEC:PASS\n", {"commit"}, {-103}},
    {"FREQ 1,2\n", {"commit"}, {-103}},
    {"*IDN? 5\n", {"commit"}, {-102}},
    {"SYST:ERR?$\n", {"commit"}, {-102}},
    {"$SYST:ERR?\n", {"commit"}, {-101}},
    {"SYSTEMABCDEFGH:ERR?\n", {"commit"}, {-112}},
    {"*ABCDEFGHIJKLM\n", {"commit"}, {-112}},
    {"*XYZ\n", {"commit"}, {-113}},
    {"SYST:ERR?:VERS?\n", {"commit"}, {-102}},
    {"SYST:FOO 5;SYST:ERR?\n", {"commit"}, {-113, -113}},
    {"SYST:FOO 5;:SYST:ERR?\n", {"20? query", "commit"}, {-113}},
    // A header deeper than ten levels (only the self-referring LAN address
    // node allows one) is undefined.
    {"SYST:COMM:LAN:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR?\n", {"27? query", "commit"}, {}},
    {"SYST:COMM:LAN:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR?\n", {"commit"}, {-113}},
    {"SYST:COMM:LAN:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR:ADDR?\n", {"commit"}, {-113}},
};

// Each row of the table runs once in each of the two tests below.
class ParserMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ParserMessages, ResolveToTheirCommandsAndErrors) {
    // A new parser, executor and error queue for each case, so that neither a header path nor an
    // error carries over from another row.
    ParserHarness harness;
    harness.feed(GetParam().message);
    EXPECT_EQ(harness.executor.calls, GetParam().calls);
    // Reading the codes empties the queue, so they can be fetched only once per run.
    EXPECT_EQ(harness.errorCodes(), GetParam().errors);
}

TEST_P(ParserMessages, ResolveAlikeWhenFedOneByteAtATime) {
    ParserHarness harness;
    // Each byte comes in a buffer that is gone after its call, so the parser must carry half-read
    // tokens, the header path and block lengths itself. Expecting the same results as above shows
    // that where the input is cut makes no difference.
    harness.feed(GetParam().message, 1);
    EXPECT_EQ(harness.executor.calls, GetParam().calls);
    EXPECT_EQ(harness.errorCodes(), GetParam().errors);
}

// New rows in the table are picked up here without further changes. They must hold for both ways
// of feeding, so a row whose result depends on the piece size doesn't belong in it.
INSTANTIATE_TEST_SUITE_P(Messages, ParserMessages, ::testing::ValuesIn(kMessages));

}  // namespace
}  // namespace remote::testing
