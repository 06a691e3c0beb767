#pragma once
// The boot monitor's service vector on this host: the byte services use a
// byte channel, pictures go to a PBM file or to the terminal (standard
// error, since standard output may be the byte channel), and keep-alive
// has nothing to keep alive.

#include <filesystem>
#include <optional>

#include "platform/bootmon/byte_channel.h"
#include "platform/bootmon/service_vector.h"

namespace bootmon {

// The channel must outlive the service vector. Without a picture file the
// pictures are drawn on standard error.
ServiceVector host_service_vector(ByteChannel& channel,
                                  std::optional<std::filesystem::path> picture_file);

}  // namespace bootmon
