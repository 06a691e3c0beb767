/*
 * Carries out LAN configuration by two routes: request messages to the stack's process, and
 * interface control requests on sockets opened for a single call. Messages are built zeroed, then
 * go out through exchange, which blocks until the reply's status is in, or through sendNamed,
 * which does not wait. An interface is added first and started second, with the stack's
 * configuration between the two for Ethernet. The start's answer stays in the caller's queue until
 * LanWaitInterfaceReply takes it. Some refusals come back as a result, others are raised through
 * ose::error.
 */
#include "links/network/lan_interface.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "links/network/host_ip_stack.h"
#include "links/network/inet_stack.h"
#include "platform/byteorder/byte_order.h"
#include "platform/net/sockets.h"

namespace links {
namespace {

// Each of these five codes is raised at a single place, so the code alone tells which step failed.
constexpr ose::OSERRCODE kInterfaceListRefused = 0x2400AC;
constexpr ose::OSERRCODE kConfigurationRefused = 0x240153;
constexpr ose::OSERRCODE kRouteRefused = 0x240271;
constexpr ose::OSERRCODE kStartFailed = 0x240297;
constexpr ose::OSERRCODE kInterfaceRouteRefused = 0x2402CF;
// Holds three whole entries of 36 bytes (108); the 20 bytes left cannot take a fourth, so a search
// sees at most three entries.
constexpr std::size_t kListBytes = 128;
// Offset 20 in an entry: the 16 name bytes, then 4 more. Only the single byte there is compared,
// so a link type above 255 can never match.
constexpr std::size_t kLinkTypeInEntry = kInterfaceNameBytes + 4;
constexpr std::uint32_t kEthernetLinkType = 6;
using Pairs = std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>;

// The stack's process; none when no stack runs (then nothing is asked).
ose::PROCESS stackProcess() {
    // Hunted anew for each request and never cached, so a stack that starts later is found by the
    // next call.
    ose::PROCESS stack = ose::no_process;
    return ose::hunt("ose_inet", 0, &stack, nullptr) ? stack : ose::no_process;
}

// Zeroes everything behind the signal number, which the allocation has already set. Fields a
// caller leaves alone, such as a route's mask and flags, therefore go out as 0.
template <typename Message>
Message* newRequest(ose::SIGSELECT number, std::size_t extra = 0) {
    const std::size_t bytes = sizeof(Message) + extra;
    auto* message = reinterpret_cast<Message*>(ose::alloc(static_cast<ose::OSBUFSIZE>(bytes), number));
    std::memset(reinterpret_cast<std::uint8_t*>(message) + sizeof(ose::SIGSELECT), 0, bytes - sizeof(ose::SIGSELECT));
    return message;
}

// Cuts the name to bytes - 1 characters and fills the rest with zeros, so the field always ends in
// a zero: a 20-character name keeps 15 in a 16-byte field. A null name gives an all-zero field.
// The size must be at least 1, or bytes - 1 wraps.
void copyName(char* field, std::size_t bytes, const char* name) {
    const std::size_t length = name != nullptr ? strnlen(name, bytes - 1) : 0;
    if (length != 0) std::memcpy(field, name, length);
    std::memset(field + length, 0, bytes - length);
}

template <typename Message>
Message* namedRequest(ose::SIGSELECT number, const char* interfaceName) {
    auto* message = newRequest<Message>(number);
    copyName(message->interfaceName, kInterfaceNameBytes, interfaceName);
    return message;
}

// The send hands the buffer over to the receiver; the message must not be touched afterwards.
template <typename Message>
void sendToStack(Message* message, ose::PROCESS stack) {
    auto* signal = reinterpret_cast<ose::Signal*>(message);
    ose::send(&signal, stack);
}

// Sends the request and waits for its reply, picked by its number alone;
// answers the reply's status. Without a stack the request is dropped and
// answered as for an unknown interface.
template <typename Message>
std::int32_t exchange(Message* message) {
    auto* signal = reinterpret_cast<ose::Signal*>(message);
    const ose::PROCESS stack = stackProcess();
    if (stack == ose::no_process) {
        // An unsent request still belongs to this process and has to be freed here.
        ose::free_buf(&signal);
        return LanStatus::noInterface;
    }
    // The count of numbers, then the number itself: an add request 0x7DCE waits for 0x7DCF. It is
    // built before the send because the request's number cannot be read once the buffer is given
    // away.
    const ose::SIGSELECT reply[] = {1, signal->sig_no + 1};
    ose::send(&signal, stack);
    // Waits without a time-out, so the caller hangs until the stack answers; other signals stay
    // queued meanwhile.
    ose::Signal* answer = ose::receive(reply);
    // The status is word 1 of the replies whatever the request was, so this one type serves to
    // read them all.
    const std::int32_t status = reinterpret_cast<InetInterfaceName*>(answer)->status;
    ose::free_buf(&answer);
    return status;
}

// Returns without waiting for an answer. With no stack running the request is freed and the caller
// is not told.
void sendNamed(ose::SIGSELECT number, const char* interfaceName) {
    auto* message = namedRequest<InetInterfaceName>(number, interfaceName);
    const ose::PROCESS stack = stackProcess();
    if (stack == ose::no_process) {
        auto* signal = reinterpret_cast<ose::Signal*>(message);
        ose::free_buf(&signal);
        return;
    }
    sendToStack(message, stack);
}

std::int32_t addInterface(std::uint32_t address, const char* interfaceName, std::uint32_t linkType,
                          const char* deviceName, std::uint32_t unit, Pairs attributes) {
    // The struct already has one attribute word, which takes the end mark, so only the pairs need
    // extra room: three pairs add six words, 24 bytes.
    auto* add = newRequest<InetInterfaceAdd>(SIG_INET_IF_ADD, 2 * attributes.size() * sizeof(std::uint32_t));
    add->address = address;
    copyName(add->interfaceName, kInterfaceNameBytes, interfaceName);
    add->linkType = linkType;
    copyName(add->deviceName, kDeviceNameBytes, deviceName);
    add->unit = unit;
    std::size_t at = 0;
    for (const auto& [tag, value] : attributes) {
        add->attributes[at++] = tag;
        add->attributes[at++] = value;
    }
    add->attributes[at] = kAttributesEnd;
    return exchange(add);
}

std::int32_t configure(Pairs attributes) {
    auto* message = newRequest<InetConfigure>(SIG_INET_CONFIGURE, 2 * attributes.size() * sizeof(std::uint32_t));
    std::size_t at = 0;
    for (const auto& [tag, value] : attributes) {
        message->attributes[at++] = tag;
        message->attributes[at++] = value;
    }
    message->attributes[at] = kAttributesEnd;
    return exchange(message);
}

std::int32_t addDefaultRoute(std::uint32_t gateway) {
    auto* route = newRequest<InetRouteAdd>(SIG_INET_ROUTE_ADD);
    // Destination 0 together with the mask left at 0 matches every address, which makes this the
    // default route.
    route->destination = 0;
    route->gateway = gateway;
    return exchange(route);
}

void reportRefusal(const char* interfaceName, std::uint32_t address, std::int32_t status) {
    std::fprintf(stderr, "firmware: the IP stack refused interface %s with address %s (0x%X); running without it\n",
                 interfaceName, DottedAddress(address).c_str(), static_cast<unsigned>(status));
}

// A socket that closes itself; close() reports how the close went.
class StackSocket {
public:
    // Opening can fail, so valid() has to be checked before control() is used.
    explicit StackSocket(int type) : socket_(net::socket(net::kFamilyInternet, type, 0)) {}
    ~StackSocket() {
        if (valid()) net::close(socket_);
    }
    // A copy would close the same socket a second time.
    StackSocket(const StackSocket&) = delete;
    StackSocket& operator=(const StackSocket&) = delete;
    bool valid() const { return socket_ != net::kNoSocket; }
    int control(std::uint32_t request, void* argument) { return net::ioctl(socket_, request, argument); }
    int close() {
        const int result = net::close(socket_);
        // Forgotten even when the close failed, so the destructor does not close it again.
        socket_ = net::kNoSocket;
        return result;
    }

private:
    net::Socket socket_;
};

net::InterfaceRequest requestFor(const char* interfaceName) {
    net::InterfaceRequest request{};
    copyName(request.name, sizeof request.name, interfaceName);
    return request;
}

// A failed request answers 0, which callers cannot tell from an interface that is down.
std::uint16_t flagsOf(StackSocket& socket, const char* interfaceName) {
    net::InterfaceRequest request = requestFor(interfaceName);
    if (socket.control(net::kGetInterfaceFlags, &request) != 0) return 0;
    return byteorder::load_be16(request.value);
}

// Writes the whole flag word, so a caller changes one flag by reading the flags first and passing
// the others back. A failure is not reported.
void setFlags(StackSocket& socket, const char* interfaceName, std::uint16_t flags) {
    net::InterfaceRequest request = requestFor(interfaceName);
    byteorder::store_be16(request.value, flags);
    socket.control(net::kSetInterfaceFlags, &request);
}

}  // namespace

// The list's entries are 36 bytes long: the count is the length over 36,
// so the walk never reads past the entries the stack filled.
std::int32_t LanFindInterfaceByType(std::uint32_t linkType, char* name) {
    StackSocket socket(net::kTypeStream);
    if (!socket.valid()) return 0;
    std::array<std::uint8_t, kListBytes> buffer{};
    net::InterfaceList list{static_cast<std::int32_t>(buffer.size()), buffer.data()};
    if (socket.control(net::kGetInterfaceList, &list) != 0) ose::error(kInterfaceListRefused);
    // A negative length counts as 0 instead of becoming a huge unsigned number. The division drops
    // a partial entry: 80 bytes give 2 entries.
    const std::size_t entries = static_cast<std::size_t>(std::max(list.length, 0)) / net::kInterfaceListEntryBytes;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = buffer.data() + i * net::kInterfaceListEntryBytes;
        if (entry[kLinkTypeInEntry] != linkType) continue;
        // The caller's buffer needs 16 bytes; it is left untouched when no entry matches.
        std::memcpy(name, entry, kInterfaceNameBytes - 1);
        name[kInterfaceNameBytes - 1] = '\0';
        return 1;
    }
    return 0;
}

