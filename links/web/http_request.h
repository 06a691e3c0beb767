#pragma once
// The head of an HTTP request as the receiver's two web servers read it:
// fed the bytes as they arrive, in pieces of any size, it says when the
// head is complete and answers the request line's method and path and
// the few header fields the servers look at.
//
// A head is complete at its first empty line, or at the end of a request
// line without a protocol version (a simple request, "GET /"). A head
// longer than kHeadLimit, or one whose request line is not a request,
// is refused: the servers close such a connection without a reply.
// Nothing behind the head (a request body) is interpreted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace links::web {

class HttpRequestHead {
public:
    static constexpr std::size_t kHeadLimit = 8192;
    // Paths are kept to this length, as the servers' path buffers are.
    static constexpr std::size_t kPathLimit = 255;

    enum class State { incomplete, complete, refused };

    // Takes the next bytes of the connection; answers the head's state.
    // Bytes behind a complete head are not the head's and are dropped.
    State Feed(const char* data, std::size_t length);
    State GetState() const { return state_; }

    // "GET", "POST" or whatever word the request line began with.
    std::string_view Method() const { return method_; }
    // From the "/" on, up to the next blank or the end of the line.
    std::string_view Path() const { return path_; }
    // The value of the first header field of that name (compared without
    // regard to case), blanks around it removed; empty when absent.
    std::string_view Field(std::string_view name) const;

private:
    void takeLine(std::string_view line);

    State state_ = State::incomplete;
    std::string head_;
    std::size_t lineStart_ = 0;
    std::size_t fieldsStart_ = 0;
    bool requestLineSeen_ = false;
    std::string method_;
    std::string path_;
};

}  // namespace links::web
