// What a link's creator can hand the link and ask of it: the open hook and
// the taps, entered in the hook table and named by their handles in the
// add request, the foreign buffers and their return, and the operations
// that reach a link by its id.

#include "links/ppp/ppp_hooks.h"
#include "tests/links/ppp/ppp_link_fixture.h"

namespace links::ppp::testing {
namespace ppp_hooks_test {

// What the hooks saw, and what they answer.
struct HookLog {
    std::vector<std::string> seen;
    // What openHook returns: 0 lets the layer open, 1 holds it back.
    std::int32_t postpone = 0;
    // The protocol number whose received frames the tap takes; 0 matches none of the frames used
    // here, so it lets them all pass. consumeSent works the same way for frames to send.
    std::uint16_t consumeReceived = 0;
    std::uint16_t consumeSent = 0;
    std::vector<std::pair<std::uint8_t*, std::uint32_t>> returned;
};
// The hooks are plain functions with no argument for a test's own data, so they share this one
// log. It outlives each test and has to be cleared by the fixture.
HookLog& hookLog() {
    static HookLog log;
    return log;
}

// The frame starts with its address and control bytes, so the protocol is in bytes 2 and 3: 0xC0
// and 0x21 give "c021".
std::string protocolText(const std::uint8_t* frame) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", frame[2] << 8 | frame[3]);
    return text;
}

std::int32_t openHook(std::int32_t linkId, std::uint16_t protocol) {
    char text[32];
    std::snprintf(text, sizeof text, "open %d %04x", linkId, protocol);
    hookLog().seen.push_back(text);
    return hookLog().postpone;
}

// Records the protocol and byte 4, which is the packet's code in a control protocol, so an LCP
// Configure-Request reads "received c021 1". Returning 1 takes the frame from the link; 0 passes
// it on.
std::int32_t receiveTap(std::int32_t, std::uint8_t* frame, std::uint32_t, std::uint32_t) {
    hookLog().seen.push_back("received " + protocolText(frame) + " " + std::to_string(frame[4]));
    return (frame[2] << 8 | frame[3]) == hookLog().consumeReceived ? 1 : 0;
}

std::int32_t transmitTap(std::int32_t, std::uint8_t* frame, std::uint32_t, std::uint32_t headroom) {
    hookLog().seen.push_back("sent " + protocolText(frame) + " " + std::to_string(frame[4]) + " room " +
                             std::to_string(headroom));
    return (frame[2] << 8 | frame[3]) == hookLog().consumeSent ? 1 : 0;
}

void bufferReturn(std::int32_t, std::uint8_t* data, std::uint32_t owner) { hookLog().returned.emplace_back(data, owner); }

class PppHooksTest : public PppLinkTest {
protected:
    // Clears the entries and answers of the test before, which would otherwise carry over through
    // the static log.
    PppHooksTest() { hookLog() = HookLog{}; }

    // Searches the whole log, so it shows that something happened at some point, not when or how
    // often.
    bool saw(const std::string& entry) const {
        const auto& seen = hookLog().seen;
        return std::find(seen.begin(), seen.end(), entry) != seen.end();
    }
};

TEST_F(PppHooksTest, TheOpenHookMayPostponeALayerAndTheTapsSeeAndMayTakeEveryFrame) {
    withPeer([&](ScriptedPeer& peer) {
        // Set before the add, because adding the link already calls the open hook.
        hookLog().postpone = 1;
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x8620, PppHookHandle(openHook), 0x8621, PppHookHandle(receiveTap),
                                   0x8622, PppHookHandle(transmitTap)}),
                  PppStatus::done);
        EXPECT_TRUE(peer.drain(500).empty()) << "the open is postponed";
        // Comparing the whole log also shows that neither tap saw a frame while the open was held
        // back.
        EXPECT_EQ(hookLog().seen, std::vector<std::string>{"open 1 c021"});

        // The hook must consent before the open is tried again, or the link would be postponed
        // once more.
        hookLog().postpone = 0;
        EXPECT_EQ(PppLinkOperations().open(&theLink()), 0);
        openLcp(peer);
        EXPECT_TRUE(saw("sent c021 1 room 64")) << "the link's request, with the pool's room in front";
        EXPECT_TRUE(saw("received c021 1")) << "the peer's request";
        EXPECT_TRUE(saw("open 1 8021")) << "IPCP's open is asked too";
        openIpcp(peer);
        EXPECT_TRUE(TheIpStack().IsUp("PPP0"));

        hookLog().consumeReceived = Protocol::lcp;
        peer.send(Protocol::lcp, Code::echoRequest, 1, be32(0));
        EXPECT_TRUE(peer.drain(300).empty()) << "a received frame the tap takes is not answered";
        // The receive tap lets go first, so this Echo-Request reaches the link and its reply, LCP
        // code 10, is what the transmit tap takes. The log entry checked below proves that the
        // reply was made and then held back.
        hookLog().consumeReceived = 0;
        hookLog().consumeSent = Protocol::lcp;
        peer.send(Protocol::lcp, Code::echoRequest, 2, be32(0));
        EXPECT_TRUE(peer.drain(300).empty()) << "a frame to send that the tap takes stays off the line";
        EXPECT_TRUE(saw("sent c021 10 room 64"));
        // With both taps passing frames again, the third echo is answered, so the frames taken
        // before did the link no harm.
        hookLog().consumeSent = 0;
        peer.send(Protocol::lcp, Code::echoRequest, 3, be32(0));
        EXPECT_TRUE(peer.await(Protocol::lcp, Code::echoReply).has_value());
    });
}

