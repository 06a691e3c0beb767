// The stack's process and services as the LAN configuration and a PPP
// link handler use them: messages answered with their number + 1, the
// interface control requests on a socket, and a handler's link with its
// timers and frames.

#include "links/network/inet_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "platform/byteorder/byte_order.h"
#include "platform/net/sockets.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace links {
namespace inet_stack_test {

// Talks to the stack from a client process in a simulated kernel, and checks both its answers and
// the record that TheIpStack() keeps. The helpers build a zeroed message, send it to the process
// named "ose_inet" and wait for the numbered answer. The fixture clears the shared record before
// it starts the stack; runClient then runs the kernel until the client is done, and the test body
// checks what the client stored by reference. Two tests also play the link handler, whose
// callbacks log into a FakeLink.
template <typename Message>
Message* newMessage(ose::SIGSELECT number, std::size_t extra = 0) {
    auto* message = reinterpret_cast<Message*>(ose::alloc(static_cast<ose::OSBUFSIZE>(sizeof(Message) + extra), number));
    // Zeroing starts behind the signal number, which alloc has just stored at the front; clearing
    // that would lose the message's type.
    std::memset(reinterpret_cast<std::uint8_t*>(message) + sizeof(ose::SIGSELECT), 0,
                sizeof(Message) + extra - sizeof(ose::SIGSELECT));
    return message;
}

// Sending gives the buffer away, so the caller must not touch the message afterwards. The stack is
// looked up by name at each call, so it must be running already.
template <typename Message>
void sendToStack(Message* message) {
    ose::PROCESS stack = ose::no_process;
    ose::hunt("ose_inet", 0, &stack, nullptr);
    auto* signal = reinterpret_cast<ose::Signal*>(message);
    ose::send(&signal, stack);
}

// Waits for the answer `number`; answers its status, or -999 when none
// came within a second.
std::int32_t statusOf(ose::SIGSELECT number) {
    // The first element is the count of signal numbers that follow; other signals stay in the
    // queue.
    const ose::SIGSELECT selection[] = {1, number};
    ose::Signal* reply = ose::receive_w_tmo(1000, selection);
    if (reply == nullptr) return -999;
    // Answers to all kinds of request are read through this one struct, so they must carry their
    // status in the same place. It is read before the buffer is freed.
    const std::int32_t status = reinterpret_cast<InetInterfaceName*>(reply)->status;
    ose::free_buf(&reply);
    return status;
}

template <typename Message>
Message* named(ose::SIGSELECT number, const char* name) {
    auto* message = newMessage<Message>(number);
    // At most kInterfaceNameBytes - 1 characters are copied into a zeroed field, so even a name
    // that is cut short stays terminated.
    std::strncpy(message->interfaceName, name, kInterfaceNameBytes - 1);
    return message;
}

class InetStackTest : public ose::testing::KernelTest {
protected:
    InetStackTest() {
        // The record is shared by all tests in the program, so it is emptied before the stack
        // starts and again when the test ends.
        TheIpStack().Reset();
        StartInetStack();
    }
    ~InetStackTest() override { TheIpStack().Reset(); }

    // The exit request makes run() return, wherever the other processes stand at that moment. A
    // client that has to see their work finished must wait for it before returning.
    void runClient(ose::ProcessEntry client) {
        spawn("client", 10, [client = std::move(client)] {
            client();
            ose::host::request_exit(0);
        });
        run();
    }
};

TEST_F(InetStackTest, AnswersTheConfigurationMessages) {
    std::vector<std::int32_t> statuses;
    runClient([&] {
        auto* add = newMessage<InetInterfaceAdd>(SIG_INET_IF_ADD, 5 * sizeof(std::uint32_t));
        add->address = 0xC0A80002;
        std::strcpy(add->interfaceName, "le0");
        add->linkType = 6;
        std::strcpy(add->deviceName, "SCCETH");
        add->unit = 1;
        // The list is a number and its value in turn, closed by kAttributesEnd, which has no
        // value. It lies behind the fixed part of the message, hence the extra bytes in the
        // allocation.
        const std::uint32_t pairs[] = {0x607, 10, 0x605, 16, kAttributesEnd};
        std::memcpy(add->attributes, pairs, sizeof pairs);
        sendToStack(add);
        statuses.push_back(statusOf(SIG_INET_IF_ADD + 1));
        sendToStack(newMessage<InetConfigure>(SIG_INET_CONFIGURE, 4));
        statuses.push_back(statusOf(SIG_INET_CONFIGURE + 1));
        // The same gateway twice: the first request is taken, the second answers routeExists.
        for (int i = 0; i < 2; ++i) {
            auto* route = newMessage<InetRouteAdd>(SIG_INET_ROUTE_ADD);
            route->gateway = 0xC0A80001;
            sendToStack(route);
            statuses.push_back(statusOf(SIG_INET_ROUTE_ADD + 1));
        }
        sendToStack(named<InetInterfaceName>(SIG_INET_IF_START, "le0"));
        statuses.push_back(statusOf(SIG_INTERFACE_START_REPLY));
        // No interface of this name was added, so the delete answers noInterface.
        sendToStack(named<InetInterfaceName>(SIG_INET_IF_DELETE, "nothing"));
        statuses.push_back(statusOf(SIG_INET_IF_DELETE + 1));
    });
    EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, 0, 0, LanStatus::routeExists, 0, LanStatus::noInterface}));
}

