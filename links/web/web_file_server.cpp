/*
 * Answers HTTP/1.0 requests for files, for a directory listing and for deletions. WebsiServe
 * splits the path into name and query and offers the name to the registered CGI handlers first;
 * the built-in pages and the file store come after them. A handler is a separate process reached
 * by signals, and its replies are passed on as they arrive. The other bodies are complete in
 * memory before their header is written, because a 200 header states the length.
 */
#include "links/web/web_file_server.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/file_store/file_store.h"
#include "links/web/cgi_registry.h"

namespace links::web {

namespace {

constexpr std::size_t kServerStack = 3000;
constexpr ose::OSPRIORITY kServerPriority = 25;
constexpr std::size_t kChunkBytes = 2048;
// Enough for 18457, the index that stands for the whole volume, while the value stays far below
// the 32-bit limit.
constexpr std::size_t kLargestIndexDigits = 5;

// Both views point at string literals, so a type can be handed out as a view that stays valid
// after the call.
struct MimeRow {
    std::string_view extension;
    std::string_view type;
};

// Row 0 is the type of a request without a name; the rest are looked up
// by extension.
constexpr std::array<MimeRow, 9> kMimeTable{{
    {"????", "text/plain"},
    {"txt", "text/plain"},
    {"html", "text/html"},
    {"class", "application/octet-stream"},
    {"jar", "application/octet-stream"},
    {"bmp", "image/bmp"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"cgi", "text/html"},
}};

constexpr std::string_view kFileDeleted = "<p>File deleted";
constexpr std::string_view kNotDeleted = "<p><b>Could not delete file</b>";
constexpr std::string_view kListingHead =
    "<A NAME=\"Directory Listing\"></A><P><TABLE border=2 cellpadding=4 cellspacing=1 width=\"100%\">"
    "<CAPTION align=top><STRONG>Directory Listing</STRONG></CAPTION><TR Align=center>"
    "<TH ColSpan=3>File (VfsIdx,FileIdx,Name)</TH><TH ColSpan=1>File Size</TH></TR>";
constexpr std::string_view kListingEnd = "</TABLE><P>";

// Text longer than 511 characters is cut by snprintf. The values pass through C varargs, so a
// string must come as a char pointer, or as a length and a pointer for %.*s.
std::string format(const char* pattern, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Names come from the network and from MMEM:DATA: shown in a page they
// are text, never markup.
std::string htmlEscaped(std::string_view text) {
    // Each input byte is replaced once, so the "&" of an inserted entity is not escaped again;
    // bytes of UTF-8 sequences pass unchanged.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '&': escaped += "&amp;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

// The name serves only to choose the MIME type: "html" and "cgi" have no dot, so the whole name is
// looked up as the extension.
void sendPage(HttpConnection& connection, std::string_view name, std::string_view body) {
    WebsiSendHeader(connection, 200, name, static_cast<std::uint32_t>(body.size()));
    connection.Send(body);
}

// A refused deletion: the status line, the reason as a small page.
void refuseDeletion(HttpConnection& connection, std::string_view status, std::string_view extraField,
                    std::string_view reason) {
    const std::string body = std::string(kNotDeleted) + ": " + std::string(reason);
    // The header is written here because WebsiSendHeader has no text for 403 and 405 and no place
    // for a field such as Allow. The body is appended after formatting and so is not subject to
    // the formatter's limit.
    connection.Send(format("HTTP/1.0 %.*s\r\n%.*sContent-type: text/html\r\nContent-length: %zu\r\n\r\n",
                           static_cast<int>(status.size()), status.data(), static_cast<int>(extraField.size()),
                           extraField.data(), body.size()) +
                    body);
}

// The index the query begins with; -1 when it does not begin with a
// digit. Indexes of more digits than any directory index or the whole
// volume's index are no index either.
std::int32_t queryIndex(std::string_view query) {
    std::size_t digits = 0;
    std::int32_t index = 0;
    while (digits < query.size() && query[digits] >= '0' && query[digits] <= '9') {
        // Checked before a sixth digit is added: "18457" passes, while "184570" gives -1 instead
        // of being cut to another entry's index.
        if (digits == kLargestIndexDigits) return -1;
        index = index * 10 + (query[digits++] - '0');
    }
    // Text after the digits is ignored, so "12&x" gives 12.
    return digits == 0 ? -1 : index;
}

void deleteFile(HttpConnection& connection, std::string_view query) {
    const HttpRequestHead& head = connection.Head();
    // The method needs a check of its own: a GET without Origin and Referer would pass the origin
    // check below.
    if (head.Method() != "POST") {
        refuseDeletion(connection, "405 Method Not Allowed", "Allow: POST\r\n", "deleting takes a POST request");
        return;
    }
    if (!ComesFromThisServer(head, connection.ArrivedAt())) {
        refuseDeletion(connection, "403 Forbidden", "", "the request came from another site");
        return;
    }
    const std::int32_t index = queryIndex(query);
    // A negative index ends the condition before the store is asked. A failed deletion is still
    // answered with status 200; only the page's text tells the difference.
    const bool deleted = index >= 0 && TheFileStore().DeleteByIndex(kWritableVolume, index) == 0;
    sendPage(connection, "html", deleted ? kFileDeleted : kNotDeleted);
}

void listDirectory(HttpConnection& connection) {
    CFileStore& store = TheFileStore();
    std::string body = format("Used Size: %d Available Size: %d", store.GetUsedBytes(), store.GetFreeBytes());
    body += kListingHead;
    for (const std::int32_t volume : {kBuiltInVolume, kWritableVolume}) {
        // The walk ends at the first index without an entry, so the listing relies on entries
        // being numbered without gaps. For the writable volume this index is the N that
        // "del.cgi?N" takes.
        for (std::int32_t index = 0;; ++index) {
            const std::optional<FileDirectoryEntry> entry = store.GetEntry(volume, index);
            if (!entry) break;
            body += format("<TR><TD Align=left >%d</TD><TD Align=left >%d</TD><TD Align=left >%s</TD>"
                           "<TD Align=left >%u</TD></TR>",
                           volume, index, htmlEscaped(entry->name).c_str(), entry->size);
        }
    }
    body += kListingEnd;
    sendPage(connection, "cgi", body);
}

// The file is read whole, then sent, so that the volume is held only for
// the copy.
void serveFile(HttpConnection& connection, std::string_view name) {
    std::unique_ptr<CFileHandle> file = TheFileStore().Open(name);
    if (file == nullptr) {
        WebsiSendHeader(connection, 404, name, 0);
        connection.Send("File '" + htmlEscaped(name) + "' not found on this server, sorry!\r\n");
        return;
    }
    // A negative size is taken as 0, which skips the reading and sends an empty body with length
    // 0.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(file->GetSize(), 0)));
    std::size_t copied = 0;
    std::int32_t read = 0;
    // With reads that fill their chunk, a file of 5000 bytes arrives as 2048, 2048 and 904. A read
    // of 0 or a negative result ends the loop early.
    while (copied < data.size() &&
           (read = file->Read(data.data() + copied, static_cast<std::uint32_t>(std::min(kChunkBytes, data.size() - copied)))) > 0) {
        copied += static_cast<std::size_t>(read);
    }
    file->Close();
    // A short copy has to be caught before the header goes out, because a 200 has already promised
    // the full length.
    if (read < 0 || copied != data.size()) {
        WebsiSendHeader(connection, 503, name, 0);
        return;
    }
    WebsiSendHeader(connection, 200, name, static_cast<std::uint32_t>(data.size()));
    connection.Send(data.data(), data.size());
}

// The registered handler answers in replies; the first one that wants a
// header gets it, and the exchange ends when the body's total is written
// (or, without a header, after the first reply).
void exchangeWithHandler(HttpConnection& connection, const CgiRegistryEntry& entry, std::string_view name,
                         std::string_view query) {
    auto* request = reinterpret_cast<WebsiCgiRequest*>(ose::alloc(sizeof(WebsiCgiRequest), entry.signalNumber));
    // The zeros end a query shorter than the field. A query as long as the field leaves no closing
    // zero, and a longer one is cut.
    std::memset(request->query, 0, sizeof request->query);
    std::copy_n(query.begin(), std::min(query.size(), sizeof request->query), request->query);
    auto* sent = reinterpret_cast<ose::Signal*>(request);
    // The signal belongs to the handler once it is sent, so the request must not be touched after
    // this line.
    ose::send(&sent, entry.handler);
    bool headerWritten = false;
    std::int64_t remaining = 0;
    do {
        // Waits in rounds of 1000 ms, and for signals of this handler only, until a reply is
        // there.
        ose::Signal* signal = nullptr;
        while (signal == nullptr) signal = ose::receive_from(1000, ose::any_signal, entry.handler);
        const auto* reply = reinterpret_cast<const WebsiCgiReply*>(signal);
        // The room for data is the signal's size less the reply head, and 0 for a signal smaller
        // than the head. It caps the length the handler claims, so that sending stops at the end
        // of the signal.
        const std::size_t room = ose::sigsize(&signal) - std::min<std::size_t>(ose::sigsize(&signal), kCgiReplyHead);
        if (reply->noHeader == 0 && !headerWritten) {
            WebsiSendHeader(connection, 200, name, reply->total);
            remaining = reply->total;
            headerWritten = true;
        }
        if (reply->length > 0) connection.Send(reply->data, std::min(static_cast<std::size_t>(reply->length), room));
        // The claimed length counts here. With a total of 3000, replies of 2000 and 1000 bring the
        // rest to 1000 and then 0, which ends the loop; without a header the rest starts at 0 and
        // the first reply ends it.
        remaining -= reply->length;
        ose::free_buf(&signal);
    } while (remaining > 0);
}

// The registry stays locked for the whole exchange, also when the process
// is killed meanwhile; a kill may unwind the process from the unlock.
bool serveThroughHandler(HttpConnection& connection, std::string_view name, std::string_view query) {
    struct Unlock {
        // Destructors are noexcept by default, so without noexcept(false) an unwinding that starts
        // in the unlock would terminate the program.
        ~Unlock() noexcept(false) { UnlockCgiRegistry(); }
    };
    // Taken before the guard exists, so the guard releases only a lock that was gained. Lookup and
    // exchange share this one lock, so the index still means the same entry when it is used.
    LockCgiRegistry();
    const Unlock unlock;
    const std::int32_t index = WebsiCgiFind(name);
    if (index < 0) return false;
    exchangeWithHandler(connection, CgiEntry(index), name, query);
    return true;
}

}  // namespace

std::string_view WebsiMimeType(std::string_view name) {
    if (name.empty()) return kMimeTable[0].type;
    const std::size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (std::size_t row = 1; row < kMimeTable.size(); ++row) {
        if (kMimeTable[row].extension == extension) return kMimeTable[row].type;
    }
    // The default is found by position: row 2 must stay a text/html row when the table changes.
    return kMimeTable[2].type;
}

// Knows the three statuses that its callers here pass. A new status needs its own text in the
// switch, since nothing else completes the status line.
void WebsiSendHeader(HttpConnection& connection, int status, std::string_view name, std::uint32_t length) {
    std::string header = "HTTP/1.0 ";
    switch (status) {
        case 200: header += "200 OK\r\n"; break;
        case 404: header += "404 Not Found\r\n"; break;
        case 503: header += "503 Service Unavailable\r\n"; break;
        default: break;
    }
    if (status == 200) {
        const std::string_view type = WebsiMimeType(name);
        header += format("Content-type: %.*s\r\nContent-length: %u\r\n", static_cast<int>(type.size()), type.data(),
                         length);
    }
    connection.Send(header + "\r\n");
}

// Methods other than GET and POST get no reply, as heads without a
// request line.
void WebsiServe(HttpConnection& connection) {
    const HttpRequestHead& head = connection.Head();
    if (head.Method() != "GET" && head.Method() != "POST") {
        connection.Drop();
        return;
    }
    // Drops the leading "/". The path must hold at least one character, because substr throws when
    // the start lies beyond the end.
    std::string_view path = head.Path().substr(1);
    if (path.empty()) path = "index.html";
    // The last "?" divides: "a?b?c" gives the name "a?b" and the query "c". Without one, npos
    // keeps the whole path as the name.
    const std::size_t mark = path.rfind('?');
    const std::string_view name = path.substr(0, mark);
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : path.substr(mark + 1);
    // Handlers come first, so one registered as "dir.cgi" takes the place of the built-in listing.
    if (serveThroughHandler(connection, name, query)) return;
    if (name.starts_with("del.cgi")) {
        deleteFile(connection, query);
    } else if (name == "upl.cgi") {
        connection.Drop();
    } else if (name == "dir.cgi") {
        listDirectory(connection);
    } else {
        serveFile(connection, name);
    }
}

void StartWebFileServer() {
    // Reset before the server process exists, so that its first request already finds the registry
    // set up.
    WebsiCgiReset();
    // Static because the process entry is a lambda without captures, and because the process goes
    // on using the settings after this function has returned.
    static const HttpServerSettings settings{"ose_websi", "WebsiProcess", kWebFileServerPort,
                                             {"web file server", "--web-port", "--web-bind"}, WebsiServe};
    const ose::PROCESS server = ose::create_process(ose::ProcessType::prioritized, settings.listenerName,
                                                    [] { ServeHttpConnections(settings); }, kServerStack,
                                                    kServerPriority);
    ose::start(server);
}

}  // namespace links::web
