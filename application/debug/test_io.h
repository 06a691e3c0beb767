#pragma once
// The debug console: a text console over one TCP connection to the debug
// host's console port (see debug_channels.h). Every packet, both ways, is
// {kind, 0, 0xFF, text length (16 bits, low byte first), text}. The
// receiver sends hello (0) and goodbye (1) with the console's name, text
// (2 and 3), state changes (4 to 7, with the name) and the echo of a typed
// character (8); the host sends 4-byte packets: kind 8 carries a typed
// character in its last byte, kind 1 ends the connection, others are
// skipped.
//
// The owner may hand a callback to OpenSocket; it then runs in a process
// of its own ("DebugProcess"), and the owner and that process share the
// console: a packet is sent and read whole under the console's lock.

#include <array>
#include <cstdarg>
#include <cstdint>

#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace application {

inline constexpr ose::SIGSELECT SIG_DEBUG_RUN = 0xBB000000;

class CTestIO {
public:
    using Callback = void (*)(CTestIO&);
    static constexpr std::size_t kLineBytes = 512;
    static constexpr std::size_t kPacketBytes = 517;

    CTestIO();
    // A name of at most 31 characters.
    explicit CTestIO(const char* name);
    virtual ~CTestIO();
    CTestIO(const CTestIO&) = delete;
    CTestIO& operator=(const CTestIO&) = delete;

    // Connects the console, with `callback` run in DebugProcess when given.
    void OpenSocket(Callback callback);
    void Close();
    // Answer the packet's length (5 + the text's), -1 when not connected
    // or formatting failed.
    int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int PrintAux(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reads and edits a line with echo (backspace takes a character back; a
    // line ends with CR, or when 511 characters are typed), then scans it
    // with `format`; answers the items converted, 0 once the connection
    // ended.
    int ReadLine(const char* format, ...) __attribute__((format(scanf, 2, 3)));
    // The next typed character, 0 once the connection ended.
    char ReadChar();
    void SetState1();
    void ClearState1();
    void SetState2();
    void ClearState2();
    void RunCallback();
    void SendChar(char c);

    bool connected() const { return socket_ != net::kNoSocket; }
    const char* name() const { return name_.data(); }
    const char* line() const { return line_.data(); }
    ose::PROCESS debugProcess() const { return debugProcess_; }

private:
    // A packet of `kind` with the formatted text, or none (length -1).
    std::uint8_t* BuildPacket(std::uint8_t kind, int* length, const char* format, va_list arguments);
    std::uint8_t* FormatPacket(std::uint8_t kind, int* length, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Builds and sends a packet; answers its length, or -1.
    int SendFormatted(std::uint8_t kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Sends and frees the packet; answers its length, or -1.
    int SendPacket(std::uint8_t* packet, int length);
    int PrintKind(std::uint8_t kind, const char* format, va_list arguments);
    void ReportState(std::uint8_t& state, std::uint8_t wanted, std::uint8_t kind);
    // Reads exactly `n` bytes: the bytes read, or 0 or less at the end.
    int ReadExactly(std::uint8_t* bytes, int n);
    char EndConnection();
    void StopDebugProcess();

    net::Socket socket_ = net::kNoSocket;
    std::array<char, kLineBytes> line_{};
    std::uint8_t state1_ = 0;
    std::uint8_t state2_ = 0;
    std::array<char, 32> name_{};
    ose::PROCESS debugProcess_ = ose::no_process;
    Callback callback_ = nullptr;
    ose::SEMAPHORE* lock_ = nullptr;
};

}  // namespace application
