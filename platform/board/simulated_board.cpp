#include "platform/board/simulated_board.h"

namespace board {
namespace {

constexpr std::uint32_t kBatteryGood = 0x0400;
constexpr std::uint32_t kBatteryWeak = 0x0200;
constexpr int kPanelBus = 3;

std::uint32_t statusWordOf(std::uint32_t millivolts) {
    if (millivolts >= 3000) return kBatteryGood;
    return millivolts >= 2500 ? kBatteryWeak : 0;
}

}  // namespace

SimulatedBoard::SimulatedBoard(const RackDescription& rack) {
    bus_.map(0, 0x4000, vectorPage_);
    bus_.map(BoardLogic::kBase, BoardLogic::kSize, logic_);
    bus_.map(InternalRegisterBlock::kBase, InternalRegisterBlock::kSize, internal_);
    logic_.onControl = [this](std::uint16_t control) { moduleBuses_.select(control >> 14); };
    logic_.onLatch = [this](std::uint8_t latch) { clockChip_.latchWritten(latch); };
    logic_.onProcessorRegisterB = [this](std::uint8_t value) { timers_.processorRegisterBWritten(value); };
    logic_.setStatusWord(statusWordOf(rack.backupBatteryMillivolts));
    for (const FittedModule& module : rack.modules) {
        SerialMemory& memory = fitMemory(module.bus << 8 | module.addressByte, module.memoryType, module.image);
        if (module.silent) memory.stayBusy(true);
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
}

AnalogModuleDevices* SimulatedBoard::analogModule(AnalogModuleKind kind) {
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
    auto memory = std::make_unique<SerialMemory>(type, static_cast<std::uint8_t>(address & 0xFE), std::move(content));
    moduleBuses_.plug(address >> 8, *memory);
    memories_.push_back({address, std::move(memory)});
    return *memories_.back().memory;
}

}  // namespace board
