#pragma once
// The whole firmware booted in this process on the simulated board, in fast
// virtual time, for host tools that want to look at or drive its user
// interface: `work` runs in a process of the firmware once the parameter
// store runs, and the firmware is stopped when it returns. Its
// non-volatile memory lives in a temporary file, removed afterwards, and its
// servers listen on the loopback address at ports the host picks.

#include <functional>

#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/rack/rack_description.h"
#include "platform/board/simulated_board.h"

namespace programs {

// What the work reaches of the board the firmware runs on: the board itself
// (its display controller among others) and the front panel's controller
// at the far end of the panel's link, whose keys it may press.
struct BootedBoard {
    board::SimulatedBoard& board;
    board::FrontPanelController& panel;
};

// On the default rack.
void RunInBootedFirmware(const std::function<void()>& work);
void RunInBootedFirmware(const board::RackDescription& rack, const std::function<void(BootedBoard&)>& work);

}  // namespace programs
