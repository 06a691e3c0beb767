#pragma once
// The display-picture server on port 81: lets a browser watch the front
// panel's display. "/" and "/big-picture" are two fixed pages that reload
// every 3 seconds and show "/Test.bmp", the display as it is at the moment
// of the request: a one-bit BMP of 240 by 64 pixels, a set pixel black.
// Any other path gets the not-found page; only GET is answered.
//
// The picture is taken from one copy of the display frame, made in one
// piece by the frame's owner, so that it never mixes two frames while the
// display driver writes. The server reads the frame through the source
// set here; the display's layer sets it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "links/web/http_connections.h"

namespace links::web {

inline constexpr std::uint16_t kPictureServerPort = 81;
inline constexpr std::size_t kFrameRowBytes = 30;
inline constexpr std::size_t kFrameRows = 64;
inline constexpr std::size_t kFrameBytes = kFrameRowBytes * kFrameRows;
// The picture after its own header: the BMP's headers and 64 rows of 32
// bytes.
inline constexpr std::size_t kPictureBytes = 2110;
inline constexpr std::size_t kPictureHeaderBytes = 137;

// Copies the whole display frame (64 rows of 30 bytes, row 0 the top,
// the leftmost pixel in the most significant bit) into `frame`.
using DisplayFrameSource = void (*)(std::uint8_t* frame);
void SetDisplayFrameSource(DisplayFrameSource source);

// Creates and starts the static process ose_httpd.
void StartPictureServer();

// Answers one request whose head is complete.
void HttpdServe(HttpConnection& connection);
// Sends the header and the picture when the path begins with "/Test.bmp";
// answers 1 then, else 0 with nothing sent.
int HttpdSendPicture(HttpConnection& connection, std::string_view path);
// The 2110 bytes of the picture of a frame.
void MakePicture(const std::uint8_t* frame, std::uint8_t* picture);
// Formats a text of up to 4096 bytes and writes it; a longer one is cut
// there and reported. Answers the length written.
int httpd_printf(HttpConnection& connection, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace links::web
