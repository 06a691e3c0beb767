#include <gtest/gtest.h>

#include "data/screens/field_definitions.h"
#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "screens/fields/field.h"
#include "screens/screen_modules.h"
#include "tests/kernel/framework_fixture.h"

namespace screens {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;

class FieldInstallTest : public kernel::testing::FrameworkTest {
protected:
    void TearDown() override { field_useDefinitions(romdata::kFieldDefinitions); }

    static Result installWith(const FieldDefinitionTable& table) {
        field_useDefinitions(table);
        EXPECT_EQ(field_init(kWholeModule, kNoArgument), 0);
        return field_install(kWholeModule, kNoArgument);
    }
};

TEST_F(FieldInstallTest, InstallsEveryStoredFieldOnceAndRefusesASecondInstall) {
    ASSERT_EQ(installWith(romdata::kFieldDefinitions), 0);
    for (Instance field = 0; field < static_cast<Instance>(kFields); ++field) {
        ASSERT_TRUE(field_isInstalled(field)) << field;
    }
    EXPECT_EQ(field_install(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(field_install(7, kNoArgument), FieldCode::alreadyInstalled);
    EXPECT_EQ(field_install(kernel::kCurrentInstance, kNoArgument), FieldCode::alreadyInstalled);
    EXPECT_EQ(field_install(509, kNoArgument), FieldCode::instanceRange);
    EXPECT_EQ(field_install(kWholeModule, 0), FieldCode::argumentGiven);
    EXPECT_EQ(field_init(5, kNoArgument), FieldCode::initInstance);
}

TEST_F(FieldInstallTest, InstanceMinusOneWithoutCurrentFieldIsRefused) {
    ASSERT_EQ(installWith(romdata::kFieldDefinitions), 0);
    EXPECT_EQ(field_install(kernel::kCurrentInstance, kNoArgument), FieldCode::noCurrentDefinition);
}

struct BrokenDefinition {
    const char* what;
    void (*breakIt)(FieldDefinition&);
    Result code;
};

TEST_F(FieldInstallTest, ABrokenDefinitionStopsInstallAndStaysUninstalled) {
    const BrokenDefinition cases[] = {
        {"watched value without parameter", [](FieldDefinition& d) { d.flags = 1; }, FieldCode::valueParameters},
        {"select parameter without kind", [](FieldDefinition& d) { d.selectParameter = 3; }, FieldCode::selectParameterKind},
        {"zero width", [](FieldDefinition& d) { d.width = 0; }, FieldCode::width},
        {"label without text", [](FieldDefinition& d) { d.valueFlag = 0; d.textBase = -1; }, FieldCode::labelText},
        {"style beyond the table", [](FieldDefinition& d) { d.styles[4] = 63; }, FieldCode::styleNumber},
        {"unknown scroll record", [](FieldDefinition& d) { d.scrollRecord = 1; }, FieldCode::scrollRecord},
    };
    for (const BrokenDefinition& c : cases) {
        static FieldDefinitionTable table;
        table = romdata::kFieldDefinitions;
        c.breakIt(table[100]);
        EXPECT_EQ(installWith(table), c.code) << c.what;
        EXPECT_TRUE(field_isInstalled(99)) << c.what;
        EXPECT_FALSE(field_isInstalled(100)) << c.what;
        EXPECT_FALSE(field_isInstalled(101)) << c.what;
    }
}

TEST_F(FieldInstallTest, AFieldWithoutSelectParameterShowsStyle0InItsDefaultView) {
    static FieldDefinitionTable table;
    table = romdata::kFieldDefinitions;
    table[3].flags = 1;
    table[3].primaryParameter = 7;
    table[3].defaultNumericView = 4;
    ASSERT_EQ(installWith(table), 0);
    EXPECT_EQ(field_currentStyle(3), 0);
    EXPECT_EQ(field_numericView(3), 4);
    EXPECT_EQ(field_cachedValue(3), 0);
}

// The blink timer runs on the Agency's ticks in the dispatcher loop.
class FieldBlinkTest : public kernel::testing::FrameworkTest {
protected:
    FieldBlinkTest() : FrameworkTest(true) {}
    void SetUp() override {
        FrameworkTest::SetUp();
        registerScreenModules();
        phases.clear();
    }

    static Result notePhase(Instance, Argument) {
        phases.push_back(field_blinkPhase());
        return kernel::kDone;
    }
    static Result stop(Instance, Argument) { return kernel::dispatcher_exitLoop(kWholeModule, kNoArgument); }

    static void after(std::uint16_t ticks, kernel::Method call) {
        kernel::AgencyTimerRequest timer{ticks, kernel::TimerKind::singleCall, call, kWholeModule, kNoArgument};
        ASSERT_EQ(kernel::agency_setTime(kernel::kTimerList, kernel::argumentOf(&timer)), 0);
    }

    static inline std::vector<std::uint8_t> phases;
};

TEST_F(FieldBlinkTest, TheToggleArrivesThroughQueue0Every40Ticks) {
    Result registered = -1;
    runLoop([&] {
        ASSERT_EQ(field_init(kWholeModule, kNoArgument), 0);
        registered = field_registerAgency(kWholeModule, kNoArgument);
        for (const int tick : {39, 41, 79, 81}) after(static_cast<std::uint16_t>(tick), notePhase);
        after(85, stop);
    });
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(phases, (std::vector<std::uint8_t>{0, 1, 1, 0})) << "toggled at ticks 40 and 80";
    EXPECT_TRUE(systemErrors.empty());
}

TEST_F(FieldBlinkTest, ModuleWideMethodsRefuseAFieldAndToggleRefusesAnArgument) {
    ASSERT_EQ(field_init(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(field_registerAgency(4, kNoArgument), FieldCode::initInstance);
    EXPECT_EQ(field_toggle(kWholeModule, 0), FieldCode::argumentGiven);
    EXPECT_EQ(field_toggle(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(field_blinkPhase(), 1);
}

}  // namespace
}  // namespace screens
