// Strings, block data, memory channels, files and the service access code
// against the whole firmware, over real TCP connections, in fast virtual
// time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/file_store/file_store.h"
#include "links/network/host_ip_stack.h"
#include "links/file_store/file_volume.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"
#include "receiver/startup/receiver_start.h"
#include "remote/executor/strings/service_access_code.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace scpi_blocks_test {

using net::testing::TcpClient;

// SHA-256 of "s4lt" followed by the code "12345678".
constexpr const char* kServiceCodeLine =
    "sha256:s4lt:afadc691d0345721077cab2bb5df4ac9fa1e607223531ecec054ad84a435644e";
constexpr const char* kNoError = "0,\"No error\"\r\n";

class ScpiBlocksTest : public ScpiFirmwareTest {
protected:
    ~ScpiBlocksTest() override { remote::ClearServiceAccessCode(); }

    // The run as every SCPI firmware test runs it, with what the firmware
    // wrote to its error output kept as the service log.
    void runWithClient(const std::function<void()>& client) {
        ::testing::internal::CaptureStderr();
        ScpiFirmwareTest::runWithClient(client);
        serviceLog = ::testing::internal::GetCapturedStderr();
    }

    void connect(TcpClient& client) { ASSERT_TRUE(firmware.connectScpi(client)); }
    // The first error of the queue after the message has run, without the
    // unit's text the queue adds to it: "-151,\"Invalid string data\"". A
    // query that failed leaves an empty response line, which is skipped.
    static std::string errorAfter(TcpClient& client, const std::string& message) {
        // The query goes out in the same write: a refused block ends only
        // its own message.
        client.send(message + "\nSYST:ERR?\n");
        std::string line = client.readLine(kAnswerWaitMs);
        while (line == "\r\n") line = client.readLine(kAnswerWaitMs);
        const std::size_t detail = line.find(';');
        return detail == std::string::npos ? line : line.substr(0, detail) + "\"\r\n";
    }

    std::string serviceLog;
};


TEST_F(ScpiBlocksTest, AFileSentAsABlockComesBackByteForByteAndCanBeDeleted) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>(i * 7 % 256);  // line feeds and zeros among them
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "MMEM:DATA 'a.bin',#41000" + content), kNoError);
        client.send("MMEM:DATA? 'a.bin'\n");
        EXPECT_EQ(client.readBytes(6 + 1000 + 2, kAnswerWaitMs), "#41000" + content + "\r\n");
        bool stored = false;
        firmware.inFirmware([&] { stored = links::TheFileStore().Open("a.bin") != nullptr; });
        EXPECT_TRUE(stored);
        EXPECT_EQ(errorAfter(client, "MMEM:DATA 'a.bin',#14abcd"), "-257,\"File name error\"\r\n");
        // A query behind the refused block, in its message, answers nothing,
        // not even an empty line: the next line is the next message's.
        client.send("MMEM:DATA 'a.bin',#14abcd;:SYST:ERR?\nSYST:ERR?\n");
        EXPECT_EQ(client.readLine(kAnswerWaitMs).substr(0, 5), "-257,");
        EXPECT_EQ(errorAfter(client, "MMEM:DEL 'a.bin'"), kNoError);
        EXPECT_EQ(errorAfter(client, "MMEM:DATA? 'a.bin'"), "-256,\"File name not found\"\r\n");
        EXPECT_EQ(errorAfter(client, "MMEM:DEL 'a.bin'"), "-256,\"File name not found\"\r\n");
        // The busy mark of the transfers is gone again.
        EXPECT_EQ(errorAfter(client, "MMEM:DATA 'b.bin',#14abcd"), kNoError);
    });
}

// Names come from the network: none may leave the directory or overflow
// its 56-byte name field.
TEST_F(ScpiBlocksTest, FileNamesThatCouldLeaveTheDirectoryAreRefused) {
    const std::vector<std::string> names = {"../up", "dir/file", "dir\\\\file", std::string(56, 'n'), "bell\a"};
    runWithClient([&] {
        TcpClient client;
        connect(client);
        for (const std::string& name : names) {
            EXPECT_EQ(errorAfter(client, "MMEM:DATA '" + name + "',#14abcd"), "-257,\"File name error\"\r\n")
                << name;
        }
        EXPECT_EQ(ask(client, "MMEM:DATA '" + std::string(55, 'n') + "',#14abcd;:SYST:ERR?"), kNoError);
    });
}

