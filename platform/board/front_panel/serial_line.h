#pragma once
// An asynchronous serial line between two device models: the framing both
// ends are set to, the receiving end of the line, and a transmitter that puts
// bytes on the line one byte time apart, in virtual time.

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

namespace board {

struct LineSettings {
    std::uint32_t baud;
    std::uint8_t dataBits;
    char parity;  // 'N', 'O' or 'E'
    std::uint8_t stopBits;
};
bool operator==(const LineSettings& a, const LineSettings& b);

inline constexpr LineSettings k9600Baud8N1{9600, 8, 'N', 1};

// Start bit, data bits, parity bit and stop bits at the line's speed.
std::uint64_t byteTimeUs(const LineSettings& settings);

class SerialEnd {
public:
    virtual ~SerialEnd() = default;
    // A character's start bit has arrived: the line is no longer idle, and
    // the character follows with receiveByte once its stop bits are in.
    virtual void characterStarted() {}
    // A byte has arrived, sent with `sender`'s framing: a receiver set to
    // other framing sees a framing error instead of the byte.
    virtual void receiveByte(std::uint8_t byte, const LineSettings& sender) = 0;
};

class SerialTransmitter {
public:
    using Sent = std::function<void()>;

    explicit SerialTransmitter(LineSettings settings) : settings_(settings) {}
    ~SerialTransmitter();
    SerialTransmitter(const SerialTransmitter&) = delete;
    SerialTransmitter& operator=(const SerialTransmitter&) = delete;

    void connect(SerialEnd* farEnd) { farEnd_ = farEnd; }
    void setSettings(const LineSettings& settings) { settings_ = settings; }
    const LineSettings& settings() const { return settings_; }

    // Queues the bytes behind those already waiting; each reaches the far
    // end when its last stop bit has gone out. `sent` runs after the last one.
    void send(std::span<const std::uint8_t> bytes, Sent sent = {});
    bool busy() const { return timer_ != 0; }
    // Bytes queued behind the one on the line.
    std::size_t waiting() const { return waiting_.size(); }
    // Drops the bytes not yet on the line; the byte on the line completes.
    void dropWaiting();
    // The kernel whose timer paces the line has ended: nothing is on the
    // line any more.
    void forget();

private:
    struct Waiting {
        std::uint8_t byte;
        Sent sent;
    };
    void startNext();
    void finishByte();

    LineSettings settings_;
    SerialEnd* farEnd_ = nullptr;
    std::deque<Waiting> waiting_;
    Waiting onLine_{};
    std::uint64_t timer_ = 0;
};

}  // namespace board
