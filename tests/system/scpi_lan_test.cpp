// SCPI over TCP against the whole firmware: real TCP clients on the host
// drive the receiver's settings, read its answers byte for byte, open more
// sessions than it takes, leave in the middle of a message, feed it
// garbage, and talk to it through PyVISA.

#include <gtest/gtest.h>

#include <dirent.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "links/serial/serial_router.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/net/host_binding.h"
#include "paramdb/store/userbase.h"
#include "platform/net/sockets.h"
#include "platform/ose/ose_host.h"
#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"
#include "receiver/startup/receiver_start.h"
#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace scpi_lan_test {

using net::testing::TcpClient;

class ScpiLanTest : public ScpiFirmwareTest {};

// What the firmware holds for its sessions, looked at from inside.
struct SessionState {
    int sessions;
    int sockets;
    // Buffers owned by the processes of active objects, sessions' among
    // them; the receiver's own process takes measurement messages in and
    // out all the time.
    std::size_t buffersOfActiveObjects;

    bool operator==(const SessionState&) const = default;
};

SessionState sessionStateNow() {
    const receiver::ListenerTable& table = receiver::GetListenerTable();
    int sessions = 0;
    for (std::size_t slot = 1; slot < receiver::kListenerSlots; ++slot) sessions += table.slots[slot] != nullptr;
    const std::string owned = ose::host::buffer_leak_report();
    std::size_t buffers = 0;
    for (std::size_t at = owned.find("owned by Generic"); at != std::string::npos; at = owned.find("owned by Generic", at + 1)) {
        ++buffers;
    }
    return {sessions, net::open_socket_count(), buffers};
}

int openHostDescriptors() {
    int count = 0;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (::readdir(directory) != nullptr) ++count;
        ::closedir(directory);
    }
    return count;
}

// Waits until fewer connections than the listen backlog of ten wait to be
// accepted on the host port, as the host's table of TCP sockets shows in a
// listening socket's receive queue; test_support::kPatience at most.
void awaitRoomInTheBacklog(std::uint16_t port) {
    char local[16];
    std::snprintf(local, sizeof local, ":%04X ", port);
    test_support::eventually(
        [&] {
            std::ifstream table("/proc/net/tcp");
            int waiting = 0;
            for (std::string line; std::getline(table, line);) {
                std::istringstream fields(line);
                std::string slot, address, remote, state, queues;
                fields >> slot >> address >> remote >> state >> queues;
                if ((address + " ").find(local) != std::string::npos && state == "0A") {
                    waiting = std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
                }
            }
            return waiting < 9;
        },
        std::chrono::milliseconds(5));
}

