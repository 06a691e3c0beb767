#pragma once
// The registry's test-point reports as they reach the receiver object: the
// current receiver object's equipment operations, on its own behalf
// (no sender). Nothing is reported while there is no receiver object.

#include "modules/base/module_registry.h"

namespace modules {

class DeviceEquipmentReports final : public EquipmentReports {
public:
    void SetEquipmentValue(std::int16_t value, std::int32_t sender) override;
    void SetEquipmentFlag(std::int16_t value, std::int32_t sender) override;
    void SetEquipmentMask(std::int16_t mask, std::int32_t sender) override;
};

// The one the board's registry reports to.
EquipmentReports& TheDeviceEquipmentReports();

}  // namespace modules
