#include "links/web/http_connections.h"

#include <algorithm>
#include <memory>

#include "links/web/connection_queue.h"
#include "platform/net/server_notices.h"

namespace links::web {

namespace {

constexpr std::size_t kReadPiece = 255;
constexpr std::size_t kConnectionStack = 4000;
constexpr ose::OSPRIORITY kConnectionPriority = 25;
constexpr std::uint32_t kAnyAddress = 0;
// What the close still reads of a client's bytes, and how long it waits
// for each piece (all of them within kDrainTimeMs).
constexpr std::size_t kDrainLimit = 4 * 1024 * 1024;
constexpr int kDrainWaitMs = 1000;

// A connection is handed over only once its request begins to arrive, so
// that it takes no slot while its client is slow to send, or while the
// host holds a request it dropped and the client sends again. A client
// that sends nothing is handed over after this long, longer than a client
// whose request the host keeps dropping would wait for its answer. The
// host holds back no more connections than the listen backlog, though:
// past that it takes connections on SYN cookies and hands each over at
// once (connection_slots.h).
constexpr int kSilentHandOverSeconds = 30;

void setOption(net::Socket socket, int option, int value, int level = net::kLevelSocket) {
    net::setsockopt(socket, level, option, &value, sizeof value);
}

// A connection's slot is free again when its process ends, however it
// ends; a kill may unwind the process from the signal.
struct SlotRelease {
    ConnectionSlots& slots;
    ConnectionSlots::Slot& slot;
    ~SlotRelease() noexcept(false) { slots.Release(slot); }
};

void serveConnection(void (*serve)(HttpConnection&), ConnectionSlots& slots, ConnectionSlots::Slot& slot) {
    const SlotRelease release{slots, slot};
    ose::Signal* start = ose::receive(ose::any_signal);
    const net::Socket socket = reinterpret_cast<ConnectionSignal*>(start)->socket;
    ose::free_buf(&start);
    HttpConnection connection(socket);
    const bool headRead = connection.ReadHead([&slot] { ConnectionSlots::HeadRead(slot, ose::get_ticks()); });
    ConnectionSlots::HeadDone(slot);
    if (headRead) serve(connection);
    connection.Close();
}

// The kernel's error call of the board ends the system when a server
// cannot listen; the host tells the operator instead and runs on without it.
net::Socket openListener(const HttpServerSettings& settings) {
    const net::Socket listener = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
    if (listener == net::kNoSocket) {
        net::host::TellCannotListen(settings.face, settings.port, net::errno_of_process());
        return net::kNoSocket;
    }
    setOption(listener, net::kOptionReuseAddress, 1);
    setOption(listener, net::kOptionAcceptWithData, kSilentHandOverSeconds, net::kLevelTcp);
    // The listener waits for connections, freed slots and time at once.
    setOption(listener, net::kOptionEventProcess, static_cast<int>(ose::current_process()));
    setOption(listener, net::kOptionConnectionEvents, 1);
    const net::SocketAddress address = net::InternetAddress(kAnyAddress, settings.port);
    if (net::bind(listener, &address, sizeof address) == 0 && net::listen(listener, kListenBacklog) == 0) {
        net::host::TellListening(settings.face, listener, "http://", "/");
        return listener;
    }
    net::host::TellCannotListen(settings.face, settings.port, net::errno_of_process());
    net::close(listener);
    return net::kNoSocket;
}

}  // namespace

HttpConnection::~HttpConnection() {
    if (socket_ != net::kNoSocket) net::close(socket_);
}

// The head must come whole within kHeadTimeoutMs, however it is cut.
bool HttpConnection::ReadHead(const std::function<void()>& read) {
    const ose::OSTICK deadline = ose::get_ticks() + static_cast<ose::OSTICK>(kHeadTimeoutMs);
    setOption(socket_, net::kOptionSendTimeout, kSendTimeoutMs);
    char piece[kReadPiece + 1];
    while (head_.GetState() == HttpRequestHead::State::incomplete) {
        const auto left = static_cast<std::int32_t>(deadline - ose::get_ticks());
        if (left <= 0) return false;
        setOption(socket_, net::kOptionReceiveTimeout, left);
        const int got = net::recv(socket_, piece, static_cast<int>(kReadPiece), 0);
        if (got <= 0) return false;
        if (read) read();
        head_.Feed(piece, static_cast<std::size_t>(got));
    }
    return head_.GetState() == HttpRequestHead::State::complete;
}

bool HttpConnection::Send(const void* data, std::size_t length) {
    if (failed_ || socket_ == net::kNoSocket) return false;
    const int written = net::write(socket_, data, static_cast<int>(length));
    failed_ = written != static_cast<int>(length);
    return !failed_;
}

ServerEndpoint HttpConnection::ArrivedAt() const {
    net::SocketAddress own{};
    int length = sizeof own;
    if (net::getsockname(socket_, &own, &length) != 0) return {};
    return {net::AddressOf(own), net::PortOf(own)};
}

void HttpConnection::Close() {
    if (socket_ == net::kNoSocket) return;
    net::shutdown(socket_, net::kShutdownSend);
    const ose::OSTICK deadline = ose::get_ticks() + static_cast<ose::OSTICK>(kDrainTimeMs);
    char sink[1024];
    std::size_t drained = 0;
    while (drained < kDrainLimit) {
        const auto left = static_cast<std::int32_t>(deadline - ose::get_ticks());
        if (left <= 0) break;
        setOption(socket_, net::kOptionReceiveTimeout, std::min(left, kDrainWaitMs));
        const int got = net::recv(socket_, sink, sizeof sink, 0);
        if (got <= 0) break;
        drained += static_cast<std::size_t>(got);
    }
    net::close(socket_);
    socket_ = net::kNoSocket;
}

namespace {

// While connections are queued, the listener looks at their bytes this
// often: a head that comes whole may need room made for it.
constexpr std::int32_t kQueueLookMs = 50;
constexpr ose::SIGSELECT kListenerSelection[] = {2, net::kConnectionEvent, ConnectionSlots::kSlotFreed};

// The listener's side: the host's connections into the queue, the queue's
// into free slots, and room made for a head that waits whole.
class Listener {
public:
    Listener(const HttpServerSettings& settings, net::Socket socket)
        : settings_(settings), socket_(socket), slots_(std::make_shared<ConnectionSlots>()) {}

