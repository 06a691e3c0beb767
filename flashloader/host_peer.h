#pragma once
// The host's side of the loader's byte protocol, for host tools and tests.
// It talks over file descriptors (a terminal, pipes or a socket) that the
// caller opens, and checks every answer. A refusal, a wrong answer, or an
// answer that does not come in time throws PeerError.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace flashloader {

class PeerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoaderPeer {
public:
    // Image bytes in one program packet: the packet holds the address too.
    static constexpr std::size_t max_program_bytes = 252;

    explicit LoaderPeer(int fd, std::chrono::milliseconds answer_time = std::chrono::seconds(10))
        : LoaderPeer(fd, fd, answer_time) {}
    LoaderPeer(int input, int output, std::chrono::milliseconds answer_time = std::chrono::seconds(10));

    // Greets a loader that has just started, or checks one that runs: it
    // takes 'F' as its start byte or as the presence command.
    void connect();
    std::uint8_t version();
    void erase();
    // One program packet; bytes is 4..252 long, a multiple of 4. Only after
    // an erase: without one the loader would read the packet as commands.
    void program(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::uint16_t checksum(std::uint32_t start, std::uint32_t end);
    // Asks whether the loader's flash has a byte at `address`: the loader
    // sums only bytes of its flash and refuses any other address.
    bool holds(std::uint32_t address);
    void run();

    // Erases, programs the image packet by packet (padded with 0xFF to
    // whole words) and compares the loader's sum over it with its own.
    void update(std::uint32_t address, std::span<const std::uint8_t> image);

    // The byte level, for tests that break the rules on purpose.
    void send(std::span<const std::uint8_t> bytes);
    void send(std::uint8_t byte) { send(std::span(&byte, 1)); }
    std::uint8_t receive(const std::string& awaited);
    void send_packet(std::span<const std::uint8_t> data);

private:
    // 'H' over start..end up to the loader's 'X' (true) or 'N' (false).
    bool ask_checksum(std::uint32_t start, std::uint32_t end);
    void expect(std::uint8_t wanted, const std::string& awaited);
    std::uint16_t receive_reply();

    int input_;
    int output_;
    std::chrono::milliseconds answer_time_;
    bool erased_ = false;
};

}  // namespace flashloader
