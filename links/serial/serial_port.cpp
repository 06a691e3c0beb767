#include "links/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ose/ose_host.h"

namespace links {

CSerialPort::~CSerialPort() {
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
    const int held = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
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
    return 0;
}

std::int32_t CSerialPort::Read(std::uint8_t* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(line_, buffer, n);
        if (got >= 0) return static_cast<std::int32_t>(got);
        if (errno != EAGAIN && errno != EINTR) return -1;
        if ((ose::host::wait_fd(line_, POLLIN, -1) & (POLLERR | POLLNVAL)) != 0) return -1;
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
        } else if ((ose::host::wait_fd(line_, POLLOUT, -1) & (POLLERR | POLLNVAL)) != 0) {
            break;
        }
    }
    return static_cast<std::int32_t>(done);
}

}  // namespace links
