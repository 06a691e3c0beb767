// The parameter values in the non-volatile image across a restart: the
// round trip through the power-fail path, the big-endian layout, a
// corrupted byte, a truncated file, a power failure in the middle of a
// save, and deferred saves.

#include <algorithm>

#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "paramdb/store/nonvolatile_layout.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace nonvolatile_image_test {

using kernel::argumentOf;

// Byte offset of area 1 in the battery RAM. The area's data does not begin here but four bytes
// further on, as area1Data() reckons it.
constexpr std::size_t kArea1 = 0x50;
// Data bytes in one block. In memory a block takes two bytes more, so data positions and memory
// offsets drift apart by two with every block passed.
constexpr std::uint32_t kBlock = 128;

// The layout is computed from the ROM table on each call, so the tests find a record by its
// parameter and need no offsets of their own. It holds for a store whose table has the same record
// sizes and areas as the ROM table.
NonvolatileLayout romLayout() {
    NonvolatileLayout layout{};
    layoutNonvolatile(romdata::kReceiverParameterTable, &layout);
    return layout;
}

// Position of one element within the data of its area. A record is a two-byte identifier, then the
// attribute bytes, then the elements without gaps, so element 1 of a 4-byte parameter lies four
// bytes behind element 0. The result still has to go through area1Data() to become a memory
// offset.
std::uint32_t elementPosition(ReceiverParameter p, std::uint32_t element) {
    const UserParameterDescriptor& d = romdata::kReceiverParameterTable[p];
    return romLayout().recordOffset[p] + 2 + nonvolatileAttributeLength(d) + d.elementSize * element;
}

class NonvolatileImageTest : public StoreTest {
protected:
    // The base class sets up first, because startStore() needs what it prepares. Every test of
    // this class therefore begins with a running store.
    void SetUp() override {
        StoreTest::SetUp();
        startStore();
    }

    // The battery RAM byte of data position p of area 1.
    std::uint8_t& area1Data(std::uint32_t position) {
        // Data position 130 lies in block 1 at byte 2, so its offset is 0x50 + 4 + 1 * 130 + 2 =
        // 216. The byte is returned by reference so that a test can damage it in place, behind the
        // driver's back.
        return ram().bytes()[kArea1 + 4 + position / kBlock * (kBlock + 2) + position % kBlock];
    }

    // Changes values in both areas, the last two elements of a long array, one attribute, and one
    // volatile value. ASSERT_EQ leaves just this helper when it fails, so the calling test would
    // still run on.
    void changeSome() {
        ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {433920000}), 0);
        ASSERT_EQ(change<std::int16_t>(PAR_MGC_LEVEL, 0, {77}), 0);
        ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 998, {145000000, 435000000}), 0);
        ASSERT_EQ(change<std::uint32_t>(PAR_FSCAN_START, 0, {118000000}), 0);
        // The descriptor is filled in by hand because an attribute byte goes along with the value.
        // Both must come back after a restart.
        std::array<std::uint8_t, 1> marked{8};
        std::array<std::int32_t, 1> time{2000};
        ValueDescriptor v{0, 1, marked.data(), reinterpret_cast<std::uint8_t*>(time.data()), 4,
                          ChangeFlag::store | ChangeFlag::save};
        ASSERT_EQ(userbase_changeValue(PAR_MEASURE_TIME, argumentOf(&v)), 0);
        ASSERT_EQ(change<std::int16_t>(PAR_LEVEL, 0, {55}), 0);  // volatile
    }

    // Counterpart of changeSome(): the two must be altered together. PAR_LEVEL is left out because
    // it is volatile and does not come back.
    void expectChanged() {
        EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{433920000});
        EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{77});
        // Reading starts one element early: 997 was not changed and must still be 0, which shows
        // that the change of 998 and 999 did not spill over.
        EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 997, 3),
                  (std::vector<std::uint32_t>{0, 145000000, 435000000}));
        EXPECT_EQ(get<std::uint32_t>(PAR_FSCAN_START), std::vector<std::uint32_t>{118000000});
        std::array<std::uint8_t, 1> attribute{};
        // Without a value pointer the call reads the attribute alone. Success is kHandedBack here,
        // not 0, because data is returned.
        ValueDescriptor v{0, 1, attribute.data(), nullptr, 0, 0};
        ASSERT_EQ(userbase_getValue(PAR_MEASURE_TIME, argumentOf(&v)), kernel::kHandedBack);
        EXPECT_EQ(attribute[0], 8);
        EXPECT_EQ(get<std::int32_t>(PAR_MEASURE_TIME), std::vector<std::int32_t>{2000});
    }

    // Each default differs from the value changeSome() writes, so a value wrongly kept from the
    // image cannot pass for a default.
    void expectDefaults() {
        EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{100000000});
        EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{50});
        EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 998, 2), (std::vector<std::uint32_t>{0, 0}));
        EXPECT_EQ(get<std::uint32_t>(PAR_FSCAN_START), std::vector<std::uint32_t>{88000000});
    }
};