// Each setting is queried back, or refused with the error it deserves,
// which the error queue then holds.
TEST_F(ScpiLanTest, NumericSettingsTakeUnitsAndLimitsAndRefuseWhatIsOutOfRange) {
    struct Case {
        const char* message;
        const char* answer;
    };
    const std::vector<Case> settings = {
        {"FREQ 100 MHz;FREQ?", "100000000\r\n"},
        {"FREQ 1.5E8;FREQ?", "150000000\r\n"},
        {"FREQ 98.5 MHZ;FREQ?", "98500000\r\n"},
        {"FREQ MIN;FREQ?", "10000\r\n"},
        {"FREQ MAX;FREQ?", "3000000000\r\n"},
        {"BWID 15 kHz;BWID?", "15000\r\n"},
        {"OUTP:SQU:THR 10.5;THR?", "10\r\n"},
        {"GCON 50;GCON?", "50\r\n"},
        {"*SRE 64;*SRE?", "0\r\n"},
    };
    const std::vector<Case> refusals = {
        {"FREQ 5 GHZ", "-222,\"Data out of range;FREQ 5 GHZ\"\r\n"},
        {"FREQ -1", "-222,\"Data out of range;FREQ -1\"\r\n"},
        {"SYST:COMM:LAN:PORT 70555", "-222,\"Data out of range;Value too high\"\r\n"},
        {"SYST:BEEP:VOL 1.01", "-222,\"Data out of range;Value too high\"\r\n"},
        {"SYST:COMM:SER:BAUD 9601", "-222,\"Data out of range;SYST:COMM:SER:BAUD 9601\"\r\n"},
        {"SWE:DWEL 99E36", "-222,\"Data out of range;SWE:DWEL 99E36\"\r\n"},
        {"*ESE 65536", "-222,\"Data out of range;*ESE 65536\"\r\n"},
        {"OUTP2:SQU 1", "-114,\"Header suffix out of range;OUTP2:SQU 1\"\r\n"},
        {"SYST:COMM:SER:BYT ON", "-221,\"Settings conflict;SYST:COMM:SER:BYT ON\"\r\n"},
        {"MEAS:TIME 1.4 MS", "0,\"No error\"\r\n"},
    };
    std::vector<std::string> answers;
    std::vector<std::string> errors;
    std::int32_t lanPort = 0;
    std::int32_t measureTime = 0;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (const Case& setting : settings) answers.push_back(ask(client, setting.message));
        for (const Case& refusal : refusals) errors.push_back(errorOf(client, refusal.message));
        firmware.inFirmware([&] {
            lanPort = receiver::TheDevice().GetLanPort();
            measureTime = receiver::TheDevice().GetMeasureTime();
        });
    });
    ASSERT_EQ(answers.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(answers[i], settings[i].answer) << settings[i].message;
    ASSERT_EQ(errors.size(), refusals.size());
    for (std::size_t i = 0; i < refusals.size(); ++i) EXPECT_EQ(errors[i], refusals[i].answer) << refusals[i].message;
    EXPECT_EQ(lanPort, 5555) << "70555 must not reach the port as its low 16 bits, 5019";
    EXPECT_NE(measureTime, 0);
}

// Settings that are scaled, coded or rounded on their way: what reaches
// the receiver object, read back there.
TEST_F(ScpiLanTest, NumericSettingsReachTheReceiverScaledAndCoded) {
    using Getter = std::int32_t (*)();
    struct Case {
        const char* message;
        Getter value;
        std::int32_t expected;
    };
    static const auto device = []() -> receiver::CDevice& { return receiver::TheDevice(); };
    static const auto suppressStart = [](std::int16_t index) {
        return static_cast<std::int32_t>(device().GetSuppressStart(index, nullptr));
    };
    const std::vector<Case> cases = {
        {"SYST:AUD:VOL 0.5", [] { return device().GetAudioVolume(); }, 50},
        {"SYST:BEEP:VOL 0.5", [] { return device().GetBeeper(); }, 1},
        {"SYST:BEEP:VOL 0.51", [] { return device().GetBeeper(); }, 2},
        {"SYST:COMM:SER:BAUD 9600", [] { return device().GetSerialBaud(); }, 6},
        {"DISP:BRIG 0.5", [] { return device().GetIllumination(); }, 3},
        {"DISP:BRIG:DWEL 9.9E37", [] { return device().GetIlluminationOffTime(); }, 0},
        {"DISP:BRIG:DWEL 31", [] { return device().GetIlluminationOffTime(); }, 2},
        {"OUTP:BYTA 0;:OUTP:BITA2 1", [] { return device().GetAuxByte(); }, 2},
        {"OUTP:SQU:THR -10.9", [] { return device().GetSquelchThreshold(); }, -10},
        {"SYST:COMM:LAN:PORT 5556;:SYST:COMM:LAN:PORT 5555", [] { return device().GetLanPort(); }, 5555},
        {"CALC:IFP:AVER:TIME 0", [] { return device().GetIfpanAverageType(); }, 3},
        {"TRAC SSTART,10 MHz,20 MHz,30 MHz", [] { return suppressStart(2); }, 30'000'000},
        {"TRAC SSTART,40 MHz,50 MHz", [] { return suppressStart(1); }, 50'000'000},
        {"TRAC SSTART,40 MHz,50 MHz", [] { return suppressStart(2); }, 0},
    };
    std::vector<std::int32_t> values;
    std::int32_t shortest = 0;
    std::int32_t measureTime = 0;
    std::string countAsNumber;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (const Case& setting : cases) {
            ASSERT_EQ(errorOf(client, setting.message), "0,\"No error\"\r\n") << setting.message;
            firmware.inFirmware([&] { values.push_back(setting.value()); });
        }
        std::int32_t endless = 0;
        firmware.inFirmware([&] {
            shortest = device().GetMinMeasureTime();
            endless = device().GetMaxFscanCount();
        });
        ASSERT_EQ(errorOf(client, "MEAS:TIME " + std::to_string(3 * shortest + shortest / 2 - 1) + " US"),
                  "0,\"No error\"\r\n");
        firmware.inFirmware([&] { measureTime = device().GetMeasureTime(); });
        countAsNumber = errorOf(client, "SWE:COUN " + std::to_string(endless));
    });
    ASSERT_EQ(values.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(values[i], cases[i].expected) << cases[i].message;
    EXPECT_EQ(measureTime, 3 * shortest) << "rounded to the nearest multiple of the shortest measure time";
    EXPECT_TRUE(countAsNumber.starts_with("-222,")) << "the endless count is chosen by INFinity only";
}

