#pragma once
// The built-in file volume: the web pages, the placeholder of the service
// tool's archive and the default antenna-factor files, laid out as a file
// volume image. The build makes it from the readable sources in this
// folder (volume.manifest lists them) with tools/vfsimage.

#include <cstdint>
#include <span>

namespace romdata {

std::span<const std::uint8_t> BuiltInVolumeImage();

}  // namespace romdata
