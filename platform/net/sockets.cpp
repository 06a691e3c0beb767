// The socket calls on host descriptors, the stack's error numbers, and the
// connection events of listening sockets.

#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/byteorder/byte_order.h"
#include "platform/net/host_binding.h"
#include "platform/ose/ose_host.h"

namespace net {
namespace {

// The watcher takes a connection event back once its socket has been
// accepted on (or the attempt failed), and watches again.
constexpr ose::SIGSELECT kEventTaken = 0x7DFE;
// A selection starts with the count of signal numbers that follow it.
constexpr ose::SIGSELECT kEventTakenSelection[] = {1, kEventTaken};
constexpr ose::OSPRIORITY kWatcherPriority = 3;
constexpr std::size_t kWatcherStack = 1024;

// What the stack remembers about a socket beyond the host descriptor. A time-out of 0 means
// waiting without limit. The watcher exists only while a listening socket has its connection
// events switched on.
struct SocketState {
    int sendTimeoutMs = 0;
    int receiveTimeoutMs = 0;
    ose::PROCESS eventProcess = ose::no_process;
    ose::PROCESS watcher = ose::no_process;
    bool listening = false;
    bool connectionEvents = false;
    bool eventPending = false;
    bool nonBlocking = false;
    bool peerAhead = false;  // the last recv filled the caller's buffer
};

// Holds each socket from socket or accept until close or the system's end. Map entries keep their
// place when others are added, so a state pointer stays good until its own socket is erased; after
// a wait it must be looked up again, since another process may have closed the socket.
std::map<Socket, SocketState> openSockets;
InterfaceControl interfaceControl = nullptr;

// The host's error numbers and the stack's number for each; where several
// host numbers share one of the stack's, the first stands for it.
struct ErrorNumbers {
    int host;
    int stack;
};
// Read in both directions: stackErrorOf searches by host number, HostErrorText by stack number.
// The order of rows that share a stack number therefore decides the text shown.
constexpr ErrorNumbers kErrorNumbers[] = {
    {EBADF, kErrorBadSocket},
    {ENOTSOCK, kErrorBadSocket},
    {EACCES, kErrorAccess},
    {EPERM, kErrorAccess},
    {EINVAL, kErrorInvalid},
    {ENFILE, kErrorTableFull},
    {EMFILE, kErrorTableFull},
    {EPIPE, kErrorBrokenPipe},
    {EAGAIN, kErrorWouldBlock},
    {EADDRINUSE, kErrorAddressInUse},
    {EADDRNOTAVAIL, kErrorAddressNotAvailable},
    {ENETUNREACH, kErrorNetworkUnreachable},
    {ECONNABORTED, kErrorConnectionAborted},
    {ECONNRESET, kErrorConnectionReset},
    {ENOBUFS, kErrorNoBufferSpace},
    {ENOMEM, kErrorNoBufferSpace},
    {ENOTCONN, kErrorNotConnected},
    {ETIMEDOUT, kErrorTimedOut},
    {ECONNREFUSED, kErrorConnectionRefused},
};

int stackErrorOf(int hostError) {
    for (const ErrorNumbers& numbers : kErrorNumbers) {
        if (numbers.host == hostError) return numbers.stack;
    }
    return kErrorOther;
}

// Returns -1 so that a caller can set the error and return in one statement.
int failWith(int stackError) {
    ose::host::stack_error_number() = stackError;
    return -1;
}

// Reads errno, so it must come straight after the failed host call, before anything that could
// change it.
int failWithHostError() { return failWith(stackErrorOf(errno)); }

// Waits for the descriptor in the kernel; false at the time-out (0: none),
// and also when the process was killed meanwhile, as the kernel then
// answers at once.
bool awaitReady(Socket s, short events, int timeoutMs) {
    // The stack's 0 for no time-out becomes the -1 that the wait takes for no limit.
    return ose::host::wait_fd(s, events, timeoutMs > 0 ? timeoutMs : -1) != 0;
}

// The same for recv's input, with the socket's receive time-out; see recv.
bool awaitInput(Socket s, const SocketState& state) {
    const std::int64_t timeoutMs = state.receiveTimeoutMs > 0 ? state.receiveTimeoutMs : -1;
    return (state.peerAhead ? ose::host::wait_fd_when_idle(s, POLLIN, timeoutMs)
                            : ose::host::wait_fd(s, POLLIN, timeoutMs)) != 0;
}

// The sockets of a system's processes end with the system, closed or not,
// so that the next system in the same program starts without them.
bool closedAtSystemEnd = false;

void closeWithTheSystem() {
    // One handler per system is enough, as it closes whatever is open at that time. It clears the
    // flag again, so the first socket of the next system registers a new one.
    if (closedAtSystemEnd) return;
    closedAtSystemEnd = true;
    ose::host::at_system_end([] {
        for (const auto& [s, state] : openSockets) ::close(s);
        openSockets.clear();
        closedAtSystemEnd = false;
    });
}

// Null for a number that is not an open socket of this stack, which callers report as
// kErrorBadSocket.
SocketState* stateOf(Socket s) {
    const auto found = openSockets.find(s);
    return found == openSockets.end() ? nullptr : &found->second;
}

// Waits until the listening socket has a connection, tells the event
// process, and waits until the connection has been taken.
void watchForConnections(Socket s) {
    for (;;) {
        ose::host::wait_fd(s, POLLIN, -1);
        // No null check is made here: close kills this process before it erases the entry.
        SocketState* state = stateOf(s);
        auto* event = reinterpret_cast<ConnectionEvent*>(ose::alloc(sizeof(ConnectionEvent), kConnectionEvent));
        event->socket = s;
        // Set before the send, because the event process may run and accept at once, and
        // rearmWatcher must then find the event pending.
        state->eventPending = true;
        ose::Signal* signal = reinterpret_cast<ose::Signal*>(event);
        ose::send(&signal, state->eventProcess);
        // The connection keeps the socket readable until it is accepted, so without this pause the
        // loop would send event after event for the same one.
        ose::Signal* taken = ose::receive(kEventTakenSelection);
        ose::free_buf(&taken);
    }
}

// Connections are watched for once the socket listens and its events are
// wanted; before it listens, the host would report it hung up.
void startWatcher(Socket s, SocketState& state) {
    // Called from both listen and the connection events option, so these may come in either order.
    // Setting the event process does not start a watcher, so it has to come before the later of
    // the two. A watcher already running is kept.
    if (!state.listening || !state.connectionEvents || state.watcher != ose::no_process ||
        state.eventProcess == ose::no_process) {
        return;
    }
    state.watcher = ose::create_process(ose::ProcessType::prioritized, "ose_inet", [s] { watchForConnections(s); },
                                        kWatcherStack, kWatcherPriority);
    ose::start(state.watcher);
}

void stopWatcher(SocketState& state) {
    if (state.watcher == ose::no_process) return;
    // The state forgets the watcher and its pending event before the kill, so that nothing sends
    // kEventTaken to a process that is gone.
    const ose::PROCESS watcher = state.watcher;
    state.watcher = ose::no_process;
    state.eventPending = false;
    ose::kill_proc(watcher);
}

void rearmWatcher(SocketState& state) {
    // An accept can succeed with no event outstanding. A signal sent then would stay queued and
    // release the watcher too early after its next event.
    if (!state.eventPending) return;
    state.eventPending = false;
    ose::Signal* taken = ose::alloc(sizeof(ose::Signal), kEventTaken);
    ose::send(&taken, state.watcher);
}

// Never waits: with nothing there it fails with kErrorWouldBlock, and 0 means that the peer has
// ended its side (or that length was 0). Only an interrupted call is repeated.
int receiveWhatHasArrived(Socket s, void* buffer, int length, int hostFlags) {
    for (;;) {
        const ssize_t got = ::recv(s, buffer, static_cast<std::size_t>(length), MSG_DONTWAIT | hostFlags);
        if (got >= 0) return static_cast<int>(got);
        if (errno != EINTR) return failWithHostError();
    }
}

int readOptionValue(const void* value, int length, int& out) {
    // Option values are plain ints and the length must match exactly. The copy below makes no
    // demand on the alignment of the caller's buffer.
    if (value == nullptr || length != static_cast<int>(sizeof(int))) return failWith(kErrorInvalid);
    std::memcpy(&out, value, sizeof out);
    return 0;
}

int setHostOption(Socket s, int level, int option, int value) {
    return ::setsockopt(s, level, option, &value, sizeof value) == 0 ? 0 : failWithHostError();
}

int setSocketLevelOption(Socket s, SocketState& state, int option, int value) {
    switch (option) {
        case kOptionReuseAddress: return setHostOption(s, SOL_SOCKET, SO_REUSEADDR, value);
        case kOptionKeepAlive: return setHostOption(s, SOL_SOCKET, SO_KEEPALIVE, value);
        case kOptionSendBuffer: return setHostOption(s, SOL_SOCKET, SO_SNDBUF, value);
        case kOptionSendTimeout:
        case kOptionReceiveTimeout:
            // 0 is allowed and means no limit; only negative times are refused.
            if (value < 0) return failWith(kErrorInvalid);
            (option == kOptionSendTimeout ? state.sendTimeoutMs : state.receiveTimeoutMs) = value;
            return 0;
        case kOptionEventProcess:
            state.eventProcess = static_cast<ose::PROCESS>(value);
            return 0;
        case kOptionConnectionEvents:
            state.connectionEvents = value != 0;
            if (state.connectionEvents) {
                startWatcher(s, state);
            } else {
                stopWatcher(state);
            }
            return 0;
        default: return failWith(kErrorInvalid);
    }
}

int setTcpLevelOption(Socket s, int option, int value) {
    switch (option) {
        case kOptionNoDelay: return setHostOption(s, IPPROTO_TCP, TCP_NODELAY, value);
        case kOptionKeepAliveIdle: return setHostOption(s, IPPROTO_TCP, TCP_KEEPIDLE, value);
        case kOptionAcceptWithData: return setHostOption(s, IPPROTO_TCP, TCP_DEFER_ACCEPT, value);
        // Accepted without effect, so a caller that sets these flags sees success.
        case kOptionTcpFlags: return 0;
        default: return failWith(kErrorInvalid);
    }
}

}  // namespace

SocketAddress InternetAddress(std::uint32_t address, std::uint16_t port) {
    SocketAddress result{};
    result.family = kFamilyInternet;
    byteorder::store_big(result.port, port);
    byteorder::store_big(result.address, address);
    return result;
}

std::uint16_t PortOf(const SocketAddress& address) { return byteorder::load_big<std::uint16_t>(address.port); }

std::uint32_t AddressOf(const SocketAddress& address) { return byteorder::load_big<std::uint32_t>(address.address); }

// The first row with the stack's number supplies the text, so kErrorAccess reads as EACCES even
// when the host reported EPERM. A number without a row is shown as it is.
std::string HostErrorText(int stackError) {
    for (const ErrorNumbers& numbers : kErrorNumbers) {
        if (numbers.stack == stackError) return std::strerror(numbers.host);
    }
    return "error " + std::to_string(stackError) + " of the host";
}

int errno_of_process() { return ose::host::stack_error_number(); }

void set_errno(int number) { ose::host::stack_error_number() = number; }

Socket socket(int family, int type, int protocol) {
    if (family != kFamilyInternet || (type != kTypeStream && type != kTypeDatagram) || protocol != 0) {
        return failWith(kErrorInvalid);
    }
    const int hostType = type == kTypeStream ? SOCK_STREAM : SOCK_DGRAM;
    // The host descriptor is non-blocking whatever the firmware asks for: a blocking host call
    // would bypass the ose::host waits through which the calls here wait. SOCK_CLOEXEC keeps it
    // out of programs started by exec.
    const Socket s = ::socket(AF_INET, hostType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return failWithHostError();
    openSockets[s] = SocketState{};
    closeWithTheSystem();
    return s;
}

int bind(Socket s, const SocketAddress* address, int length) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if (address == nullptr || length < static_cast<int>(sizeof(SocketAddress)) || address->family != kFamilyInternet) {
        return failWith(kErrorInvalid);
    }
    // From here on the host's endpoint counts, which may differ from the firmware's in both
    // address and port.
    const host::HostEndpoint endpoint = host::HostEndpointOf(AddressOf(*address), PortOf(*address));
    sockaddr_in hostAddress{};
    hostAddress.sin_family = AF_INET;
    hostAddress.sin_port = htons(endpoint.port);
    hostAddress.sin_addr.s_addr = htonl(endpoint.address);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&hostAddress), sizeof hostAddress) != 0) {
        return failWithHostError();
    }
    // The host has only now chosen a port, so it is read back and noted under the firmware's port
    // number. If reading it fails, the bind still counts as done.
    if (endpoint.port == 0) {
        sockaddr_in bound{};
        socklen_t boundLength = sizeof bound;
        if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0) {
            host::NoteBound(PortOf(*address), ntohs(bound.sin_port));
        }
    }
    return 0;
}