// The parameter store is where the front panel reads and writes its
// values: a setting made over SCPI is there, and one made there answers
// the session's query.
TEST_F(ScpiLanTest, SettingsMeetThoseOfTheFrontPanelInTheParameterStore) {
    const auto storedFrequency = [] {
        std::uint32_t value = 0;
        paramdb::ValueDescriptor read{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
        paramdb::userbase_getValue(PAR_FREQUENCY, kernel::argumentOf(&read));
        return value;
    };
    std::uint32_t stored = 0;
    std::string answered;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        ASSERT_EQ(errorOf(client, "FREQ 433.92 MHz"), "0,\"No error\"\r\n");
        firmware.inFirmware([&] {
            stored = storedFrequency();
            std::uint32_t value = 145'000'000;
            std::array<std::uint8_t, 1> attribute{0};
            paramdb::ValueDescriptor change{0, 1, attribute.data(), reinterpret_cast<std::uint8_t*>(&value),
                                            sizeof value, paramdb::ChangeFlag::store | paramdb::ChangeFlag::save};
            paramdb::userbase_changeValue(PAR_FREQUENCY, kernel::argumentOf(&change));
        });
        answered = ask(client, "FREQ?");
    });
    EXPECT_EQ(stored, 433'920'000u);
    EXPECT_EQ(answered, "145000000\r\n");
}

// The answers of one program message form one response message; a message
// without a query writes nothing; the status byte and service requests
// come as their in-band texts; measured values keep the FORMat settings.
TEST_F(ScpiLanTest, ResponsesAreWrittenByteForByte) {
    std::string silent;
    std::vector<std::string> lines;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        client.send("FREQ 120 MHz;BWID 15 kHz\n");
        silent = client.readFor(500);
        for (const char* message : {"FREQ?;BWID?", "SENS:DATA?", "FORM PACK;:SENS:DATA?", "FORM:BORD SWAP;:SENS:DATA?",
                                    "FORM ASC;:FORM:BORD NORM", "&POL", "*SRE 32;*ESE 1;*OPC", "&POL", "&POL"}) {
            client.send(std::string(message) + "\n");
        }
        for (int line = 0; line < 8; ++line) lines.push_back(client.readLine(kAnswerWaitMs));
        // A service request while a response is open follows that
        // response; an answer never joins the next message's.
        client.send("*CLS;FREQ?;*OPC\nFREQ?;NOSUCH\nFREQ?\n");
        for (int line = 0; line < 4; ++line) lines.push_back(client.readLine(kAnswerWaitMs));
        // The request-service bit cannot be enabled; message available can,
        // and asks for service as soon as the answer is begun.
        client.send("*CLS;*SRE 255;*SRE?;*SRE 0\n");
        for (int line = 0; line < 2; ++line) lines.push_back(client.readLine(kAnswerWaitMs));
    });
    EXPECT_EQ(silent, "");
    ASSERT_GE(lines.size(), 2u);
    // The level is whatever the simulated signal gives; the packed forms
    // carry the same value in 0.1 dB, "no value" as 1999.
    const std::string level = lines[1].substr(0, lines[1].size() - 2);
    const auto tenths = static_cast<std::uint16_t>(
        level == "-9.9E37" ? 1999 : static_cast<int>(std::lround(std::stod(level) * 10)));
    const std::string high(1, static_cast<char>(tenths >> 8));
    const std::string low(1, static_cast<char>(tenths & 0xFF));
    const std::vector<std::string> expected = {
        "120000000;15000\r\n",
        lines[1],
        "#12" + high + low + "\r\n",
        "#12" + low + high + "\r\n",
        // Bit 0: the receiver application followed the bandwidth change
        // with one of its own, which the session hears as another party's.
        "&001\r\n",
        "&SRQ\r\n",
        "&097\r\n",
        "&033\r\n",
        "120000000\r\n",
        "&SRQ\r\n",
        "120000000\r\n",
        "120000000\r\n",
        "191\r\n",
        "&SRQ\r\n",
    };
    EXPECT_EQ(lines, expected);
}

