/*
 * Carries bytes between a serial channel and a pseudo-terminal. Output goes straight to the master
 * side; input is read by a kernel process that listen(true) starts and that offers each piece to
 * the channel's callback. What the callback leaves stays in waiting_, and the process sleeps on
 * room_ until roomForInput signals it, reading nothing more meanwhile.
 */
#include "platform/board/serial/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::size_t kLineProcessStack = 4096;
constexpr ose::OSPRIORITY kLinePriority = 10;
constexpr std::size_t kLargestRead = 4096;

}  // namespace

PtyLine::PtyLine(LineInput input) : input_(std::move(input)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    // The terminal's own side is opened last, so on failure only the master can need closing; the
    // destructor does not run for a constructor that throws.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0 ||
        (held_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal for the serial line");
    }
    termios mode{};
    if (::tcgetattr(held_, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(held_, TCSANOW, &mode);
    }
    name_ = name;
}

PtyLine::~PtyLine() {
    *alive_ = false;
    // The process waits on the master descriptor, so listening ends before that is closed.
    listen(false);
    ose::host::closing_fd(master_);
    ::close(held_);
    ::close(master_);
}

std::size_t PtyLine::send(std::span<const std::uint8_t> bytes) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

void PtyLine::dropUnread() { ::tcflush(held_, TCIFLUSH); }

void PtyLine::roomForInput() {
    // Signals only while no signal is stored, so repeated calls cannot pile up wake-ups.
    if (room_ != nullptr && ose::get_sem(room_) <= 0) ose::signal_sem(room_);
}

void PtyLine::listen(bool on) {
    if (on == (process_ != ose::no_process)) return;
    if (!on) {
        if (process_ != ose::current_process()) ose::kill_proc(process_);
        ose::kill_sem(room_);
        forgetProcesses();
        return;
    }
    ::tcflush(master_, TCIFLUSH);
    waiting_.clear();
    room_ = ose::create_sem(0);
    process_ = ose::create_process(ose::ProcessType::prioritized, ("line " + name_).c_str(), [this] { serve(); },
                                   kLineProcessStack, kLinePriority);
    // The callback can outlive this object, so it holds its own share of alive_ and touches the
    // line only while that is true.
    ose::host::at_system_end([this, alive = alive_] {
        if (*alive) forgetProcesses();
    });
    ose::start(process_);
}

void PtyLine::forgetProcesses() {
    process_ = ose::no_process;
    room_ = nullptr;
}

void PtyLine::serve() {
    for (;;) {
        if (waiting_.empty()) {
            const short ready = ose::host::wait_input(master_, POLLIN);
            if ((ready & POLLIN) == 0) {
                ose::delay(100);
                continue;
            }
            std::uint8_t piece[kLargestRead];
            const ssize_t got = ::read(master_, piece, sizeof piece);
            if (got <= 0) continue;
            waiting_.assign(piece, piece + got);
        }
        const std::size_t taken = input_(waiting_);
        // With 10 bytes waiting and 4 taken, 6 stay and are offered again after the next signal;
        // the callback must not report more than it was given.
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(taken));
        if (!waiting_.empty()) ose::wait_sem(room_);
    }
}

std::unique_ptr<SerialLineEnd> makePseudoTerminalLine(LineInput input) {
    return std::make_unique<PtyLine>(std::move(input));
}

}  // namespace board
