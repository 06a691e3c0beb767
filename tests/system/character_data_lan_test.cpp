// Character data over TCP against the whole firmware: keyword settings
// reach the receiver, limit and trace queries answer their exact texts,
// a refused keyword refuses its whole message, and the diagnostic
// listings show the simulated modules' test points.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "receiver/device/device.h"
#include "receiver/device_only/test_point_list.h"
#include "receiver/startup/receiver_start.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

class CharacterDataLanTest : public ScpiFirmwareTest {};

receiver::CDevice& device() { return receiver::TheDevice(); }

TEST_F(CharacterDataLanTest, KeywordSettingsReachTheReceiverAndLimitQueriesAnswerExactly) {
    struct Setting {
        const char* message;
        std::int32_t (*value)();
        std::int32_t expected;
    };
    const std::vector<Setting> settings = {
        // USB takes no bandwidth above 9 kHz.
        {"BAND 2400", [] { return device().GetBandwidth(); }, 2400},
        {"DEM USB", [] { return device().GetDemodulation(); }, 4},
        {"DET FAST", [] { return device().GetDetector(); }, 2},
        {"OUTP:SQU:CONT MEM", [] { return device().GetSquelchControl(); }, 1},
        {"SWE:COUN INF", [] { return device().GetFscanCount(nullptr); }, 1001},
        {"SWE:COUN MAX", [] { return device().GetFscanCount(nullptr); }, 1000},
        {"DISP:BRIG:DWEL MIN", [] { return device().GetIlluminationOffTime(); }, 1},
        {"OUTP:BYTA 1", [] { return device().GetAuxByte(); }, 1},
        {"OUTP:BITA3 ON", [] { return device().GetAuxByte(); }, 5},
        {"FREQ 100 MHZ;:FREQ:STEP 25 KHZ;:FREQ UP;:FREQ UP",
         [] { return static_cast<std::int32_t>(device().GetFrequency()); }, 100'050'000},
    };
    struct Query {
        const char* query;
        const char* answer;
    };
    const std::vector<Query> queries = {
        {"FREQ? MAX", "3000000000\r\n"},
        {"SWE:COUN? MAX", "1000\r\n"},
        {"SWE:DWEL? MAX", "10.0\r\n"},
        {"SYST:AUD:BAL? MIN", "-0.50\r\n"},
        {"SYST:AUD:VOL? MAX", "1.0\r\n"},
        {"DISP:BRIG:DWEL? MAX", "9.9E37\r\n"},
        {"ROUT:CLOS:STAT? MAX", "#15(@99)\r\n"},
        {"TRAC:FEED? ITRACE", "\"FREQ\"\r\n"},
        {"TRAC:FEED:CONT MTRACE,ALW;:TRAC:FEED:CONT? MTRACE", "ALW\r\n"},
        {"TRAC:LIM MTRACE,MIN;:TRAC:LIM? MTRACE,MAX", "100\r\n"},
        {"TRAC:LIM? MTRACE", "0\r\n"},
        {"TRAC:POIN? ITRACE,MAX", "2048\r\n"},
        {"TRAC:POIN? IFPAN", "0\r\n"},
        {"TRAC:POIN? SSTART", "100\r\n"},
        {"TRAC:UDP? MAX", "3\r\n"},
        {"TRAC:UDP? 0", "DEF\r\n"},
        {"FREQ? MIN;:SWE:COUN? MAX", "10000;1000\r\n"},
    };
    std::vector<std::string> errors;
    std::vector<std::int32_t> values;
    std::vector<std::string> answers;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (const Setting& setting : settings) {
            errors.push_back(errorOf(client, setting.message));
            firmware.inFirmware([&] { values.push_back(setting.value()); });
        }
        for (const Query& query : queries) answers.push_back(ask(client, query.query));
    });
    ASSERT_EQ(values.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(errors[i], "0,\"No error\"\r\n") << settings[i].message;
        EXPECT_EQ(values[i], settings[i].expected) << settings[i].message;
    }
    ASSERT_EQ(answers.size(), queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(answers[i], queries[i].answer) << queries[i].query;
}

