// Values the receiver reports into the screen parameters (Write, Show) and
// values screens place, read and copy.

#include <gtest/gtest.h>

#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

// Values as the store's messages carry them: big-endian.
template <typename T>
std::vector<std::uint8_t> bigEndian(std::initializer_list<T> values) {
    std::vector<std::uint8_t> bytes;
    for (const T v : values) {
        for (std::size_t i = sizeof(T); i-- > 0;) {
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
        }
    }
    return bytes;
}

class ScreenParameterValues : public ScreenParameterTest {
protected:
    // A value report of the store.
    static Result write(std::int16_t p, std::uint8_t type, std::int16_t unit, std::uint16_t first,
                        std::uint16_t count, const std::vector<std::uint8_t>& elements) {
        return answer(parameter_write, ParameterMethod::write, p,
                      ValueReport{type, unit, 0, first, count, elements});
    }

    static std::int16_t valueOf(std::int16_t p, std::uint16_t element) {
        std::int16_t value = 0;
        kernel::ParameterReadAccess read{kInt16, -6, element, 2, 0, 0, 0, &value};
        EXPECT_EQ(parameter_getValue(p, kernel::argumentOf(&read)), 1);
        return value;
    }
};

TEST_F(ScreenParameterValues, WriteLeavesOutElementsATransferStillSends) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::shortOfBlocks = true;
        ParameterTransferOrder transfer{answerAddress, 2, 2, 0};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&transfer)), 0);
        const auto reported = bigEndian<std::int16_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        ASSERT_EQ(write(2, kInt16, -4, 0, 10, reported), 0);
        EXPECT_EQ(valueOf(2, 1), 2);
        EXPECT_EQ(valueOf(2, 2), 0) << "still being sent";
        EXPECT_EQ(valueOf(2, 3), 0);
        EXPECT_EQ(valueOf(2, 4), 5);
        EXPECT_EQ(write(2, kInt16, -4, 2, 2, bigEndian<std::int16_t>({7, 7})), 0) << "nothing left to store";
        EXPECT_EQ(valueOf(2, 2), 0);
    });
}

TEST_F(ScreenParameterValues, AWholeWriteClearsThePlacedFlagAndAPartialOneKeepsIt) {
    inFrameworkProcess([&] {
        installAll();
        const std::int16_t one = 1;
        ParameterPlaceAccess place{kInt16, -6, 0, 0, &one, 2, 0};
        ASSERT_EQ(parameter_place(2, kernel::argumentOf(&place)), 0);
        EXPECT_EQ(parameter_stateFlags(2) & 0x04, 0x04);
        const std::vector<std::uint8_t> zeros(20, 0);
        ASSERT_EQ(write(2, kInt16, -4, 1, 3, zeros), 0);
        EXPECT_EQ(parameter_stateFlags(2) & 0x04, 0x04);
        ASSERT_EQ(write(2, kInt16, -4, 0, 10, zeros), 0);
        EXPECT_EQ(parameter_stateFlags(2) & 0x04, 0);
    });
}

TEST_F(ScreenParameterValues, AFrequencyInHertzIsKeptAsFixedPointInKilohertz) {
    inFrameworkProcess([&] {
        installAll();
        ASSERT_EQ(write(33, 12, 10, 0, 1, bigEndian<std::uint32_t>({1500})), 0);
        EXPECT_EQ(romdata::screenParameterTable()[33].unitStorage[0], 11);
        kernel::FixedPoint stored{};
        std::memcpy(&stored, romdata::screenParameterTable()[33].storage, sizeof stored);
        EXPECT_EQ(stored.integer, 1);
    });
}

TEST_F(ScreenParameterValues, PlaceAndGetValueFollowTheUnitAndStringRules) {
    inFrameworkProcess([&] {
        installAll();
        // A string exactly as long as its element ends in 0; a longer one is cut.
        std::array<char, 45> text{};
        text.fill('x');
        ParameterPlaceAccess place{4, -6, 0, 0, text.data(), 40, 0};
        ASSERT_EQ(parameter_place(4, kernel::argumentOf(&place)), 0);
        EXPECT_EQ(place.storedLength, 40);
        std::array<char, 10> small{};
        kernel::ParameterReadAccess read{4, -6, 0, 10, 0, 0, 0, small.data()};
        ASSERT_EQ(parameter_getValue(4, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(read.length, 40) << "the element size, though only the buffer was filled";
        std::array<char, 40> whole{};
        read.buffer = whole.data();
        read.bufferSize = 40;
        ASSERT_EQ(parameter_getValue(4, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(whole[39], 0);
        EXPECT_EQ(whole[38], 'x');

        // A multi-element parameter with one unit word converts a foreign unit.
        const std::int16_t dbmv = 28;
        ParameterPlaceAccess inDbmV{kInt16, 38, 0, 1, &dbmv, 2, 0};
        ASSERT_EQ(parameter_place(230, kernel::argumentOf(&inDbmV)), 0);
        EXPECT_EQ(romdata::screenParameterTable()[230].unitStorage[0], 37);
        std::int16_t value = 0;
        kernel::ParameterReadAccess back{kInt16, 37, 1, 2, 0, 0, 0, &value};
        ASSERT_EQ(parameter_getValue(230, kernel::argumentOf(&back)), 1);
        EXPECT_EQ(value, 88);
        back.element = 3;
        EXPECT_EQ(parameter_getValue(230, kernel::argumentOf(&back)), 1158);
    });
}

TEST_F(ScreenParameterValues, ShowDuringAResetRunShowsNothing) {
    inFrameworkProcess([&] {
        installAll();
        ParameterRunOrder order{{}, answerAddress};
        ASSERT_EQ(parameter_reset(kernel::kWholeModule, kernel::argumentOf(&order)), kernel::kAnswerFollows);
        EXPECT_EQ(parameter_show(kernel::kWholeModule, kernel::kNoArgument), 0);
        const std::int16_t proposed = 4;
        ParameterCheckOrder check{};
        check.answerAddress = answerAddress;
        check.valueType = kInt16;
        check.unit = -6;
        check.value = &proposed;
        EXPECT_EQ(parameter_check(3, kernel::argumentOf(&check)), 1194) << "the store is not asked during a reset";
    });
}

TEST_F(ScreenParameterValues, NoRowIsWindowedSoAttachRemoteIsRefusedEverywhere) {
    inFrameworkProcess([&] {
        installAll();
        ParameterAttachOrder order{answerAddress, 1};
        for (std::int16_t p = 0; p < kFirstInterfaceParameter; ++p) {
            ASSERT_EQ(parameter_attachRemote(p, kernel::argumentOf(&order)), 1129) << p;
        }
        EXPECT_EQ(parameter_attachRemote(230, kernel::argumentOf(&order)), 1125);
    });
}

}  // namespace
}  // namespace paramdb::testing
