/*
 * Runs a text console with a debug host over a stream connection, in packets that start with a
 * kind byte. OpenSocket connects, says hello and, when given a callback, has a separate debug
 * process run it on the console. Output is formatted into a signal buffer by BuildPacket, then
 * sent and freed by SendPacket; input comes through ReadChar, on which ReadLine builds its echo
 * and editing. One semaphore keeps packets whole between processes. The socket field tells whether
 * the console is connected, and without a connection nothing is sent.
 */
#include "application/debug/test_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "application/debug/debug_channels.h"

namespace application {
namespace {

constexpr std::size_t kHeaderBytes = 5;
constexpr std::size_t kTextRoom = CTestIO::kPacketBytes - kHeaderBytes;  // 511 characters and the zero
constexpr int kLastLineIndex = static_cast<int>(CTestIO::kLineBytes) - 1;
constexpr int kHostPacketBytes = 4;
constexpr ose::OSPRIORITY kDebugPriority = 30;
constexpr std::size_t kDebugStack = 2000;
constexpr ose::OSTIME kGoodbyeWaitMs = 1000;
constexpr char kBackspace = 8;

namespace Kind {
enum : std::uint8_t { hello = 0, goodbye = 1, text = 2, auxText = 3, set1 = 4, clear1 = 5, set2 = 6, clear2 = 7,
                      character = 8 };
}

struct DebugRun {
    ose::SIGSELECT sig_no;
    CTestIO* console;
};

// Runs the callback of every console it is sent.
void debugProcessBody() {
    // A selection that begins with 0 accepts every signal; those other than SIG_DEBUG_RUN are
    // freed and ignored below.
    static const ose::SIGSELECT any[] = {0};
    for (;;) {
        ose::Signal* signal = ose::receive(any);
        CTestIO* console = signal->sig_no == SIG_DEBUG_RUN ? reinterpret_cast<DebugRun*>(signal)->console : nullptr;
        // The console pointer has been copied out by now, so the buffer is not held while the
        // callback runs.
        ose::free_buf(&signal);
        if (console != nullptr) console->RunCallback();
    }
}

// Holds the console's lock for one packet. A kill may unwind the process
// from the signal that gives it back.
class PacketLock {
public:
    explicit PacketLock(ose::SEMAPHORE* lock) : lock_(lock) { ose::wait_sem(lock_); }
    ~PacketLock() noexcept(false) { ose::signal_sem(lock_); }
    PacketLock(const PacketLock&) = delete;
    PacketLock& operator=(const PacketLock&) = delete;

private:
    ose::SEMAPHORE* lock_;
};

}  // namespace

CTestIO::CTestIO() : CTestIO("CTestIO") {}

// The semaphore starts at 1, so one process at a time gets through.
CTestIO::CTestIO(const char* name) : lock_(ose::create_sem(1)) {
    std::snprintf(name_.data(), name_.size(), "%s", name);
}

// Close comes first because its goodbye packet still takes the lock.
CTestIO::~CTestIO() {
    Close();
    ose::kill_sem(lock_);
}

// ---- Connecting ----

void CTestIO::OpenSocket(Callback callback) {
    callback_ = callback;
    if (callback != nullptr) {
        // The process can start before the connection exists: it waits in receive until it is sent
        // a console, and is stopped again below if connecting fails.
        debugProcess_ = ose::create_process(ose::ProcessType::prioritized, "DebugProcess", debugProcessBody,
                                            kDebugStack, kDebugPriority);
        ose::start(debugProcess_);
    }
    const std::uint32_t host = DebugHostAddress();
    socket_ = host != 0 ? net::socket(net::kFamilyInternet, net::kTypeStream, 0) : net::kNoSocket;
    if (socket_ != net::kNoSocket) {
        const net::SocketAddress address = net::InternetAddress(host, TheDebugHost().consolePort);
        if (net::connect(socket_, &address, sizeof address) != 0) {
            net::close(socket_);
            socket_ = net::kNoSocket;
        }
    }
    if (socket_ != net::kNoSocket) {
        SendFormatted(Kind::hello, "%s", name_.data());
        // The hello is sent before the callback is released, so it comes ahead of any output of
        // the callback.
        if (debugProcess_ != ose::no_process) {
            auto* run = reinterpret_cast<DebugRun*>(ose::alloc(sizeof(DebugRun), SIG_DEBUG_RUN));
            run->console = this;
            ose::Signal* signal = reinterpret_cast<ose::Signal*>(run);
            ose::send(&signal, debugProcess_);
        }
    } else {
        StopDebugProcess();
    }
}

void CTestIO::Close() {
    int length = 0;
    // A null packet means there is no connection to say goodbye on, or that formatting failed;
    // then only the debug process is stopped.
    if (std::uint8_t* goodbye = FormatPacket(Kind::goodbye, &length, "%s", name_.data())) {
        SendPacket(goodbye, length);
        net::close(socket_);
        socket_ = net::kNoSocket;
        // A callback that closes its own console pauses here, since StopDebugProcess is about to
        // kill the process it runs in. Other callers go straight on.
        if (ose::current_process() == debugProcess_) ose::delay(kGoodbyeWaitMs);
    }
    StopDebugProcess();
}

void CTestIO::StopDebugProcess() {
    if (debugProcess_ == ose::no_process) return;
    const ose::PROCESS process = debugProcess_;
    // Cleared before the kill: when the process stops itself, nothing after the kill can be relied
    // on to run.
    debugProcess_ = ose::no_process;
    ose::kill_proc(process);
}

void CTestIO::RunCallback() {
    if (callback_ != nullptr) callback_(*this);
}

// ---- Packets to the host ----

std::uint8_t* CTestIO::BuildPacket(std::uint8_t kind, int* length, const char* format, va_list arguments) {
    *length = -1;
    // Without a connection the answer is null and the length stays -1, which Print and PrintAux
    // hand on to their callers.
    if (socket_ == net::kNoSocket) return nullptr;
    auto* packet = reinterpret_cast<std::uint8_t*>(ose::alloc(kPacketBytes, 0));
    const int written = std::vsnprintf(reinterpret_cast<char*>(packet + kHeaderBytes), kTextRoom, format, arguments);
    if (written < 0) {
        ose::Signal* signal = reinterpret_cast<ose::Signal*>(packet);
        ose::free_buf(&signal);
        return nullptr;
    }
    // The length is that of the text kept, without its zero. A text of 600 characters is cut to
    // 511, or 0x01FF, stored low byte first as 0xFF, 0x01; the packet is then 516 bytes long.
    const auto text = static_cast<std::uint16_t>(std::min(written, static_cast<int>(kTextRoom) - 1));
    packet[0] = kind;
    packet[1] = 0;
    packet[2] = 0xFF;
    packet[3] = static_cast<std::uint8_t>(text & 0xFF);
    packet[4] = static_cast<std::uint8_t>(text >> 8);
    *length = text + static_cast<int>(kHeaderBytes);
    return packet;
}

int CTestIO::SendFormatted(std::uint8_t kind, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = 0;
    std::uint8_t* packet = BuildPacket(kind, &length, format, arguments);
    va_end(arguments);
    return SendPacket(packet, length);
}

// Leaves the packet with the caller, who must pass it to SendPacket to have it freed.
std::uint8_t* CTestIO::FormatPacket(std::uint8_t kind, int* length, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::uint8_t* packet = BuildPacket(kind, length, format, arguments);
    va_end(arguments);
    return packet;
}

// Takes over the packet and frees it whether or not the send succeeds. A null packet answers -1,
// so a failed BuildPacket needs no check before this call.
int CTestIO::SendPacket(std::uint8_t* packet, int length) {
    if (packet == nullptr) return -1;
    int sent = 0;
    {
        PacketLock hold(lock_);
        sent = net::send(socket_, packet, length, 0);
    }
    ose::Signal* signal = reinterpret_cast<ose::Signal*>(packet);
    ose::free_buf(&signal);
    return sent < 0 ? -1 : length;
}

// Answers the length of the packet built, header included, even when sending it fails: "abc" gives
// 8.
int CTestIO::PrintKind(std::uint8_t kind, const char* format, va_list arguments) {
    int length = 0;
    std::uint8_t* packet = BuildPacket(kind, &length, format, arguments);
    net::set_errno(0);
    SendPacket(packet, length);
    return length;
}

int CTestIO::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = PrintKind(Kind::text, format, arguments);
    va_end(arguments);
    return length;
}

