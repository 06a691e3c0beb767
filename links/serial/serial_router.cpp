/*
 * Accepts TCP clients one after another and joins each to the receiver's serial line. The router
 * process serves and closes a connection before it accepts the next, so the line has one user at a
 * time. Client bytes first collect into a configuration line; an accepted one opens the port and
 * starts the reader process, and the bytes after it go to the port as transmit blocks. In the
 * other direction, receive blocks reach CSerialRouterReader, which writes them to the same socket.
 */
#include "links/serial/serial_router.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "modules/board/board_startup.h"
#include "modules/small/remote_interface_module.h"
#include "platform/net/host_binding.h"

namespace links {
namespace {

constexpr std::size_t kRouterStack = 3000;
constexpr ose::OSPRIORITY kRouterPriority = 25;
constexpr std::size_t kReaderStack = 1000;
constexpr ose::OSPRIORITY kReaderPriority = 3;
// Must not exceed the 2048 bytes of CSerialRouterConnection::input, which recv fills from its
// start.
constexpr int kLargestRead = 2047;
constexpr std::uint32_t kAnyAddress = 0;

bool routerEnabled = false;

void reply(const CSerialRouterConnection& connection, const std::string& text) {
    net::write(connection.socket, text.data(), static_cast<int>(text.size()));
}

// Opens the serial remote module's line; the port stays with the
// connection only when it opened. A speed of 0 or less is refused here:
// the line's baud-rate generator cannot run at it.
bool openLine(CSerialRouterConnection& connection, const RouterConfiguration& c) {
    // The cast answers null for a null result as well as for a module of another class, so one
    // test covers both.
    auto* module = dynamic_cast<modules::CRemoteInterface*>(
        modules::Hardware().registry.FindByType(modules::ModuleType::serialRemote));
    // The upper bound is tested before the cast to 32 bits, which would cut a larger speed:
    // 4294976896 would become 9600.
    if (module == nullptr || c.speed <= 0 || c.speed > UINT32_MAX) return false;
    auto port = std::make_unique<CSerialPort>();
    if (port->Open(module->GetDeviceName(), module->GetUnit(), static_cast<std::uint32_t>(c.speed), c.parityIndex,
                   c.stopBitsIndex, c.dataBitsIndex, c.handshakeIndex,
                   static_cast<std::int32_t>(static_cast<std::uint8_t>(c.termination))) != 0) {
        return false;
    }
    connection.port = port.release();
    return true;
}

void configure(CSerialRouterConnection& connection) {
    const std::optional<RouterConfiguration> c = ParseRouterConfiguration(connection.line);
    // A refused line is forgotten, so that the client can send another.
    connection.line.clear();
    if (!c) {
        reply(connection, "config-error(1)\r\n");
        return;
    }
    if (c->isVerbose()) reply(connection, c->connectingLine());
    if (!c->isFirstPort()) {
        if (c->isVerbose()) reply(connection, "currently only com1 allowed\r\n");
        reply(connection, "config-error(1)\r\n");
        return;
    }
    if (!openLine(connection, *c)) {
        reply(connection, "config-error(1)\r\n");
        return;
    }
    if (c->isVerbose()) reply(connection, "connected\r\n");
    // HandleSignal uses both fields, so they are filled before the reader's process starts.
    // Setting configured comes last and is what ends the line collecting in SerialRouterServe.
    connection.reader.socket = connection.socket;
    connection.reader.port = connection.port;
    ose::start(receiver::CGeneric::StartProcess(kReaderStack, kReaderPriority, &connection.reader, nullptr));
    connection.port->reader = &connection.reader;
    connection.configured = 1;
}

// Blocks no larger than a transmit block's capacity, so that the port can
// escape any of them in place.
void sendToLine(CSerialRouterConnection& connection, const std::uint8_t* bytes, std::size_t n) {
    // A full read of 2047 bytes goes out as two blocks, 1661 bytes and then 386.
    while (n > 0) {
        const std::size_t piece = std::min<std::size_t>(n, kTransmitCapacity);
        // Waits while the port's transmit credits are used up. That delays the next recv too, so a
        // fast client is held to the pace of the line.
        SerialTransmitBlock* block = TakeSemaphoreSafe(connection.port->transmitSemaphore, 1);
        std::memcpy(block->data, bytes, piece);
        block->length = static_cast<std::uint32_t>(piece);
        // The block is the port's from here on and must not be touched again; its credit comes
        // back when it is disposed of.
        PostSignal(connection.port, block);
        bytes += piece;
        n -= piece;
    }
}

// The port is bound with address reuse, as the other servers' are: the
// connection a stop cut off may still hold it on the host for a while,
// and the next start must be able to listen on it at once. Answers no
// socket, having told the operator why, when the port cannot be had.
net::Socket listenOnRouterPort() {
    const net::Socket listener = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
    const net::SocketAddress address = net::InternetAddress(kAnyAddress, kSerialRouterPort);
    const int reuse = 1;
    if (listener != net::kNoSocket &&
        net::setsockopt(listener, net::kLevelSocket, net::kOptionReuseAddress, &reuse, sizeof reuse) == 0 &&
        net::bind(listener, &address, sizeof address) == 0 && net::listen(listener, 0) == 0) {
        net::host::NoteListening(kSerialRouterFace.name, true);
        return listener;
    }
    // The chain above stops at the first step that fails, so errno still tells of that step. The
    // listener is closed only afterwards, because closing could change errno.
    net::host::TellCannotListen(kSerialRouterFace, kSerialRouterPort, net::errno_of_process());
    if (listener != net::kNoSocket) net::close(listener);
    return net::kNoSocket;
}

}  // namespace

std::int32_t CSerialRouterReader::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) != SIG_SERIAL_RX_DATA) {
        return receiver::CGeneric::HandleSignal(message);
    }
    auto* block = static_cast<SerialReceiveBlock*>(message);
    net::write(socket, block->data, static_cast<int>(block->length));
    // The block has to be given up after the write: its receive credit comes back only when it is
    // disposed of.
    if (port != nullptr) {
        port->ReleaseMessage(block);
    } else {
        receiver::DeleteMessage(block);
    }
    return 1;
}