TEST_F(PppHooksTest, AnAddWhoseHookHandleNamesNoRoutineOfItsKindIsRefused) {
    EXPECT_EQ(PppHookHandle(receiveTap), PppHookHandle(receiveTap)) << "a routine is entered once";
    EXPECT_NE(PppHookHandle(receiveTap), PppHookHandle(transmitTap));
    struct Case {
        const char* what;
        std::uint32_t tag;
        std::uint32_t handle;
        std::int32_t status;
    };
    // The handle must be in the table and also be of the kind its tag calls for: openHook's handle
    // exists, but under a tap's tag it is refused. kNoHook is accepted and stands for no hook.
    const Case cases[] = {
        {"none", 0x8621, kNoHook, PppStatus::done},
        {"a tap's handle", 0x8621, PppHookHandle(receiveTap), PppStatus::done},
        {"an open hook's handle for a tap", 0x8622, PppHookHandle(openHook), PppStatus::unknownAttribute},
        {"a handle beyond the table", 0x8623, 0x7FFFFFFF, PppStatus::unknownAttribute},
    };
    withPeer([&](ScriptedPeer&) {
        for (const Case& c : cases) {
            EXPECT_EQ(addLink(kLocal, {c.tag, c.handle}), c.status) << c.what;
            // A refused add leaves no link behind, so there is one to remove only after a success.
            if (c.status == PppStatus::done) {
                EXPECT_EQ(removeLink(), PppStatus::done) << c.what;
            }
        }
    });
}

TEST_F(PppHooksTest, TheExportedOperationsReachALinkByItsId) {
    // The datagram is placed 64 bytes into aligned storage, so it has exactly that much room in
    // front and starts on a 4-byte boundary. Its 24 bytes are 4 of PPP header and a 20-byte IP
    // header, ending at 88 of 128.
    alignas(4) std::array<std::uint8_t, 128> storage{};
    const Bytes datagram = Bytes{0xFF, 0x03, 0x00, 0x21, 0x45, 0, 0, 20} + Bytes(8, 0) + be32(kLocal) + be32(kPeer);
    std::copy(datagram.begin(), datagram.end(), storage.begin() + 64);
    std::uint8_t* const data = storage.data() + 64;
    const auto length = static_cast<std::uint32_t>(datagram.size());
    withPeer([&](ScriptedPeer& peer) {
        // Tags alternate with values that the read fills in, up to the end mark. The 0x60A value
        // starts as 1 and is later expected to be 0, so the test can tell that it was written.
        std::uint32_t pairs[] = {0x602, 0, 0x60A, 1, 0x60D, 0, kAttributesEnd};
        EXPECT_EQ(PppCloseLinkById(1), -1);
        EXPECT_EQ(PppSendForeignBuffer(1, data, length, 64, 0xBEEF), -1);
        EXPECT_EQ(PppReadLinkAttributes(1, pairs), -1);

        ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x602, 19200, 0x60D, 7, 0x8623, PppHookHandle(bufferReturn)}),
                  PppStatus::done);
        EXPECT_EQ(PppReadLinkAttributes(1, pairs), 0);
        EXPECT_EQ(pairs[1], 19200u);
        EXPECT_EQ(pairs[3], 0u);
        EXPECT_EQ(pairs[5], 7u);
        // 0x603 is accepted when adding a link but can't be read back.
        std::uint32_t other[] = {0x603, 0, kAttributesEnd};
        EXPECT_EQ(PppReadLinkAttributes(1, other), PppStatus::unknownAttribute);

        // One byte less than the 64 needed is refused, and so is the full room at an odd address;
        // the same buffer is then accepted unchanged.
        EXPECT_EQ(PppSendForeignBuffer(1, data, length, 63, 0xBEEF), -7) << "no room for the buffer's header";
        EXPECT_EQ(PppSendForeignBuffer(1, data + 1, length, 64, 0xBEEF), -7) << "nor for its alignment";
        EXPECT_EQ(PppSendForeignBuffer(1, data, length, 64, 0xBEEF), 0);
        const std::optional<Packet> sent = peer.await(Protocol::ip);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->data, Bytes(datagram.begin() + 4, datagram.end()));
        using Returned = std::vector<std::pair<std::uint8_t*, std::uint32_t>>;
        // A single entry also shows that the refused sends didn't call the return hook, so after a
        // failure the buffer still belongs to the caller.
        EXPECT_EQ(hookLog().returned, (Returned{{data, 0xBEEF}})) << "sent, the buffer goes back to its owner once";

        EXPECT_EQ(PppCloseLinkById(1), 0);
        EXPECT_TRUE(peer.await(Protocol::lcp, Code::terminateRequest).has_value());
    });
}

}  // namespace ppp_hooks_test
}  // namespace links::ppp::testing
