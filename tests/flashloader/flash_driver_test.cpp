// The flash driver against the simulated chips of every device it knows.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "flashloader/flash_manager.h"
#include "platform/board/memory/nor_flash_bank.h"
#include "platform/board/bus/recording_register_space.h"

namespace flash_driver_test {

using board::Access;
using board::AccessKind;
using board::NorChipType;
using board::NorOperation;
using namespace flashloader;

constexpr board::Address base = 0xF8000000;
// Lies 0x20000 above the base, so a firmware address and an index into Flash::memory differ by the
// base: firmware_start + 8 is memory[0x20008].
constexpr board::Address firmware_start = 0xF8020000;

const NorChipType& chip(std::uint16_t device) { return *board::find_nor_chip(device); }

// Copies a known chip and changes its codes alone, so a refused identification can be put down to
// the codes and not to a chip that behaves differently.
NorChipType with_codes(std::uint16_t maker, std::uint16_t device) {
    NorChipType type = chip(0x22DA);
    type.maker = maker;
    type.device = device;
    return type;
}

// The chips, a recorder in front of them, and a manager.
struct Flash {
    explicit Flash(const NorChipType& type, std::uint8_t fill = 0xFF)
        : memory(board::NorFlashBank::bank_size(type), fill), bank(type, base, memory), recorder(&bank) {}

    std::uint32_t identify() { return flash_identify(manager, recorder, base); }
    std::uint32_t erase_firmware_region() {
        // The end is the top of the address space, so the same call reaches the last sector of
        // every bank size. The callback counts how often the driver reports progress.
        return flash_erase_range(manager, firmware_start, 0xFFFFFFFF, [this] { ++keep_alive_calls; });
    }
    // Drops the reads, because status polling puts them between the command writes and the tests
    // of command order are not about their number.
    std::vector<Access> writes() const {
        std::vector<Access> writes;
        std::copy_if(recorder.accesses().begin(), recorder.accesses().end(), std::back_inserter(writes),
                     [](const Access& access) { return access.kind == AccessKind::write; });
        return writes;
    }