int CTestIO::PrintAux(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = PrintKind(Kind::auxText, format, arguments);
    va_end(arguments);
    return length;
}

void CTestIO::SendChar(char c) { SendFormatted(Kind::character, "%c", c); }

void CTestIO::ReportState(std::uint8_t& state, std::uint8_t wanted, std::uint8_t kind) {
    if (state == wanted) return;
    // The state changes only once the packet is out, so a report that failed is tried again at the
    // next call, while repeating a reported state sends nothing.
    if (SendFormatted(kind, "%s", name_.data()) >= 0) state = wanted;
}

void CTestIO::SetState1() { ReportState(state1_, 1, Kind::set1); }
void CTestIO::ClearState1() { ReportState(state1_, 0, Kind::clear1); }
void CTestIO::SetState2() { ReportState(state2_, 1, Kind::set2); }
void CTestIO::ClearState2() { ReportState(state2_, 0, Kind::clear2); }

// ---- Packets from the host ----

int CTestIO::ReadExactly(std::uint8_t* bytes, int n) {
    int got = 0;
    while (got < n) {
        const int read = net::recv(socket_, bytes + got, n - got, 0);
        if (read <= 0) return read;
        got += read;
    }
    return got;
}

// A connection that ended or failed ends the console; a failed read is
// not tried again, since it would fail for ever.
char CTestIO::EndConnection() {
    net::close(socket_);
    // With the socket marked as gone, Close sends no goodbye and only stops the debug process.
    socket_ = net::kNoSocket;
    Close();
    return 0;
}

