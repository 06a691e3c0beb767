// The front panel served on a UNIX socket: what a connection types reaches
// the link as the controller's key and knob bytes, at the link's pace, and
// no client can hold up the rest of the system.

#include "platform/board/front_panel/panel_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ose/kernel_fixture.h"
#include "tests/support/temporary_folder.h"

namespace board {
namespace panel_server_test {

// The host end of the serial link: what the controller sent.
struct RecordingHost : SerialEnd {
    std::vector<std::uint8_t> bytes;
    void receiveByte(std::uint8_t byte, const LineSettings&) override { bytes.push_back(byte); }
};

// Answers a connected descriptor that the caller must close, or -1 when the connect fails, in
// which case the descriptor is already closed.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and its last byte is never copied over, so the path stays
    // terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Goes on after a short write from where it stopped. An error ends it silently, so a lost line
// shows only in what the host received.
void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// Reads byte by byte so that nothing after the newline is consumed. The newline is dropped, and a
// closed connection or an error also ends the line with whatever had arrived.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

class PanelServerTest : public ose::testing::KernelTest {
protected:
    PanelServerTest() { controller.connect(host); }

    // Runs the system until the host has received `count` bytes.
    void runUntilReceived(std::size_t count) {
        runUntil([this, count] { return host.bytes.size() >= count; });
    }
    // Runs the system until the host's last byte received is `last`.
    void runUntilLast(std::uint8_t last) {
        runUntil([this, last] { return !host.bytes.empty() && host.bytes.back() == last; });
    }
    // A watching process inside the system tests the condition every 2 ticks and asks for the exit
    // that makes run() return. On each round it also keeps the highest bytesWaiting() it has seen,
    // which the flood test checks afterwards.
    void runUntil(std::function<bool()> done) {
        spawn("watch", 10, [this, done] {
            while (!done()) {
                mostWaiting = std::max(mostWaiting, controller.bytesWaiting());
                ose::delay(2);
            }
            ose::host::request_exit(0);
        });
        run();
    }

