// The registry's test-point reports reach the current receiver object,
// which keeps them and tells every listener.

#include <gtest/gtest.h>

#include "modules/base/device_equipment_reports.h"
#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class DeviceEquipmentReportsTest : public DeviceTest {};

TEST_F(DeviceEquipmentReportsTest, ReportsReachTheReceiverObjectAndItsListeners) {
    runDevice([&] {
        modules::EquipmentReports& reports = modules::TheDeviceEquipmentReports();
        application.heard.clear();
        reports.SetEquipmentMask(5, 0);
        reports.SetEquipmentValue(3, 0);
        reports.SetEquipmentFlag(1, 0);
        EXPECT_EQ(device.GetEquipmentMask(), 5);
        EXPECT_EQ(device.GetEquipmentValue(), 3);
        EXPECT_EQ(device.GetEquipmentFlag(), 1);
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"SetEquipmentMask", {5}, nullptr},
                                                          {"SetEquipmentValue", {3}, nullptr},
                                                          {"SetEquipmentFlag", {1}, nullptr}}));
    });
    SetCurrentDevice(nullptr);
    modules::TheDeviceEquipmentReports().SetEquipmentMask(1, 0);  // no receiver object: nothing happens
}

}  // namespace
}  // namespace receiver::testing
