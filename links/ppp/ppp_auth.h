#pragma once
// The messages between a PPP link and the processes that hold the names,
// passwords and secrets: the agent, which answers for this side, and the
// verifiers, which judge the peer. The link itself never keeps a secret
// beyond the agent's last answer, and never shows one.

#include <cstddef>
#include <cstdint>

#include "links/ppp/ppp_link.h"

namespace links::ppp {

inline constexpr std::size_t kAuthNameBytes = 256;
inline constexpr std::size_t kAuthValueBytes = 128;

// SIG_PPP_CREDENTIALS_REQUEST (link → agent), SIG_PPP_CREDENTIALS (agent →
// link) and SIG_PPP_AUTH_RESULT (link → agent: `reserved` holds the
// result, the peer's message follows from byte 12).
struct PppCredentials {
    ose::SIGSELECT sig_no;
    std::uint32_t link;
    std::uint32_t reserved;
    std::uint8_t unused[256];
    std::uint16_t protocol;
    std::uint16_t unused2;
    char peerName[kAuthNameBytes];      // PAP answer: the Peer-ID; CHAP answer: the own name
    std::uint8_t challenge[kAuthValueBytes];  // PAP answer: the password, zero-terminated
    std::uint8_t response[kAuthValueBytes];
    std::uint32_t challengeSize;
    std::uint32_t responseSize;
    std::uint8_t algorithm;
    std::uint8_t identifier;
};
static_assert(offsetof(PppCredentials, identifier) + 1 == kCredentialsBytes);

// SIG_PPP_VERIFY_REQUEST (link → verifier).
struct PppVerifyRequest {
    ose::SIGSELECT sig_no;
    std::uint32_t link;
    std::uint32_t reserved;
    std::uint16_t protocol;
    std::uint16_t unused;
    char peerName[kAuthNameBytes];
    std::uint8_t credential[2 * kAuthValueBytes];  // PAP: the password; CHAP: challenge, then response
    std::uint32_t challengeLength;
    std::uint32_t responseLength;
    std::uint8_t algorithm;
    std::uint8_t identifier;
};
inline constexpr std::size_t kVerifyRequestBytes = 538;
static_assert(offsetof(PppVerifyRequest, identifier) + 1 == kVerifyRequestBytes);

// SIG_PPP_VERDICT (verifier → link).
struct PppVerdict {
    ose::SIGSELECT sig_no;
    std::uint32_t link;
    std::uint32_t verdict;  // 1 accepted, 2 refused
};
namespace Verdict {
enum : std::uint32_t { accepted = 1, refused = 2 };
}

// The fields of a received PAP Authenticate-Request or CHAP Challenge or
// Response (`packet` from its code, `length` as its length field says):
// false when an inner length runs past the packet.
struct AuthFields {
    const std::uint8_t* name;
    std::size_t nameLength;
    const std::uint8_t* value;  // PAP: the password; CHAP: the value
    std::size_t valueLength;
};
bool ParsePapRequest(const std::uint8_t* packet, std::size_t length, AuthFields& fields);
bool ParseChapValue(const std::uint8_t* packet, std::size_t length, AuthFields& fields);

inline constexpr const char* kLoginAccepted = "Login OK";
inline constexpr const char* kLoginRefused = "Login failed, take a hike!";
inline constexpr const char* kChapOwnName = "OSE";

}  // namespace links::ppp
