#pragma once
// A client of the serial driver: the line of a remote-interface module,
// opened with its speed and framing. On the host the line is a
// pseudo-terminal: the port owns its master side, and whoever wants to talk
// to the receiver's serial interface opens the terminal's name (shown when
// the port opens) with a terminal program.

#include <cstddef>
#include <cstdint>
#include <string>

namespace links {

inline constexpr const char* kSerialDriverName = "SCCUART";

struct SerialSettings {
    std::uint32_t baudRate;
    std::int32_t parity;     // 0 none, 1 odd, 2 even
    std::int32_t stopBits;   // code: 0 one, 1 two
    std::int32_t dataBits;   // code: 0 seven, 1 eight
    std::int32_t handshake;  // 0 none
    std::uint8_t terminator;
};

class CSerialPort {
public:
    CSerialPort() = default;
    // Closes the line.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the line of the driver's unit: 0, or -1 for a driver that is
    // not the serial driver, a port already open, or a line the host
    // cannot give.
    std::int32_t Open(const char* driverName, std::uint32_t unit, const SerialSettings& settings);
    // Waits for input and reads at most `n` bytes; answers the count, 0 or
    // less when nothing more can be read.
    std::int32_t Read(std::uint8_t* buffer, std::size_t n);
    // Writes all bytes; answers the count written, less when the line
    // failed.
    std::int32_t Write(const std::uint8_t* bytes, std::size_t n);

    bool IsOpen() const { return line_ >= 0; }
    const std::string& TerminalName() const { return terminalName_; }
    const SerialSettings& Settings() const { return settings_; }
    std::uint32_t Unit() const { return unit_; }

    // Set by the serial session and its reader.
    void* session = nullptr;
    void* reader = nullptr;
    std::uint8_t escaping = 0;
    std::uint8_t pendingEscape = 0;

private:
    int line_ = -1;
    int held_ = -1;  // the terminal side, kept open so the line stays up
    std::string terminalName_;
    SerialSettings settings_{};
    std::uint32_t unit_ = 0;
};

}  // namespace links
