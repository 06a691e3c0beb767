#pragma once
// The board the loader runs on in this host build: the flash bank at
// 0xF8000000, and a recording register space in place of the board logic
// and the processor's internal registers, all on one bus.

#include <cstdint>
#include <span>

#include "platform/board/bus/address_map.h"
#include "platform/board/memory/nor_flash_bank.h"
#include "platform/board/bus/recording_register_space.h"

namespace flashloader {

class LoaderBoard {
public:
    // flash_memory must hold NorFlashBank::bank_size(chips) bytes.
    LoaderBoard(const board::NorChipType& chips, std::span<std::uint8_t> flash_memory,
                board::NorTiming timing = {});
    LoaderBoard(const LoaderBoard&) = delete;
    LoaderBoard& operator=(const LoaderBoard&) = delete;

    board::RegisterSpace& bus() { return bus_; }
    board::NorFlashBank& flash() { return flash_; }
    board::RecordingRegisterSpace& registers() { return registers_; }

private:
    board::RecordingRegisterSpace registers_;
    board::NorFlashBank flash_;
    board::AddressMap bus_;
};

}  // namespace flashloader
