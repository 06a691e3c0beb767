// SCPI over the serial line as a user works it: the default rack's LED
// BOARD gives the receiver a serial port at 9600 baud on a
// pseudo-terminal, and socat talks to it. The answers are those of a TCP
// session, with the serial poll, service requests, byte escaping and the
// line's errors.

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "links/serial/serial_port.h"
#include "receiver/listener/listener_table.h"
#include "remote/listener/default_listener.h"
#include "remote/session/session_reader.h"
#include "tests/support/child_program.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace serial_session_test {

using Lines = std::vector<std::string>;

// The serial port of the receiver's serial session, found in the
// firmware's process.
links::CSerialPort* serialSessionPort() {
    const receiver::ListenerTable& table = receiver::GetListenerTable();
    for (std::int32_t slot = 1; slot < table.used; ++slot) {
        // The cast gives null for an empty slot as well as for a listener of another kind, so one
        // test below passes over both.
        const auto* session = dynamic_cast<const remote::CDefaultListener*>(table.slots[static_cast<std::size_t>(slot)]);
        if (session == nullptr || session->GetReader() == nullptr) continue;
        if (links::CSerialPort* port = session->GetReader()->GetSerialChannel()) return port;
    }
    return nullptr;
}

// socat between a pipe the test writes and the terminal; its answers come
// line by line without their CR.
class TerminalPeer {
public:
    // The child is started with the pipe's read end before the body closes this process's copy of
    // it.
    explicit TerminalPeer(const std::string& terminal) : input_(makePipe()), socat_(start(terminal)) {
        ::close(input_[0]);
    }
    // The body runs before the members are destroyed, so the write end is closed before socat_
    // goes.
    ~TerminalPeer() { ::close(input_[1]); }
    TerminalPeer(const TerminalPeer&) = delete;
    TerminalPeer& operator=(const TerminalPeer&) = delete;

    void send(const std::string& line) {
        const std::string text = line + "\n";
        // A failed ASSERT leaves only this function: ask() would still go on to wait for an
        // answer.
        ASSERT_EQ(::write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string answer() {
        std::string line = socat_.readLine(std::chrono::seconds(20)).value_or("<none>");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    std::string ask(const std::string& line) {
        send(line);
        return answer();
    }

private:
    static std::array<int, 2> makePipe() {
        std::array<int, 2> ends{};
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(::pipe(ends.data()), 0);
        return ends;
    }
    test_support::ChildProgram start(const std::string& terminal) {
        test_support::ChildProgram::Start start;
        // Without raw and echo=0 the terminal could translate bytes or echo the receiver's answers
        // back to it as input.
        start.arguments = {"/usr/bin/socat", "-", terminal + ",raw,echo=0"};
        start.errors = std::filesystem::temp_directory_path() / "socat_serial.err";
        start.input = input_[0];
        return test_support::ChildProgram(start);
    }

    // Must stay declared before socat_: members are initialised in this order, and start() reads
    // input_[0].
    std::array<int, 2> input_;
    test_support::ChildProgram socat_;
};

using SerialSession = ScpiFirmwareTest;

TEST_F(SerialSession, SocatWorksTheReceiverOverItsSerialLine) {
    std::string tcpIdentity;
    Lines answers;
    std::string escaped;
    runWithClient([&] {
        net::testing::TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        tcpIdentity = ask(client, "*IDN?");
        std::string terminal;
        std::uint32_t baud = 0;
        firmware.inFirmware([&] {
            if (links::CSerialPort* port = serialSessionPort()) {
                terminal = port->TerminalName();
                baud = port->Settings().baudRate;
            }
        });
        ASSERT_FALSE(terminal.empty()) << "no serial session";
        EXPECT_EQ(baud, 9600u);
        TerminalPeer peer(terminal);
        // answer() has taken off the line end that the TCP answer still carries, so it is put back
        // for the comparison.
        answers.push_back(peer.ask("*IDN?") + "\r\n");
        answers.push_back(peer.ask("FREQ 98.5 MHz;:FREQ?"));
        // The refused setting sends no answer of its own, so the next line read belongs to
        // SYST:ERR?.
        peer.send("FREQ 5 GHZ");
        answers.push_back(peer.ask("SYST:ERR?"));
        answers.push_back(peer.ask("&POL"));
        // *OPC sets bit 0 of the event status register, *ESE 1 passes it to bit 5 of the status
        // byte, and *SRE 32 turns that into a request. The line &SRQ therefore arrives without a
        // query, and is read by answer() alone.
        peer.send("*SRE 32;*ESE 1;*OPC");
        answers.push_back(peer.answer());
        answers.push_back(peer.ask("*CLS;SYST:COMM:SER:BYT?"));
        peer.send("SYST:COMM:SER:BYT ON");
        escaped = peer.ask("DIAG:MON? DC");
        peer.send("SYST:COMM:SER:BYT OFF");
        // This single event is expected to queue two errors, parity before framing; the third
        // query shows that the queue is then empty.
        firmware.inFirmware([] { serialSessionPort()->OnDriverEvent(0x10003); });
        answers.push_back(peer.ask("SYST:ERR?"));
        answers.push_back(peer.ask("SYST:ERR?"));
        answers.push_back(peer.ask("SYST:ERR?"));
    });
    // An ASSERT that fails inside the lambda ends only the lambda, so the count is checked before
    // the answers are indexed.
    ASSERT_EQ(answers.size(), 9u);
    EXPECT_EQ(answers[0], tcpIdentity);
    EXPECT_EQ(answers[1], "98500000");
    EXPECT_EQ(answers[2], "-222,\"Data out of range;FREQ 5 GHZ\"");
    EXPECT_EQ(answers[3].size(), 4u);
    EXPECT_EQ(answers[3][0], '&');
    EXPECT_EQ(answers[4], "&SRQ");
    EXPECT_EQ(answers[5], "0");
    // The tab, 0x09, goes out as } followed by 0x09 + 0x20 = 0x29, which is the closing
    // parenthesis.
    EXPECT_TRUE(escaped.starts_with("DC})+5V")) << escaped << ": a tab goes out as } )";
    EXPECT_EQ(escaped.find('\t'), std::string::npos);
    EXPECT_EQ(answers[6], "-361,\"Parity error in program message\"");
    EXPECT_EQ(answers[7], "-362,\"Framing error in program message\"");
    EXPECT_EQ(answers[8], "0,\"No error\"");
}

}  // namespace serial_session_test
}  // namespace programs::testing