std::int32_t LanFindEthernetInterface(char* name) { return LanFindInterfaceByType(kEthernetLinkType, name); }

std::int32_t LanFindPppInterface(char* name) { return LanFindInterfaceByType(kPppLinkType, name); }

std::int32_t LanGetEthernetAddress(std::uint32_t* address) {
    StackSocket socket(net::kTypeDatagram);
    if (!socket.valid()) return 0;
    char name[kInterfaceNameBytes] = {};
    if (LanFindEthernetInterface(name) == 0) return 0;
    net::InterfaceRequest request = requestFor(name);
    // The value is laid out as an internet socket address: two bytes of family, two of port, then
    // the address at offset 4 in network order. The caller's address is written only on success.
    if (socket.control(net::kGetInterfaceAddress, &request) != 0) return 0;
    *address = byteorder::load_be32(request.value + 4);
    return 1;
}

std::int32_t LanSetNetmask(const char* interfaceName, std::uint32_t subnetMask) {
    StackSocket socket(net::kTypeStream);
    if (!socket.valid()) return 0;
    net::InterfaceRequest request = requestFor(interfaceName);
    byteorder::store_be32(request.value + 4, subnetMask);
    return socket.control(net::kSetInterfaceNetmask, &request) == 0 ? 1 : 0;
}

