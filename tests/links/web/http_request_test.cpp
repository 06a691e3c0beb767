// The request head as both web servers read it, cut into pieces of every
// size a connection may bring.

#include "links/web/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace links::web {
namespace http_request_test {

using State = HttpRequestHead::State;

// Feeds the text in pieces of `piece` bytes; answers the state after the
// last piece.
State feedInPieces(HttpRequestHead& head, const std::string& text, std::size_t piece) {
    State state = State::incomplete;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        state = head.Feed(text.data() + at, std::min(piece, text.size() - at));
    }
    return state;
}

TEST(HttpRequestHeadTest, AHeadIsCompleteAtItsEmptyLineHoweverItIsCut) {
    const std::string head = "GET /index.html?x HTTP/1.0\r\nHost: 127.0.0.1:8080\r\nUser-Agent: curl\r\n\r\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{255}, head.size()}) {
        HttpRequestHead reader;
        EXPECT_EQ(feedInPieces(reader, head.substr(0, head.size() - 1), piece), State::incomplete) << piece;
        EXPECT_EQ(reader.Feed("\n", 1), State::complete) << piece;
        EXPECT_EQ(reader.Method(), "GET");
        EXPECT_EQ(reader.Path(), "/index.html?x");
        EXPECT_EQ(reader.Field("host"), "127.0.0.1:8080");
        EXPECT_EQ(reader.Field("Origin"), "");
    }
}

// Heads whose length is a multiple of the servers' 255-byte reads are
// answered like any other.
TEST(HttpRequestHeadTest, AHeadOfWholeReadsIsAnswered) {
    for (const std::size_t length : {std::size_t{255}, std::size_t{510}}) {
        std::string head = "GET / HTTP/1.0\r\nX-Fill: ";
        head += std::string(length - head.size() - 4, 'f') + "\r\n\r\n";
        ASSERT_EQ(head.size(), length);
        HttpRequestHead reader;
        EXPECT_EQ(feedInPieces(reader, head, 255), State::complete) << length;
    }
}

TEST(HttpRequestHeadTest, TellsRequestsFromWhatIsNone) {
    const struct {
        std::string text;
        State state;
        std::string method;
        std::string path;
    } cases[] = {
        {"GET /\n", State::complete, "GET", "/"},  // a simple request: no version, no header
        {"\r\nPOST /upl.cgi HTTP/1.0\n\n", State::complete, "POST", "/upl.cgi"},
        {"HEAD /x HTTP/1.1\r\n\r\n", State::complete, "HEAD", "/x"},
        {"GET index.html HTTP/1.0\r\n\r\n", State::refused, "", ""},
        {"GET\r\n\r\n", State::refused, "", ""},
        {" / HTTP/1.0\r\n\r\n", State::refused, "", ""},
        {"GET / HTTP/1.0\r\nHost: x\r\n", State::incomplete, "GET", "/"},
        {"GET /" + std::string(300, 'p') + " HTTP/1.0\r\n\r\n", State::complete, "GET", "/" + std::string(254, 'p')},
    };
    for (const auto& c : cases) {
        HttpRequestHead reader;
        EXPECT_EQ(reader.Feed(c.text.data(), c.text.size()), c.state) << c.text;
        EXPECT_EQ(reader.Method(), c.method) << c.text;
        EXPECT_EQ(reader.Path(), c.path) << c.text;
    }
}

// A head that never ends is refused once it passes the limit; a body
// behind a complete head is not the head's.
TEST(HttpRequestHeadTest, KeepsToItsLimitAndLeavesTheBodyAlone) {
    HttpRequestHead endless;
    const std::string line = "X-Fill: " + std::string(100, 'f') + "\r\n";
    EXPECT_EQ(endless.Feed("GET / HTTP/1.0\r\n", 16), State::incomplete);
    State state = State::incomplete;
    for (int i = 0; i < 100 && state == State::incomplete; ++i) state = endless.Feed(line.data(), line.size());
    EXPECT_EQ(state, State::refused);

    HttpRequestHead withBody;
    const std::string post = "POST /del.cgi?3 HTTP/1.0\r\nOrigin: http://a\r\nHost: a\r\n\r\nOrigin: http://b\r\n\r\n";
    EXPECT_EQ(withBody.Feed(post.data(), post.size()), State::complete);
    EXPECT_EQ(withBody.Field("ORIGIN"), "http://a");
    EXPECT_EQ(withBody.Field("Content-Length"), "");
}

}  // namespace http_request_test
}  // namespace links::web
