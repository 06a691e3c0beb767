// The web file server and the display-picture server of the booted
// firmware, as a browser and curl use them, and with raw sockets for what
// they would never send.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/files/built_in_volume.h"
#include "links/file_store/file_store.h"
#include "links/web/cgi_registry.h"
#include "links/web/http_connections.h"
#include "links/web/picture_server.h"
#include "modules/board/lcd_frame.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/download_load.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace web_servers_test {

using net::testing::TcpClient;

constexpr int kWaitMs = 20000;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a command printed on its standard output.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// The bytes of a built-in file, from the firmware's own image.
std::string builtInFile(const std::string& name) {
    const std::span<const std::uint8_t> image = romdata::BuiltInVolumeImage();
    for (std::size_t entry = 0; entry < links::kDirectoryEntries; ++entry) {
        const links::FileDirectoryEntry found = links::FileDirectoryEntry::Read(&image[entry * links::kDirectoryEntryBytes]);
        if (name == found.name) {
            return {image.begin() + static_cast<std::ptrdiff_t>(links::kDataOffset + found.offset),
                    image.begin() + static_cast<std::ptrdiff_t>(links::kDataOffset + found.offset + found.size)};
        }
    }
    return {};
}

class WebServersTest : public ScpiFirmwareTest {
protected:
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(firmware.webHostPort()) + path;
    }
    std::string pictureUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(firmware.pictureHostPort()) + path;
    }
    // curl's answer: the status line and header as it received them, then
    // the body.
    std::string curl(const std::string& arguments) const {
        return commandOutput("curl -s -i --max-time 20 " + arguments);
    }
    // Sends the bytes as they stand and reads until the server closes.
    static std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces) {
        TcpClient client;
        if (!client.connect(port)) return "<no connection>";
        for (const std::string& piece : pieces) {
            client.send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string answer = client.readFor(kWaitMs / 4);
        return client.closedByPeer(kWaitMs) ? answer : answer + "<still open>";
    }
    // Headless Chromium with a profile of its own; every name it looks up
    // under evil.example leads to this machine, as a DNS rebinding makes it.
    std::string chromium() const {
        return "timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
               (folder / "profile").string() + " --host-resolver-rules='MAP evil.example 127.0.0.1' ";
    }
    // The firmware's own clock, which a loaded host holds back with it.
    ose::OSTICK firmwareTicks() {
        ose::OSTICK ticks = 0;
        firmware.inFirmware([&] { ticks = ose::get_ticks(); });
        return ticks;
    }
    // Waits until `ms` of the firmware's time have passed since `since`.
    void awaitFirmwareTime(ose::OSTICK since, std::int32_t ms) {
        while (static_cast<std::int32_t>(firmwareTicks() - since) < ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The display frame as the driver holds it.
    static modules::LcdFramePicture frame() { return modules::SnapshotLcdFrame().picture; }

    test_support::TemporaryFolder folder{"web_servers_test"};
};

std::string body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string headerOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 4); }

TEST_F(WebServersTest, ServesTheBuiltInFilesAndListsBothVolumes) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::string index = curl(url("/"));
        EXPECT_EQ(headerOf(index), "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-length: 1144\r\n\r\n");
        EXPECT_EQ(body(index), builtInFile("index.html"));
        EXPECT_EQ(curl(url("/index.html?x")), index);

        const std::filesystem::path jar = folder / "ovs.jar";
        const std::string archive = commandOutput("curl -s -D - -o " + jar.string() + " " + url("/ovs.jar"));
        EXPECT_EQ(archive, "HTTP/1.0 200 OK\r\nContent-type: application/octet-stream\r\nContent-length: 351000\r\n\r\n");
        EXPECT_EQ(readFile(jar), builtInFile("ovs.jar"));
        EXPECT_NE(commandOutput("/usr/bin/python3 -m zipfile -l " + jar.string()).find("README.txt"), std::string::npos);

        const std::string listing = curl(url("/dir.cgi"));
        const std::string rows = body(listing);
        EXPECT_NE(headerOf(listing).find("Content-length: " + std::to_string(rows.size()) + "\r\n"), std::string::npos);
        EXPECT_TRUE(rows.starts_with("Used Size: 360297 Available Size: 178957<A NAME=")) << rows.substr(0, 80);
        EXPECT_NE(rows.find("<TD Align=left >0</TD><TD Align=left >10</TD><TD Align=left >ant05.bin</TD>"
                            "<TD Align=left >324</TD></TR></TABLE><P>"),
                  std::string::npos);

        const std::string missing = curl("'" + url("/<script>x") + "'");
        EXPECT_EQ(missing, "HTTP/1.0 404 Not Found\r\n\r\nFile '&lt;script&gt;x' not found on this server, sorry!\r\n");
        EXPECT_EQ(headerOf(curl(url("/service"))), "HTTP/1.0 404 Not Found\r\n\r\n");
    });
}

