#include "modules/base/signal_module.h"

#include "modules/base/module_registry.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"
#include "platform/byteorder/byte_order.h"

namespace modules {
namespace {

constexpr std::uint8_t kChannelCode[8] = {0, 4, 1, 5, 2, 6, 3, 7};
constexpr std::uint8_t kStartConversion = 0x8E;
constexpr std::uint32_t kConversionUs = 50;

}  // namespace

// Ports 1 and 2 stay taken by the process that starts the modules.
void CModuleAdc::Start() {
    byteBusPort = static_cast<CCpldBusPort*>(registry->AcquirePort(1));
    hostPort = static_cast<CDspHostPort*>(registry->AcquirePort(2));
    if (reader == nullptr) return;
    if (reader->Open(busAddress) == 0) {
        LoadTestPoints();
        ReadCalibration();
    } else {
        reader = nullptr;
        fittedState = FittedState::withoutIdentification;
    }
}

// Two points (true value, reading): slope = (t1 - t2) / (r1 - r2) in 16.16,
// offset = t1 - r1 x slope. Equal readings give no slope: the calibration
// then keeps its values.
void CModuleAdc::ReadCalibration() {
    const std::uint8_t* record = nullptr;
    if (reader == nullptr || reader->FindRecord(kAdcCalibrationRecord, 0, &record) < 0 || RecordLength(record) < 16) {
        return;
    }
    const auto field = [record](int at) { return static_cast<std::int16_t>(byteorder::load_le16(record + at)); };
    const std::int32_t t1 = field(8), r1 = field(10), t2 = field(12), r2 = field(14);
    if (r1 == r2) return;
    slope = static_cast<std::int32_t>((static_cast<std::int64_t>(t1 - t2) * 65536) / (r1 - r2));
    offset = t1 - static_cast<std::int32_t>((static_cast<std::int64_t>(r1) * slope) >> 16);
}

std::int32_t CModuleAdc::Calibrated(std::int32_t reading) const {
    return offset + static_cast<std::int32_t>((static_cast<std::int64_t>(reading) * slope) >> 16);
}

std::uint16_t CModuleAdc::ReadAdcChannel(std::int32_t device, std::int32_t channel) {
    byteBusPort->SetClock(adcClock);
    byteBusPort->WriteByte(device, static_cast<std::uint8_t>(kStartConversion | (kChannelCode[channel & 7] << 4)));
    SpinFor(kConversionUs);
    std::uint8_t bytes[2] = {};
    byteBusPort->Read(device, bytes, 2);
    return byteorder::load_be16(bytes);
}

}  // namespace modules