    // The order of these members matters: they are constructed as declared, the bank on top of the
    // memory and the recorder on top of the bank.
    std::vector<std::uint8_t> memory;
    board::NorFlashBank bank;
    board::RecordingRegisterSpace recorder;
    flash_manager manager;
    int keep_alive_calls = 0;
};

// Needs a successful identify() first: after a failed one manager.bus is null, and this function
// dereferences it without a check.
std::vector<board::Address> sector_addresses(const flash_manager& manager) {
    std::vector<board::Address> addresses;
    for (const std::uint32_t offset : manager.device->sector_offsets) {
        addresses.push_back(flash_sector_address(*manager.bus, offset));
    }
    return addresses;
}

// Lane step 1 stands for four eight-bit chips side by side on the 32-bit bus, 2 for two
// sixteen-bit ones. The window end is the first address past the flash: 0xF8080000 for a bank of
// 0x80000 bytes.
struct DeviceCase {
    std::uint16_t code;
    std::uint32_t lane_step;
    std::size_t sectors;
    std::uint64_t window_end;
};

void PrintTo(const DeviceCase& device, std::ostream* out) { *out << "device " << std::hex << device.code; }

class EveryDevice : public testing::TestWithParam<DeviceCase> {};

TEST_P(EveryDevice, IsIdentifiedWithItsLaneStepSectorsAndWindow) {
    const DeviceCase& device = GetParam();
    Flash flash(chip(device.code));
    ASSERT_EQ(flash.identify(), flash_ok);
    EXPECT_EQ(flash.manager.bus->geometry(), (FlashGeometry{base, 4, device.lane_step, 2}));
    EXPECT_EQ(flash.manager.device->sector_offsets.size(), device.sectors);
    EXPECT_EQ(flash_window(flash.manager).begin, base);
    EXPECT_EQ(flash_window(flash.manager).end, device.window_end);
    // Reads the bank directly. The memory is filled with 0xFF, so any other word here would be an
    // identification code and not flash contents.
    EXPECT_EQ(flash.bank.read32(base), 0xFFFFFFFFU) << "left in autoselect mode";
}

// Each sector address must be where the chips start that sector, so the
// erase of the firmware region clears it whole and keeps the boot monitor.
TEST_P(EveryDevice, ErasingTheFirmwareRegionClearsWholeSectorsAboveTheBootMonitorOnly) {
    // Filled with 0x00 so that erased bytes, which read 0xFF, stand out from those left alone.
    Flash flash(chip(GetParam().code), 0x00);
    ASSERT_EQ(flash.identify(), flash_ok);
    const std::vector<board::Address> sectors = sector_addresses(flash.manager);
    // The first sector that starts at or above the firmware, which need not be firmware_start
    // itself. With device 00A4 the first sector runs past that address, so the firmware bytes
    // inside it are expected to stay 0x00.
    const auto first_erased = *std::find_if(sectors.begin(), sectors.end(),
                                            [](board::Address sector) { return sector >= firmware_start; });

    ASSERT_EQ(flash.erase_firmware_region(), flash_ok);

    // The callback runs for every sector in the device's table, including those below the range
    // that are skipped: 19 times for 22DA, though its first sector is kept.
    EXPECT_EQ(flash.keep_alive_calls, static_cast<int>(sectors.size()));
    const auto erased_from = flash.memory.begin() + (first_erased - base);
    EXPECT_TRUE(std::all_of(flash.memory.begin(), erased_from, [](std::uint8_t b) { return b == 0x00; }))
        << "a sector below the firmware region was touched";
    EXPECT_TRUE(std::all_of(erased_from, flash.memory.end(), [](std::uint8_t b) { return b == 0xFF; }))
        << "a sector of the firmware region was left";
}

TEST_P(EveryDevice, ProgramsWordsThatReadBackInOrder) {
    Flash flash(chip(GetParam().code));
    ASSERT_EQ(flash.identify(), flash_ok);
    const std::vector<std::uint32_t> words{0x01234567, 0x89ABCDEF, 0x00FF00FF};
    ASSERT_EQ(flash_program(flash.manager, firmware_start + 8, words), flash_ok);
    EXPECT_EQ(flash.bank.read32(firmware_start + 8), 0x01234567U);
    EXPECT_EQ(flash.bank.read32(firmware_start + 12), 0x89ABCDEFU);
    EXPECT_EQ(flash.bank.read32(firmware_start + 16), 0x00FF00FFU);
    // The bus is big-endian: the top byte 0x01 of 0x01234567 lies at the lowest address.
    EXPECT_EQ(flash.memory[0x20008], 0x01);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryDevice,
                         testing::Values(DeviceCase{0x0020, 1, 8, 0xF8080000},
                                         DeviceCase{0x00A4, 1, 8, 0xF8200000},
                                         DeviceCase{0x22DA, 2, 19, 0xF8200000},
                                         DeviceCase{0x225B, 2, 19, 0xF8200000},
                                         DeviceCase{0x22C4, 2, 35, 0xF8400000},
                                         DeviceCase{0x2249, 2, 35, 0xF8400000}),
                         [](const testing::TestParamInfo<DeviceCase>& param_info) {
                             char name[16];
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. A 16-bit code gives at most four hex digits, so the text
                             // takes 11 bytes with its terminator and fits.
                             std::snprintf(name, sizeof name, "Device%04X", param_info.param.code);
                             return std::string(name);
                         });

TEST(FlashDriver, TwoSixteenBitChipsOfDevice22DAHaveTheirSectorsAtTheseAddresses) {
    Flash flash(chip(0x22DA));
    ASSERT_EQ(flash.identify(), flash_ok);
    std::vector<board::Address> expected;
    // Gives 16 addresses 0x20000 apart. The last 0x20000 bytes are split into four smaller
    // sectors, the first of them at 0xF81E0000, which with the three added below makes the 19 of
    // the table.
    for (board::Address address = 0xF8000000; address <= 0xF81E0000; address += 0x20000) {
        expected.push_back(address);
    }
    expected.insert(expected.end(), {0xF81F0000, 0xF81F4000, 0xF81F8000});
    EXPECT_EQ(sector_addresses(flash.manager), expected);
}

TEST(FlashDriver, EightBitChipsHaveTheirSectorsOneBusWordPerChipByteApart) {
    Flash flash(chip(0x0020));
    ASSERT_EQ(flash.identify(), flash_ok);
    // A sector of 0x4000 bytes in each chip covers 0x4000 bus words of four bytes, hence the
    // spacing of 0x10000.
    const std::vector<board::Address> expected{0xF8000000, 0xF8010000, 0xF8020000, 0xF8030000,
                                               0xF8040000, 0xF8050000, 0xF8060000, 0xF8070000};
    EXPECT_EQ(sector_addresses(flash.manager), expected);
}

TEST(FlashDriver, TheSecondMakerCodeIsAcceptedToo) {
    Flash flash(with_codes(0x0020, 0x22DA));
    EXPECT_EQ(flash.identify(), flash_ok);
}

TEST(FlashDriver, AnUnknownMakerGives5AndLeavesTheManagerEmptySoEraseAndProgramGive6) {
    Flash flash(with_codes(0x0004, 0x22DA));
    EXPECT_EQ(flash.identify(), flash_unknown_maker);
    EXPECT_EQ(flash.manager.bus, nullptr);
    // Identification has already used the bus, so its accesses are dropped; what is recorded from
    // here on comes from the erase and the program call.
    flash.recorder.forget_accesses();
    EXPECT_EQ(flash.erase_firmware_region(), flash_no_device);
    const std::uint32_t word = 0;
    EXPECT_EQ(flash_program(flash.manager, firmware_start, std::span(&word, 1)), flash_no_device);
    EXPECT_TRUE(flash.recorder.accesses().empty()) << "the flash was touched";
}

TEST(FlashDriver, AnUnknownDeviceGives6) {
    // Maker 0x0001 is accepted, so the refusal comes from the device lookup and gives another
    // result than an unknown maker.
    Flash flash(with_codes(0x0001, 0x1234));
    EXPECT_EQ(flash.identify(), flash_no_device);
    EXPECT_EQ(flash.manager.bus, nullptr);
}

TEST(FlashDriver, IdentificationReadsBothCodesInAutoselectAndResetsAfter) {
    Flash flash(chip(0x22DA));
    flash.identify();
    // Chip addresses are shifted left by 2 to become bus addresses, and the command byte is
    // repeated in all four lanes. The codes arrive with the bytes of each half swapped: 0xDA22DA22
    // is device 0x22DA from both chips, and 0x01000100 is maker 0x0001.
    const std::vector<Access> expected{
        {AccessKind::write, 32, base + (0x5555 << 2), 0xAAAAAAAA},
        {AccessKind::write, 32, base + (0x2AAA << 2), 0x55555555},
        {AccessKind::write, 32, base + (0x5555 << 2), 0x90909090},
        {AccessKind::read, 32, base, 0x01000100},
        {AccessKind::read, 32, base + 4, 0xDA22DA22},
        {AccessKind::write, 32, base, 0xF0F0F0F0}};
    EXPECT_EQ(flash.recorder.accesses(), expected);
}

TEST(FlashDriver, TheUnlockedResetSequenceEndsAutoselectToo) {
    Flash flash(chip(0x22DA));
    flash_bus bus(flash.bank, {base, 4, 2, 2});
    flash_write_sequence(bus, bus.autoselect_sequence(), base);
    flash_write_sequence(bus, bus.unlocked_reset_sequence(), base);
    // In autoselect mode this address would give the device code 0xDA22DA22, so erased data here
    // proves that the mode has ended.
    EXPECT_EQ(flash.bank.read32(base + 4), 0xFFFFFFFFU);
}

TEST(FlashDriver, ProgrammingResetsThenWritesOneCommandSequencePerWord) {
    Flash flash(chip(0x22DA));
    flash.identify();
    flash.recorder.forget_accesses();
    const std::vector<std::uint32_t> words{0x11111111, 0x22222222};
    flash_program(flash.manager, firmware_start, words);
    // The reset is written once, not once per word, so two words take 1 + 2 * 4 = 9 writes. The
    // data goes to its own address straight after the 0xA0 command.
    const std::vector<Access> expected{
        {AccessKind::write, 32, base, 0xF0F0F0F0},
        {AccessKind::write, 32, base + (0x5555 << 2), 0xAAAAAAAA},
        {AccessKind::write, 32, base + (0x2AAA << 2), 0x55555555},
        {AccessKind::write, 32, base + (0x5555 << 2), 0xA0A0A0A0},
        {AccessKind::write, 32, firmware_start, 0x11111111},
        {AccessKind::write, 32, base + (0x5555 << 2), 0xAAAAAAAA},
        {AccessKind::write, 32, base + (0x2AAA << 2), 0x55555555},
        {AccessKind::write, 32, base + (0x5555 << 2), 0xA0A0A0A0},
        {AccessKind::write, 32, firmware_start + 4, 0x22222222}};
    EXPECT_EQ(flash.writes(), expected);
}

TEST(FlashDriver, ASectorEraseConfirmsAtTheSectorsOwnAddress) {
    Flash flash(chip(0x22DA));
    flash.identify();
    flash.recorder.forget_accesses();
    EXPECT_EQ(flash_erase_sector(*flash.manager.bus, 0xF81F4000), flash_ok);
    // Unlike programming, this call writes no reset first. The last write selects the sector by
    // its address; sent to the base, it would select the boot monitor's sector.
    const std::vector<Access> expected{
        {AccessKind::write, 32, base + (0x5555 << 2), 0xAAAAAAAA},
        {AccessKind::write, 32, base + (0x2AAA << 2), 0x55555555},
        {AccessKind::write, 32, base + (0x5555 << 2), 0x80808080},
        {AccessKind::write, 32, base + (0x5555 << 2), 0xAAAAAAAA},
        {AccessKind::write, 32, base + (0x2AAA << 2), 0x55555555},
        {AccessKind::write, 32, 0xF81F4000, 0x30303030}};
    EXPECT_EQ(flash.writes(), expected);
}

TEST(FlashDriver, ProgrammingAWordEqualToTheFlashFinishesOnTheFirstPoll) {
    Flash flash(chip(0x22DA));
    flash.identify();
    flash.recorder.forget_accesses();
    const std::uint32_t erased = 0xFFFFFFFF;
    EXPECT_EQ(flash_program(flash.manager, firmware_start, std::span(&erased, 1)), flash_ok);
    const auto reads = std::count_if(flash.recorder.accesses().begin(), flash.recorder.accesses().end(),
                                     [](const Access& access) { return access.kind == AccessKind::read; });
    // One read means that the first poll settled the word and that the driver does no separate
    // read-back to verify it.
    EXPECT_EQ(reads, 1);
}

TEST(FlashDriver, AnEraseFailureNamesTheFailedLaneAndLeavesLaterSectorsUntouched) {
    Flash flash(chip(0x22DA), 0x00);
    flash.identify();
    // The mask selects chips by bit: bit 0 is the chip on lanes 0 and 1, and its failure is
    // reported for lane 0 as 0x00010000. The sector at 0xF8020000 is the first to be erased and
    // fails, so the next one, at offset 0x40000, must keep its 0x00.
    flash.bank.fail(NorOperation::erase, 0b01);
    EXPECT_EQ(flash.erase_firmware_region(), 0x00010000U | flash_erase_failed);
    EXPECT_EQ(flash.keep_alive_calls, 2);  // the boot monitor's sector, then the failing one
    EXPECT_EQ(flash.memory[0x40000], 0x00);
}

TEST(FlashDriver, AProgramFailureNamesTheFailedLanes) {
    Flash flash(chip(0x0020));
    flash.identify();
    flash.bank.fail(NorOperation::program, 0b0100);
    const std::vector<std::uint32_t> words{0x00000000, 0x00000000};
    EXPECT_EQ(flash_program(flash.manager, firmware_start, words), 0x00040000U | flash_program_failed);
    // Looks at lane 0, whose chip works. Had the second word been sent, this byte would be 0x00;
    // the failing chip's lane could not show the difference.
    EXPECT_EQ(flash.bank.read32(firmware_start + 4) & 0xFF, 0xFFU) << "went on after the failure";
}

TEST(FlashDriver, ProgrammingABitBackToOneFails) {
    Flash flash(chip(0x22DA), 0x00);
    flash.identify();
    // Programming can clear bits but not set them. The flash holds 0x00, so bit 7 of lane 0 cannot
    // become 1 and that lane fails, while lane 2 expects 0 and finishes.
    const std::uint32_t word = 0x00000080;
    EXPECT_EQ(flash_program(flash.manager, firmware_start, std::span(&word, 1)), 0x00010000U | flash_program_failed);
}

TEST(FlashDriver, AChipEraseClearsTheWholeFlash) {
    // The fill differs from 0xFF, so a byte missed by the erase shows. The whole bank is checked,
    // since a chip erase does not spare the boot monitor's sector.
    Flash flash(chip(0x22DA), 0x5A);
    flash.identify();
    EXPECT_EQ(flash_erase_chip(*flash.manager.bus), flash_ok);
    EXPECT_TRUE(std::all_of(flash.memory.begin(), flash.memory.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace flash_driver_test
