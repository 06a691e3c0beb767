#include "flashloader/loader.h"

#include <array>
#include <cstddef>
#include <span>

#include "flashloader/board_init.h"
#include "flashloader/flash_manager.h"
#include "flashloader/pictures.h"
#include "platform/byteorder/byte_order.h"

namespace flashloader {

namespace {

constexpr std::uint8_t ack = 'A';
constexpr std::uint8_t nak = 'N';
constexpr std::uint8_t checksum_follows = 'X';
constexpr int attempts = 3;
constexpr std::size_t packet_capacity = 256;
constexpr std::size_t address_bytes = 4;
constexpr std::size_t range_bytes = 8;
constexpr std::size_t max_words = packet_capacity / 4 - 1;
constexpr std::uint32_t erased_word = 0xFFFFFFFF;

enum class Next { command, stop, firmware_started };

class CommandLoop {
public:
    CommandLoop(const bootmon::ServiceVector& services, board::RegisterSpace& bus, flash_manager& flash)
        : services_(services), bus_(bus), flash_(flash) {}

    LoaderEnd run();

private:
    Next serve(std::uint8_t command);
    Next erase();
    Next program();
    Next checksum();
    Next run_firmware();
    bool receive_packet();
    bool send_reply();
    bool programmable(std::uint64_t target, std::size_t words) const;
    bool summable(std::uint64_t start, std::uint64_t end) const;

    std::uint8_t get() const { return services_.get_byte(); }
    void put(std::uint8_t byte) const { services_.put_byte(byte); }

    const bootmon::ServiceVector& services_;
    board::RegisterSpace& bus_;
    flash_manager& flash_;
    std::array<std::uint8_t, packet_capacity> packet_{};
    std::size_t packet_length_ = 0;
    std::array<std::uint8_t, 2> reply_{};
    bool erased_ = false;
    bool first_program_ = true;
};

LoaderEnd CommandLoop::run() {
    get();  // any byte starts the conversation
    put(ack);
    for (;;) {
        switch (serve(get())) {
            case Next::command:
                break;
            case Next::stop:
                return LoaderEnd::stopped;
            case Next::firmware_started:
                return LoaderEnd::firmware_started;
        }
    }
}

Next CommandLoop::serve(std::uint8_t command) {
    switch (command) {
        case 'V':
            put(loader_version);
            return Next::command;
        case 'F':
        case 'f':
            put(ack);
            return Next::command;
        case 'E':
            return erase();
        case 'C':
            return program();
        case 'H':
            return checksum();
        case 'R':
            return run_firmware();
        default:
            return Next::command;  // no answer
    }
}

// Chips whose first sector reaches past the boot monitor's region into
// the firmware's (the 00A4 set) cannot erase the firmware region alone:
// erasing all but that sector would leave old words in the region's first
// part, where no new word can be programmed over them. Such an erase is
// refused and erases nothing.
Next CommandLoop::erase() {
    services_.show_picture(erasing_picture());
    if (flash_sector_starts_at(flash_, firmware_start) &&
        flash_erase_range(flash_, firmware_start, 0xFFFFFFFF, services_.keep_alive) == flash_ok) {
        erased_ = true;
        put(ack);
    } else {
        put(nak);
    }
    return Next::command;
}

// A packet: an address and 1 to 63 words, each word's bytes in the order
// they are to lie in flash.
Next CommandLoop::program() {
    if (first_program_) {
        first_program_ = false;
        services_.show_picture(updating_picture());
    }
    services_.keep_alive();
    if (!erased_) {
        put(nak);
        return Next::command;
    }
    if (!receive_packet()) {
        return Next::stop;
    }
    get();  // the host sends one byte more, which carries nothing
    // A packet of the wrong length or an unaligned target stops the loader
    // without an answer.
    const std::uint32_t target = byteorder::load_le32(packet_.data());
    if (packet_length_ <= address_bytes || packet_length_ % 4 != 0 || target % 4 != 0) {
        return Next::stop;
    }
    const std::size_t count = packet_length_ / 4 - 1;
    if (!programmable(target, count)) {
        put(nak);
        return Next::command;
    }
    std::array<std::uint32_t, max_words> words{};
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = byteorder::load_be32(&packet_[address_bytes + 4 * i]);
    }
    if (flash_program(flash_, target, std::span(words.data(), count)) != flash_ok) {
        put(nak);
        return Next::stop;
    }
    put(ack);
    return Next::command;
}

// The sum of the bytes from the start up to the byte before the end; the
// start byte counts even when the end is not above the start.
Next CommandLoop::checksum() {
    if (!receive_packet()) {
        return Next::stop;
    }
    get();  // the host sends one byte more, which carries nothing
    const std::uint32_t start = byteorder::load_le32(packet_.data());
    const std::uint32_t end = byteorder::load_le32(packet_.data() + address_bytes);
    if (packet_length_ < range_bytes || !summable(start, end)) {
        put(nak);
        return Next::command;
    }
    std::uint16_t sum = 0;
    std::uint64_t address = start;
    do {
        sum = static_cast<std::uint16_t>(sum + bus_.read8(static_cast<board::Address>(address)));
    } while (++address < end);
    put(checksum_follows);
    get();  // the host's go-ahead, whatever its value
    byteorder::store_le16(reply_.data(), sum);
    return send_reply() ? Next::command : Next::stop;
}

// On this host the hand-over is the end of the loader.
Next CommandLoop::run_firmware() {
    put(ack);
    return bus_.read32(firmware_start) == erased_word ? Next::stop : Next::firmware_started;
}

// Length byte, echoed; then the data bytes and a checksum byte that makes
// their sum 0 modulo 256, answered 'A' or 'N'. After 'N' the host sends the
// data and checksum again; the third failure stops the loader.
bool CommandLoop::receive_packet() {
    const std::uint8_t length = get();
    put(length);
    const std::size_t count = std::size_t{length} + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            packet_[i] = get();
            sum = static_cast<std::uint8_t>(sum + packet_[i]);
        }
        sum = static_cast<std::uint8_t>(sum + get());
        if (sum == 0) {
            packet_length_ = count;
            put(ack);
            return true;
        }
        put(nak);
    }
    return false;
}