TEST_F(InetStackTest, AnswersInterfaceControlRequestsFromItsOwnTable) {
    std::vector<std::string> seen;
    runClient([&] {
        // The interfaces go straight into the stack's table without messages, so only the socket
        // requests are under test.
        TheIpStack().AddInterface({"le0", 6, "SCCETH", 1, 0xC0A80002, 0xFF000000, 0, 0, false});
        TheIpStack().AddInterface({"PPP0", 23, "SCCUART", 1, 0x0A000001, 0, 0x0A000002, 9600, false});
        const net::Socket s = net::socket(net::kFamilyInternet, net::kTypeDatagram, 0);
        std::uint8_t buffer[128] = {};
        net::InterfaceList list{sizeof buffer, buffer};
        EXPECT_EQ(net::ioctl(s, net::kGetInterfaceList, &list), 0);
        // Entries lie 36 bytes apart, with the name at the front and the link type in byte 20. The
        // request must shorten list.length to what it filled: with the original 128 the loop would
        // also take in an empty entry at 72.
        for (std::int32_t at = 0; at + 32 <= list.length; at += 36) {
            seen.push_back(std::string(reinterpret_cast<char*>(buffer + at)) + "/" + std::to_string(buffer[at + 20]));
        }
        net::InterfaceRequest request{};
        std::strcpy(request.name, "PPP0");
        EXPECT_EQ(net::ioctl(s, net::kGetInterfaceDestination, &request), 0);
        // An address stands in big-endian order four bytes into the value, here the peer
        // 0x0A000002 given to PPP0 above.
        seen.push_back(DottedAddress(byteorder::load_be32(request.value + 4)));
        // The same request is used again for le0; from here on only its name and value change.
        std::strcpy(request.name, "le0");
        byteorder::store_be32(request.value + 4, 0xFFFF0000);
        EXPECT_EQ(net::ioctl(s, net::kSetInterfaceNetmask, &request), 0);
        EXPECT_EQ(net::ioctl(s, net::kGetInterfaceFlags, &request), 0);
        seen.push_back("flags " + std::to_string(byteorder::load_be16(request.value)));
        // The flags are 16 bits at the start of the value. Writing 0 takes le0 down, so the next
        // query gives 0 where the one before gave 1.
        byteorder::store_be16(request.value, 0);
        net::ioctl(s, net::kSetInterfaceFlags, &request);
        net::ioctl(s, net::kGetInterfaceFlags, &request);
        seen.push_back("flags " + std::to_string(byteorder::load_be16(request.value)));
        // Taking the interface down does not remove its address.
        EXPECT_EQ(net::ioctl(s, net::kGetInterfaceAddress, &request), 0);
        seen.push_back(DottedAddress(byteorder::load_be32(request.value + 4)));
        std::strcpy(request.name, "eth9");
        EXPECT_EQ(net::ioctl(s, net::kGetInterfaceAddress, &request), -1);
        net::close(s);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"le0/6", "PPP0/23", "10.0.0.2", "flags 1", "flags 0", "192.168.0.2"}));
    EXPECT_EQ(TheIpStack().Find("le0")->subnetMask, 0xFFFF0000u);
}

// A link handler as the PPP link is one: it finds the stack, takes its
// services, and gets the stack's PPP requests.
struct FakeLink {
    // The callbacks append here in the order the stack makes them, so one comparison checks both
    // the calls and their order.
    std::vector<std::string> calls;
    std::int32_t id = 0;
};

// The test's frames are string literals, so the frame is logged as text and handed back without
// being freed.
void* fakeInput(void* link, void* frame) {
    static_cast<FakeLink*>(link)->calls.push_back("input " + std::string(static_cast<const char*>(frame)));
    return frame;
}
void fakeFree(void* link, void*) { static_cast<FakeLink*>(link)->calls.emplace_back("freed"); }
void fakeTimeout(void* link, void* context) {
    static_cast<FakeLink*>(link)->calls.push_back("timeout " + std::string(static_cast<const char*>(context)));
}
const LinkOperations kFakeOperations{1, 7, nullptr, fakeInput, nullptr, fakeFree, fakeTimeout, nullptr, nullptr};

