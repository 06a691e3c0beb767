#pragma once
// Brings the board up in a receiver process that runs `body`, as the
// firmware's application process has it: the hardware objects on the
// board, the board's hardware initialised and the timer server started.
// The kernel is constructed before the board, and the board is fitted as
// the benchmark wants it.

#include <functional>

#include "modules/board/board_access.h"
#include "modules/board/board_startup.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"
#include "receiver/runtime/timer_service.h"

inline void runInReceiverProcess(ose::host::Kernel& kernel, board::SimulatedBoard& board,
                                 const std::function<void()>& body) {
    modules::AttachBoard(board.bus(), board.core());
    modules::ConstructHardwareObjects();
    receiver::TimerDriver timers(board.bus());
    const ose::PROCESS process = ose::create_process(
        ose::ProcessType::prioritized, "receiver",
        [&body, &timers] {
            modules::InitBoardHardware();
            timers.InitTimeServer();
            receiver::PublishTimerDriver(&timers);
            body();
            ose::host::request_exit(0);
        },
        65536, 4);
    ose::start(process);
    kernel.run();
    modules::DestructHardwareObjects();
}