// Length less one, which the host echoes; then the checksum and, for each
// data byte, one byte from the host and the data byte in return; then the
// host's verdict. 'N' repeats from the checksum, three attempts in all.
bool CommandLoop::send_reply() {
    const auto length_byte = static_cast<std::uint8_t>(reply_.size() - 1);
    put(length_byte);
    if (get() != length_byte) {
        return false;
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : reply_) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        put(static_cast<std::uint8_t>(0x100 - sum));
        for (const std::uint8_t byte : reply_) {
            get();
            put(byte);
        }
        const std::uint8_t verdict = get();
        if (verdict == ack) {
            return true;
        }
        if (verdict != nak) {
            return false;
        }
    }
    return false;
}

// Only words of the identified flash above the boot monitor's region are
// programmed.
bool CommandLoop::programmable(std::uint64_t target, std::size_t words) const {
    return target >= firmware_start && target + 4 * words <= flash_window(flash_).end;
}

// Only bytes of the identified flash are summed.
bool CommandLoop::summable(std::uint64_t start, std::uint64_t end) const {
    const FlashWindow window = flash_window(flash_);
    const std::uint64_t last = end > start ? end - 1 : start;
    return start >= window.begin && last < window.end;
}

}  // namespace

LoaderEnd loader_main(const bootmon::ServiceVector& services, board::RegisterSpace& bus) {
    CpldRegisterShadow cpld;
    flash_manager flash;
    init_board(bus, cpld);
    flash_identify(flash, bus, flash_base);  // without a device every erase fails
    return CommandLoop(services, bus, flash).run();
}

}  // namespace flashloader
