#include "platform/board/front_panel/panel_server.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/board/front_panel/front_panel_link.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

namespace link = frontpanel_link;
using panel::PanelAction;

constexpr ose::OSPRIORITY kPanelPriority = 20;
constexpr std::size_t kPanelStack = 16384;
constexpr std::size_t kReadBytes = 256;
// How often a served socket connection looks for a newer one.
constexpr std::int64_t kTakeOverCheckMs = 500;
constexpr ose::OSTIME kTerminalRetryMs = 500;
// The panel plays on while the controller has at most this many bytes for
// the link, and waits for the line otherwise.
constexpr std::size_t kMostBytesWaiting = 16;
constexpr ose::OSTIME kLineWaitMs = 5;

std::runtime_error failure(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

int openTerminal(int& slave, std::string& name) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) throw failure("cannot open a pseudo-terminal for the front panel");
    std::array<char, 128> path{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, path.data(), path.size()) != 0) {
        ::close(master);
        throw failure("cannot open a pseudo-terminal for the front panel");
    }
    slave = ::open(path.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        throw failure("cannot open the front panel's terminal");
    }
    // Bytes pass as typed, and nothing the panel answers is echoed back to it.
    termios mode{};
    if (::tcgetattr(slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
    }
    name = path.data();
    return master;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("the front panel's socket path " + path + " is empty or too long");
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// A socket left by a run that ended without removing it is replaced; a
// socket someone serves, and any other kind of file, is left alone.
void clearStaleSocket(const std::string& path, const sockaddr_un& address) {
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) return;
    if (!S_ISSOCK(found.st_mode)) throw std::runtime_error(path + " exists and is not a socket: it is left as it is");
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool served =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) ::close(probe);
    if (served) throw std::runtime_error(path + " is in use by another program");
    ::unlink(path.c_str());
}

int openSocket(const std::string& path) {
    const sockaddr_un address = addressOf(path);
    clearStaleSocket(path, address);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) throw failure("cannot make the front panel's socket");
    // Whoever reaches the socket presses the instrument's keys: only the
    // user who runs the firmware may.
    const mode_t before = ::umask(0177);
    const bool bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(listener, 4) != 0) {
        const std::runtime_error error = failure("cannot listen on " + path);
        ::close(listener);
        throw error;
    }
    return listener;
}

// One knob byte carries up to 31 steps of knob 1 and 15 of knob 2.
int largestStep(int knob) { return knob == 1 ? link::kKnob1LargestStep : link::kKnob2LargestStep; }

}  // namespace

PanelServer::PanelServer(const std::string& where, FrontPanelController& controller)
    : controller_(controller), terminal_(where == kTerminal) {
    if (terminal_) {
        connection_ = openTerminal(terminalSlave_, name_);
    } else {
        listener_ = openSocket(where);
        name_ = where;
    }
}

PanelServer::~PanelServer() {
    for (const int fd : {connection_, terminalSlave_, listener_}) {
        if (fd >= 0) ::close(fd);
    }
    if (!terminal_) ::unlink(name_.c_str());
}

void PanelServer::start() {
    const ose::PROCESS process =
        ose::create_process(ose::ProcessType::prioritized, "front_panel", [this] { serve(); }, kPanelStack, kPanelPriority);
    ose::start(process);
}

void PanelServer::serve() {
    std::array<std::uint8_t, kReadBytes> buffer{};
    for (;;) {
        if (connection_ < 0) {
            takeConnection(true);
            continue;
        }
        const short ready = ose::host::wait_fd(connection_, POLLIN, terminal_ ? -1 : kTakeOverCheckMs);
        if (!terminal_) takeConnection(false);
        if (ready == 0 || connection_ < 0) continue;
        const ssize_t got = ::read(connection_, buffer.data(), buffer.size());
        if (got > 0) {
            take(std::span(buffer.data(), static_cast<std::size_t>(got)));
        } else if (!terminal_ && (got == 0 || (errno != EAGAIN && errno != EINTR))) {
            closeConnection();
        } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
            ose::delay(kTerminalRetryMs);  // a terminal that failed: try again later
        }
    }
}

// Takes a waiting connection; it takes over from the one served so far.
void PanelServer::takeConnection(bool wait) {
    if (wait && ose::host::wait_fd(listener_, POLLIN, -1) == 0) return;
    const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) return;
    if (connection_ >= 0) {
        say("another connection took over the panel\n");
        closeConnection();
    }
    connection_ = accepted;
}

void PanelServer::closeConnection() {
    if (held_) controller_.releaseKey(*held_);
    held_.reset();
    ose::host::closing_fd(connection_);
    ::close(connection_);
    connection_ = -1;
    reader_ = panel::PanelReader{};
}

void PanelServer::take(std::span<const std::uint8_t> bytes) {
    std::vector<PanelAction> actions;
    std::string replies;
    reader_.read(bytes, actions, replies);
    reader_.endOfChunk(actions);
    for (const PanelAction& action : actions) play(action, replies);
    if (!replies.empty()) say(replies);
}

void PanelServer::play(const PanelAction& action, std::string& replies) {
    waitForTheLink();
    switch (action.kind) {
        case PanelAction::Kind::click:
            controller_.pressKey(action.key);
            controller_.releaseKey(action.key);
            break;
        case PanelAction::Kind::hold:
            if (held_) controller_.releaseKey(*held_);
            controller_.pressKey(action.key);
            held_ = action.key;
            break;
        case PanelAction::Kind::release:
            if (!held_) {
                replies += std::string(panel::kReplyPrefix) + "no key is held\n";
                break;
            }
            controller_.releaseKey(*held_);
            held_.reset();
            break;
        case PanelAction::Kind::turn:
            for (int left = action.steps; left != 0;) {
                const int step = std::clamp(left, -largestStep(action.knob), largestStep(action.knob));
                controller_.turnKnob(action.knob, step);
                left -= step;
            }
            break;
    }
}

// Waits while the controller's bytes queue up for the link, so that a
// flood of keys goes at the line's pace instead of piling up.
void PanelServer::waitForTheLink() {
    while (controller_.bytesWaiting() > kMostBytesWaiting) ose::delay(kLineWaitMs);
}

void PanelServer::say(const std::string& replies) {
    if (connection_ < 0) return;
    const std::string text = replies.starts_with(panel::kReplyPrefix) ? replies : std::string(panel::kReplyPrefix) + replies;
    // Whatever the connection does not take at once is dropped.
    if (terminal_) {
        [[maybe_unused]] const ssize_t written = ::write(connection_, text.data(), text.size());
    } else {
        [[maybe_unused]] const ssize_t sent = ::send(connection_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

}  // namespace board
