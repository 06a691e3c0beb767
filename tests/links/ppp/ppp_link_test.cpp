// The PPP link on the serial channel against a scripted peer: framing,
// the stack's requests, LCP and IPCP from add to terminate, and what a peer
// may send that the link must not take.

#include <algorithm>

#include "links/ppp/ppp_framing.h"
#include "tests/links/ppp/ppp_link_fixture.h"

namespace links::ppp::testing {
namespace ppp_link_test {

// ---- Framing, on its own ----

TEST(PppFramingTest, CheckSequenceAndStuffingAgreeWithTheBitwiseReading) {
    const Bytes check = textBytes("123456789");
    // The test applies the final complement itself, so FcsUpdate has to return the running
    // register as it is, here 0x6F91, which gives 0x906E once inverted.
    EXPECT_EQ(FcsUpdate(kFcsInitial, check) ^ 0xFFFF, 0x906E) << "the X.25 check value";
    const Bytes lcp = controlFrame(0xC021, 1, 1, {});
    // Holds the flag, the escape byte, control characters at both ends of their range (0x00, 0x1F)
    // and 0x20, the first value that a map no longer covers.
    const Bytes mixed = Bytes{0xFF, 0x03, 0x00, 0x21, 0x7E, 0x7D, 0x00, 0x11, 0x13, 0x1F, 0x20, 0xFF};
    for (const Bytes& frame : {lcp, mixed}) {
        // 0x000A0000 has bits 17 and 19 set, so 0x11 goes out as 7D 31 and 0x13 as 7D 33, while
        // 0x00 and 0x1F stay plain.
        for (const std::uint32_t accm : {0xFFFFFFFFu, 0u, 0x000A0000u}) {
            std::vector<std::uint8_t> out(FramedBytesAtMost(frame.size()));
            const std::size_t length = FrameEncode(frame, accm, out);
            out.resize(length);
            EXPECT_EQ(out, peerFrame(frame, accm)) << accm;
            std::vector<std::uint8_t> back(frame.size());
            const Deframed decoded = FrameDecode({out.data() + 1, out.size() - 1}, accm, 1506, back);
            // The decoder takes the bytes after the opening flag but with the closing one. The
            // limit of 1506 includes the two check bytes, while the decoded length and `back`
            // leave them out.
            EXPECT_TRUE(decoded.fcsGood);
            EXPECT_EQ(decoded.length, frame.size());
            EXPECT_EQ(back, frame);
        }
    }
    // Under map 0 only 0x7E and 0x7D need an escape, so these 12 bytes take at most 20 on the
    // line: 2 escapes, up to 4 bytes of check sequence and 2 flags are added. The refusal thus
    // goes by the worst case and not by what this frame would need.
    std::vector<std::uint8_t> small(FramedBytesAtMost(mixed.size()) - 1);
    EXPECT_EQ(FrameEncode(mixed, 0, small), 0u) << "a buffer short of the worst case is refused";
}

TEST(PppFramingTest, ChunksThatHoldNoSoundFrameAreRefused) {
    struct Case {
        const char* what;
        Bytes chunk;  // without the opening flag
        std::size_t length;
        bool good;
        bool tooLong;
    };
    // 4 header bytes and 1500 of information make 1504. With the check sequence that is 1506,
    // exactly the limit passed to FrameDecode below, and one byte more tips it over.
    const Bytes frame = Bytes{0xFF, 0x03, 0x00, 0x21} + Bytes(1500, 0x55);  // MRU + 4
    const Bytes longest = peerFrame(frame);
    const Bytes tooLong = peerFrame(frame + Bytes{0x55});
    Bytes badCheck = peerFrame(controlFrame(0xC021, 9, 1, be32(0)));
    // The last byte is the closing flag, so this index falls in the check sequence as sent. The
    // frame keeps its length, which is why 12 is still reported beside the failed check.
    badCheck[badCheck.size() - 3] ^= 1;
    Bytes noise = peerFrame(controlFrame(0xC021, 9, 1, be32(0)));
    // Under the default map the line starts 7E FF 7D 23, so the two characters land between the
    // escape and the byte it belongs to. The decoder must drop them and still hold the escape open
    // for 0x23, or the frame loses its 0x03.
    noise.insert(noise.begin() + 3, {0x11, 0x13});
    // Each built frame is copied from its second byte on, since FrameDecode is handed chunks
    // without the opening flag. A frame that is too long reports length 0, unlike one with a bad
    // check.
    const Case cases[] = {
        {"a chunk that starts with a flag", {0x7E, 0xFF, 0x03}, 0, false, false},
        {"MRU + 6 bytes", Bytes(longest.begin() + 1, longest.end()), frame.size(), true, false},
        {"MRU + 7 bytes", Bytes(tooLong.begin() + 1, tooLong.end()), 0, false, true},
        {"a bad check sequence", Bytes(badCheck.begin() + 1, badCheck.end()), 12, false, false},
        {"unescaped control characters are line noise", Bytes(noise.begin() + 1, noise.end()), 12, true, false},
        {"a frame cut short", {0xFF, 0x7E}, 0, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(kDataAreaBytes);
        const Deframed d = FrameDecode(c.chunk, 0xFFFFFFFF, kReceiveMru + 6, out);
        EXPECT_EQ(d.length, c.length) << c.what;
        EXPECT_EQ(d.fcsGood, c.good) << c.what;
        EXPECT_EQ(d.tooLong, c.tooLong) << c.what;
    }
}

// ---- The link ----

TEST_F(PppLinkTest, ComesUpAgainstThePeerCarriesEchoesAndTerminates) {
    std::int32_t waited = -1;
    // The client is spawned before withPeer, because withPeer runs the kernel until the script
    // ends. `waited` is written here and read by the peer's script.
    spawn("client", 10, [&] {
        EXPECT_EQ(LanAddPppInterface(kLocal, "PPP0", "SCCUART", 2, 9600), LanStatus::done);
        waited = LanWaitInterfaceReply("PPP0", 60000);
        if (waited == 1) LanRouteFromInterface("PPP0");
    });
    withPeer([&](ScriptedPeer& peer) {
        const std::optional<Packet> request = peer.await(Protocol::lcp, Code::configureRequest);
        ASSERT_TRUE(request.has_value());
        EXPECT_TRUE(request->data.empty()) << "no authentication configured: no option";
        // 7D 20 is an escaped 0x00. Even an empty request holds one, as its length field is 00 04.
        const std::vector<std::uint8_t> escapedZero{0x7D, 0x20};
        EXPECT_NE(std::search(request->raw.begin(), request->raw.end(), escapedZero.begin(), escapedZero.end()),
                  request->raw.end())
            << "before the peer's map every control character is escaped";

        // Options are type, length with these two bytes included, then value: an MRU of 0x03E8 =
        // 1000, a magic number and a control character map of 0.
        const Bytes mru = {1, 4, 0x03, 0xE8}, magic = Bytes{5, 6} + be32(0x12345678), accm = Bytes{2, 6} + be32(0);
        peer.send(Protocol::lcp, Code::configureRequest, 1, mru + magic + accm);
        std::optional<Packet> answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::configureReject);
        EXPECT_EQ(answer->id, 1);
        EXPECT_EQ(answer->data, magic) << "only the magic number is rejected";
        // The MRU is already taken from the request that was just rejected. The control character
        // map is not: it waits for a request the link acks.
        EXPECT_EQ(theLink().mru, 1000u);

        peer.send(Protocol::lcp, Code::configureRequest, 2, mru + accm);
        answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::configureAck);
        EXPECT_EQ(answer->data, mru + accm);
        // The link's request carried no options, so the Ack that repeats them is empty too.
        peer.send(Protocol::lcp, Code::configureAck, request->id, {});

        const std::optional<Packet> ipcp = peer.await(Protocol::ipcp, Code::configureRequest);
        ASSERT_TRUE(ipcp.has_value()) << "IPCP starts right after LCP without authentication";
        EXPECT_EQ(ipcp->data, (Bytes{3, 6} + be32(kLocal)));
        peer.send(Protocol::ipcp, Code::configureRequest, 3, Bytes{3, 6} + be32(0));
        answer = peer.await(Protocol::ipcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::configureNak);
        EXPECT_EQ(answer->data, (Bytes{3, 6} + be32(kPeer))) << "the configured peer address, ours + 1";
        peer.send(Protocol::ipcp, Code::configureRequest, 4, Bytes{3, 6} + be32(kPeer));
        EXPECT_EQ(peer.await(Protocol::ipcp)->code, Code::configureAck);
        peer.send(Protocol::ipcp, Code::configureAck, ipcp->id, ipcp->data);
        // Gives the client process time to receive its reply and ask for the route before the
        // checks below read `waited` and the stack's record.
        ose::delay(200);
        EXPECT_TRUE(TheIpStack().IsUp("PPP0"));
        EXPECT_EQ(waited, 1);
        const IpInterface* interface = TheIpStack().Find("PPP0");
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->address, kLocal);
        EXPECT_EQ(interface->peer, kPeer);
        const auto& record = TheIpStack().Requests();
        EXPECT_NE(std::find(record.begin(), record.end(), "route via 10.1.2.4"), record.end());

        peer.send(Protocol::lcp, Code::echoRequest, 9, be32(0x12345678) + textBytes("abcd"));
        answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::echoReply);
        EXPECT_EQ(answer->id, 9);
        EXPECT_EQ(answer->data, be32(0));
        // Four plain zeros in a row are the reply's magic number field. Under the default map the
        // same field would read 7D 20 four times.
        const Bytes zeros{0, 0, 0, 0};
        EXPECT_NE(std::search(answer->raw.begin(), answer->raw.end(), zeros.begin(), zeros.end()), answer->raw.end())
            << "after the peer's map of 0 control characters go as they are";

