#pragma once
// The scan status and the operating modes as the receiver object keeps
// them (CDeviceBase::GetScanStatus, GetOperatingMode).

#include <cstdint>

namespace application {

namespace ScanStatus {
inline constexpr std::int16_t idle = 0;
inline constexpr std::int16_t builtInTest = 1;
inline constexpr std::int16_t running = 2;
inline constexpr std::int16_t holding = 3;
}  // namespace ScanStatus

namespace OperatingMode {
inline constexpr std::int32_t cw = 0;
inline constexpr std::int32_t mscan = 1;
inline constexpr std::int32_t sweep = 2;
inline constexpr std::int32_t dscan = 3;
inline constexpr std::int32_t fastLevelCw = 4;
inline constexpr std::int32_t list = 5;
}  // namespace OperatingMode

}  // namespace application
