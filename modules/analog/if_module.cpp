/*
 * Scales test-point readings from the monitor ADC and runs the fixed initialisation transfers,
 * with device numbers counted from the stored window base.
 */
#include "modules/analog/if_module.h"

namespace modules {
namespace {

constexpr std::uint32_t kAdcOffset = 8;
constexpr std::uint32_t kInitOffset = 9;
constexpr std::uint32_t kInitClockHz = 1'600'000;

}  // namespace

std::int32_t CIfModule::ReadTestPoint(std::int32_t channel) {
    // The reading sits in bits 15 to 4, so 0x1230 becomes 0x123 before calibration.
    return Calibrated(ReadAdcChannel(WindowDevice(kAdcOffset), channel) >> 4);
}

void CIfModule::SetWindowBase(std::uint32_t base) {
    // InitDevices addresses its device through windowBase, so the base must be stored first.
    windowBase = base;
    InitDevices();
}

std::int32_t CIfModule::InitDevices() {
    static constexpr std::uint8_t kFirst[] = {0x00, 0x09, 0xC7};
    static constexpr std::uint8_t kSecond[] = {0x20, 0x02};
    static constexpr std::uint8_t kThird[] = {0xFC, 0x19};
    byteBusPort->SetClock(kInitClockHz);
    byteBusPort->Write(WindowDevice(kInitOffset), kFirst, 3);
    byteBusPort->Write(WindowDevice(kInitOffset), kSecond, 2);
    byteBusPort->Write(WindowDevice(kInitOffset), kThird, 2);
    return 0;
}

}  // namespace modules
