#pragma once
// A bank of parallel NOR flash chips with the JEDEC command set, side by
// side on the 32-bit data bus: four 8-bit chips, one per byte lane, or two
// 16-bit chips on lanes 0-1 and 2-3 (lane n is bits 8n..8n+7 of a bus word).
// A chip command address A sits at bus address base + (A << 2).
//
// What the driver can observe is modelled: the unlock and command cycles,
// autoselect identifiers, programming that can only clear bits, sector and
// chip erase to 0xFF, and DQ7 data polling with the DQ5 time-out bit in each
// chip's lowest lane. The data bus reaches the chips in reversed byte order,
// so an identifier code reads with its two bytes swapped in each half of the
// bus word, the high byte in the lower lane.
//
// The memory is what the processor reads: bus words big-endian (lane 3 at
// the lowest address), so an image programmed in order lies in the memory
// in the same order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/board/bus/register_space.h"

namespace board {

struct SectorRun {
    std::uint32_t count;
    std::uint32_t size;  // bytes of one chip
};

// A chip type as its data sheet gives it.
struct NorChipType {
    std::uint16_t maker;
    std::uint16_t device;
    unsigned data_bits;              // 8 or 16
    std::vector<SectorRun> sectors;  // from chip address 0 upward
};

// The chip types the board can be fitted with.
const std::vector<NorChipType>& nor_chip_catalogue();
const NorChipType* find_nor_chip(std::uint16_t device);

enum class NorOperation { program, erase };

// How many status reads an operation stays busy. Then it ends: finished, or
// failed with DQ5 raised. Either way it ends, so polling always comes to an
// end.
struct NorTiming {
    unsigned program_reads = 1;
    unsigned erase_reads = 3;
};

class NorFlashBank final : public RegisterSpace {
public:
    static std::size_t bank_size(const NorChipType& type);

    // memory must hold bank_size(type) bytes and outlive the bank.
    NorFlashBank(const NorChipType& type, Address base, std::span<std::uint8_t> memory,
                 NorTiming timing = {});

    Address base() const { return base_; }
    std::size_t size() const { return memory_.size(); }
    unsigned chip_count() const { return static_cast<unsigned>(chips_.size()); }

    // Every later operation of this kind on the chips in chip_mask (bit n
    // for chip n, counted from lane 0) fails with DQ5; a mask of 0 heals.
    void fail(NorOperation operation, unsigned chip_mask);

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    // The bank decodes 32-bit stores only.
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;

private:
    enum class Mode {
        read_array,
        autoselect,
        first_unlock,
        second_unlock,
        program_armed,
        erase_setup,
        erase_first_unlock,
        erase_second_unlock,
        busy,
        timed_out,
    };

    struct Chip {
        Mode mode = Mode::read_array;
        unsigned busy_reads_left = 0;
        bool failing = false;
        std::uint8_t expected_dq7 = 0;
        std::uint8_t toggle = 0;
    };

    struct ByteRange {
        std::uint32_t begin;
        std::uint32_t end;
    };

    std::uint32_t offset_of(Address address, unsigned width) const;
    std::uint32_t bus_word(std::uint32_t offset);
    std::uint32_t chip_output(unsigned chip, std::uint32_t offset);
    void use_busy_read(Chip& chip);
    std::uint8_t status_byte(Chip& chip);
    void command_cycle(unsigned chip, std::uint32_t offset, std::uint32_t value);
    void start_program(unsigned chip, std::uint32_t offset, std::uint32_t value);
    void start_erase(unsigned chip, ByteRange chip_bytes);
    void start_busy(Chip& chip, unsigned reads, bool failing, std::uint8_t expected_dq7);
    ByteRange sector_holding(std::uint32_t chip_address) const;
    unsigned lanes_per_chip() const { return type_.data_bits / 8; }
    std::uint8_t& lane_byte(std::uint32_t offset, unsigned lane);
    bool fails(NorOperation operation, unsigned chip) const;

    NorChipType type_;
    Address base_;
    std::span<std::uint8_t> memory_;
    NorTiming timing_;
    std::vector<Chip> chips_;
    std::vector<ByteRange> sectors_;  // chip bytes
    std::uint32_t chip_bytes_ = 0;
    unsigned failing_programs_ = 0;
    unsigned failing_erases_ = 0;
};

}  // namespace board
