/*
 * Sends bytes through a ByteChannel over real descriptors and plays the host at the other end. A
 * pseudo-terminal shows that data passes unaltered in both directions, and pipes with one end
 * closed show that a vanished host surfaces as ChannelClosed, on input as well as on output.
 * Everything runs in one thread, so each side must finish writing before the other starts to read.
 */
#include "platform/bootmon/byte_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "platform/bootmon/service_vector.h"

namespace {

// All 256 values include the control characters, such as 0x03, 0x0D and 0x11, which a terminal not
// in raw mode would act on or translate.
std::vector<std::uint8_t> every_byte_value() {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// One read may return only part of the data, so it is repeated until count is reached. On end of
// input or an error the result is cut to what arrived, and the caller's comparison then fails.
std::vector<std::uint8_t> read_exactly(int fd, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes.data() + done, count - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

TEST(ByteChannel, APseudoTerminalPassesEveryByteValueUnchangedBothWays) {
    const auto channel = bootmon::ByteChannel::pseudo_terminal();
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
    const int host = ::open(channel->terminal_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(host, 0);
    const std::vector<std::uint8_t> bytes = every_byte_value();

    ASSERT_EQ(::write(host, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::vector<std::uint8_t> received;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        received.push_back(channel->get_byte());
    }
    EXPECT_EQ(received, bytes);

    for (const std::uint8_t byte : bytes) {
        channel->put_byte(byte);
    }
    EXPECT_EQ(read_exactly(host, bytes.size()), bytes);
    ::close(host);
}

TEST(ByteChannel, TheEndOfTheHostsInputClosesTheChannel) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    bootmon::ByteChannel channel(pipe_ends[0], STDOUT_FILENO);
    const std::array<std::uint8_t, 2> bytes{'V', 'F'};
    ASSERT_EQ(::write(pipe_ends[1], bytes.data(), bytes.size()), 2);
    ::close(pipe_ends[1]);

    // Bytes still in the pipe are delivered before its end is noticed, so only the third call
    // throws.
    EXPECT_EQ(channel.get_byte(), 'V');
    EXPECT_EQ(channel.get_byte(), 'F');
    EXPECT_THROW(channel.get_byte(), bootmon::ChannelClosed);
    ::close(pipe_ends[0]);
}

// Writing to a pipe without a reader raises SIGPIPE, which would end the test program; with the
// signal ignored, the write fails with an error that the channel can turn into its exception.
TEST(ByteChannel, AHostThatHasGoneClosesTheChannelOnOutput) {
    ::signal(SIGPIPE, SIG_IGN);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    bootmon::ByteChannel channel(STDIN_FILENO, pipe_ends[1]);
    ::close(pipe_ends[0]);

    EXPECT_THROW(channel.put_byte('A'), bootmon::ChannelClosed);
    ::close(pipe_ends[1]);
}

}  // namespace