    test_support::TemporaryFolder folder{"panel_server"};
    // Built from folder, so it has to stay declared after it.
    const std::string path = (folder / "panel").string();
    FrontPanelController controller;
    RecordingHost host;
    std::size_t mostWaiting = 0;
};

constexpr std::uint8_t kReleased = 0x40;
// Eight codes to a column: row 4 of column 7 is 7 * 8 + 4 = 0x3C, and its release is 0x40 + 0x3C =
// 0x7C.
constexpr std::uint8_t key(int row, int column) { return static_cast<std::uint8_t>(column * 8 + row); }

TEST_F(PanelServerTest, LinesBecomeTheControllersKeyAndKnobBytes) {
    PanelServer server(path, controller);
    EXPECT_EQ(server.name(), path);
    server.start();
    std::string reply;
    // The client needs a thread of its own because run() occupies the test's thread. Its reply is
    // looked at only after the join, so the two threads never use the string at once.
    std::thread client([&] {
        const int fd = connectTo(path);
        writeAll(fd, "ENTER\nknob 2 +20\nhold 0x17\nrelease\nbogus\n");
        reply = readLine(fd);
        ::close(fd);
    });
    // Two bytes each for the click, the knob and the held key with its release; the bogus line
    // adds none.
    runUntilReceived(6);
    client.join();
    const std::uint8_t enter = key(4, 7);
    const std::uint8_t local = key(1, 7);
    // In numbers 3C 7C, CF C5, 39 79: the knob bytes are 0xC0 plus the steps, and hold 0x17 comes
    // out as row 1 of column 7.
    EXPECT_EQ(host.bytes, (std::vector<std::uint8_t>{enter, static_cast<std::uint8_t>(kReleased + enter), 0xCF, 0xC5,
                                                      local, static_cast<std::uint8_t>(kReleased + local)}))
        << "20 steps of knob 2 go as 15 and 5";
    EXPECT_EQ(reply, "panel: unknown key bogus (help lists the keys)");
}

TEST_F(PanelServerTest, ANewConnectionTakesOverAndTheHeldKeyIsLetGo) {
    PanelServer server(path, controller);
    server.start();
    std::string told;
    std::thread clients([&] {
        const int first = connectTo(path);
        writeAll(first, "hold SK1\n");
        // Leaves the server time to act on the hold before the second connection arrives;
        // otherwise there might be no held key to let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int second = connectTo(path);
        // Blocks until the first client has been told, so SK2 is typed only after the takeover.
        told = readLine(first);
        writeAll(second, "SK2\n");
        ::close(second);
        ::close(first);
    });
    const std::uint8_t sk1 = key(2, 0);
    const std::uint8_t sk2 = key(2, 1);
    runUntilLast(static_cast<std::uint8_t>(kReleased + sk2));
    clients.join();
    // The held key repeats until it is let go, as many times as the clock
    // has run meanwhile.
    std::vector<std::uint8_t> pressed = host.bytes;
    // Joins equal neighbours only: 02 02 02 42 0A 4A becomes 02 42 0A 4A, while a press of SK1
    // after its release would still show.
    pressed.erase(std::unique(pressed.begin(), pressed.end()), pressed.end());
    EXPECT_EQ(pressed, (std::vector<std::uint8_t>{sk1, static_cast<std::uint8_t>(kReleased + sk1), sk2,
                                                   static_cast<std::uint8_t>(kReleased + sk2)}));
    EXPECT_EQ(told, "panel: another connection took over the panel");
}

TEST_F(PanelServerTest, AFloodGoesAtTheLinksPaceAndAClientThatNeverReadsHoldsNothingUp) {
    PanelServer server(path, controller);
    server.start();
    constexpr int kClicks = 2000;
    std::thread client([&] {
        const int fd = connectTo(path);
        std::string flood;
        // Half of the lines are clicks that send two bytes each, the other half ask for replies
        // that pile up unread.
        for (int i = 0; i < kClicks; ++i) flood += i % 2 == 0 ? "ENTER\n" : "help\n";
        writeAll(fd, flood + "SK6\n");  // the replies to "help" are never read
        ::close(fd);
    });
    int ticks = 0;
    std::uint64_t started = 0;
    spawn("ticker", 5, [&] {
        started = ose::host::now_us();
        for (;;) {
            ose::delay(10);
            ++ticks;
        }
    });
    // 1000 clicks make 2000 bytes, and the closing SK6 adds its press and release: 2002.
    runUntilReceived(2 * (kClicks / 2) + 2);
    client.join();
    EXPECT_LE(mostWaiting, 18u) << "the panel waits for the line";
    const std::uint8_t sk6 = key(2, 5);
    EXPECT_EQ(host.bytes.back(), kReleased + sk6);
    // One tick is due every 10,000 microseconds. After 5 seconds that makes 500, and the ticker
    // must have counted at least 498.
    const auto elapsedTicks = static_cast<int>((ose::host::now_us() - started) / 10'000);
    EXPECT_GE(ticks, elapsedTicks - 2) << "a process of the system kept its pace throughout";
}

TEST_F(PanelServerTest, ASocketPathIsTakenOnlyWhereNothingElseIsLost) {
    {
        std::ofstream(path) << "a user's file";
        // The refusal must come before anything is removed or truncated, which the content read
        // back below proves.
        EXPECT_THROW(PanelServer(path, controller), std::runtime_error);
        std::ifstream kept(path);
        std::string content;
        std::getline(kept, content);
        EXPECT_EQ(content, "a user's file");
        std::filesystem::remove(path);
    }
    {
        PanelServer first(path, controller);
        // The first server is still alive here. It ends with this block, which frees the path for
        // the bind below.
        EXPECT_THROW(PanelServer(path, controller), std::runtime_error) << "a served socket is in use";
    }
    // A socket that no program serves any longer is replaced.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding creates the socket file, and closing the descriptor does not remove it, so a path
    // remains that nobody listens on.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    // The temporary server is destroyed at the end of this statement, so its socket must be gone
    // by the next check.
    EXPECT_NO_THROW(PanelServer(path, controller));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket goes with its server";
    // 200 characters do not fit into sun_path, which holds 108 bytes on Linux.
    EXPECT_THROW(PanelServer(std::string(200, 'x'), controller), std::runtime_error);
}

}  // namespace panel_server_test
}  // namespace board
