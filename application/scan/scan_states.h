#pragma once
// The scan status, the operating modes and the measurement modes as the
// receiver object keeps them (CDeviceBase::GetScanStatus,
// GetOperatingMode, GetMeasureMode).

#include <cstdint>

namespace application {

namespace ScanStatus {
inline constexpr std::int16_t idle = 0;
inline constexpr std::int16_t builtInTest = 1;
inline constexpr std::int16_t running = 2;
inline constexpr std::int16_t holding = 3;
}  // namespace ScanStatus

namespace OperatingMode {
inline constexpr std::int16_t cw = 0;
inline constexpr std::int16_t mscan = 1;
inline constexpr std::int16_t sweep = 2;
inline constexpr std::int16_t dscan = 3;
inline constexpr std::int16_t fastLevelCw = 4;
inline constexpr std::int16_t list = 5;
}  // namespace OperatingMode

// PAR_MEASURE_MODE: how a CW measurement is made.
namespace MeasureMode {
inline constexpr std::int16_t continuous = 0;
inline constexpr std::int16_t periodic = 1;
}  // namespace MeasureMode

}  // namespace application