// How many TCP clients the firmware serves at once: clients connect one
// after another, each kept and answered, until one is closed at once. The
// clients then leave, and the count is answered once their sessions have
// ended (a client is served again).
int servedClients(const FirmwareRunner& runner) {
    std::vector<std::unique_ptr<TcpClient>> clients;
    int served = -1;
    for (int n = 0; n < 12 && served < 0; ++n) {
        auto client = std::make_unique<TcpClient>();
        if (!runner.connectScpi(*client)) return -1;
        client->send("*OPC?\n");
        if (client->readLine(kAnswerWaitMs) != "1\r\n") served = client->closedByPeer(kAnswerWaitMs) ? n : -2;
        clients.push_back(std::move(client));
    }
    clients.clear();
    TcpClient after;
    test_support::eventually([&] {
        after.close();
        return runner.connectScpi(after) && ask(after, "*OPC?") == "1\r\n";
    });
    return served;
}

// The SCPI page's count: the default rack's ten sessions, one of them the
// serial line's, serve nine TCP clients, and ten once the serial router
// has taken the line.
TEST_F(ScpiLanTest, TheDefaultRackServesNineTcpClientsAndTenWhenTheSerialRouterHasTheLine) {
    int served = 0;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        served = servedClients(firmware);
    });
    net::host::MapPort(links::kSerialRouterPort, net::testing::freeHostPort());
    links::SetSerialRouterEnabled(true);
    FirmwareRunner routed("TenSessionsBesideTheSerialRouter");
    int servedBesideTheRouter = 0;
    runWithClient(routed, [&] {
        routed.awaitReceiverRunning();
        servedBesideTheRouter = servedClients(routed);
    });
    links::SetSerialRouterEnabled(false);
    EXPECT_EQ(served, 9);
    EXPECT_EQ(servedBesideTheRouter, 10);
}

// On the processor board without an EXPANSION RAM the receiver object has
// room for two sessions (with one, for ten), and the LED BOARD's serial
// line holds one of them: a second TCP connection is closed at once. A
// session that ends in the middle of a message applies nothing of it and
// frees its slot for the next client.
TEST_F(ScpiLanTest, TheSlotsFillTheNextIsClosedAndALeaverLeavesNothing) {
    FirmwareRunner bare("TwoSessionsWithoutExpansionRam",
                        board::readRackFile(std::string(RECEIVER_SOURCE_DIR) +
                                            "/data/racks/without-expansion-ram.rack"));
    bool secondClosed = false;
    std::string newcomer;
    SessionState before{};
    SessionState after{};
    runWithClient(bare, [&] {
        bare.awaitReceiverRunning();
        bare.inFirmware([&] { before = sessionStateNow(); });
        TcpClient first;
        ASSERT_TRUE(bare.connectScpi(first));
        first.send("FREQ 200 MHz\n");
        EXPECT_EQ(ask(first, "*OPC?").empty(), false);
        TcpClient second;
        ASSERT_TRUE(bare.connectScpi(second));
        secondClosed = second.closedByPeer(kAnswerWaitMs);
        first.send("FREQ 300 MHz;BWID 30 kH");
        ::usleep(200000);
        first.close();
        TcpClient next;
        for (int attempt = 0; attempt < 50 && newcomer.empty(); ++attempt) {
            ASSERT_TRUE(bare.connectScpi(next));
            newcomer = ask(next, "FREQ?");
            if (newcomer.empty()) next.close();
        }
        next.close();
        test_support::eventually([&] {
            bare.inFirmware([&] { after = sessionStateNow(); });
            return after == before;
        });
    });
    EXPECT_TRUE(secondClosed);
    EXPECT_EQ(newcomer, "200000000\r\n");
    EXPECT_EQ(before.sessions, 1) << "the serial line's session";
    EXPECT_EQ(after, before);
}