        peer.send(Protocol::lcp, Code::discardRequest, 10, textBytes("x"));
        answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::codeReject);
        // A Code-Reject carries the refused packet from its code byte on, without the frame
        // header. Its length of 5 is 4 header bytes and the 'x'.
        EXPECT_EQ(answer->data, (Bytes{Code::discardRequest, 10, 0, 5, 'x'}));

        // An unknown code in the longest packet: the Code-Reject carries as
        // much of it as a buffer holds.
        peer.send(Protocol::lcp, 12, 11, Bytes(1496, 0x33));
        answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::codeReject);
        // The 8 bytes taken off are the frame header (FF 03 and the protocol) and the
        // Code-Reject's own code, identifier and length.
        EXPECT_EQ(answer->data.size(), kDataAreaBytes - 8);
        // The copied length field still says 0x05DC = 1500, that is 1496 + 4, although the copy
        // itself is cut shorter.
        EXPECT_EQ(Bytes(answer->data.begin(), answer->data.begin() + 4), (Bytes{12, 11, 0x05, 0xDC}));

        peer.sendFrame(Bytes{0xFF, 0x03, 0x80, 0x57, 1, 1, 0, 4});
        // This LCP packet claims 200 bytes in a frame that brings 4, so it must be dropped before
        // its code is acted on.
        peer.sendFrame(Bytes{0xFF, 0x03, 0xC0, 0x21, 9, 11, 0, 200});
        EXPECT_TRUE(peer.drain(500).empty()) << "no Protocol-Reject, and a length past the frame is dropped";

        peer.send(Protocol::lcp, Code::terminateRequest, 12, {});
        answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::terminateAck);
        EXPECT_EQ(answer->id, 12);
        ose::delay(100);
        EXPECT_FALSE(TheIpStack().IsUp("PPP0"));
        EXPECT_EQ(theLink().lcp.state, FsmState::stopping);
        // The link stays in stopping for the restart time of three seconds. 3100 ms passes it with
        // a small margin.
        ose::delay(3100);
        EXPECT_EQ(theLink().lcp.state, FsmState::stopped) << "after the restart time";
        EXPECT_EQ(peer.badFrames, 0u);
    });
}

