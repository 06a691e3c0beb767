// Service requests from the status registers of a session, against the
// whole firmware over TCP: a request at a frequency scan's end through
// SWEeping and OPERation, armed again by *CLS, and the preset's enables
// passing on what is latched.

#include <gtest/gtest.h>

#include <string>

#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace status_requests_test {

using net::testing::TcpClient;

constexpr const char* kServiceRequest = "&SRQ\r\n";

class StatusRequestsTest : public ScpiFirmwareTest {
protected:
    // The request-service bit and the OPERation summary of the status byte.
    static int requestAndOperation(TcpClient& client) { return std::stoi(ask(client, "*STB?")) & 0xC0; }
};

// SWEeping's negative filter catches the scan's run bits falling, its
// summary rises into bit 3 of OPERation, whose positive filter and enable
// pass it to bit 7 of the status byte, enabled for service requests.
TEST_F(StatusRequestsTest, AFrequencyScansEndRequestsService) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        // A common command after a colon is no header: the request stays off.
        EXPECT_EQ(errorOf(client, "*CLS;:*SRE 128"), "-101,\"Invalid character;:*SRE 128\"\r\n");
        EXPECT_EQ(ask(client, "*SRE?"), "0\r\n");

        client.send("*CLS;:STAT:OPER:SWE:PTR 0;NTR 7;ENAB 7;:STAT:OPER:PTR 8;NTR 0;ENAB 8;*SRE 128\n");
        client.send("FREQ:MODE SWE;:FREQ:STAR 98 MHz;STOP 102 MHz;:SWE:STEP 100 kHz;DIR UP;COUN 1;DWEL 0\n");
        for (int scan = 1; scan <= 2; ++scan) {
            SCOPED_TRACE(scan);
            client.send("*CLS;:INIT\n");
            EXPECT_EQ(client.readLine(kAnswerWaitMs), kServiceRequest);
            EXPECT_EQ(requestAndOperation(client), 0xC0);
            EXPECT_EQ(ask(client, "STAT:OPER:SWE:COND?;EVEN?;:STAT:OPER:EVEN?"), "8;2;8\r\n");
        }
        EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\r\n");
    });
}

// The preset's enables used to leave every summary as it was: SWEeping's
// event, latched behind enable 0, stayed out of OPERation once the preset
// opened SWEeping, and OPERation's summary stayed in the status byte once
// the preset closed OPERation, so that its next enable requested nothing.
TEST_F(StatusRequestsTest, APresetPassesWhatIsLatchedThroughItsNewEnables) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        client.send("*CLS;:STAT:OPER:SWE:ENAB 0;:STAT:OPER:ENAB 8;*SRE 128\n");
        client.send("FREQ:MODE SWE\n");
        EXPECT_EQ(awaitAnswer(client, "STAT:OPER:SWE:COND?", "8\r\n"), "8\r\n");
        EXPECT_EQ(ask(client, "STAT:OPER:COND?"), "0\r\n");
        EXPECT_EQ(requestAndOperation(client), 0);

        client.send("STAT:PRES;:STAT:OPER:ENAB 8\n");
        EXPECT_EQ(client.readLine(kAnswerWaitMs), kServiceRequest);
        EXPECT_EQ(ask(client, "STAT:OPER:COND?"), "8\r\n");
        EXPECT_EQ(requestAndOperation(client), 0xC0);

        client.send("STAT:PRES\n");
        EXPECT_EQ(requestAndOperation(client), 0);
        client.send("STAT:OPER:ENAB 8\n");
        EXPECT_EQ(client.readLine(kAnswerWaitMs), kServiceRequest);
        EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\r\n");
    });
}

}  // namespace status_requests_test
}  // namespace programs::testing
