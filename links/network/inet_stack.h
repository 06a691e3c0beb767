#pragma once
// The IP stack's process ose_inet and its services, in place of the
// board's stack: it answers the interface requests of the LAN
// configuration as messages (each answered with its number + 1, word 1
// the status), the interface control requests on sockets (net::ioctl),
// and offers link handlers (the PPP link, ose_ppplink) its services
// through the registry entry "INET". Its interface table is the host IP
// stack's (TheIpStack); none of it ever touches the host's interfaces.
//
// A link handler makes itself known with SIG_INET_HUNT; from then on the
// stack forwards it the add, delete and attribute requests of PPP
// interfaces and hands its answers back to the asker. The handler adds
// its link to the stack, and the stack calls the link's operations in its
// own process: the link's timers expire there, and the frames the link
// delivers reach its input there. The host's own stack carries the
// firmware's sockets: IP datagrams of the link reach it, and come from it,
// through a TUN interface when the program has one (link_tunnel.h).

#include <cstdint>

#include "platform/ose/bios_registry.h"
#include "platform/ose/ose.h"

namespace links {

inline constexpr ose::SIGSELECT SIG_INET_HUNT = 0x7DC9;
inline constexpr ose::SIGSELECT SIG_INET_CONFIGURE = 0x7DCC;
inline constexpr ose::SIGSELECT SIG_INET_IF_ADD = 0x7DCE;
inline constexpr ose::SIGSELECT SIG_INET_IF_DELETE = 0x7DD0;
inline constexpr ose::SIGSELECT SIG_INET_IF_START = 0x7DD8;
inline constexpr ose::SIGSELECT SIG_INET_IF_NOTIFY = 0x7DDA;
inline constexpr ose::SIGSELECT SIG_INET_ROUTE_ADD = 0x7DDC;
inline constexpr ose::SIGSELECT SIG_INET_IF_GET_ATTRIBUTES = 0x7E13;

inline constexpr std::size_t kInterfaceNameBytes = 16;
inline constexpr std::size_t kDeviceNameBytes = 24;
inline constexpr std::uint32_t kAttributesEnd = 0xFFFFFFFF;
inline constexpr std::uint32_t kPppLinkType = 23;

// CONFIGURE: the status, then {tag, value} pairs ended by kAttributesEnd.
struct InetConfigure {
    ose::SIGSELECT sig_no;
    std::int32_t status;
    std::uint32_t attributes[1];
};

struct InetInterfaceAdd {
    ose::SIGSELECT sig_no;
    std::int32_t status;
    std::uint32_t address;  // network order, as a value
    char interfaceName[kInterfaceNameBytes];
    std::uint32_t linkType;
    char deviceName[kDeviceNameBytes];
    std::uint32_t unit;
    std::uint32_t attributes[1];  // {tag, value} pairs, then kAttributesEnd
};

// START, NOTIFY and DELETE name the interface; GET_ATTRIBUTES carries more
// behind the name, which its handler reads.
struct InetInterfaceName {
    ose::SIGSELECT sig_no;
    std::int32_t status;
    char interfaceName[kInterfaceNameBytes];
};

struct InetRouteAdd {
    ose::SIGSELECT sig_no;
    std::int32_t status;
    std::uint32_t destination;
    std::uint32_t gateway;
    std::uint32_t mask;
    std::uint32_t unset;
    std::uint32_t flags;
};

// Word 2, bit 0: a registration name other than "INET" follows.
struct InetHunt {
    ose::SIGSELECT sig_no;
    std::uint32_t unread;
    std::uint32_t flags;
};

// ---- Link-handler services ----

inline constexpr const char* kInetRegistryName = "INET";
inline constexpr ose::BiosWord kInetServicesRequest = 0x07582250;

// A link's operations, as its handler gives them: {1, 7, then seven
// operations}, each called with the link.
struct LinkOperations {
    std::uint32_t version;
    std::uint32_t count;
    std::int32_t (*setAttributes)(void* link, std::int32_t* pairs);
    void* (*input)(void* link, void* frame);  // answers an IP datagram for the stack, or null
    std::int32_t (*output)(void* link, void* datagram);
    void (*freeBuffer)(void* link, void* buffer);
    void (*timeout)(void* link, void* context);
    std::int32_t (*open)(void* link);
    std::int32_t (*close)(void* link);
};

// What add-link registers: the link, its operations, the header length
// (4), the tag 0x102 with the MRU, and kAttributesEnd.
struct LinkRegistration {
    void* link;
    const LinkOperations* operations;
    std::uint32_t headerLength;
    std::uint32_t mruTag;
    std::uint32_t mru;
    std::uint32_t end;
};

// The stack's services for link handlers: {1, 9, then the operations at
// positions 2 to 10}.
struct InetLinkServices {
    std::uint32_t version;
    std::uint32_t count;
    // The link's id; -2 a link of that name exists, -3 refused.
    std::int32_t (*addLink)(const char* interfaceName, const LinkRegistration* registration);
    // 0; -1 no such link.
    std::int32_t (*removeLink)(std::int32_t linkId);
    // {tag, value} pairs (0x102 the MRU the link's peer asked, 0x800 local,
    // 0x801 mask, 0x802 peer address, 0x803, 0x805, 0x806 link type,
    // 0x807), kAttributesEnd; answers 0.
    std::int32_t (*setAttributes)(std::int32_t linkId, const std::uint32_t* pairs);
    void (*interfaceUp)(std::int32_t linkId);
    void (*interfaceDown)(std::int32_t linkId);
    // On expiry after the half-seconds, the link's timeout operation is
    // called with the context; `handle` receives what cancels it.
    void (*startTimer)(std::int32_t linkId, std::uint32_t halfSeconds, std::uint32_t* handle, void* context);
    void (*cancelTimer)(std::int32_t linkId, std::uint32_t* handle);
    // The frame reaches the link's input operation in the stack's process.
    void (*deliverFrame)(std::int32_t linkId, void* frame);
    void (*returnBuffer)(std::int32_t linkId, void* buffer);
};

// Creates and starts ose_inet, installs "INET" and answers the sockets'
// interface control requests.
void StartInetStack();

// The interface control requests on the host IP stack's table (what
// net::ioctl answers): 0 or the stack's error number.
int InetInterfaceControl(std::uint32_t request, void* argument);

}  // namespace links