char CTestIO::ReadChar() {
    for (;;) {
        if (socket_ == net::kNoSocket) return 0;
        std::uint8_t packet[kHostPacketBytes] = {};
        int read = 0;
        {
            PacketLock hold(lock_);
            read = ReadExactly(packet, kHostPacketBytes);
            if (read > 0 && packet[0] == Kind::goodbye) {
                std::uint8_t rest[64];
                // Whatever the host still sends after its goodbye is read and dropped until the
                // stream ends; the 0 then takes the same way out as a lost connection.
                while (net::recv(socket_, rest, sizeof rest, 0) > 0) {
                }
                read = 0;
            }
        }
        if (read <= 0) return EndConnection();
        // The character is the last of the four bytes. Packets of other kinds are skipped and the
        // next one is read.
        if (packet[0] == Kind::character) return static_cast<char>(packet[3]);
    }
}

// Reads an echoed line and converts it as scanf does, so the arguments must be pointers that match
// the format. Typing 42 and return stores "42\n", and "%d" answers 1; a lost connection answers 0.
int CTestIO::ReadLine(const char* format, ...) {
    int count = 0;
    for (;;) {
        const char c = ReadChar();
        if (c == 0) return 0;
        if (c == kBackspace) {
            if (count > 0) {
                --count;
                // Stepping back, writing a blank and stepping back again wipes the character from
                // the host's display.
                for (const char echo : {kBackspace, ' ', kBackspace}) SendChar(echo);
            }
            continue;
        }
        if (count < kLastLineIndex) {
            line_[static_cast<std::size_t>(count++)] = c;
            SendChar(c);
        }
        // A full line ends as if return had been typed, which keeps the last element free for the
        // zero.
        if (c == '\r' || count >= kLastLineIndex) {
            SendChar('\n');
            line_[static_cast<std::size_t>(count - 1)] = '\n';
            line_[static_cast<std::size_t>(count)] = '\0';
            va_list arguments;
            va_start(arguments, format);
            const int converted = std::vsscanf(line_.data(), format, arguments);
            va_end(arguments);
            return converted;
        }
    }
}

}  // namespace application