int listen(Socket s, int backlog) {
    SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    if (::listen(s, backlog) != 0) return failWithHostError();
    // Must be set before startWatcher, which does nothing for a socket that is not listening.
    state->listening = true;
    startWatcher(s, *state);
    return 0;
}

// With connection events on, an empty queue fails at once with kErrorWouldBlock, since the event
// process is told when to try. Without them the call waits until a connection comes. Either way
// the new socket starts with default state and inherits none of the listener's settings.
Socket accept(Socket s, SocketAddress* peer, int* length) {
    SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    for (;;) {
        sockaddr_in peerAddress{};
        socklen_t peerLength = sizeof peerAddress;
        const Socket connection =
            ::accept4(s, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Saved at once, because rearmWatcher below makes calls that may change errno before the
        // number is used.
        const int hostError = errno;
        if (connection >= 0) {
            // Done only after the connection has left the host's queue, or the watcher would
            // report the same one again.
            rearmWatcher(*state);
            openSockets[connection] = SocketState{};
            // The peer's address is optional: with a null pointer or too short a length it is left
            // out and the accept still succeeds.
            if (peer != nullptr && length != nullptr && *length >= static_cast<int>(sizeof(SocketAddress))) {
                *peer = InternetAddress(ntohl(peerAddress.sin_addr.s_addr), ntohs(peerAddress.sin_port));
                *length = sizeof(SocketAddress);
            }
            return connection;
        }
        // An interrupted call, or a peer that gave up while queued, says nothing about the next
        // connection, so the loop tries again.
        if (hostError == EINTR || hostError == ECONNABORTED) continue;
        if (hostError == EAGAIN && !state->connectionEvents) {
            if (!awaitReady(s, POLLIN, 0)) return failWith(kErrorWouldBlock);
            // Another process may have closed the socket during the wait, which would leave the
            // old pointer dangling.
            state = stateOf(s);
            if (state == nullptr) return failWith(kErrorBadSocket);
            continue;
        }
        // A failed attempt uses up the event as well. Otherwise the watcher would wait for ever
        // for its signal and no later connection would be announced.
        rearmWatcher(*state);
        return failWith(stackErrorOf(hostError));
    }
}

int connect(Socket s, const SocketAddress* address, int length) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if (address == nullptr || length < static_cast<int>(sizeof(SocketAddress)) || address->family != kFamilyInternet) {
        return failWith(kErrorInvalid);
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(PortOf(*address));
    peer.sin_addr.s_addr = htonl(AddressOf(*address));
    if (::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
    // A non-blocking connect normally answers EINPROGRESS; any other error is final.
    if (errno != EINPROGRESS) return failWithHostError();
    // The socket turns writable when the attempt ends, whether it succeeded or failed, so SO_ERROR
    // has to tell which. The wait has no limit of its own; the host's connect time-out ends it.
    ose::host::wait_fd(s, POLLOUT, -1);
    int error = 0;
    socklen_t errorLength = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0) return failWithHostError();
    return error == 0 ? 0 : failWith(stackErrorOf(error));
}

// May send less than length and returns the count, unlike write, which goes on until all is sent.
// When the host's buffer is full it waits without limit, or fails at once on a socket set
// non-blocking; the send time-out plays no part here.
int send(Socket s, const void* data, int length, int flags) {
    const SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    if (flags != 0 || length < 0) return failWith(kErrorInvalid);
    for (;;) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error instead of a
        // SIGPIPE, which would by default end the whole program.
        const ssize_t sent = ::send(s, data, static_cast<std::size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<int>(sent);
        if (errno == EINTR) continue;
        if (errno != EAGAIN || state->nonBlocking) return failWithHostError();
        ose::host::wait_fd(s, POLLOUT, -1);
        state = stateOf(s);
        if (state == nullptr) return failWith(kErrorBadSocket);
    }
}

int ioctl(Socket s, unsigned long request, void* argument) {
    SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    if (argument == nullptr) return failWith(kErrorInvalid);
    int value = 0;
    switch (request) {
        case kIoctlNonBlocking:
            if (readOptionValue(argument, sizeof value, value) != 0) return -1;
            // Kept in the state for send to consult; the host descriptor is non-blocking in any
            // case.
            state->nonBlocking = value != 0;
            return 0;
        case kIoctlBytesToRead:
            if (::ioctl(s, FIONREAD, &value) != 0) return failWithHostError();
            std::memcpy(argument, &value, sizeof value);
            return 0;
        default: return failWith(kErrorInvalid);
    }
}

// Data reaches a socket when the kernel looks at the host, as segments reach
// the board's stack through its interrupt: recv waits for that look even when
// the host holds data already. A peer that filled the last buffer keeps
// sending: its next data is taken when no process has other work, so that
// one busy client never keeps the other sessions, or the server that accepts
// new connections, from the processor.
int recv(Socket s, void* buffer, int length, int flags) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if ((flags != 0 && flags != kReceiveDontWait && flags != kReceivePeek) || length < 0) return failWith(kErrorInvalid);
    // These two modes skip the wait and leave peerAhead as the last ordinary recv set it.
    if (flags == kReceiveDontWait) return receiveWhatHasArrived(s, buffer, length, 0);
    if (flags == kReceivePeek) return receiveWhatHasArrived(s, buffer, length, MSG_PEEK);
    for (;;) {
        // The state is known to exist here: it was checked on entry, and after the wait in every
        // earlier round.
        if (!awaitInput(s, *stateOf(s))) return failWith(kErrorWouldBlock);
        SocketState* state = stateOf(s);
        if (state == nullptr) return failWith(kErrorBadSocket);
        const ssize_t got = ::recv(s, buffer, static_cast<std::size_t>(length), MSG_DONTWAIT);
        if (got >= 0) {
            // With a 512-byte buffer, 512 bytes received make the next recv wait for an idle
            // moment, while 100 bytes put it back to the ordinary wait.
            state->peerAhead = length > 0 && got == length;
            return static_cast<int>(got);
        }
        // EAGAIN after a successful wait means the data was gone again, so the loop waits anew,
        // with the full time-out.
        if (errno != EINTR && errno != EAGAIN) return failWithHostError();
    }
}