TEST_F(ScpiBlocksTest, StringsThatAreNotWhatTheCommandTakesAreRefused) {
    const struct {
        std::string command;
        std::string error;
    } cases[] = {
        {"SYST:KLOC:LAB '" + std::string(35, 'L') + "'", "-151,\"Invalid string data\""},
        {"SYST:KLOC:LAB '" + std::string(34, 'L') + "'", "0,\"No error\""},
        {"DISP:ENAB:LAB '" + std::string(25, 'L') + "'", "-151,\"Invalid string data\""},
        {"SYST:COMM:LAN:ADDR '10.0.0'", "-108,\"Parameter not allowed\""},
        {"SYST:COMM:LAN:ADDR '10.0.0.256'", "-108,\"Parameter not allowed\""},
        {"SYST:COMM:LAN:ADDR '10.0.0.7.1'", "-108,\"Parameter not allowed\""},
        {"SYST:COMM:LAN:ADDR '0x0a.0.0.7'", "-108,\"Parameter not allowed\""},
        {"SYST:COMM:LAN:ADDR '255.255.255.255'", "-108,\"Parameter not allowed\""},
        {"SYST:COMM:LAN:ADDR ''", "-108,\"Parameter not allowed\""},
        {"SENS:FUNC 'NOPE'", "-108,\"Parameter not allowed\""},
        {"SWE:CONT 'stop:now'", "-108,\"Parameter not allowed\""},
        {"MEM:CLE MEM1000", "-141,\"Invalid character data\""},
        {"MEM:CLE RX", "-108,\"Parameter not allowed\""},
        {"SYST:KLOC:LAB 'ok'", "0,\"No error\""},
    };
    runWithClient([&] {
        TcpClient client;
        connect(client);
        for (const auto& c : cases) {
            EXPECT_EQ(errorAfter(client, c.command), c.error + "\r\n") << c.command;
            client.send("*CLS\n");
        }
    });
}

// The LAN settings reach the IP stack as its interface control requests
// and route message: the stack's record shows them.
TEST_F(ScpiBlocksTest, LanSettingsReachTheIpStack) {
    std::vector<std::string> requests;
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "SYST:COMM:LAN:ADDR '10.1.2.3'"), kNoError);
        EXPECT_EQ(errorAfter(client, "SYST:COMM:LAN:SMAS '255.255.0.0'"), kNoError);
        EXPECT_EQ(errorAfter(client, "SYST:COMM:LAN:DGAT '10.1.2.1'"), kNoError);
        firmware.inFirmware([&] { requests = links::TheIpStack().Requests(); });
    });
    EXPECT_NE(std::find(requests.begin(), requests.end(), "address le0 10.1.2.3"), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "mask le0 255.255.0.0"), requests.end());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "route via 10.1.2.1"), requests.end());
}

TEST_F(ScpiBlocksTest, AMemoryChannelRoundTripsAsTextAndAsABlock) {
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "MEM:CONT MEM7,98500000,10,FM,15000,(@1),0,0,1,0,1"), kNoError);
        const std::string text = ask(client, "MEM:CONT? MEM7");
        EXPECT_EQ(text, "98500000,10,FM,15000,#14(@1),0,0,1,0,1\r\n");
        client.send("FORM:MEM PACK;:MEM:CONT? MEM7\n");
        const std::string block = client.readBytes(4 + 16 + 2, kAnswerWaitMs);
        ASSERT_EQ(block.substr(0, 4), "#216");
        EXPECT_EQ(byteorder::load_be32(reinterpret_cast<const std::uint8_t*>(block.data() + 4)), 98500000u);
        EXPECT_EQ(errorAfter(client, "MEM:CONT MEM8," + block.substr(0, 20)), kNoError);
        EXPECT_EQ(ask(client, "FORM:MEM ASC;:MEM:CONT? MEM8"), text);
        EXPECT_EQ(errorAfter(client, "MEM:CONT? MEM9").substr(0, 2), "1,");
        EXPECT_EQ(errorAfter(client, "MEM:CONT MEM7,98500000,10,FM,15000,(@1)"), "-109,\"Missing parameter\"\r\n");
    });
}

