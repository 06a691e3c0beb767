#pragma once
// What a TCP session's client has sent and the reader has taken in ahead of
// the parser, up to a limit: the room for it is made when the client first
// sends ahead (most never do), and what the parser has taken is let go of
// in halves, so that no byte is moved more than about once.

#include <cstddef>
#include <memory>

#include "platform/net/sockets.h"

namespace remote {

class InputAhead {
public:
    explicit InputAhead(std::size_t limit) : limit_(limit) {}

    std::size_t held() const { return to_ - from_; }
    // Whether more can be taken in now.
    bool hasRoom() const;
    // With room: receives, without waiting, what has arrived on `socket`,
    // through `scratch` until the room is made; answers what the receive
    // answered (0 once the client has closed, -1 with the socket's error,
    // kErrorWouldBlock when nothing has arrived).
    int receive(net::Socket socket, char* scratch, std::size_t scratchBytes);
    // Moves up to `most` bytes to `into`, or only up to and with the first
    // line feed among them; answers how many.
    std::size_t take(char* into, std::size_t most, bool toLineFeed);
    void clear() { from_ = to_ = 0; }

private:
    void letGoOfTaken();

    std::size_t limit_;
    std::unique_ptr<char[]> bytes_;
    std::size_t from_ = 0;
    std::size_t to_ = 0;
};

}  // namespace remote