std::int32_t LanSetInterfaceAddress(const char* interfaceName, std::uint32_t address) {
    StackSocket socket(net::kTypeDatagram);
    if (!socket.valid()) return 0;
    // Clears the up flag alone and keeps the others; an interface already down is left as it is.
    if (const std::uint16_t flags = flagsOf(socket, interfaceName); (flags & net::kInterfaceUp) != 0) {
        setFlags(socket, interfaceName, static_cast<std::uint16_t>(flags & ~net::kInterfaceUp));
    }
    net::InterfaceRequest request = requestFor(interfaceName);
    byteorder::store_be16(request.value, net::kFamilyInternet);
    byteorder::store_be32(request.value + 4, address);
    std::int32_t result = socket.control(net::kSetInterfaceAddress, &request) == 0 ? 1 : 0;
    // Read again instead of reusing the earlier flags, so nothing is written if the interface is
    // up by now. This runs even when the address was refused, so that a bad address does not leave
    // the interface down.
    if (const std::uint16_t flags = flagsOf(socket, interfaceName); (flags & net::kInterfaceUp) == 0) {
        setFlags(socket, interfaceName, static_cast<std::uint16_t>(flags | net::kInterfaceUp));
    }
    // A failed close also answers 0, even if the address was set.
    if (socket.close() != 0) result = 0;
    return result;
}

