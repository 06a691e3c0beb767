/*
 * Passes the registry's equipment reports on to the current receiver object, which is looked up
 * again for each report, so one that appears later is reached without registration. The sender
 * argument is ignored and a null sender passed instead.
 */
#include "modules/base/device_equipment_reports.h"

#include "receiver/device/device.h"

namespace modules {

// The registry reports with sender 0: the receiver object's own change,
// heard by every listener.
void DeviceEquipmentReports::SetEquipmentValue(std::int16_t value, std::int32_t) {
    if (receiver::CDevice* device = receiver::CurrentDevice(); device != nullptr) {
        device->SetEquipmentValue(value, nullptr);
    }
}

void DeviceEquipmentReports::SetEquipmentFlag(std::int16_t value, std::int32_t) {
    if (receiver::CDevice* device = receiver::CurrentDevice(); device != nullptr) {
        device->SetEquipmentFlag(value, nullptr);
    }
}

void DeviceEquipmentReports::SetEquipmentMask(std::int16_t mask, std::int32_t) {
    if (receiver::CDevice* device = receiver::CurrentDevice(); device != nullptr) {
        device->SetEquipmentMask(mask, nullptr);
    }
}

EquipmentReports& TheDeviceEquipmentReports() {
    // Built on the first call and shared by all callers, who must not delete it.
    static DeviceEquipmentReports reports;
    return reports;
}

}  // namespace modules
