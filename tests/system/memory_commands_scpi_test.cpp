// The MEMory commands over SCPI change the receiver: a copy or an exchange
// with RX moves settings between the receiver and a memory entry, an
// exchange with an empty entry changes nothing, and a cleared entry holds
// no channel any more.

#include <string>

#include "tests/platform/net/tcp_client.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

const std::string kNoError = "0,\"No error\"\r\n";

using MemoryCommandsScpiTest = ScpiFirmwareTest;

const std::string kMemoryEmpty = "-221,\"Settings conflict;Memory empty\"\r\n";

TEST_F(MemoryCommandsScpiTest, CopyExchangeAndClearMoveSettingsBetweenTheReceiverAndTheMemory) {
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        EXPECT_EQ(errorOf(client, "FREQ 100 MHZ;:MEM:COPY RX,MEM5"), kNoError);
        EXPECT_EQ(ask(client, "MEM:CONT? MEM5").substr(0, 10), "100000000,");
        EXPECT_EQ(errorOf(client, "FREQ 200 MHZ;:MEM:COPY MEM5,RX"), kNoError);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n");

        EXPECT_EQ(errorOf(client, "FREQ 300 MHZ;:MEM:EXCH RX,MEM5"), kNoError);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n");
        EXPECT_EQ(ask(client, "MEM:CONT? MEM5").substr(0, 10), "300000000,");

        // The receiver's report of the empty entry reaches the session's
        // error queue.
        EXPECT_EQ(errorOf(client, "MEM:EXCH RX,MEM7"), kMemoryEmpty);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n") << "an empty entry changes nothing";
        EXPECT_EQ(ask(client, "MEM:CONT? MEM7;:SYST:ERR?").substr(0, 2), "1,") << "and stays empty";

        EXPECT_EQ(errorOf(client, "MEM:CLE MEM5"), kNoError);
        EXPECT_EQ(ask(client, "MEM:CONT? MEM5;:SYST:ERR?").substr(0, 2), "1,");
        EXPECT_EQ(errorOf(client, "MEM:COPY MEM5,RX"), kMemoryEmpty);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n");
    });
}

}  // namespace
}  // namespace programs::testing