// The receiver's own reaction to the link, as its application makes it:
// a route through the peer once the interface is up, a notify request,
// and a new start request when the notify is answered at the link's fall.
TEST_F(PppLinkTest, ALinkThatComesUpAndGoesDownAHundredTimesKeepsItsRouteInStep) {
    constexpr int kCycles = 100;
    int ups = 0;
    spawn("client", 10, [&] {
        static const ose::SIGSELECT kNotified[] = {1, SIG_ROUTE_UPDATE_REPLY};
        ASSERT_EQ(LanAddPppInterface(kLocal, "PPP0", "SCCUART", 2, 9600), LanStatus::done);
        // A reply other than 1 ends the loop. The timeout covers one wait and not the whole run,
        // so it only has to outlast a single cycle of a few seconds.
        while (LanWaitInterfaceReply("PPP0", 600000) == 1) {
            ++ups;
            LanRouteFromInterface("PPP0");
            // Blocks until the link falls. This keeps the client at one pass per cycle, so `ups`
            // counts links that came up and not repeated replies for the same one.
            ose::Signal* notified = ose::receive(kNotified);
            ose::free_buf(&notified);
            LanStartInterface("PPP0");
        }
    });
    withPeer([&](ScriptedPeer& peer) {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            // In the first cycle the link has just been added and sends its request unasked. Later
            // it rests in stopped and answers only after the peer's request.
            openLcp(peer, {}, cycle > 0);
            openIpcp(peer);
            ASSERT_TRUE(TheIpStack().IsUp("PPP0")) << cycle;
            // Comparing the whole list catches a route left over from an earlier cycle or added
            // twice, as well as a missing one.
            EXPECT_EQ(TheIpStack().Routes(), std::vector<std::uint32_t>{kPeer}) << cycle;
            peer.send(Protocol::lcp, Code::terminateRequest, 0x60, {});
            ASSERT_TRUE(peer.await(Protocol::lcp, Code::terminateAck).has_value()) << cycle;
            ose::delay(100);
            EXPECT_FALSE(TheIpStack().IsUp("PPP0")) << cycle;
            EXPECT_TRUE(TheIpStack().Routes().empty()) << "the route went with the link, " << cycle;
            // The next cycle opens with the peer's request and counts on the link being in
            // stopped, so the restart time has to run out first.
            ose::delay(3100);
            ASSERT_EQ(theLink().lcp.state, FsmState::stopped) << cycle;
        }
    });
    EXPECT_EQ(ups, kCycles);
    EXPECT_TRUE(errors.empty()) << "kernel error 0x" << std::hex << (errors.empty() ? 0 : errors[0].code);
}

