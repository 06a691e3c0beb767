/*
 * Runs the process ose_inet, which takes the firmware's interface requests and either serves them
 * from TheIpStack or forwards those for PPP to the link handler. The handler announces itself with
 * SIG_INET_HUNT, gets its services through the table registered in StartInetStack, and adds links
 * whose state decides when waiting requests are answered. Link services queue frames and timers in
 * the shared state and wake the process, which then calls the link's operations. Socket-style
 * interface control reads and changes the same TheIpStack directly.
 */
#include "links/network/inet_stack.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "links/network/link_tunnel.h"
#include "platform/byteorder/byte_order.h"
#include "platform/net/sockets.h"

namespace links {

namespace {

constexpr std::size_t kStackStack = 4096;
constexpr ose::OSPRIORITY kStackPriority = 2;
constexpr std::uint32_t kHalfSecondMs = 500;
constexpr int kErrorNoDevice = 6;
// A link service asks the stack's process to look at its queue.
constexpr ose::SIGSELECT kWakeStack = 0x7DFD;

namespace Attribute {
enum : std::uint32_t { mru = 0x102, local = 0x800, mask = 0x801, peer = 0x802, linkType = 0x806 };
}

// One link of the link handler. `link` is the handler's own pointer, handed back as the first
// argument of each operation called here.
struct Link {
    std::int32_t id;
    std::string name;
    void* link;
    const LinkOperations* operations;
    std::uint32_t mru;  // the longest datagram the link's peer takes
};

// A running timer: `due` is the tick it fires at, `token` is what cancelTimer finds it by, and
// `context` goes back to the link's timeout operation.
struct LinkTimer {
    std::int32_t linkId;
    ose::OSTICK due;
    std::uint32_t token;
    void* context;
};

// What ose_inet keeps: the link handler, the requests forwarded to it
// (their askers, in order), the NOTIFY and START requests that wait for a
// link's change, the links with their timers and the frames delivered.
struct StackState {
    ose::PROCESS process = ose::no_process;
    ose::PROCESS linkHandler = ose::no_process;
    // Replies carry no asker, so they are matched by order alone: the link handler has to answer
    // forwarded requests in the order it got them.
    std::deque<ose::PROCESS> forwardedAskers;
    std::vector<std::pair<std::string, ose::PROCESS>> notifies;
    std::vector<std::pair<std::string, ose::PROCESS>> starts;
    std::vector<Link> links;
    std::int32_t nextLinkId = 1;
    std::vector<LinkTimer> timers;
    // Begins at 1 because cancelTimer leaves 0 in a handle to mean that no timer runs.
    std::uint32_t nextToken = 1;
    std::deque<std::pair<std::int32_t, void*>> frames;
    // The interfaces of add requests forwarded to the link handler, until
    // it adds their links.
    std::vector<IpInterface> forwardedAdds;
};

StackState state;

// Reads no further than the field's size, so a name that fills its field without a zero is still
// taken correctly.
std::string nameOf(const char* field, std::size_t bytes) { return {field, strnlen(field, bytes)}; }

// The mask of the address's class, until the configuration sets one.
std::uint32_t classMask(std::uint32_t address) {
    if (address >> 31 == 0) return 0xFF000000;
    return address >> 30 == 2 ? 0xFFFF0000 : 0xFFFFFF00;
}

// The interface an add request describes.
IpInterface describe(ose::Signal* request) {
    const auto* add = reinterpret_cast<InetInterfaceAdd*>(request);
    IpInterface interface{nameOf(add->interfaceName, kInterfaceNameBytes), add->linkType,
                          nameOf(add->deviceName, kDeviceNameBytes), add->unit, add->address, classMask(add->address),
                          0, 0, false};
    // The number of attribute words the signal really holds. The loop needs a whole pair inside
    // it, so a list without its end mark stops at the buffer's end: with 5 words it reads the
    // pairs at 0 and 2 and leaves the odd word 4 alone.
    const std::size_t room = (ose::sigsize(&request) - offsetof(InetInterfaceAdd, attributes)) / sizeof(std::uint32_t);
    for (std::size_t i = 0; i + 1 < room && add->attributes[i] != kAttributesEnd; i += 2) {
        if (add->attributes[i] == 0x603) interface.peer = add->attributes[i + 1];
        if (add->attributes[i] == 0x602) interface.baudRate = add->attributes[i + 1];
    }
    return interface;
}

// The pointer leads into state.links and must not be kept across adding or removing a link.
Link* linkOf(std::int32_t id) {
    const auto found = std::find_if(state.links.begin(), state.links.end(), [id](const Link& l) { return l.id == id; });
    return found == state.links.end() ? nullptr : &*found;
}

// Takes the pointer by value, so the caller's copy still holds the old address after the send; the
// buffer is no longer the caller's by then.
void sendTo(ose::Signal* signal, ose::PROCESS to) { ose::send(&signal, to); }

// The same buffer goes back with its number + 1 and the status.
void answer(ose::Signal* request, std::int32_t status) {
    // The asker has to be read before the buffer is sent away. The status is written through
    // InetInterfaceName for every kind of request, so this relies on the status lying at the same
    // place in all of them.
    const ose::PROCESS asker = ose::sender(&request);
    ++request->sig_no;
    reinterpret_cast<InetInterfaceName*>(request)->status = status;
    sendTo(request, asker);
}

// Wakes the process when another one has queued work. A call from the stack's own process needs no
// signal, since its loop looks at timers and frames again before it waits. The signal has no case
// of its own in serve and is simply freed there.
void wakeStack() {
    if (state.process == ose::no_process || ose::current_process() == state.process) return;
    sendTo(ose::alloc(sizeof(ose::Signal), kWakeStack), state.process);
}

void sendNamed(ose::SIGSELECT number, const std::string& name, ose::PROCESS to) {
    auto* message = reinterpret_cast<InetInterfaceName*>(ose::alloc(sizeof(InetInterfaceName), number));
    message->status = 0;
    std::memset(message->interfaceName, 0, sizeof message->interfaceName);
    // One byte fewer than the field is copied, so the cleared last byte always ends the name.
    std::memcpy(message->interfaceName, name.data(), std::min(name.size(), kInterfaceNameBytes - 1));
    sendTo(reinterpret_cast<ose::Signal*>(message), to);
}

// Answers the requests waiting for the interface: START with its reply,
// NOTIFY with its later answer.
void tellWaiting(std::vector<std::pair<std::string, ose::PROCESS>>& waiting, const std::string& name,
                 ose::SIGSELECT reply) {
    // Sends and removes in one pass, so an asker that waits twice for the same interface gets two
    // answers and no entry is answered again.
    std::erase_if(waiting, [&](const std::pair<std::string, ose::PROCESS>& entry) {
        if (entry.first != name) return false;
        sendNamed(reply, name, entry.second);
        return true;
    });
}

// ---- Link-handler services ----

std::int32_t addLink(const char* interfaceName, const LinkRegistration* registration) {
    // Turns a registration into a link and returns its id, or a negative number on failure. The
    // interface is created here if the stack does not know it yet, from the add request that was
    // forwarded to the handler or, without one, with the address 10.0.0.1.
    const std::string name = nameOf(interfaceName, kInterfaceNameBytes);
    if (name.empty() || registration == nullptr || registration->operations == nullptr) return -3;
    if (std::any_of(state.links.begin(), state.links.end(), [&](const Link& l) { return l.name == name; })) return -2;
    HostIpStack& stack = TheIpStack();
    if (stack.Find(name) == nullptr) {
        const auto asked = std::find_if(state.forwardedAdds.begin(), state.forwardedAdds.end(),
                                        [&](const IpInterface& each) { return each.name == name; });
        stack.AddInterface(asked != state.forwardedAdds.end() ? *asked
                                                              : IpInterface{name, kPppLinkType, "", 0, 0x0A000001, 0, 0, 0, false});
    }
    // The remembered request goes whether or not the stack accepted it, so a later link of that
    // name cannot pick up an outdated description.
    std::erase_if(state.forwardedAdds, [&](const IpInterface& each) { return each.name == name; });
    // AddInterface may have refused the description; looking the name up again catches that before
    // a link without an interface is stored.
    if (stack.Find(name) == nullptr) return -3;
    // A new interface counts as up by default. Marking it down makes START requests wait until the
    // handler reports the link up.
    stack.SetUp(name, false);
    state.links.push_back({state.nextLinkId, name, registration->link, registration->operations, registration->mru});
    return state.nextLinkId++;
}

// The link itself is erased last, because its name is needed to remove the interface. Its timers
// go too, so none is left to fire for it.
std::int32_t removeLink(std::int32_t linkId) {
    const Link* link = linkOf(linkId);
    if (link == nullptr) return -1;
    TheIpStack().RemoveInterface(link->name);
    LinkTunnelDown(linkId);
    std::erase_if(state.timers, [linkId](const LinkTimer& timer) { return timer.linkId == linkId; });
    std::erase_if(state.links, [linkId](const Link& l) { return l.id == linkId; });
    return 0;
}

// Writes the values straight into the interface, without the checks and record lines of SetAddress
// and SetNetmask. A null list or an unknown link changes nothing and still gives 0. The tunnel
// gets the addresses and the mru in changeLink, so values set after the link is up reach it at the
// next up.
std::int32_t setLinkAttributes(std::int32_t linkId, const std::uint32_t* pairs) {
    Link* link = linkOf(linkId);
    IpInterface* interface = link != nullptr ? TheIpStack().Find(link->name) : nullptr;
    for (std::size_t i = 0; pairs != nullptr && pairs[i] != kAttributesEnd; i += 2) {
        if (interface == nullptr) continue;
        const std::uint32_t value = pairs[i + 1];
        switch (pairs[i]) {
            case Attribute::mru: link->mru = value; break;
            case Attribute::local: interface->address = value; break;
            case Attribute::mask: interface->subnetMask = value; break;
            case Attribute::peer: interface->peer = value; break;
            case Attribute::linkType: interface->linkType = value; break;
            default: break;
        }
    }
    return 0;
}

// Records the new state first, then brings the tunnel in line with it, and only then answers those
// waiting. Going down also drops the routes through the peer.
void changeLink(std::int32_t linkId, bool up) {
    const Link* link = linkOf(linkId);
    if (link == nullptr) return;
    TheIpStack().SetUp(link->name, up);
    if (const IpInterface* interface = TheIpStack().Find(link->name); interface != nullptr) {
        if (up) {
            LinkTunnelUp(linkId, link->link, link->operations, interface->address, interface->peer, link->mru);
        } else {
            LinkTunnelDown(linkId);
            TheIpStack().DropRoutesThrough(interface->peer);
        }
    }
    // A START waits for the link to come up and stays queued when it goes down, while a NOTIFY is
    // answered by a change in either direction.
    if (up) tellWaiting(state.starts, link->name, SIG_INTERFACE_START_REPLY);
    tellWaiting(state.notifies, link->name, SIG_ROUTE_UPDATE_REPLY);
}

void interfaceUp(std::int32_t linkId) { changeLink(linkId, true); }
void interfaceDown(std::int32_t linkId) { changeLink(linkId, false); }

void startTimer(std::int32_t linkId, std::uint32_t halfSeconds, std::uint32_t* handle, void* context) {
    const std::uint32_t token = state.nextToken++;
    // Ticks are counted as milliseconds here: 3 half seconds make the timer due 1500 ticks from
    // now.
    state.timers.push_back({linkId, ose::get_ticks() + halfSeconds * kHalfSecondMs, token, context});
    if (handle != nullptr) *handle = token;
    // The process may be waiting without a limit or for a later timer; the wake makes it work out
    // its wait anew.
    wakeStack();
}

// Tokens are shared out over all links, so the link id is not needed. A handle whose timer has
// already fired matches nothing and is just set to 0.
void cancelTimer(std::int32_t, std::uint32_t* handle) {
    if (handle == nullptr) return;
    const std::uint32_t token = *handle;
    std::erase_if(state.timers, [token](const LinkTimer& timer) { return timer.token == token; });
    *handle = 0;
}

// Only queues the frame; the link's input runs later, in the stack's process and in order of
// delivery.
void deliverFrame(std::int32_t linkId, void* frame) {
    state.frames.emplace_back(linkId, frame);
    wakeStack();
}

void returnBuffer(std::int32_t, void* buffer) { LinkTunnelBufferBack(static_cast<ppp::PppBuffer*>(buffer)); }

// The values stand in the order of InetLinkServices' members. The table's address is handed out,
// so it must outlive its users, as a namespace-scope object does.
const InetLinkServices kLinkServices{1,         9,           addLink,     removeLink,   setLinkAttributes, interfaceUp,
                                     interfaceDown, startTimer, cancelTimer, deliverFrame, returnBuffer};

// ---- The stack's process ----

// The frames the links delivered reach their inputs; a datagram that an
// input answers for the stack goes to the host, and its buffer back to
// its link.
void serveFrames() {
    while (!state.frames.empty()) {
        // The entry is copied and popped before input runs, because input may deliver further
        // frames to this same queue; those are served by the same loop.
        const auto [linkId, frame] = state.frames.front();
        state.frames.pop_front();
        if (const Link* link = linkOf(linkId)) {
            // A null result means there is nothing to pass to the host. Otherwise the datagram is
            // the link's buffer and is given back only after the tunnel has had it.
            if (void* datagram = link->operations->input(link->link, frame)) {
                LinkTunnelToHost(linkId, *static_cast<const ppp::PppBuffer*>(datagram));
                link->operations->freeBuffer(link->link, datagram);
            }
        }
    }
}

void fireDueTimers() {
    const ose::OSTICK now = ose::get_ticks();
    for (;;) {
        const auto due = std::find_if(state.timers.begin(), state.timers.end(), [now](const LinkTimer& timer) {
            // The signed difference survives the tick counter's wrap: with now 5 and due
            // 0xFFFFFFF0 it is 21, so the timer is due, where a plain comparison would call it far
            // off.
            return static_cast<std::int32_t>(now - timer.due) >= 0;
        });
        if (due == state.timers.end()) return;
        // Copied and erased before the call, because timeout may start or cancel timers and so
        // change the vector. The search then begins again from the front. As `now` is read once, a
        // timer restarted for a half second or more waits for a later pass.
        const LinkTimer timer = *due;
        state.timers.erase(due);
        if (const Link* link = linkOf(timer.linkId)) link->operations->timeout(link->link, timer.context);
    }
}

// How long the process may wait: until the first timer is due.
ose::OSTIME nextWaitMs() {
    const ose::OSTICK now = ose::get_ticks();
    std::int64_t wait = -1;
    for (const LinkTimer& timer : state.timers) {
        // An overdue timer counts as 0. With timers 300 and 1500 ticks ahead the result is 300;
        // with no timer it stays -1, which stackProcess takes as waiting without a limit.
        const std::int64_t left = std::max<std::int64_t>(0, static_cast<std::int32_t>(timer.due - now));
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return static_cast<ose::OSTIME>(wait);
}

// An add request carries its link type, the others only a name. An unknown name counts as PPP,
// since an add forwarded to the handler has no interface in the stack until addLink runs.
bool isPppRequest(ose::Signal* request) {
    if (request->sig_no == SIG_INET_IF_ADD) return reinterpret_cast<InetInterfaceAdd*>(request)->linkType == kPppLinkType;
    const IpInterface* interface =
        TheIpStack().Find(nameOf(reinterpret_cast<InetInterfaceName*>(request)->interfaceName, kInterfaceNameBytes));
    return interface == nullptr || interface->linkType == kPppLinkType;
}

void addInterface(ose::Signal* request) { answer(request, TheIpStack().AddInterface(describe(request))); }

// Requests of PPP interfaces are the link handler's, once there is one.
void serveInterfaceRequest(ose::Signal* request) {
    if (state.linkHandler != ose::no_process && isPppRequest(request)) {
        if (request->sig_no == SIG_INET_IF_ADD) {
            // A repeated add replaces the earlier one of the same name, so addLink finds the
            // newest description.
            std::erase_if(state.forwardedAdds, [&](const IpInterface& each) { return each.name == describe(request).name; });
            state.forwardedAdds.push_back(describe(request));
        }
        // Forwarding makes this process the sender, so the handler's reply comes back here; the
        // real asker has to be noted before the buffer is gone.
        state.forwardedAskers.push_back(ose::sender(&request));
        sendTo(request, state.linkHandler);
        return;
    }
    const std::string name = nameOf(reinterpret_cast<InetInterfaceName*>(request)->interfaceName, kInterfaceNameBytes);
    switch (request->sig_no) {
        case SIG_INET_IF_ADD: addInterface(request); break;
        case SIG_INET_IF_DELETE: answer(request, TheIpStack().RemoveInterface(name)); break;
        // SIG_INET_IF_GET_ATTRIBUTES is the one request that ends up here.
        default: answer(request, LanStatus::pppPending); break;
    }
}

// A link's interface starts when the link is up.
void startInterface(ose::Signal* request) {
    const std::string name = nameOf(reinterpret_cast<InetInterfaceName*>(request)->interfaceName, kInterfaceNameBytes);
    const ose::PROCESS asker = ose::sender(&request);
    const bool linked = std::any_of(state.links.begin(), state.links.end(), [&](const Link& l) { return l.name == name; });
    if (linked && !TheIpStack().IsUp(name)) {
        TheIpStack().Note("start " + name);
        state.starts.emplace_back(name, asker);
    } else if (linked) {
        sendNamed(SIG_INTERFACE_START_REPLY, name, asker);
    } else {
        TheIpStack().StartInterface(name, asker);
    }
    // Every answer to a START is a fresh signal, so the request itself is always freed here.
    ose::free_buf(&request);
}

// Owns the request: a case either passes the buffer on and returns, or breaks out to have it freed
// at the end.
void serve(ose::Signal* request) {
    switch (request->sig_no) {
        case SIG_INET_HUNT:
            // Whoever hunts becomes the link handler, replacing an earlier one, and PPP requests
            // are forwarded to it from now on. The hunt goes back under its own number, not number
            // + 1.
            state.linkHandler = ose::sender(&request);
            reinterpret_cast<InetHunt*>(request)->flags = 0;
            sendTo(request, state.linkHandler);
            return;
        case SIG_INET_IF_ADD:
        case SIG_INET_IF_DELETE:
        case SIG_INET_IF_GET_ATTRIBUTES: serveInterfaceRequest(request); return;
        case SIG_INET_IF_ADD + 1:
        case SIG_INET_IF_DELETE + 1:
        case SIG_INET_IF_GET_ATTRIBUTES + 1:
            // A reply from the link handler goes to the asker who has waited longest. If A's add
            // and then B's delete were forwarded, the first reply is A's and the second B's. A
            // reply nobody waits for is freed.
            if (!state.forwardedAskers.empty()) {
                const ose::PROCESS asker = state.forwardedAskers.front();
                state.forwardedAskers.pop_front();
                sendTo(request, asker);
                return;
            }
            break;
        case SIG_INET_CONFIGURE: answer(request, LanStatus::done); return;
        case SIG_INET_IF_START: startInterface(request); return;
        // Gets no answer now; the asker is kept until the link of that name next changes.
        case SIG_INET_IF_NOTIFY:
            state.notifies.emplace_back(
                nameOf(reinterpret_cast<InetInterfaceName*>(request)->interfaceName, kInterfaceNameBytes),
                ose::sender(&request));
            break;
        case SIG_INET_ROUTE_ADD:
            // The empty name makes AddRoute skip its check for an existing interface.
            answer(request, TheIpStack().AddRoute("", reinterpret_cast<InetRouteAdd*>(request)->gateway));
            return;
        default: break;
    }
    ose::free_buf(&request);
}

void stackProcess() {
    for (;;) {
        const ose::OSTIME waitMs = nextWaitMs();
        ose::Signal* request = waitMs == static_cast<ose::OSTIME>(-1) ? ose::receive(ose::any_signal)
                                                                     : ose::receive_w_tmo(waitMs, ose::any_signal);
        // A null request means the wait ran out because a timer came due. Timers run before
        // frames, so frames that a timeout delivers are still served in this pass.
        if (request != nullptr) serve(request);
        fireDueTimers();
        serveFrames();
    }
}

// ---- Interface control ----

void putAddress(std::uint8_t* value, std::uint32_t address) {
    std::memset(value, 0, 16);
    byteorder::store_be16(value, net::kFamilyInternet);
    byteorder::store_be32(value + 4, address);
}

int listInterfaces(net::InterfaceList& list) {
    if (list.buffer == nullptr || list.length < 0) return net::kErrorInvalid;
    std::int32_t filled = 0;
    for (const IpInterface& interface : TheIpStack().Interfaces()) {
        // Only whole entries are written. Interfaces that no longer fit are left out without an
        // error, and the length handed back tells how many bytes were filled.
        if (filled + static_cast<std::int32_t>(net::kInterfaceListEntryBytes) > list.length) break;
        std::uint8_t* entry = list.buffer + filled;
        std::memset(entry, 0, net::kInterfaceListEntryBytes);
        std::memcpy(entry, interface.name.data(), std::min(interface.name.size(), kInterfaceNameBytes - 1));
        entry[kInterfaceNameBytes + 4] = static_cast<std::uint8_t>(interface.linkType);
        filled += static_cast<std::int32_t>(net::kInterfaceListEntryBytes);
    }
    list.length = filled;
    return 0;
}

int controlInterface(std::uint32_t request, net::InterfaceRequest& asked) {
    HostIpStack& stack = TheIpStack();
    const std::string name = nameOf(asked.name, kInterfaceNameBytes);
    IpInterface* interface = stack.Find(name);
    if (interface == nullptr) return kErrorNoDevice;
    // Read for every request though only the two set requests use it, so the value must be
    // readable for 8 bytes even in a get.
    const std::uint32_t address = byteorder::load_be32(asked.value + 4);
    switch (request) {
        case net::kGetInterfaceAddress: putAddress(asked.value, interface->address); return 0;
        case net::kGetInterfaceDestination:
            if (interface->linkType != kPppLinkType) return net::kErrorInvalid;
            putAddress(asked.value, interface->peer);
            return 0;
        case net::kGetInterfaceFlags:
            byteorder::store_be16(asked.value, stack.IsUp(name) ? net::kInterfaceUp : 0);
            return 0;
        case net::kSetInterfaceFlags:
            // Changes only the stack's up mark; waiting START and NOTIFY requests are answered by
            // changeLink alone.
            stack.SetUp(name, (byteorder::load_be16(asked.value) & net::kInterfaceUp) != 0);
            return 0;
        case net::kSetInterfaceAddress: return stack.SetAddress(name, address) == LanStatus::done ? 0 : net::kErrorInvalid;
        case net::kSetInterfaceNetmask: return stack.SetNetmask(name, address) == LanStatus::done ? 0 : net::kErrorInvalid;
        default: return net::kErrorInvalid;
    }
}

}  // namespace

// The request decides what `argument` is taken for, an InterfaceList or an InterfaceRequest. It is
// used without a null check, so the caller must pass the matching object.
int InetInterfaceControl(std::uint32_t request, void* argument) {
    if (request == net::kGetInterfaceList) return listInterfaces(*static_cast<net::InterfaceList*>(argument));
    return controlInterface(request, *static_cast<net::InterfaceRequest*>(argument));
}

void StartInetStack() {
    // Clears links, timers, queues and askers of an earlier run before anything new can reach
    // them.
    state = StackState{};
    net::SetInterfaceControl(InetInterfaceControl);
    ose::biosInstall(
        kInetRegistryName,
        [](ose::BiosWord request, const ose::BiosArguments&) -> ose::BiosWord {
            return request == kInetServicesRequest ? reinterpret_cast<ose::BiosWord>(&kLinkServices)
                                                   : ose::bios_unknown_request;
        },
        0);
    // The process is stored before it is started, because wakeStack compares against it to tell
    // its own process from others.
    state.process = ose::create_process(ose::ProcessType::prioritized, "ose_inet", stackProcess, kStackStack,
                                        kStackPriority);
    ose::start(state.process);
    StartLinkTunnel();
}

}  // namespace links