// Clients that leave while a CW measurement holds the receiver object wait
// with those that stay in the listen backlog; once the measurement ends,
// the clients that stayed are served, though the sessions of those that
// left, which would take every slot, have yet to see them gone when the
// server takes the backlog in.
TEST_F(ScpiLanTest, ClientsThatLeftDuringAMeasurementLeaveTheSlotsToThoseThatStayed) {
    constexpr int kLeft = 9;
    constexpr int kStayed = 3;
    FirmwareRunner realTime("LeaversDuringAMeasurement", DefaultRack(), ose::host::ClockMode::real_time);
    std::vector<std::string> answers;
    runWithClient(realTime, [&] {
        realTime.awaitReceiverRunning();
        TcpClient measurer;
        ASSERT_TRUE(realTime.connectScpi(measurer));
        measurer.send("MEAS:MODE CONT;:MEAS:TIME 3;:INIT\n");
        // Time for the measurement to start; a client that comes before it
        // is served at once, and the test then shows nothing.
        ::usleep(300000);
        std::vector<std::unique_ptr<TcpClient>> clients;
        for (int n = 0; n < kLeft + kStayed; ++n) {
            clients.push_back(std::make_unique<TcpClient>());
            ASSERT_TRUE(realTime.connectScpi(*clients.back()));
            clients.back()->send("*IDN?\n");
            if (n < kLeft) clients.back()->close();
        }
        for (int n = kLeft; n < kLeft + kStayed; ++n) answers.push_back(clients[n]->readLine(kAnswerWaitMs));
        ask(measurer, "ABOR;*OPC?");
    });
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kStayed));
    for (const std::string& answer : answers) EXPECT_TRUE(answer.starts_with("KELLMAR,")) << answer;
}

// A client that pipelines settings and goes takes what the receiver has not
// yet taken with it: the frequency soon stands still, far from the last
// setting sent, and the other session sees none of the departed client's
// settings arrive later. A client goes when it resets the connection, though
// more than the reader takes in ahead is still to be received then, or when
// it closes without reading the answers of its queries (from the 1001st
// setting on, one with each), which then cannot be written.
struct Departure {
    const char* name;
    std::uint32_t settings;
    bool reset;
};

class DepartingClient : public ScpiFirmwareTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(DepartingClient, TakesItsPipelinedSettingsWithIt) {
    constexpr std::uint32_t kFirst = 100'000'000;
    const std::uint32_t settingsSent = GetParam().settings;
    std::string atRest;
    bool stoodStill = false;
    FirmwareRunner runner(std::string("departing_client_") + GetParam().name);
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        TcpClient watcher;
        ASSERT_TRUE(runner.connectScpi(watcher));
        {
            TcpClient flooding;
            ASSERT_TRUE(runner.connectScpi(flooding));
            std::string settings;
            for (std::uint32_t i = 1; i <= settingsSent; ++i) {
                settings += "FREQ " + std::to_string(kFirst + i) + (i > 1000 ? ";FREQ?\n" : "\n");
            }
            ASSERT_TRUE(flooding.send(settings));
            if (GetParam().reset) flooding.reset();
        }
        atRest = ask(watcher, "FREQ?");
        for (int look = 0; look < 60 && !stoodStill; ++look) {
            ::usleep(500'000);
            const std::string now = ask(watcher, "FREQ?");
            stoodStill = now == atRest;
            atRest = now;
        }
    });
    EXPECT_TRUE(stoodStill) << "still moving at " << atRest;
    ASSERT_FALSE(atRest.empty());
    EXPECT_LT(std::stoul(atRest), kFirst + settingsSent / 2) << "most of the settings had not been taken";
}