// The order of the requests matters: each one relies on the state the earlier ones left, with PPP0
// open on unit 2 from the second add until the removal.
TEST_F(PppLinkTest, RequestsOfTheStackAreAnsweredWithTheirStatus) {
    withPeer([&](ScriptedPeer&) {
        const std::vector<std::uint32_t> line = {0x602, 9600};
        EXPECT_EQ(addLink(kLocal, {0x602, 14400}), PppStatus::configurationRefused);
        EXPECT_EQ(addLink(kLocal, line), PppStatus::done) << "a refused add leaves the unit closed";
        // Both the name and the unit clash here, and the name is what gets reported. The next add
        // changes only the name to reach the unit's own error.
        EXPECT_EQ(addLink(kLocal, line), PppStatus::nameExists);
        EXPECT_EQ(addLink(kLocal, line, "PPP1"), PppStatus::unitInUse);
        EXPECT_EQ(addLink(kLocal, line, "PPP1", 3), PppStatus::badUnit);
        // From here on the adds use PPP1 and unit 1, which clash with nothing, so that the one bad
        // value in each decides the status.
        EXPECT_EQ(addLink(kLocal, line, "PPP1", 1, "NOSUCH"), PppStatus::noDevice);
        EXPECT_EQ(addLink(kLocal, {0x6FF, 1}, "PPP1", 1), PppStatus::unknownAttribute);
        EXPECT_EQ(addLink(0xFFFFFFFF, line, "PPP1", 1), PppStatus::badAddress);
        // Link type 6 is sent straight to the link's process instead of ose_inet, so it is that
        // process that answers.
        EXPECT_EQ(addLink(kLocal, line, "PPP1", 1, "SCCUART", 6, kPppLinkProcessName), PppStatus::notPpp);

        EXPECT_EQ(removeLink(), PppStatus::done);
        EXPECT_EQ(TheIpStack().Find("PPP0"), nullptr);
        EXPECT_EQ(addLink(kLocal, line), PppStatus::done) << "the unit is free again after removal";
    });
}

TEST_F(PppLinkTest, ASilentPeerGetsTenRequestsThreeSecondsApartThenTheLinkWaits) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        // Ten requests three seconds apart are over after about 30 seconds. The rest of the minute
        // shows that no eleventh follows.
        const std::vector<Packet> sent = peer.drain(60000);
        ASSERT_EQ(sent.size(), 10u);
        for (const Packet& p : sent) EXPECT_EQ(p.id, sent[0].id) << "a retransmission keeps its identifier";
        EXPECT_EQ(theLink().lcp.state, FsmState::stopped);
        peer.send(Protocol::lcp, Code::configureRequest, 7, {});
        // Both answers are due at once, well inside the three second restart time, so neither can
        // be a timed retransmission. The link's own request comes before its Ack.
        const std::vector<Packet> answers = peer.drain(100);
        ASSERT_EQ(answers.size(), 2u) << "the peer's request restarts the negotiation";
        EXPECT_EQ(answers[0].code, Code::configureRequest);
        EXPECT_EQ(answers[1].code, Code::configureAck);
    });
}

