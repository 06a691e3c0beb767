#pragma once
// The simulated board with the four ports open and registered, as after
// InitBoardHardware, and the internal timer service published: a module's
// code runs in a process (so that the port locks and the timers work), its
// long waits sleep on the timer service, and its identification memory is
// read through the board's I2C port.

#include <gtest/gtest.h>

#include <string>

#include "board_fixture.h"
#include "modules/base/module_registry.h"
#include "modules/buses/i2c_access.h"
#include "modules/buses/i2c_bus.h"
#include "modules/identification/id_memory.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/runtime/timer_service.h"

namespace modules::testing {

class ModuleTest : public BoardTest {
protected:
    explicit ModuleTest(const board::RackDescription& rack = {}) : BoardTest(rack) {
        publishShadow();
        SetUpCpm(i2c_);
        i2c_.Open();
        byteBus_.Open();
        hostPort_.Open();
        bitSerial_.Open();
        for (CBusPort* port : std::initializer_list<CBusPort*>{&i2c_, &byteBus_, &hostPort_, &bitSerial_}) {
            registry_.AddPort(port);
        }
        CpldInitInterrupts(shadow_);
        receiver::PublishTimerDriver(&timers_);
    }
    ~ModuleTest() override { receiver::PublishTimerDriver(nullptr); }

    // Runs `body` in a process of priority 4, with the timer service
    // running.
    template <typename Body>
    void inProcess(Body body) {
        const ose::PROCESS pid = ose::create_process(ose::ProcessType::prioritized, "starter",
                                                     [&] {
                                                         if (!timerServer_) timers_.InitTimeServer();
                                                         timerServer_ = true;
                                                         body();
                                                         ose::host::request_exit(0);
                                                     },
                                                     8192, 4);
        ose::start(pid);
        const ose::host::RunResult result = kernel_.run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report;
    }

    // The factory's steps: the module takes the registry, its name, address
    // and reader, with an identity of the variant.
    void give(CModule& module, const char* name, std::int32_t address, CIdMemory* reader = nullptr,
              std::uint32_t variant = 0) {
        ModuleIdentity identity = ModuleIdentity::madeUp(1, variant);
        module.TakeFromFactory(&registry_, reader, address, identity, name);
    }

    CI2cBus i2c_;
    CCpldBusPort byteBus_;
    CDspHostPort hostPort_;
    CBitSerialPort bitSerial_;
    CI2cAccess access_{&i2c_};
    CIdMemory reader_{&access_};
    CModuleRegistry registry_;
    receiver::TimerDriver timers_{board_.bus()};
    bool timerServer_ = false;
};

}  // namespace modules::testing
