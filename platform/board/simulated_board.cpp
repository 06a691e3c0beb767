/*
 * Assembles the simulated board from a rack description. The constructor maps the register blocks
 * on the bus, connects the logic's outputs to the devices they drive, and then fits memories,
 * processors, panel devices and analog modules as the rack lists them. Fitted devices are held by
 * unique_ptr while buses and callers get references, so a growing vector moves no device. The
 * lookups return null when nothing matches.
 */
#include "platform/board/simulated_board.h"

#include <utility>

namespace board {
namespace {

constexpr std::uint32_t kBatteryGood = 0x0400;
constexpr std::uint32_t kBatteryWeak = 0x0200;
constexpr int kPanelBus = 3;
constexpr std::uint8_t kPreselectorFilter = 0xD1;

// Sorts the battery voltage into three states: 3,000 mV and more gives the good bit, 2,500 to
// 2,999 the weak bit, and less leaves both bits clear.
std::uint32_t statusWordOf(std::uint32_t millivolts) {
    if (millivolts >= 3000) return kBatteryGood;
    return millivolts >= 2500 ? kBatteryWeak : 0;
}

}  // namespace

SimulatedBoard::SimulatedBoard(const RackDescription& rack, SignalScene scene) : signalPath_(std::move(scene)) {
    bus_.map(0, 0x4000, vectorPage_);
    bus_.map(BoardLogic::kBase, BoardLogic::kSize, logic_);
    bus_.map(InternalRegisterBlock::kBase, InternalRegisterBlock::kSize, internal_);
    // The top two bits of the control word choose one of the four module buses: 0xC000 >> 14 is 3,
    // the bus of the panel devices.
    logic_.onControl = [this](std::uint16_t control) { moduleBuses_.select(control >> 14); };
    logic_.onLatch = [this](std::uint8_t latch) { clockChip_.latchWritten(latch); };
    logic_.onProcessorRegisterB = [this](std::uint8_t value) { timers_.processorRegisterBWritten(value); };
    logic_.setStatusWord(statusWordOf(rack.backupBatteryMillivolts));
    for (const FittedModule& module : rack.modules) {
        SerialMemory& memory = fitMemory(module.bus << 8 | module.addressByte, module.memoryType, module.image);
        if (module.silent) memory.stayBusy(true);
        // A negative window means that the module brings no signal processor.
        if (module.processorWindow >= 0) fitProcessor(module.processorWindow);
    }
    if (rack.ledPort) {
        ledPort_ = std::make_unique<LedPort>();
        moduleBuses_.plug(kPanelBus, *ledPort_);
    }
    if (rack.dcConverter) {
        dcConverter_ = std::make_unique<DcConverterController>();
        DcConverterController::Readings& readings = dcConverter_->readings();
        readings.majorVersion = rack.dcConverter->majorVersion;
        readings.minorVersion = rack.dcConverter->minorVersion;
        readings.channels = rack.dcConverter->channels;
        readings.battery = rack.dcConverter->battery;
        moduleBuses_.plug(kPanelBus, *dcConverter_);
    }
    for (const AnalogModuleReport& module : rack.analogModules) {
        analogModules_.push_back(std::make_unique<AnalogModuleDevices>(module.kind, module.adc));
        analogModules_.back()->plugInto(byteBus_);
    }
    signalPath_.gains() = PathGains(rack);
    // The preselector can be found only after the loop above has built the analog modules. Its
    // callback asks for the gains at each write and takes the last byte written as the filter
    // setting; an empty write changes nothing.
    if (AnalogModuleDevices* preselector = analogModule(AnalogModuleKind::preselector)) {
        preselector->device(kPreselectorFilter)->onWrite = [this](const std::vector<std::uint8_t>& write) {
            if (!write.empty()) signalPath_.gains().preselectorFilterWritten(write.back());
        };
    }
    fitTestGenerator(rack.testGenerator);
}

void SimulatedBoard::fitTestGenerator(const TestGeneratorDescription& generator) {
    signalPath_.testGenerator() = TestGenerator(generator);
    if (AnalogModuleDevices* preselector = analogModule(AnalogModuleKind::preselector)) {
        preselector->followTestGenerator([this](bool on) { signalPath_.testGenerator().switchOn(on); });
    }
}

void SimulatedBoard::followSynthesizer(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves) {
    AnalogModuleDevices* frontend1 = analogModule(AnalogModuleKind::frontend1);
    // Without this module the plan and curves are dropped, and nothing is connected to the signal
    // path.
    if (frontend1 == nullptr) return;
    frontend1->followSynthesizer(std::move(plan), std::move(curves),
                                 [this](std::uint64_t frequency) { signalPath_.tune(frequency); });
}

AnalogModuleDevices* SimulatedBoard::analogModule(AnalogModuleKind kind) {
    // If the rack lists two modules of one kind, the first is found.
    for (const auto& module : analogModules_) {
        if (module->kind() == kind) return module.get();
    }
    return nullptr;
}

SerialMemory* SimulatedBoard::memoryAt(int address) {
    for (Placed& placed : memories_) {
        if (placed.address == address) return placed.memory.get();
    }
    return nullptr;
}

SerialMemory& SimulatedBoard::fitMemory(int address, int type, std::vector<std::uint8_t> content) {
    // The device gets its address with bit 0 cleared, which on I2C is the read/write flag, while
    // the stored key keeps the address as given: 0x2A1 makes a memory at 0xA0 on bus 2, but
    // memoryAt finds it only as 0x2A1.
    auto memory = std::make_unique<SerialMemory>(type, static_cast<std::uint8_t>(address & 0xFE), std::move(content));
    moduleBuses_.plug(address >> 8, *memory);
    memories_.push_back({address, std::move(memory)});
    return *memories_.back().memory;
}

SignalProcessor* SimulatedBoard::processorAt(int window) {
    for (PlacedProcessor& placed : processors_) {
        if (placed.window == window) return placed.processor.get();
    }
    return nullptr;
}

// Every processor's request drives the logic's interrupt source 2.
SignalProcessor& SimulatedBoard::fitProcessor(int window) {
    auto processor = std::make_unique<SignalProcessor>(signalPath_, [this] { logic_.raiseSource(2); });
    logic_.plugHostDevice(window, *processor);
    processors_.push_back({window, std::move(processor)});
    return *processors_.back().processor;
}

}  // namespace board
