// The module registry: lookups, the test-point rotation, the wiring of
// test points across modules, the equipment reports and the port locks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/base/module_registry.h"
#include "modules/small/front_panel_module.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace modules::testing {
namespace {

class SimpleModule final : public CModule {
public:
    explicit SimpleModule(std::initializer_list<std::int32_t> channels = {}) {
        for (std::int32_t channel : channels) {
            auto* point = new CTestPoint(this);
            point->channel = channel;
            const TestLimit limit = TestLimit::of(1, 0, 10);
            point->AddLimit(limit.bytes);
            AddTestPoint(point);
        }
    }
    std::int32_t ReadTestPoint(std::int32_t channel) override {
        ++reads;
        // The channel indexes the array directly, so channels must stay within 0 to 21.
        return values[channel];
    }
    void Start() override {}
    receiver::StatusRecord GetStatus() override { return {}; }

    std::int32_t values[22] = {};
    int reads = 0;
};

// Writes reports to one list as text, so a test sees their order across the three kinds as well as
// their values.
class RecordedDevice final : public EquipmentReports {
public:
    void SetEquipmentValue(std::int16_t value, std::int32_t) override { calls.push_back("value " + std::to_string(value)); }
    void SetEquipmentFlag(std::int16_t value, std::int32_t) override { calls.push_back("flag " + std::to_string(value)); }
    void SetEquipmentMask(std::int16_t mask, std::int32_t) override { calls.push_back("mask " + std::to_string(mask)); }
    std::vector<std::string> calls;
};

class ModuleRegistryTest : public ose::testing::KernelTest {
protected:
    // The back pointer is set as well as the list entry. Tests use this instead of Add where a
    // check has to get from the test point through its module to the registry.
    void enter(CModule& module, std::uint32_t type) {
        module.registry = &registry;
        registry.Add(&module, type);
    }

