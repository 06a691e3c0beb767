/*
 * Puts the simulated board together by mapping the flash bank and one shared recording register
 * space onto a single bus.
 */
#include "flashloader/loader_board.h"

#include "flashloader/loader.h"

namespace flashloader {

namespace {

constexpr board::Address board_logic_base = 0x10000000;
constexpr std::uint64_t board_logic_size = 512 * 1024;
constexpr board::Address internal_registers_base = 0xF0000000;
constexpr std::uint64_t internal_registers_size = 16 * 1024;

}  // namespace

LoaderBoard::LoaderBoard(const board::NorChipType& chips, std::span<std::uint8_t> flash_memory,
                         board::NorTiming timing)
    : flash_(chips, flash_base, flash_memory, timing) {
    // The same recorder stands behind both register ranges, 0x10000000 to 0x1007FFFF and
    // 0xF0000000 to 0xF0003FFF.
    bus_.map(board_logic_base, board_logic_size, registers_);
    bus_.map(internal_registers_base, internal_registers_size, registers_);
    bus_.map(flash_base, flash_.size(), flash_);
}

}  // namespace flashloader