// A file stored over SCPI comes back byte for byte, is listed, and goes
// with a POST to del.cgi; a GET or another site's POST deletes nothing.
TEST_F(WebServersTest, AFileStoredOverScpiIsServedListedAndDeleted) {
    std::string content;
    for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 31 % 256);
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient scpi;
        ASSERT_TRUE(firmware.connectScpi(scpi));
        EXPECT_EQ(ask(scpi, "MMEM:DATA 'data.bin',#43000" + content + ";:MMEM:DATA 'x<b>.txt',#12ok;:SYST:ERR?"),
                  "0,\"No error\"\r\n");
        const std::filesystem::path downloaded = folder / "data.bin";
        EXPECT_EQ(commandOutput("curl -s -o " + downloaded.string() + " -w '%{content_type} %{size_download}' " +
                                url("/data.bin")),
                  "text/html 3000");
        EXPECT_EQ(readFile(downloaded), content);
        const std::string listing = body(curl(url("/dir.cgi")));
        EXPECT_NE(listing.find(">1</TD><TD Align=left >0</TD><TD Align=left >data.bin</TD><TD Align=left >3000<"),
                  std::string::npos);
        EXPECT_NE(listing.find(">x&lt;b&gt;.txt<"), std::string::npos);

        EXPECT_EQ(curl(url("/del.cgi?0")),
                  "HTTP/1.0 405 Method Not Allowed\r\nAllow: POST\r\nContent-type: text/html\r\nContent-length: 62\r\n"
                  "\r\n<p><b>Could not delete file</b>: deleting takes a POST request");
        const std::string port = std::to_string(firmware.webHostPort());
        for (const std::string& foreign : std::vector<std::string>{
                 "-H 'Origin: http://evil.example'", "-H 'Referer: http://evil.example/page.html'",
              "-H 'Host: evil.example:" + port + "' -H 'Origin: http://evil.example:" + port + "'",
              "-H 'Origin: http://127.0.0.1:" + std::to_string(firmware.pictureHostPort()) + "'"}) {
            EXPECT_TRUE(curl("-X POST " + foreign + " " + url("/del.cgi?0")).starts_with("HTTP/1.0 403")) << foreign;
        }
        EXPECT_EQ(body(curl("-X POST " + url("/del.cgi?0"))), "<p>File deleted");
        EXPECT_EQ(headerOf(curl(url("/data.bin"))), "HTTP/1.0 404 Not Found\r\n\r\n");
        const std::string sameSite = "-X POST -H 'Origin: http://localhost:" + port + "' ";
        EXPECT_EQ(body(curl(sameSite + url("/del.cgi?1"))), "<p><b>Could not delete file</b>");
        EXPECT_EQ(body(curl(sameSite + url("/del.cgi"))), "<p><b>Could not delete file</b>");
        EXPECT_EQ(body(curl(sameSite + url("/del.cgi?18457"))), "<p>File deleted");
        EXPECT_EQ(ask(scpi, "MMEM:CAT?").substr(0, 13), "360297,178957");
    });
}