TEST_F(NonvolatileImageTest, ValuesSurviveARestart) {
    changeSome();
    restart();
    expectChanged();
    // The volatile level was set to 55 before the restart and is back at its default.
    EXPECT_EQ(get<std::int16_t>(PAR_LEVEL), std::vector<std::int16_t>{0});
    EXPECT_TRUE(storedCodes().empty());  // nothing found wrong at the second start
}

TEST_F(NonvolatileImageTest, ImageHoldsTheRecordsBigEndian) {
    // Four different bytes, so that a swapped order cannot go unnoticed. Area 1 is read straight
    // after the change, with no power failure in between: its saves reach the memory at once.
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 1, {0x01020304}), 0);
    const std::uint32_t position = elementPosition(PAR_MEMORY_FREQUENCY, 1);
    EXPECT_EQ(area1Data(position), 0x01);
    EXPECT_EQ(area1Data(position + 3), 0x04);
    const std::uint32_t record = romLayout().recordOffset[PAR_MEMORY_FREQUENCY];
    EXPECT_EQ(area1Data(record), 0);
    EXPECT_EQ(area1Data(record + 1), PAR_MEMORY_FREQUENCY);

    // Area 0 reaches the memory through the power-fail flush: parameter
    // 33 at offset 24, its value behind its identifier.
    ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {0x0A0B0C0D}), 0);
    // The value begins at offset 26 of the area, behind the two identifier bytes at 24 and 25. The
    // 4 skips the bytes in front of the area's data.
    EXPECT_NE(ram().bytes()[4 + 26], 0x0A);  // still in the driver's cache
    powerFail();
    const std::uint8_t* area0 = ram().bytes().data() + 4;
    EXPECT_EQ(std::vector<std::uint8_t>(area0 + 24, area0 + 30), (std::vector<std::uint8_t>{0, 33, 10, 11, 12, 13}));
    // The next record, parameter 99, begins directly behind the four value bytes: 24 + 2 + 4 = 30.
    // Nothing is padded.
    EXPECT_EQ(std::vector<std::uint8_t>(area0 + 30, area0 + 32), (std::vector<std::uint8_t>{0, 99}));
}

TEST_F(NonvolatileImageTest, RunEndedWithoutPowerFailIsNotTrusted) {
    changeSome();
    // The store is shut down in good order, but no power-fail flush runs. The saved values already
    // in area 1 do not count either: the next start takes defaults for both areas.
    ASSERT_EQ(userbase_shutdown(kernel::kWholeModule, kernel::kNoArgument), 0);
    startAgain();
    expectDefaults();
    EXPECT_TRUE(reported(kernel::NonvolatileCode::imageNotTrusted));
}

