// The tables of the user guide that say what the firmware does with what a
// client sends, played row by row against the booted firmware (the default
// rack and scene): what starts and stops the periodic measurement, seen in
// the UDP datagrams it sends, and what a query behind a refused setting
// answers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/patience.h"
#include "tests/system/documentation_pages.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace docs_tables_test {

using net::testing::TcpClient;

// A cell's text without the backticks around it.
std::string unquoted(const std::string& cell) {
    return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2) : cell;
}

// The texts between backticks in a cell, in order.
std::vector<std::string> quotedIn(const std::string& cell) {
    static const std::regex quoted("`([^`]*)`");
    std::vector<std::string> texts;
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) texts.push_back((*it)[1]);
    return texts;
}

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

class DocsTablesTest : public ScpiFirmwareTest {};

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
                EXPECT_TRUE(datagrams.stopped());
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

}  // namespace docs_tables_test
}  // namespace programs::testing
