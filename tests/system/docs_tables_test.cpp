// The tables of the user guide that say what the firmware does with what a
// client sends, played row by row against the booted firmware (the default
// rack and scene): what starts and stops the periodic measurement, seen in
// the UDP datagrams it sends, what a query behind a refused setting
// answers, and the reference page's forms to send back the answers that
// their settings do not take as they stand.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "remote/executor/strings/service_access_code.h"
#include "tests/support/patience.h"
#include "tests/system/documentation_pages.h"
#include "tests/system/scpi_firmware_test.h"
#include "tools/scpi_reference/command_list.h"
#include "tools/scpi_reference/sent_back_notes.h"

namespace programs::testing {
namespace docs_tables_test {

using documentation::quotedIn;
using documentation::unquoted;
using net::testing::TcpClient;

// The datagrams that reach a UDP port of 127.0.0.1.
class DatagramPort {
public:
    DatagramPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~DatagramPort() { ::close(fd_); }
    DatagramPort(const DatagramPort&) = delete;
    DatagramPort& operator=(const DatagramPort&) = delete;

    std::uint16_t port() const { return port_; }

    // Waits up to `waitMs` for a datagram; false when none came.
    bool receive(int waitMs) const {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) != 1) return false;
        char datagram[9000];
        return ::recv(fd_, datagram, sizeof datagram, 0) > 0;
    }
    // Throws away what has arrived.
    void drain() const {
        while (receive(0)) {
        }
    }
    // Datagrams keep coming: `count` more arrive (test_support::kPatience
    // at most for each).
    bool keepComing(int count) const {
        const auto patience = static_cast<int>(std::chrono::milliseconds(test_support::kPatience).count());
        for (int n = 0; n < count; ++n) {
            if (!receive(patience)) return false;
        }
        return true;
    }
    // Datagrams have stopped: after at most two that were on their way, a
    // second passes without one. The firmware's clock runs fast, so that
    // second is many of its measure times.
    bool stopped() const {
        for (int late = 0; late <= 2; ++late) {
            if (!receive(1000)) return true;
        }
        return false;
    }

private:
    int fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::uint16_t port_ = 0;
};

class DocsTablesTest : public ScpiFirmwareTest {
protected:
    ~DocsTablesTest() override { remote::ClearServiceAccessCode(); }
};

// SHA-256 of "s4lt" followed by the code "12345678".
constexpr const char* kServiceCodeLine =
    "sha256:s4lt:afadc691d0345721077cab2bb5df4ac9fa1e607223531ecec054ad84a435644e";
constexpr const char* kNoError = "0,\"No error\"";

// How each query that takes parameters is asked; its answer goes back
// behind the same parameters.
const std::map<std::string, std::string> kAskedWith{
    {"TRAC", "SSTART"},         {"DATA", "SSTART"},          {"TRAC:FEED:CONT", "MTRACE"},
    {"DATA:FEED:CONT", "MTRACE"}, {"TRAC:LIM", "MTRACE"},      {"DATA:LIM", "MTRACE"},
    {"TRAC:VAL", "SSTART,1"},   {"DATA:VAL", "SSTART,1"},    {"MEM:CONT", "MEM1"},
    {"MEM:CONT:MPAR", "MEM1"},  {"ROUT:CLOS", "(@1)"},       {"ROUT:PATH", "DIPOLE"},
    {"MMEM:DATA", "'ant05.bin'"}, {"DIAG:EEPR", "#HC0,0,8"}};

// The one response message of a query, without its CR LF; an answer in a
// definite-length block is read whole, whatever bytes it holds.
std::string readAnswer(TcpClient& client) {
    std::string answer = client.readLine(kAnswerWaitMs);
    if (answer.size() > 4 && answer[0] == '#' && answer[1] >= '1' && answer[1] <= '9') {
        const auto digits = static_cast<std::size_t>(answer[1] - '0');
        const std::size_t whole = 2 + digits + std::stoul(answer.substr(2, digits)) + 2;
        while (answer.size() < whole) {
            const std::string more = client.readLine(kAnswerWaitMs);
            if (more.empty()) break;
            answer += more;
        }
    }
    return answer.size() >= 2 ? answer.substr(0, answer.size() - 2) : answer;
}

