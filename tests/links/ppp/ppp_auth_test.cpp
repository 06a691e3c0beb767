// PAP and CHAP on the link against the scripted peer, with an agent and a
// verifier of the test's own that take their names and secrets from a test
// file: who asks whom, what the peer is told, and that no packet of the
// peer's skips the authentication the link requires.

#include <fstream>
#include <map>
#include <sstream>

#include "links/ppp/ppp_auth.h"
#include "tests/links/ppp/md5_digest.h"
#include "tests/links/ppp/ppp_link_fixture.h"

namespace links::ppp::testing {
namespace ppp_auth_test {

using Secrets = std::map<std::string, std::string>;

Secrets loadSecrets() {
    std::ifstream file(std::string(RECEIVER_SOURCE_DIR) + "/tests/links/ppp/ppp_test_secrets.txt");
    Secrets secrets;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name, secret;
        // A line with a name but no secret fails the second extraction and is skipped like a blank
        // or # line. Words after the second are ignored.
        if (line.empty() || line[0] == '#' || !(words >> name >> secret)) continue;
        // Assignment rather than insert, so a name given twice keeps its last secret.
        secrets[name] = secret;
    }
    return secrets;
}

// The same bytes, compared without an early end.
bool sameInConstantTime(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
    // Every differing bit is gathered here and stays set: 0x41 against 0x43 leaves 0x02, and later
    // equal bytes can't clear it. A length of zero compares as equal, so callers must compare the
    // sizes first.
    std::uint8_t differences = 0;
    for (std::size_t i = 0; i < length; ++i) differences = static_cast<std::uint8_t>(differences | (a[i] ^ b[i]));
    return differences == 0;
}

// The MD5 of identifier, secret and challenge, joined in that order as CHAP defines it. The
// verifier, the agent and the tests playing the peer all compute their responses here, so a change
// of order would go unnoticed between them and show only against what the link does.
std::array<std::uint8_t, 16> chapResponse(std::uint8_t id, const std::string& secret, const std::uint8_t* challenge,
                                          std::size_t length) {
    // The identifier is hashed too, so the same secret and challenge give another response under
    // another identifier.
    Bytes message{id};
    message.insert(message.end(), secret.begin(), secret.end());
    message.insert(message.end(), challenge, challenge + length);
    return md5Digest(message);
}

// Judges the peer: its name and password, or its CHAP response.
void verifierBody(const Secrets& secrets, std::vector<std::string>& seen) {
    // An OSE selection list starts with the count of the signal numbers that follow, so adding a
    // number means raising the 1 as well.
    static const ose::SIGSELECT kVerify[] = {1, SIG_PPP_VERIFY_REQUEST};
    for (;;) {
        ose::Signal* signal = ose::receive(kVerify);
        const auto& request = *reinterpret_cast<const PppVerifyRequest*>(signal);
        const std::string name(request.peerName);
        const auto known = secrets.find(name);
        bool accepted = false;
        if (known != secrets.end() && request.protocol == Protocol::pap) {
            // The PAP password is read up to its terminating zero, so its length comes from the
            // text and not from a field of the request.
            const std::string password(reinterpret_cast<const char*>(request.credential));
            // The sizes are compared first because sameInConstantTime reads the given length from
            // both sides; a shorter stored secret would otherwise be read past its end.
            accepted = password.size() == known->second.size() &&
                       sameInConstantTime(reinterpret_cast<const std::uint8_t*>(password.data()),
                                          reinterpret_cast<const std::uint8_t*>(known->second.data()), password.size());
        } else if (known != secrets.end()) {
            // For CHAP the credential field holds two values: the challenge at its start and the
            // response at the fixed offset kAuthValueBytes, however short the challenge is.
            const auto expected =
                chapResponse(request.identifier, known->second, request.credential, request.challengeLength);
            accepted = request.responseLength == expected.size() &&
                       sameInConstantTime(request.credential + kAuthValueBytes, expected.data(), expected.size());
        }
        // Recorded before the verdict goes out, so the entry is already there when the peer gets
        // its answer.
        seen.push_back((request.protocol == Protocol::pap ? "pap " : "chap ") + name);
        ose::Signal* verdict = ose::alloc(sizeof(PppVerdict), SIG_PPP_VERDICT);
        reinterpret_cast<PppVerdict*>(verdict)->link = request.link;
        reinterpret_cast<PppVerdict*>(verdict)->verdict = accepted ? Verdict::accepted : Verdict::refused;
        // The sender is read from the request, so the request can be freed only after this send.
        ose::send(&verdict, ose::sender(&signal));
        ose::free_buf(&signal);
    }
}

// Answers for this side as "receiver".
void agentBody(const Secrets& secrets, std::vector<std::string>& seen) {
    const std::string name = "receiver", secret = secrets.at(name);
    for (;;) {
        ose::Signal* signal = ose::receive(ose::any_signal);
        auto& message = *reinterpret_cast<PppCredentials*>(signal);
        if (signal->sig_no == SIG_PPP_AUTH_RESULT) {
            // A result is read through the credentials struct: its outcome is in reserved, and the
            // peer's message is zero-terminated text 12 bytes into the signal. A CHAP Success with
            // the text "welcome" is recorded as "result 1 welcome".
            seen.push_back("result " + std::to_string(message.reserved) + " " +
                           std::string(reinterpret_cast<const char*>(signal) + 12));
            ose::free_buf(&signal);
            continue;
        }
        // The peer's name must be recorded before the next line overwrites that same field with
        // this side's own name.
        seen.push_back(message.protocol == Protocol::pap ? "asked pap" : "asked chap by " + std::string(message.peerName));
        std::strcpy(message.peerName, name.c_str());
        if (message.protocol == Protocol::pap) {
            // The field used depends on the protocol: a PAP password goes back in challenge, while
            // a CHAP digest goes in response with its size set.
            std::strcpy(reinterpret_cast<char*>(message.challenge), secret.c_str());
        } else {
            const auto response = chapResponse(message.identifier, secret, message.challenge, message.challengeSize);
            std::memcpy(message.response, response.data(), response.size());
            message.responseSize = response.size();
        }
        // The request becomes the answer by changing its number. The send hands the buffer over,
        // so this path has no free_buf, unlike the result path above.
        signal->sig_no = SIG_PPP_CREDENTIALS;
        ose::send(&signal, ose::sender(&signal));
    }
}

class PppAuthTest : public PppLinkTest {
protected:
    // The returned process id is a value in the add request, under 0x60F for PAP or 0x611 for
    // CHAP, so the verifier has to be started before addLink.
    ose::PROCESS startVerifier() {
        return spawn("verifier", 9, [this] { verifierBody(secrets, verified); });
    }
    // As with the verifier, this comes before addLink, which takes the agent's process id under
    // 0x60E.
    ose::PROCESS startAgent() {
        return spawn("agent", 9, [this] { agentBody(secrets, agentSaw); });
    }

