/*
 * Serves the receiver's display as web pages around a one-bit BMP picture. A static process runs
 * the shared connection loop, which calls HttpdServe for each connection with a complete head;
 * that picks a page, the picture or the not-found page by path. The picture is built anew for each
 * request from a frame fetched through the registered source, so nothing is cached between
 * requests.
 */
#include "links/web/picture_server.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace links::web {

namespace {

constexpr std::size_t kServerStack = 3000;
// The same value as the connection processes' priority: the listener and they share the connection
// slots without a lock, which relies on their running at one priority.
constexpr ose::OSPRIORITY kServerPriority = 25;
constexpr std::size_t kPrintfBytes = 4096;
constexpr std::size_t kBmpHeadBytes = 62;
constexpr std::size_t kFileRowBytes = 32;
// The value the picture's image-size field has always carried; readers
// take the size of uncompressed pixel data from the width and height.
constexpr std::uint32_t kImageSizeField = 384;

// The page reloads itself every 3 seconds, which is how the picture follows the display. No length
// is sent, so the end of the connection marks the end of the page.
constexpr std::string_view kSmallPage =
    "HTTP/1.0 200 OK\n"
    "Content-type: text/html\n"
    "\n"
    "<HEAD><TITLE>ORVIK Display</TITLE>\n"
    "<meta http-equiv=\"refresh\" content=\"3; URL=/\"></HEAD>\n"
    "<body text=\"#000000\" link=\"#007BED\" alink=\"#00864B\"\n"
    "vlink=\"#00864B\" bgcolor=\"#EBEBEB\">\n"
    "<A HREF=\"big-picture\"><B>Big Display</B></A><p>\n"
    "<IMG SRC=\"Test.bmp\" BORDER=1 WIDTH=240 HEIGHT=64 ALT=\"MMI Picture\">\n"
    "</BODY>\n";

// The same picture, stretched by the browser to three times its size: 3 * 240 = 720 wide, 3 * 64 =
// 192 high.
constexpr std::string_view kBigPage =
    "HTTP/1.0 200 OK\n"
    "Content-type: text/html\n"
    "\n"
    "<HEAD><TITLE>ORVIK Display with big picture</TITLE>\n"
    "<meta http-equiv=\"refresh\" content=\"3; URL=/big-picture\"></HEAD>\n"
    "<body text=\"#000000\" link=\"#007BED\" alink=\"#00864B\"\n"
    "vlink=\"#00864B\" bgcolor=\"#EBEBEB\">\n"
    "<A HREF=\"\"><B>Small Display</B></A><p>\n"
    "<IMG SRC=\"Test.bmp\" BORDER=10 WIDTH=720 HEIGHT=192 ALT=\"MMI Picture\">\n"
    "</BODY>\n";

constexpr std::string_view kNotFoundPage =
    "HTTP/1.0 404 Not found\n"
    "\n"
    "<TITLE>Not Found</TITLE>\n"
    "<body text=\"#000000\" link=\"#007BED\" alink=\"#00864B\"\n"
    "vlink=\"#00864B\" bgcolor=\"#EBEBEB\">\n"
    "<H1>HTTP/1.0 404 Not Found</H1>\n"
    "<H2>The requested service does not exist.</H2>\n"
    "<hr size=10><A HREF=\"\"><B>Small Display</B></A><p>\n"
    "</BODY>\n";

// Expires lies before Date, so a cached picture counts as stale and a reload of the page fetches
// it again. The length is fixed text: 62 + 32 * 64 = 2110 bytes, and must change with the
// picture's layout.
constexpr std::string_view kPictureHeader =
    "HTTP/1.0 200 OK\n"
    "Date: Thu, 01 Dec 1994 16:00:00 GMT\n"
    "Expires: Wed, 30 Nov 1994 16:00:00 GMT\n"
    "Content-type: image/bmp\n"
    "Content-length: 2110\n"
    "\n";

static_assert(kSmallPage.size() == 341 && kBigPage.size() == 362 && kNotFoundPage.size() == 274);
static_assert(kPictureHeader.size() == kPictureHeaderBytes);
static_assert(kBmpHeadBytes + kFileRowBytes * kFrameRows == kPictureBytes);

// Atomic because it may be replaced while connection processes are reading it.
std::atomic<DisplayFrameSource> frameSource{nullptr};

// The display frame, in one piece; a blank display without a source.
void copyDisplayFrame(std::uint8_t* frame) {
    // Loaded once, so that the pointer tested is also the one called.
    const DisplayFrameSource source = frameSource.load();
    if (source != nullptr) {
        source(frame);
    } else {
        std::memset(frame, 0, kFrameBytes);
    }
}

// Fields not written here stay zero from the memset, among them the compression (none) and palette
// entry 0.
void writeBmpHead(std::uint8_t* head) {
    std::memset(head, 0, kBmpHeadBytes);
    head[0] = 'B';
    head[1] = 'M';
    byteorder::store_le32(head + 2, kPictureBytes);
    byteorder::store_le32(head + 10, kBmpHeadBytes);
    byteorder::store_le32(head + 14, 40);
    // One bit a pixel: 30 bytes a row make a width of 240.
    byteorder::store_le32(head + 18, kFrameRowBytes * 8);
    // A positive height tells readers that the rows run from the bottom up, the order MakePicture
    // writes them in.
    byteorder::store_le32(head + 22, kFrameRows);
    byteorder::store_le16(head + 26, 1);
    byteorder::store_le16(head + 28, 1);
    byteorder::store_le32(head + 34, kImageSizeField);
    // Palette: entry 0 black, entry 1 white.
    head[58] = 0xFF;
    head[59] = 0xFF;
    head[60] = 0xFF;
}

}  // namespace