TEST_F(ScpiBlocksTest, SuppressedRangesArriveAsBlocksInEitherByteOrder) {
    runWithClient([&] {
        TcpClient client;
        connect(client);
        std::string normal(8, '\0');
        byteorder::store_be32(reinterpret_cast<std::uint8_t*>(normal.data()), 100000000);
        byteorder::store_be32(reinterpret_cast<std::uint8_t*>(normal.data() + 4), 200000000);
        EXPECT_EQ(errorAfter(client, "TRAC SSTART,#18" + normal), kNoError);
        std::string swapped(4, '\0');
        byteorder::store_le32(reinterpret_cast<std::uint8_t*>(swapped.data()), 150000000);
        EXPECT_EQ(errorAfter(client, "FORM:BORD SWAP;:TRAC SSTOP,#14" + swapped + ";:FORM:BORD NORM"), kNoError);
        EXPECT_EQ(errorAfter(client, "TRAC SSTART,#17abcdefg"), "-161,\"Invalid block data\"\r\n");
        std::array<std::uint32_t, 3> table{};
        firmware.inFirmware([&] {
            receiver::StatusRecord status{};
            table = {receiver::TheDevice().GetSuppressStart(0, &status),
                     receiver::TheDevice().GetSuppressStart(1, &status),
                     receiver::TheDevice().GetSuppressStop(0, &status)};
        });
        EXPECT_EQ(table, (std::array<std::uint32_t, 3>{100000000, 200000000, 150000000}));
    });
}

// The service access code is counted in the receiver object's process as
// each code is applied: codes in one message, or from two sessions, share
// the three attempts.
TEST_F(ScpiBlocksTest, SeveralCodesInOneMessageShareTheThreeAttempts) {
    ASSERT_TRUE(remote::SetServiceAccessCodeLine(kServiceCodeLine));
    runWithClient([&] {
        TcpClient client;
        connect(client);
        client.send("SYST:SEC:PASS '1';PASS '2';PASS '3';PASS '12345678'\n");
        EXPECT_EQ(ask(client, "SYST:ERR?"), kNoError);
        EXPECT_EQ(errorAfter(client, "DIAG:EEPR? 0,0,9000").substr(0, 4), "-113");
        std::int16_t attempts = -1;
        bool unlocked = true;
        firmware.inFirmware([&] {
            attempts = receiver::TheDevice().GetServiceAttempts();
            unlocked = receiver::TheDevice().IsServiceAccessUnlocked();
        });
        EXPECT_EQ(attempts, 0);
        EXPECT_FALSE(unlocked);
    });
}

TEST_F(ScpiBlocksTest, TwoSessionsShareTheAttemptsAndARightCodeOpensOnlyItsOwnSession) {
    ASSERT_TRUE(remote::SetServiceAccessCodeLine(kServiceCodeLine));
    runWithClient([&] {
        TcpClient first;
        TcpClient second;
        connect(first);
        connect(second);
        EXPECT_EQ(errorAfter(first, "SYST:SEC:PASS '0'"), kNoError);
        EXPECT_EQ(errorAfter(second, "SYST:SEC:PASS '12345678'"), kNoError);
        EXPECT_EQ(errorAfter(second, "DIAG:EEPR? 0,0,9000").substr(0, 4), "-222") << "a service command, out of range";
        EXPECT_EQ(errorAfter(first, "DIAG:EEPR? 0,0,9000").substr(0, 4), "-113");
        EXPECT_EQ(errorAfter(first, "SYST:SEC:PASS '1'"), kNoError);
        EXPECT_EQ(errorAfter(first, "SYST:SEC:PASS '2'"), kNoError);
        EXPECT_EQ(errorAfter(first, "SYST:SEC:PASS '12345678'"), kNoError);
        EXPECT_EQ(errorAfter(first, "DIAG:EEPR? 0,0,9000").substr(0, 4), "-113") << "no attempt was left";
    });
}