TEST_F(NonvolatileImageTest, CorruptedByteIsFoundAndTheAreaRebuilt) {
    changeSome();
    powerFail();
    // The bit is flipped after the flush, so the image is complete and the damage is the sole
    // reason for what the next start reports.
    area1Data(elementPosition(PAR_MEMORY_FREQUENCY, 998)) ^= 0x10;
    startAgain();
    EXPECT_TRUE(reported(kernel::NonvolatileCode::imageDamaged));
    // Read before the damage: kept. The damaged record and those behind it
    // in the area: their defaults.
    EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{77});
    // The whole record falls back to its defaults, element 999 included, although the flipped bit
    // lies in element 998.
    EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 998, 2), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(get<std::uint32_t>(PAR_FSCAN_START), std::vector<std::uint32_t>{88000000});
    // Areas are judged separately, so damage in area 1 leaves the values of area 0 in force.
    EXPECT_EQ(get<std::uint32_t>(PAR_FREQUENCY), std::vector<std::uint32_t>{433920000});  // area 0

    // The rebuilt area takes new changes and keeps them.
    ASSERT_EQ(change<std::uint32_t>(PAR_FSCAN_START, 0, {27000000}), 0);
    // This second restart proves that the rebuilt area is a valid image again, holding the value
    // rescued before the damage as well as the new one.
    restart();
    EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{77});
    EXPECT_EQ(get<std::uint32_t>(PAR_FSCAN_START), std::vector<std::uint32_t>{27000000});
}

TEST_F(NonvolatileImageTest, DamageFoundWhileRunningKeepsLaterChanges) {
    changeSome();
    // Here the store keeps running, so its RAM copy is still intact and can serve as the source
    // for the rebuild.
    area1Data(elementPosition(PAR_MEMORY_FREQUENCY, 998)) ^= 0x10;
    // The save touches the damaged block: the driver wipes the area and the
    // store writes it anew from RAM.
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 999, {1}), 0);
    EXPECT_TRUE(reported(kernel::NonvolatileCode::imageDamaged));
    ASSERT_EQ(change<std::int16_t>(PAR_AUDIO_VOLUME, 0, {12}), 0);
    restart();
    // Element 998 has its value from before the damage, which can have come from RAM alone.
    // Element 999 carries the change that uncovered the damage.
    EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 998, 2), (std::vector<std::uint32_t>{145000000, 1}));
    EXPECT_EQ(get<std::int16_t>(PAR_AUDIO_VOLUME), std::vector<std::int16_t>{12});
    EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{77});
}

TEST_F(NonvolatileImageTest, EmptiedFileIsTakenAsNewAndRebuiltFromDefaults) {
    changeSome();
    powerFail();
    openRam();  // closes the file
    // The driver is given no memory while the file is cut to zero bytes; the start that follows
    // works on the new file.
    kernel::nvllib_attachMemory(nullptr);
    std::filesystem::resize_file(ramPath(), 0);
    startAgain();
    EXPECT_EQ(ram().file_state(), board::BatteryRam::FileState::created);
    EXPECT_TRUE(reported(kernel::NonvolatileCode::imageNotTrusted));
    expectDefaults();
    ASSERT_EQ(change<std::int16_t>(PAR_MGC_LEVEL, 0, {60}), 0);
    restart();
    // The first start after the cut created the file; this one finds it as the previous run left
    // it.
    EXPECT_EQ(ram().file_state(), board::BatteryRam::FileState::kept);
    EXPECT_EQ(get<std::int16_t>(PAR_MGC_LEVEL), std::vector<std::int16_t>{60});
}

// Stands between the processor and the battery RAM and lets the power fail
// after a number of written bytes: through the power-fail interrupt (the
// writes stop in good order), or at once (nothing more reaches the memory).
class FailingSupply final : public board::RegisterSpace {
public:
    enum class Failure { powerFailInterrupt, powerGone };

    // The budget counts bytes written through write8(). With powerGone and a budget of 10, ten
    // bytes reach the memory and the eleventh is dropped. The supply keeps a reference, so the
    // battery RAM must outlive it.
    FailingSupply(board::BatteryRam& ram, std::size_t writesLeft, Failure failure)
        : ram_(ram), writesLeft_(writesLeft), failure_(failure) {}