// Clients that connect all at once and never send a whole head: every
// other one sends the start of one. The server's listen backlog is small,
// so they are opened without waiting for each; the host retries what the
// server's host drops.
class HangingClients {
public:
    HangingClients(std::uint16_t port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            waiting_.push_back({fd, POLLOUT, 0});
        }
    }
    ~HangingClients() {
        for (const pollfd& client : waiting_) ::close(client.fd);
        for (const int fd : connected_) ::close(fd);
    }
    HangingClients(const HangingClients&) = delete;
    HangingClients& operator=(const HangingClients&) = delete;

    // Waits until every one has connected; answers how many did.
    std::size_t awaitConnected(int waitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!waiting_.empty() && std::chrono::steady_clock::now() < end) {
            ::poll(waiting_.data(), waiting_.size(), 100);
            std::erase_if(waiting_, [&](const pollfd& client) {
                if (client.revents == 0) return false;
                connected_.push_back(client.fd);
                if (connected_.size() % 2 == 0) {
                    constexpr std::string_view kStart = "GET / HTTP/1.0\r\nUser-Agent: slow\r\n";
                    static_cast<void>(::send(client.fd, kStart.data(), kStart.size(), MSG_NOSIGNAL));
                }
                return true;
            });
        }
        return connected_.size();
    }

    // One more byte of a header on every connection, as a client that
    // drips its head does.
    void drip() {
        for (const int fd : connected_) static_cast<void>(::send(fd, "x", 1, MSG_NOSIGNAL));
    }

private:
    std::vector<pollfd> waiting_;
    std::vector<int> connected_;
};

// Far more such clients than the server has slots keep no one else out,
// as they hang and as they drip their heads a byte at a time: a client that
// asks is served meanwhile, by either server, before the head time-out
// could have freed a slot for it. That is judged by the firmware's clock,
// from before the clients connected, and each way of holding back has
// clients of its own: on a loaded host the firmware runs slowly, the
// time-out's clock with it.
TEST_F(WebServersTest, ConnectionsThatKeepTheirHeadBackLockNoOneOut) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const std::uint16_t port : {firmware.webHostPort(), firmware.pictureHostPort()}) {
            for (const bool dripping : {false, true}) {
                const ose::OSTICK connecting = firmwareTicks();
                HangingClients hanging(port, 200);
                EXPECT_EQ(hanging.awaitConnected(kWaitMs), 200u) << port;
                if (dripping) hanging.drip();
                TcpClient client(port);
                ASSERT_TRUE(client.connected());
                client.send("GET / HTTP/1.0\r\n\r\n");
                EXPECT_TRUE(client.readFor(kWaitMs).starts_with("HTTP/1.0 200 OK"))
                    << port << (dripping ? " dripping" : " hanging");
                EXPECT_LT(static_cast<std::int32_t>(firmwareTicks() - connecting), links::web::kHeadTimeoutMs)
                    << port << (dripping ? " dripping" : " hanging") << ": answered only once a time-out could free a slot";
            }
        }
    });
}

// Clients that connect and send their whole request only within their
// first second, as one held up on a busy host does, or one whose request
// the host lost with the handshake and that sends it again: while every
// slot is taken and another client asks, none of them is closed for room,
// and each is answered once its request comes. The host hands such a
// connection over before its bytes once it holds back as many silent
// connections as the listen backlog (it then takes connections on SYN
// cookies), so the backlog's worth of silent connections stand first, and
// more slow clients come than the server has slots.
TEST_F(WebServersTest, ClientsSlowToSendTheirRequestAreNotClosedForRoom) {
    if (readFile("/proc/sys/net/ipv4/tcp_syncookies").starts_with("0")) {
        GTEST_SKIP() << "this host takes no connection on a SYN cookie";
    }
    constexpr std::int32_t kSlowByMs = 800;
    constexpr std::string_view kRequest = "GET / HTTP/1.0\r\n\r\n";
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const std::uint16_t port : {firmware.webHostPort(), firmware.pictureHostPort()}) {
            std::vector<std::unique_ptr<TcpClient>> heldBack;
            for (int i = 0; i < links::web::kListenBacklog; ++i) heldBack.push_back(std::make_unique<TcpClient>(port));
            const ose::OSTICK connected = firmwareTicks();
            std::vector<std::unique_ptr<TcpClient>> slow;
            for (std::size_t i = 0; i < links::web::kMaxConnections + 4; ++i) {
                slow.push_back(std::make_unique<TcpClient>(port));
                ASSERT_TRUE(slow.back()->connected()) << port;
            }
            TcpClient asking(port);
            asking.send(kRequest);
            awaitFirmwareTime(connected, kSlowByMs);
            for (const auto& client : slow) client->send(kRequest);
            for (std::size_t i = 0; i < slow.size(); ++i) {
                EXPECT_TRUE(slow[i]->readFor(kWaitMs).starts_with("HTTP/1.0 200 OK")) << port << " slow client " << i;
            }
            EXPECT_TRUE(asking.readFor(kWaitMs).starts_with("HTTP/1.0 200 OK")) << port;
        }
    });
}

