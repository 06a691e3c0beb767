// The analog IF PANORAMA on the simulated board: its control lines, its
// level correction from records 18012 and 18013, and the gain calibration
// that appends record 18013 to its identification memory once.

#include <functional>

#include "analog_fixture.h"
#include "modules/analog/if_panorama_module.h"
#include "signal_processor_fakes.h"

namespace modules::testing {
namespace {

const char* const kIdentity = "identity order 40411100 variant 0 name \"IF PANORAMA\" ";

std::string gainRecord(int type, int gain, int offset, int points) {
    std::string record = "record " + std::to_string(type) + " u32 7 u32 8 u16 9 i16 -10 i16 " + std::to_string(gain) +
                         " i16 " + std::to_string(offset) + " i16 -20 u16 10 u16 " + std::to_string(points);
    for (int k = 0; k < points; ++k) record += " i8 " + std::to_string(k - 3);
    return record + " end ";
}

class IfPanoramaTest : public AnalogModuleTest {
protected:
    IfPanoramaTest() : AnalogModuleTest(board::AnalogModuleKind::ifPanorama, "if-panorama", "6000 20000 48000 0 0 0 0 0") {
        panorama.SetPartner(&processor);
    }

    // Starts the module in a process, with a memory of `records` or without
    // memory, and runs `then` in the same process.
    void start(const std::string* records, const std::function<void()>& then = {}) {
        if (records != nullptr) fitMemory(0x2E0, kIdentity + *records);
        give(panorama, "IF PANORAMA", 0x2E0, records != nullptr ? &reader_ : nullptr);
        inProcess([&] {
            panorama.Start();
            if (then) then();
        });
    }
    void start(const std::string& records, const std::function<void()>& then = {}) { start(&records, then); }

    std::int32_t correction() {
        std::int32_t out = 0;
        EXPECT_EQ(panorama.GetLevelCorrection(&out), 0);
        return out;
    }

    // The records of `type` in the module's memory as the board holds it
    // (read in the module's process).
    int recordsInMemory(std::uint16_t type) {
        CIdMemory memory(&access_);
        int found = 0;
        EXPECT_EQ(memory.Open(0x2E0), 0u);
        const std::uint8_t* record = nullptr;
        for (std::int32_t at = memory.FindRecord(type, 0, &record); at >= 0;
             at = memory.FindRecord(type, at + RecordLength(record), &record)) {
            ++found;
            lastRecord.assign(record, record + RecordLength(record));
        }
        return found;
    }