// A memory that answers comes as a block of the length asked for; one that
// does not answer (no module at device 0) brings no block, only the
// message's CR LF and -200: its block header used to go out before the
// read failed, promising bytes that never came, so that a client read the
// next answers as the block's.
TEST_F(ScpiBlocksTest, TheServiceMemoryQueryAnswersABlockOnlyForAMemoryThatAnswers) {
    ASSERT_TRUE(remote::SetServiceAccessCodeLine(kServiceCodeLine));
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "SYST:SEC:PASS '12345678'"), kNoError);
        client.send("DIAG:EEPR? #HC0,0,8\n");
        EXPECT_EQ(client.readBytes(3, kAnswerWaitMs), "#18");
        EXPECT_EQ(client.readBytes(8, kAnswerWaitMs).size(), 8u);
        EXPECT_EQ(client.readLine(kAnswerWaitMs), "\r\n");
        EXPECT_EQ(ask(client, "DIAG:EEPR? 0,0,8;:SYST:ERR?"), "-200,\"Execution error;DIAG:EEPR? 0,0,8\"\r\n");
        EXPECT_EQ(ask(client, "DIAG:EEPR? 0,0,8"), "\r\n");
        EXPECT_EQ(ask(client, "SYST:ERR?"), "-200,\"Execution error;DIAG:EEPR? 0,0,8\"\r\n");
        EXPECT_EQ(ask(client, "SYST:ERR?"), kNoError);
    });
}

TEST_F(ScpiBlocksTest, WithoutAConfiguredCodeTheServiceSetStaysShutAndNoAttemptIsUsed) {
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "SYST:SEC:PASS '12345678'"), kNoError);
        EXPECT_EQ(errorAfter(client, "DIAG:EEPR? 0,0,9000").substr(0, 4), "-113");
        std::int16_t attempts = -1;
        firmware.inFirmware([&] { attempts = receiver::TheDevice().GetServiceAttempts(); });
        EXPECT_EQ(attempts, 3);
    });
}

// The range commands leave their range and command in the receiver
// object, which carries them out.
TEST_F(ScpiBlocksTest, MemoryRangeCommandsGiveTheReceiverTheirRangeAndCommand) {
    const struct {
        const char* command;
        std::int16_t from;
        std::int16_t to;
        std::int32_t memoryCommand;
    } cases[] = {
        {"MEM:CLE MEM5", 5, 5, 3},       {"MEM:CLE MEM5,3", 5, 7, 3}, {"MEM:CLE MEM6,MAX", 6, 999, 3},
        {"MEM:COPY MEM1,MEM2", 1, 2, 5}, {"MEM:EXCH MEM3,MEM4", 3, 4, 2},
    };
    runWithClient([&] {
        TcpClient client;
        connect(client);
        for (const auto& c : cases) {
            EXPECT_EQ(errorAfter(client, c.command), kNoError) << c.command;
            std::int16_t from = -9;
            std::int16_t to = -9;
            std::int32_t memoryCommand = -9;
            firmware.inFirmware([&] {
                from = receiver::TheDevice().GetMemoryRangeFrom();
                to = receiver::TheDevice().GetMemoryRangeTo();
                memoryCommand = receiver::TheDevice().GetMemoryCommand();
            });
            EXPECT_EQ(from, c.from) << c.command;
            EXPECT_EQ(to, c.to) << c.command;
            EXPECT_EQ(memoryCommand, c.memoryCommand) << c.command;
        }
    });
}

