#pragma once
// The debug console the firmware opens when the program is given a debug
// host: a CTestIO named "RECEIVER" that greets the host and serves the
// lines typed there. "dump" sends the non-volatile memory as it stands to
// the dump channel; any other line is answered with the commands there
// are. The operator's lines also go to the host's text channel.

#include <cstdint>
#include <span>

namespace programs {

// Creates the process that opens the console once the kernel runs.
void StartDebugConsole(std::span<const std::uint8_t> nonvolatileMemory);

}  // namespace programs
