/*
 * Passes single bytes between the boot monitor and its host over a pair of descriptors. Input
 * comes through buffer_, which get_byte empties and fill refills with one read; output is written
 * at once, byte by byte. Interrupted calls are repeated, a descriptor that is not ready is polled,
 * and other errors or the end of input throw ChannelClosed. The factories record in
 * saved_terminal_, terminal_name_ and owned_ what the destructor must restore, wait for and close.
 */
#include "platform/bootmon/byte_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/bootmon/service_vector.h"

namespace bootmon {

namespace {

[[noreturn]] void closed(const char* what) {
    throw ChannelClosed(std::string("byte channel: ") + what);
}

void make_raw(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
        throw std::runtime_error(std::string("byte channel: ") + std::strerror(errno));
    }
    ::cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
}

}  // namespace

std::unique_ptr<ByteChannel> ByteChannel::standard_streams() {
    auto channel = std::make_unique<ByteChannel>(STDIN_FILENO, STDOUT_FILENO);
    termios mode{};
    if (::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &mode) == 0) {
        // Saved before make_raw changes the mode; for a pipe or file it stays empty, so the
        // destructor restores nothing.
        channel->saved_terminal_ = mode;
        make_raw(STDIN_FILENO);
    }
    return channel;
}

std::unique_ptr<ByteChannel> ByteChannel::pseudo_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    }
    const int held = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (held < 0) {
        ::close(master);
        throw std::runtime_error(std::string(name) + ": " + std::strerror(errno));
    }
    make_raw(held);
    auto channel = std::make_unique<ByteChannel>(master, master);
    // The destructor closes only descriptors noted here; owned_[1] also lets it ask how much the
    // host has left unread.
    channel->owned_[0] = master;
    channel->owned_[1] = held;
    channel->terminal_name_ = name;
    return channel;
}

ByteChannel::ByteChannel(int input, int output) : input_(input), output_(output) {}

ByteChannel::~ByteChannel() {
    // A terminal name marks a pseudo-terminal made here; the wait must come before its descriptors
    // are closed.
    if (!terminal_name_.empty()) {
        wait_until_host_has_read();
    }
    if (saved_terminal_) {
        ::tcsetattr(input_, TCSANOW, &*saved_terminal_);
    }
    for (int fd : owned_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::uint8_t ByteChannel::get_byte() {
    // Equal indexes mean an empty buffer, as at the start. fill either throws or leaves at least
    // one byte, so the access below stays inside the filled part.
    if (next_ == filled_) {
        fill();
    }
    return buffer_[next_++];
}

void ByteChannel::put_byte(std::uint8_t byte) {
    for (;;) {
        const ssize_t written = ::write(output_, &byte, 1);
        if (written == 1) {
            return;
        }
        // A non-blocking descriptor gives EAGAIN when it is full; sleeping in poll avoids spinning
        // on the write.
        if (written < 0 && errno == EAGAIN) {
            wait_until_ready(POLLOUT);
        } else if (written < 0 && errno != EINTR) {
            closed(std::strerror(errno));
        }
    }
}

void ByteChannel::fill() {
    for (;;) {
        const ssize_t count = ::read(input_, buffer_.data(), buffer_.size());
        if (count > 0) {
            next_ = 0;
            filled_ = static_cast<std::size_t>(count);
            return;
        }
        if (count == 0) {
            closed("the host has closed its end");
        }
        if (errno == EAGAIN) {
            wait_until_ready(POLLIN);
        } else if (errno != EINTR) {
            closed(std::strerror(errno));
        }
    }
}

// A pseudo-terminal drops what the host has not read yet when it closes, so
// the last answers would be lost. Waits a second at most: the host may be
// gone.
void ByteChannel::wait_until_host_has_read() const {
    constexpr int checks = 100;
    constexpr useconds_t check_interval = 10000;
    for (int check = 0; check < checks; ++check) {
        ::usleep(check_interval);
        int unread = 0;
        // Bytes the host has yet to read queue on the terminal's own side, so an empty queue there
        // means that all was read; a failed query ends the wait too.
        if (::ioctl(owned_[1], FIONREAD, &unread) != 0 || unread == 0) {
            return;
        }
    }
}

void ByteChannel::wait_until_ready(short events) const {
    // The poll has no time limit and its result is not looked at, because the caller repeats its
    // read or write and judges by that.
    pollfd entry{events == POLLIN ? input_ : output_, events, 0};
    ::poll(&entry, 1, -1);
}

}  // namespace bootmon