// The oldest error of the queue, or none; the queue is empty again.
std::string firstError(TcpClient& client) {
    const std::string first = ask(client, "SYST:ERR?");
    for (std::string next = first; next != std::string(kNoError) + "\r\n";) next = ask(client, "SYST:ERR?");
    return first.substr(0, first.size() - 2);
}

// The first error the message queued, or none.
std::string errorOf(TcpClient& client, const std::string& message) {
    client.send(message + "\n");
    return firstError(client);
}

std::string answerOf(TcpClient& client, const std::string& query) {
    client.send(query + "\n");
    return readAnswer(client);
}

// The typed forms of the commands a page's tables list with a setting and
// a query, of the commands given.
std::vector<scpi_reference::Command> settingsWithQueries(const std::vector<scpi_reference::Command>& commands) {
    std::vector<std::string> headers;
    for (const documentation::Table& table :
         documentation::tablesOf("docs/scpi-commands.md", "| Header | Forms | Parameters | Limits | At the start |")) {
        for (const std::vector<std::string>& row : table) {
            if (row.size() > 1 && row[1].find("set, query") != std::string::npos) headers.push_back(unquoted(row[0]));
        }
    }
    std::vector<scpi_reference::Command> listed;
    for (const scpi_reference::Command& command : commands) {
        if (std::find(headers.begin(), headers.end(), command.header) != headers.end()) listed.push_back(command);
    }
    return listed;
}

// Each row's settings before, then its command, with a destination that
// takes the CW records' levels: the datagrams start, keep coming or stop
// as the row says.
TEST_F(DocsTablesTest, ThePeriodicMeasurementStartsAndStopsAsItsTableSays) {
    const std::vector<documentation::Table> tables =
        documentation::tablesOf("docs/measurement.md", "| Before | Sent | The periodic measurement |");
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].size(), 6u);
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        DatagramPort datagrams;
        const std::string destination = "\"127.0.0.1\"," + std::to_string(datagrams.port());
        ASSERT_EQ(ask(client, "TRAC:UDP:DEL ALL;:TRAC:UDP:TAG " + destination + ",CW;FLAG " + destination +
                                  ",\"VOLT:AC\";:SYST:ERR?"),
                  "0,\"No error\"\r\n");
        for (const std::vector<std::string>& row : tables[0]) {
            ASSERT_EQ(row.size(), 3u);
            const std::string before = unquoted(row[0]);
            const std::string sent = unquoted(row[1]);
            const std::string& effect = row[2];
            SCOPED_TRACE(before + " then " + sent + ": " + effect);
            ASSERT_EQ(ask(client, before + ";*OPC?"), "1\r\n");
            if (effect == "starts") {
                EXPECT_TRUE(datagrams.stopped()) << "it ran before";
            } else {
                EXPECT_TRUE(datagrams.keepComing(3)) << "it did not run before";
            }
            ASSERT_EQ(ask(client, sent + ";*OPC?"), "1\r\n");
            datagrams.drain();
            if (effect == "stops") {
                // The stop is applied with its message, and sends the
                // records measured until then: nothing comes after the
                // answer.
                EXPECT_FALSE(datagrams.receive(1000)) << "a datagram after the stop's *OPC? had answered";
            } else {
                ASSERT_TRUE(effect == "starts" || effect == "runs on") << "an effect the test does not know";
                EXPECT_TRUE(datagrams.keepComing(3));
            }
            EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\r\n");
        }
        client.send("*RST\n");
    });
}

// Each row's messages, in one write after *RST: the one line they bring is
// the row's answer (nothing between its CR LF for "an empty line"), and
// SYST:ERR? reads the row's errors in turn and then none.
TEST_F(DocsTablesTest, AQueryBehindARefusedSettingAnswersAsItsTableSays) {
    const std::vector<documentation::Table> tables =
        documentation::tablesOf("docs/scpi.md", "| Message | Answer | Errors queued |");
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].size(), 5u);
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (const std::vector<std::string>& row : tables[0]) {
            ASSERT_EQ(row.size(), 3u);
            SCOPED_TRACE(row[0]);
            std::string write;
            for (const std::string& message : quotedIn(row[0])) write += message + "\n";
            const std::vector<std::string> answer = quotedIn(row[1]);
            const std::string shown = answer.empty() ? "" : answer.front();
            ASSERT_TRUE(!answer.empty() || row[1] == "an empty line") << row[1];
            ASSERT_EQ(ask(client, "*RST;*CLS;*OPC?"), "1\r\n");
            client.send(write);
            EXPECT_EQ(client.readLine(kAnswerWaitMs), shown + "\r\n");
            for (const std::string& error : quotedIn(row[2])) EXPECT_EQ(ask(client, "SYST:ERR?"), error + "\r\n");
            EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\r\n");
        }
    });
}

