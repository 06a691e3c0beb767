#pragma once
// Which site a browser's request comes from. A browser names the page
// that made a request in its Origin field (scheme, host and port) and,
// on older paths or without Origin, in its Referer (the page's whole
// URL). A request that changes something is taken only from a page of
// this server: the host must be the address the connection arrived at or
// a loopback name (localhost, 127.x.x.x, [::1]), with the port it arrived
// at. A host name other than localhost is never taken, as any name can be
// made to point at this server (DNS rebinding). A request that names no
// page at all is a tool's (curl) and is taken.

#include <cstdint>
#include <string_view>

#include "links/web/http_request.h"

namespace links::web {

// Where a connection arrived on the host: the server's address as the
// client reached it and its port (host byte order).
struct ServerEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Whether the URL (an Origin or a Referer) is an http URL of this server;
// a URL without a port means port 80.
bool NamesThisServer(std::string_view url, const ServerEndpoint& server);
// Whether the request may change something: its Origin names this server,
// or, without an Origin, its Referer does, or it names no page.
bool ComesFromThisServer(const HttpRequestHead& head, const ServerEndpoint& server);

}  // namespace links::web