TEST_F(CharacterDataLanTest, ARefusedKeywordRefusesItsWholeMessageAndIsReportedOnce) {
    struct Case {
        const char* message;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"FREQ 90 MHZ;:OUTP:SQU:CONT JOB;:DEM AM", "-141,\"Invalid character data;:OUTP:SQU:CONT JOB\"\r\n"},
        {"FREQ 90 MHZ;:SYST:AUD:VOL UP;:DEM AM", "-141,\"Invalid character data;:SYST:AUD:VOL UP\"\r\n"},
        {"FREQ 90 MHZ;:DEM AM;:OUTP:BITA9 ON", "-114,\"Header suffix out of range;:OUTP:BITA9 ON\"\r\n"},
    };
    std::vector<std::string> errors;
    std::vector<std::string> after;
    std::vector<std::uint32_t> frequencies;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (const Case& c : cases) {
            ASSERT_EQ(errorOf(client, "FREQ 80 MHZ;:DEM FM"), "0,\"No error\"\r\n");
            errors.push_back(errorOf(client, c.message));
            after.push_back(ask(client, "SYST:ERR?"));
            firmware.inFirmware([&] { frequencies.push_back(device().GetFrequency()); });
        }
    });
    ASSERT_EQ(errors.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(errors[i], cases[i].error) << cases[i].message;
        EXPECT_EQ(after[i], "0,\"No error\"\r\n") << cases[i].message;
        EXPECT_EQ(frequencies[i], 80'000'000u) << cases[i].message;
    }
}

TEST_F(CharacterDataLanTest, SuppressTablesReadBackAsTextAndAsBlocks) {
    std::string text;
    std::string block;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        client.send("TRAC SSTART,10 MHZ,20 MHZ;:TRAC? SSTART\n");
        text = client.readLine(kAnswerWaitMs);
        client.send("FORM PACK;:TRAC? SSTART\n");
        block = client.readBytes(5 + 400 + 2, kAnswerWaitMs);
    });
    EXPECT_TRUE(text.starts_with("10000000,20000000,0,")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 99);
    ASSERT_EQ(block.size(), 407u);
    EXPECT_EQ(block.substr(0, 5), "#3400");
    EXPECT_EQ(block.substr(5, 8), std::string("\x00\x98\x96\x80\x01\x31\x2D\x00", 8));
    EXPECT_EQ(block.substr(405), "\r\n");
}

// The listings against what the fitted modules' test points hold.
TEST_F(CharacterDataLanTest, DiagnosticListingsShowTheSimulatedModulesTestPoints) {
    std::uint32_t points = 0;
    std::uint32_t modules = 0;
    std::uint32_t firstModule = 0;
    std::string listing;
    std::string states;
    std::string packed;
    std::string testPoint;
    std::string tooFar;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] {
            receiver::TestPointInfo list{};
            for (std::uint32_t m = 20; m-- > 0;) {
                receiver::CollectTestPoints(list, m);
                points += list.count;
                if (list.count > 0) {
                    ++modules;
                    firstModule = m;
                }
            }
        });
        ASSERT_GT(points, 0u);
        client.send("DIAG:MON? ALL\n");
        listing = client.readUntil("\r\n\r\n", kAnswerWaitMs);
        states = ask(client, "DIAG:MOD:STAT? ALL");
        client.send("FORM:DIAG:MON PACK;:DIAG:MON? ALL\n");
        const std::string header = client.readBytes(2, kAnswerWaitMs);
        const std::string length = client.readBytes(static_cast<std::size_t>(header[1] - '0'), kAnswerWaitMs);
        packed = header + length + client.readBytes(std::stoul(length) + 2, kAnswerWaitMs);
        const char* names[] = {"", "", "Z1", "", "", "", "SU", "", "S1", "S2", "P1", "", "DC", "", "", "V1"};
        const std::string first = firstModule < std::size(names) ? names[firstModule] : "";
        testPoint = ask(client, "DIAG:TPO1? " + first);
        client.send("DIAG:TPO23? " + first + "\n");
        tooFar = client.readLine(kAnswerWaitMs);  // the empty response of the failed query
        tooFar += ask(client, "SYST:ERR?");
    });
    EXPECT_EQ(static_cast<std::uint32_t>(std::count(listing.begin(), listing.end(), '\n')), points + 1) << listing;
    EXPECT_NE(listing.find('\t'), std::string::npos);
    EXPECT_EQ(static_cast<std::uint32_t>(std::count(states.begin(), states.end(), ',')), 2 * modules - 1) << states;
    const std::string expectedHeader = std::to_string(points * 22);
    EXPECT_EQ(packed.substr(0, 2 + expectedHeader.size()),
              "#" + std::to_string(expectedHeader.size()) + expectedHeader);
    EXPECT_EQ(packed.size(), 2 + expectedHeader.size() + points * 22 + 2);
    EXPECT_FALSE(testPoint.empty());
    EXPECT_TRUE(tooFar.starts_with("\r\n-114,\"Header suffix out of range")) << tooFar;
}

}  // namespace
}  // namespace programs::testing