// Every command of the tree that the reference page lists with a setting
// and a query, in the main and the service set: its query's answer, sent
// back as the setting's parameters (behind the query's own), is taken and
// leaves the query answering the same, or the page's table of answers sent
// back has the query's row (a query refused on a TCP session needs one
// too); then that row's form to send back is taken and leaves the query
// answering the same. A row for a query whose answer is taken is an error
// of the page too.
TEST_F(DocsTablesTest, EveryAnswerSentBackIsTakenOrTheReferencePageSaysHow) {
    std::map<std::string, std::string> sendBackOf;
    for (const documentation::Table& table :
         documentation::tablesOf("docs/scpi-commands.md", "| Asked | Its answer | Send back | Why |")) {
        for (const std::vector<std::string>& row : table) {
            ASSERT_EQ(row.size(), 4u);
            const std::vector<std::string> forms = quotedIn(row[2]);
            sendBackOf[unquoted(row[0])] = forms.empty() ? "" : forms.front();
        }
    }
    ASSERT_FALSE(sendBackOf.empty()) << "the reference page has no table of answers sent back";
    const std::vector<scpi_reference::Command> main = settingsWithQueries(scpi_reference::MainCommands());
    const std::vector<scpi_reference::Command> service = settingsWithQueries(scpi_reference::ServiceCommands());
    ASSERT_GE(main.size(), 100u);
    ASSERT_FALSE(service.empty());
    ASSERT_TRUE(remote::SetServiceAccessCodeLine(kServiceCodeLine));
    std::map<std::string, bool> rowNeeded;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        ASSERT_EQ(errorOf(client, scpi_reference::kSentBackChannel), kNoError);
        const auto walk = [&](const std::vector<scpi_reference::Command>& commands) {
            for (const scpi_reference::Command& command : commands) {
                SCOPED_TRACE(command.header);
                std::string parameters;
                if (!command.answersBare) {
                    const auto asked = kAskedWith.find(command.typedForm);
                    ASSERT_NE(asked, kAskedWith.end()) << "the test does not know how to ask " << command.typedForm;
                    parameters = asked->second;
                }
                const std::string query = command.typedForm + "?" + (parameters.empty() ? "" : " " + parameters);
                const std::string answer = answerOf(client, query);
                std::string outcome = firstError(client) == kNoError ? "" : "the query is refused";
                if (outcome.empty()) {
                    const std::string sent =
                        command.typedForm + " " + (parameters.empty() ? "" : parameters + ",") + answer;
                    const std::string error = errorOf(client, sent);
                    outcome = error != kNoError ? error : answerOf(client, query) != answer ? "another answer" : "";
                }
                rowNeeded[query] = rowNeeded[query] || !outcome.empty();
                if (outcome.empty()) continue;
                const auto row = sendBackOf.find(query);
                if (row == sendBackOf.end()) {
                    ADD_FAILURE() << query << " answers " << answer << ", which sent back gives " << outcome
                                  << ", and the reference page says nothing of it";
                    continue;
                }
                if (outcome == "the query is refused") continue;
                EXPECT_EQ(errorOf(client, row->second), kNoError) << row->second;
                EXPECT_EQ(answerOf(client, query), answer) << row->second << " set something else";
            }
        };
        walk(main);
        client.send("SYST:SEC:PASS '12345678'\n");
        walk(service);
        client.send("RET\n");
    });
    for (const auto& [asked, sendBack] : sendBackOf) {
        EXPECT_TRUE(rowNeeded[asked]) << "the reference page's row for " << asked << " stands for an answer that is taken";
    }
}

}  // namespace docs_tables_test
}  // namespace programs::testing