// Reset: about 6.3 MB, 2 MB more than the 4 MiB the reader takes in ahead;
// the rest waits in the two ends' socket buffers. The send returns once the
// host's buffers hold what the reader leaves: what they cannot hold waits
// for the receiver to carry settings out, a few hundred a second, so a
// larger flood only makes the test wait minutes for settings it drops.
INSTANTIATE_TEST_SUITE_P(Departures, DepartingClient,
                         ::testing::Values(Departure{"ClosesUnread", 100'000, false},
                                           Departure{"Resets", 300'000, true}),
                         [](const ::testing::TestParamInfo<Departure>& departure) { return departure.param.name; });

// A client that closes only its sending side once it has sent (socat and
// nc -N at the end of their input) has everything it sent carried out and
// its queries answered, however long its input, and the connection then
// ends. The 20,000 settings come 100 to a message, so that the receiver
// retunes only at the end of each.
TEST_F(ScpiLanTest, AClientThatEndsItsSendingSideHasAllItsInputCarriedOut) {
    constexpr std::uint32_t kFirst = 200'000'000;
    const auto settings = [&](std::uint32_t count, std::uint32_t perMessage) {
        std::string text;
        for (std::uint32_t i = 1; i <= count; ++i) {
            text += "FREQ " + std::to_string(kFirst + i) + (i % perMessage == 0 ? "\n" : ";");
        }
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> settingCases{
        {settings(300, 301), "200000300\r\n"},  // one message with its query, longer than a block
        {settings(10, 1), "200000010\r\n"},
        {settings(1'000, 1), "200001000\r\n"},
        {settings(20'000, 100), "200020000\r\n"},
    };
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& [input, answer] : settingCases) cases.emplace_back(input + "FREQ?\n", answer);
    std::string queries;
    std::string answers;
    for (int i = 1; i <= 1'000; ++i) {
        queries += "FREQ " + std::to_string(kFirst + i) + ";FREQ?\n";
        answers += std::to_string(kFirst + i) + "\r\n";
    }
    cases.emplace_back(queries, answers);
    std::vector<std::string> received;
    runWithClient([&] {
        for (const auto& [input, answer] : cases) {
            TcpClient oneShot;
            ASSERT_TRUE(firmware.connectScpi(oneShot));
            oneShot.send(input);
            oneShot.finishSending();
            received.push_back(oneShot.readBytes(answer.size(), kAnswerWaitMs));
            EXPECT_TRUE(oneShot.closedByPeer(kAnswerWaitMs)) << received.size();
        }
    });
    ASSERT_EQ(received.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received[i].size(), cases[i].second.size()) << i;
        EXPECT_TRUE(received[i] == cases[i].second) << i << ": " << received[i].substr(0, 40);
    }
}

// The SCPI server follows the remote-control port; the session that moved
// it carries on where it is.
TEST_F(ScpiLanTest, TheServerMovesWithTheRemoteControlPort) {
    constexpr std::uint16_t kNewPort = 6000;
    const std::uint16_t movedHostPort = net::testing::freeHostPort();
    net::host::MapPort(kNewPort, movedHostPort);
    std::string moving;
    std::string onTheNewPort;
    std::string stayed;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        moving = errorOf(client, "SYST:COMM:LAN:PORT 6000");
        TcpClient moved;
        ASSERT_TRUE(moved.connect(movedHostPort));
        onTheNewPort = ask(moved, "SYST:COMM:LAN:PORT?");
        stayed = ask(client, "FREQ?");
    });
    EXPECT_EQ(moving, "0,\"No error\"\r\n");
    EXPECT_EQ(onTheNewPort, "6000\r\n");
    EXPECT_EQ(stayed, "100000000\r\n");
}

// Endless text without a terminator, binary garbage, a million-byte block
// and a connect-and-close loop: the other session answers throughout, and
// once they are gone the firmware holds no more sessions, sockets, buffers
// or host descriptors than before.
TEST_F(ScpiLanTest, BadInputNeitherStopsTheOtherSessionNorLeaks) {
    SessionState before{};
    SessionState after{};
    int descriptorsBefore = 0;
    int descriptorsAfter = 0;
    std::vector<std::string> steady;
    runWithClient([&] {
        TcpClient steadyClient;
        ASSERT_TRUE(firmware.connectScpi(steadyClient));
        steady.push_back(ask(steadyClient, "FREQ 110 MHz;FREQ?"));
        firmware.inFirmware([&] { before = sessionStateNow(); });
        descriptorsBefore = openHostDescriptors();

        const std::string endless(1 << 20, 'A');
        std::string garbage(65536, '\0');
        for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) & 0xFF);
        const std::string block = "SYST:COMM:LAN:PORT #71000000" + std::string(1000000, '\x55') + "\n";
        for (const std::string* input : std::vector<const std::string*>{&endless, &garbage, &block}) {
            TcpClient bad;
            ASSERT_TRUE(firmware.connectScpi(bad));
            bad.send(*input);
            steady.push_back(ask(steadyClient, "FREQ?"));
            bad.close();
        }
        // Each connects once the backlog has room, as a handshake the full
        // backlog drops costs the client a second before it tries again.
        for (int round = 0; round < 200; ++round) {
            awaitRoomInTheBacklog(firmware.scpiHostPort());
            TcpClient passing;
            passing.connect(firmware.scpiHostPort());
        }
        steady.push_back(ask(steadyClient, "FREQ?"));
        // Closed connections are let go by the server in its own time.
        test_support::eventually([&] {
            firmware.inFirmware([&] { after = sessionStateNow(); });
            descriptorsAfter = openHostDescriptors();
            return after == before && descriptorsAfter == descriptorsBefore;
        });
    });

    EXPECT_EQ(steady, std::vector<std::string>(5, "110000000\r\n"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.sessions, 2) << "the steady one and the serial line's";
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
}

// PyVISA with its pure-Python backend, as a user would drive the receiver.
TEST_F(ScpiLanTest, PyVisaDrivesTheReceiver) {
    const char* python = "/usr/bin/python3";
    if (std::system((std::string(python) + " -c 'import pyvisa, pyvisa_py' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    }
    const std::string script = ::testing::TempDir() + "scpi_pyvisa_" + std::to_string(::getpid()) + ".py";
    // Answers end with CR LF: with that read termination neither a CR
    // stays on an answer nor the line end of a binary block in the stream.
    std::ofstream(script) << "import sys, pyvisa\n"
                             "rm = pyvisa.ResourceManager('@py')\n"
                             "inst = rm.open_resource('TCPIP::127.0.0.1::' + sys.argv[1] + '::SOCKET',\n"
                             "                        read_termination='\\r\\n', write_termination='\\n', timeout=20000)\n"
                             "inst.write('FREQ 145.5 MHz')\n"
                             "print(repr(inst.query('FREQ?')))\n"
                             "print(list(inst.query_binary_values('ROUT:CLOS:STAT?', datatype='B')))\n"
                             "print(repr(inst.query('FREQ?')))\n"
                             "inst.write('FREQ 4 GHz')\n"
                             "print(inst.query('SYST:ERR?'))\n"
                             "print(inst.query('SYST:ERR?'))\n"
                             "inst.close()\n";
    std::string printed;
    runWithClient([&] {
        {
            TcpClient first;
            ASSERT_TRUE(firmware.connectScpi(first)) << "the SCPI server is listening";
        }
        const std::string command = std::string(python) + " " + script + " " + std::to_string(firmware.scpiHostPort());
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) printed += line;
        ::pclose(pipe);
    });
    std::remove(script.c_str());
    EXPECT_EQ(printed, "'145500000'\n[40, 64, 48, 41]\n'145500000'\n-222,\"Data out of range;Value too high\"\n0,\"No error\"\n")
        << "a block and then a query, each answer whole and in turn";
}

}  // namespace scpi_lan_test
}  // namespace programs::testing
