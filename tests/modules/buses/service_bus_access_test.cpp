// The service commands' direct reads and writes of a module's
// identification memory on bus port 0: writes need unlocked service access
// and stay inside the memory.

#include <array>

#include "modules/base/module_registry.h"
#include "modules/board/board_startup.h"
#include "modules/buses/i2c_bus.h"
#include "modules/buses/service_bus_access.h"
#include "board_fixture.h"
#include "platform/board/rack/id_image.h"
#include "receiver/device/device.h"

namespace modules::testing {
namespace {

// The fixture fits one 2048-byte memory to the simulated board, opens the bus driver and enters it
// in a registry; the test body then runs as a process of the simulated kernel. The test goes
// through the access states in order: no registry published, locked, unlocked and locked again.
// What the service calls return is compared with the memory's own content. The address word holds
// the memory type in its top digit and the bus address below it, so type 1 at 0x1C0 is 0x11C0.
constexpr std::uint32_t kType1At0x1C0 = 0x1000 | 0x1C0;

class ServiceBusAccessTest : public BoardTest {
protected:
    ServiceBusAccessTest() {
        publishShadow();
        SetUpCpm(i2c_);
        i2c_.Open();
        registry_.AddPort(&i2c_);
        // The image is 2048 bytes long, so the valid offsets run from 0 to 2047; the limit checks
        // in the test depend on this size.
        memory_ = &board_.fitMemory(0x1C0, 1, board::idimage::readImage("identity order 40410020", 2048));
    }
    // The global pointer may point at registry_, a member, so it is cleared here, before the
    // members are destroyed.
    ~ServiceBusAccessTest() override { ModuleRegistry = nullptr; }

    template <typename Body>
    void inProcess(Body body) {
        // The process captures `body` by reference. That holds because run() is called before this
        // function returns.
        const ose::PROCESS pid = ose::create_process(ose::ProcessType::prioritized, "service",
                                                     [&] {
                                                         body();
                                                         ose::host::request_exit(0);
                                                     },
                                                     4096, 4);
        ose::start(pid);
        kernel_.run();
    }

    CI2cBus i2c_;
    CModuleRegistry registry_;
    board::SerialMemory* memory_ = nullptr;
    receiver::CDevice device_;
};

TEST_F(ServiceBusAccessTest, WritesNeedUnlockedServiceAccessAndStayInsideTheMemory) {
    inProcess([&] {
        std::array<std::uint8_t, 4> bytes{0xDE, 0xAD, 0xBE, 0xEF};
        std::array<std::uint8_t, 4> read{};
        // The fixture fills registry_ but does not publish it, so the global pointer is still null
        // for this read.
        EXPECT_EQ(BusRead(device_, kType1At0x1C0, 100, 4, read.data()), kBusPortUnavailable) << "no registry";
        ModuleRegistry = &registry_;
        const std::array<std::uint8_t, 4> before{memory_->content()[100], memory_->content()[101],
                                                 memory_->content()[102], memory_->content()[103]};

        EXPECT_EQ(BusWrite(device_, kType1At0x1C0, 100, 4, bytes.data()), kServiceAccessLocked);
        EXPECT_EQ(BusRead(device_, kType1At0x1C0, 100, 4, read.data()), 0);
        EXPECT_EQ(read, before) << "a locked write touches nothing";

        device_.UnlockServiceAccess();
        EXPECT_EQ(BusWrite(device_, kType1At0x1C0, 100, 4, bytes.data()), 0);
        EXPECT_EQ(BusRead(device_, kType1At0x1C0, 100, 4, read.data()), 0);
        EXPECT_EQ(read, bytes);

        const std::uint8_t lastByte = memory_->content()[2047];
        // Offsets 2046 and 2047 exist, 2048 and 2049 do not. The write must be refused as a whole,
        // which the last byte shows below.
        EXPECT_NE(BusWrite(device_, kType1At0x1C0, 2046, 4, bytes.data()), 0) << "past the memory's end";
        EXPECT_NE(BusWrite(device_, 0x7000 | 0x1C0, 0, 4, bytes.data()), 0) << "no such memory type";
        EXPECT_NE(BusWrite(device_, kType1At0x1C0, -2, 4, bytes.data()), 0);
        EXPECT_EQ(memory_->content()[2047], lastByte) << "nothing written at the end either";

        device_.LockServiceAccess();
        EXPECT_EQ(BusWrite(device_, kType1At0x1C0, 100, 4, bytes.data()), kServiceAccessLocked);
    });
}

}  // namespace
}  // namespace modules::testing
