/*
 * Boots the whole firmware inside the calling process, runs the caller's work in a session process
 * of its kernel, and returns once host.run() ends after the shutdown that follows the work. The
 * inner block holds the kernel, board, panel and non-volatile memory, so all of them are destroyed
 * before the bindings are reset and the memory's file is removed.
 */
#include "programs/firmware_session.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/net/host_binding.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"

namespace programs {

void RunInBootedFirmware(const board::RackDescription& rackDescription, const std::function<void(BootedBoard&)>& work) {
    // The process id keeps apart the files of tools that run at the same time; calls within one
    // process share the name.
    const auto nvramPath = std::filesystem::temp_directory_path() / ("firmware_session_" + std::to_string(::getpid()));
    net::host::ListenOnLoopbackAtFreePorts();
    {
        // Declared first and so destroyed last, because the start-up process uses it by reference.
        board::BatteryRam nvram(nvramPath);
        ose::host::Kernel host({.clock = ose::host::ClockMode::fast});
        ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
        FirmwareBoard rack(rackDescription);
        board::FrontPanelPort panel(rack.board().smcUart());
        BootedBoard booted{rack.board(), panel.controller};
        const kernel::FirmwareLayers layers = firmwareLayers();
        kernel::bswprocess_setAbortRoutine([] {});
        StartStaticProcesses([&] { kernel::startProcessBody(nvram, rack.board().bus(), layers); });
        const ose::PROCESS session = ose::create_process(
            ose::ProcessType::prioritized, "session",
            [&] {
                while (!layers.isParameterStoreRunning()) ose::delay(10);
                // The start-up's last steps (menus, the receiver's start) settle.
                ose::delay(500);
                work(booted);
                kernel::requestShutdown();
            },
            1 << 20, 25);
        ose::start(session);
        host.run();
    }
    net::host::ResetBindings();
    std::filesystem::remove(nvramPath);
}

void RunInBootedFirmware(const std::function<void()>& work) {
    RunInBootedFirmware(DefaultRack(), [&](BootedBoard&) { work(); });
}

}  // namespace programs