void SetDisplayFrameSource(DisplayFrameSource source) { frameSource.store(source); }

// The file starts with the display's bottom row; a set pixel becomes
// palette entry 0, black; each row is padded to 32 bytes with 0xFF.
void MakePicture(const std::uint8_t* frame, std::uint8_t* picture) {
    writeBmpHead(picture);
    for (std::size_t fileRow = 0; fileRow < kFrameRows; ++fileRow) {
        // File row 0 takes display row 63, file row 63 takes display row 0.
        const std::uint8_t* displayRow = frame + (kFrameRows - 1 - fileRow) * kFrameRowBytes;
        std::uint8_t* out = picture + kBmpHeadBytes + fileRow * kFileRowBytes;
        // Inverted because a 1 bit selects white: display byte 0x81 becomes 0x7E, and a blank
        // display comes out all white.
        for (std::size_t i = 0; i < kFrameRowBytes; ++i) out[i] = static_cast<std::uint8_t>(~displayRow[i]);
        out[kFrameRowBytes] = 0xFF;
        out[kFrameRowBytes + 1] = 0xFF;
    }
}

// The header and the picture go out in one write.
int HttpdSendPicture(HttpConnection& connection, std::string_view path) {
    // Only the beginning is compared, so "/Test.bmp?1" gets the picture too. 0 means that nothing
    // was sent and the caller still has to answer; 1 is returned even when the write failed.
    if (!path.starts_with("/Test.bmp")) return 0;
    std::array<std::uint8_t, kFrameBytes> frame{};
    copyDisplayFrame(frame.data());
    std::array<std::uint8_t, kPictureHeaderBytes + kPictureBytes> answer{};
    std::memcpy(answer.data(), kPictureHeader.data(), kPictureHeaderBytes);
    MakePicture(frame.data(), answer.data() + kPictureHeaderBytes);
    connection.Send(answer.data(), answer.size());
    return 1;
}

void HttpdServe(HttpConnection& connection) {
    const HttpRequestHead& head = connection.Head();
    // Methods are compared with regard to case. Any other method gets no reply: after Drop each
    // Send fails, and the connection process then closes the connection.
    if (head.Method() != "GET") {
        connection.Drop();
        return;
    }
    const std::string_view path = head.Path();
    // Pages need the exact path; "/?x" ends at the not-found page.
    if (path == "/") {
        connection.Send(kSmallPage);
    } else if (path == "/big-picture") {
        connection.Send(kBigPage);
    } else if (HttpdSendPicture(connection, path) == 0) {
        connection.Send(kNotFoundPage);
    }
}

int httpd_printf(HttpConnection& connection, const char* format, ...) {
    char text[kPrintfBytes];
    va_list arguments;
    va_start(arguments, format);
    const int wanted = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (wanted < 0) return 0;
    std::size_t length = static_cast<std::size_t>(wanted);
    // vsnprintf returns the length the whole text would have had, without its terminator. A text
    // of 5000 characters is cut to the 4095 that fit, which are still sent; one of exactly 4096
    // loses its last character.
    if (length >= sizeof text) {
        length = sizeof text - 1;
        std::fprintf(stderr, "firmware: internal httpd_printf buffer overflow.\n");
    }
    connection.Send(text, length);
    return static_cast<int>(length);
}

void StartPictureServer() {
    // Static because the server process goes on using the settings by reference after this
    // function has returned.
    static const HttpServerSettings settings{"ose_httpd", "HttpdConnection", kPictureServerPort,
                                             {"display-picture server", "--picture-port", "--web-bind"}, HttpdServe};
    const ose::PROCESS server = ose::create_process(ose::ProcessType::prioritized, settings.listenerName,
                                                    [] { ServeHttpConnections(settings); }, kServerStack,
                                                    kServerPriority);
    ose::start(server);
}

}  // namespace links::web