// A crowd of clients that connect at once and say nothing for longer than
// a prompt client would, more than the host holds back and the server has
// slots: no one asks meanwhile, so none is closed for room, and each is
// answered once it asks.
TEST_F(WebServersTest, ASilentCrowdIsAnsweredOnceItAsks) {
    constexpr std::size_t kCrowd = 30;
    constexpr std::int32_t kSilentMs = links::web::kPromptHeadMs + 1000;
    constexpr std::string_view kRequest = "GET / HTTP/1.0\r\n\r\n";
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const std::uint16_t port : {firmware.webHostPort(), firmware.pictureHostPort()}) {
            const ose::OSTICK connected = firmwareTicks();
            std::vector<std::unique_ptr<TcpClient>> crowd;
            for (std::size_t i = 0; i < kCrowd; ++i) {
                crowd.push_back(std::make_unique<TcpClient>(port));
                ASSERT_TRUE(crowd.back()->connected()) << port;
            }
            awaitFirmwareTime(connected, kSilentMs);
            for (const auto& client : crowd) client->send(kRequest);
            for (std::size_t i = 0; i < crowd.size(); ++i) {
                const std::string answer = crowd[i]->readFor(kWaitMs);
                EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK")) << port << " client " << i << ": " << answer.substr(0, 40);
            }
        }
    });
}

// Fifty clients that each send a whole request at once and read the answer
// to its end, again and again, get every answer whole from either server.
TEST_F(WebServersTest, FiftyClientsAtOnceGetEveryAnswerWhole) {
    constexpr int kClients = 50;
    constexpr auto kLoadTime = std::chrono::seconds(2);
    std::string content(100 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    const std::string fileAnswer =
        "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-length: 102400\r\n\r\n" + content;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient scpi;
        ASSERT_TRUE(firmware.connectScpi(scpi));
        ASSERT_EQ(ask(scpi, "MMEM:DATA 'f100k.bin',#6102400" + content + ";:SYST:ERR?"), "0,\"No error\"\r\n");
        const struct {
            std::uint16_t port;
            std::string path;
            download_load::AnswerCheck isWhole;
        } servers[] = {
            {firmware.webHostPort(), "/f100k.bin", [&](const std::string& answer) { return answer == fileAnswer; }},
            {firmware.pictureHostPort(), "/Test.bmp",
             [](const std::string& answer) {
                 return answer.size() == links::web::kPictureHeaderBytes + links::web::kPictureBytes &&
                        answer.starts_with("HTTP/1.0 200 OK\n");
             }},
        };
        for (const auto& server : servers) {
            const DownloadLoad load = loadDownloads(server.port, server.path, server.isWhole, kClients, kLoadTime);
            EXPECT_GT(load.whole, 0u) << server.path;
            EXPECT_EQ(load.failures(), 0u) << server.path << ": " << load.empty << " empty, " << load.wrong
                                           << " cut short or wrong, " << load.unanswered << " unanswered of "
                                           << load.whole + load.failures();
        }
    });
}

