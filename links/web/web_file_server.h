#pragma once
// The web file server on port 80: serves the files of both volumes of the
// file store by name (the RAM volume first), with a MIME type chosen by
// the name's extension; "/" serves index.html, "dir.cgi" lists both
// volumes and "del.cgi?N" deletes entry N of the RAM volume (18457 all of
// them). Requests for a name a CGI handler registered go to that handler.
//
// Deleting takes a POST request: a GET, which any web page can make a
// visitor's browser send (an image, a link), is answered with 405 and
// deletes nothing, and a POST that a browser sends on another site's
// behalf (its Origin is not this server) is answered with 403. curl and
// the receiver's own pages send the POST.
//
// A file of the RAM volume is read whole while the volume is held and
// sent afterwards: a slow client never holds the volume, and a change of
// the volume during the send cannot cut or mix the file.

#include <cstdint>
#include <string_view>

#include "links/web/http_connections.h"

namespace links::web {

inline constexpr std::uint16_t kWebFileServerPort = 80;

// Creates and starts the static process ose_websi.
void StartWebFileServer();

// Answers one request whose head is complete.
void WebsiServe(HttpConnection& connection);

// The status line and header: "HTTP/1.0 200 OK", and for 200 the MIME
// type the name's extension gives and the body's length; 404 and 503
// carry neither.
void WebsiSendHeader(HttpConnection& connection, int status, std::string_view name, std::uint32_t length);
// The MIME type of a name: by the text behind its last "." (the whole
// name without one); "text/html" for an extension the table lacks,
// "text/plain" for no name.
std::string_view WebsiMimeType(std::string_view name);

}  // namespace links::web
