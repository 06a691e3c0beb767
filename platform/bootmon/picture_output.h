#pragma once
// The boot monitor's display on this host: a picture is written to a PBM
// or PNG file, or drawn in text on a terminal. The firmware's view of its
// panel shows its pictures the same ways.

#include <filesystem>
#include <string>

#include "platform/bootmon/service_vector.h"

namespace bootmon {

// A binary PBM image of 240 x 64 pixels; lit pixels are white. Throws
// std::runtime_error when the file cannot be written.
void write_pbm_file(const std::filesystem::path& path, const Picture& picture);

// A black and white PNG image of 240 x 64 pixels; lit pixels are white.
// Throws std::runtime_error when the file cannot be written.
void write_png_file(const std::filesystem::path& path, const Picture& picture);

// 16 lines of 120 braille characters (UTF-8), each standing for 2 x 4
// pixels; a dot marks a dark pixel.
std::string picture_as_text(const Picture& picture);

}  // namespace bootmon