// A page of the server's own deletes with its script as the service page
// does; the same page reached under another name that leads to this
// machine (DNS rebinding) deletes nothing, though its Host and Origin
// agree.
TEST_F(WebServersTest, ChromiumDeletesFromAPageOfTheServerOnlyUnderItsOwnAddress) {
    const std::string page =
        "<html><body><p id=\"answer\">none</p><script>fetch(\"del.cgi?0\", {method: \"POST\"})"
        ".then(a => a.text()).then(t => { document.getElementById(\"answer\").textContent = t; });</script>"
        "</body></html>";
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient scpi;
        ASSERT_TRUE(firmware.connectScpi(scpi));
        const std::string size = std::to_string(page.size());
        EXPECT_EQ(ask(scpi, "MMEM:DATA 'x.txt',#15hello;:MMEM:DATA 'delete.html',#" + std::to_string(size.size()) +
                                size + page + ";:SYST:ERR?"),
                  "0,\"No error\"\r\n");
        const std::string port = std::to_string(firmware.webHostPort());
        const std::string dump = chromium() + "--virtual-time-budget=5000 --dump-dom ";
        EXPECT_NE(commandOutput(dump + "http://evil.example:" + port + "/delete.html").find("came from another site"),
                  std::string::npos);
        EXPECT_NE(ask(scpi, "MMEM:CAT?").find("x.txt"), std::string::npos);
        EXPECT_NE(commandOutput(dump + url("/delete.html")).find("File deleted"), std::string::npos);
        EXPECT_EQ(ask(scpi, "MMEM:CAT?").find("x.txt"), std::string::npos);
    });
}

// A handler process that registers a name gets its requests and answers
// them in pieces: here, the query back, in two replies.
void echoQueries() {
    for (;;) {
        ose::Signal* request = ose::receive(ose::any_signal);
        const std::string query = reinterpret_cast<links::web::WebsiCgiRequest*>(request)->query;
        const ose::PROCESS server = ose::sender(&request);
        ose::free_buf(&request);
        const std::size_t half = query.size() / 2;
        for (const std::string& piece : {query.substr(0, half), query.substr(half)}) {
            auto* reply = reinterpret_cast<links::web::WebsiCgiReply*>(
                ose::alloc(static_cast<ose::OSBUFSIZE>(links::web::kCgiReplyHead + piece.size() + 1), 2));
            reply->total = static_cast<std::uint32_t>(query.size());
            reply->length = static_cast<std::int32_t>(piece.size());
            reply->noHeader = 0;
            std::memcpy(reply->data, piece.data(), piece.size());
            auto* sent = reinterpret_cast<ose::Signal*>(reply);
            ose::send(&sent, server);
        }
    }
}

TEST_F(WebServersTest, ARegisteredHandlerAnswersItsName) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([] {
            const ose::PROCESS handler =
                ose::create_process(ose::ProcessType::prioritized, "echo", echoQueries, 4096, 25);
            ose::start(handler);
            links::web::WebsiCgiRegister("echo.cgi", handler, 0x4242);
        });
        EXPECT_EQ(curl(url("/echo.cgi?hello+world")),
                  "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-length: 11\r\n\r\nhello+world");
        EXPECT_EQ(headerOf(curl(url("/other.cgi"))), "HTTP/1.0 404 Not Found\r\n\r\n");
    });
}

// What a browser or curl would never send: heads in pieces, requests the
// server does not answer, bytes the server does not read, clients that
// say nothing.
TEST_F(WebServersTest, RawConnectionsAreAnsweredOrClosedInOrder) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::uint16_t port = firmware.webHostPort();
        // Silent clients hold no server: the others are answered meanwhile.
        std::vector<std::unique_ptr<TcpClient>> silent;
        for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<TcpClient>(port));
        const std::string split = exchange(port, {"GE", "T /index1s.ht", "ml HTTP/1.0\r", "\nHost: x\r\n", "\r\n"});
        EXPECT_TRUE(split.starts_with("HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-length: 1415\r\n"))
            << split.substr(0, 60);
        const std::string exactRead = "GET /service.html HTTP/1.0\r\nX: " + std::string(255 - 35, 'f') + "\r\n\r\n";
        ASSERT_EQ(exactRead.size(), 255u);
        EXPECT_TRUE(exchange(port, {exactRead}).starts_with("HTTP/1.0 200 OK")) << "a head of one whole read";
        EXPECT_EQ(exchange(port, {"POST /upl.cgi HTTP/1.0\r\nContent-length: 5000\r\n\r\n", std::string(5000, 'u')}), "");
        EXPECT_EQ(exchange(port, {"HEAD / HTTP/1.0\r\n\r\n"}), "");
        EXPECT_EQ(exchange(port, {"BREW / HTTP/1.0\r\n\r\n"}), "");
        // Bytes the server never reads must not cost the client the answer.
        const std::string archive = exchange(port, {"GET /ovs.jar HTTP/1.0\r\n\r\n" + std::string(200000, 'b')});
        EXPECT_EQ(body(archive).size(), 351000u);
    });
}

