// The MEMory commands over SCPI change the receiver: a copy or an exchange
// with RX moves settings between the receiver and a memory entry, an
// exchange with an empty entry changes nothing, and a cleared entry holds
// no channel any more.

#include <string>

#include "kernel/core/error_store.h"
#include "tests/kernel/error_store_reading.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

const std::string kNoError = "0,\"No error\"\r\n";
// An empty entry applied to the receiver is reported to the session that
// asked for it.
const std::string kMemoryEmpty = "-221,\"Settings conflict;Memory empty\"\r\n";

using MemoryCommandsScpiTest = ScpiFirmwareTest;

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

        EXPECT_EQ(errorOf(client, "MEM:EXCH RX,MEM7"), kMemoryEmpty);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n") << "an empty entry changes nothing";
        EXPECT_EQ(ask(client, "MEM:CONT? MEM7;:SYST:ERR?").substr(0, 2), "1,") << "and stays empty";

        EXPECT_EQ(errorOf(client, "MEM:CLE MEM5"), kNoError);
        EXPECT_EQ(ask(client, "MEM:CONT? MEM5;:SYST:ERR?").substr(0, 2), "1,");
        EXPECT_EQ(errorOf(client, "MEM:COPY MEM5,RX"), kMemoryEmpty);
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n");
    });
}

// With the receiver at both ends nothing is to be done: no entry is read,
// so nothing is reported, neither to the session nor to the error store.
TEST_F(MemoryCommandsScpiTest, TheReceiverExchangedWithOrCopiedToItselfStaysAsItIs) {
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        std::size_t stored = 0;
        firmware.inFirmware([&] { stored = kernel::testing::ErrorStoreReading::storedEntries().size(); });
        EXPECT_EQ(errorOf(client, "FREQ 145.5 MHZ;:MEM:EXCH RX,RX"), kNoError);
        EXPECT_EQ(errorOf(client, "MEM:COPY RX,RX"), kNoError);
        EXPECT_EQ(ask(client, "FREQ?"), "145500000\r\n");
        firmware.inFirmware([&] { EXPECT_EQ(kernel::testing::ErrorStoreReading::storedEntries().size(), stored); });
    });
}

}  // namespace
}  // namespace programs::testing