int write(Socket s, const void* data, int length) {
    const SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    if (length < 0) return failWith(kErrorInvalid);
    // Copied before the loop, so the state is not touched again after a wait.
    const int timeoutMs = state->sendTimeoutMs;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    int written = 0;
    while (written < length) {
        const ssize_t sent =
            ::send(s, bytes + written, static_cast<std::size_t>(length - written), MSG_DONTWAIT | MSG_NOSIGNAL);
        // The host may take only part: with 1000 bytes to send and 600 taken, the next round
        // offers the remaining 400.
        if (sent >= 0) {
            written += static_cast<int>(sent);
            continue;
        }
        if (errno == EINTR) continue;
        const int failed = errno != EAGAIN ? failWithHostError() : 0;
        // The time-out applies to each wait, not to the whole call, so a peer that reads slowly
        // but steadily can stretch a write well beyond it.
        if (failed == 0 && awaitReady(s, POLLOUT, timeoutMs)) continue;
        if (failed == 0) failWith(kErrorWouldBlock);
        // Bytes already handed over are reported in preference to the failure, so a short count is
        // the sign of trouble; the error number is set in that case too.
        return written > 0 ? written : -1;
    }
    return written;
}

int setsockopt(Socket s, int level, int option, const void* value, int length) {
    SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    int number = 0;
    // The value is read as an int before level and option are looked at, so a bad length fails the
    // same way for every option.
    if (readOptionValue(value, length, number) != 0) return -1;
    switch (level) {
        case kLevelSocket: return setSocketLevelOption(s, *state, option, number);
        case kLevelTcp: return setTcpLevelOption(s, option, number);
        default: return failWith(kErrorInvalid);
    }
}