    // Until accepting fails.
    void Serve() {
        for (;;) {
            if (!acceptWhatWaits()) return;
            const ose::OSTICK now = ose::get_ticks();
            queue_.Look(now);
            while (!queue_.Empty() && slots_->HasFreeSlot()) start(queue_.TakeNext().slot.socket);
            std::optional<std::int32_t> lookAgain;
            if (queue_.AwaitingRoom(now) > slots_->Closing()) lookAgain = earliest(lookAgain, slots_->MakeRoom());
            if (queue_.Full() && hostHasMore_) lookAgain = earliest(lookAgain, queue_.CloseForRoom(now));
            if (!queue_.Empty()) lookAgain = earliest(lookAgain, kQueueLookMs);
            if (lookAgain != 0) await(lookAgain);
        }
    }

private:
    static std::optional<std::int32_t> earliest(std::optional<std::int32_t> a, std::optional<std::int32_t> b) {
        if (!a) return b;
        if (!b) return a;
        return std::min(*a, *b);
    }

    // False when accepting failed, told to the operator.
    bool acceptWhatWaits() {
        while (hostHasMore_ && !queue_.Full()) {
            net::SocketAddress peer{};
            int peerLength = sizeof peer;
            const net::Socket connection = net::accept(socket_, &peer, &peerLength);
            if (connection != net::kNoSocket) {
                queue_.Add(connection, ose::get_ticks());
            } else if (net::errno_of_process() == net::kErrorWouldBlock) {
                hostHasMore_ = false;
            } else {
                net::host::TellStopped(settings_.face, net::errno_of_process());
                return false;
            }
        }
        return true;
    }

    void start(net::Socket connection) {
        ConnectionSlots::Slot* slot = &slots_->Take(connection);
        const auto slots = slots_;
        void (*const serve)(HttpConnection&) = settings_.serve;
        const ose::PROCESS process = ose::create_process(
            ose::ProcessType::prioritized, settings_.connectionName,
            [serve, slots, slot] { serveConnection(serve, *slots, *slot); }, kConnectionStack, kConnectionPriority);
        ose::start(process);
        auto* signal = reinterpret_cast<ConnectionSignal*>(ose::alloc(sizeof(ConnectionSignal), SIG_WEBSI_CONNECTION));
        signal->socket = connection;
        auto* sent = reinterpret_cast<ose::Signal*>(signal);
        ose::send(&sent, process);
    }

    // For a connection the host has, a freed slot, or the time given.
    void await(std::optional<std::int32_t> ms) {
        slots_->SetListenerWaits(true);
        ose::Signal* signal = ms ? ose::receive_w_tmo(static_cast<ose::OSTIME>(*ms), kListenerSelection)
                                 : ose::receive(kListenerSelection);
        slots_->SetListenerWaits(false);
        if (signal == nullptr) return;
        if (signal->sig_no == net::kConnectionEvent) hostHasMore_ = true;
        ose::free_buf(&signal);
    }

    const HttpServerSettings& settings_;
    const net::Socket socket_;
    // Shared with the connection processes, which may outlive the listener.
    const std::shared_ptr<ConnectionSlots> slots_;
    ConnectionQueue queue_;
    bool hostHasMore_ = true;
};

}  // namespace

void ServeHttpConnections(const HttpServerSettings& settings) {
    const net::Socket listener = openListener(settings);
    if (listener == net::kNoSocket) return;
    Listener(settings, listener).Serve();
    net::close(listener);
}

}  // namespace links::web