    std::uint8_t read8(board::Address a) override { return ram_.read8(a); }
    std::uint16_t read16(board::Address a) override { return ram_.read16(a); }
    std::uint32_t read32(board::Address a) override { return ram_.read32(a); }
    void write8(board::Address a, std::uint8_t v) override {
        if (writesLeft_ == 0 && failure_ == Failure::powerGone) {
            return;
        }
        // The counter is already 0 when the interrupt routines run. The bytes they write come back
        // through this method, find no budget to count down and go straight to the memory, so the
        // interrupt cannot start a second time.
        if (writesLeft_ > 0 && --writesLeft_ == 0 && failure_ == Failure::powerFailInterrupt) {
            kernel::nonvolatile_powerFail(kernel::kWholeModule, kernel::kNoArgument);
            kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument);
        }
        // With powerFailInterrupt the byte that used up the budget is still written, after the
        // interrupt has returned, as an interrupted processor finishes its store.
        ram_.write8(a, v);
    }
    void write16(board::Address a, std::uint16_t v) override { ram_.write16(a, v); }
    void write32(board::Address a, std::uint32_t v) override { ram_.write32(a, v); }

private:
    board::BatteryRam& ram_;
    std::size_t writesLeft_;
    Failure failure_;
};

TEST_F(NonvolatileImageTest, PowerFailDuringASaveLeavesAConsistentImage) {
    // The two sets of values share no number, so each loaded element tells which save it came
    // from.
    std::vector<std::uint32_t> before(1000);
    std::vector<std::uint32_t> after(1000);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        before[i] = i;
        after[i] = 5000 + i;
    }
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 0, before), 0);
    // The 1000 elements take 4000 bytes, so 1500 written bytes end the run inside the second save.
    FailingSupply supply(ram(), 1500, FailingSupply::Failure::powerFailInterrupt);
    kernel::nvllib_attachMemory(&supply);
    ASSERT_EQ(change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 0, after), 0);
    // No powerFail() is called first: the supply has already run the power-fail routines in the
    // middle of the change.
    startAgain();
    EXPECT_FALSE(reported(kernel::NonvolatileCode::imageNotTrusted));
    EXPECT_FALSE(reported(kernel::NonvolatileCode::imageDamaged));
    const std::vector<std::uint32_t> loaded = get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 0, 1000);
    // A first run of elements reached the memory, the rest kept the values
    // saved before.
    std::size_t split = 0;
    while (split < loaded.size() && loaded[split] == after[split]) {
        ++split;
    }
    // Both ends are excluded: the failure must have struck during the save, neither before its
    // first element nor after its last.
    EXPECT_GT(split, 0u);
    EXPECT_LT(split, 1000u);
    // A half-written element would match neither set. Element 300 is 0x012C before and 0x14B4
    // after; a mixture such as 0x142C is 5164 and fails here.
    for (std::size_t i = split; i < loaded.size(); ++i) {
        ASSERT_EQ(loaded[i], before[i]) << "element " << i;
    }
}

TEST_F(NonvolatileImageTest, PowerGoneDuringTheFlushLeavesNoMarker) {
    changeSome();
    FailingSupply supply(ram(), 10, FailingSupply::Failure::powerGone);
    // The power-fail call still works on the intact memory. The failing supply is attached after
    // it, so the ten bytes are spent by the flush alone.
    ASSERT_EQ(kernel::nonvolatile_powerFail(kernel::kWholeModule, kernel::kNoArgument), 0);
    kernel::nvllib_attachMemory(&supply);
    // The flush reports success although bytes are lost, since a dropped write gives the driver no
    // sign. The loss shows at the next start.
    ASSERT_EQ(kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument), 0);
    startAgain();
    EXPECT_TRUE(reported(kernel::NonvolatileCode::imageNotTrusted));
    expectDefaults();
}