    const Secrets secrets = loadSecrets();
    // Google Test builds a new fixture object for each test, so both logs start empty and the
    // tests can compare them whole.
    std::vector<std::string> verified;
    std::vector<std::string> agentSaw;
};

TEST(Md5DigestTest, MatchesTheTestSuiteOfItsDefinition) {
    // The two longest texts exercise the padding. With 62 bytes, the 0x80 byte and the 8 length
    // bytes make 71, more than one 64-byte block, so a second is needed; the 80-byte text fills
    // more than a block by itself.
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : suite) {
        std::string printed;
        for (const std::uint8_t byte : md5Digest(textBytes(text))) {
            // Two digits and the terminating zero. The 02 in the format keeps leading zeros, which
            // the digest of "a" needs, as its first byte prints as 0c.
            char two[3];
            std::snprintf(two, sizeof two, "%02x", byte);
            printed += two;
        }
        EXPECT_EQ(printed, hex) << text;
    }
}

// An LCP option is its type, its whole length and its value: type 3 is the authentication
// protocol, 4 bytes long, with 0xC023 for PAP.
const Bytes kPapOption = {3, 4, 0xC0, 0x23};
// One byte longer than the PAP option, since 0xC223 for CHAP is followed by the algorithm, 5 for
// MD5.
const Bytes kChapOption = {3, 5, 0xC2, 0x23, 5};

// Builds the data of an Authenticate-Request: name and password, each behind a one-byte length, so
// neither may exceed 255 bytes. The name "remote" and a 14-character password make 1 + 6 + 1 + 14
// = 22 bytes.
Bytes papRequest(const std::string& name, const std::string& password) {
    return Bytes{static_cast<std::uint8_t>(name.size())} + textBytes(name) +
           Bytes{static_cast<std::uint8_t>(password.size())} + textBytes(password);
}

bool anyOf(const std::vector<Packet>& packets, std::uint16_t protocol) {
    return std::any_of(packets.begin(), packets.end(), [protocol](const Packet& p) { return p.protocol == protocol; });
}

