#pragma once
// The service access code that opens the service command set. The
// program holds no code of its own: the user configures one in a file,
// which holds only a salted hash of it, one line
//
//   sha256:<salt>:<64 hex digits of SHA-256(salt followed by the code)>
//
// (the salt is any text without ':' or white space). Without a configured
// code the service command set cannot be opened. A code given over the
// network is hashed the same way and compared in constant time.

#include <filesystem>
#include <string>
#include <string_view>

namespace remote {

// Reads the file and configures its code; on a file that cannot be read
// or does not hold such a line, answers false with the reason in
// `complaint` and leaves no code configured.
bool LoadServiceAccessCode(const std::filesystem::path& path, std::string& complaint);
// Configures the code from the text of such a line; false when it is not one.
bool SetServiceAccessCodeLine(std::string_view line);
void ClearServiceAccessCode();
bool IsServiceAccessCodeConfigured();
// True only when a code is configured and `code` is that code.
bool MatchesServiceAccessCode(std::string_view code);

}  // namespace remote
