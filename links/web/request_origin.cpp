/*
 * Decides whether a URL from a request head points back at this server by cutting it into scheme,
 * host and port and comparing each with the endpoint the connection arrived at.
 * ComesFromThisServer picks the field to judge, NamesThisServer cuts the URL, and small helpers
 * judge the port and the host. A piece that does not parse makes the answer false, so malformed
 * input counts as another site.
 */
#include "links/web/request_origin.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/net/dotted_quad.h"

namespace links::web {

namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::uint16_t kDefaultPort = 80;
constexpr std::size_t kLongestPort = 5;

bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The port of "host:port" after the colon: 1 to 65535 in decimal; an
// empty port is the scheme's. -1 for anything else.
std::int32_t portOf(std::string_view digits) {
    if (digits.empty()) return kDefaultPort;
    // Five digits are enough for 65535 and keep the sum at 99999 or less, far from overflowing 32
    // bits.
    if (digits.size() > kLongestPort) return -1;
    std::int32_t port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= UINT16_MAX ? port : -1;
}

bool isLoopbackOrServer(std::string_view host, std::uint32_t serverAddress) {
    if (startsWithWord(host, "localhost") && host.size() == 9) return true;
    if (host == "[::1]") return true;
    std::uint32_t address = 0;
    if (!net::ParseDottedQuad(std::string(host).c_str(), address)) return false;
    return address >> 24 == 127 || (address == serverAddress && serverAddress != 0);
}

}  // namespace

bool NamesThisServer(std::string_view url, const ServerEndpoint& server) {
    if (!startsWithWord(url, kScheme)) return false;
    url.remove_prefix(kScheme.size());
    const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
    // A host in brackets may hold colons of its own.
    const std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') + 1 : authority.rfind(':');
    // Without a "]" the find gives npos and adding 1 wraps to 0: the host is empty, the rest
    // starts with "[" and the check below refuses it. Without a ":" the minimum takes the whole
    // authority.
    const std::string_view host = authority.substr(0, std::min(hostEnd, authority.size()));
    std::string_view rest = authority.substr(host.size());
    if (!rest.empty() && rest.front() != ':') return false;
    if (!rest.empty()) rest.remove_prefix(1);
    const std::int32_t port = portOf(rest);
    // The -1 of a malformed port equals no 16-bit port, so it fails here.
    return port == server.port && isLoopbackOrServer(host, server.address);
}

bool ComesFromThisServer(const HttpRequestHead& head, const ServerEndpoint& server) {
    const std::string_view origin = head.Field("Origin");
    // An Origin decides alone: "null", which browsers send for opaque origins, lacks the scheme
    // and is refused whatever the Referer says.
    if (!origin.empty()) return NamesThisServer(origin, server);
    const std::string_view referer = head.Field("Referer");
    return referer.empty() || NamesThisServer(referer, server);
}

}  // namespace links::web