TEST_F(PppAuthTest, APapVerifierJudgesThePeerAndNothingElseOpensIpcp) {
    struct Case {
        const char* password;
        std::uint8_t answer;
        Bytes message;
    };
    // The passwords have the same length and differ only in the last character, so the refusal has
    // to come from the byte comparison and not from the size check. An answer of 2 is
    // Authenticate-Ack and 3 is Authenticate-Nak; the message follows its own length byte.
    const Case cases[] = {{"remote-pass-3k", 2, Bytes{8} + textBytes(kLoginAccepted)},
                          {"remote-pass-3X", 3, Bytes{26} + textBytes(kLoginRefused)}};
    const ose::PROCESS verifier = startVerifier();
    withPeer([&](ScriptedPeer& peer) {
        for (const Case& c : cases) {
            ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x60F, verifier}), PppStatus::done);
            EXPECT_EQ(openLcp(peer).data, kPapOption) << "the link asks the peer for PAP";
            // Three ways to get ahead of the verdict: a PAP Ack and a CHAP Success that the link
            // never asked for, then an IPCP request sent as if authentication were over.
            peer.send(Protocol::pap, 2, 1, Bytes{0});
            peer.send(Protocol::chap, 3, 1, {});
            peer.send(Protocol::ipcp, Code::configureRequest, 1, Bytes{3, 6} + be32(kPeer));
            const std::vector<Packet> early = peer.drain(500);
            EXPECT_FALSE(anyOf(early, Protocol::ipcp)) << "no IPCP before the peer is authenticated";
            // The password length says 40 but the packet ends there. The final check on verified
            // also shows that this request never reached the verifier.
            peer.send(Protocol::pap, 1, 7, Bytes{6} + textBytes("remote") + Bytes{40});
            EXPECT_TRUE(peer.drain(200).empty()) << "a password running past the packet is dropped";

            peer.send(Protocol::pap, 1, 8, papRequest("remote", c.password));
            const std::optional<Packet> answer = peer.await(Protocol::pap);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->code, c.answer);
            EXPECT_EQ(answer->id, 8);
            EXPECT_EQ(answer->data, c.message);
            // An accepted peer is followed by the link's own IPCP request, a refused one by the
            // closing of LCP.
            if (c.answer == 2) {
                EXPECT_TRUE(peer.await(Protocol::ipcp, Code::configureRequest).has_value());
            } else {
                EXPECT_TRUE(peer.await(Protocol::lcp, Code::terminateRequest).has_value());
            }
            // The link is removed and its last packets are drained so that the next case can add
            // it again and won't read this one's leftovers.
            ASSERT_EQ(removeLink(), PppStatus::done);
            peer.drain(100);
        }
    });
    EXPECT_EQ(verified, (std::vector<std::string>{"pap remote", "pap remote"}));
}

TEST_F(PppAuthTest, ChapChallengesThePeerWithAFreshValueAndTheName) {
    const ose::PROCESS verifier = startVerifier();
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x611, verifier}), PppStatus::done);
        EXPECT_EQ(openLcp(peer).data, kChapOption);
        const std::optional<Packet> challenge = peer.await(Protocol::chap, 1);
        ASSERT_TRUE(challenge.has_value());
        const std::size_t size = challenge->data.at(0);
        EXPECT_GE(size, 48u);
        EXPECT_LE(size, 63u);
        // The data is the size byte, the value and the three letters of the name, so a 48-byte
        // value makes 52 bytes. This is an ASSERT because the iterator and pointer arithmetic
        // below relies on it.
        ASSERT_EQ(challenge->data.size(), 1 + size + 3);
        EXPECT_EQ(Bytes(challenge->data.end() - 3, challenge->data.end()), textBytes("OSE"));
        const auto response = chapResponse(challenge->id, secrets.at("remote"), challenge->data.data() + 1, size);
        const Bytes value = Bytes{16} + Bytes(response.begin(), response.end());
        // The digest is the very one that succeeds two lines further on, so the wrong identifier
        // alone must cause the drop. The single entry in verified at the end shows that the
        // verifier wasn't asked about it.
        peer.send(Protocol::chap, 2, static_cast<std::uint8_t>(challenge->id + 1), value + textBytes("remote"));
        EXPECT_FALSE(peer.await(Protocol::chap, 0, 300).has_value()) << "a response to another challenge is dropped";
        peer.send(Protocol::chap, 2, challenge->id, value + textBytes("remote"));
        const std::optional<Packet> success = peer.await(Protocol::chap);
        ASSERT_TRUE(success.has_value());
        EXPECT_EQ(success->code, 3);
        EXPECT_EQ(success->data, textBytes(kLoginAccepted));
        EXPECT_TRUE(peer.await(Protocol::ipcp, Code::configureRequest).has_value());
    });
    EXPECT_EQ(verified, std::vector<std::string>{"chap remote"});
}

