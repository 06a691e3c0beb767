#include "programs/firmware_board.h"

#include <cstdio>
#include <utility>

#include "modules/board/board_access.h"
#include "modules/board/board_startup.h"
#include "data/modules/analog_calibration_defaults.h"
#include "data/modules/synthesizer_tables.h"
#include "platform/ose/ose_host.h"

namespace programs {
namespace {

// The kernel's report as the board's error hook sees it: an error the
// kernel found itself comes with its own text; error() calls come without.
bool handleKernelError(const ose::host::ErrorReport& report) {
    const std::uint32_t calledByUser = report.text.empty() ? 1 : 0;
    if (modules::KernelErrorHook(calledByUser, report.code, report.extra) == 1) return true;
    std::fprintf(stderr, "firmware: kernel error 0x%08X in %s%s%s\n", report.code,
                 report.process_name.empty() ? "host" : report.process_name.c_str(), report.text.empty() ? "" : ": ",
                 report.text.c_str());
    return false;
}

// The board the firmware runs on, while it exists.
board::SimulatedBoard* firmwareBoard = nullptr;

}  // namespace

std::vector<board::DividerPlanRow> DividerPlan() {
    std::vector<board::DividerPlanRow> plan;
    for (std::size_t i = 0; i < romdata::kNormalSynthesizerRows; ++i) {
        const romdata::SynthesizerTableRow& row = romdata::kNormalSynthesizerTable[i];
        plan.push_back({row.start, row.n, row.r});
    }
    return plan;
}

// The module's pre-tune points are its oscillators' nominal tuning curves;
// a band's points end at the first unused (zero) one.
std::array<board::OscillatorCurve, 3> OscillatorCurves() {
    std::array<board::OscillatorCurve, 3> curves;
    for (std::size_t b = 0; b < curves.size(); ++b) {
        const romdata::PretuneBand& band = romdata::kFrontend1Pretune[b];
        curves[b].firstMhz = band.firstPoint;
        curves[b].stepMhz = band.step;
        for (const std::uint8_t value : band.values) {
            if (value == 0) break;
            curves[b].values.push_back(value);
        }
    }
    return curves;
}

void FailBoardPower() {
    if (firmwareBoard != nullptr) firmwareBoard->siuInterrupts().failPower();
}

void InstallKernelErrorHook() { ose::host::set_error_handler(handleKernelError); }

board::RackDescription DefaultRack() { return board::readRack(kDefaultRackText); }
board::RackDescription DisplayPanelRack() { return board::readRack(kDisplayPanelRackText); }

board::SignalScene DefaultScene() { return board::readScene(kDefaultSceneText); }

FirmwareBoard::FirmwareBoard(const board::RackDescription& rack, board::SignalScene scene)
    : board_(std::make_unique<board::SimulatedBoard>(rack, std::move(scene))) {
    board_->followSynthesizer(DividerPlan(), OscillatorCurves());
    modules::AttachBoard(board_->bus(), board_->core());
    modules::RunStartHooks();
    modules::ConstructHardwareObjects();
    firmwareBoard = board_.get();
}

FirmwareBoard::~FirmwareBoard() {
    firmwareBoard = nullptr;
    modules::DestructHardwareObjects();
}

// One line a transfer: the device, <- for bytes written to it, -> for
// bytes read from it.
void FirmwareBoard::TraceByteBus() {
    board_->byteBus().onTransfer = [](const board::ByteBusTransfer& transfer) {
        std::fprintf(stderr, "byte bus 0x%02X %s", static_cast<unsigned>(transfer.device), transfer.read ? "->" : "<-");
        for (const std::uint8_t byte : transfer.bytes) std::fprintf(stderr, " %02X", static_cast<unsigned>(byte));
        std::fputc('\n', stderr);
    };
}

}  // namespace programs
