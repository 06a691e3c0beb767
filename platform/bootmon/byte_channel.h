#pragma once
// The boot monitor's byte link to the host, on this host a pair of file
// descriptors: standard input and output, a pseudo-terminal of its own, or
// descriptors handed in. Reads wait for the host; they are buffered, since
// the host sends whole packets at once.

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace bootmon {

class ByteChannel {
public:
    // Standard input and output. A terminal is switched to raw mode, so
    // every byte passes unchanged, and restored when the channel closes.
    static std::unique_ptr<ByteChannel> standard_streams();
    // A new pseudo-terminal in raw mode; the host opens terminal_name().
    // The channel keeps that side open too, so a host may come and go.
    // Closing waits briefly until the host has read what was sent.
    static std::unique_ptr<ByteChannel> pseudo_terminal();

    // Descriptors that the caller keeps open and closes.
    ByteChannel(int input, int output);
    ~ByteChannel();
    ByteChannel(const ByteChannel&) = delete;
    ByteChannel& operator=(const ByteChannel&) = delete;

    // Both throw ChannelClosed when the host side has ended.
    std::uint8_t get_byte();
    void put_byte(std::uint8_t byte);

    // Empty unless the channel made its own pseudo-terminal.
    const std::string& terminal_name() const { return terminal_name_; }

private:
    void fill();
    void wait_until_ready(short events) const;
    void wait_until_host_has_read() const;

    int input_;
    int output_;
    int owned_[2] = {-1, -1};
    std::optional<termios> saved_terminal_;
    std::string terminal_name_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace bootmon
