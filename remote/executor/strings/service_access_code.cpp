/*
 * Keeps one salted SHA-256 digest in memory and tests entered codes against it. A configuration
 * line is trimmed, split at its colons and decoded from hex, and only a line that passes every
 * step replaces the stored salt and digest. A test hashes the entered code with the stored salt
 * and compares the two digests. One mutex guards the stored pair, and without a pair every test
 * fails.
 */
#include "remote/executor/strings/service_access_code.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>

namespace remote {

namespace {

constexpr std::string_view kScheme = "sha256:";
constexpr std::size_t kDigestBytes = 32;
using Digest = std::array<std::uint8_t, kDigestBytes>;

struct ConfiguredCode {
    std::string salt;
    Digest digest{};
};

// Not recursive: the public functions that touch `configured` take it themselves, so none of them
// may be called while it is held.
std::mutex codeLock;
std::optional<ConfiguredCode> configured;

std::optional<Digest> saltedDigest(std::string_view salt, std::string_view code) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) return std::nullopt;
    Digest digest{};
    unsigned int length = 0;
    // The salt goes in first and the code straight after it, with no separator, so the configured
    // hash must be made in the same order. The chain stops at the first failing step, and the
    // context is freed either way.
    const bool done = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                      EVP_DigestUpdate(context, salt.data(), salt.size()) == 1 &&
                      EVP_DigestUpdate(context, code.data(), code.size()) == 1 &&
                      EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == kDigestBytes;
    EVP_MD_CTX_free(context);
    if (!done) return std::nullopt;
    return digest;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Digest> parseDigest(std::string_view hex) {
    // Exactly 64 digits are needed, which also keeps the index 2 * i + 1 below inside the text.
    if (hex.size() != 2 * kDigestBytes) return std::nullopt;
    Digest digest{};
    for (std::size_t i = 0; i < kDigestBytes; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit of a pair is the high half: "3f" gives 3 * 16 + 15 = 63.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

// The answer is a view into the caller's text, not a copy. Dropping '\r' lets a line with a CR LF
// ending pass.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// A refused line leaves an earlier code in force.
bool SetServiceAccessCodeLine(std::string_view line) {
    line = trimmed(line);
    if (line.substr(0, kScheme.size()) != kScheme) return false;
    line.remove_prefix(kScheme.size());
    // The first colon ends the salt; a later one falls among the hex digits and is refused there.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view salt = line.substr(0, colon);
    if (salt.find_first_of(" \t") != std::string_view::npos) return false;
    const std::optional<Digest> digest = parseDigest(line.substr(colon + 1));
    if (!digest) return false;
    std::lock_guard guard(codeLock);
    configured = ConfiguredCode{std::string(salt), *digest};
    return true;
}

bool LoadServiceAccessCode(const std::filesystem::path& path, std::string& complaint) {
    // Cleared before the file is opened, so that no failure below leaves the earlier code valid.
    // Only the first line of the file counts.
    ClearServiceAccessCode();
    std::ifstream file(path);
    if (!file) {
        complaint = "cannot read the service access code file " + path.string();
        return false;
    }
    std::string line;
    std::getline(file, line);
    if (!SetServiceAccessCodeLine(line)) {
        complaint = "the service access code file " + path.string() +
                    " does not hold a line sha256:<salt>:<64 hex digits>";
        return false;
    }
    return true;
}

void ClearServiceAccessCode() {
    std::lock_guard guard(codeLock);
    configured.reset();
}

bool IsServiceAccessCodeConfigured() {
    std::lock_guard guard(codeLock);
    return configured.has_value();
}

bool MatchesServiceAccessCode(std::string_view code) {
    std::lock_guard guard(codeLock);
    if (!configured) return false;
    // The lock is held through hashing and comparison, so salt and digest belong to the same line.
    // A failed hash counts as no match.
    const std::optional<Digest> digest = saltedDigest(configured->salt, code);
    return digest && CRYPTO_memcmp(digest->data(), configured->digest.data(), kDigestBytes) == 0;
}

}  // namespace remote