// A peer that drops control characters it did not ask to get unescaped,
// as Linux's async PPP does: the link takes the peer's map only from a
// request it acks, once the Ack is out, and sends LCP's configuration,
// termination and code-reject packets under the default map always.
TEST_F(PppLinkTest, APeerThatDropsUnescapedControlCharactersOpensLcpAtOnce) {
    const std::vector<std::uint8_t> escapedZero{0x7D, 0x20};
    // Works only for packets that contain a 0x00. The short ones tested here do, in the high byte
    // of their length field.
    const auto escapesZero = [&](const Packet& p) {
        return std::search(p.raw.begin(), p.raw.end(), escapedZero.begin(), escapedZero.end()) != p.raw.end();
    };
    withPeer([&](ScriptedPeer& peer) {
        // With all bits set the peer discards every control character that comes unescaped. A
        // frame sent under map 0 would lose at least the 0x03 of its header, fail the check and
        // never show up in await.
        peer.receiveAccm = 0xFFFFFFFF;
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        ASSERT_TRUE(peer.await(Protocol::lcp, Code::configureRequest).has_value());  // the peer was not listening yet
        const Bytes accm = Bytes{2, 6} + be32(0), magic = Bytes{5, 6} + be32(0x1234);
        peer.send(Protocol::lcp, Code::configureRequest, 1, accm + magic);
        const std::optional<Packet> reject = peer.await(Protocol::lcp);
        ASSERT_TRUE(reject.has_value());
        EXPECT_EQ(reject->code, Code::configureReject);
        EXPECT_EQ(theLink().transmitAccm, 0xFFFFFFFFu) << "no map is taken from a rejected request";
        peer.send(Protocol::lcp, Code::configureRequest, 2, accm);
        const std::optional<Packet> ack = peer.await(Protocol::lcp);
        ASSERT_TRUE(ack.has_value());
        EXPECT_EQ(ack->code, Code::configureAck);
        EXPECT_TRUE(escapesZero(*ack)) << "the Ack itself goes under the default map";

        // The first request was read above and left unanswered, so this is the retransmission
        // after three seconds, and 3500 ms covers it. The link has acked map 0 by now, yet the
        // strict peer can still read the request.
        const std::optional<Packet> again = peer.await(Protocol::lcp, Code::configureRequest, 3500);
        ASSERT_TRUE(again.has_value()) << "the retransmitted request reaches the peer";
        peer.send(Protocol::lcp, Code::configureAck, again->id, again->data);
        ose::delay(100);
        EXPECT_EQ(theLink().lcp.state, FsmState::opened);

        // Echo replies go under the acked map of 0, so the peer must stop discarding plain control
        // characters before it asks for one.
        peer.receiveAccm = 0;
        peer.send(Protocol::lcp, Code::echoRequest, 9, be32(0));
        const std::optional<Packet> echo = peer.await(Protocol::lcp, Code::echoReply);
        ASSERT_TRUE(echo.has_value());
        EXPECT_FALSE(escapesZero(*echo)) << "other packets follow the peer's map";
        peer.send(Protocol::lcp, 12, 10, {});
        const std::optional<Packet> codeReject = peer.await(Protocol::lcp, Code::codeReject);
        ASSERT_TRUE(codeReject.has_value());
        EXPECT_TRUE(escapesZero(*codeReject));
        peer.send(Protocol::lcp, Code::terminateRequest, 11, {});
        const std::optional<Packet> terminateAck = peer.await(Protocol::lcp, Code::terminateAck);
        ASSERT_TRUE(terminateAck.has_value());
        EXPECT_TRUE(escapesZero(*terminateAck));
    });
}