TEST_F(InetStackTest, ServesALinkHandlerAndItsLink) {
    FakeLink link;
    std::vector<std::int32_t> statuses;
    // Priority 3 puts the handler ahead of the client, which runs at 10.
    spawn("ose_ppplink", 3, [&] {
        ose::Signal* hunt = ose::alloc(sizeof(InetHunt), SIG_INET_HUNT);
        ose::PROCESS stack = ose::no_process;
        // The hunt signal comes back with the stack as its sender once the stack is found. Sending
        // it on to that sender is the actual request, and the second receive gets the stack's
        // answer.
        ose::hunt("ose_inet", 0, &stack, &hunt);
        const ose::SIGSELECT huntAnswer[] = {1, SIG_INET_HUNT};
        ose::Signal* found = ose::receive(huntAnswer);
        ose::send(&found, ose::sender(&found));
        found = ose::receive(huntAnswer);
        EXPECT_EQ(reinterpret_cast<InetHunt*>(found)->flags & 1u, 0u);
        ose::free_buf(&found);
        // The handler gets the stack's services as a table of functions, through a name in the
        // registry and not by linking to them.
        const auto* services = reinterpret_cast<const InetLinkServices*>(
            ose::biosInvoke(ose::biosOpen(kInetRegistryName), kInetServicesRequest));
        ose::Signal* add = ose::receive(ose::any_signal);
        const LinkRegistration registration{&link, &kFakeOperations, 4, 0x102, 1500, kAttributesEnd};
        link.id = services->addLink(reinterpret_cast<InetInterfaceAdd*>(add)->interfaceName, &registration);
        // A name that already has a link is refused with -2.
        EXPECT_EQ(services->addLink("PPP0", &registration), -2);
        // The client's own request names no peer; the 0x0A000002 set here is what it later reads
        // as the peer of PPP0.
        const std::uint32_t attributes[] = {0x800, 0x0A000001, 0x802, 0x0A000002, 0x806, 23, kAttributesEnd};
        services->setAttributes(link.id, attributes);
        // The request's own buffer serves as the answer: its number goes up by one and it returns
        // to its sender, with the status still zero from newMessage.
        ++add->sig_no;
        ose::send(&add, ose::sender(&add));
        std::uint32_t handle = 0;
        services->startTimer(link.id, 2, &handle, const_cast<char*>("lcp"));
        std::uint32_t cancelled = 0;
        services->startTimer(link.id, 1, &cancelled, const_cast<char*>("never"));
        // Cancelled before it can run out, so "timeout never" must not appear among the calls.
        services->cancelTimer(link.id, &cancelled);
        // Long enough for the "lcp" timer to run out before the frame is delivered, and longer
        // than the client's one-second wait for the start reply, which therefore gives -999 first.
        ose::delay(1500);
        services->deliverFrame(link.id, const_cast<char*>("frame"));
        ose::delay(10);
        services->interfaceUp(link.id);
        ose::delay(10);
        // Removing the link calls its free callback and takes PPP0 out of the stack's table; a
        // second removal finds nothing and answers -1.
        EXPECT_EQ(services->removeLink(link.id), 0);
        EXPECT_EQ(services->removeLink(link.id), -1);
    });
    runClient([&] {
        auto* add = named<InetInterfaceAdd>(SIG_INET_IF_ADD, "PPP0");
        add->linkType = kPppLinkType;
        add->attributes[0] = kAttributesEnd;
        sendToStack(add);
        statuses.push_back(statusOf(SIG_INET_IF_ADD + 1));
        sendToStack(named<InetInterfaceName>(SIG_INET_IF_START, "PPP0"));
        statuses.push_back(statusOf(SIG_INTERFACE_START_REPLY));
        const ose::SIGSELECT started[] = {1, SIG_INTERFACE_START_REPLY};
        // The start reply only comes once the handler reports the interface up, some 1.5 seconds
        // after its timers were started, so this second wait is the one that gets it.
        ose::Signal* reply = ose::receive_w_tmo(5000, started);
        statuses.push_back(reply != nullptr ? reinterpret_cast<InetInterfaceName*>(reply)->status : -999);
        if (reply != nullptr) ose::free_buf(&reply);
        statuses.push_back(static_cast<std::int32_t>(TheIpStack().Find("PPP0")->peer));
        // Gives the handler time to remove its link 10 ms after the interface came up; without it
        // the kernel could stop before "freed" is logged.
        ose::delay(100);
    });
    EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, -999, 0, 0x0A000002}));
    EXPECT_EQ(link.calls, (std::vector<std::string>{"timeout lcp", "input frame", "freed"}));
    EXPECT_EQ(TheIpStack().Find("PPP0"), nullptr);
}


