#pragma once
// What the receiver's two web servers share: a static process that
// listens on the server's port and serves every accepted connection in a
// process of its own, and that connection: its socket, the request head
// read from it and the writes of the answer.
//
// On the host, connections are kept from holding a server: the host hands
// a connection over once its request begins to arrive (most of the time),
// at most kMaxConnections are served at a time, the others wait in the
// listener's queue, where a whole request goes first
// (connection_queue.h), and a connection that has shown it is no prompt
// client makes room for a whole request (connection_slots.h); a client
// that has not sent its whole head within kHeadTimeoutMs, or takes no data
// for kSendTimeoutMs, is dropped, and the connection process holds no lock
// while it writes. A connection ends
// with its answer: the server shuts its side down and reads what the
// client still sends (a request body no server reads), for at most
// kDrainTimeMs, before it closes, so that the close never turns into a
// reset that could cost the client the answer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "links/web/connection_slots.h"
#include "links/web/http_request.h"
#include "links/web/request_origin.h"
#include "platform/net/server_notices.h"
#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace links::web {

// The signal that hands a connection process its socket: {1, socket}.
inline constexpr ose::SIGSELECT SIG_WEBSI_CONNECTION = 1;
struct ConnectionSignal {
    ose::SIGSELECT sig_no;
    std::int32_t socket;
};

inline constexpr int kHeadTimeoutMs = 10'000;
// The listen backlog: as many connections as the host holds back until
// their first bytes come.
inline constexpr int kListenBacklog = 10;
inline constexpr int kSendTimeoutMs = 10'000;
inline constexpr int kDrainTimeMs = 2'000;

class HttpConnection {
public:
    explicit HttpConnection(net::Socket socket) : socket_(socket) {}
    // A connection whose process was killed is closed as it stands.
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const HttpRequestHead& Head() const { return head_; }
    // Where the client reached the server on the host.
    ServerEndpoint ArrivedAt() const;
    // Reads until the head is complete, telling `read` each time more of
    // its bytes are read; false when it is refused, or the client closed,
    // failed or fell silent first.
    bool ReadHead(const std::function<void()>& read = {});
    // Writes every byte, unless an earlier write failed; false once one
    // has.
    bool Send(const void* data, std::size_t length);
    bool Send(std::string_view text) { return Send(text.data(), text.size()); }
    // Answers with nothing: the connection is closed as it stands.
    void Drop() { failed_ = true; }
    // Shuts the sending side down, reads the rest of the client's bytes
    // and closes the socket.
    void Close();

private:
    net::Socket socket_;
    HttpRequestHead head_;
    bool failed_ = false;
};

struct HttpServerSettings {
    const char* listenerName;    // the static process, "ose_websi"
    const char* connectionName;  // each connection's, "WebsiProcess"
    std::uint16_t port;          // the receiver's port; the host may stand another for it
    net::host::Face face;        // how the firmware's messages name the server, and its options
    // Answers the request of a connection whose head is complete.
    void (*serve)(HttpConnection& connection);
};

// The static process's body: listens on the port and hands each accepted
// connection to a new connection process. Ends when a socket call fails,
// telling the operator which.
void ServeHttpConnections(const HttpServerSettings& settings);

}  // namespace links::web
