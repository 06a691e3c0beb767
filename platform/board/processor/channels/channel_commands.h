#pragma once
// The commands a driver gives a serial channel through the communication
// processor's command register, and the flag the channel clears once it has
// taken one; every channel model answers the same codes.

#include <cstdint>

namespace board::channel_command {

constexpr std::uint32_t kBusy = 0x0001;
constexpr std::uint32_t kInitRxAndTx = 0;
constexpr std::uint32_t kStopTransmit = 4;
constexpr std::uint32_t kRestartTransmit = 6;
constexpr std::uint32_t kCloseRxBd = 7;

}  // namespace board::channel_command
