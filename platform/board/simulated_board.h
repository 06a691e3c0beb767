#pragma once
// The controller board with its rack, as the firmware's drivers meet it:
// one bus with the board logic (0x10000000) and the processor's internal
// registers (0xF0000000), the processor core's own registers, and behind
// them the models of every device the drivers reach: the I2C controller
// and the four module buses with the rack's identification memories, the
// LED port and the DC converter's controller, the byte bus with the analog
// modules' devices, the host registers, the clock chip on the bit-serial port, the trigger timers, and
// the RISC timer table with the communication processor's interrupt
// controller, the external interrupts' pending register with the power-fail
// detector, the LCD controller with its panel, the signal processors behind their host-register windows
// with the signal scene they measure, and the communication processor's
// signal-processing functions, its two serial channels (SCC1 and SCC2 in
// UART mode) and its console channel (SMC1).

#include <memory>
#include <vector>

#include "platform/board/analog/analog_module_devices.h"
#include "platform/board/bus/address_map.h"
#include "platform/board/bus/recording_register_space.h"
#include "platform/board/dsp/signal_path.h"
#include "platform/board/dsp/signal_processor.h"
#include "platform/board/i2c/dc_converter_controller.h"
#include "platform/board/i2c/led_port.h"
#include "platform/board/i2c/module_i2c_buses.h"
#include "platform/board/i2c/serial_memory.h"
#include "platform/board/logic/board_logic.h"
#include "platform/board/logic/byte_bus.h"
#include "platform/board/logic/clock_chip.h"
#include "platform/board/processor/channels/scc_ethernet_channel.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/board/processor/channels/smc_uart_channel.h"
#include "platform/board/processor/cpm/cpm_dsp_functions.h"
#include "platform/board/processor/cpm/cpm_i2c_controller.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/cpm/cpm_timers.h"
#include "platform/board/processor/cpm/risc_timer_table.h"
#include "platform/board/processor/internal_register_block.h"
#include "platform/board/processor/lcd_controller.h"
#include "platform/board/processor/processor_core.h"
#include "platform/board/processor/siu_interrupts.h"
#include "platform/board/rack/rack_description.h"

namespace board {

class SimulatedBoard {
public:
    explicit SimulatedBoard(const RackDescription& rack = {}, SignalScene scene = {});
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    RegisterSpace& bus() { return bus_; }
    // The RAM page with the processor's exception vectors (0 to 0x3FFF).
    RecordingRegisterSpace& vectorPage() { return vectorPage_; }
    ProcessorCore& core() { return core_; }
    InternalRegisterBlock& internalRegisters() { return internal_; }
    BoardLogic& logic() { return logic_; }
    ByteBus& byteBus() { return byteBus_; }
    ModuleI2cBuses& moduleBuses() { return moduleBuses_; }
    CpmI2cController& i2cController() { return i2c_; }
    ClockChip& clockChip() { return clockChip_; }
    CpmTimers& triggerTimers() { return timers_; }
    CpmDspFunctions& cpmDsp() { return cpmDsp_; }
    // SCC1 or SCC2 in UART mode, each with its line on a pseudo-terminal.
    SccUartChannel& sccUart(int number) { return number == 1 ? scc1_ : scc2_; }
    // SMC1 in UART mode: the console line, cabled to the front-panel
    // controller (FrontPanelPort).
    SmcUartChannel& smcUart() { return smc1_; }
    // SCC1 as the Ethernet controller (when the Ethernet driver sets its mode).
    SccEthernetChannel& ethernet() { return ethernet_; }
    const LcdController& lcdController() const { return lcd_; }
    // The interrupt pending register, with the power-fail detector on IRQ0.
    SiuInterrupts& siuInterrupts() { return siuInterrupts_; }
    LedPort* ledPort() { return ledPort_.get(); }
    DcConverterController* dcConverter() { return dcConverter_.get(); }
    // The devices of an analog module on the byte bus, or none.
    AnalogModuleDevices* analogModule(AnalogModuleKind kind);
    // The identification memory at bus << 8 | address byte, or none.
    SerialMemory* memoryAt(int address);
    // Fits one more memory (tests build racks piece by piece this way).
    SerialMemory& fitMemory(int address, int type, std::vector<std::uint8_t> content = {});
    SignalPath& signalPath() { return signalPath_; }
    // FRONTEND 1's synthesizer follows `plan` with oscillators of those
    // tuning curves: each frequency it locks at tunes the signal path.
    void followSynthesizer(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves);
    // The signal processor whose host registers start at `window`, or none.
    SignalProcessor* processorAt(int window);
    SignalProcessor& fitProcessor(int window);

private:
    // The preselector's test generator in the signal path, switched by
    // the preselector's test switch A.
    void fitTestGenerator(const TestGeneratorDescription& generator);

    InternalRegisterBlock internal_;
    ByteBus byteBus_;
    BoardLogic logic_{byteBus_};
    ModuleI2cBuses moduleBuses_;
    CpmI2cController i2c_{internal_, moduleBuses_};
    ClockChip clockChip_{internal_};
    CpmTimers timers_{internal_, logic_};
    CpmInterruptController cpmInterrupts_{internal_};
    SiuInterrupts siuInterrupts_{internal_};
    RiscTimerTable riscTimers_{internal_, cpmInterrupts_};
    CpmDspFunctions cpmDsp_{internal_, cpmInterrupts_};
    SccUartChannel scc1_{internal_, cpmInterrupts_, 1};
    SccUartChannel scc2_{internal_, cpmInterrupts_, 2};
    SmcUartChannel smc1_{internal_, cpmInterrupts_};
    SccEthernetChannel ethernet_{internal_, cpmInterrupts_};
    LcdController lcd_{internal_};
    ProcessorCore core_;
    RecordingRegisterSpace vectorPage_;
    AddressMap bus_;
    struct Placed {
        int address;
        std::unique_ptr<SerialMemory> memory;
    };
    std::vector<Placed> memories_;
    SignalPath signalPath_;
    struct PlacedProcessor {
        int window;
        std::unique_ptr<SignalProcessor> processor;
    };
    std::vector<PlacedProcessor> processors_;
    std::unique_ptr<LedPort> ledPort_;
    std::unique_ptr<DcConverterController> dcConverter_;
    std::vector<std::unique_ptr<AnalogModuleDevices>> analogModules_;
};

}  // namespace board
