/*
 * Speaks the host's half of the loader's byte protocol over two file descriptors, one byte or one
 * framed packet at a time. Each command is a letter; longer arguments follow through send_packet,
 * and a checksum comes back through receive_reply. Both sides block on each other's bytes, so
 * every filler byte, echo and verdict has to be sent exactly where the loader reads one, or the
 * two fall out of step. Anything unexpected ends in a PeerError. Programming depends on an earlier
 * successful erase, which the object remembers.
 */
#include "flashloader/host_peer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/byteorder/byte_order.h"

namespace flashloader {

namespace {

constexpr std::uint8_t ack = 'A';
constexpr std::uint8_t nak = 'N';
constexpr int attempts = 3;
constexpr std::uint8_t filler = 0;  // bytes the loader reads and ignores

// The byte that brings the sum of data and checksum to 0 modulo 256, which is what the loader
// tests. Data 01 02 gives 0x100 - 3 = 0xFD; a sum of 0 gives 0x100, which the cast turns into 0.
std::uint8_t checksum_byte(std::span<const std::uint8_t> data) {
    const auto sum = std::accumulate(data.begin(), data.end(), 0U);
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

LoaderPeer::LoaderPeer(int input, int output, std::chrono::milliseconds answer_time)
    : input_(input), output_(output), answer_time_(answer_time) {}

void LoaderPeer::connect() {
    send('F');
    expect(ack, "to the greeting");
}

std::uint8_t LoaderPeer::version() {
    send('V');
    return receive("to 'V'");
}

void LoaderPeer::erase() {
    send('E');
    const std::uint8_t answer = receive("to the erase");
    if (answer == nak) {
        throw PeerError("the loader could not erase the firmware region (a failed erase, or flash chips whose "
                        "first sector reaches into the region); nothing was programmed");
    }
    if (answer != ack) {
        throw PeerError("unexpected answer " + std::to_string(answer) + " to the erase");
    }
    // Set only after the loader's 'A', since program() relies on it to know that the loader will
    // read a packet after 'C'.
    erased_ = true;
}

void LoaderPeer::program(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // Both checks come before the first byte is sent, so a caller's mistake leaves the
    // conversation with the loader intact.
    if (!erased_) {
        throw std::logic_error("program packets go to an erased flash only");
    }
    if (bytes.empty() || bytes.size() > max_program_bytes || bytes.size() % 4 != 0) {
        throw std::invalid_argument("a program packet holds 1 to 63 words");
    }
    // Four address bytes, low byte first, then the data: at most 4 + 252 = 256 bytes, the most
    // that a length byte can announce.
    std::array<std::uint8_t, 4 + max_program_bytes> packet{};
    byteorder::store_le32(packet.data(), address);
    std::copy(bytes.begin(), bytes.end(), packet.begin() + 4);
    send('C');
    send_packet(std::span(packet.data(), 4 + bytes.size()));
    // The loader reads one more byte after accepting the packet and only then answers; without it
    // both sides would wait.
    send(filler);
    expect(ack, "to the program packet at " + hex(address));
}

// After true the loader waits for a go-ahead byte and then sends its sum, so the caller must send
// that byte and call receive_reply() before any other command. After false nothing is pending.
bool LoaderPeer::ask_checksum(std::uint32_t start, std::uint32_t end) {
    std::array<std::uint8_t, 8> range{};
    byteorder::store_le32(range.data(), start);
    byteorder::store_le32(range.data() + 4, end);
    send('H');
    send_packet(range);
    send(filler);
    const std::string awaited = "to the checksum of " + hex(start) + ".." + hex(end);
    const std::uint8_t answer = receive(awaited);
    if (answer != 'X' && answer != nak) {
        throw PeerError("unexpected answer " + std::to_string(answer) + " " + awaited);
    }
    return answer == 'X';
}

std::uint16_t LoaderPeer::checksum(std::uint32_t start, std::uint32_t end) {
    if (!ask_checksum(start, end)) {
        throw PeerError("refused: 'N' to the checksum of " + hex(start) + ".." + hex(end));
    }
    send(filler);
    return receive_reply();
}

bool LoaderPeer::holds(std::uint32_t address) {
    // With the end equal to the start the loader still sums the start byte, so this asks about
    // exactly one byte.
    if (!ask_checksum(address, address)) {
        return false;
    }
    send(filler);
    // The sum is of no interest, but it has to be fetched: otherwise the loader would take the
    // next command byte for part of this exchange.
    receive_reply();
    return true;
}

void LoaderPeer::run() {
    send('R');
    expect(ack, "to 'R'");
}

void LoaderPeer::update(std::uint32_t address, std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> words(image.begin(), image.end());
    // Rounds up to whole words: 5 bytes become (5 + 3) / 4 * 4 = 8. The padding is programmed and
    // also counted in the expected sum below.
    words.resize((words.size() + 3) / 4 * 4, 0xFF);
    erase();
    for (std::size_t done = 0; done < words.size(); done += max_program_bytes) {
        // An image of 600 bytes goes out as packets of 252, 252 and 96 bytes; the last stays a
        // multiple of 4 because the total is one.
        const std::size_t count = std::min(max_program_bytes, words.size() - done);
        program(static_cast<std::uint32_t>(address + done), std::span(words).subspan(done, count));
    }
    // Cut to 16 bits because the loader's own sum wraps at 16 bits.
    const auto expected = static_cast<std::uint16_t>(std::accumulate(words.begin(), words.end(), 0U));
    const auto end = static_cast<std::uint32_t>(address + words.size());
    const std::uint16_t sum = checksum(address, end);
    if (sum != expected) {
        throw PeerError("the flash sums to " + std::to_string(sum) + ", the image to " +
                        std::to_string(expected));
    }
}

void LoaderPeer::send(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop goes on with the rest, and repeats a
        // call that a signal interrupted.
        const ssize_t written = ::write(output_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw PeerError(std::string("cannot send to the loader: ") + std::strerror(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

std::uint8_t LoaderPeer::receive(const std::string& awaited) {
    pollfd entry{input_, POLLIN, 0};
    int ready = 0;
    do {
        // A signal restarts the wait with the full answer time, so the limit holds for each poll
        // and not for the whole call.
        ready = ::poll(&entry, 1, static_cast<int>(answer_time_.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        throw PeerError("no answer " + awaited + "; the loader may have stopped");
    }
    std::uint8_t byte = 0;
    // A read of 0 bytes means that the other end has closed, and it is reported like a failed
    // read.
    if (::read(input_, &byte, 1) != 1) {
        throw PeerError("the loader's link closed while waiting for an answer " + awaited);
    }
    return byte;
}

void LoaderPeer::expect(std::uint8_t wanted, const std::string& awaited) {
    const std::uint8_t answer = receive(awaited);
    if (answer != wanted) {
        throw PeerError(answer == nak ? "refused: 'N' " + awaited
                                      : "unexpected answer " + std::to_string(answer) + " " + awaited);
    }
}

void LoaderPeer::send_packet(std::span<const std::uint8_t> data) {
    // The length travels less one, so that 1 to 256 bytes fit in one byte. Empty data would wrap
    // to 255, so callers must pass at least one byte.
    const auto length = static_cast<std::uint8_t>(data.size() - 1);
    send(length);
    expect(length, "to the packet length");
    std::vector<std::uint8_t> framed(data.begin(), data.end());
    framed.push_back(checksum_byte(data));
    for (int attempt = 0; attempt < attempts; ++attempt) {
        send(framed);
        // Any answer but 'A' counts as a refusal. A repeat sends data and checksum only, as the
        // loader keeps the length it has echoed.
        if (receive("to the packet") == ack) {
            return;
        }
    }
    throw PeerError("the loader refused the packet three times");
}

// The loader's two-byte answer packet; a damaged one is asked for again.
std::uint16_t LoaderPeer::receive_reply() {
    const std::uint8_t length = receive("to the go-ahead");
    // Echoed before it is judged, because the loader sends nothing more until it has its length
    // back.
    send(length);
    if (length != 1) {
        throw PeerError("an answer packet of " + std::to_string(length + 1) + " bytes");
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::uint8_t check = receive("for the checksum");
        std::array<std::uint8_t, 2> reply{};
        for (std::uint8_t& byte : reply) {
            // The loader releases each data byte only in return for a byte from the host.
            send(filler);
            byte = receive("for the answer packet");
        }
        if (checksum_byte(reply) == check) {
            send(ack);
            return byteorder::load_le16(reply.data());
        }
        // Makes the loader start again from the checksum byte; the length is not repeated.
        send(nak);
    }
    throw PeerError("three damaged answer packets");
}

}  // namespace flashloader
