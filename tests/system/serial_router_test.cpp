// The serial router as a user works it: socat on the router's TCP port
// configures the line with its first line, then talks through the router
// to a second socat on the line's pseudo-terminal. The firmware boots with
// the default rack, whose LED BOARD line the enabled router takes over.

#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "links/serial/serial_port.h"
#include "links/serial/serial_router.h"
#include "modules/board/board_startup.h"
#include "modules/small/remote_interface_module.h"
#include "tests/support/child_program.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace serial_router_test {

// socat between a pipe the test writes and `address`; what comes back is
// read line by line without a CR.
class SocatPeer {
public:
    explicit SocatPeer(const std::string& address) : input_(makePipe()), socat_(start(address)) { ::close(input_[0]); }
    ~SocatPeer() { hangUp(); }
    SocatPeer(const SocatPeer&) = delete;
    SocatPeer& operator=(const SocatPeer&) = delete;

    void send(const std::string& text) {
        ASSERT_EQ(::write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string line() {
        std::string read = socat_.readLine(std::chrono::seconds(20)).value_or("<none>");
        if (!read.empty() && read.back() == '\r') read.pop_back();
        return read;
    }
    // The client goes away; socat ends once the other side has closed too.
    void hangUp() {
        if (input_[1] >= 0) ::close(input_[1]);
        input_[1] = -1;
    }
    bool ended() { return !socat_.readLine(std::chrono::seconds(20)).has_value(); }

private:
    static std::array<int, 2> makePipe() {
        std::array<int, 2> ends{};
        EXPECT_EQ(::pipe(ends.data()), 0);
        return ends;
    }
    test_support::ChildProgram start(const std::string& address) {
        test_support::ChildProgram::Start start;
        start.arguments = {"/usr/bin/socat", "-", address};
        start.errors = std::filesystem::temp_directory_path() / "socat_router.err";
        start.input = input_[0];
        return test_support::ChildProgram(start);
    }

    std::array<int, 2> input_;
    test_support::ChildProgram socat_;
};

class SerialRouter : public ScpiFirmwareTest {
protected:
    SerialRouter() : routerPort(net::testing::freeHostPort()) {
        net::host::MapPort(links::kSerialRouterPort, routerPort);
        links::SetSerialRouterEnabled(true);
    }
    ~SerialRouter() override { links::SetSerialRouterEnabled(false); }

    std::string client() const { return "TCP:127.0.0.1:" + std::to_string(routerPort); }

    const std::uint16_t routerPort;
};

TEST_F(SerialRouter, ConfiguresTheLineAndCopiesBytesBothWaysForOneClientAtATime) {
    runWithClient([&] {
        net::testing::TcpClient scpi;
        ASSERT_TRUE(firmware.connectScpi(scpi));
        firmware.awaitReceiverRunning();
        std::string terminal;
        firmware.inFirmware([&] {
            auto* module = dynamic_cast<modules::CRemoteInterface*>(
                modules::Hardware().registry.FindByType(modules::ModuleType::serialRemote));
            if (module != nullptr) terminal = links::LineTerminalName(module->GetUnit());
        });
        ASSERT_FALSE(terminal.empty());
        SocatPeer line(terminal + ",raw,echo=0");
        {
            SocatPeer first(client());
            // Refusals keep the connection; each refused line is forgotten.
            first.send("com2,9600,8,1,n,n,10,v\n");
            EXPECT_EQ(first.line(),
                      "connecting to com2,speed=9600,bits=8,stopbits=1,parity=n,handshake=n,termchar=10,verbose=v");
            EXPECT_EQ(first.line(), "currently only com1 allowed");
            EXPECT_EQ(first.line(), "config-error(1)");
            first.send("com1,9600,8,1,n,n\n");
            EXPECT_EQ(first.line(), "config-error(1)");
            first.send("com1,0,8,1,n,n,10,v\n");
            EXPECT_EQ(first.line(),
                      "connecting to com1,speed=0,bits=8,stopbits=1,parity=n,handshake=n,termchar=10,verbose=v");
            EXPECT_EQ(first.line(), "config-error(1)") << "speed 0 is refused";
            first.send("COM1,9600,8,1,N,N,10,V\nto the line\n");
            EXPECT_EQ(first.line(),
                      "connecting to com1,speed=9600,bits=8,stopbits=1,parity=n,handshake=n,termchar=10,verbose=v");
            EXPECT_EQ(first.line(), "connected");
            EXPECT_EQ(line.line(), "to the line");
            line.send("to the client\n");
            EXPECT_EQ(first.line(), "to the client");
            const std::string large(5000, 'x');
            first.send(large + "\n");
            EXPECT_EQ(line.line(), large) << "more than one read and one transmit block";
        }
        {
            SocatPeer tooLong(client());
            tooLong.send(std::string(80, 'c') + "\n");
            EXPECT_EQ(tooLong.line(), "config-error(0)");
            EXPECT_TRUE(tooLong.ended());
        }
        SocatPeer next(client());
        next.send("com1,19200,8,1,n,n,10\nquiet\n");
        EXPECT_EQ(line.line(), "quiet") << "the first client's disconnect freed the line; no replies without v";
        line.send("heard\n");
        EXPECT_EQ(next.line(), "heard");
    });
}

// A stop while a client is connected leaves that connection on the
// router's host port for a while; the next start serves the port at once.
TEST_F(SerialRouter, TheNextStartServesThePortAStopLeftAClientOn) {
    net::testing::TcpClient leftBehind;
    for (int start = 0; start < 2; ++start) {
        runWithClient([&] {
            firmware.awaitReceiverRunning();
            net::testing::TcpClient client;
            net::testing::TcpClient& used = start == 0 ? leftBehind : client;
            ASSERT_TRUE(used.connect(routerPort)) << start;
            used.send("com1,9600,8,1,n,n,10,v\n");
            EXPECT_NE(used.readLine(20000).find("connecting to com1"), std::string::npos) << start;
            EXPECT_EQ(used.readLine(20000), "connected\r\n") << start;
        });
    }
}

}  // namespace serial_router_test
}  // namespace programs::testing
