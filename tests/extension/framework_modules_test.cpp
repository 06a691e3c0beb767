// The module registry once the firmware has entered the modules of the
// layers above the kernel: every registered module answers up to its
// highest method and no further, the Nonvolatile driver is the only driver
// in the registry, and the display driver is reached through System's
// driver list instead.

#include <gtest/gtest.h>

#include <cstdint>

#include "extension/framework_modules.h"
#include "graphics/display/display_driver.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/startup/system_module.h"

namespace extension {
namespace {

using namespace kernel;

struct RegisteredModule {
    std::uint8_t number;
    std::uint8_t highestMethod;
    bool upperLayer;  // entered by the firmware, not one of the kernel's own
};

constexpr RegisteredModule kRegisteredModules[] = {
    {0, 10, false},  {1, 60, true},   {2, 20, false},  {3, 22, false},  {4, 10, false},  {5, 18, false},
    {7, 17, false},  {8, 11, true},   {9, 7, true},    {10, 10, true},  {11, 16, true},  {12, 17, true},
    {13, 33, true},  {14, 36, true},  {15, 22, true},  {16, 16, true},  {17, 22, true},  {19, 34, true},
    {21, 14, true},  {23, 19, true},  {25, 17, true},  {27, 17, false}, {29, 39, true},  {31, 11, true},
    {33, 11, true},  {34, 28, false}, {37, 18, true},  {41, 13, true},  {53, 8, true},   {60, 8, true},
    {66, 25, true},  {76, 15, true},  {129, 69, true},
};

class FrameworkModulesTest : public ::testing::Test {
protected:
    void SetUp() override { registerFrameworkModules(); }

    void TearDown() override {
        for (const RegisteredModule& module : kRegisteredModules) {
            if (module.upperLayer) registerModule(module.number, nullptr);
        }
        registerDriver(kNonvolatileDriver, nullptr);
        system_useDisplayDriver(nullptr);
    }

    static Result check(CallIdentifier call) { return translator_checkCallId(argumentOf(&call)); }
};

TEST_F(FrameworkModulesTest, EveryRegisteredModuleAnswersUpToItsHighestMethod) {
    for (const RegisteredModule& module : kRegisteredModules) {
        SCOPED_TRACE(int{module.number});
        EXPECT_EQ(check({module.number, module.highestMethod}), kDone);
        EXPECT_EQ(check({module.number, static_cast<std::uint8_t>(module.highestMethod + 1)}),
                  TranslatorCode::badMethodNumber);
    }
}

TEST_F(FrameworkModulesTest, OnlyTheNonvolatileDriverIsInTheRegistry) {
    EXPECT_EQ(resolveCall({kNonvolatileDriver, 13}).slot, nonvolatileDriverTable[13]);
    for (std::uint8_t driver = 100; driver <= 116; ++driver) {
        if (driver == kNonvolatileDriver) continue;
        SCOPED_TRACE(int{driver});
        EXPECT_EQ(resolveCall({driver, 0}).slot, translator_error) << "the NullDriver";
    }
    EXPECT_EQ(system_displayDriver(), &graphics::displayDriverTable);
}

}  // namespace
}  // namespace extension