TEST_F(PppLinkTest, IpcpAddressesFollowTheConfigurationAndThePeersAnswers) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(0, {0x603, kPeer}), PppStatus::done);
        openLcp(peer);
        const std::optional<Packet> request = peer.await(Protocol::ipcp, Code::configureRequest);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->data, (Bytes{3, 6} + be32(0))) << "no local address: 0.0.0.0";
        peer.send(Protocol::ipcp, Code::configureNak, request->id, Bytes{3, 6} + be32(kLocal));
        std::optional<Packet> again = peer.await(Protocol::ipcp, Code::configureRequest);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->data, (Bytes{3, 6} + be32(kLocal)));
        EXPECT_EQ(theLink().netmask, 0xFF000000u);

        // The peer's own address: 0 or another than the configured one are
        // answered with the configured one, six times, then refused.
        for (std::uint8_t id = 1; id <= 7; ++id) {
            peer.send(Protocol::ipcp, Code::configureRequest, id, Bytes{3, 6} + be32(id % 2 != 0 ? 0 : 0xC0A80001));
            const std::optional<Packet> answer = peer.await(Protocol::ipcp);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->code, id <= 6 ? Code::configureNak : Code::configureReject) << int(id);
            // A Nak holds the address the link wants, a Reject returns the option as the peer sent
            // it. The seventh request is odd, so 0 comes back.
            EXPECT_EQ(answer->data, (Bytes{3, 6} + be32(id <= 6 ? kPeer : 0))) << int(id);
        }
        // The address is acceptable now, so the Reject must list the compression option alone.
        peer.send(Protocol::ipcp, Code::configureRequest, 8, Bytes{3, 6} + be32(kPeer) + Bytes{2, 6, 0, 0x2D, 0x0F, 1});
        const std::optional<Packet> answer = peer.await(Protocol::ipcp);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, Code::configureReject) << "compression is not offered";
        EXPECT_EQ(answer->data, (Bytes{2, 6, 0, 0x2D, 0x0F, 1}));
    });
}

TEST_F(PppLinkTest, DatagramsAndControlPacketsWaitForTheirLayer) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        // A bare 20 byte IPv4 header from the peer to the link, behind the PPP header for protocol
        // 0x0021.
        const Bytes datagram = Bytes{0xFF, 0x03, 0x00, 0x21, 0x45, 0, 0, 20} + Bytes(8, 0) + be32(kPeer) + be32(kLocal);
        peer.sendFrame(datagram);
        peer.send(Protocol::ipcp, Code::configureRequest, 1, Bytes{3, 6} + be32(kPeer));
        const std::vector<Packet> beforeLcp = peer.drain(200);
        EXPECT_TRUE(std::none_of(beforeLcp.begin(), beforeLcp.end(), [](const Packet& p) { return p.protocol == Protocol::ipcp; }))
            << "IPCP waits for LCP";
        // The drain above has already passed over the link's first request, so openLcp picks up a
        // retransmission. Its wait of 4000 ms is longer than the three seconds between them.
        openLcp(peer);
        openIpcp(peer);
        EXPECT_TRUE(TheIpStack().IsUp("PPP0"));
        // The frames dropped before LCP was open were sound, so they must not have counted as bad
        // checks.
        EXPECT_EQ(theLink().badChecks, 0u);
        Bytes bad = peerFrame(datagram);
        // After stuffing the line starts 7E FF 7D 23 7D 20 21, so index 6 is the protocol's low
        // byte, changed from 0x21 to 0x61. That makes no new flag or escape, and the damage shows
        // only in the check sequence.
        bad[6] ^= 0x40;
        peer.sendRaw(bad);
        EXPECT_EQ(theLink().badChecks, 1u) << "a bad check sequence is counted and dropped";
        // 1600 plain bytes between two flags exceed the limit of 1506, so they count as too long
        // and not as another bad check.
        peer.sendRaw(Bytes{0x7E} + Bytes(1600, 0x41) + Bytes{0x7E});
        EXPECT_EQ(theLink().tooLong, 1u);
        EXPECT_TRUE(TheIpStack().IsUp("PPP0"));

        // Datagrams as the stack sends them, while the line takes nothing:
        // the channel's four transmit descriptors take four, the queue
        // (limit 1) a fifth, the sixth is refused; all five reach the peer.
        lines[1]->blocked = true;
        std::vector<std::int32_t> answers;
        for (std::uint8_t i = 0; i < 6; ++i) {
            PppBuffer* outgoing = PoolTake();
            // A 20 byte IPv4 header in which `i`, in the fifth byte, tells the six datagrams
            // apart.
            const Bytes ip = Bytes{0x45, 0, 0, 20, i} + Bytes(11, 0) + be32(kPeer);
            std::copy(ip.begin(), ip.end(), outgoing->data);
            outgoing->length = static_cast<std::uint32_t>(ip.size());
            answers.push_back(PppLinkOperations().output(&theLink(), outgoing));
            // On 0 the link has taken over the buffer. On any other answer it still belongs to the
            // caller, who must give it back to the pool.
            if (answers.back() != 0) PoolGive(outgoing);
        }
        EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 0, 0, 0, -4}));
        lines[1]->blocked = false;
        std::size_t datagrams = 0;
        for (const Packet& p : peer.drain(500)) datagrams += p.protocol == Protocol::ip ? 1 : 0;
        EXPECT_EQ(datagrams, 5u);
    });
}

