#pragma once
// A simulated board in fast virtual time with the drivers attached to it:
// the programmable logic's shadow record published for the ports and the
// drivers, every port's open flag clear.

#include <gtest/gtest.h>

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/buses/bit_serial_port.h"
#include "modules/buses/cpld_bus_port.h"
#include "modules/buses/cpm_i2c.h"
#include "modules/buses/dsp_host_port.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/rack/rack_description.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"

namespace modules::testing {

class BoardTest : public ::testing::Test {
protected:
    explicit BoardTest(const board::RackDescription& rack = {}) : board_(rack) {
        AttachBoard(board_.bus(), board_.core());
        PortCpldShadow = &shadow_;
        DriverCpldShadow = &shadow_;
        CpldControlShadow = 0;
        CpldIrqEnableShadow = 0;
        for (CpldIrqHandler& entry : CpldIrqHandlers) entry = {};
        I2cOpenFlag = 0;
        ByteBusOpenFlag = 0;
        HostPortOpenFlag = 0;
        BitSerialOpenFlag = 0;
        HostPortCallback = nullptr;
        HostPortInterruptEnable = 0;
        SetTimeBaseScale(kTimeBaseFrequencyHz);
    }

    // Port constructors clear the ports' pointer to the shadow record, as
    // at image start; tests publish it again once their ports exist.
    void publishShadow() {
        PortCpldShadow = &shadow_;
        DriverCpldShadow = &shadow_;
    }

    // Microseconds of virtual time that `action` took.
    template <typename Action>
    std::uint64_t elapsedUs(Action action) {
        const std::uint64_t start = ose::host::now_us();
        action();
        return ose::host::now_us() - start;
    }

    ose::host::Kernel kernel_{{.clock = ose::host::ClockMode::fast}};
    board::SimulatedBoard board_;
    CpldShadow shadow_{};
};

}  // namespace modules::testing