int getsockname(Socket s, SocketAddress* address, int* length) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(SocketAddress))) {
        return failWith(kErrorInvalid);
    }
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    // Gives the host's address and port, which after a mapped bind are not those the firmware
    // asked for.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0) return failWithHostError();
    *address = InternetAddress(ntohl(own.sin_addr.s_addr), ntohs(own.sin_port));
    *length = sizeof(SocketAddress);
    return 0;
}

int getsockopt(Socket s, int level, int option, void* value, int* length) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if (level != kLevelSocket || option != kOptionError || value == nullptr || length == nullptr ||
        *length != static_cast<int>(sizeof(int))) {
        return failWith(kErrorInvalid);
    }
    int hostError = 0;
    socklen_t hostLength = sizeof hostError;
    // Reading SO_ERROR also clears it on the host, so a second call reports 0 unless a new error
    // has come up.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &hostError, &hostLength) != 0) return failWithHostError();
    // 0 must bypass the table, where it has no row and would come out as kErrorOther.
    const int stackError = hostError == 0 ? 0 : stackErrorOf(hostError);
    std::memcpy(value, &stackError, sizeof stackError);
    *length = sizeof stackError;
    return 0;
}

int shutdown(Socket s, int how) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    // Any value other than the two named ones shuts down both directions.
    const int hostHow = how == kShutdownReceive ? SHUT_RD : how == kShutdownSend ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(s, hostHow) == 0 ? 0 : failWithHostError();
}