// Frames as a line brings them: in pieces, cut anywhere, with pauses
// between them (a pseudo-terminal hands a long write over in pieces, and a
// real line leaves gaps between characters), up to the longest frame with
// every byte escaped. Each is taken whole, and a frame damaged on the line
// is still counted as a bad check.
TEST_F(PppLinkTest, FramesThatArriveInPiecesAreTakenWhole) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        openLcp(peer);
        std::uint8_t id = 0;
        // Sends an Echo-Request under a fresh identifier and wants the reply to carry the same
        // one, so a late reply to an earlier request is not taken for success.
        const auto echoed = [&](const Bytes& data, const std::vector<std::size_t>& cuts, ose::OSTIME pauseMs) {
            peer.sendPieces(peerFrame(controlFrame(Protocol::lcp, Code::echoRequest, ++id, data)), cuts, pauseMs);
            const std::optional<Packet> answer = peer.await(Protocol::lcp, Code::echoReply, 1000);
            return answer.has_value() && answer->id == id;
        };
        // Yields the inner cut offsets only: a length of 10 in 3 pieces gives 3 and 6, and a
        // single piece gives none.
        const auto evenly = [](std::size_t length, std::size_t pieces) {
            std::vector<std::size_t> cuts;
            for (std::size_t i = 1; i < pieces; ++i) cuts.push_back(length * i / pieces);
            return cuts;
        };

        // Nearly all of these bytes are escaped on the line, so many of the cuts fall between an
        // escape and the byte that follows it.
        const Bytes small = be32(0) + Bytes{0x00, 0x7E, 0x7D, 0x13, 'a'};
        const std::size_t smallLine = peerFrame(controlFrame(Protocol::lcp, Code::echoRequest, 0, small)).size();
        for (std::size_t cut = 1; cut < smallLine; ++cut) EXPECT_TRUE(echoed(small, {cut}, 1)) << "cut at " << cut;

        // 4 bytes of magic number and 1492 of 0x01, with the 4 byte LCP header, fill the MRU of
        // 1500 exactly. Each 0x01 takes two bytes on the line, which brings the frame to a little
        // over 3000.
        const Bytes longest = be32(0) + Bytes(kReceiveMru - 8, 0x01);
        const std::size_t longestLine = peerFrame(controlFrame(Protocol::lcp, Code::echoRequest, 0, longest)).size();
        EXPECT_GT(longestLine, 2 * kReceiveMru) << "every byte of the information escaped";
        EXPECT_LE(longestLine, 2 * kReceiveMru + 12);
        for (const std::size_t pieces : {1u, 2u, 3u, 100u}) {
            // 100 pieces with 50 ms between them stretch one frame over almost five seconds, so
            // the link may not give up on a frame because of a gap that long.
            for (const ose::OSTIME pauseMs : {0u, 1u, 5u, 50u}) {
                EXPECT_TRUE(echoed(longest, evenly(longestLine, pieces), pauseMs)) << pieces << " pieces, " << pauseMs << " ms";
            }
        }
        EXPECT_EQ(theLink().badChecks, 0u);
        EXPECT_EQ(theLink().tooLong, 0u);

        Bytes damaged = peerFrame(controlFrame(Protocol::lcp, Code::echoRequest, ++id, be32(0) + textBytes("damaged")));
        // Index 12 is the second half of the escaped length byte 0x0F, so 7D 2F becomes 7D 2E. The
        // stuffing stays valid and the check sequence has to catch the change.
        damaged[12] ^= 0x01;
        peer.sendPieces(damaged, evenly(damaged.size(), 2), 5);
        EXPECT_FALSE(peer.await(Protocol::lcp, Code::echoReply, 500).has_value());
        EXPECT_EQ(theLink().badChecks, 1u) << "a frame damaged on the line is counted";
        EXPECT_TRUE(echoed(small, evenly(smallLine, 3), 5)) << "and the next is taken";
    });
}

}  // namespace ppp_link_test
}  // namespace links::ppp::testing