TEST_F(WebServersTest, ThePictureServerShowsTheLiveDisplay) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::uint16_t port = firmware.pictureHostPort();
        const std::string small = exchange(port, {"GET / HTTP/1.0\r\n\r\n"});
        EXPECT_EQ(small.size(), 341u);
        EXPECT_NE(small.find("<meta http-equiv=\"refresh\" content=\"3; URL=/\">"), std::string::npos);
        EXPECT_EQ(exchange(port, {"GET /big-picture HTTP/1.0\r\n\r\n"}).size(), 362u);
        const std::string notFound = exchange(port, {"GET /index.html HTTP/1.0\r\n\r\n"});
        EXPECT_EQ(notFound.size(), 274u);
        EXPECT_TRUE(notFound.starts_with("HTTP/1.0 404 Not found\n\n"));
        EXPECT_EQ(exchange(port, {"POST /Test.bmp HTTP/1.0\r\n\r\n"}), "");

        const std::string picture = exchange(port, {"GET /Test.bmp?17 HTTP/1.0\r\n", "\r\n"});
        ASSERT_EQ(picture.size(), 137u + 2110u);
        EXPECT_EQ(picture.substr(0, 137),
                  "HTTP/1.0 200 OK\nDate: Thu, 01 Dec 1994 16:00:00 GMT\nExpires: Wed, 30 Nov 1994 16:00:00 GMT\n"
                  "Content-type: image/bmp\nContent-length: 2110\n\n");
        const std::filesystem::path bmp = folder / "Test.bmp";
        std::ofstream(bmp, std::ios::binary) << picture.substr(137);
        // Python's imaging library decodes it to the frame: "1" for a set
        // pixel, top row first.
        const std::string decoded = commandOutput(
            "/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + bmp.string() +
            "'); print(i.size); print(''.join('1' if i.getpixel((x, y)) == 0 else '0' for y in range(64) for x in range(240)))\"");
        const modules::LcdFramePicture shown = frame();
        std::string expected = "(240, 64)\n";
        for (std::size_t y = 0; y < 64; ++y) {
            for (std::size_t x = 0; x < 240; ++x) expected += (shown[y * 30 + x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
        }
        EXPECT_EQ(decoded, expected + "\n");
    });
}

// Debian's Chromium, headless: it shows the welcome page with its links
// to the picture server, and the display page with the picture.
TEST_F(WebServersTest, ChromiumShowsThePagesAndThePicture) {
    const std::string chromium = this->chromium();
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::string dom = commandOutput(chromium + "--dump-dom " + url("/"));
        EXPECT_NE(dom.find("href=\"http://127.0.0.1:" + std::to_string(firmware.webHostPort() + 1) + "/big-picture\""),
                  std::string::npos)
            << dom;
        EXPECT_NE(dom.find("href=\"dir.cgi\""), std::string::npos);
        const std::filesystem::path shot = folder / "display.png";
        commandOutput(chromium + "--window-size=800,300 --screenshot=" + shot.string() + " " +
                      pictureUrl("/big-picture"));
        // The picture, three times as large: nine black screen pixels for
        // every set pixel of the frame, give or take the scaling's edges.
        const std::string black = commandOutput(
            "/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + shot.string() +
            "').convert('L'); print(sum(1 for p in i.getdata() if p < 40))\"");
        const modules::LcdFramePicture shown = frame();
        long set = 0;
        for (const std::uint8_t byte : shown) set += std::popcount(byte);
        ASSERT_FALSE(black.empty()) << "no screenshot";
        EXPECT_GE(std::stol(black), set * 9 * 9 / 10);
    });
}

}  // namespace web_servers_test
}  // namespace programs::testing
