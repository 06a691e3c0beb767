/*
 * Drives a simulated bank of NOR flash chips through the command sequences a driver would store,
 * and checks what reads then show. The helper class owns the memory and the bank over it, so tests
 * can compare status words on the bus with the bytes underneath. Commands go to all chips at once,
 * and each chip answers in its own byte lanes of the 32-bit word. An operation is followed by
 * reads until its status ends, and a reset leaves autoselect or a failed operation.
 */
#include "platform/board/memory/nor_flash_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using board::NorChipType;
using board::NorFlashBank;
using board::NorOperation;

constexpr board::Address base = 0xF8000000;
constexpr std::uint8_t dq7 = 0x80;
constexpr std::uint8_t dq5 = 0x20;

// Lane 0 is the lowest byte: lane(0x12345678, 1) is 0x56.
std::uint8_t lane(std::uint32_t word, unsigned n) { return static_cast<std::uint8_t>(word >> (8 * n)); }

std::uint32_t byte_reversed(std::uint32_t word) {
    return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

// Drives the chips cycle by cycle, as a driver would.
class Bank {
public:
    // The bank works on this memory, so memory must stay declared before it to be constructed
    // first.
    explicit Bank(const NorChipType& type, board::NorTiming timing = {})
        : memory(NorFlashBank::bank_size(type), 0xFF), bank(type, base, memory, timing) {}

    // A chip address counts 32-bit bus words, hence the shift: 0x5555 lands at base + 0x15554. The
    // multiplication repeats the byte in all four lanes, 0xAA becoming 0xAAAAAAAA, so every chip
    // sees the command.
    void command(std::uint32_t chip_address, std::uint8_t byte) {
        bank.write32(base + (chip_address << 2), byte * 0x01010101U);
    }
    void unlock() {
        command(0x5555, 0xAA);
        command(0x2AAA, 0x55);
    }
    // Unlike the command cycles, the last store takes a full bus address and carries the data
    // itself.
    void program(board::Address address, std::uint32_t word) {
        unlock();
        command(0x5555, 0xA0);
        bank.write32(address, word);
    }
    // Erasing takes a second unlock after the 0x80 setup. The final store picks the sector by its
    // address, so it must not go through command().
    void erase_sector(board::Address sector) {
        unlock();
        command(0x5555, 0x80);
        unlock();
        bank.write32(sector, 0x30303030);
    }
    // Reads until the status lanes show the expected bit 7 or a time-out;
    // answers the number of reads.
    int poll(board::Address address, std::uint32_t expected) {
        for (int reads = 1; reads < 100; ++reads) {
            const std::uint32_t word = bank.read32(address);
            bool all_done = true;
            for (unsigned n = 0; n < 4; ++n) {
                // A lane is finished when its bit 7 equals the expected one or when it shows dq5.
                // Chips may finish at different times, so all four lanes have to agree on the same
                // read. After 99 reads without that the answer is -1.
                all_done = all_done && (((lane(word, n) ^ lane(expected, n)) & dq7) == 0 || (lane(word, n) & dq5) != 0);
            }
            if (all_done) {
                return reads;
            }
        }
        return -1;
    }

    std::vector<std::uint8_t> memory;
    NorFlashBank bank;
};

// The device must be in the catalogue, as the lookup's result is dereferenced unchecked.
const NorChipType& chip(std::uint16_t device) { return *board::find_nor_chip(device); }

TEST(NorFlashBank, BankSizeFollowsTheChipsSectorsAndWidth) {
    EXPECT_EQ(NorFlashBank::bank_size(chip(0x0020)), 0x80000U);   // 4 x 128 KB
    EXPECT_EQ(NorFlashBank::bank_size(chip(0x00A4)), 0x200000U);  // 4 x 512 KB
    EXPECT_EQ(NorFlashBank::bank_size(chip(0x22DA)), 0x200000U);  // 2 x 1 MB
    EXPECT_EQ(NorFlashBank::bank_size(chip(0x2249)), 0x400000U);  // 2 x 2 MB
}

TEST(NorFlashBank, AutoselectShowsTheIdentifiersByteReversedAndResetEndsIt) {
    for (const NorChipType& type : board::nor_chip_catalogue()) {
        SCOPED_TRACE(type.device);
        Bank bank(type);
        bank.unlock();
        bank.command(0x5555, 0x90);
        // The reversal brings lanes 3 and 2 into the low half: for device 0x22DA the word read has
        // 0xDA22 in its upper half.
        EXPECT_EQ(byte_reversed(bank.bank.read32(base)) & 0xFFFF, type.maker);
        EXPECT_EQ(byte_reversed(bank.bank.read32(base + 4)) & 0xFFFF, type.device);
        bank.command(0, 0xF0);
        EXPECT_EQ(bank.bank.read32(base), 0xFFFFFFFFU);
    }
}

TEST(NorFlashBank, AnUnlockedResetAlsoEndsAutoselect) {
    Bank bank(chip(0x22DA));
    bank.unlock();
    bank.command(0x5555, 0x90);
    // The unlock cycles must be recognised while the identifiers are showing, not just in read
    // mode.
    bank.unlock();
    bank.command(0x5555, 0xF0);
    EXPECT_EQ(bank.bank.read32(base + 4), 0xFFFFFFFFU);
}

TEST(NorFlashBank, ProgrammingShowsTheComplementOfDq7UntilItEnds) {
    Bank bank(chip(0x22DA), {.program_reads = 2, .erase_reads = 3});
    const board::Address address = base + 0x20000;
    // From lane 0 upwards the bytes are 00, 7F, 80, 00, so lanes 0 and 2 await opposite values of
    // bit 7.
    bank.program(address, 0x00807F00);
    for (int read = 0; read < 2; ++read) {
        const std::uint32_t status = bank.bank.read32(address);
        EXPECT_EQ(lane(status, 0) & dq7, dq7);  // awaits 0
        EXPECT_EQ(lane(status, 2) & dq7, 0);    // awaits 1
        EXPECT_EQ(lane(status, 0) & dq5, 0);
    }
    EXPECT_EQ(bank.bank.read32(address), 0x00807F00U);
    EXPECT_EQ(bank.memory[0x20001], 0x80);  // the processor's byte order
}

TEST(NorFlashBank, ProgrammingOnlyClearsBitsAndTimesOutWhenABitWouldHaveToRise) {
    Bank bank(chip(0x0020));
    const board::Address address = base + 0x10000;
    bank.program(address, 0x0F0F0F0F);
    // One status read under the default timing, then the data.
    EXPECT_EQ(bank.poll(address, 0x0F0F0F0F), 2);
    // The cells hold 0x0F and can only lose bits, so 0x0F & 0xF0 leaves 0x00. Bit 7 never becomes
    // the 1 that is awaited, and each lane ends with dq7 low and dq5 high.
    bank.program(address, 0xF0F0F0F0);
    bank.poll(address, 0xF0F0F0F0);
    const std::uint32_t status = bank.bank.read32(address);
    for (unsigned n = 0; n < 4; ++n) {
        EXPECT_EQ(lane(status, n) & (dq7 | dq5), dq5) << "lane " << n;
    }
    bank.command(0, 0xF0);
    EXPECT_EQ(bank.bank.read32(address), 0x00000000U);
}

TEST(NorFlashBank, ProgrammingTheStoredWordEndsAtOnce) {
    Bank bank(chip(0x22DA), {.program_reads = 5, .erase_reads = 3});
    // The blank cells already hold this word, so the five status reads configured above do not
    // appear.
    bank.program(base + 0x40000, 0xFFFFFFFF);
    EXPECT_EQ(bank.poll(base + 0x40000, 0xFFFFFFFF), 1);
}

struct SectorCase {
    std::uint16_t device;
    board::Address sector_start;  // bus address of a chip sector
    std::uint32_t sector_size;    // on the bus
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case.
void PrintTo(const SectorCase& sector, std::ostream* out) {
    *out << "device " << std::hex << sector.device << " sector at " << sector.sector_start;
}

class SectorErase : public testing::TestWithParam<SectorCase> {};

TEST_P(SectorErase, ClearsTheWholeChipSectorHoldingTheAddressAndNothingElse) {
    const SectorCase& sector = GetParam();
    Bank bank(chip(sector.device));
    const std::uint32_t first = sector.sector_start - base;
    const std::uint32_t end = first + sector.sector_size;
    // Starting from zeros makes an erased byte visible on both sides of the sector's edges.
    std::fill(bank.memory.begin(), bank.memory.end(), 0x00);

    // Aims at the middle, since any address inside must select the whole sector: for 0x22DA that
    // is 0x1F0000 + 0x2000.
    bank.erase_sector(sector.sector_start + sector.sector_size / 2);
    EXPECT_GT(bank.poll(sector.sector_start, 0xFFFFFFFF), 0);

    std::size_t wrong = bank.memory.size();
    // Stops at the first mismatch; wrong keeps the memory's size as the mark for none found.
    for (std::size_t i = 0; i < bank.memory.size() && wrong == bank.memory.size(); ++i) {
        const bool inside = i >= first && i < end;
        wrong = bank.memory[i] == (inside ? 0xFF : 0x00) ? wrong : i;
    }
    EXPECT_EQ(wrong, bank.memory.size()) << "first wrong byte";
}

// The bus size is the chip's sector times the chips side by side: four of 16 KB give 0x10000, two
// of 8 KB give 0x4000.
INSTANTIATE_TEST_SUITE_P(
    ChipLayouts, SectorErase,
    testing::Values(SectorCase{0x0020, base + 0x10000, 0x10000},    // 16 KB sectors of 8-bit chips
                    SectorCase{0x00A4, base + 0x40000, 0x40000},    // 64 KB sectors of 8-bit chips
                    SectorCase{0x22DA, base + 0x1F0000, 0x4000},    // 8 KB sector of the top boot block
                    SectorCase{0x225B, base + 0x8000, 0x4000},      // 8 KB sector of the bottom boot block
                    SectorCase{0x2249, base + 0x3E0000, 0x20000}));  // last 64 KB sector

TEST(NorFlashBank, ChipEraseClearsEverything) {
    Bank bank(chip(0x22DA));
    std::fill(bank.memory.begin(), bank.memory.end(), 0x12);
    bank.unlock();
    bank.command(0x5555, 0x80);
    bank.unlock();
    bank.command(0x5555, 0x10);
    bank.poll(base, 0xFFFFFFFF);
    EXPECT_TRUE(std::all_of(bank.memory.begin(), bank.memory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(NorFlashBank, AnInjectedEraseFailureRaisesDq5InTheFailingChipsLanesUntilReset) {
    Bank bank(chip(0x22DA));
    std::fill(bank.memory.begin(), bank.memory.end(), 0x00);
    // The mask has one bit per chip. Bit 1 is the second 16-bit chip, which drives lanes 2 and 3.
    bank.bank.fail(NorOperation::erase, 0b10);
    bank.erase_sector(base + 0x20000);
    EXPECT_GT(bank.poll(base + 0x20000, 0xFFFFFFFF), 0);

    const std::uint32_t status = bank.bank.read32(base + 0x20000);
    EXPECT_EQ(lane(status, 0), 0xFF);  // chip 0 erased its half
    EXPECT_EQ(lane(status, 2) & (dq7 | dq5), dq5);
    EXPECT_EQ(lane(status, 3) & (dq7 | dq5), dq5);
    bank.command(0, 0xF0);
    // After the reset the array shows again: the low half is erased, the failed chip still holds
    // its zeros.
    EXPECT_EQ(bank.bank.read32(base + 0x20000), 0x0000FFFFU);
}

TEST(NorFlashBank, AnInjectedProgramFailureEndsWithDq5) {
    Bank bank(chip(0x0020), {.program_reads = 0, .erase_reads = 0});
    // With four 8-bit chips, bit 0 stands for lane 0 alone; the other three lanes still take
    // 0x123456.
    bank.bank.fail(NorOperation::program, 0b0001);
    bank.program(base + 0x20000, 0x12345678);
    const std::uint32_t status = bank.bank.read32(base + 0x20000);
    EXPECT_EQ(lane(status, 0) & dq5, dq5);
    EXPECT_EQ(status >> 8, 0x123456U);
}

TEST(NorFlashBank, CommandsWhileBusyAreIgnored) {
    Bank bank(chip(0x22DA), {.program_reads = 1, .erase_reads = 3});
    bank.program(base + 0x20000, 0x00000000);
    // This reset arrives during programming. The next read must still be a status, with dq7 the
    // complement of the 0 being written, and the one after it the finished word.
    bank.command(0, 0xF0);
    EXPECT_EQ(lane(bank.bank.read32(base + 0x20000), 0) & dq7, dq7);
    EXPECT_EQ(bank.bank.read32(base + 0x20000), 0U);
}

TEST(NorFlashBank, ContentsStayAcrossBanksOverTheSameMemory) {
    std::vector<std::uint8_t> memory(NorFlashBank::bank_size(chip(0x22DA)), 0xFF);
    {
        NorFlashBank first(chip(0x22DA), base, memory);
        first.write32(base + (0x5555 << 2), 0xAAAAAAAA);
        first.write32(base + (0x2AAA << 2), 0x55555555);
        first.write32(base + (0x5555 << 2), 0xA0A0A0A0);
        // No read follows, so the word has to be in the shared memory without the first bank being
        // polled to its end.
        first.write32(base + 0x100, 0xDEADBEEF);
    }
    NorFlashBank second(chip(0x22DA), base, memory);
    EXPECT_EQ(second.read32(base + 0x100), 0xDEADBEEFU);
    // The bytes lie in big-endian order, DE AD BE EF from 0x100 on.
    EXPECT_EQ(second.read8(base + 0x101), 0xAD);
    EXPECT_EQ(second.read16(base + 0x102), 0xBEEF);
}

TEST(NorFlashBank, TakesOnlyAlignedAccessesInsideItsWindowAndOnly32BitStores) {
    Bank bank(chip(0x22DA));
    EXPECT_THROW(bank.bank.write8(base, 0), board::BusError);
    EXPECT_THROW(bank.bank.write16(base, 0), board::BusError);
    EXPECT_THROW(bank.bank.write32(base + 2, 0), board::BusError);
    EXPECT_THROW(bank.bank.read16(base + 1), board::BusError);
    EXPECT_THROW(bank.bank.read8(base - 1), board::BusError);
    // The window is 0x200000 bytes long, so this is the first address past it and 0x1FFFFF below
    // is the last inside.
    EXPECT_THROW(bank.bank.read32(base + 0x200000), board::BusError);
    EXPECT_NO_THROW(bank.bank.read8(base + 0x1FFFFF));
}

}  // namespace
