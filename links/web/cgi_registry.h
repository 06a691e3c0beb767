#pragma once
// The web file server's registry of CGI handler processes: a process that
// registers a name (up to 20 characters) gets every request for that name
// as a WebsiCgiRequest with the request's query, and answers with
// WebsiCgiReply messages that the server writes to the client. The
// registry is an extension point: nothing in the receiver registers a
// handler, so every request goes to the built-in handlers and the files.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ose/ose.h"

namespace links::web {

inline constexpr std::size_t kCgiEntries = 20;
inline constexpr std::size_t kCgiNameLimit = 20;
inline constexpr std::size_t kCgiQueryBytes = 1024;

// Sent to the handler: its registered signal number and the query, zero
// filled behind it. 1032 bytes.
struct WebsiCgiRequest {
    ose::SIGSELECT sig_no;
    std::uint32_t unset;
    char query[kCgiQueryBytes];
};

// Each reply of a handler: the body's total length, this message's part
// of it, and whether the server leaves the status and header lines out.
struct WebsiCgiReply {
    ose::SIGSELECT sig_no;
    std::uint32_t unread;
    std::uint32_t total;
    std::int32_t length;
    std::uint8_t noHeader;
    std::uint8_t data[1];  // `length` bytes
};
inline constexpr std::size_t kCgiReplyHead = offsetof(WebsiCgiReply, data);

struct CgiRegistryEntry {
    char name[kCgiNameLimit + 1];
    ose::PROCESS handler;
    std::uint32_t signalNumber;
};

// The entry's index (0 to 19); -1 for an empty name or one longer than 20
// characters, -2 when every entry is used.
std::int32_t WebsiCgiRegister(std::string_view name, ose::PROCESS handler, std::uint32_t signalNumber);
// -1 for an index outside 0 to 19; else 0, the entry free again.
std::int32_t WebsiCgiUnregister(std::int32_t index);
// The first entry of that name, or -1.
std::int32_t WebsiCgiFind(std::string_view name);
// Both empty the whole registry; a server's start calls one.
void WebsiCgiClear();
void WebsiCgiReset();

// The registry's lock, held from a request's lookup to the end of its
// exchange, so that CGI requests are served one at a time.
void LockCgiRegistry();
void UnlockCgiRegistry();
// The entry at `index` (valid while the lock is held).
const CgiRegistryEntry& CgiEntry(std::int32_t index);

}  // namespace links::web
