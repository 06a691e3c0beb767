/*
 * Sends debug text and raw bytes as datagrams to a debug host through two sockets that all callers
 * share. DebugPrintf and DebugDump open their socket when it is first needed, and after a failed
 * open they answer that nothing went out. DebugHostAddress decides at each open whether there is a
 * host; an open socket is then used without asking again until the system ends.
 */
#include "application/debug/debug_channels.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "platform/net/sockets.h"
#include "platform/ose/ose_host.h"

namespace application {
namespace {

constexpr std::size_t kTextBytes = 517;
constexpr int kSendBufferBytes = 65'535;

DebugHost debugHost;
net::Socket textSocket = net::kNoSocket;
net::Socket dumpSocket = net::kNoSocket;

// A datagram socket connected to the debug host's port, or none.
net::Socket connectDatagrams(std::uint16_t port) {
    const std::uint32_t address = DebugHostAddress();
    if (address == 0) return net::kNoSocket;
    const net::Socket s = net::socket(net::kFamilyInternet, net::kTypeDatagram, 0);
    if (s == net::kNoSocket) return s;
    const net::SocketAddress peer = net::InternetAddress(address, port);
    if (net::connect(s, &peer, sizeof peer) != 0) {
        net::close(s);
        return net::kNoSocket;
    }
    return s;
}

// The stack closes its sockets when the system ends; the next system
// starts without them.
void forgetAtSystemEnd(net::Socket& s) {
    // The handler keeps a reference and runs much later, so it may only be given variables that
    // live as long as the program, as the two sockets here do.
    ose::host::at_system_end([&s] { s = net::kNoSocket; });
}

void setOption(net::Socket s, int option, int value) { net::setsockopt(s, net::kLevelSocket, option, &value, sizeof value); }

// The text and its terminating zero as one datagram.
void sendText(net::Socket s, const char* text, int length) { net::send(s, text, length + 1, 0); }

void announce(net::Socket on, const char* format, net::Socket created) {
    std::array<char, 64> text{};
    const int length = std::snprintf(text.data(), text.size(), format, created);
    sendText(on, text.data(), length);
}

bool openTextSocket() {
    if (textSocket != net::kNoSocket) return true;
    textSocket = connectDatagrams(debugHost.textPort);
    if (textSocket == net::kNoSocket) return false;
    forgetAtSystemEnd(textSocket);
    announce(textSocket, "Created DGSocket %d\n", textSocket);
    setOption(textSocket, net::kOptionEventProcess, 0);
    return true;
}

bool openDumpSocket() {
    if (dumpSocket != net::kNoSocket) return true;
    dumpSocket = connectDatagrams(debugHost.dumpPort);
    if (dumpSocket == net::kNoSocket) return false;
    forgetAtSystemEnd(dumpSocket);
    // The notice goes over the text channel, never into the raw data; the dump channel works
    // without it when no text socket can be opened.
    if (openTextSocket()) announce(textSocket, "Created Raw DGSocket %d\n", dumpSocket);
    setOption(dumpSocket, net::kOptionEventProcess, 0);
    setOption(dumpSocket, net::kOptionSendBuffer, kSendBufferBytes);
    // With a full send buffer a dump then fails at once instead of holding up its caller, and
    // DebugDump answers what is left.
    int nonBlocking = 1;
    net::ioctl(dumpSocket, net::kIoctlNonBlocking, &nonBlocking);
    return true;
}

}  // namespace

void SetDebugHost(const DebugHost& host) { debugHost = host; }

const DebugHost& TheDebugHost() { return debugHost; }

// The PPP peer is looked up on each call, so the answer follows the link as it comes and goes.
std::uint32_t DebugHostAddress() {
    if (!debugHost.pppPeer) return debugHost.address;
    char name[20] = {};
    if (links::LanFindPppInterface(name) != 1) return 0;
    const links::IpInterface* ppp = links::TheIpStack().Find(name);
    return ppp != nullptr ? ppp->peer : 0;
}

int DebugPrintf(const char* format, ...) {
    if (!openTextSocket()) return -1;
    std::array<char, kTextBytes> text{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    if (length < 0) return -1;
    // vsnprintf answers the length the whole text would have needed: for 600 characters the buffer
    // holds 516, and 517 bytes go out with the zero.
    const int kept = std::min(length, static_cast<int>(text.size()) - 1);
    sendText(textSocket, text.data(), kept);
    return kept;
}

std::size_t DebugDump(const void* data, std::size_t n) {
    if (!openDumpSocket()) return n;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const std::size_t piece = std::min(n, kLargestDatagram);
        // A piece sent in part counts as not sent. Of 100,000 bytes the first piece takes 65,507;
        // if the second fails, the answer is 34,493.
        if (net::send(dumpSocket, bytes, static_cast<int>(piece), 0) != static_cast<int>(piece)) return n;
        bytes += piece;
        n -= piece;
    }
    return 0;
}


}  // namespace application