void SetSerialRouterEnabled(bool enabled) { routerEnabled = enabled; }
bool SerialRouterEnabled() { return routerEnabled; }

void StartSerialRouter() {
    ose::start(ose::create_process(ose::ProcessType::prioritized, kSerialRouterName, ose_serial_router, kRouterStack,
                                   kRouterPriority));
}

void SerialRouterServe(CSerialRouterConnection& connection) {
    for (;;) {
        const int got = net::recv(connection.socket, connection.input, kLargestRead, 0);
        // 0 means that the client closed its side, a negative value that the read failed. Both end
        // the service, and ose_serial_router then closes the connection.
        if (got <= 0) return;
        std::size_t taken = 0;
        const auto count = static_cast<std::size_t>(got);
        // Only configuration bytes are lower-cased. A refused line leaves configured at 0, so the
        // loop goes on with the next line of the same read.
        while (connection.configured == 0 && taken < count) {
            const char c = static_cast<char>(std::tolower(connection.input[taken++]));
            connection.line.push_back(c);
            // The newline counts towards the limit, as it is added before the test. A line that is
            // too long ends the connection, while a refused one may be sent again.
            if (connection.line.size() > kLongestRouterLine) {
                reply(connection, "config-error(0)\r\n");
                return;
            }
            if (c == '\n') configure(connection);
        }
        // One read can hold the end of the configuration and the first data: when 60 of 100 bytes
        // complete the line, the other 40 are sent on as they came.
        if (connection.configured != 0 && taken < count) sendToLine(connection, connection.input + taken, count - taken);
    }
}

void SerialRouterClose(CSerialRouterConnection& connection) {
    delete connection.port;
    connection.port = nullptr;
    // The process is noted before Detach, so that the kill does not depend on what Detach leaves
    // in the reader. A connection that was never configured has started no reader process.
    const ose::PROCESS reader = connection.reader.OwnerProcess();
    receiver::CGeneric::Detach(&connection.reader);
    if (reader != ose::no_process) ose::kill_proc(reader);
    if (connection.socket != net::kNoSocket) net::close(connection.socket);
    connection.socket = net::kNoSocket;
}

void ose_serial_router() {
    const net::Socket listener = listenOnRouterPort();
    if (listener != net::kNoSocket) {
        for (;;) {
            net::SocketAddress peer{};
            int peerLength = sizeof peer;
            const net::Socket accepted = net::accept(listener, &peer, &peerLength);
            if (accepted == net::kNoSocket) break;
            auto connection = std::make_unique<CSerialRouterConnection>();
            connection->socket = accepted;
            SerialRouterServe(*connection);
            SerialRouterClose(*connection);
        }
        net::host::TellStopped(kSerialRouterFace, net::errno_of_process());
        net::close(listener);
    }
    // An OSE process body must not return, so the process ends itself, both when it got no
    // listener and after a failed accept.
    ose::kill_proc(ose::current_process());
}

}  // namespace links