// A peer whose Authenticate-Ack or Success was lost asks again and is told
// the same, also once IPCP runs, without the verifier being asked twice.
TEST_F(PppAuthTest, APeerThatAsksAgainAfterItsVerdictIsToldTheSame) {
    const ose::PROCESS verifier = startVerifier();
    withPeer([&](ScriptedPeer& peer) {
        // The first round runs PAP and the second CHAP, on a newly added link each time.
        for (const std::uint32_t wish : {0x60Fu, 0x611u}) {
            const bool pap = wish == 0x60F;
            ASSERT_EQ(addLink(kLocal, {0x603, kPeer, wish, verifier}), PppStatus::done);
            openLcp(peer);
            const std::optional<Packet> challenge = pap ? std::nullopt : peer.await(Protocol::chap, 1);
            // Sends the peer's request and waits for the answer. Under PAP the given id is used;
            // under CHAP it is ignored, because a repeated response has to answer the one
            // challenge received above and so keeps its identifier.
            const auto ask = [&](std::uint8_t id) {
                if (pap) {
                    peer.send(Protocol::pap, 1, id, papRequest("remote", secrets.at("remote")));
                    return peer.await(Protocol::pap);
                }
                const std::size_t size = challenge->data.at(0);
                const auto value = chapResponse(challenge->id, secrets.at("remote"), challenge->data.data() + 1, size);
                peer.send(Protocol::chap, 2, challenge->id, Bytes{16} + Bytes(value.begin(), value.end()) + textBytes("remote"));
                return peer.await(Protocol::chap);
            };
            const std::optional<Packet> first = ask(1);
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(first->code, pap ? 2 : 3);
            const std::optional<Packet> second = ask(2);
            ASSERT_TRUE(second.has_value()) << "the repeated request is answered";
            EXPECT_EQ(second->code, first->code);
            EXPECT_EQ(second->data, first->data);
            // A repeated PAP answer carries the new request's identifier, 2, while a CHAP answer
            // keeps the challenge's.
            EXPECT_EQ(second->id, pap ? 2 : first->id);
            openIpcp(peer);
            const std::optional<Packet> third = ask(3);
            ASSERT_TRUE(third.has_value()) << "and once IPCP is opened";
            EXPECT_EQ(third->code, first->code);
            ASSERT_EQ(removeLink(), PppStatus::done);
            peer.drain(100);
        }
    });
    // Six requests were sent, three in each round, but only the first of each round reached the
    // verifier.
    EXPECT_EQ(verified, (std::vector<std::string>{"pap remote", "chap remote"})) << "each verifier asked once";
}

TEST_F(PppAuthTest, TheAgentAnswersAChallengeForThisSide) {
    const ose::PROCESS agent = startAgent();
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x60E, agent}), PppStatus::done);
        // The option passed in is what the peer demands of the link; the packet returned is the
        // link's own request, empty here because no verifier was given.
        EXPECT_TRUE(openLcp(peer, kChapOption).data.empty()) << "the link itself asks nothing";
        const Bytes challenge = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        peer.send(Protocol::chap, 1, 0x21, Bytes{8} + challenge + textBytes("remote"));
        const std::optional<Packet> response = peer.await(Protocol::chap, 2);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->id, 0x21);
        const auto expected = chapResponse(0x21, secrets.at("receiver"), challenge.data(), challenge.size());
        EXPECT_EQ(response->data, Bytes{16} + Bytes(expected.begin(), expected.end()) + textBytes("receiver"));
        // The text of the Success travels on to the agent, which is where the second entry of
        // agentSaw comes from.
        peer.send(Protocol::chap, 3, 0x21, textBytes("welcome"));
        EXPECT_TRUE(peer.await(Protocol::ipcp, Code::configureRequest).has_value());
    });
    EXPECT_EQ(agentSaw, (std::vector<std::string>{"asked chap by remote", "result 1 welcome"}));
}