std::int32_t LanSetDefaultGateway(const char*, std::uint32_t gateway) {
    const std::int32_t status = addDefaultRoute(gateway);
    // A route that exists already counts as success. Any other status is raised as an error,
    // including the noInterface that exchange gives when no stack runs.
    if (status != LanStatus::done && status != LanStatus::routeExists) ose::error(kRouteRefused);
    return 1;
}

std::int32_t LanAddEthernetInterface(std::uint32_t address, std::uint32_t, const char* interfaceName,
                                     const char* driverName, std::uint32_t driverUnit) {
    const std::int32_t status =
        addInterface(address, interfaceName, kEthernetLinkType, driverName, driverUnit, {{0x607, 10}, {0x605, 16}});
    // Also taken when no stack runs. Returning here keeps the configuration and start requests
    // from being sent for an interface that was not added.
    if (status != LanStatus::done) {
        reportRefusal(interfaceName, address, status);
        return LanStatus::ethernetRefused;
    }
    if (configure({{0x511, 8}, {0x513, 8}, {0x503, 16}}) != LanStatus::done) ose::error(kConfigurationRefused);
    // Sent last, once the interface exists and the configuration is through; its answer is left
    // for LanWaitInterfaceReply.
    sendNamed(SIG_INET_IF_START, interfaceName);
    return LanStatus::done;
}

std::int32_t LanAddPppInterface(std::uint32_t address, const char* interfaceName, const char* driverName,
                                std::uint32_t driverUnit, std::uint32_t baudRate) {
    // The peer is the next address by plain addition: a local address ending in 1 gives a peer
    // ending in 2, and one ending in 255 carries into the next byte.
    const std::int32_t status = addInterface(address, interfaceName, kPppLinkType, driverName, driverUnit,
                                             {{0x602, baudRate}, {0x603, address + 1}, {0x605, 1}});
    // A pending line and an existing interface count as accepted; both go on to the start and
    // answer done, so the caller cannot tell them apart.
    if (status != LanStatus::done && status != LanStatus::pppPending && status != LanStatus::pppExists) {
        reportRefusal(interfaceName, address, status);
        return LanStatus::pppRefused;
    }
    sendNamed(SIG_INET_IF_START, interfaceName);
    return LanStatus::done;
}

void LanStartInterface(const char* interfaceName) { sendNamed(SIG_INET_IF_START, interfaceName); }

void LanStartInterfaceDuplicate(const char* interfaceName) { LanStartInterface(interfaceName); }

// The name is not compared: the first start answer in the queue is taken, whichever interface it
// is for. An answer that comes after the time-out stays queued and would satisfy the next wait.
std::int32_t LanWaitInterfaceReply(const char*, std::int32_t timeoutMs) {
    static const ose::SIGSELECT kStarted[] = {1, SIG_INET_IF_STARTED};
    ose::Signal* reply = ose::receive_w_tmo(static_cast<ose::OSTIME>(timeoutMs), kStarted);
    if (reply == nullptr) return 0;
    const std::int32_t status = reinterpret_cast<InetInterfaceName*>(reply)->status;
    ose::free_buf(&reply);
    // 0 means only that the time ran out; an answer with a bad status is raised as an error, after
    // its buffer was freed.
    if (status != LanStatus::done) ose::error(kStartFailed);
    return 1;
}

std::int32_t LanRouteFromInterface(const char* interfaceName) {
    StackSocket socket(net::kTypeStream);
    if (!socket.valid()) return -1;
    net::InterfaceRequest request = requestFor(interfaceName);
    // Without a destination address no route is added, yet the notify request still goes out.
    if (socket.control(net::kGetInterfaceDestination, &request) == 0) {
        // Unlike LanSetDefaultGateway, this does not accept a default route that exists already.
        if (addDefaultRoute(byteorder::load_be32(request.value + 4)) != LanStatus::done) ose::error(kInterfaceRouteRefused);
    }
    sendNamed(SIG_INET_IF_NOTIFY, interfaceName);
    // Reports only how the close went; 0 does not say that a route was added.
    return socket.close();
}

void LanRouteToGateway(const char* interfaceName, std::uint32_t gateway) {
    LanSetDefaultGateway(interfaceName, gateway);
    sendNamed(SIG_INET_IF_NOTIFY, interfaceName);
}

}  // namespace links
