#include "links/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ose/ose_host.h"

namespace links {
namespace {

constexpr std::size_t kTransmitStack = 1000;
constexpr ose::OSPRIORITY kTransmitPriority = 3;
constexpr std::int64_t kUnreadTimeoutMs = 250;

void destroyTransmitBlock(receiver::CGenericMessage* message) {
    ose::SEMAPHORE* semaphore = static_cast<SerialTransmitBlock*>(message)->semaphore;
    ose::Signal* signal = receiver::signalOf(message);
    ose::free_buf(&signal);
    if (semaphore != nullptr) ose::signal_sem(semaphore);
}

const receiver::MessageClass kTransmitBlockClass{destroyTransmitBlock};

bool needsEscape(std::uint8_t byte) { return byte < 0x20 || byte == kEscapeByte; }

}  // namespace

SerialTransmitBlock::SerialTransmitBlock() : receiver::CGenericMessage(SIG_SERIAL_TX_DATA, kTransmitBlockClass) {}

SerialTransmitBlock* TakeSemaphoreSafe(ose::SEMAPHORE* semaphore, std::int32_t wait) {
    if (wait == 0 && ose::get_sem(semaphore) <= 0) return nullptr;
    ose::wait_sem(semaphore);
    SerialTransmitBlock* block = receiver::NewMessage<SerialTransmitBlock>();
    block->semaphore = semaphore;
    return block;
}

void EscapeOutput(SerialTransmitBlock& block) {
    if (block.escaped != 0) return;
    const std::uint32_t length = std::min(block.length, block.capacity);
    std::uint8_t* scratch = block.data + block.capacity;
    std::memcpy(scratch, block.data, length);
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t byte = scratch[i];
        if (needsEscape(byte)) {
            block.data[out++] = kEscapeByte;
            block.data[out++] = static_cast<std::uint8_t>(byte ^ 0x20);
        } else {
            block.data[out++] = byte;
        }
    }
    block.length = out;
    block.escaped = 1;
}

std::size_t UnescapeInput(std::uint8_t* bytes, std::size_t n, std::uint8_t& pending) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (pending != 0) {
            bytes[kept++] = static_cast<std::uint8_t>(bytes[i] ^ 0x20);
            pending = 0;
        } else if (bytes[i] == kEscapeByte) {
            pending = 1;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

std::int32_t PostSignal(receiver::CGeneric* object, receiver::CGenericMessage* message) {
    object->Post(message);
    return 0;
}

CSerialPort::~CSerialPort() {
    const ose::PROCESS transmitter = OwnerProcess();
    receiver::CGeneric::Detach(this);
    if (transmitter != ose::no_process && transmitter != ose::current_process()) ose::kill_proc(transmitter);
    if (transmitSemaphore != nullptr) ose::kill_sem(transmitSemaphore);
    for (const int fd : {line_, held_}) {
        if (fd >= 0) ::close(fd);
    }
}

std::int32_t CSerialPort::Open(const char* driverName, std::uint32_t unit, const SerialSettings& settings) {
    if (line_ >= 0 || driverName == nullptr || std::strcmp(driverName, kSerialDriverName) != 0) return -1;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (master < 0) return -1;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return -1;
    }
    const int held = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) {
        ::close(master);
        return -1;
    }
    termios mode{};
    if (::tcgetattr(held, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(held, TCSANOW, &mode);
    }
    line_ = master;
    held_ = held;
    terminalName_ = name;
    settings_ = settings;
    unit_ = unit;
    transmitSemaphore = ose::create_sem(kTransmitCredits);
    ose::start(receiver::CGeneric::StartProcess(kTransmitStack, kTransmitPriority, this, nullptr));
    return 0;
}

std::int32_t CSerialPort::Read(std::uint8_t* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(line_, buffer, n);
        if (got == 0) return 0;
        if (got > 0) {
            if (escaping == 0) return static_cast<std::int32_t>(got);
            const std::size_t kept = UnescapeInput(buffer, static_cast<std::size_t>(got), pendingEscape);
            if (kept > 0) return static_cast<std::int32_t>(kept);
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) return -1;
        if ((ose::host::wait_input(line_, POLLIN) & (POLLERR | POLLNVAL)) != 0) return -1;
    }
}

std::int32_t CSerialPort::Write(const std::uint8_t* bytes, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t written = ::write(line_, bytes + done, n - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            const short ready = ose::host::wait_fd(line_, POLLOUT, kUnreadTimeoutMs);
            if ((ready & (POLLERR | POLLNVAL)) != 0) break;
            if (ready == 0) DropUnread();
        }
    }
    return static_cast<std::int32_t>(done);
}

void CSerialPort::DropUnread() { ::tcflush(held_, TCIFLUSH); }

std::int32_t CSerialPort::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
        case SIG_SERIAL_TX_DATA:
            if (DiscardPending(SIG_SERIAL_DRAIN) != 0) {
                Drain();
            } else {
                Transmit(*static_cast<SerialTransmitBlock*>(message));
            }
            Dispose(message);
            return 1;
        case SIG_SERIAL_DRAIN:
            Drain();
            return receiver::CGeneric::HandleSignal(message);
        default:
            return receiver::CGeneric::HandleSignal(message);
    }
}

void CSerialPort::Drain() {
    while (DiscardPending(SIG_SERIAL_TX_DATA) != 0) {
    }
}

void CSerialPort::Transmit(SerialTransmitBlock& block) {
    if (escaping != 0) EscapeOutput(block);
    Write(block.data, std::min<std::uint32_t>(block.length, sizeof block.data));
}

void CSerialPort::RequestDrain() {
    if (auto* drain = receiver::TryNewMessage<receiver::CGenericMessage>(SIG_SERIAL_DRAIN)) Post(drain);
}

void CSerialPort::OnDriverEvent(std::uint32_t code) {
    ++lineEvents_;
    if (session == nullptr) return;
    if (auto* status = receiver::TryNewMessage<SerialLineStatusMessage>(code)) session->Post(status);
}

void CSerialPort::SetEscaping(std::uint8_t on) {
    const std::uint8_t wanted = on != 0 ? 1 : 0;
    if (wanted == escaping) return;
    escaping = wanted;
    pendingEscape = 0;
}

}  // namespace links