    CModuleRegistry registry;
};

TEST_F(ModuleRegistryTest, LookupsAnswerTheFirstEntryOrNothing) {
    SimpleModule a, b;
    registry.Add(&a, 8);
    registry.Add(&b, 8);
    EXPECT_EQ(registry.FindByType(8), &a);
    EXPECT_EQ(registry.FindByType(9), nullptr);
    // Two modules may share a type: FindByType stops at the first, while TypeOf goes by the
    // module's address and also finds the second.
    EXPECT_EQ(registry.TypeOf(&b), 8);
    SimpleModule other;
    EXPECT_EQ(registry.TypeOf(&other), -1);
}

// Fault mended: a full list takes no further module.
TEST_F(ModuleRegistryTest, TheListTakesTwentyModules) {
    // The vector is built at full size, because the registry keeps the addresses and growing it
    // would move the modules.
    std::vector<SimpleModule> modules(21);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_TRUE(registry.Add(&modules[i], 2));
    EXPECT_FALSE(registry.Add(&modules[20], 2));
    EXPECT_EQ(registry.count(), 20);
}

TEST_F(ModuleRegistryTest, ChecksRotateThroughEachModulesTestPoints) {
    SimpleModule first({0, 1}), empty, third({0, 1, 2});
    registry.Add(&first, 8);
    registry.Add(&empty, 9);
    registry.Add(&third, 2);
    std::vector<int> reads;
    for (int call = 0; call < 7; ++call) {
        registry.CheckNextTestPoint(0x800);
        // Both read counts in one number: the first module's in the hundreds, the third's in the
        // units.
        reads.push_back(first.reads * 100 + third.reads);
    }
    // One call checks at most one point. The first module takes two calls, the empty one uses up
    // the third without a read, the third module takes three, and the seventh call is back at the
    // first.
    EXPECT_EQ(reads, (std::vector<int>{100, 200, 200, 201, 202, 203, 303}));
}

TEST_F(ModuleRegistryTest, TestPointsByRunningIndex) {
    SimpleModule first({0, 1, 2}), second({0, 1});
    registry.Add(&first, 8);
    registry.Add(&second, 9);
    // The index runs on across modules in list order: 0 to 2 are the first module's points, 3 and
    // 4 the second's. Index 5 is past the end and gives null.
    EXPECT_EQ(registry.TestPointByIndex(4), second.TestPointOnChannel(1));
    EXPECT_EQ(registry.TestPointByIndex(5), nullptr);
    EXPECT_EQ(registry.FindTestPoint(9, 0), second.TestPointOnChannel(0));
    EXPECT_EQ(registry.FindTestPoint(6, 0), nullptr);
}

TEST_F(ModuleRegistryTest, WiringWithoutADcConverterOrIfPanoramaAndOnlyOnce) {
    SimpleModule frontend1({2, 3, 7}), frontend2({2, 5, 6, 7}), ifSection({0, 1, 3});
    registry.Add(&frontend1, 8);
    registry.Add(&frontend2, 9);
    registry.Add(&ifSection, 2);
    registry.LinkTestPoints();
    registry.LinkTestPoints();  // fault mended: nothing is added twice
    EXPECT_EQ(registry.keyCount(), 8);
    // These counts are what a single call yields; linking again must leave them as they are.
    EXPECT_EQ(frontend2.TestPointOnChannel(7)->dependentCount, 2);
    EXPECT_EQ(frontend2.TestPointOnChannel(6)->dependentCount, 1);
    EXPECT_EQ(frontend1.TestPointOnChannel(2)->dependentCount, 0);
    EXPECT_EQ(registry.referenceTestPoint(), frontend1.TestPointOnChannel(7));
}

TEST_F(ModuleRegistryTest, DcConverterStatesGoOutAsTheEquipmentValueOthersAsTheMask) {
    SimpleModule dc({0, 1, 2, 3, 4, 5}), frontend1({2, 3, 7}), frontend2({5}), ifSection({0});
    enter(dc, 0x0C);
    enter(frontend1, 8);
    enter(frontend2, 9);
    enter(ifSection, 2);
    RecordedDevice device;
    registry.SetDevice(&device);
    registry.LinkTestPoints();
    EXPECT_EQ(frontend1.TestPointOnChannel(3)->dependentCount, 5);
    // 99 lies above the upper limit of 10. The -1 further down fails at the other end, below 0.
    dc.values[0] = 99;
    dc.TestPointOnChannel(0)->Check(0);
    dc.values[2] = 99;
    dc.TestPointOnChannel(2)->Check(0);
    frontend1.values[7] = 99;
    frontend1.TestPointOnChannel(7)->Check(0);
    frontend1.values[2] = -1;
    frontend1.TestPointOnChannel(2)->Check(0);
    // Channel 0 failing gives 1. Channel 2 adds 4 while channel 0 still fails, so the value
    // reported is the running state, 5, not the latest change. The whole list is compared, so a
    // surplus report or another order fails too.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"value 1", "value 5", "mask 0", "flag 1", "mask 2"}));
}

TEST_F(ModuleRegistryTest, TheFaultIndicatorFollowsTheFailingTestPoints) {
    CLedBoard panel;
    SimpleModule module({0, 1});
    enter(module, 8);
    enter(panel, 4);
    panel.lastResult = 0x20000;  // no LED port: only the state is followed
    // Both values are bad before either check, but a point's state changes only when it is
    // checked.
    module.values[0] = 99;
    module.values[1] = 99;
    module.TestPointOnChannel(0)->Check(0);
    module.TestPointOnChannel(1)->Check(0);
    // The LED bit is inverted: 0 means lit. It returns to 1 only when the last failing point
    // passes, so one recovery of two must leave it at 0.
    EXPECT_EQ(panel.ledState & 0x08, 0) << "lit";
    module.values[0] = 5;
    module.TestPointOnChannel(0)->Check(0);
    EXPECT_EQ(panel.ledState & 0x08, 0) << "still one failing";
    module.values[1] = 5;
    module.TestPointOnChannel(1)->Check(0);
    EXPECT_EQ(panel.ledState & 0x08, 0x08) << "out";
}

// Does nothing but carry the id by which AcquirePort finds it; the transfers report 0 without
// touching their buffers.
class NamedPort final : public CBusPort {
public:
    explicit NamedPort(std::uint8_t id) : CBusPort(id) {}
    std::uint32_t Read(std::int32_t, std::uint8_t*, std::int32_t) override { return 0; }
    std::uint32_t Write(std::int32_t, const std::uint8_t*, std::int32_t) override { return 0; }
    std::uint32_t WriteRead(std::int32_t, const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t) override {
        return 0;
    }
    std::uint32_t Open() override { return 0; }
    std::uint32_t Close() override { return 0; }
    std::uint32_t ReadByte(std::int32_t, std::uint8_t*) override { return 0; }
    std::uint32_t WriteByte(std::int32_t, std::uint8_t) override { return 0; }
};

TEST_F(ModuleRegistryTest, APortLockIsReentrantForItsOwnerAndBlocksOthers) {
    NamedPort port(0);
    registry.AddPort(&port);
    // The owner holds the port from the start, releases it once after 10 and again after 20. The
    // other process asks at 5 and must wait through the first release, since two acquisitions need
    // two releases.
    spawn("owner", 5, [&] {
        EXPECT_EQ(registry.AcquirePort(0), &port);
        EXPECT_EQ(registry.AcquirePort(0), &port);
        note("owner holds twice");
        ose::delay(10);
        registry.ReleasePort(&port);
        note("owner released once");
        ose::delay(10);
        registry.ReleasePort(&port);
        note("owner released twice");
    });
    // The owner's lower number is the higher priority in OSE, so after its second release it still
    // notes the event before the waiting process goes on.
    spawn("other", 6, [&] {
        ose::delay(5);
        note("other asks");
        registry.AcquirePort(0);
        note("other holds");
        registry.ReleasePort(&port);
        NamedPort stranger(1);
        registry.ReleasePort(&stranger);  // not registered: ignored
        ose::host::request_exit(0);
    });
    run();
    EXPECT_EQ(events, (std::vector<std::string>{"owner holds twice", "other asks", "owner released once",
                                                "owner released twice", "other holds"}));
    // 0 stands for no owner: the lock is free again once both processes have given back what they
    // took.
    EXPECT_EQ(registry.portOwner(0), 0u);
}

}  // namespace
}  // namespace modules::testing
