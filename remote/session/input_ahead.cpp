/*
 * Buffers one client's input between the socket and the parser: receive appends at to_, take
 * copies out from from_, and the bytes between the two are those still held. Space in front of
 * from_ is regained only at the next receive, through letGoOfTaken.
 */
#include "remote/session/input_ahead.h"

#include <algorithm>
#include <cstring>

namespace remote {

// A buffer filled to its end has room again once half is taken, since receive first moves the rest
// down: with a limit of 8, from_ 4 and to_ 8 become 0 and 4.
bool InputAhead::hasRoom() const { return to_ < limit_ || from_ >= limit_ / 2; }

int InputAhead::receive(net::Socket socket, char* scratch, std::size_t scratchBytes) {
    if (bytes_ == nullptr) {
        // Capped at limit_ because the block made below has just that size.
        const int received =
            net::recv(socket, scratch, static_cast<int>(std::min(scratchBytes, limit_)), net::kReceiveDontWait);
        if (received > 0) {
            bytes_ = std::make_unique_for_overwrite<char[]>(limit_);
            std::memcpy(bytes_.get(), scratch, static_cast<std::size_t>(received));
            to_ = static_cast<std::size_t>(received);
        }
        return received;
    }
    letGoOfTaken();
    // Needs hasRoom() beforehand: with no space left the length would be 0, and an answer of 0
    // reads as a closed client.
    const int received =
        net::recv(socket, bytes_.get() + to_, static_cast<int>(limit_ - to_), net::kReceiveDontWait);
    if (received > 0) to_ += static_cast<std::size_t>(received);
    return received;
}

std::size_t InputAhead::take(char* into, std::size_t most, bool toLineFeed) {
    const char* from = bytes_.get() + from_;
    std::size_t length = std::min(most, held());
    if (toLineFeed) {
        const auto* found = static_cast<const char*>(std::memchr(from, '\n', length));
        if (found != nullptr) length = static_cast<std::size_t>(found - from) + 1;
    }
    std::memcpy(into, from, length);
    from_ += length;
    return length;
}

void InputAhead::letGoOfTaken() {
    if (from_ == to_) {
        from_ = to_ = 0;
    } else if (from_ >= limit_ / 2) {
        std::memmove(bytes_.get(), bytes_.get() + from_, held());
        to_ -= from_;
        from_ = 0;
    }
}

}  // namespace remote
