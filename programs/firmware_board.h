#pragma once
// The simulated board the firmware runs on, built from a rack description
// and with a signal scene at its antenna:
// attached to the drivers, its start hooks run and its hardware objects
// built, as at image start. Build it once the kernel exists and before the
// start process runs.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/board/dsp/signal_scene.h"
#include "platform/board/rack/rack_description.h"
#include "platform/board/simulated_board.h"

namespace programs {

// The fully equipped receiver (data/racks/full.rack).
extern const char* const kDefaultRackText;
board::RackDescription DefaultRack();
// The same receiver with a front panel that has the display and the keys
// (data/racks/display-panel.rack).
extern const char* const kDisplayPanelRackText;
board::RackDescription DisplayPanelRack();
// The scene the firmware starts with (data/scenes/default.scene).
extern const char* const kDefaultSceneText;
board::SignalScene DefaultScene();

// FRONTEND 1's synthesizer as the board follows it: the normal table's
// rows, and the oscillators' tuning curves.
std::vector<board::DividerPlanRow> DividerPlan();
std::array<board::OscillatorCurve, 3> OscillatorCurves();

// Makes the board's kernel error hook the kernel's error handler: the first
// memory exhaustion the kernel finds is survived, every other error stops
// the system (and is printed on standard error).
void InstallKernelErrorHook();

// The power-fail detector of the firmware's board (the one board that
// exists) fires; nothing happens while there is none.
void FailBoardPower();

class FirmwareBoard {
public:
    explicit FirmwareBoard(const board::RackDescription& rack, board::SignalScene scene = DefaultScene());
    ~FirmwareBoard();
    FirmwareBoard(const FirmwareBoard&) = delete;
    FirmwareBoard& operator=(const FirmwareBoard&) = delete;

    board::SimulatedBoard& board() { return *board_; }
    // Prints every transfer on the byte bus to standard error.
    void TraceByteBus();

private:
    std::unique_ptr<board::SimulatedBoard> board_;
};

}  // namespace programs