// The LAN configuration's procedures against the stack: every request is
// a message or an interface control request, and the stack's record shows
// what reached it. Addresses are not palindromes (10.1.2.3).
TEST_F(InetStackTest, TheLanConfigurationWorksThroughMessagesAndInterfaceRequests) {
    std::vector<std::int32_t> answers;
    std::uint32_t address = 0;
    char name[20] = {};
    runClient([&] {
        answers.push_back(LanFindPppInterface(name));
        answers.push_back(LanAddEthernetInterface(0x0A010203, 0xFFFFFF00, "le0", "SCCETH", 1));
        answers.push_back(LanWaitInterfaceReply("le0", 1000));
        answers.push_back(LanGetEthernetAddress(&address));
        // A mask with a hole answers 0, yet it appears in the record, so the request does reach
        // the stack and is turned down there.
        answers.push_back(LanSetNetmask("le0", 0xFFFF00FF));
        answers.push_back(LanSetNetmask("le0", 0xFFFF0000));
        net::InterfaceRequest flags{};
        std::strcpy(flags.name, "le0");
        const net::Socket socket = net::socket(net::kFamilyInternet, net::kTypeDatagram, 0);
        // The zeroed request takes le0 down, so the IsUp after the address change shows that
        // setting an address brings the interface up again.
        net::ioctl(socket, net::kSetInterfaceFlags, &flags);
        answers.push_back(static_cast<std::int32_t>(TheIpStack().IsUp("le0")));
        answers.push_back(LanSetInterfaceAddress("le0", 0x0A010204));
        answers.push_back(static_cast<std::int32_t>(TheIpStack().IsUp("le0")));
        net::close(socket);
        answers.push_back(LanSetDefaultGateway("le0", 0x0A010201));
        answers.push_back(LanAddPppInterface(0x0A020304, "PPP0", "SCCUART", 1, 19200));
        // Repeating the add also answers 0, and both its add and its start show up in the record a
        // second time.
        answers.push_back(LanAddPppInterface(0x0A020304, "PPP0", "SCCUART", 1, 19200));
        answers.push_back(LanFindPppInterface(name));
        answers.push_back(LanRouteFromInterface("PPP0"));
    });
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0}));
    // Read before the address was changed, so it still ends in 3 while the table below ends in 4.
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_STREQ(name, "PPP0");
    EXPECT_EQ(TheIpStack().Find("le0")->address, 0x0A010204u);
    EXPECT_EQ(TheIpStack().Find("le0")->subnetMask, 0xFFFF0000u);
    EXPECT_EQ(TheIpStack().Requests(),
              (std::vector<std::string>{"add ethernet le0 on SCCETH 1 10.1.2.3 mask 255.0.0.0", "start le0",
                                        "mask le0 255.255.0.255", "mask le0 255.255.0.0", "address le0 10.1.2.4",
                                        "route via 10.1.2.1",
                                        "add ppp PPP0 on SCCUART 1 10.2.3.4 peer 10.2.3.5 at 19200", "start PPP0",
                                        "add ppp PPP0 on SCCUART 1 10.2.3.4 peer 10.2.3.5 at 19200", "start PPP0",
                                        "route via 10.2.3.5"}));
}

// A PPP interface whose link does not come up: the wait gives up after its
// time-out in virtual time and answers 0.
TEST_F(InetStackTest, WaitingForAPppInterfaceWhosePeerNeverAnswersTimesOut) {
    FakeLink link;
    // Neither starting value meets the checks at the end, so a client that stops early at its
    // ASSERT fails the test.
    std::int32_t waited = -1;
    std::uint64_t tookMs = 0;
    runClient([&] {
        const auto* services = reinterpret_cast<const InetLinkServices*>(
            ose::biosInvoke(ose::biosOpen(kInetRegistryName), kInetServicesRequest));
        const LinkRegistration registration{&link, &kFakeOperations, 4, 0x102, 1500, kAttributesEnd};
        // The client registers the link itself and never reports it up, so no start reply can end
        // the wait.
        link.id = services->addLink("PPP0", &registration);
        ASSERT_EQ(LanAddPppInterface(0x0A020304, "PPP0", "SCCUART", 1, 19200), 0);
        const ose::OSTICK start = ose::get_ticks();
        waited = LanWaitInterfaceReply("PPP0", 15000);
        // The ticks are compared directly with the time-out in milliseconds.
        tookMs = ose::get_ticks() - start;
        // The link lives on this test's stack, so its registration is taken back before the test
        // returns.
        services->removeLink(link.id);
    });
    EXPECT_EQ(waited, 0);
    EXPECT_GE(tookMs, 15000u);
}

}  // namespace inet_stack_test
}  // namespace links