TEST_F(PppAuthTest, OwnPapCredentialsGoElevenTimesThenTheLinkCloses) {
    const ose::PROCESS agent = startAgent();
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer, 0x60E, agent}), PppStatus::done);
        openLcp(peer, kPapOption);
        // The peer never answers PAP, and the wait must outlast all the repetitions: a shorter one
        // would end before the Terminate-Request that is checked as the last packet.
        const std::vector<Packet> sent = peer.drain(40000);
        std::vector<Packet> requests;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(requests), [](const Packet& p) { return p.protocol == Protocol::pap; });
        ASSERT_EQ(requests.size(), 11u);
        EXPECT_EQ(requests[0].data, papRequest("receiver", secrets.at("receiver")));
        EXPECT_NE(requests[1].id, requests[0].id) << "each repetition has a new identifier";
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().protocol, Protocol::lcp);
        EXPECT_EQ(sent.back().code, Code::terminateRequest);
    });
    // Eleven requests went out but the agent was asked once, so the link repeats the credentials
    // it already holds.
    EXPECT_EQ(agentSaw, std::vector<std::string>{"asked pap"});
}

// How the link's authentication option follows the peer's answers.
TEST_F(PppAuthTest, TheAuthenticationOptionFollowsThePeersNakAndReject) {
    struct Case {
        const char* what;
        bool pap;
        bool chap;
        std::uint8_t answer;
        Bytes options;
        Bytes next;  // the link's next request's options, or empty for a Terminate-Request
        // Tells apart the two meanings of an empty next: with true the link must send a
        // Terminate-Request, with false it must stay silent.
        bool terminates;
    };
    const ose::PROCESS verifier = startVerifier();
    // With both protocols configured the link asks for CHAP first. A Reject of CHAP or a Nak
    // naming PAP moves it to PAP if that is configured; with no protocol left it terminates, as it
    // won't go on unauthenticated. In the last case the option claims 9 bytes where 5 are present,
    // so the link sends nothing.
    const Case cases[] = {
        {"CHAP rejected, PAP known", true, true, Code::configureReject, kChapOption, kPapOption, false},
        {"CHAP naked for PAP", true, true, Code::configureNak, kPapOption, kPapOption, false},
        {"CHAP rejected, no PAP", false, true, Code::configureReject, kChapOption, {}, true},
        {"PAP naked for CHAP, no CHAP", true, false, Code::configureNak, kChapOption, {}, true},
        {"an option whose length lies is ignored", true, true, Code::configureReject, Bytes{3, 9, 0xC2, 0x23, 5}, {}, false},
    };
    withPeer([&](ScriptedPeer& peer) {
        for (const Case& c : cases) {
            // The link knows only the protocols whose pair is appended here, which is how a case
            // takes one away.
            std::vector<std::uint32_t> pairs{0x603, kPeer};
            if (c.pap) pairs.insert(pairs.end(), {0x60F, verifier});
            if (c.chap) pairs.insert(pairs.end(), {0x611, verifier});
            ASSERT_EQ(addLink(kLocal, pairs), PppStatus::done) << c.what;
            const std::optional<Packet> request = peer.await(Protocol::lcp, Code::configureRequest);
            ASSERT_TRUE(request.has_value()) << c.what;
            // A Configure-Nak or Configure-Reject has to repeat the identifier of the request it
            // answers, so it is taken from the link's packet.
            peer.send(Protocol::lcp, c.answer, request->id, c.options);
            const std::vector<Packet> after = peer.drain(500);
            if (c.terminates) {
                ASSERT_FALSE(after.empty()) << c.what;
                EXPECT_EQ(after[0].code, Code::terminateRequest) << c.what;
            } else if (c.next.empty()) {
                EXPECT_TRUE(after.empty()) << c.what;
            } else {
                ASSERT_FALSE(after.empty()) << c.what;
                EXPECT_EQ(after[0].code, Code::configureRequest) << c.what;
                EXPECT_EQ(after[0].data, c.next) << c.what;
            }
            ASSERT_EQ(removeLink(), PppStatus::done);
            peer.drain(100);
        }
        // Without an agent the peer's demand is refused.
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        // The link's own request is taken off first; otherwise the await below, which accepts any
        // LCP packet, would return it in place of the answer.
        peer.await(Protocol::lcp, Code::configureRequest);
        peer.send(Protocol::lcp, Code::configureRequest, 5, kPapOption);
        const std::optional<Packet> answer = peer.await(Protocol::lcp);
        ASSERT_TRUE(answer.has_value());
        // A Reject that returns the option unchanged, not a Nak: without an agent the link has no
        // other protocol to offer.
        EXPECT_EQ(answer->code, Code::configureReject);
        EXPECT_EQ(answer->data, kPapOption);
    });
}

}  // namespace ppp_auth_test
}  // namespace links::ppp::testing