TEST_F(NonvolatileImageTest, DirectoryMustBeExactlyFull) {
    Table oneMore = romTable();
    // PAR_LEVEL is volatile in the ROM table. Moving it into area 1 adds one record more than the
    // directory has room for.
    oneMore[PAR_LEVEL].nonvolatileArea = 1;
    userbase_useTable(oneMore);
    // Init accepts the table; the overflow comes to light in install, which counts the records
    // into the directory.
    ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
    EXPECT_EQ(userbase_install(kernel::kWholeModule, kernel::kNoArgument), UserbaseCode::directoryOverflow);
    EXPECT_EQ(storedLabels().back(), "Userbase - Install");
}

class NonvolatileDeferredSaveTest : public StoreTest {
protected:
    NonvolatileDeferredSaveTest() : StoreTest(true) {}

    void SetUp() override {
        StoreTest::SetUp();
        // The altered table is handed over before startStore(), which works with the table in use.
        // It is a member so that it lives as long as the test's store.
        table_ = romTable();
        table_[PAR_MEMORY_FREQUENCY].saveDelay = 5;
        userbase_useTable(table_);
        startStore();
    }

    Table table_{};
};

// Counts the bytes written to the battery RAM.
class WriteCounter final : public board::RegisterSpace {
public:
    explicit WriteCounter(board::BatteryRam& ram) : ram_(ram) {}
    std::uint8_t read8(board::Address a) override { return ram_.read8(a); }
    std::uint16_t read16(board::Address a) override { return ram_.read16(a); }
    std::uint32_t read32(board::Address a) override { return ram_.read32(a); }
    void write8(board::Address a, std::uint8_t v) override {
        // Counts before passing the byte on. Wider writes are forwarded uncounted.
        ++written;
        ram_.write8(a, v);
    }
    void write16(board::Address a, std::uint16_t v) override { ram_.write16(a, v); }
    void write32(board::Address a, std::uint32_t v) override { ram_.write32(a, v); }
    std::size_t written = 0;

private:
    board::BatteryRam& ram_;
};

TEST_F(NonvolatileDeferredSaveTest, ChangesWithinTheDelayAreWrittenOnceMerged) {
    WriteCounter counter(ram());
    kernel::nvllib_attachMemory(&counter);
    // Starts at 1 so that the 0 expected below proves the function inside the loop has run.
    std::size_t writtenAtOnce = 1;
    runLoop([&] {
        change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 12, {1});
        change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 3, {2});
        change<std::uint32_t>(PAR_MEMORY_FREQUENCY, 7, {3});
        writtenAtOnce = counter.written;
        // The loop ends at 20, well after the save delay of 5, so the deferred save has run by the
        // time runLoop() returns.
        kernel::AgencyTimerRequest stop{20, kernel::TimerKind::singleCall,
                                        [](Instance, Argument) {
                                            return kernel::dispatcher_exitLoop(kernel::kWholeModule,
                                                                               kernel::kNoArgument);
                                        },
                                        0, kernel::kNoArgument};
        kernel::agency_setTime(kernel::kTimerList, argumentOf(&stop));
    });
    EXPECT_EQ(writtenAtOnce, 0u);
    const std::uint32_t firstBlock = elementPosition(PAR_MEMORY_FREQUENCY, 3) / kBlock;
    // One less than the position of element 13 is the last byte of element 12, the highest element
    // changed.
    const std::uint32_t lastBlock = (elementPosition(PAR_MEMORY_FREQUENCY, 13) - 1) / kBlock;
    // Touched blocks are written whole, with their two extra bytes. Elements 3 to 12 take 40 bytes
    // and so touch one block or two, which makes 130 or 260 bytes; three separate saves would
    // write more.
    EXPECT_EQ(counter.written, (lastBlock - firstBlock + 1) * (kBlock + 2));  // one write of 3..12
    // The counter is taken out of the path before the restart, which then works on the battery RAM
    // itself.
    kernel::nvllib_attachMemory(&ram());
    restart();
    EXPECT_EQ(get<std::uint32_t>(PAR_MEMORY_FREQUENCY, 3, 10),
              (std::vector<std::uint32_t>{2, 0, 0, 0, 3, 0, 0, 0, 0, 1}));
}

}  // namespace nonvolatile_image_test
}  // namespace paramdb::testing