int close(Socket s) {
    SocketState* state = stateOf(s);
    if (state == nullptr) return failWith(kErrorBadSocket);
    // The order matters: the watcher still uses the state and the descriptor, so it goes first.
    // The entry is erased and the host layer told before the descriptor is released, because the
    // kernel may give the same number to the next socket.
    stopWatcher(*state);
    openSockets.erase(s);
    ose::host::closing_fd(s);
    return ::close(s) == 0 ? 0 : failWithHostError();
}

void SetInterfaceControl(InterfaceControl control) { interfaceControl = control; }

// Differs from the other ioctl only in the type of the request: a std::uint32_t request goes to
// the installed interface control, an unsigned long one to the socket itself. The socket must be
// open but is not passed on.
int ioctl(Socket s, std::uint32_t request, void* argument) {
    if (stateOf(s) == nullptr) return failWith(kErrorBadSocket);
    if (argument == nullptr || interfaceControl == nullptr) return failWith(kErrorInvalid);
    // The control answers 0 for success or a stack error number, which becomes the caller's error.
    const int answer = interfaceControl(request, argument);
    return answer == 0 ? 0 : failWith(answer);
}

// Counts accepted connections as well as sockets made with socket.
int open_socket_count() { return static_cast<int>(openSockets.size()); }

}  // namespace net
