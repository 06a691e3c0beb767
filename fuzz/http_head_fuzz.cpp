// Fuzz target: arbitrary bytes as what a web client sends, cut into pieces
// of a size the first byte chooses, for the request head reader both web
// servers use and the judgement of the page a request comes from. Whatever
// arrives, the reader stays within its limits, and no page but an http one
// of the server's port is taken.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/web/http_request.h"
#include "links/web/request_origin.h"

namespace {

// The part of a page's address between its scheme and its path.
std::string_view authorityOf(std::string_view page) {
    const std::size_t scheme = page.find("://");
    if (scheme == std::string_view::npos) return page;
    const std::string_view rest = page.substr(scheme + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

// The port an authority names, by its number ("08080" is 8080); 0 without
// one or where it is no number.
unsigned portOf(std::string_view authority) {
    const std::size_t colon = authority.rfind(':');
    const std::size_t bracket = authority.rfind(']');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) return 0;
    const std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return error == std::errc{} && end == digits.data() + digits.size() ? port : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = (data[0] & 0xFF) + 1u;
    links::web::HttpRequestHead head;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    for (std::size_t at = 0; at < size - 1; at += piece) {
        const std::size_t length = at + piece < size - 1 ? piece : size - 1 - at;
        if (head.Feed(text + at, length) != links::web::HttpRequestHead::State::incomplete) break;
    }
    if (head.Path().size() > links::web::HttpRequestHead::kPathLimit) std::abort();
    if (!head.Path().empty() && head.Path()[0] != '/') std::abort();
    // A page that is taken is an http page of the server's port, named
    // without a user (an @ in its path names none).
    constexpr links::web::ServerEndpoint kServer{0x0A000005, 8080};
    const std::string_view origin = head.Field("Origin");
    if (links::web::ComesFromThisServer(head, kServer) && !origin.empty() &&
        (origin.size() < 7 || (origin[0] | 0x20) != 'h' || portOf(authorityOf(origin)) != kServer.port ||
         authorityOf(origin).find('@') != std::string_view::npos)) {
        std::abort();
    }
    return 0;
}
