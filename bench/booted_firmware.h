#pragma once
// Boots the whole firmware on a rack (the default one unless given) in fast
// virtual time, runs `whileRunning` in a process of its own once the
// application has brought the receiver up, then stops the firmware in order.

#include <cstddef>
#include <filesystem>
#include <functional>

#include "application/app/receiver_app.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "receiver/runtime/timer_service.h"

// `whileRunning` may also take the front-panel controller, to press keys.
inline void runBootedFirmware(
    const std::filesystem::path& nvramPath, std::size_t stackBytes,
    const std::function<void(programs::FirmwareBoard&, board::FrontPanelController&)>& whileRunning,
    const board::RackDescription& rack = programs::DefaultRack()) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
    programs::FirmwareBoard board(rack);
    board::BatteryRam nvram(nvramPath);
    board::FrontPanelPort port(board.board().smcUart());
    const kernel::FirmwareLayers layers = programs::firmwareLayers();
    kernel::bswprocess_setAbortRoutine([] {});
    programs::StartStaticProcesses([&] { kernel::startProcessBody(nvram, board.board().bus(), layers); });
    const ose::PROCESS driver = ose::create_process(
        ose::ProcessType::prioritized, "bench",
        [&] {
            while (application::TheReceiverApplication().appTimer() == receiver::kNoTimer) ose::delay(10);
            whileRunning(board, port.controller);
            kernel::requestShutdown();
        },
        stackBytes, 6);
    ose::start(driver);
    kernel.run();
}

inline void runBootedFirmware(const std::filesystem::path& nvramPath, std::size_t stackBytes,
                              const std::function<void(programs::FirmwareBoard&)>& whileRunning,
                              const board::RackDescription& rack = programs::DefaultRack()) {
    runBootedFirmware(
        nvramPath, stackBytes,
        [&](programs::FirmwareBoard& board, board::FrontPanelController&) { whileRunning(board); }, rack);
}
