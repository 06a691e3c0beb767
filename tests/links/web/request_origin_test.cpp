// Which pages may have the web server change something: the server's own
// address or a loopback name with the server's port, never another name.

#include "links/web/request_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace links::web {
namespace request_origin_test {

// The server as a client reached it: 192.168.1.20, port 8080.
constexpr ServerEndpoint kServer{0xC0A80114, 8080};

TEST(RequestOriginTest, OnlyTheServersAddressOrALoopbackNameWithItsPortNamesIt) {
    const struct {
        const char* url;
        bool ours;
    } cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://127.3.4.5:8080", true},
        {"http://localhost:8080", true},
        {"HTTP://LocalHost:8080", true},
        {"http://[::1]:8080", true},
        {"http://192.168.1.20:8080", true},
        {"http://127.0.0.1:8080/service.html?x=1", true},
        {"http://localhost:8080/", true},
        {"http://127.0.0.1:8081", false},
        {"http://127.0.0.1", false},
        {"http://127.0.0.1:", false},
        {"http://192.168.1.21:8080", false},
        {"http://evil.example:8080", false},
        {"http://localhost.evil.example:8080", false},
        {"http://localhost@evil.example:8080", false},
        {"http://127.0.0.1:8080@evil.example", false},
        {"http://127.0.0.1.evil.example:8080", false},
        {"http://0x7f.0.0.1:8080", false},
        {"https://127.0.0.1:8080", false},
        {"null", false},
        {"", false},
        {"http://", false},
        {"http://[::1", false},
        {"http://127.0.0.1:80800", false},
        {"http://127.0.0.1:8080x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NamesThisServer(c.url, kServer), c.ours) << c.url;
    EXPECT_TRUE(NamesThisServer("http://localhost", {0x7F000001, 80})) << "no port is port 80";
    EXPECT_FALSE(NamesThisServer("http://0.0.0.0:8080", {0, 8080})) << "an address never learnt names nothing";
}

// Origin decides when there is one; without it the Referer does; a
// request naming no page (curl) is taken.
TEST(RequestOriginTest, OriginFirstThenRefererAndNeitherIsATool) {
    const struct {
        const char* fields;
        bool taken;
    } cases[] = {
        {"", true},
        {"Origin: http://127.0.0.1:8080\r\n", true},
        {"Origin: http://evil.example:8080\r\nReferer: http://127.0.0.1:8080/\r\n", false},
        {"Origin: http://127.0.0.1:8080\r\nReferer: http://evil.example/\r\n", true},
        {"Referer: http://evil.example/page.html\r\n", false},
        {"Referer: http://localhost:8080/service.html\r\n", true},
        {"Origin: null\r\n", false},
        {"Host: evil.example:8080\r\nOrigin: http://evil.example:8080\r\n", false},
    };
    for (const auto& c : cases) {
        HttpRequestHead head;
        const std::string text = std::string("POST /del.cgi?0 HTTP/1.0\r\n") + c.fields + "\r\n";
        ASSERT_EQ(head.Feed(text.data(), text.size()), HttpRequestHead::State::complete);
        EXPECT_EQ(ComesFromThisServer(head, kServer), c.taken) << c.fields;
    }
}

}  // namespace request_origin_test
}  // namespace links::web