    FakeIfPanoramaDdc processor;
    CIfPanorama panorama;
    Bytes lastRecord;
};

TEST_F(IfPanoramaTest, StartInitialisesTheModuleAndHandsItselfToTheProcessor) {
    start(nullptr);
    EXPECT_EQ(processor.partner, &panorama);
    EXPECT_EQ(panorama.temperature, 0);
    EXPECT_EQ(correction(), 1030) << "uncalibrated";
    EXPECT_EQ(writes(0xD9), (std::vector<Bytes>{{0x00, 0x09, 0xC7}, {0x20, 0x02}, {0xFC, 0x19}}));
    EXPECT_TRUE(writes(CIfPanorama::kControl).empty()) << "the processor switches the lines first";
}

TEST_F(IfPanoramaTest, TheProcessorSwitchesTheActiveAndResetLines) {
    start(nullptr, [&] {
        panorama.PulseReset();
        panorama.SetActive(0);
        EXPECT_EQ(panorama.testMask, 0u);
        panorama.SetActive(1);
        EXPECT_EQ(panorama.testMask, 0x10000u);
        panorama.SetReset(1);
    });
    EXPECT_EQ(writes(CIfPanorama::kControl), (std::vector<Bytes>{{0x03}, {0x01}, {0x03}, {0x02}, {0x03}, {0x01}}));
}

TEST_F(IfPanoramaTest, RecordsSetTheCorrectionTheOwnCalibrationLast) {
    start(gainRecord(18012, 20, 150, 4));
    EXPECT_EQ(correction(), -50);
    EXPECT_FALSE(panorama.hasStoredCalibration());
    EXPECT_EQ(panorama.calibration().temperatures[3], -20 + 3 * 10);
    EXPECT_EQ(panorama.calibration().values[3], 0);
}

TEST_F(IfPanoramaTest, AStoredCalibrationReplacesTheGainRecordAndIsNotStoredAgain) {
    start(gainRecord(18012, 20, 150, 4) + gainRecord(18013, -98, 50, 4), [&] {
        EXPECT_TRUE(panorama.hasStoredCalibration());
        EXPECT_EQ(correction(), 50 + 980);
        EXPECT_EQ(panorama.StoreGainCalibration(537), 0);
        EXPECT_EQ(processor.measurements, 0);
        EXPECT_EQ(recordsInMemory(18013), 1);
    });
}

// Level 537 with a reading of 480: the remainder 7 comes off both, gain 53
// and offset 473 are stored and the correction is 473 - 530 = 480 - 537.
TEST_F(IfPanoramaTest, TheGainCalibrationAppendsItsRecordOnce) {
    processor.level = 480;
    int stored = 0;
    int storedAgain = 0;
    start(gainRecord(18012, 20, 150, 4), [&] {
        EXPECT_EQ(panorama.StoreGainCalibration(537), 0);
        stored = recordsInMemory(18013);
        // A later check in the same run leaves the memory as it is.
        processor.level = 490;
        EXPECT_EQ(panorama.StoreGainCalibration(537), 0);
        storedAgain = recordsInMemory(18013);
    });
    EXPECT_EQ(correction(), -57);
    EXPECT_EQ(panorama.calibration().gain, 53);
    EXPECT_EQ(panorama.calibration().offset, 473);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(storedAgain, 1);
    // 4 points: 34 bytes, rounded up to 36; the kept words and the points
    // go back as they came.
    EXPECT_EQ(lastRecord, (Bytes{0x5D, 0x46, 36, 0, lastRecord[4], lastRecord[5], 0, 0,  7, 0, 0, 0, 8, 0, 0, 0,
                                 9,    0,    0xF6, 0xFF, 53, 0, 0xD9, 0x01, 0xEC, 0xFF, 10, 0, 4, 0, 0xFD, 0xFE,
                                 0xFF, 0x00, 0, 0}));
}

TEST_F(IfPanoramaTest, ANegativeLevelLosesItsNegativeRemainder) {
    processor.level = 480;
    start(gainRecord(18012, 20, 150, 0), [&] { EXPECT_EQ(panorama.StoreGainCalibration(-537), 0); });
    EXPECT_EQ(panorama.calibration().gain, -53);
    EXPECT_EQ(panorama.calibration().offset, 487);
}

TEST_F(IfPanoramaTest, ACalibrationThatCannotBeMeasuredOrStoredChangesNothing) {
    processor.level = 480;
    start(nullptr, [&] {
        EXPECT_EQ(panorama.StoreGainCalibration(537), static_cast<std::int32_t>(kIdMemoryInvalid)) << "no memory";
        EXPECT_EQ(correction(), 1030);
        processor.error = 0x390000;
        EXPECT_EQ(panorama.StoreGainCalibration(537), 0x390000);
    });
}

// The record holds at most 20 points; more are not read, and a written
// record carries the 20.
TEST_F(IfPanoramaTest, MoreThanTwentyPointsAreCutToTwenty) {
    processor.level = 480;
    int stored = 0;
    // 26 points: a record of even length, as every record must be whose
    // memory is written after it.
    start(gainRecord(18012, 20, 150, 26), [&] {
        EXPECT_EQ(panorama.calibration().count, 20);
        EXPECT_EQ(panorama.StoreGainCalibration(537), 0);
        stored = recordsInMemory(18013);
    });
    ASSERT_EQ(stored, 1);
    EXPECT_EQ(lastRecord.size(), 52u);
    EXPECT_EQ(lastRecord[28], 20);
}

TEST_F(IfPanoramaTest, TheInputOverloadIsReportedUnlessTheModeExemptsIt) {
    devices_.adc().setChannel(0, 60000);
    start("record 18010 i16 4000 i16 1000 i16 0 i16 0 end "
          "record 18000 u16 0 text 12 \"IF LEVEL\" u16 4 u32 1 i16 500 i16 3000 end "
          "record 18000 u16 1 text 12 \"+5V\"      u16 4 u32 1 i16 4750 i16 5250 end ",
          [&] {
              CTestPoint* culprit = nullptr;
              panorama.CheckNextTestPoint(0x800, &culprit);
              EXPECT_EQ(culprit, panorama.TestPointOnChannel(0));
          });
    EXPECT_EQ(panorama.GetStatus(), (receiver::StatusRecord{59, 40, 0}));
    panorama.testMask = 0x800000;
    EXPECT_EQ(panorama.GetStatus(), (receiver::StatusRecord{59, 41, 0}));
}

}  // namespace
}  // namespace modules::testing