TEST_F(ScpiBlocksTest, MemoryCommandsRefuseDesignationsTheyCannotUse) {
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"MEM:CLE NEXT", "-108,\"Parameter not allowed\""},
        {"MEM:COPY MEM1", "-103,\"Invalid separator\""},
        {"MEM:COPY MEM1,NEXT", "-108,\"Parameter not allowed\""},
        {"MEM:EXCH NEXT,MEM1", "-108,\"Parameter not allowed\""},
        {"MEM:SORT RX,MAX", "-108,\"Parameter not allowed\""},
        {"MEM:SORT NEXT,MAX", "-108,\"Parameter not allowed\""},
        {"MEM:SORT MEM1,MAX", "0,\"No error\""},
        {"MEM:SORT CURR,5", "0,\"No error\""},
        {"MEM:CONT:MPAR RX,ON", "-141,\"Invalid character data\""},
    };
    runWithClient([&] {
        TcpClient client;
        connect(client);
        for (const auto& c : cases) {
            EXPECT_EQ(errorAfter(client, c.command), std::string(c.error) + "\r\n") << c.command;
            client.send("*CLS\n");
        }
    });
}

TEST_F(ScpiBlocksTest, AnAntennaPathIsNamedFoundAndDeleted) {
    runWithClient([&] {
        TcpClient client;
        connect(client);
        EXPECT_EQ(errorAfter(client, "ROUT:PATH 'roof',(@3)"), kNoError);
        EXPECT_EQ(ask(client, "ROUT:PATH? 'ROOF'"), "#14(@3)\r\n");
        EXPECT_EQ(errorAfter(client, "ROUT:PATH 'roof',(@4)"), "-293,\"Referenced name already exists\"\r\n");
        EXPECT_EQ(errorAfter(client, "ROUT:PATH 'mast',(@4,5)"), "-221,\"Settings conflict\"\r\n");
        EXPECT_EQ(errorAfter(client, "ROUT:PATH '" + std::string(14, 'n') + "',(@4)"),
                  "-151,\"Invalid string data\"\r\n");
        EXPECT_EQ(errorAfter(client, "ROUT:PATH:DEL roof"), kNoError);
        EXPECT_EQ(errorAfter(client, "ROUT:PATH? 'roof'"), "-200,\"Execution error\"\r\n");
        EXPECT_EQ(errorAfter(client, "ROUT:PATH:DEL roof"), "-200,\"Execution error\"\r\n");
    });
}

// The service set's volume load replaces the writable volume by the image
// sent; the busy byte stays the running volume's, so that an image saved
// during a transfer leaves no volume busy for good.
TEST_F(ScpiBlocksTest, TheVolumeLoadReplacesTheWritableVolumeAndKeepsItUsable) {
    std::vector<std::uint8_t> image(links::kDataOffset + 5);
    {
        links::CFileVolume volume;
        volume.Mount(image.data(), static_cast<std::uint32_t>(image.size()), false, false);
        ASSERT_EQ(volume.Create("v.bin", reinterpret_cast<const std::uint8_t*>("hello"), 5),
                  links::CreateResult::created);
        volume.SetBusy(true);
    }
    const std::string block(image.begin(), image.end());
    ASSERT_TRUE(remote::SetServiceAccessCodeLine(kServiceCodeLine));
    runWithClient([&] {
        TcpClient service;
        TcpClient client;
        connect(service);
        connect(client);
        EXPECT_EQ(errorAfter(client, "MMEM:DATA 'old.bin',#14abcd"), kNoError);
        service.send("SYST:SEC:PASS '12345678'\n");
        EXPECT_EQ(errorAfter(service, "DIAG:VFSL #" + std::to_string(std::to_string(block.size()).size()) +
                                          std::to_string(block.size()) + block),
                  kNoError);
        client.send("MMEM:DATA? 'v.bin'\n");
        EXPECT_EQ(client.readBytes(3 + 5 + 2, kAnswerWaitMs), "#15hello\r\n");
        EXPECT_EQ(errorAfter(client, "MMEM:DATA? 'old.bin'"), "-256,\"File name not found\"\r\n");
        EXPECT_EQ(errorAfter(client, "MMEM:DATA 'new.bin',#14abcd"), kNoError);
    });
}

}  // namespace scpi_blocks_test
}  // namespace programs::testing
