// The serial router's configuration line: fields, indices for the serial
// port, the connecting reply, and numbers that do not fit.

#include <gtest/gtest.h>

#include <climits>

#include "links/serial/router_configuration.h"

namespace links {
namespace router_configuration_test {

// Each setting becomes an index, with -1 for a value that is not known: 7 and 8 data bits give 0
// and 1, while 9 gives -1 and the line is still accepted. What decides acceptance in these rows is
// the termination field: it may be empty, which reads as 0, but a line that ends before it is
// refused.
TEST(RouterConfigurationTest, FieldsAndTheirIndices) {
    struct Case {
        const char* line;
        bool accepted;
        std::int32_t dataBits, stopBits, parity, handshake;
        long termination;
        bool verbose;
    };
    for (const Case& c : {Case{"com1,9600,8,1,n,n,10,v\n", true, 1, 0, 0, 0, 10, true},
                          Case{"com1,9600,7,2,o,x,13\n", true, 0, 1, 1, 1, 13, false},
                          Case{"com1,9600,9,3,e,r,-1,v,extra,more\n", true, -1, -1, 2, 2, -1, true},
                          Case{"com1,9600,8,1,,q,,,\n", true, 1, 0, -1, -1, 0, false},
                          Case{"com1,9600,8,1,n,n\n", false, 0, 0, 0, 0, 0, false},
                          Case{"\n", false, 0, 0, 0, 0, 0, false}}) {
        const auto parsed = ParseRouterConfiguration(c.line);
        // ASSERT rather than EXPECT, because the checks below dereference the result.
        ASSERT_EQ(parsed.has_value(), c.accepted) << c.line;
        if (!parsed) continue;
        EXPECT_EQ(parsed->dataBitsIndex, c.dataBits) << c.line;
        EXPECT_EQ(parsed->stopBitsIndex, c.stopBits) << c.line;
        EXPECT_EQ(parsed->parityIndex, c.parity) << c.line;
        EXPECT_EQ(parsed->handshakeIndex, c.handshake) << c.line;
        EXPECT_EQ(parsed->termination, c.termination) << c.line;
        EXPECT_EQ(parsed->isVerbose(), c.verbose) << c.line;
    }
    // The reply repeats the fields as they were written, not their indices: bits=8, although
    // dataBitsIndex is 1.
    EXPECT_EQ(ParseRouterConfiguration("com1,9600,8,1,n,n,10,v\n")->connectingLine(),
              "connecting to com1,speed=9600,bits=8,stopbits=1,parity=n,handshake=n,termchar=10,verbose=v\r\n");
    EXPECT_FALSE(ParseRouterConfiguration("com2,1,8,1,n,n,10\n")->isFirstPort());
}

TEST(RouterConfigurationTest, NumbersSaturateInsteadOfOverflowing) {
    EXPECT_EQ(DecimalOf("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(DecimalOf("-99999999999999999999999"), LONG_MIN);
    // Leading spaces and a sign are taken, and reading stops at the first character that is no
    // digit; with no digits before it, the result is 0.
    EXPECT_EQ(DecimalOf("  -12x"), -12);
    EXPECT_EQ(DecimalOf("x12"), 0);
}

}  // namespace router_configuration_test
}  // namespace links
